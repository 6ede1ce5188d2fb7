// The workbooks' own code in the object model: formulas' user-defined functions, Application.Run
// of code procedures, and the project objects VBProject > VBComponents > VBComponent > CodeModule.
#include "om/user_code.h"

#include <cwctype>

#include "om/idle.h"
#include "om/om_errors.h"
#include "om/value_variant.h"
#include "windows.h"

namespace sheet::om {
namespace {

IDispatch* DispatchOf(ApplicationObject& app) { return static_cast<OmObject*>(&app); }

// A VARIANT for each computed argument of a formula's call: a reference as a Range object, an
// omitted argument as the missing-argument error, a value as itself.
std::vector<VARIANT> FormulaArguments(ApplicationObject& app, std::span<const Operand> operands) {
  // The VARIANTs in the result may own references, and a plain vector does not release them; the
  // caller must clear each one, which OwnedVariants does.
  std::vector<VARIANT> out;
  for (const Operand& o : operands) {
    VARIANT v;
    VariantInit(&v);
    if (o.missing) {
      v.vt = VT_ERROR;
      // This is the COM convention for an optional argument left out, so the procedure can tell it
      // from an empty value.
      v.scode = DISP_E_PARAMNOTFOUND;
    } else if (o.IsRef()) {
      std::vector<RangeRef> areas;
      for (size_t i = 0; i < o.AreaCount(); ++i) areas.push_back(o.area(i));
      CComPtr<IDispatch> range = MakeRange(app, std::move(areas));
      v.vt = VT_DISPATCH;
      // Detach hands the reference over to the VARIANT; otherwise the smart pointer would release
      // the object at the end of this block.
      v.pdispVal = range.Detach();
    } else {
      v = ToVariant(o.value);
    }
    out.push_back(v);
  }
  return out;
}

// Clears its VARIANTs on every way out of the scope. Do not copy it: two copies would release the
// same references twice.
struct OwnedVariants {
  std::vector<VARIANT> items;
  ~OwnedVariants() {
    for (VARIANT& v : items) VariantClear(&v);
  }
};

// Lets formulas call functions written in workbook code. Find tells whether a name is such a
// function and whether it is volatile; Call looks the name up again and runs it. Neither keeps a
// lookup result, so modules added between the two are taken into account, and both stop first if
// the application object is detached.
class UserCodeResolver final : public UserFunctionResolver {
 public:
  explicit UserCodeResolver(ApplicationObject& app) : self_(app.Self()), app_(app) {}

  bool Find(const Workbook& book, std::wstring_view name, bool& isVolatile) override {
    if (app_.detached()) return false;
    auto where = FindFormulaFunction(app_.session().runner, book.name(), name);
    // Set on every lookup, so a name that is not found leaves false here and not the caller's old
    // value.
    isVolatile = where && where->procedure.isVolatile;
    return where.has_value();
  }

  // Failures come back as error values: Name when the application is detached or the function is
  // not found, Value when the run fails or its result cannot be turned into a cell value.
  Operand Call(Workbook& book, std::wstring_view name, std::span<const Operand> arguments) override {
    if (app_.detached()) return Value::Err(ErrorCode::Name);
    auto where = FindFormulaFunction(app_.session().runner, book.name(), name);
    if (!where) return Value::Err(ErrorCode::Name);
    // Held until the function returns, so that Range objects passed as arguments live through the
    // run and are released on every path.
    OwnedVariants args{FormulaArguments(app_, arguments)};
    VARIANT result;
    VariantInit(&result);
    std::wstring error;
    bool ran = false;
    {
      BusyScope busy;  // the function runs inside the recalculation, never at idle
      // An exception out of the procedure counts as a failed run, so the formula gets an error
      // value and the recalculation goes on with the other cells.
      try {
        ran = RunModuleProcedure(DispatchOf(app_), *where, args.items, &result, &error);
      } catch (...) {
        ran = false;
      }
    }
    if (!ran) return Value::Err(ErrorCode::Value);
    std::optional<Value> value;
    // A range of a single area is returned as a reference. An object that is no range, or a range
    // of several areas, leaves value unset and ends as the Value error below.
    if (result.vt == VT_DISPATCH) {
      // A function that returns a range gives the range's values.
      if (auto areas = RangeAreasOf(result.pdispVal); areas && areas->size() == 1) {
        VariantClear(&result);
        return Operand::Ref((*areas)[0].sheet, (*areas)[0].area);
      }
    } else {
      value = FromVariant(result);
    }
    VariantClear(&result);
    if (!value) return Value::Err(ErrorCode::Value);
    // A blank result gives the formula 0.
    if (value->IsBlank()) return Value::Num(0);
    return *value;
  }

 private:
  CComPtr<ApplicationObject> self_;  // kept alive while the core holds the resolver
  ApplicationObject& app_;
};

// ---- project objects ------------------------------------------------------------------------------

// Each object names its workbook and module and finds them again on every call, so that a workbook
// closed or a module replaced meanwhile fails cleanly.
class CodeObject : public ModelObject {
 public:
  // The module number is a 0-based index into the workbook's code list. The project and its
  // component collection stand for the whole list and are made with 0.
  CodeObject(CComPtr<ApplicationObject> app, std::wstring book, size_t module)
      : ModelObject(std::move(app)), book_(std::move(book)), module_(module) {}

 protected:
  // Finds the workbook's code by name, without regard to case. Null means that the runner holds no
  // code for that name, and each caller has to allow for it.
  const MacroModule* Workbook() const {
    for (const MacroModule& m : S().runner.modules())
      if (CompareTextNoCase(m.workbook, book_) == 0) return &m;
    return nullptr;
  }
  // Checks the index against the present list on each call. The reference points into the runner's
  // own storage, so use it within the call and do not keep it.
  const CodeModule& Module() const {
    const MacroModule* m = Workbook();
    if (!m || module_ >= m->code.size()) Fail(L"The module is no longer part of the project.");
    return m->code[module_];
  }
  std::wstring book_;
  size_t module_;
};

class ProjectObject final : public CodeObject {
 public:
  using CodeObject::CodeObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"VBProject"; }
  void GetComponents(Call& c);
  void GetName(Call& c) { c.SetText(L"VBAProject"); }
};

class ComponentsObject final : public CodeObject {
 public:
  using CodeObject::CodeObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"VBComponents"; }
  void GetCount(Call& c) {
    const MacroModule* m = Workbook();
    // A workbook without code answers 0 and does not fail.
    c.SetLong(m ? static_cast<int32_t>(m->code.size()) : 0);
  }
  void GetItem(Call& c);
};

class ComponentObject final : public CodeObject {
 public:
  using CodeObject::CodeObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"VBComponent"; }
  void GetName(Call& c) { c.SetText(Module().name); }
  // vbext_ct_StdModule 1, vbext_ct_Document 100.
  void GetType(Call& c) { c.SetLong(Module().document ? 100 : 1); }
  void GetCodeModule(Call& c);
};

class CodeModuleObject final : public CodeObject {
 public:
  using CodeObject::CodeObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"CodeModule"; }
  void GetName(Call& c) { c.SetText(Module().name); }
  void GetCountOfLines(Call& c) { c.SetLong(static_cast<int32_t>(Module().lines.size())); }
  void GetLines(Call& c);
  void Find(Call& c);
};

const Member kProjectMembers[] = {
    Get<&ProjectObject::GetName>(0x60020000, L"Name"),
    Get<&ProjectObject::GetComponents>(0x60020001, L"VBComponents"),
};
const Member kComponentsMembers[] = {
    Get<&ComponentsObject::GetItem>(0, L"Item", L"Index"),
    Get<&ComponentsObject::GetCount>(0x60020001, L"Count"),
};
// Id 0 makes Name the default member here, while in the component collection it is Item.
const Member kComponentMembers[] = {
    Get<&ComponentObject::GetName>(0, L"Name"),
    Get<&ComponentObject::GetType>(0x60020001, L"Type"),
    Get<&ComponentObject::GetCodeModule>(0x60020002, L"CodeModule"),
};
const Member kCodeModuleMembers[] = {
    Get<&CodeModuleObject::GetName>(0, L"Name"),
    Get<&CodeModuleObject::GetLines>(0x60020001, L"Lines", L"StartLine,Count"),
    Get<&CodeModuleObject::GetCountOfLines>(0x60020002, L"CountOfLines"),
    Get<&CodeModuleObject::Find>(0x60020003, L"Find",
                                 L"Target,StartLine,StartColumn,EndLine,EndColumn,WholeWord,MatchCase,PatternSearch"),
};

std::span<const Member> ProjectObject::Members() const { return kProjectMembers; }
std::span<const Member> ComponentsObject::Members() const { return kComponentsMembers; }
std::span<const Member> ComponentObject::Members() const { return kComponentMembers; }
std::span<const Member> CodeModuleObject::Members() const { return kCodeModuleMembers; }

void ProjectObject::GetComponents(Call& c) { c.SetObject(Make<ComponentsObject>(app_, book_, 0)); }

void ComponentsObject::GetItem(Call& c) {
  const MacroModule* m = Workbook();
  const size_t count = m ? m->code.size() : 0;
  // The count itself stands for "not found": no valid index reaches it, so one test after both
  // branches covers an unknown name, a position out of range and a workbook without code.
  size_t index = count;
  if (c.IsText(0)) {
    for (size_t i = 0; i < count; ++i)
      if (CompareTextNoCase(m->code[i].name, c.Text(0)) == 0) index = i;
  } else {
    const int32_t i = c.Long(0);
    // Positions come in from 1 and are kept from 0. An index of 0 or less fails the first test
    // before the cast can turn it into a large number.
    if (i >= 1 && static_cast<size_t>(i) <= count) index = static_cast<size_t>(i - 1);
  }
  if (index >= count) Fail(L"Subscript out of range.");
  c.SetObject(Make<ComponentObject>(app_, book_, index));
}

void ComponentObject::GetCodeModule(Call& c) {
  // Called only for its check, so that a module that is gone fails here and not at the first use
  // of the new object.
  Module();
  c.SetObject(Make<CodeModuleObject>(app_, book_, module_));
}

void CodeModuleObject::GetLines(Call& c) {
  const CodeModule& m = Module();
  const int32_t start = c.Long(0), count = c.Long(1);
  // The start may be one past the last line, which gives empty text. In a module of 10 lines,
  // StartLine 11 is allowed and 12 is refused.
  if (start < 1 || count < 0 || static_cast<size_t>(start) > m.lines.size() + 1) Fail(L"Invalid procedure call or argument");
  std::wstring text;
  for (int32_t i = 0; i < count && static_cast<size_t>(start - 1 + i) < m.lines.size(); ++i) {
    // The break goes between lines only, so the text does not end with one.
    if (i > 0) text += L"\r\n";
    text += m.lines[static_cast<size_t>(start - 1 + i)];
  }
  c.SetText(text);
}

// Find(Target, StartLine, StartColumn, EndLine, EndColumn, [WholeWord], [MatchCase], [PatternSearch]):
// searches from (StartLine, StartColumn) to (EndLine, EndColumn), 1-based, -1 meaning the last line
// or the end of the line. When found, the four positions (passed by reference) become the match's
// first line and column and its last line and the column after it.
void CodeModuleObject::Find(Call& c) {
  const CodeModule& m = Module();
  const std::wstring target = c.Text(0);
  const int32_t lineCount = static_cast<int32_t>(m.lines.size());
  const int32_t startLine = c.Long(1), startColumn = c.Long(2);
  int32_t endLine = c.Long(3), endColumn = c.Long(4);
  const bool wholeWord = c.Bool(5, false), matchCase = c.Bool(6, false);
  if (c.Bool(7, false)) Fail(L"Pattern searches are not supported.");
  // Covers -1 as well as a line beyond the end, so the loop below cannot index past the last line.
  if (endLine < 0 || endLine > lineCount) endLine = lineCount;
  // An empty target would match everywhere, and positions below 1 would wrap when made unsigned.
  // The answer is False, and the four position arguments stay as they were.
  if (target.empty() || startLine < 1 || startColumn < 1) {
    c.SetBool(false);
    return;
  }
  auto same = [&](wchar_t a, wchar_t b) { return matchCase ? a == b : std::towlower(a) == std::towlower(b); };
  auto wordChar = [](wchar_t ch) { return std::iswalnum(ch) || ch == L'_'; };
  for (int32_t line = startLine; line <= endLine; ++line) {
    const std::wstring& text = m.lines[static_cast<size_t>(line - 1)];
    // The start column applies to the first line only; later lines are searched from their
    // beginning.
    const size_t from = line == startLine ? static_cast<size_t>(startColumn - 1) : 0;
    size_t to = text.size();  // one past the last column searched
    // EndColumn is 1-based and included, so it equals the 0-based end of the search: 5 allows the
    // characters at 0 to 4. A negative value leaves the end of the line as the limit.
    if (line == endLine && endColumn >= 0) to = std::min(to, static_cast<size_t>(endColumn));
    // Written as a sum because to - target.size() would wrap when the target is longer than the
    // text. A start beyond the end of the line simply gives no round. A match lies within one
    // line.
    for (size_t at = from; at + target.size() <= to; ++at) {
      bool match = true;
      for (size_t k = 0; k < target.size() && match; ++k) match = same(text[at + k], target[k]);
      if (match && wholeWord) {
        const size_t after = at + target.size();
        // The neighbours are taken from the whole line, even outside the searched columns. "Sum"
        // is not a whole word in "SumAll", nor in "x_Sum", since an underscore counts as part of a
        // word.
        match = (at == 0 || !wordChar(text[at - 1])) && (after >= text.size() || !wordChar(text[after]));
      }
      if (!match) continue;
      // For "total" in "Dim total", at is 4, so the start column becomes 5 and the end column 10.
      // Passing the end position back in as the start continues the search behind the match.
      c.SetByRef(1, line);
      c.SetByRef(2, static_cast<int32_t>(at + 1));
      c.SetByRef(3, line);
      c.SetByRef(4, static_cast<int32_t>(at + 1 + target.size()));
      c.SetBool(true);
      return;
    }
  }
  c.SetBool(false);
}

}  // namespace

std::unique_ptr<UserFunctionResolver> MakeUserCodeResolver(ApplicationObject& app) {
  return std::make_unique<UserCodeResolver>(app);
}

// False means that no procedure of that name was found and nothing ran. A procedure that was found
// but failed is reported by an exception, so a caller can tell the two cases apart.
bool RunUserProcedure(ApplicationObject& app, const std::wstring& name, std::span<const VARIANT> arguments,
                      VARIANT* result) {
  Session& s = app.session();
  const Workbook* active = s.app.activeWorkbook();
  // The lookup is given the active workbook's name, or an empty one when no workbook is active.
  auto where = FindProcedure(s.runner, name, active ? std::wstring_view(active->name()) : std::wstring_view());
  if (!where) return false;
  std::wstring error;
  long number = 0;
  if (!RunModuleProcedure(DispatchOf(app), *where, arguments, result, &error, &number)) {
    // Running out of stack or memory, or the break key, ends every caller as it ended the innermost
    // procedure.
    if (number == kOutOfStackSpace || number == kOutOfMemory || number == kCodeInterrupted) throw SheetError(error, MacroErrorCode(number));
    // Other failures get the macro's name in front of the error text.
    Fail(L"The macro '" + name + L"' failed: " + error);
  }
  return true;
}

namespace {
// The path follows the session's version: with 12.0 it is
// Software\Microsoft\Office\12.0\Excel\Security. Reading and writing both build it here, so a
// changed version moves both to another key.
std::wstring SecurityKey(const Session& s) { return L"Software\\Microsoft\\Office\\" + s.version + L"\\Excel\\Security"; }
}  // namespace

void SetProjectAccessTrusted(Session& s, bool trusted) {
  HKEY key = nullptr;
  // Creates the key if it is absent. If it cannot be opened for writing, the setting stays as it
  // was and the caller is not told.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SecurityKey(s).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const DWORD value = trusted ? 1 : 0;
  RegSetValueExW(key, L"AccessVBOM", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

bool ProjectAccessTrusted(Session& s) {
  const std::wstring path = SecurityKey(s);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // The size goes in as the room available, so a stored value longer than a DWORD makes the query
  // fail.
  DWORD type = 0, value = 0, size = sizeof(value);
  const bool read = RegQueryValueExW(key, L"AccessVBOM", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS;
  RegCloseKey(key);
  // Only a DWORD of exactly 1 grants access. A missing key or value, another type or any other
  // number means no.
  return read && type == REG_DWORD && value == 1;
}

CComPtr<IDispatch> MakeProjectObject(ApplicationObject& app, Workbook& book) {
  // The setting is read before the project object is made, so a refusal leaves the caller with an
  // error and no object.
  if (!ProjectAccessTrusted(app.session())) Fail(L"Programmatic access to Visual Basic Project is not trusted");
  return CComPtr<IDispatch>(Make<ProjectObject>(app.Self(), book.name(), 0).p);
}

void AddCodeModule(Session& s, MacroModule module) {
  // Taken before the move below, after which module.code can no longer be relied on. In manual
  // calculation mode, or for a module without code, nothing is recalculated.
  const bool code = !module.code.empty();
  s.runner.AddModule(std::move(module));
  // Formulas computed before the code came (a workbook's cells are read before its modules) now
  // find their functions.
  if (code && s.app.calculation() != CalculationMode::Manual) s.app.CalculateFull();
}

void WorkbookObject::GetVBProject(Call& c) { c.SetObject(MakeProjectObject(AppObject(), book())); }

}  // namespace sheet::om
