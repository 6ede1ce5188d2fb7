// Ordinals 44 and 45 on models written with SUM, SUMPRODUCT and MMULT, against coefficients
// worked out by hand; and the R1C1 reader, the call parser and the sheet qualifier on their own.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "solve/formula_structure.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

using Triples = std::map<std::pair<int, int>, double>;

int Collect(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  (*static_cast<Triples*>(user))[{row, column}] += value;
  return 1;
}

class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
    for (const wchar_t* cell : {L"B2", L"C2", L"D2"}) wb.Number(cell, 1);
    wb.Name(L"solver_adj", L"=Model!$B$2:$D$2");
    wb.Name(L"solver_opt", L"=Model!$A$1");
    wb.Name(L"solver_typ", L"=1");
  }
  void Constraint(int n, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), rhs);
  }
  int Linear(Triples& out) {
    if (!wb.engine().Setup()) return -1;
    const int rc = wb.engine().Callbacks().getLinearCoefficients(wb.engine().Context(), &out, Collect, 0);
    wb.engine().End();
    return rc;
  }
  SolveWorkbook wb;
};

TEST_F(StructureTest, SumSumproductAndMmultGiveTheirCoefficients) {
  // Row 0: SUM naming C2 twice. Row 1: SUMPRODUCT with constants 0, 4, 5 (0 is passed too).
  // Rows 2 and 3: MMULT of [[1,2,3],[4,5,6]] with the variables, one cell each, different formulas
  // per cell of the block. Row 4: the objective, a SUM of all three.
  wb.Formula(L"F2", L"=SUM(B2:C2,C2)");
  wb.Number(L"G1", 0);
  wb.Number(L"H1", 4);
  wb.Number(L"I1", 5);
  wb.Formula(L"F3", L"=SUMPRODUCT($G$1:$I$1,B2:D2)");
  for (auto [cell, v] : {std::pair{L"G5", 1}, {L"H5", 2}, {L"I5", 3}, {L"G6", 4}, {L"H6", 5}, {L"I6", 6}})
    wb.Number(cell, v);
  wb.Formula(L"F5", L"=MMULT($G$5:$I$6,TRANSPOSE($B$2:$D$2))");
  wb.Formula(L"F6", L"=MMULT($G$5:$I$6,TRANSPOSE($B$2:$D$2))");
  wb.Formula(L"A1", L"=SUM(Model!B2:D2)");
  wb.Name(L"solver_num", L"=3");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Constraint(2, L"=Model!$F$3", 1, L"=10");
  Constraint(3, L"=Model!$F$5:$F$6", 1, L"=10");
  Triples got;
  EXPECT_EQ(Linear(got), 0);  // TRANSPOSE around the variables is not a variable range
  wb.Formula(L"F5", L"=MMULT($G$5:$I$6,B2:D2)");
  wb.Formula(L"F6", L"=MMULT($G$5:$I$6,B1:D1)");  // a different formula in the second cell
  got.clear();
  EXPECT_EQ(Linear(got), 0) << "the second cell's own formula must be read";
  wb.Formula(L"F6", L"=MMULT($G$5:$I$6,B2:D2)");
  got.clear();
  ASSERT_EQ(Linear(got), 1);
  const Triples expected{
      {{0, 0}, 1}, {{0, 1}, 2},                             // SUM(B2:C2,C2)
      {{1, 0}, 0}, {{1, 1}, 4}, {{1, 2}, 5},                // SUMPRODUCT
      {{2, 0}, 1}, {{2, 1}, 2}, {{2, 2}, 3},                // MMULT row 1
      {{3, 0}, 4}, {{3, 1}, 5}, {{3, 2}, 6},                // MMULT row 2
      {{4, 0}, 1}, {{4, 1}, 1}, {{4, 2}, 1},                // objective
  };
  EXPECT_EQ(got, expected);
}

TEST_F(StructureTest, OtherShapesFallBack) {
  wb.Formula(L"F2", L"=SUM(B2:D2)+1");
  wb.Formula(L"A1", L"=SUM(B2:D2)");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Triples got;
  EXPECT_EQ(Linear(got), 0);
  wb.Formula(L"F2", L"=SUMPRODUCT(B2:D2,G1:H1)");  // sizes differ
  EXPECT_EQ(Linear(got), 0);
  wb.Formula(L"F2", L"=SUM(G1:H1)");  // no variable range
  EXPECT_EQ(Linear(got), 0);
}

TEST(R1C1Reader, RelativeAbsoluteAndEmptyParts) {
  struct Case {
    const wchar_t* text;
    int r1, r2, c1, c2;
  };
  const Case cases[] = {
      {L"R[1]C", 6, 6, 3, 3}, {L"RC[-1]", 5, 5, 2, 2}, {L"R2C3", 1, 1, 2, 2}, {L"R1C1:R2C[2]", 0, 1, 0, 5},
  };
  for (const Case& c : cases) {
    const auto areas = ReadR1C1(c.text, 5, 3);
    ASSERT_TRUE(areas) << std::string(c.text, c.text + std::wcslen(c.text)).size();
    ASSERT_EQ(areas->size(), 1u);
    EXPECT_EQ((*areas)[0].rwFirst, c.r1);
    EXPECT_EQ((*areas)[0].rwLast, c.r2);
    EXPECT_EQ((*areas)[0].colFirst, c.c1);
    EXPECT_EQ((*areas)[0].colLast, c.c2);
  }
  EXPECT_EQ(ReadR1C1(L"R1C1,R3C3", 0, 0)->size(), 2u);
  for (const wchar_t* bad : {L"", L"A1", L"R[x]C", L"R1C1:", L"R[-9]C"}) EXPECT_FALSE(ReadR1C1(bad, 5, 3));
}

TEST(CallParser, ShapesAndFunctionIds) {
  auto call = ParseCallFormula(L"=SUMPRODUCT(R1C1:R1C3,(R2C1:R2C3))");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 228);
  ASSERT_EQ(call->args.size(), 2u);
  EXPECT_EQ(call->args[1], L"(R2C1:R2C3)");
  EXPECT_EQ(ParseCallFormula(L"=mmult(RC,RC)")->id, 165);
  EXPECT_EQ(ParseCallFormula(L"=NOW()")->args.size(), 0u);
  EXPECT_EQ(ParseCallFormula(L"=NOW()")->id, 0);
  EXPECT_FALSE(ParseCallFormula(L"=SUM(RC)+1"));
  EXPECT_FALSE(ParseCallFormula(L"=SUM(RC)*(RC)"));
  EXPECT_FALSE(ParseCallFormula(L"SUM(RC)"));
}

TEST(SheetQualifier, UnquotedAndCaseBlindButWhole) {
  EXPECT_TRUE(QualifierNamesSheet(L"sheet1", L"[Book1]Sheet1"));
  EXPECT_TRUE(QualifierNamesSheet(L"'[Book1]Sheet1'", L"[Book1]Sheet1"));
  EXPECT_TRUE(QualifierNamesSheet(L"'It''s'", L"[Book1]It's"));
  EXPECT_FALSE(QualifierNamesSheet(L"Sheet1", L"[Book1]Sheet10"));
  EXPECT_FALSE(QualifierNamesSheet(L"", L"[Book1]Sheet1"));
}

}  // namespace
}  // namespace solvetest
