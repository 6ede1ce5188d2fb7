// The workbook scans over the stand-in spreadsheet's object model: found cells gathered into
// rectangles (a table of hand-worked cases), formula cells calling given functions through Find,
// defined names containing a text, a sheet's formulas containing a text, the cells of a named
// style (the workbook as it was afterwards, also after a failure), reference texts parsed and
// resolved through the spreadsheet, and the formulas of a list of ranges.
#include <algorithm>
#include <cwchar>
#include <map>
#include <tuple>

#include "bridge_fixture.h"
#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/convention_reader.h"
#include "interp/frontend/model_conventions.h"
#include "interp/frontend/workbook_scans.h"
#include "interp/values/error_codes.h"

namespace bridgetest {
namespace {

using interp::CellRange;

CellRange R(int32_t row1, int16_t col1, int32_t row2, int16_t col2, uint8_t sheet = 1) {
  return CellRange{0, sheet, row1, col1, row2, col2};
}

TEST(FoundCellRuns, CellsInRowOrderBecomeRectangles) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> cells;  // (row, column) as Find visits them
    std::vector<CellRange> runs;
  };
  const Case cases[] = {
      {"a1 b1 a2 b2", {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {R(1, 1, 2, 2)}},
      {"a1 b1 a2", {{1, 1}, {1, 2}, {2, 1}}, {R(1, 1, 1, 2), R(2, 1, 2, 1)}},
      {"one cell", {{4, 3}}, {R(4, 3, 4, 3)}},
      {"nothing", {}, {}},
      {"a column c1:c4", {{1, 3}, {2, 3}, {3, 3}, {4, 3}}, {R(1, 3, 4, 3)}},
      // b1:c1 and b3:c3 have a row between them: two runs; e1 beside on row 1 is a run of its own.
      {"gap rows", {{1, 2}, {1, 3}, {1, 5}, {3, 2}, {3, 3}}, {R(1, 2, 1, 3), R(1, 5, 1, 5), R(3, 2, 3, 3)}},
      // Two blocks side by side grow together: a1:a2 and c1:c2.
      {"two columns", {{1, 1}, {1, 3}, {2, 1}, {2, 3}}, {R(1, 1, 2, 1), R(1, 3, 2, 3)}},
  };
  for (const Case& c : cases) {
    interp::FoundCellRuns runs;
    for (const auto& [row, column] : c.cells) runs.Add(row, column);
    std::vector<CellRange> got = runs.Finish(0, 1);
    auto order = [](const CellRange& a, const CellRange& b) {
      return std::tie(a.firstRow, a.firstColumn) < std::tie(b.firstRow, b.firstColumn);
    };
    std::sort(got.begin(), got.end(), order);
    std::vector<CellRange> want = c.runs;
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(CountNamesInFormula, CallsNotFollowedByALetterOrDigit) {
  const std::vector<std::wstring> names = {L"zymnormal", L"zymuniform"};
  struct Case {
    const wchar_t* formula;
    int32_t count;
  };
  const Case cases[] = {
      {L"=ZymNormal(0,1)", 1},
      {L"  \t=zymnormal(0,1)+zymuniform(0,1)", 2},
      {L"=zymnormal(0,1)*zymnormal(2,3)", 2},
      {L"=zymnormal2(0,1)", 0},
      {L"=zymnormal", 1},
      {L"zymnormal(0,1)", 0},  // a text, not a formula
      {L"'=zymnormal(0,1)", 0},
      {L"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(interp::CountNamesInFormula(c.formula, names), c.count) << std::string(c.formula, c.formula + wcslen(c.formula));
}

class WorkbookScans : public BridgeTest {
 protected:
  interp::InterpreterContext context;
  interp::WorkbookScanner scanner{Context()->application, &context};
};

TEST_F(WorkbookScans, FormulaCellsCallingGivenFunctionsAsRectangles) {
  // B2:C3 call one of the functions, D2 another text, B5 the function's name as text only, E5 a
  // longer name; B7 calls both.
  for (const wchar_t* cell : {L"B2", L"C2", L"B3", L"C3"}) wb.Formula(cell, L"=ZYMNORMAL(1,2)+1");
  wb.Formula(L"D2", L"=SUM(B2:C3)");
  wb.Formula(L"B5", L"zymnormal");
  wb.Formula(L"E5", L"=ZYMNORMALX(1)");
  wb.Formula(L"B7", L"=ZYMNORMAL(1,2)*ZYMUNIFORM(0,1)");
  const std::vector<std::wstring> names = {L"zymnormal", L"zymuniform"};
  std::vector<CellRange> found;
  ASSERT_TRUE(scanner.FindFormulaCells(1, 1, names, L"zym", found, false));
  std::vector<CellRange> want = {R(2, 2, 3, 3), R(7, 2, 7, 2)};
  EXPECT_EQ(found, want);
  // With checkSeveral the cell calling two of them is an error at that cell.
  found.clear();
  EXPECT_FALSE(scanner.FindFormulaCells(1, 1, names, L"zym", found, true));
  EXPECT_EQ(context.firstErrorCode, interp::kInterpMultiRandomPerFormula);
  EXPECT_EQ(context.firstErrorCell.row, 7);
  EXPECT_EQ(context.firstErrorCell.column, 2);
}

TEST_F(WorkbookScans, EveryWorksheetOfTheBookAndNothingFound) {
  sheet::Sheet& second = wb.AddSheet(L"Second");
  second.SetFormula(3, 4, L"=zymuniform(0,1)");  // E4
  wb.Formula(L"A1", L"=zymuniform(0,1)");
  std::vector<CellRange> found;
  ASSERT_TRUE(scanner.FindFormulaCellsInBook({L"zymuniform"}, L"zymuniform", found, true));
  EXPECT_EQ(found, (std::vector<CellRange>{R(1, 1, 1, 1, 1), R(4, 5, 4, 5, 2)}));
  found.clear();
  ASSERT_TRUE(scanner.FindFormulaCellsInBook({L"nosuch"}, L"nosuch", found, true));
  EXPECT_TRUE(found.empty());
}

TEST_F(WorkbookScans, NamesAndFormulasContainingAText) {
  wb.Name(L"cb_Model", L"=Model!$B$2:$C$3");
  wb.Name(L"other", L"=Model!$D$1");
  wb.Name(L"CB_second", L"=2*3");
  ASSERT_TRUE(scanner.BeginNameScan());
  std::vector<std::wstring> formulas;
  std::wstring formula;
  while (scanner.NextNameContaining(L"cb_", formula)) formulas.push_back(formula);
  EXPECT_EQ(formulas, (std::vector<std::wstring>{L"=Model!$B$2:$C$3", L"=2*3"}));

  wb.Formula(L"B2", L"=PsiNormal(0,1)");
  wb.Number(L"C2", 5);
  wb.Formula(L"B3", L"=SUM(B2:C2)");
  wb.Formula(L"C3", L"=psinormal(1,2)*2");
  wb.Formula(L"D3", L"psinormal");
  formulas.clear();
  scanner.ResetFormulaCursor();
  while (scanner.NextFormulaContaining(1, L"PSINORMAL", formula)) formulas.push_back(formula);
  EXPECT_EQ(formulas, (std::vector<std::wstring>{L"=psinormal(0,1)", L"=psinormal(1,2)*2"}));
  scanner.ResetFormulaCursor();
  ASSERT_TRUE(scanner.NextFormulaContaining(1, L"sum(", formula));
  EXPECT_EQ(formula, L"=sum(b2:c2)");
}

// ---- style search ----

// Late-bound calls for the checks, through the same object model the scanner uses.
struct Late {
  static VARIANT Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args = {}) {
    LPOLESTR names = const_cast<LPOLESTR>(name);
    DISPID id = DISPID_UNKNOWN;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &names, 1, 0, &id), S_OK);
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, flags, &params, flags == DISPATCH_PROPERTYPUT ? nullptr : &result,
                             nullptr, nullptr),
              S_OK);
    for (VARIANT& a : args) VariantClear(&a);
    return result;
  }
  static VARIANT Text(const wchar_t* t) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(t);
    return v;
  }
  static std::wstring AsText(VARIANT v) {
    VARIANT t;
    VariantInit(&t);
    std::wstring out = SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR)) && t.bstrVal ? t.bstrVal : L"?";
    VariantClear(&t);
    VariantClear(&v);
    return out;
  }
};

// A wrapper over the spreadsheet's objects that refuses a member by name from its nth use on, as a
// spreadsheet refusing a step midway would; every object it hands out is wrapped too.
class Refusing : public IDispatch {
 public:
  Refusing(IDispatch* inner, std::shared_ptr<std::map<std::wstring, int>> left) : inner_(inner), left_(std::move(left)) {
    inner_->AddRef();
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override { return inner_->GetTypeInfoCount(n); }
  STDMETHOD(GetTypeInfo)(UINT i, LCID l, ITypeInfo** t) override { return inner_->GetTypeInfo(i, l, t); }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    auto it = left_->find(names[0]);
    if (it != left_->end() && --it->second <= 0) return DISP_E_UNKNOWNNAME;
    return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* info, UINT* argErr) override {
    // Objects of ours go in as the spreadsheet's own.
    std::vector<VARIANT> args(params->rgvarg, params->rgvarg + params->cArgs);
    for (VARIANT& a : args)
      if (a.vt == VT_DISPATCH && a.pdispVal)
        if (auto* mine = dynamic_cast<Refusing*>(a.pdispVal)) a.pdispVal = mine->inner_;
    DISPPARAMS inner{args.empty() ? nullptr : args.data(), params->rgdispidNamedArgs, params->cArgs, params->cNamedArgs};
    const HRESULT hr = inner_->Invoke(id, riid, lcid, flags, &inner, result, info, argErr);
    if (SUCCEEDED(hr) && result && result->vt == VT_DISPATCH && result->pdispVal) {
      IDispatch* wrapped = new Refusing(result->pdispVal, left_);
      wrapped->AddRef();
      result->pdispVal->Release();
      result->pdispVal = wrapped;
    }
    return hr;
  }

 private:
  virtual ~Refusing() { inner_->Release(); }
  IDispatch* inner_;
  std::shared_ptr<std::map<std::wstring, int>> left_;
  ULONG refs_ = 0;
};

class StyleSearch : public WorkbookScans {
 protected:
  // What the search must leave as it found it: sheets (names, visibility, the active one), every
  // cell's shown format and text, the styles' number formats, the alert setting.
  std::vector<std::wstring> Snapshot() {
    std::vector<std::wstring> out;
    sheet::Workbook& book = wb.book();
    out.push_back(L"sheets " + std::to_wstring(book.SheetCount()) + L" active " + book.activeSheet()->name());
    out.push_back(std::wstring(L"alerts ") + (wb.app().displayAlerts ? L"on" : L"off"));
    for (size_t i = 0; i < book.SheetCount(); ++i) {
      sheet::Sheet& s = book.sheet(i);
      out.push_back(s.name() + (s.visible ? L" visible" : L" hidden"));
      for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 6; ++c)
          if (!s.GetValue(r, c).IsBlank() || s.NumberFormat(r, c) != L"General")
            out.push_back(std::to_wstring(r) + L"," + std::to_wstring(c) + L" " + s.NumberFormat(r, c) + L" " + s.GetText(r, c));
    }
    for (const wchar_t* name : {L"Adjustable", L"Normal"}) {
      VARIANT book = Late::Call(Context()->application, L"ActiveWorkbook", DISPATCH_PROPERTYGET);
      VARIANT styles = Late::Call(book.pdispVal, L"Styles", DISPATCH_PROPERTYGET);
      VARIANT style = Late::Call(styles.pdispVal, L"Item", DISPATCH_METHOD, {Late::Text(name)});
      out.push_back(std::wstring(name) + L" " + Late::AsText(Late::Call(style.pdispVal, L"NumberFormat", DISPATCH_PROPERTYGET)) +
                    L" " + Late::AsText(Late::Call(style.pdispVal, L"IncludeNumber", DISPATCH_PROPERTYGET)));
      VariantClear(&style);
      VariantClear(&styles);
      VariantClear(&book);
    }
    return out;
  }
  void Style(sheet::Sheet& s, const wchar_t* range, const wchar_t* style) {
    const std::wstring text = L"'" + s.name() + L"'!" + range;
    VARIANT r = Late::Call(Context()->application, L"Range", DISPATCH_PROPERTYGET, {Late::Text(text.c_str())});
    Late::Call(r.pdispVal, L"Style", DISPATCH_PROPERTYPUT, {Late::Text(style)});
    VariantClear(&r);
  }
  // Model: B2:C3 and B5 hold numbers of the style, B2 with a format of its own; D2 is text of the
  // style (shows no number); E7 another style. Second: E4:E5 of the style.
  void Layout() {
    sheet::Sheet& model = wb.sheet();
    for (const wchar_t* cell : {L"B2", L"C2", L"B3", L"C3", L"B5", L"D2", L"E7", L"A8", L"F1"}) wb.Number(cell, 1.5);
    wb.Formula(L"D2", L"=\"label\"");
    wb.Formula(L"C3", L"=B2*2");
    Style(model, L"B2:C3", L"Adjustable");
    Style(model, L"B5", L"Adjustable");
    Style(model, L"D2", L"Adjustable");
    Style(model, L"E7", L"Input");
    model.SetNumberFormat(sheet::Area::Cell(1, 1), L"0.00");
    sheet::Sheet& second = wb.AddSheet(L"Second");
    second.SetValue(3, 4, sheet::Value::Num(2));
    second.SetValue(4, 4, sheet::Value::Num(3));
    Style(second, L"E4:E5", L"Adjustable");
    wb.Activate(model);
    // The style carries a format the search must put back, with IncludeNumber off.
    VARIANT book = Late::Call(Context()->application, L"ActiveWorkbook", DISPATCH_PROPERTYGET);
    VARIANT styles = Late::Call(book.pdispVal, L"Styles", DISPATCH_PROPERTYGET);
    VARIANT style = Late::Call(styles.pdispVal, L"Item", DISPATCH_METHOD, {Late::Text(L"Adjustable")});
    Late::Call(style.pdispVal, L"NumberFormat", DISPATCH_PROPERTYPUT, {Late::Text(L"0.0")});
    VARIANT off;
    off.vt = VT_BOOL;
    off.boolVal = VARIANT_FALSE;
    Late::Call(style.pdispVal, L"IncludeNumber", DISPATCH_PROPERTYPUT, {off});
    VariantClear(&style);
    VariantClear(&styles);
    VariantClear(&book);
  }
};

TEST_F(StyleSearch, CellsOfTheStyleThatShowNumbersOnEverySheetAndNothingChanged) {
  Layout();
  const std::vector<std::wstring> before = Snapshot();
  std::vector<CellRange> found;
  ASSERT_TRUE(scanner.FindStyledCells(L"Adjustable", found));
  EXPECT_EQ(found, (std::vector<CellRange>{R(2, 2, 3, 3), R(5, 2, 5, 2), R(4, 5, 5, 5, 2)}));
  EXPECT_EQ(Snapshot(), before);
  // Another style; a style no cell has.
  found.clear();
  ASSERT_TRUE(scanner.FindStyledCells(L"Input", found));
  EXPECT_EQ(found, (std::vector<CellRange>{R(7, 5, 7, 5)}));
  found.clear();
  scanner.FindStyledCells(L"Normal", found);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(StyleSearch, AFailureAtAnyStepLeavesTheWorkbookAsItWas) {
  Layout();
  const std::vector<std::wstring> before = Snapshot();
  std::vector<CellRange> found;
  // A style the workbook does not have.
  EXPECT_FALSE(scanner.FindStyledCells(L"NoSuchStyle", found));
  EXPECT_EQ(Snapshot(), before);
  // A member refused at its first or second use: before the scratch sheet, between the sheets,
  // while the style shows the marker, while the marker is being removed.
  const std::pair<const wchar_t*, int> refusals[] = {
      {L"Visible", 1}, {L"Copy", 2}, {L"IncludeNumber", 2}, {L"AutoFit", 1}, {L"Find", 1},
      {L"FindNext", 1}, {L"Clear", 1}, {L"DeleteNumberFormat", 1}, {L"Address", 2}, {L"Styles", 2}};
  for (const auto& [member, use] : refusals) {
    auto left = std::make_shared<std::map<std::wstring, int>>();
    (*left)[member] = use;
    IDispatch* wrapped = new Refusing(Context()->application, left);
    wrapped->AddRef();
    interp::WorkbookScanner refusing(wrapped, &context);
    found.clear();
    EXPECT_FALSE(refusing.FindStyledCells(L"Adjustable", found)) << std::string(member, member + wcslen(member));
    EXPECT_EQ(Snapshot(), before) << std::string(member, member + wcslen(member));
    wrapped->Release();
  }
}

// ---- reference texts ----

TEST(EscapeQuotedSheetName, LoneApostrophesInsideTheQuotesAreDoubled) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"'Bob's'!a1", L"'Bob''s'!a1"},
      {L"'Bob''s'!a1", L"'Bob''s'!a1"},  // already quoted: kept
      {L"'a'b'c'!b2:c3", L"'a''b''c'!b2:c3"},
      {L"'Data'!a1", nullptr},  // nothing inside to double
      {L"Data!a1", nullptr},
      {L"a1", nullptr},
      {L"'!a1", nullptr},
  };
  for (const auto& [text, want] : cases) {
    const std::optional<std::wstring> got = interp::EscapeQuotedSheetName(text);
    if (!want) {
      EXPECT_FALSE(got.has_value()) << std::string(text, text + wcslen(text));
    } else {
      EXPECT_EQ(got.value_or(L"<none>"), want);
    }
  }
}

class ReferenceTexts : public WorkbookScans {
 protected:
  void SetUp() override {
    WorkbookScans::SetUp();
    wb.AddSheet(L"Data");
    wb.AddSheet(L"Bob's");
    wb.Activate(wb.sheet());
  }
};

TEST_F(ReferenceTexts, ParseReferenceReadsLowerCaseA1TextsOfOpenBooksAndSheets) {
  const std::wstring book = interp::LowerText(wb.book().name());
  struct Case {
    std::wstring text;
    bool ok;
    CellRange range;
  };
  const Case cases[] = {
      {L"data!$b$3:c4", true, R(3, 2, 4, 3, 2)},
      {L"b2", true, CellRange{0, 0, 2, 2, 2, 2}},
      {L"model!xfd1048576", true, R(1048576, 16384, 1048576, 16384, 1)},
      {L"'[" + book + L"]data'!a1", true, R(1, 1, 1, 1, 2)},
      {L"Data!B3", false, {}},  // upper case does not parse
      {L"a1048577", false, {}},
      {L"xfe1", false, {}},
      {L"a:b", false, {}},
      {L"c4:b2", false, {}},
      {L"nosuch!a1", false, {}},
      {L"'bob''s'!a1", false, {}},  // the quoted form does not match by name
      {L"[other.xlsx]data!a1", false, {}},
  };
  for (const Case& c : cases) {
    CellRange got;
    EXPECT_EQ(scanner.ParseReference(0, c.text, got), c.ok) << std::string(c.text.begin(), c.text.end());
    if (c.ok) {
      EXPECT_EQ(got, c.range) << std::string(c.text.begin(), c.text.end());
    }
  }
  CellRange got;
  EXPECT_FALSE(scanner.ParseReference(0, L"[other.xlsx]data!a1", got));
  EXPECT_EQ(got.book, 255);  // no book was found, and none was opened
}

TEST_F(ReferenceTexts, ResolveRangeTextAsksTheSpreadsheetForNamesAndWholeColumns) {
  wb.book().DefineName(L"rate", L"=Data!$B$2:$C$4");
  struct Case {
    const wchar_t* text;
    int32_t sheet;
    bool ok;
    CellRange range;
  };
  const Case cases[] = {
      {L"data!b2", 0, true, R(2, 2, 2, 2, 2)},         // parsed, no call
      {L"c3", 2, true, R(3, 3, 3, 3, 2)},              // the sheet given
      {L"rate", 0, true, R(2, 2, 4, 3, 2)},            // a name: its sheet from the spreadsheet
      {L"a:a", 1, true, R(1, 1, 1048576, 1, 1)},       // a whole column, never read cell by cell
      {L"'Bob's'!A1", 0, true, R(1, 1, 1, 1, 3)},      // upper case: quoted for the spreadsheet
      {L"a1:a2,c1", 1, false, {}},                     // two areas
      {L"nosuchname", 1, false, {}},
  };
  for (const Case& c : cases) {
    CellRange got;
    EXPECT_EQ(scanner.ResolveRangeText(0, c.sheet, c.text, got), c.ok) << std::string(c.text, c.text + wcslen(c.text));
    if (c.ok) {
      EXPECT_EQ(got, c.range) << std::string(c.text, c.text + wcslen(c.text));
    }
  }
  // After a recorded error nothing more is asked.
  interp::RecordError(&context, interp::kInterpInvalidExpression, L"earlier", nullptr);
  CellRange got;
  EXPECT_FALSE(scanner.ResolveRangeText(0, 0, L"rate", got));
}

TEST_F(ReferenceTexts, FormulasOfAListOfRangesRangeByRangeRowByRow) {
  wb.Number(L"B2", 1);
  wb.Formula(L"C2", L"=B2*2");
  wb.Formula(L"B3", L"=SUM(B2:C2)");
  wb.book().sheet(1).SetFormula(0, 0, L"=Model!B2+1");  // Data!A1
  const std::vector<CellRange> ranges = {R(2, 2, 3, 3, 1), R(1, 1, 1, 1, 2)};
  std::unique_ptr<interp::VariantTable> table = scanner.GetRangeObjects(ranges);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count(), 2u);
  EXPECT_EQ(table->ranges[0], &ranges[0]);
  EXPECT_EQ(table->values[0].vt, VT_ARRAY | VT_VARIANT);  // room for a 2 x 2 block
  LONG upper = 0;
  SafeArrayGetUBound(table->values[0].parray, 2, &upper);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(table->values[1].vt, VT_EMPTY);
  std::vector<std::wstring> texts = {L"old", L"a", L"b", L"c", L"d", L"e", L"f"};  // replaced whole
  ASSERT_TRUE(scanner.ReadFormulas(10, *table, texts));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"1", L"=B2*2", L"=SUM(B2:C2)", L"", L"=Model!B2+1"}));
  EXPECT_FALSE(scanner.ReadFormulas(4, *table, texts));  // five texts do not fit
  EXPECT_EQ(scanner.GetRangeObjects({}), nullptr);
  EXPECT_EQ(scanner.GetRangeObjects({R(1, 1, 1, 1, 9)}), nullptr);  // no ninth sheet
}

// ---- the scans as the conventions readers' source ----

// A model in the convention of cells of the style "Adjustable", WB(...) calls and WB names, read by
// its reader through PrepareModel with the reader's bit of the mask, the workbook answered by the
// scans over the object model.
TEST_F(StyleSearch, AReaderRunThroughPrepareModelOnTheScans) {
  wb.Number(L"A1", 1);
  wb.Number(L"A2", 2);
  wb.Number(L"A3", 3);
  wb.Formula(L"C1", L"=A1+A2+A3");
  Style(wb.sheet(), L"A1:A3", L"Adjustable");
  // WB is the other add-in's function: the formulas are kept as the file held them.
  ASSERT_TRUE(wb.sheet().SetUnparsedFormula(0, 3, L"=WB(A1,\"<=\",10)", sheet::Value::Num(0)).ok);   // D1
  ASSERT_TRUE(wb.sheet().SetUnparsedFormula(1, 3, L"=WB(C1,\">=\",2)", sheet::Value::Num(0)).ok);    // D2
  ASSERT_TRUE(wb.book().DefineName(L"wbint_1", L"=Model!$A$2").ok);
  ASSERT_TRUE(wb.book().DefineName(L"WBMAX", L"=Model!$C$1").ok);
  wb.AddSheet(L"Other");
  wb.Activate(wb.sheet());
  const std::vector<std::wstring> before = Snapshot();

  interp::ScanConventionSource source(Context()->application, &context);
  interp::FunctionTable functions;
  interp::VariableTable variables;
  interp::CellFormulaParser parser(&context, nullptr, nullptr);
  parser.conventionSource = &source;
  ASSERT_TRUE(parser.PrepareModel(&functions, &variables, interp::kConventionAdjustableReader, interp::kBridgeParserFlags))
      << "error " << int(context.firstErrorCode);
  EXPECT_EQ(parser.conventionCounts.variables, 3);
  EXPECT_EQ(parser.conventionCounts.objectiveSense, 1);
  ASSERT_EQ(variables.count(), 3);
  const interp::VariableRecord* a1 = variables.Find(interp::CellRef{0, 1, 1, 1});
  const interp::VariableRecord* a2 = variables.Find(interp::CellRef{0, 1, 2, 1});
  ASSERT_TRUE(a1 && a2);
  EXPECT_EQ(a1->upper, 10);  // a bound, not a row: A1 is a variable
  EXPECT_EQ(a2->type, interp::kVariableInteger);
  EXPECT_EQ(a2->currentLower, 2);  // the start value read from the cell
  // C1 >= 2 is a row, and C1 the objective.
  std::vector<std::pair<CellRange, int32_t>> rows;
  for (const interp::ProblemFunction& f : functions.functions) rows.emplace_back(f.cell, f.kind);
  EXPECT_EQ(rows, (std::vector<std::pair<CellRange, int32_t>>{{R(1, 3, 1, 3), interp::kFunctionGreaterEqual},
                                                                {R(1, 3, 1, 3), interp::kFunctionObjective}}));
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace bridgetest
