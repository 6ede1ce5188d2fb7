// The Application object: the root of the object model, its settings and its methods (Range,
// Union, Intersect, ConvertFormula, Evaluate, Run, ExecuteExcel4Macro, ...).
#include <array>

#include "sheet/iteration.h"
#include "om/host_services.h"
#include "om/idle.h"
#include "om/objects.h"
#include "om/user_code.h"
#include "om/value_variant.h"
#include "sheet/locale_data.h"

namespace sheet::om {
namespace {

using A = ApplicationObject;

// Published XlCalculation and XlReferenceStyle values.
constexpr int32_t kCalcAutomatic = -4105;
constexpr int32_t kCalcManual = -4135;
constexpr int32_t kCalcSemiautomatic = 2;
constexpr int32_t kStyleA1 = 1;
constexpr int32_t kStyleR1C1 = -4150;

// One row per dispatch id, so several ids can share a handler: Evaluate serves both 1 and -5, the
// standard COM id for evaluation, which clients use for the bracket form. The comma lists name the
// parameters in the order in which handlers index them, starting at 0.
const Member kApplicationMembers[] = {
    Get<&A::Evaluate>(1, L"Evaluate", L"Name"),
    Get<&A::Evaluate>(-5, L"_Evaluate", L"Name"),
    Get<&A::GetName>(0, L"_Default"),
    Get<&A::GetName>(0x6E, L"Name"),
    Get<&A::GetSelection>(0x93, L"Selection"),
    Get<&A::GetSelf>(0x94, L"Application"),
    Get<&A::GetSelf>(0x96, L"Parent"),
    Get<&A::GetRange>(0xC5, L"Range", L"Cell1,Cell2"),
    Get<&A::GetCells>(0xEE, L"Cells", L"RowIndex,ColumnIndex"),
    Get<&A::Run>(0x103, L"Run", L"Macro,Arg1,Arg2,Arg3,Arg4,Arg5,Arg6,Arg7,Arg8,Arg9,Arg10,Arg11,Arg12,Arg13,Arg14,"
                               L"Arg15,Arg16,Arg17,Arg18,Arg19,Arg20,Arg21,Arg22,Arg23,Arg24,Arg25,Arg26,Arg27,Arg28,"
                               L"Arg29,Arg30"),
    Get<&A::Calculate>(0x117, L"Calculate"),
    Get<&A::GetPath>(0x123, L"Path"),
    Get<&A::GetActiveCell>(0x131, L"ActiveCell"),
    Get<&A::GetActiveSheet>(0x133, L"ActiveSheet"),
    Get<&A::GetActiveWorkbook>(0x134, L"ActiveWorkbook"),
    Get<&A::GetCaller>(0x13A, L"Caller", L"Index"),
    Prop<&A::GetCalculation, &A::PutCalculation>(0x13C, L"Calculation"),
    Get<&A::ConvertFormula>(0x145, L"ConvertFormula", L"Formula,FromReferenceStyle,ToReferenceStyle,ToAbsolute,RelativeTo"),
    Prop<&A::GetDisplayAlerts, &A::PutDisplayAlerts>(0x157, L"DisplayAlerts"),
    Get<&A::ExecuteExcel4Macro>(0x15E, L"ExecuteExcel4Macro", L"String"),
    Prop<&A::GetInteractive, &A::PutInteractive>(0x169, L"Interactive"),
    Get<&A::GetInternational>(0x16A, L"International", L"Index"),
    Prop<&A::GetReferenceStyle, &A::PutReferenceStyle>(0x17C, L"ReferenceStyle"),
    Prop<&A::GetScreenUpdating, &A::PutScreenUpdating>(0x17E, L"ScreenUpdating"),
    Prop<&A::GetStatusBar, &A::PutStatusBar>(0x182, L"StatusBar"),
    Get<&A::GetVersion>(0x188, L"Version"),
    Get<&A::GetWindows>(0x1AE, L"Windows"),
    Get<&A::GetNames>(0x1BA, L"Names"),
    Get<&A::GetSheets>(0x1E5, L"Sheets"),
    Get<&A::GetWorksheets>(0x1EE, L"Worksheets"),
    Get<&A::GetAddIns>(0x225, L"AddIns"),
    Prop<&A::GetIteration, &A::PutIteration>(0x228, L"Iteration"),
    Prop<&A::GetMaxChange, &A::PutMaxChange>(0x229, L"MaxChange"),
    Prop<&A::GetMaxIterations, &A::PutMaxIterations>(0x22A, L"MaxIterations"),
    Get<&A::GetWorkbooks>(0x23C, L"Workbooks"),
    Get<&A::GetActiveWindow>(0x2F7, L"ActiveWindow"),
    Get<&A::Intersect>(0x2FE, L"Intersect", L"Arg1,Arg2,Arg3,Arg4,Arg5,Arg6,Arg7,Arg8,Arg9,Arg10,Arg11,Arg12,Arg13,"
                                          L"Arg14,Arg15,Arg16,Arg17,Arg18,Arg19,Arg20,Arg21,Arg22,Arg23,Arg24,Arg25,"
                                          L"Arg26,Arg27,Arg28,Arg29,Arg30"),
    Get<&A::RecordMacro>(0x305, L"RecordMacro", L"BasicCode,XlmCode"),
    Get<&A::Union>(0x30B, L"Union", L"Arg1,Arg2,Arg3,Arg4,Arg5,Arg6,Arg7,Arg8,Arg9,Arg10,Arg11,Arg12,Arg13,Arg14,"
                                  L"Arg15,Arg16,Arg17,Arg18,Arg19,Arg20,Arg21,Arg22,Arg23,Arg24,Arg25,Arg26,Arg27,"
                                  L"Arg28,Arg29,Arg30"),
    Prop<&A::GetEnableEvents, &A::PutEnableEvents>(0x4BC, L"EnableEvents"),
    Get<&A::CalculateFull>(0x58E, L"CalculateFull"),
    Get<&A::GetCommandBars>(0x59F, L"CommandBars"),
    Get<&A::GetWorksheetFunction>(0x5A0, L"WorksheetFunction"),
    Get<&A::GetLanguageSettings>(0x709, L"LanguageSettings"),
    Get<&A::GetDecimalSeparator>(0x711, L"DecimalSeparator"),
};

// For members that make no sense without a workbook: it fails with a message, whereas
// ActiveWorkbook and ActiveWindow answer with an empty object.
Workbook& ActiveBook(Session& s) {
  Workbook* book = s.app.activeWorkbook();
  if (!book) Fail(L"There is no active workbook.");
  return *book;
}

// Accepts either a Range object or reference text. An object that is not a range is reported as a
// type mismatch at its position, while text that does not resolve fails with the text quoted.
// GetRange uses it for both corners.
std::vector<RangeRef> AreasArgument(Session& s, Call& c, size_t position) {
  if (c.IsObject(position)) {
    auto areas = RangeAreasOf(c.Object(position));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, position);
    return *areas;
  }
  std::wstring text = c.Text(position);
  auto areas = ResolveRangeText(s, text, nullptr);
  if (!areas) Fail(L"Method 'Range' of object '_Global' failed: \"" + text + L"\" is not a reference.");
  return *areas;
}

}  // namespace

std::span<const Member> ApplicationObject::Members() const { return kApplicationMembers; }

// The session must exist before the object registers as observer, because change notifications
// read it. The connection point added here is the one FireSheetEvent looks up by the same id.
ApplicationObject::ApplicationObject(Application& app) : app_(app), session_(std::make_unique<Session>(app)) {
  session_->version = ObjectModel::kVersion;
  AddConnectionPoint(DIID_AppEvents);
  app_.AddObserver(this);
}

ApplicationObject::~ApplicationObject() { Detach(); }

// Can run twice, once explicitly and once from the destructor; the second call finds no session
// and returns. The observer is removed first, so the core no longer notifies an object whose
// session is going away.
void ApplicationObject::Detach() {
  if (!session_) return;
  app_.RemoveObserver(this);
  session_.reset();
}

// The gate for handlers after Detach: clients may still hold references to this object, and they
// get an error message instead of a null dereference.
Session& ApplicationObject::session() {
  if (!session_) Fail(L"The application has been closed.");
  return *session_;
}

void* ApplicationObject::QueryExtra(REFIID riid) {
  // The cast selects the right base subobject; returning plain this as void* would lose that
  // adjustment and give the client a wrong vtable.
  if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

// Answers Application and also Parent, since the root of the object model has nothing above it.
void A::GetSelf(Call& c) { c.SetObject(this); }
void A::GetName(Call& c) { c.SetText(L"Spreadsheet"); }
void A::GetVersion(Call& c) { c.SetText(session().version); }
void A::GetPath(Call& c) { c.SetText(L""); }
void A::GetWorkbooks(Call& c) { c.SetObject(Make<WorkbooksObject>(Self())); }
// Differs from GetSheets only in the last flag. Both are bound to the workbook that is active at
// the time of the call.
void A::GetWorksheets(Call& c) { c.SetObject(Make<SheetsObject>(Self(), &ActiveBook(session()), true)); }
void A::GetSheets(Call& c) { c.SetObject(Make<SheetsObject>(Self(), &ActiveBook(session()), false)); }
void A::GetNames(Call& c) { c.SetObject(Make<NamesObject>(Self(), &ActiveBook(session()), nullptr)); }
void A::GetWindows(Call& c) { c.SetObject(Make<WindowsObject>(Self(), nullptr)); }
void A::GetAddIns(Call& c) { c.SetObject(Make<AddInsObject>(Self())); }
void A::GetCommandBars(Call& c) { c.SetObject(Make<CommandBarsObject>(Self())); }
void A::GetLanguageSettings(Call& c) { c.SetObject(Make<LanguageSettingsObject>(Self())); }
void A::GetWorksheetFunction(Call& c) { c.SetObject(Make<WorksheetFunctionObject>(Self())); }

void A::GetActiveWorkbook(Call& c) {
  Workbook* book = session().app.activeWorkbook();
  // The temporary smart pointer lives until the end of the full expression, so the raw pointer is
  // still valid while SetObject runs. The same pattern is used for the active sheet and window.
  c.SetObject(book ? Make<WorkbookObject>(Self(), book).p : nullptr);
}

void A::GetActiveSheet(Call& c) {
  Sheet* sheet = session().app.activeSheet();
  c.SetObject(sheet ? MakeSheetObject(*this, *sheet).p : nullptr);
}

void A::GetActiveWindow(Call& c) {
  Workbook* book = session().app.activeWorkbook();
  c.SetObject(book ? Make<WindowObject>(Self(), book).p : nullptr);
}

void A::GetActiveCell(Call& c) {
  Sheet* sheet = session().app.activeSheet();
  // Other sheet types have no cell to offer, so the caller gets an empty object rather than an
  // error.
  if (!sheet || sheet->type() != SheetType::Worksheet) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(MakeRange(*this, {RangeRef{sheet, Area::Cell(sheet->activeCell())}}));
}

void A::GetSelection(Call& c) {
  Sheet* sheet = session().app.activeSheet();
  if (!sheet || sheet->type() != SheetType::Worksheet || sheet->selection().empty()) {
    c.SetObject(nullptr);
    return;
  }
  std::vector<RangeRef> areas;
  // Each selected area becomes its own entry on the same sheet, so a multiple selection stays a
  // multi-area range.
  for (const Area& a : sheet->selection()) areas.push_back({sheet, a});
  c.SetObject(MakeRange(*this, std::move(areas)));
}

void A::GetCells(Call& c) {
  Sheet* sheet = session().app.activeSheet();
  if (!sheet) Fail(L"There is no active sheet.");
  // Area bounds start at 0 and include the last row and column, hence the minus one. The call
  // itself is passed on so that CellsOf can read the optional row and column.
  c.SetObject(CellsOf(*this, {RangeRef{sheet, Area{0, 0, kMaxRows - 1, kMaxCols - 1}}}, c));
}

// With one argument all its areas are kept. With two, only the first area of each counts, and the
// result is the single rectangle around both.
void A::GetRange(Call& c) {
  Session& s = session();
  std::vector<RangeRef> first = AreasArgument(s, c, 0);
  if (!c.Has(1)) {
    c.SetObject(MakeRange(*this, std::move(first)));
    return;
  }
  std::vector<RangeRef> second = AreasArgument(s, c, 1);
  // Two corners: the rectangle that holds both, on one sheet.
  if (first.front().sheet != second.front().sheet) Fail(L"Method 'Range' failed: the cells are on different sheets.");
  Area box = first.front().area;
  const Area& b = second.front().area;
  // The corners may come in any order. Range("C5","A2") has rows 4 and 1 and columns 2 and 0,
  // which gives rows 1 to 4 and columns 0 to 2, that is A2:C5.
  box.row1 = std::min(box.row1, b.row1);
  box.col1 = std::min(box.col1, b.col1);
  box.row2 = std::max(box.row2, b.row2);
  box.col2 = std::max(box.col2, b.col2);
  c.SetObject(MakeRange(*this, {RangeRef{first.front().sheet, box}}));
}

// Appends the areas of each argument in the order given, without merging overlaps here. Omitted
// arguments are skipped and do not count towards the minimum of two.
void A::Union(Call& c) {
  std::vector<RangeRef> all;
  size_t given = 0;
  for (size_t i = 0; i < c.Count() && i < 30; ++i) {
    if (!c.Has(i)) continue;
    auto areas = RangeAreasOf(c.Object(i));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, i);
    // Comparing with the first collected area is enough, because each earlier argument has passed
    // the same test.
    if (!all.empty() && areas->front().sheet != all.front().sheet)
      Fail(L"Method 'Union' of object '_Application' failed: the ranges are on different sheets.");
    all.insert(all.end(), areas->begin(), areas->end());
    ++given;
  }
  if (given < 2) Fail(L"Method 'Union' of object '_Application' failed: at least two ranges are needed.");
  c.SetObject(MakeRange(*this, std::move(all)));
}

void A::Intersect(Call& c) {
  // The optional separates "no range seen yet" from "the overlap is already empty". With a plain
  // vector, an empty overlap would be refilled by the next argument.
  std::optional<std::vector<RangeRef>> current;
  size_t given = 0;
  for (size_t i = 0; i < c.Count() && i < 30; ++i) {
    if (!c.Has(i)) continue;
    auto areas = RangeAreasOf(c.Object(i));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, i);
    ++given;
    if (!current) {
      current = *areas;
      continue;
    }
    std::vector<RangeRef> next;
    // Pairs every area kept so far with every area of the new argument. Two areas against three
    // test six pairs, and only real overlaps on the same sheet survive. An empty result still lets
    // later arguments be checked for type.
    for (const RangeRef& a : *current)
      for (const RangeRef& b : *areas) {
        Area overlap;
        if (a.sheet == b.sheet && sheet::Intersect(a.area, b.area, overlap)) next.push_back({a.sheet, overlap});
      }
    current = std::move(next);
  }
  if (given < 2) Fail(L"Method 'Intersect' of object '_Application' failed: at least two ranges are needed.");
  // Ranges that do not meet are a normal outcome and give an empty object; only too few arguments
  // are an error.
  if (!current || current->empty()) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(MakeRange(*this, std::move(*current)));
}

namespace {
// Reports an unknown style as a bad argument at the given position, unlike PutReferenceStyle,
// which fails with a property message.
RefStyle StyleFrom(int32_t value, size_t position) {
  if (value == kStyleA1) return RefStyle::A1;
  if (value == kStyleR1C1) return RefStyle::R1C1;
  throw ArgError(DISP_E_TYPEMISMATCH, position);
}
}  // namespace

void A::ConvertFormula(Call& c) {
  Session& s = session();
  std::wstring formula = c.Text(0);
  RefStyle from = StyleFrom(c.Long(1), 1);
  // Without a target style the formula stays in its own style, so the call can be used just to
  // change the form of its references.
  RefStyle to = c.Has(2) ? StyleFrom(c.Long(2), 2) : from;
  // XlReferenceType: 1 absolute, 2 and 3 mixed, 4 relative; without it references keep their form.
  int32_t absolute = c.Long(3, 0);
  // Relative references need a cell to be relative to: the top left cell of RelativeTo, else the
  // active cell, else the default position when no sheet is active.
  CellPos base;
  if (c.Has(4)) {
    auto areas = RangeAreasOf(c.Object(4));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 4);
    base = areas->front().area.TopLeft();
  } else if (Sheet* sheet = s.app.activeSheet()) {
    base = sheet->activeCell();
  }
  auto converted = s.app.ConvertFormula(formula, from, to, absolute == 1, base);
  // A formula that cannot be converted is answered with a #VALUE! error value, so the call itself
  // succeeds and the caller must test the result.
  if (!converted) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = kCVErrBase + static_cast<SCODE>(ErrorCode::Value);
    c.SetVariant(std::move(v));
    return;
  }
  c.SetText(*converted);
}

// A Range object passed in comes back as a new range over the same areas; everything else goes to
// EvaluateText with the active sheet as context.
void A::Evaluate(Call& c) {
  Session& s = session();
  if (c.IsObject(0)) {
    auto areas = RangeAreasOf(c.Object(0));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 0);
    c.SetObject(MakeRange(*this, *areas));
    return;
  }
  EvaluateText(*this, c, s.app.activeSheet());
}

void EvaluateText(ApplicationObject& app, Call& c, Sheet* sheet) {
  Session& s = app.session();
  const std::wstring text = c.Text(0);
  // References are tried first, so "A1:B2" gives a Range object and not the values in it. Only
  // text that does not resolve is evaluated as a formula.
  if (auto areas = ResolveRangeText(s, text, sheet, false)) {
    c.SetObject(MakeRange(app, std::move(*areas)));
    return;
  }
  Operand result = s.app.Evaluate(text, sheet, sheet ? sheet->activeCell() : CellPos{});
  // A formula can itself yield a reference; its areas are then returned as a Range too. Other
  // results go back as plain values.
  if (result.IsRef()) {
    std::vector<RangeRef> areas;
    for (size_t i = 0; i < result.AreaCount(); ++i) areas.push_back(result.area(i));
    c.SetObject(MakeRange(app, std::move(areas)));
    return;
  }
  c.SetVariant(ToVariant(result.value));
}

void A::Calculate(Call&) { session().app.Calculate(); }
void A::CalculateFull(Call&) { session().app.CalculateFull(); }

void A::GetCalculation(Call& c) {
  switch (session().app.calculation()) {
    case CalculationMode::Automatic: c.SetLong(kCalcAutomatic); break;
    case CalculationMode::Manual: c.SetLong(kCalcManual); break;
    case CalculationMode::SemiAutomatic: c.SetLong(kCalcSemiautomatic); break;
  }
}

// Accepts only the three published constants. Any other number fails before the mode is touched,
// so the previous mode stays in force.
void A::PutCalculation(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_I4, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  switch (v.lVal) {
    case kCalcAutomatic: session().app.SetCalculation(CalculationMode::Automatic); break;
    case kCalcManual: session().app.SetCalculation(CalculationMode::Manual); break;
    case kCalcSemiautomatic: session().app.SetCalculation(CalculationMode::SemiAutomatic); break;
    default: Fail(L"Unable to set the Calculation property of the Application class");
  }
}

namespace {
// Shared by the Boolean setters. COM's true is -1, so the test is against zero and not for
// equality with 1. It throws before the caller assigns, so a bad value leaves the setting alone.
bool PutBool(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  return v.boolVal != 0;
}
}  // namespace

void A::GetScreenUpdating(Call& c) { c.SetBool(session().app.screenUpdating); }
void A::PutScreenUpdating(Call& c) { session().app.screenUpdating = PutBool(c); }
void A::GetIteration(Call& c) { c.SetBool(Iteration(session().app).on); }
void A::PutIteration(Call& c) { Iteration(session().app).on = PutBool(c); }
void A::GetMaxIterations(Call& c) { c.SetLong(Iteration(session().app).maxIterations); }
void A::PutMaxIterations(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_I4, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // The check comes before the assignment: 1 and 32767 are accepted, 0 and 32768 fail and keep the
  // old limit.
  if (v.lVal < 1 || v.lVal > 32767) Fail(L"Unable to set the MaxIterations property of the Application class");
  Iteration(session().app).maxIterations = v.lVal;
}
void A::GetMaxChange(Call& c) { c.SetDouble(Iteration(session().app).maxChange); }
void A::PutMaxChange(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_R8, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with negative numbers. Zero is allowed.
  if (!(v.dblVal >= 0)) Fail(L"Unable to set the MaxChange property of the Application class");
  Iteration(session().app).maxChange = v.dblVal;
}
void A::GetEnableEvents(Call& c) { c.SetBool(session().app.enableEvents); }
void A::PutEnableEvents(Call& c) { session().app.enableEvents = PutBool(c); }
void A::GetDisplayAlerts(Call& c) { c.SetBool(session().app.displayAlerts); }
void A::PutDisplayAlerts(Call& c) { session().app.displayAlerts = PutBool(c); }
// Kept in this object, while the neighbouring switches live in the core application.
void A::GetInteractive(Call& c) { c.SetBool(interactive_); }
void A::PutInteractive(Call& c) { interactive_ = PutBool(c); }

// With an index it returns that one entry, or Null if the index is unknown; without one it returns
// a list built by the same lambda, so both forms agree.
void A::GetInternational(Call& c) {
  const International& intl = session().app.international;
  ReferenceLetters letters = R1C1Letters(intl.language);
  FormulaDialect local = intl.LocalDialect();
  auto text = [](wchar_t ch) { return std::wstring(1, ch); };
  // XlApplicationInternational indexes: each entry's value, as the spreadsheet reports it.
  auto item = [&](int32_t index, VARIANT& out) {
    VariantInit(&out);
    auto setText = [&](const std::wstring& t) {
      out.vt = VT_BSTR;
      // The BSTR belongs to the VARIANT from here on. The explicit length is needed because it is
      // built from a counted string.
      out.bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
    };
    auto setLong = [&](int32_t n) {
      out.vt = VT_I4;
      out.lVal = n;
    };
    int32_t country = intl.language == kLanguageGerman ? 49 : intl.language == kLanguageFrench ? 33 : 1;
    switch (index) {
      case 1: case 2: setLong(country); break;
      case 3: setText(text(intl.decimalSeparator)); break;
      case 4: setText(text(intl.thousandsSeparator)); break;
      case 5: setText(text(intl.listSeparator)); break;
      case 6: setText(text(letters.row)); break;
      case 7: setText(text(letters.column)); break;
      case 8: setText(text(static_cast<wchar_t>(std::towlower(letters.row)))); break;
      case 9: setText(text(static_cast<wchar_t>(std::towlower(letters.column)))); break;
      case 10: setText(L"["); break;
      case 11: setText(L"]"); break;
      case 12: setText(L"{"); break;
      case 13: setText(L"}"); break;
      case 14: setText(text(local.arrayColSeparator)); break;
      case 15: setText(text(local.arrayRowSeparator)); break;
      // Chosen so that it always differs from entry 14: a comma there gives a semicolon here, and
      // any other character gives a comma.
      case 16: setText(text(local.arrayColSeparator == L',' ? L';' : L',')); break;
      default: return false;
    }
    return true;
  };
  if (c.Has(0)) {
    VARIANT v;
    // For an unknown index the VARIANT was only initialised, so there is nothing to free before
    // leaving.
    if (!item(c.Long(0), v)) {
      c.SetNull();
      return;
    }
    c.SetVariant(std::move(v));
    return;
  }
  c.SetVariant(VariantList(16, [&](LONG i, VARIANT& v) { item(i, v); }));
}

void A::GetReferenceStyle(Call& c) {
  c.SetLong(session().app.international.referenceStyle == RefStyle::A1 ? kStyleA1 : kStyleR1C1);
}

void A::PutReferenceStyle(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_I4, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  if (v.lVal != kStyleA1 && v.lVal != kStyleR1C1) Fail(L"Unable to set the ReferenceStyle property of the Application class");
  session().app.international.referenceStyle = v.lVal == kStyleA1 ? RefStyle::A1 : RefStyle::R1C1;
}

void A::GetDecimalSeparator(Call& c) { c.SetText(std::wstring(1, session().app.international.decimalSeparator)); }

// An empty bar reads as False, the same value that PutStatusBar takes to clear it, so a client can
// save the property and write it back later.
void A::GetStatusBar(Call& c) {
  const std::wstring& bar = session().app.statusBar;
  if (bar.empty())
    c.SetBool(false);
  else
    c.SetText(bar);
}

void A::PutStatusBar(Call& c) {
  const VARIANT& v = c.PutValue();
  // The by-reference flag is masked off so that a Boolean variable passed by reference is
  // recognised as well. Only a real Boolean False clears the bar; the string "False" and a Boolean
  // True go on to the text conversion.
  if ((v.vt & ~VT_BYREF) == VT_BOOL) {
    Var b;
    Call::Convert(v, VT_BOOL, b);
    if (b.boolVal == 0) {
      session().app.SetStatusBar({});  // False gives the bar back to the spreadsheet
      return;
    }
  }
  Var text;
  if (FAILED(Call::Convert(v, VT_BSTR, text))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // A null BSTR is a valid empty string in COM, hence the test. Taking the length from
  // SysStringLen keeps embedded nulls.
  session().app.SetStatusBar(text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : L"");
}

void A::GetCaller(Call& c) {
  // Called from outside any cell or macro sheet: #REF!, as the spreadsheet answers a program.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = kCVErrBase + static_cast<SCODE>(ErrorCode::Ref);
  c.SetVariant(std::move(v));
}

void A::RecordMacro(Call& c) {
  // Recorded only while a recording would be under way; the log keeps what arrived.
  std::wstring basic = c.OptText(0).value_or(L"");
  session().recordedMacros.push_back(basic);
}

// Looks for the macro in three places: the host's registered macros, the macro procedures known to
// the runner, then the workbooks' own code. The first place that knows the name decides; if the
// macro fails there, the later ones are not tried.
void A::Run(Call& c) {
  Session& s = session();
  std::wstring name = c.Text(0);
  std::vector<VARIANT> args;
  size_t last = 0;
  // Finds the last argument really given, so trailing omitted ones are dropped while gaps stay.
  // For Run "m", 1, , 3 last is 3 and the middle argument is passed as missing.
  for (size_t i = 1; i < c.Count() && i <= 30; ++i)
    if (c.Has(i)) last = i;
  // Run takes the macro and at most 30 arguments.
  for (size_t i = 31; i < c.Count(); ++i)
    if (c.Has(i)) throw ArgError(DISP_E_BADPARAMCOUNT, i);
  // With the space reserved, the push_back below cannot fail on allocation and lose a copied
  // VARIANT that the cleanup does not know yet.
  args.reserve(last);
  // Frees the copied arguments on every exit, whether by return or by exception. It is declared
  // after args, so it is destroyed first, while the vector still exists.
  struct Cleanup {
    std::vector<VARIANT>& v;
    ~Cleanup() {
      for (VARIANT& x : v) VariantClear(&x);
    }
  } cleanup{args};
  for (size_t i = 1; i <= last; ++i) {
    VARIANT v;
    VariantInit(&v);
    if (const VARIANT* a = c.Arg(i)) {
      // Copies through by-reference arguments, so the macros get plain values and cannot write
      // into the caller's variables through them.
      if (FAILED(VariantCopyInd(&v, a))) throw ArgError(DISP_E_TYPEMISMATCH, i);
    } else {
      // This is COM's usual marker for an omitted optional argument; the runner branch below tests
      // for exactly this pair.
      v.vt = VT_ERROR;
      v.scode = DISP_E_PARAMNOTFOUND;
    }
    args.push_back(v);
  }
  // Host macros: the full name first, then the name without its workbook.
  std::wstring bare = name;
  // "Book1.xls!Refresh" is looked up as written and then as "Refresh". Only the host lookup uses
  // the short form; the later places receive the full name.
  if (auto bang = FindUnquoted(name, L'!')) bare = name.substr(*bang + 1);
  auto found = s.macros.find(name);
  if (found == s.macros.end()) found = s.macros.find(bare);
  if (found != s.macros.end()) {
    // The function is copied out of the map, so the call does not depend on the entry if the macro
    // changes the registrations.
    MacroFunction fn = found->second;
    Var result;
    try {
      fn(std::span<const VARIANT>(args.data(), args.size()), result);
    } catch (const SheetError&) {
      throw;
    } catch (const std::exception&) {
      Fail(L"The macro '" + name + L"' failed.");
    }
    c.SetVariant(result.Detach());
    return;
  }
  if (const MacroProcedure* procedure = s.runner.Find(name)) {
    // Sized by what the procedure declares, not by what was passed. With two declared, a third
    // argument is ignored, and one that was not given stays nullopt.
    std::vector<std::optional<Value>> values(procedure->arguments.size());
    for (size_t i = 0; i < args.size() && i < values.size(); ++i) {
      const VARIANT& a = args[i];
      if (a.vt == VT_ERROR && a.scode == DISP_E_PARAMNOTFOUND) continue;
      if (a.vt == VT_DISPATCH) {
        if (auto areas = RangeAreasOf(a.pdispVal)) {
          // A Range argument is handed to the procedure as the text of its external address in A1
          // style. Objects that are not ranges fall through to the general conversion.
          values[i] = Value::Str(ExternalAddress(s, *areas, false, RefStyle::A1));
          continue;
        }
      }
      values[i] = FromVariant(a);
    }
    MacroResult r = s.runner.Run(s.app, *procedure, values);
    if (!r.ok) Fail(r.error);
    c.SetVariant(ToVariant(r.value));
    return;
  }
  // Procedures of the workbooks' own code.
  Var result;
  if (RunUserProcedure(*this, name, args, &result)) {
    c.SetVariant(result.Detach());
    return;
  }
  std::wstring why = L"Cannot run the macro '" + name + L"'. The macro may not be available in this workbook.";
  // Adds what the runner recorded about a module it did not read, which may explain why the name
  // was not found.
  if (!s.runner.unreadModule().empty()) why += L" (" + s.runner.unreadModule() + L")";
  Fail(why);
}

// Runs the text directly and returns its value, without the name lookup that Run does.
void A::ExecuteExcel4Macro(Call& c) {
  Session& s = session();
  std::wstring text = c.Text(0);
  Value v = RunExcel4Macro(s.app, text);
  c.SetVariant(ToVariant(v));
}

}  // namespace sheet::om
