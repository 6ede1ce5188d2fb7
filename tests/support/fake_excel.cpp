// The scripted object model of fake_excel.h.
#include "support/fake_excel.h"

#include <cwctype>
#include <regex>

#include <win32/testing.h>

namespace testsupport {
namespace {

constexpr HRESULT kExcelError = static_cast<HRESULT>(0x800A03ECu);  // the spreadsheet's generic refusal
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

// A missing argument reads as empty text, so handlers can call this without checking the count
// first.
std::wstring TextArg(const RecordedCall& call, size_t i) { return i < call.args.size() ? call.args[i].AsText() : L""; }

// The text follows the current locale settings: with a comma as decimal separator, 2.5 becomes
// "2,5".
std::wstring NumberText(double value) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%.15g", value);
  std::wstring out(buffer);
  const wchar_t decimal = win32::GetLocaleSettings().decimalSeparator;
  for (wchar_t& c : out)
    if (c == L'.') c = decimal;
  return out;
}

// One cell in A1 style, absolute or relative: all the scripted model knows of ranges.
bool IsCellReference(const std::wstring& text) {
  // Accepts "A1" and "$B$12" but refuses "A1:B2" and defined names. It is static so that the
  // expression is compiled once.
  static const std::wregex cell(LR"(^\$?[A-Za-z]{1,3}\$?[0-9]+$)");
  return std::regex_match(text, cell);
}

}  // namespace

// Defined names and cells are keyed by this form, which makes their lookup ignore case.
std::wstring Upper(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) out += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

// Wires each object by member id. The handlers capture this and read the fields when called, so a
// later SetLanguage or Activate takes effect without rewiring, but the objects must not be called
// once this model is gone.
FakeExcel::FakeExcel() {
  app_ = RecordingDispatch::Create(L"Application");
  book_ = RecordingDispatch::Create(L"Workbook");
  language_settings_ = RecordingDispatch::Create(L"LanguageSettings");
  bookNames_ = MakeNames(&workbookNames_, L"");

  language_settings_->Name(L"LanguageID", 1).On(1, [this](const RecordedCall&) {
    return Answer::Value(Var::Long(language_));
  });
  book_->Property(0x6E, Var::Text(L"Book1"));
  book_->On(0x1BA, [this](const RecordedCall&) { return Answer::Value(Var::Object(bookNames_)); });

  RecordingDispatch& a = *app_;
  a.Property(0x17E, Var::Bool(true))
      .Property(0x13C, Var::Long(-4105))
      .Property(0x4BC, Var::Bool(true))
      .Property(0x157, Var::Bool(true))
      .Property(0x17C, Var::Long(1));
  a.On(0x16A, [this](const RecordedCall& c) {
    // No argument counts as index 0, which is refused like any index other than 5 (list separator)
    // and 3 (decimal separator).
    const LONG index = c.args.empty() ? 0 : c.args[0].v.lVal;
    if (index == 5) return Answer::Value(Var::Text(std::wstring(1, listSeparator_).c_str()));
    if (index == 3)
      return Answer::Value(Var::Text(std::wstring(1, win32::GetLocaleSettings().decimalSeparator).c_str()));
    return Answer::Fail(kExcelError);
  });
  a.On(0x709, [this](const RecordedCall&) { return Answer::Value(Var::Object(language_settings_)); });
  // Going through Sheet() adds the active sheet if it is not there yet, so Activate may name a new
  // one.
  a.On(0x133, [this](const RecordedCall&) { return Answer::Value(Var::Object(Sheet(active_))); });
  a.On(0x134, [this](const RecordedCall&) { return Answer::Value(Var::Object(book_)); });
  a.On(0x15E, [this](const RecordedCall& c) { return ExecuteMacro(TextArg(c, 0)); });
  a.On(0x145, [](const RecordedCall& c) { return Answer::Value(c.args.empty() ? Var() : c.args[0]); });
  // Resolves a reference text to a range. "[Book1]Sheet1!$A$1" splits at the bang, loses its
  // bracketed book and gives sheet "Sheet1" and cell "$A$1"; a text without a bang belongs to the
  // active sheet.
  a.On(0xC5, [this](const RecordedCall& c) {
    const std::wstring text = TextArg(c, 0);
    const auto bang = text.find(L'!');
    std::wstring sheet = bang == std::wstring::npos ? active_ : text.substr(0, bang);
    if (const auto book = sheet.find(L']'); sheet.rfind(L"[", 0) == 0 && book != std::wstring::npos)
      sheet.erase(0, book + 1);  // this model has one workbook
    const std::wstring cell = bang == std::wstring::npos ? text : text.substr(bang + 1);
    // The sheet is looked up with count and not with Sheet(), so a reference to an unknown sheet
    // fails instead of creating it.
    if (!sheets_.count(sheet) || !IsCellReference(cell)) return Answer::Fail(kExcelError);
    return Answer::Value(Var::Object(MakeRange(sheet, cell)));
  });
  // The initial active sheet must exist from the start, since the reference lookup above does not
  // create sheets.
  Sheet(L"Sheet1");
}

FakeExcel::~FakeExcel() = default;

// Finds the sheet or builds it on first use. The names object keeps a pointer to this entry's
// definedNames, which stays valid as sheets are added because std::map does not move its elements.
// Sheet names are matched with case.
IDispatch* FakeExcel::Sheet(const std::wstring& name) {
  auto it = sheets_.find(name);
  if (it != sheets_.end()) return it->second.object;
  SheetState& s = sheets_[name];
  s.object = RecordingDispatch::Create(name);
  s.names = MakeNames(&s.definedNames, name);
  RecordingDispatch& d = *s.object;
  d.Property(0x6E, Var::Text(name.c_str()));
  d.On(0x1BA, [this, name](const RecordedCall&) { return Answer::Value(Var::Object(sheets_[name].names)); });
  d.On(0x96, [this](const RecordedCall&) { return Answer::Value(Var::Object(book_)); });
  d.On(0x94, [this](const RecordedCall&) { return Answer::Value(Var::Object(app_)); });
  d.On(0x130, [this, name](const RecordedCall&) {
    active_ = name;
    return Answer::Value(Var());
  });
  d.Name(L"Activate", 0x130);
  d.On(0xC5, [this, name](const RecordedCall& c) {
    const std::wstring cell = TextArg(c, 0);
    if (!IsCellReference(cell)) return Answer::Fail(kExcelError);
    return Answer::Value(Var::Object(MakeRange(name, cell)));
  });
  return s.object;
}

// The first call makes sure the entry exists, so the dereference below it never meets a null
// object.
RecordingDispatch& FakeExcel::SheetObject(const std::wstring& name) {
  Sheet(name);
  return *sheets_[name].object;
}

// Because a missing sheet is added here, even a query such as NameRefersTo creates the sheet it
// asks about.
std::map<std::wstring, FakeExcel::NameState>* FakeExcel::NamesOf(const std::wstring& sheet) {
  if (sheet.empty()) return &workbookNames_;
  Sheet(sheet);
  return &sheets_[sheet].definedNames;
}

// Stores a hidden name, replacing one of the same key. The text is kept exactly as given, so the
// caller supplies the leading "=" that the add handler in MakeNames would put in.
void FakeExcel::SetName(const std::wstring& sheet, const std::wstring& name, const std::wstring& refersToLocal) {
  (*NamesOf(sheet))[Upper(name)] = NameState{refersToLocal, false};
}

std::optional<std::wstring> FakeExcel::NameRefersTo(const std::wstring& sheet, const std::wstring& name) {
  auto* names = NamesOf(sheet);
  auto it = names->find(Upper(name));
  if (it == names->end()) return std::nullopt;
  return it->second.refersTo;
}

std::optional<bool> FakeExcel::NameVisible(const std::wstring& sheet, const std::wstring& name) {
  auto* names = NamesOf(sheet);
  auto it = names->find(Upper(name));
  if (it == names->end()) return std::nullopt;
  return it->second.visible;
}

// Give the cell without dollar signs: MakeRange strips them before it looks a cell up, while the
// key here is only put in upper case.
void FakeExcel::SetCellNumber(const std::wstring& sheet, const std::wstring& cell, double value) {
  Sheet(sheet);
  sheets_[sheet].cells[Upper(cell)] = value;
}

void FakeExcel::SetDecimalSeparator(wchar_t separator) {
  // The settings are read, changed in one field and written back, so that the other locale values
  // survive. They live outside this object and are shared with NumberText and the separator query.
  win32::LocaleSettings s = win32::GetLocaleSettings();
  s.decimalSeparator = separator;
  win32::SetLocaleSettings(s);
}

LONG FakeExcel::ScreenUpdating() { return app_->PropertyValue(0x17E).v.boolVal ? 1 : 0; }
LONG FakeExcel::Calculation() {
  Var v = app_->PropertyValue(0x13C);
  // The code under test may have put the property back in another numeric type, so it is converted
  // before lVal is read.
  VariantChangeType(&v.v, &v.v, 0, VT_I4);
  return v.v.lVal;
}
void FakeExcel::SetCalculation(LONG mode) { app_->Property(0x13C, Var::Long(mode)); }
LONG FakeExcel::EnableEvents() {
  Var v = app_->PropertyValue(0x4BC);
  VariantChangeType(&v.v, &v.v, 0, VT_I4);
  // A true VT_BOOL converts to -1, which is folded to 1 here so tests can compare with 1.
  return v.v.lVal ? 1 : 0;
}
bool FakeExcel::DisplayAlerts() {
  Var v = app_->PropertyValue(0x157);
  VariantChangeType(&v.v, &v.v, 0, VT_I4);
  return v.v.lVal != 0;
}

void FakeExcel::FailAppMember(DISPID id, HRESULT hr, int times) {
  // The counter is shared, so copies of the handler count down together. With times at 2, the
  // first two calls fail and the third reaches the property, whether they read or write.
  auto left = std::make_shared<int>(times);
  app_->On(id, [left, hr, this, id](const RecordedCall& c) {
    if (*left > 0) {
      --*left;
      return Answer::Fail(hr);
    }
    // Fall back to the plain property behaviour.
    if (c.flags & kPut) {
      app_->Property(id, c.args.back());
      return Answer::Value(Var());
    }
    return Answer::Value(app_->PropertyValue(id));
  });
}

// The handlers keep the raw map pointer, so the map must outlive the returned object. It points
// either to the workbook's names or to those of one sheet.
CComPtr<RecordingDispatch> FakeExcel::MakeNames(std::map<std::wstring, NameState>* names, const std::wstring& sheet) {
  auto d = RecordingDispatch::Create(L"Names of " + sheet);
  d->On(0xAA, [this, names](const RecordedCall& c) {
    const std::wstring key = Upper(TextArg(c, 0));
    if (!names->count(key)) return Answer::Fail(kExcelError);
    return Answer::Value(Var::Object(MakeName(names, key)));
  });
  // Adds a name from its key, its value and an optional visibility. An existing entry with the
  // same key is overwritten, and the answer is an object for the name.
  d->On(0xB5, [this, names, sheet](const RecordedCall& c) {
    if (c.args.size() < 2) return Answer::Fail(DISP_E_BADPARAMCOUNT);
    const std::wstring key = Upper(TextArg(c, 0));
    if (key.empty() || key.find(L' ') != std::wstring::npos) return Answer::Fail(kExcelError);  // not a valid name
    const VARIANT& value = c.args[1].v;
    std::wstring refersTo;
    // Every accepted value is stored as a formula text: the integer 3 becomes "=3", and the text
    // "A1" becomes "=A1", while "=A1" is kept as it is.
    switch (value.vt) {
      case VT_INT: refersTo = L"=" + std::to_wstring(value.intVal); break;
      case VT_I4: refersTo = L"=" + std::to_wstring(value.lVal); break;
      case VT_R8: refersTo = L"=" + NumberText(value.dblVal); break;
      case VT_BSTR: {
        std::wstring text = value.bstrVal ? value.bstrVal : L"";
        refersTo = (!text.empty() && text[0] == L'=') ? text : L"=" + text;
        break;
      }
      case VT_DISPATCH: {
        // The cast relies on the object being one of this model's own dispatches. A range's label
        // is its address, so cell B2 is stored as "=Sheet1!B2".
        auto* range = static_cast<RecordingDispatch*>(c.objects[1]);
        refersTo = L"=" + (range ? range->Label() : std::wstring());
        break;
      }
      default: return Answer::Fail(DISP_E_TYPEMISMATCH);
    }
    bool visible = true;
    // Only a third argument of type VT_BOOL can hide the name; when it is left out or has another
    // type, the name stays visible.
    if (c.args.size() >= 3 && c.args[2].v.vt == VT_BOOL) visible = c.args[2].v.boolVal != 0;
    (*names)[key] = NameState{refersTo, visible};
    return Answer::Value(Var::Object(MakeName(names, key)));
  });
  return d;
}

CComPtr<RecordingDispatch> FakeExcel::MakeName(std::map<std::wstring, NameState>* names, const std::wstring& key) {
  auto d = RecordingDispatch::Create(L"Name " + key);
  // The key is shared by the handlers below, so after a rename the others follow the new name.
  // Each looks the entry up again, so an object whose name was deleted fails instead of touching
  // freed state.
  auto current = std::make_shared<std::wstring>(key);
  // One handler serves three member ids, for reading and writing alike, so all three show the same
  // text.
  auto refersTo = [names, current](const RecordedCall& c) {
    auto it = names->find(*current);
    if (it == names->end()) return Answer::Fail(kExcelError);
    if (c.flags & kPut) {
      it->second.refersTo = c.args.back().AsText();
      return Answer::Value(Var());
    }
    return Answer::Value(Var::Text(it->second.refersTo.c_str()));
  };
  d->On(0x3AB, refersTo).On(0x3AA, refersTo).On(6, refersTo);
  d->On(0x6E, [names, current](const RecordedCall& c) {
    auto it = names->find(*current);
    if (it == names->end()) return Answer::Fail(kExcelError);
    if (!(c.flags & kPut)) return Answer::Value(Var::Text(current->c_str()));
    // The state is copied before the erase, which invalidates the iterator. Renaming to a key that
    // is already taken replaces that entry.
    NameState state = it->second;
    names->erase(it);
    *current = Upper(c.args.back().AsText());
    (*names)[*current] = state;
    return Answer::Value(Var());
  });
  d->On(0x75, [names, current](const RecordedCall&) {
    // erase returns the number removed, so deleting the same name twice fails the second time.
    if (!names->erase(*current)) return Answer::Fail(kExcelError);
    return Answer::Value(Var());
  });
  return d;
}

// The address is reduced to a bare upper-case form, "$b$2" to "B2", which serves as label, as cell
// key and in the comment log.
CComPtr<RecordingDispatch> FakeExcel::MakeRange(const std::wstring& sheet, const std::wstring& cell) {
  std::wstring bare;
  for (wchar_t c : cell)
    if (c != L'$') bare += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  auto d = RecordingDispatch::Create(sheet + L"!" + bare);
  d->On(0x56C, [this, sheet, bare](const RecordedCall&) {
    auto& cells = sheets_[sheet].cells;
    auto it = cells.find(bare);
    // A cell that was never set answers an empty variant, not 0, so the two can be told apart.
    return Answer::Value(it == cells.end() ? Var() : Var::Double(it->second));
  });
  d->On(0x56E, [this, sheet, bare](const RecordedCall&) {
    clearedComments_.push_back(sheet + L"!" + bare);
    return Answer::Value(Var());
  });
  // Rebuilds the absolute address by splitting at the first digit: "B2" gives "$B$2", or
  // "[Book1]Sheet1!$B$2" when the fourth argument is true. The Application's reference lookup
  // accepts both forms.
  d->On(0xEC, [sheet, bare](const RecordedCall& c) {
    const bool external = c.args.size() > 3 && c.args[3].v.boolVal;
    const std::wstring cell = L"$" + bare.substr(0, bare.find_first_of(L"0123456789")) + L"$" +
                              bare.substr(bare.find_first_of(L"0123456789"));
    return Answer::Value(Var::Text(((external ? L"[Book1]" + sheet + L"!" : L"") + cell).c_str()));
  });
  d->On(0x15C, [this, sheet](const RecordedCall&) { return Answer::Value(Var::Object(Sheet(sheet))); });
  return d;
}

// Carries out a CALL macro. The text is logged before it is parsed, so Macros() also lists refused
// ones, while CallsMade() counts only those whose export was found.
Answer FakeExcel::ExecuteMacro(const std::wstring& text) {
  macros_.push_back(text);
  // With language 1033 and a comma, CALL("lib.dll","Run", "JJ", 5) matches: the groups hold the
  // function name, the path, the export, the type text, the number and the three separators. The
  // spacing is strict, with none after the first separator and one after each of the others.
  static const std::wregex call(LR"re(^([^(]+)\("((?:[^"]|"")*)"(.)"([^"]*)"(.) "([^"]*)"(.) (-?[0-9]+)\)$)re");
  std::wsmatch m;
  if (!std::regex_match(text, m, call)) return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07E7)));
  static const std::map<LONG, std::wstring> kCallNames = {{1033, L"CALL"}, {1031, L"AUFRUFEN"}, {1036, L"FONCTION.APPELANTE"}};
  const auto expected = kCallNames.find(language_);
  const std::wstring sep(1, listSeparator_);
  // The function name and separators must fit the current settings, so language 1031 needs
  // AUFRUFEN. A language outside the table is refused whatever the text.
  if (expected == kCallNames.end() || m[1].str() != expected->second || m[3].str() != sep || m[5].str() != sep ||
      m[7].str() != sep || m[6].str() != L"JJ")
    return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07E7)));  // #NAME?
  std::wstring path = m[2].str();
  // Undoubles the quotes in the path. The search resumes after the quote that was kept, so four in
  // a row become two and not one.
  for (size_t p = path.find(L"\"\""); p != std::wstring::npos; p = path.find(L"\"\"", p + 1)) path.erase(p, 1);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07DF)));  // #VALUE!
  std::string exportName;
  for (wchar_t c : m[4].str()) exportName += static_cast<char>(c);
  // This signature fits only because the type text was checked to be "JJ", one integer returned
  // and one taken.
  auto proc = reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(module, exportName.c_str()));
  if (!proc) {
    FreeLibrary(module);
    return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07DF)));
  }
  ++callsMade_;
  const int32_t result = proc(static_cast<int32_t>(std::stol(m[8].str())));
  // The module is released only after the export has returned, since its code must stay loaded
  // while it runs.
  FreeLibrary(module);
  return Answer::Value(Var::Double(result));
}

}  // namespace testsupport
