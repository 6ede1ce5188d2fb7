// Reference texts: FormatReference and GetRange against a scripted model that knows A1 and R1C1
// references, quoted sheet names, two workbooks, the list separator and GET.DEF.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "support/recording_dispatch.h"

namespace {

using namespace Excel;
using testsupport::Answer;
using testsupport::RecordedCall;
using testsupport::RecordingDispatch;
using testsupport::Var;

// Scripted answers take the place of a spreadsheet, and the tests compare what
// g_excelApp.FormatReference and g_excelApp.GetRange make of them with expected results.
// ReferenceModel parses incoming text into an Area, whose corners are 1-based and inclusive, and
// hands back range objects that print the Area again as A1 or R1C1 text. The fixture attaches the
// model to the global g_excelApp before a test and detaches it afterwards. Tests set style,
// separator and definedNames before calling Format, because the handlers read those fields when a
// call arrives.
struct Area {
  int r1, c1, r2, c2;
};

// Column letters have no zero digit, so 1 is taken off before both the remainder and the division.
// For 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front of it: AB. Zero gives empty text.
std::wstring ColumnName(int c) {
  std::wstring s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<wchar_t>(L'A' + (c - 1) % 26));
  return s;
}
// Inverse of ColumnName: AB gives 1, then 1 * 26 + 2 = 28. The input must be letters alone, which
// the pattern in ParseA1 ensures.
int ColumnNumber(const std::wstring& letters) {
  int c = 0;
  for (wchar_t ch : letters) c = c * 26 + (std::towupper(ch) - L'A' + 1);
  return c;
}

std::optional<Area> ParseA1(const std::wstring& text) {
  // The whole text must match, so R2C3 is refused here: after R2 only a colon or the end may
  // follow.
  static const std::wregex a1(LR"(^\$?([A-Za-z]{1,3})\$?([0-9]+)(?::\$?([A-Za-z]{1,3})\$?([0-9]+))?$)");
  std::wsmatch m;
  if (!std::regex_match(text, m, a1)) return std::nullopt;
  Area a{std::stoi(m[2]), ColumnNumber(m[1]), 0, 0};
  // A missing second corner copies the first, so a single cell has equal corners; A1 and R1C1 test
  // for that to leave out the colon part.
  a.r2 = m[3].matched ? std::stoi(m[4]) : a.r1;
  a.c2 = m[3].matched ? ColumnNumber(m[3]) : a.c1;
  return a;
}
// Takes absolute references only, and the groups come row first, the reverse of ParseA1.
std::optional<Area> ParseR1C1(const std::wstring& text) {
  static const std::wregex rc(LR"(^[Rr]([0-9]+)[Cc]([0-9]+)(?::[Rr]([0-9]+)[Cc]([0-9]+))?$)");
  std::wsmatch m;
  if (!std::regex_match(text, m, rc)) return std::nullopt;
  Area a{std::stoi(m[1]), std::stoi(m[2]), 0, 0};
  a.r2 = m[3].matched ? std::stoi(m[3]) : a.r1;
  a.c2 = m[3].matched ? std::stoi(m[4]) : a.c1;
  return a;
}
std::wstring A1(const Area& a) {
  std::wstring s = L"$" + ColumnName(a.c1) + L"$" + std::to_wstring(a.r1);
  if (a.r1 != a.r2 || a.c1 != a.c2) s += L":$" + ColumnName(a.c2) + L"$" + std::to_wstring(a.r2);
  return s;
}
std::wstring R1C1(const Area& a) {
  std::wstring s = L"R" + std::to_wstring(a.r1) + L"C" + std::to_wstring(a.c1);
  if (a.r1 != a.r2 || a.c1 != a.c2) s += L":R" + std::to_wstring(a.r2) + L"C" + std::to_wstring(a.c2);
  return s;
}

// "Sheet!body" split at the last unquoted "!", the sheet unquoted.
std::pair<std::optional<std::wstring>, std::wstring> SplitSheet(const std::wstring& text) {
  const auto bang = text.rfind(L'!');
  // No "!" yields nullopt rather than an empty name, which lets Range fall back to the active
  // sheet.
  if (bang == std::wstring::npos) return {std::nullopt, text};
  std::wstring sheet = text.substr(0, bang);
  if (sheet.size() >= 2 && sheet.front() == L'\'' && sheet.back() == L'\'') {
    sheet = sheet.substr(1, sheet.size() - 2);
    // Doubled quotes inside the name become one. The search resumes after the quote that was kept,
    // so four in a row become two instead of collapsing to one.
    for (size_t p = sheet.find(L"''"); p != std::wstring::npos; p = sheet.find(L"''", p + 1)) sheet.erase(p, 1);
  }
  return {sheet, text.substr(bang + 1)};
}

// The handlers capture this, so the model must stay at one address for as long as its objects can
// be called. Sheets of both books share one map, so a sheet name must be unique across the books.
class ReferenceModel {
 public:
  ReferenceModel() {
    app = RecordingDispatch::Create(L"app");
    AddBook(L"Book1");
    AddBook(L"Book2");
    for (const wchar_t* s : {L"Sheet1", L"Sheet2", L"My Sheet", L"a,b"}) AddSheet(s, L"Book1");
    AddSheet(L"Data", L"Book2");
    app->On(0x16A, [this](const RecordedCall&) { return Answer::Value(Var::Text(separator.c_str())); });
    app->On(0x17C, [this](const RecordedCall&) { return Answer::Value(Var::Long(style)); });
    app->On(0x134, [this](const RecordedCall&) { return Answer::Value(Var::Object(books[L"Book1"])); });
    app->On(0x133, [this](const RecordedCall&) { return Answer::Value(Var::Object(sheets[active].object)); });
    app->On(0x145, [this](const RecordedCall& c) { return Convert(c.args[0].AsText(), c.args[1].v.lVal); });
    app->On(0xC5, [this](const RecordedCall& c) { return Range(c.args[0].AsText()); });
    app->On(0x15E, [this](const RecordedCall& c) { return GetDef(c.args[0].AsText()); });
  }

  // Rewrites the body as absolute A1 and copies the sheet prefix unchanged, quotes included:
  // Sheet2!R1C1:R2C2 read as xlR1C1 gives Sheet2!$A$1:$B$2. A body that does not parse is answered
  // with an error value, whereas Range answers with a failure.
  Answer Convert(const std::wstring& text, LONG from) {
    auto [sheet, body] = SplitSheet(text);
    const auto area = from == xlR1C1 ? ParseR1C1(body) : ParseA1(body);
    if (!area) return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07E7)));
    const std::wstring prefix = sheet ? text.substr(0, text.rfind(L'!') + 1) : L"";
    return Answer::Value(Var::Text((prefix + A1(*area)).c_str()));
  }

  Answer Range(const std::wstring& text) {
    auto [sheet, body] = SplitSheet(text);
    const std::wstring name = sheet.value_or(active);
    const auto area = ParseA1(body);
    // R1C1 text fails here, so a caller has to convert it first. The count test also keeps an
    // unknown name away from sheets[...], which would insert an empty entry.
    if (!area || !sheets.count(name)) return Answer::Fail(static_cast<HRESULT>(0x800A03EC));
    return Answer::Value(Var::Object(MakeRange(name, *area)));
  }

  Answer GetDef(const std::wstring& formula) {
    // Recorded before any matching, so a test can inspect formulas that find no name too.
    macros.push_back(formula);
    // The captured character between the arguments must equal the model's separator; a formula
    // built with another one gets #N/A.
    static const std::wregex getDef(LR"re(^GET\.DEF\("([^"]*)"(.) "((?:[^"]|"")*)"\)$)re");
    std::wsmatch m;
    if (std::regex_match(formula, m, getDef) && m[2].str() == separator) {
      const auto it = definedNames.find(m[3].str() + L"|" + m[1].str());
      if (it != definedNames.end()) return Answer::Value(Var::Text(it->second.c_str()));
    }
    return Answer::Value(Var::Error(static_cast<SCODE>(0x800A07FA)));  // #N/A
  }

  CComPtr<RecordingDispatch> MakeRange(const std::wstring& sheet, const Area& area) {
    auto r = RecordingDispatch::Create(sheet + L"!" + A1(area));
    // A plain pointer, because a counted one captured by the object's own handlers would keep the
    // object alive for good.
    RecordingDispatch* self = r;
    // Argument 2 chooses the style and argument 3 asks for the book and sheet prefix. Sheet and
    // area are captured by value since the handler outlives this call.
    auto address = [this, sheet, area](const RecordedCall& c) {
      const bool r1c1 = c.args[2].v.lVal == xlR1C1;
      std::wstring text = r1c1 ? R1C1(area) : A1(area);
      if (c.args[3].v.boolVal) {
        std::wstring prefix = L"[" + sheets[sheet].book + L"]" + sheet;
        // Quotes enclose book and sheet together, as in '[Book1]My Sheet'!$A$1.
        const bool quote = sheet.find_first_of(L" ,'") != std::wstring::npos;
        if (quote) {
          std::wstring doubled;
          for (wchar_t ch : prefix) doubled += ch == L'\'' ? std::wstring(L"''") : std::wstring(1, ch);
          prefix = L"'" + doubled + L"'";
        }
        text = prefix + L"!" + text;
      }
      return Answer::Value(Var::Text(text.c_str()));
    };
    r->On(0xEC, address).On(0x1B5, address);
    r->On(0x15C, [this, sheet](const RecordedCall&) { return Answer::Value(Var::Object(sheets[sheet].object)); });
    // The range acts as its own collection of areas: the count is 1 and whatever index is asked
    // for gives the range back.
    r->On(0x238, [self](const RecordedCall&) { return Answer::Value(Var::Object(self)); });
    r->Property(0x76, Var::Long(1));
    r->On(0xAA, [self](const RecordedCall&) { return Answer::Value(Var::Object(self)); });
    return r;
  }

  void AddBook(const std::wstring& name) {
    books[name] = RecordingDispatch::Create(name);
    books[name]->Property(0x6E, Var::Text(name.c_str()));
  }
  void AddSheet(const std::wstring& name, const std::wstring& book) {
    auto s = RecordingDispatch::Create(name);
    s->Property(0x6E, Var::Text(name.c_str()));
    s->On(0x96, [this, book](const RecordedCall&) { return Answer::Value(Var::Object(books[book])); });
    sheets[name] = {s, book};
  }

  struct Sheet {
    CComPtr<RecordingDispatch> object;
    std::wstring book;
  };
  CComPtr<RecordingDispatch> app;
  std::map<std::wstring, CComPtr<RecordingDispatch>> books;
  std::map<std::wstring, Sheet> sheets;
  std::map<std::wstring, std::wstring> definedNames;  // "sheet|R1C1 address" -> name
  std::vector<std::wstring> macros;
  std::wstring separator = L",";
  std::wstring active = L"Sheet1";
  LONG style = xlA1;
};

class FormatReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_excelApp.AttachDispatch(model.app, FALSE);
    g_excelApp.SetUseNames(0);
  }
  // Detaches while the model still exists, because g_excelApp is global and outlives the fixture.
  void TearDown() override {
    g_excelApp.SetUseNames(1);
    g_excelApp.AttachDispatch(nullptr, FALSE);
  }
  // Without forSheet an empty worksheet wrapper is passed. A name given must be one the model
  // added.
  CString Format(const wchar_t* text, const wchar_t* forSheet = nullptr) {
    CExcelWorksheet sheet;
    if (forSheet) sheet = CExcelWorksheet(model.sheets[forSheet].object, FALSE);
    return g_excelApp.FormatReference(text, sheet);
  }
  ReferenceModel model;
};

// The prefix disappears when the reference lies on forSheet, stays as the sheet name within the
// active book, and gains the book name for Book2. Text that is no reference comes back without its
// leading blanks and "=".
TEST_F(FormatReferenceTest, A1EdgeCases) {
  struct Case {
    const wchar_t* text;
    const wchar_t* forSheet;
    const wchar_t* expected;
  } cases[] = {
      {L"Sheet2!A1:B2", L"Sheet1", L"Sheet2!$A$1:$B$2"},
      {L"Sheet2!A1:B2", L"Sheet2", L"$A$1:$B$2"},
      {L"=Sheet2!$A$1:$B$2", L"Sheet2", L"$A$1:$B$2"},
      {L"Sheet2!R1C1:R2C2", L"Sheet1", L"Sheet2!$A$1:$B$2"},
      {L"Data!A1", L"Sheet1", L"[Book2]Data!$A$1"},
      {L"'My Sheet'!A1", L"Sheet1", L"'My Sheet'!$A$1"},
      {L"'My Sheet'!A1", L"My Sheet", L"$A$1"},
      {L"'a,b'!A1", L"Sheet1", L"'a,b'!$A$1"},
      {L"  =abc", L"Sheet1", L"abc"},
      {L"B3", nullptr, L"$B$3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.text, c.forSheet), CString(c.expected)) << c.text;
}

// Output follows the user's style whichever style the input has. R3C1 cannot be read as A1, so it
// shows that R1C1 input is recognised as well.
TEST_F(FormatReferenceTest, R1C1StyleUser) {
  model.style = xlR1C1;
  EXPECT_EQ(Format(L"Sheet2!A1:B2", L"Sheet2"), CString(L"R1C1:R2C2"));
  EXPECT_EQ(Format(L"Sheet2!A1:B2", L"Sheet1"), CString(L"Sheet2!R1C1:R2C2"));
  EXPECT_EQ(Format(L"Sheet2!R3C1", L"Sheet1"), CString(L"Sheet2!R3C1"));
}

TEST_F(FormatReferenceTest, SeveralAreasAreFormattedOneByOne) {
  model.separator = L";";
  EXPECT_EQ(Format(L"Sheet2!A1;Sheet2!B2:C3", L"Sheet2"), CString(L"$A$1;$B$2:$C$3"));
  EXPECT_EQ(Format(L"'x;y'!A1", L"Sheet1"), CString(L"A1"))
      << "a quoted separator keeps one area; with no such sheet the address part comes back";
  model.separator = L",";
  // Each area is compared with the sheet separately: the first keeps its prefix and the second, on
  // Sheet1, loses it.
  EXPECT_EQ(Format(L"Sheet2!A1,Sheet1!B2", L"Sheet1"), CString(L"Sheet2!$A$1,$B$2"));
}

TEST_F(FormatReferenceTest, DefinedNamesReplaceAddressesWhenAsked) {
  HMODULE module = LoadLibraryW(AMBREL_RESOURCE_MODULE);
  ASSERT_NE(module, nullptr);
  // Module, emptied dictionary and language object are set up before names are turned on and
  // Format is called.
  Ambrel::SetAddinModule(module);
  CExcelDict::ClearForTesting();
  auto language = RecordingDispatch::Create(L"language");
  language->Name(L"LanguageID", 1).Property(1, Var::Long(1033));
  model.app->Property(0x709, Var::Object(language));
  model.definedNames[L"Sheet2|R1C1:R2C2"] = L"Costs";
  g_excelApp.SetUseNames(1);
  // The name replaces the whole reference, without a sheet prefix although the target sheet
  // differs.
  EXPECT_EQ(Format(L"Sheet2!A1:B2", L"Sheet1"), CString(L"Costs"));
  EXPECT_EQ(model.macros.back(), L"GET.DEF(\"R1C1:R2C2\", \"Sheet2\")");
  EXPECT_EQ(Format(L"Sheet2!C3", L"Sheet2"), CString(L"$C$3")) << "no name for that area";
  // The handle is withdrawn before FreeLibrary, so the add-in is not left with a handle to an
  // unloaded module.
  Ambrel::SetAddinModule(nullptr);
  CExcelDict::ClearForTesting();
  FreeLibrary(module);
}

// R2C3 and c2 both mean row 2, column 3, so the two labels agree. The last text fits neither
// pattern.
TEST_F(FormatReferenceTest, GetRangeTakesEitherStyleAndRefusesNonsense) {
  CExcelRange a = g_excelApp.GetRange(L"Sheet2!R2C3");
  EXPECT_EQ(static_cast<RecordingDispatch*>(a.GetIDispatch())->Label(), L"Sheet2!$C$2");
  CExcelRange b = g_excelApp.GetRange(L"Sheet2!c2");
  EXPECT_EQ(static_cast<RecordingDispatch*>(b.GetIDispatch())->Label(), L"Sheet2!$C$2");
  EXPECT_THROW(g_excelApp.GetRange(L"no such thing"), CComException);
}

}  // namespace
