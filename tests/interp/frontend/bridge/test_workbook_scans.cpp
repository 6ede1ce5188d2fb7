// The workbook scans over the stand-in spreadsheet's object model: found cells gathered into
// rectangles (a table of hand-worked cases), formula cells calling given functions through Find,
// defined names containing a text, and a sheet's formulas containing a text.
#include <algorithm>
#include <cwchar>
#include <tuple>

#include "bridge_fixture.h"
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

}  // namespace
}  // namespace bridgetest
