// Saving a model into cells (SolvSave) and loading it back (SolvLoad), in the classic and the
// function form, on the product-mix model (optimum 0, 15, 30 with profit 1425, found by hand from
// the two binding rows; see test_define_solve.cpp).
#include <cmath>

#include <sheet/object_model.h>

#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

class SaveLoad : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    const double profit[3] = {20, 25, 35};
    const double use[3][3] = {{4, 3, 5}, {2, 2, 3}, {1, 2, 1}};
    const double available[3] = {200, 120, 60};
    for (int j = 0; j < 3; ++j) {
      s.SetValue(3, 1 + j, sheet::Value::Num(10));
      s.SetValue(4, 1 + j, sheet::Value::Num(profit[j]));
      for (int i = 0; i < 3; ++i) s.SetValue(7 + i, 1 + j, sheet::Value::Num(use[i][j]));
    }
    for (int i = 0; i < 3; ++i) {
      s.SetFormula(7 + i, 4, L"=SUMPRODUCT($B$4:$D$4,B" + std::to_wstring(8 + i) + L":D" + std::to_wstring(8 + i) + L")");
      s.SetValue(7 + i, 5, sheet::Value::Num(available[i]));
    }
    s.SetFormula(11, 5, L"=SUMPRODUCT($B$4:$D$4,B5:D5)");
  }

  sheet::Sheet& Core() { return excel.CoreSheet(L"Sheet1"); }
  // The formula (or value text) of a cell given as column letter and 1-based row.
  std::wstring FormulaAt(const std::wstring& cell) {
    const int col = cell[0] - L'A';
    const int row = std::stoi(cell.substr(1)) - 1;
    return Core().GetFormula(row, col);
  }
  std::wstring CommentAt(const std::wstring& cell) {
    return Core().Comment(std::stoi(cell.substr(1)) - 1, cell[0] - L'A');
  }
  double Cell(int row, int col) { return Core().GetValue(row, col).number(); }

  int32_t Save(std::map<int, VARIANT> given) { return SetAt("SolvSave", 3, std::move(given)); }
  int32_t Load(std::map<int, VARIANT> given) { return SetAt("SolvLoad", 4, std::move(given)); }
  int32_t OK(std::map<int, VARIANT> given) { return SetAt("SolvOK", 6, std::move(given)); }

  void DefineProductMix() {
    Text objective(L"$F$12"), variables(L"$B$4:$D$4"), rows(L"$E$8:$E$10"), limits(L"$F$8:$F$10");
    ASSERT_EQ(Set("SolvReset", 0, {}), 0);
    ASSERT_EQ(OK({{1, objective}, {2, V(1)}, {4, variables}, {5, V(2)}}), 0);
    ASSERT_EQ(Set("SolvAdd", 5, {rows, V(1), limits}), 0);
    ASSERT_EQ(SetAt("SolvOptions", 19, {{12, VBool(true)}}), 0);  // AssumeNonNeg
  }

  // Solves with the macro road and keeps the result; the objective cell's value.
  double SolveAndKeep() {
    Result r(Get("SolvSolve", VBool(true), V()));
    EXPECT_EQ(SetAt("SolvFinish", 4, {{1, V(1)}}), 0);
    return Cell(11, 5);
  }
};

TEST_F(SaveLoad, SaveWithoutAnAreaAnswers1AndWritesNothing) {
  DefineProductMix();
  const auto before = Names();
  EXPECT_EQ(Save({}), 1);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(FormulaAt(L"H1"), L"");
}

TEST_F(SaveLoad, ClassicSaveOfOneCellGrowsToAColumnAndLeavesTheExtraCell) {
  DefineProductMix();
  Core().SetValue(5, 7, sheet::Value::Num(99));  // H6: the extra cell of the grown area
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=MAX(Sheet1!$F$12)");
  EXPECT_EQ(FormulaAt(L"H2"), L"=COUNT(Sheet1!$B$4:$D$4)");
  EXPECT_EQ(FormulaAt(L"H3"), L"=Sheet1!$E$8:$E$10<=Sheet1!$F$8:$F$10");
  EXPECT_EQ(FormulaAt(L"H4").substr(0, 27), L"={\"Standard LP/Quadratic\", ");
  EXPECT_EQ(FormulaAt(L"H5"), L"={4, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE}");
  EXPECT_EQ(Cell(5, 7), 99);
}

TEST_F(SaveLoad, ClassicRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text loadArea(L"$H$1:$H$10");
  ASSERT_EQ(Load({{1, loadArea}}), 0);
  auto after = Names();
  EXPECT_EQ(after[L"solver_opt"], before.at(L"solver_opt"));
  EXPECT_EQ(after[L"solver_adj"], before.at(L"solver_adj"));
  EXPECT_EQ(after[L"solver_lhs1"], before.at(L"solver_lhs1"));
  EXPECT_EQ(after[L"solver_rhs1"], before.at(L"solver_rhs1"));
  EXPECT_EQ(after[L"solver_eng"], L"=2");
  EXPECT_EQ(after[L"solver_neg"], L"=1");
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

TEST_F(SaveLoad, FunctionRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1"), name(L"Plan");
  ASSERT_EQ(Save({{1, area}, {2, V(2)}, {3, name}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=ZymObj(Sheet1!$F$12, \"Max\",0, \"\", \"Plan\")");
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text lower(L"  plan ");
  ASSERT_EQ(Load({{3, V(2)}, {4, lower}}), 0);
  auto after = Names();
  EXPECT_EQ(after[L"solver_opt"], before.at(L"solver_opt"));
  EXPECT_EQ(after[L"solver_adj"], before.at(L"solver_adj"));
  EXPECT_EQ(after[L"solver_lhs1"], before.at(L"solver_lhs1"));
  EXPECT_EQ(after[L"solver_eng"], L"=2");
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

}  // namespace
