// Ordinals 44 and 45 on models written with SUM, SUMPRODUCT, MMULT, DOTPRODUCT and QUADPRODUCT,
// against coefficients worked out by hand (and, where the spreadsheet computes the function, against
// its recalculation); and the R1C1 reader, the call parser and the sheet qualifier on their own.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "solve/formula_structure.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

using Triples = std::map<std::pair<int, int>, double>;

// A sink that adds what it is given, one that stores (as the simplex engine does), one that stops.
int Collect(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  (*static_cast<Triples*>(user))[{row, column}] += value;
  return 1;
}
using Stored = Triples;
int Store(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  (*static_cast<Stored*>(user))[{row, column}] = value;
  return 1;
}
int Refuse(SolveContext*, void*, int32_t, int32_t, double, intptr_t) {
  return 0;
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
  int Quadratic(Triples& out) {
    if (!wb.engine().Setup()) return -1;
    const int rc = wb.engine().Callbacks().getQuadraticObjective(wb.engine().Context(), &out, Collect, 0);
    wb.engine().End();
    return rc;
  }
  // A second method: each row's value at a unit point minus its value at 0, through recalculation,
  // equals the coefficient passed.
  void ExpectRecalculationAgrees(const Triples& got) {
    ASSERT_TRUE(wb.engine().Setup());
    const int n = wb.engine().Variables(), m = wb.engine().Rows();
    std::vector<double> x(static_cast<size_t>(n), 0.0), base, f;
    ASSERT_TRUE(wb.engine().Evaluate(x, base));
    for (int j = 0; j < n; ++j) {
      x.assign(static_cast<size_t>(n), 0.0);
      x[static_cast<size_t>(j)] = 1;
      ASSERT_TRUE(wb.engine().Evaluate(x, f));
      for (int r = 0; r < m; ++r) {
        const auto it = got.find({r, j});
        const double passed = it == got.end() ? 0 : it->second;
        EXPECT_DOUBLE_EQ(f[static_cast<size_t>(r)] - base[static_cast<size_t>(r)], passed)
            << "row " << r << " column " << j;
      }
    }
    wb.engine().End();
  }
  SolveWorkbook wb;
};

TEST_F(StructureTest, SumAndSumproductGiveTheirCoefficients) {
  // Row 0: SUM naming C2 twice. Row 1: SUMPRODUCT with constants 0, 4, 5 (0 is passed too).
  // Row 2: the objective, a SUM of all three.
  wb.Formula(L"F2", L"=SUM(B2:C2,C2)");
  wb.Number(L"G1", 0);
  wb.Number(L"H1", 4);
  wb.Number(L"I1", 5);
  wb.Formula(L"F3", L"=SUMPRODUCT($G$1:$I$1,B2:D2)");
  wb.Formula(L"A1", L"=SUM(Model!B2:D2)");
  wb.Name(L"solver_num", L"=2");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Constraint(2, L"=Model!$F$3", 1, L"=10");
  Triples got;
  ASSERT_EQ(Linear(got), 1);
  const Triples expected{
      {{0, 0}, 1}, {{0, 1}, 2},               // SUM(B2:C2,C2)
      {{1, 0}, 0}, {{1, 1}, 4}, {{1, 2}, 5},  // SUMPRODUCT
      {{2, 0}, 1}, {{2, 1}, 1}, {{2, 2}, 1},  // objective
  };
  EXPECT_EQ(got, expected);
  ExpectRecalculationAgrees(got);
}

// A variable named twice in SUMPRODUCT gets one coefficient, the sum of its terms, so that an
// engine that stores each coefficient (rather than adding) still sees the whole row.
TEST_F(StructureTest, RepeatedVariablesAreMergedIntoOneCoefficient) {
  wb.Number(L"G1", 3);
  wb.Number(L"H1", 4);
  wb.Formula(L"F2", L"=SUMPRODUCT((B2,B2),G1:H1)");
  wb.Formula(L"A1", L"=SUM(B2)");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Stored got;
  ASSERT_TRUE(wb.engine().Setup());
  ASSERT_EQ(wb.engine().Callbacks().getLinearCoefficients(wb.engine().Context(), &got, Store, 0), 1);
  wb.engine().End();
  EXPECT_EQ((got[{0, 0}]), 7);
}

// Rows read one after another each start from nothing: a row names only its own variables, blank
// constants are zeros and passed as such, and a plain product among the rows leaves the reading to
// the engine's differences, which the recalculation gives as worked out by hand.
TEST_F(StructureTest, EachRowHasOnlyItsOwnTermsWithBlanksAndZerosAmongThem) {
  wb.Number(L"G1", 3);  // H1 blank
  wb.Number(L"I1", 0);
  wb.Number(L"G4", -2);
  wb.Number(L"H4", 1.5);  // I4 blank
  wb.Formula(L"F2", L"=SUMPRODUCT($G$1:$I$1,B2:D2)");
  wb.Formula(L"F3", L"=SUM(D2)");
  wb.Formula(L"F4", L"=SUMPRODUCT(B2:D2,G4:I4)");
  wb.Formula(L"F5", L"=SUM(C2,B2:C2)");
  wb.Formula(L"A1", L"=SUM(B2:D2)");
  wb.Name(L"solver_num", L"=4");
  for (int n = 1; n <= 4; ++n) Constraint(n, L"=Model!$F$" + std::to_wstring(n + 1), 1, L"=10");
  const Triples byHand{
      {{0, 0}, 3},  {{0, 1}, 0},   {{0, 2}, 0},  // 3 B2 + blank C2 + 0 D2
      {{1, 2}, 1},                               // D2 alone
      {{2, 0}, -2}, {{2, 1}, 1.5}, {{2, 2}, 0},  // -2 B2 + 1.5 C2 + blank D2
      {{3, 1}, 2},  {{3, 0}, 1},                 // C2 twice, B2 once
      {{4, 0}, 1},  {{4, 1}, 1},   {{4, 2}, 1},  // objective
  };
  Triples got;
  ASSERT_EQ(Linear(got), 1);
  EXPECT_EQ(got, byHand);
  ExpectRecalculationAgrees(got);

  // A fifth row of plain products: no coefficients from the formulas, and the recalculation
  // differences give 3 for B2 and nothing for C2 times 0.
  wb.Formula(L"F6", L"=3*B2+C2*0");
  wb.Name(L"solver_num", L"=5");
  Constraint(5, L"=Model!$F$6", 1, L"=10");
  got.clear();
  EXPECT_EQ(Linear(got), 0);
  Triples differences = byHand;
  for (const auto& [at, value] : byHand)
    if (at.first == 4) {
      differences.erase(at);
      differences[{5, at.second}] = value;
    }
  differences[{4, 0}] = 3;
  ExpectRecalculationAgrees(differences);
}

// MMULT(matrix, column of variables): a cell shows result k of the formula it belongs to (k its
// position in an array formula, 0 for a plain formula), and takes matrix row k.
TEST_F(StructureTest, MmultRowsFollowTheCellsPositionInItsArray) {
  wb.Name(L"solver_adj", L"=Model!$B$2:$B$4");
  for (const wchar_t* cell : {L"B2", L"B3", L"B4"}) wb.Number(cell, 1);
  for (auto [cell, v] : {std::pair{L"G5", 1}, {L"H5", 2}, {L"I5", 3}, {L"G6", 4}, {L"H6", 5}, {L"I6", 6}})
    wb.Number(cell, v);
  wb.Formula(L"A1", L"=SUM(B2:B4)");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$F$5:$F$6", 1, L"=10");

  wb.ArrayFormula(L"F5:F6", L"=MMULT($G$5:$I$6,$B$2:$B$4)");
  Triples got;
  ASSERT_EQ(Linear(got), 1);
  const Triples array{{{0, 0}, 1}, {{0, 1}, 2}, {{0, 2}, 3}, {{1, 0}, 4}, {{1, 1}, 5},
                      {{1, 2}, 6}, {{2, 0}, 1}, {{2, 1}, 1}, {{2, 2}, 1}};
  EXPECT_EQ(got, array);
  ExpectRecalculationAgrees(got);

  // Two plain formulas: both cells show the first result.
  wb.Clear(L"F5:F6");
  wb.Formula(L"F5", L"=MMULT($G$5:$I$6,$B$2:$B$4)");
  wb.Formula(L"F6", L"=MMULT($G$5:$I$6,$B$2:$B$4)");
  got.clear();
  ASSERT_EQ(Linear(got), 1);
  const Triples plain{{{0, 0}, 1}, {{0, 1}, 2}, {{0, 2}, 3}, {{1, 0}, 1}, {{1, 1}, 2},
                      {{1, 2}, 3}, {{2, 0}, 1}, {{2, 1}, 1}, {{2, 2}, 1}};
  EXPECT_EQ(got, plain);
  ExpectRecalculationAgrees(got);

  // Each cell from its own formula: a different matrix in the second cell.
  wb.Formula(L"F6", L"=MMULT($G$6:$I$6,$B$2:$B$4)");
  got.clear();
  ASSERT_EQ(Linear(got), 1);
  EXPECT_EQ((got[{1, 0}]), 4);
  EXPECT_EQ((got[{1, 2}]), 6);
  ExpectRecalculationAgrees(got);

  // Shapes the spreadsheet does not multiply, or no variable range: no coefficients.
  for (const wchar_t* bad :
       {L"=MMULT($G$5:$I$6,TRANSPOSE($B$2:$B$4))", L"=MMULT($G$5:$I$6,$B$2:$B$3)", L"=MMULT($B$2:$B$4,$G$5:$I$6)"}) {
    wb.Formula(L"F6", bad);
    got.clear();
    EXPECT_EQ(Linear(got), 0) << std::wstring(bad).size();
  }
}

// DOTPRODUCT(variables, coefficients) in either order: the short range against consecutive
// slices of the long one; cell k of an array formula takes slice k.
TEST_F(StructureTest, DotproductPairsTheShortRangeWithSlicesOfTheLongOne) {
  for (auto [cell, v] : {std::pair{L"G1", 0},
                         {L"H1", 4},
                         {L"I1", 5},
                         {L"G5", 1},
                         {L"H5", 2},
                         {L"I5", 3},
                         {L"G6", 4},
                         {L"H6", 5},
                         {L"I6", 6}})
    wb.Number(cell, v);
  wb.Formula(L"F2", L"=DOTPRODUCT(B2:D2,G1:I1)");
  wb.ArrayFormula(L"F5:F6", L"=DOTPRODUCT($G$5:$I$6,$B$2:$D$2)");
  wb.Formula(L"A1", L"=SUM(B2:D2)");
  wb.Name(L"solver_num", L"=2");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Constraint(2, L"=Model!$F$5:$F$6", 1, L"=10");
  Triples got;
  ASSERT_EQ(Linear(got), 1);
  const Triples expected{
      {{0, 0}, 0}, {{0, 1}, 4}, {{0, 2}, 5},  // one dot product, zeros passed
      {{1, 0}, 1}, {{1, 1}, 2}, {{1, 2}, 3},  // slice 0 of G5:I6
      {{2, 0}, 4}, {{2, 1}, 5}, {{2, 2}, 6},  // slice 1
      {{3, 0}, 1}, {{3, 1}, 1}, {{3, 2}, 1},  // objective
  };
  EXPECT_EQ(got, expected);

  // Equal sizes over an array of two: the same dot product in both cells.
  wb.ArrayFormula(L"F5:F6", L"=DOTPRODUCT($B$2:$D$2,$G$1:$I$1)");
  got.clear();
  ASSERT_EQ(Linear(got), 1);
  EXPECT_EQ((got[{2, 1}]), 4);
  EXPECT_EQ((got[{2, 2}]), 5);

  // 4 coefficients against 3 variables; two slices in one plain cell; one argument; no variables.
  for (const wchar_t* bad :
       {L"=DOTPRODUCT(B2:D2,G5:H6)", L"=DOTPRODUCT(B2:D2,G5:I6)", L"=DOTPRODUCT(B2:D2)", L"=DOTPRODUCT(G1:I1,G5:I5)"}) {
    wb.Formula(L"F2", bad);
    got.clear();
    EXPECT_EQ(Linear(got), 0) << std::wstring(bad).size();
  }
}

// QUADPRODUCT(x, c, Q) = c'x + x'Qx as the objective. Ordinal 45 passes c as row -1 and Q's
// element i at (variable of x[i / 3], variable of x[i mod 3]) as written, not symmetrised: the
// form is x'Qx with Q itself (an engine may use (Q + Q')/2, which gives the same values).
// Ordinal 44 passes c as the objective row.
TEST_F(StructureTest, QuadproductObjectiveGivesItsLinearAndQuadraticTerms) {
  const double c[3] = {1, 0, -2};
  const double q[3][3] = {{2, 1, 0}, {3, 0, 0}, {0, 0, -1}};
  const wchar_t* cCells[3] = {L"G1", L"H1", L"I1"};
  const wchar_t* qCells[3][3] = {{L"G8", L"H8", L"I8"}, {L"G9", L"H9", L"I9"}, {L"G10", L"H10", L"I10"}};
  for (int i = 0; i < 3; ++i) {
    wb.Number(cCells[i], c[i]);
    for (int j = 0; j < 3; ++j) wb.Number(qCells[i][j], q[i][j]);
  }
  wb.Formula(L"A1", L"=QUADPRODUCT(B2:D2,G1:I1,G8:I10)");
  Triples got;
  ASSERT_EQ(Quadratic(got), 1);
  const Triples expected{{{-1, 0}, 1}, {{-1, 2}, -2}, {{0, 0}, 2}, {{0, 1}, 1}, {{1, 0}, 3}, {{2, 2}, -1}};
  EXPECT_EQ(got, expected);
  // The form at x = (1, 2, 3), by hand: c'x = 1 - 6 = -5; x'Qx = 2 + 1*2 + 3*2 - 9 = 1.
  const double x[3] = {1, 2, 3};
  double value = 0;
  for (const auto& [at, v] : got) value += at.first < 0 ? v * x[at.second] : v * x[at.first] * x[at.second];
  EXPECT_DOUBLE_EQ(value, -4);

  Triples linear;
  ASSERT_EQ(Linear(linear), 1);
  EXPECT_EQ(linear, (Triples{{{0, 0}, 1}, {{0, 1}, 0}, {{0, 2}, -2}}));

  // A variable named twice: its terms are summed, each pair passed once.
  wb.Formula(L"A1", L"=QUADPRODUCT((B2,B2),G1:H1,G8:H9)");
  got.clear();
  ASSERT_EQ(Quadratic(got), 1);
  EXPECT_EQ(got, (Triples{{{-1, 0}, 1}, {{0, 0}, 6}}));

  // Omitted parts.
  wb.Formula(L"A1", L"=QUADPRODUCT(B2:D2,,G8:I10)");
  got.clear();
  ASSERT_EQ(Quadratic(got), 1);
  EXPECT_EQ(got.size(), 4u);
  wb.Formula(L"A1", L"=QUADPRODUCT(B2:D2)");
  got.clear();
  ASSERT_EQ(Quadratic(got), 1);
  EXPECT_TRUE(got.empty());

  // Q of the wrong size, c of the wrong size, a constant in x, another function: no terms.
  for (const wchar_t* bad : {L"=QUADPRODUCT(B2:D2,G1:I1,G8:H9)", L"=QUADPRODUCT(B2:D2,G1:H1)",
                             L"=QUADPRODUCT(B2:E2,G1:J1)", L"=SUM(B2:D2)", L"=QUADPRODUCT(B2:D2,G1:I1,G8:I10)+1"}) {
    wb.Formula(L"A1", bad);
    got.clear();
    EXPECT_EQ(Quadratic(got), 0) << std::wstring(bad).size();
  }
}

// A quadratic term in a constraint is not linear: ordinal 44 refuses it; its linear part alone
// passes.
TEST_F(StructureTest, QuadproductInAConstraintPassesOnlyWithoutQ) {
  for (auto [cell, v] : {std::pair{L"G1", 1}, {L"H1", 2}, {L"I1", 3}}) wb.Number(cell, v);
  wb.Formula(L"A1", L"=SUM(B2:D2)");
  wb.Formula(L"F2", L"=QUADPRODUCT(B2:D2,G1:I1,G8:I10)");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  Triples got;
  EXPECT_EQ(Linear(got), 0);
  wb.Formula(L"F2", L"=QUADPRODUCT(B2:D2,G1:I1)");
  got.clear();
  ASSERT_EQ(Linear(got), 1);
  EXPECT_EQ((got[{0, 2}]), 3);
}

// Penalty constraints fold into the objective row, and a sink that stops ends the pass: no
// coefficients either way.
TEST_F(StructureTest, PenaltyRowsAndAStoppingSinkGiveNoCoefficients) {
  wb.Formula(L"A1", L"=SUM(B2:D2)");
  wb.Formula(L"F2", L"=SUM(B2:C2)");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$F$2", 9, L"=10");
  Triples got;
  EXPECT_EQ(Linear(got), 0);
  Constraint(1, L"=Model!$F$2", 1, L"=10");
  ASSERT_TRUE(wb.engine().Setup());
  EXPECT_EQ(wb.engine().Callbacks().getLinearCoefficients(wb.engine().Context(), nullptr, Refuse, 0), 0);
  EXPECT_EQ(wb.engine().Callbacks().getQuadraticObjective(wb.engine().Context(), nullptr, Refuse, 0), 0);
  wb.engine().End();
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
      {L"R[1]C", 6, 6, 3, 3},
      {L"RC[-1]", 5, 5, 2, 2},
      {L"R2C3", 1, 1, 2, 2},
      {L"R1C1:R2C[2]", 0, 1, 0, 5},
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

// With an interpreter model, the formulas are read only when asked for (solver_ifs 1, and for
// ordinal 44 solver_ntr 0); when they do not give the coefficients, the engine is told to forget
// what was passed (row and column -1, or -2 for ordinal 45) and the interpreter answers.
struct Logged {
  int row, column;
  double value;
  bool operator==(const Logged&) const = default;
};
int Log(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  static_cast<std::vector<Logged>*>(user)->push_back({row, column, value});
  return 1;
}

TEST_F(StructureTest, WithAnInterpreterTheFormulasAreReadWhenAskedAndFallBackToIt) {
  auto setInterpreter =
      reinterpret_cast<void (*)(int32_t)>(GetProcAddress(wb.engine().Module(), "SolveTest_SetInterpreter"));
  ASSERT_NE(setInterpreter, nullptr);
  wb.Formula(L"A1", L"=SUM(B2:C2)");
  wb.Name(L"solver_num", L"=0");
  struct Case {
    const wchar_t* ifs;
    const wchar_t* objective;
    int answer;
    int linearResult;
    std::vector<Logged> linear;
    int quadraticResult;
    std::vector<Logged> quadratic;
  };
  const Case cases[] = {
      // Formulas not asked for: the interpreter alone, no reset.
      {L"=0", L"=SUM(B2:C2)", 1, 1, {{7, 0, 42}}, 1, {{0, 0, 24}}},
      // Asked for and readable: the formulas alone.
      {L"=1", L"=QUADPRODUCT(B2:C2,G1:H1)", 1, 1, {{0, 0, 2}, {0, 1, 3}}, 1, {{-1, 0, 2}, {-1, 1, 3}}},
      // Asked for, not readable: reset, then the interpreter; its failure is the answer.
      {L"=1", L"=SUM(B2:C2)+1", 1, 1, {{-1, -1, 0}, {7, 0, 42}}, 1, {{-2, -2, 0}, {0, 0, 24}}},
      {L"=1", L"=SUM(B2:C2)+1", 0, 0, {{-1, -1, 0}, {7, 0, 42}}, 0, {{-2, -2, 0}, {0, 0, 24}}},
  };
  wb.Number(L"G1", 2);
  wb.Number(L"H1", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.objective).size() * 10 + c.answer);
    wb.Name(L"solver_ifs", c.ifs);
    wb.Formula(L"A1", c.objective);
    ASSERT_TRUE(wb.engine().Setup());
    setInterpreter(c.answer);
    std::vector<Logged> linear, quadratic;
    EXPECT_EQ(wb.engine().Callbacks().getLinearCoefficients(wb.engine().Context(), &linear, Log, 0), c.linearResult);
    EXPECT_EQ(wb.engine().Callbacks().getQuadraticObjective(wb.engine().Context(), &quadratic, Log, 0),
              c.quadraticResult);
    setInterpreter(-1);
    wb.engine().End();
    EXPECT_EQ(linear, c.linear);
    EXPECT_EQ(quadratic, c.quadratic);
  }
  // solver_ntr 1 keeps ordinal 44 from the formulas even when they are asked for.
  wb.Name(L"solver_ifs", L"=1");
  wb.Name(L"solver_ntr", L"=1");
  wb.Formula(L"A1", L"=SUM(B2:C2)");
  ASSERT_TRUE(wb.engine().Setup());
  setInterpreter(1);
  std::vector<Logged> linear;
  EXPECT_EQ(wb.engine().Callbacks().getLinearCoefficients(wb.engine().Context(), &linear, Log, 0), 1);
  setInterpreter(-1);
  wb.engine().End();
  EXPECT_EQ(linear, (std::vector<Logged>{{7, 0, 42}}));
}

}  // namespace
}  // namespace solvetest
