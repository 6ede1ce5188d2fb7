// Linear and quadratic models solved end to end with the built-in simplex engine: the model is
// written in hidden names on the live stand-in workbook, rows are formulas over the variable cells,
// and Solve runs through RunInExcel as every road of the add-in runs it. Optima are the textbooks'
// (or worked by hand in the comments), checked a second time with GLPK where noted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engines/simplex/feasibility_table.h"
#include "sheet/capi/host.h"
#include "solve/result_records.h"
#include "solve_support/cell_text.h"
#include "solve_support/solve_workbook.h"

namespace roadlp {
namespace {

using solvetest::SolveWorkbook;

constexpr double kInf = 1e30;

enum Goal { kMax = 1, kMin = 2 };
enum Relation { kLe = 1, kEq = 2, kGe = 3 };

using solvesupport::Abs;
using solvesupport::Cell;
using solvesupport::Column;
using solvesupport::Number;

struct Row {
  std::vector<double> a;
  Relation relation;
  double rhs;
};

// A bound on one variable, written as a constraint on its cell.
struct Bound {
  int variable;
  Relation relation;
  double value;
};

struct Lp {
  Goal goal;
  std::vector<double> c;
  std::vector<Row> rows;
  std::vector<Bound> bounds;
  bool assumeNonNegative = true;
};

// The sheet "Model" as a modeller lays an LP out:
//   row 2     variable cells B2, C2, ...  (start values 0)
//   row 3     objective coefficients; A1 = SUMPRODUCT(variables, coefficients)
//   row 5 on  one row per constraint: coefficients, then the row's SUMPRODUCT, then its right side
// Each constraint is one model entry whose right side is the cell beside the row.
class LpSheet {
 public:
  explicit LpSheet(SolveWorkbook& wb) : wb_(wb) {}

  static constexpr int kVarRow = 1, kCostRow = 2, kFirstRow = 4;
  int n() const { return n_; }
  std::wstring VariableCell(int j) const { return Cell(kVarRow, 1 + j); }
  std::wstring RowCell(int i) const { return Cell(kFirstRow + i, 1 + n_); }
  std::wstring RhsCell(int i) const { return Cell(kFirstRow + i, 2 + n_); }
  std::wstring Variables() const { return L"=Model!" + Abs(kVarRow, 1) + L":" + Abs(kVarRow, n_); }

  void Write(const Lp& lp) {
    n_ = static_cast<int>(lp.c.size());
    for (int j = 0; j < n_; ++j) {
      wb_.Number(VariableCell(j).c_str(), 0);
      wb_.Number(Cell(kCostRow, 1 + j).c_str(), lp.c[j]);
    }
    const std::wstring vars = Abs(kVarRow, 1) + L":" + Abs(kVarRow, n_);
    wb_.Formula(L"A1", (L"=SUMPRODUCT(" + vars + L"," + Cell(kCostRow, 1) + L":" + Cell(kCostRow, n_) + L")").c_str());
    wb_.Name(L"solver_adj", Variables());
    wb_.Name(L"solver_opt", L"=Model!$A$1");
    wb_.Name(L"solver_typ", L"=" + std::to_wstring(lp.goal));
    wb_.Name(L"solver_eng", L"=2");
    wb_.Name(L"solver_lin", L"=1");
    wb_.Name(L"solver_neg", lp.assumeNonNegative ? L"=1" : L"=2");
    int k = 0;
    for (size_t i = 0; i < lp.rows.size(); ++i) {
      const int r = kFirstRow + static_cast<int>(i);
      for (int j = 0; j < n_; ++j) wb_.Number(Cell(r, 1 + j).c_str(), lp.rows[i].a[j]);
      wb_.Formula(RowCell(static_cast<int>(i)).c_str(),
                  (L"=SUMPRODUCT(" + vars + L"," + Cell(r, 1) + L":" + Cell(r, n_) + L")").c_str());
      wb_.Number(RhsCell(static_cast<int>(i)).c_str(), lp.rows[i].rhs);
      Constraint(++k, L"=Model!" + Abs(r, 1 + n_), lp.rows[i].relation, L"=Model!" + Abs(r, 2 + n_));
    }
    for (const Bound& b : lp.bounds)
      Constraint(++k, L"=Model!" + Abs(kVarRow, 1 + b.variable), b.relation, L"=" + Number(b.value));
    wb_.Name(L"solver_num", L"=" + std::to_wstring(k));
  }

  void Constraint(int k, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb_.Name(L"solver_lhs" + std::to_wstring(k), lhs);
    wb_.Name(L"solver_rel" + std::to_wstring(k), L"=" + std::to_wstring(relation));
    wb_.Name(L"solver_rhs" + std::to_wstring(k), rhs);
  }

  std::vector<double> Point() const {
    std::vector<double> x(n_);
    for (int j = 0; j < n_; ++j) x[j] = wb_.Value(VariableCell(j).c_str());
    return x;
  }

 private:
  SolveWorkbook& wb_;
  int n_ = 0;
};

class RoadLp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  int Solve() { return wb.engine().RunInExcel(0); }
  std::string Note() {
    const std::wstring note = wb.engine().RunNote();
    return std::string(note.begin(), note.end());
  }
  const ReportRecord* Report() { return static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer()); }
  // After any solve the workbook is usable: calculation back to automatic, formulas unchanged.
  void ExpectWorkbookConsistent() {
    EXPECT_EQ(wb.app().calculation(), sheet::CalculationMode::Automatic);
    EXPECT_EQ(wb.Text(L"A1").rfind(L"=SUMPRODUCT(", 0), 0u) << "objective formula kept";
  }

  SolveWorkbook wb;
  LpSheet sheet{wb};
};

// ---- textbook LPs with known optima ----

struct TextbookCase {
  const char* name;
  Lp lp;
  double optimum;
  std::vector<double> point;  // empty when the optimal point is not unique
};

class TextbookLp : public RoadLp, public ::testing::WithParamInterface<TextbookCase> {};

TEST_P(TextbookLp, ReachesTheKnownOptimumInTheCells) {
  const TextbookCase& t = GetParam();
  sheet.Write(t.lp);
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), t.optimum, 1e-9 * (1 + std::fabs(t.optimum)));
  const std::vector<double> x = sheet.Point();
  for (size_t j = 0; j < t.point.size(); ++j) EXPECT_NEAR(x[j], t.point[j], 1e-9) << "variable " << j;
  // The cells hold a feasible point: every row within its right side.
  for (size_t i = 0; i < t.lp.rows.size(); ++i) {
    const double v = wb.Value(sheet.RowCell(static_cast<int>(i)).c_str()), b = t.lp.rows[i].rhs;
    const double tol = 1e-9 * (1 + std::fabs(b));
    if (t.lp.rows[i].relation != kGe) {
      EXPECT_LE(v, b + tol) << "row " << i;
    }
    if (t.lp.rows[i].relation != kLe) {
      EXPECT_GE(v, b - tol) << "row " << i;
    }
  }
  for (double v : x) EXPECT_GE(v, -1e-12);
  EXPECT_EQ(wb.engine().RunInExcel(1), 1);  // keep
  ExpectWorkbookConsistent();
}

// Product mix: the example workbook's model. Optimum Tables 0, Chairs 15, Desks 30, profit 1425.
TextbookCase ProductMix() {
  return {"ProductMix",
          {kMax, {20, 25, 35}, {{{4, 3, 5}, kLe, 200}, {{2, 2, 3}, kLe, 120}, {{1, 2, 1}, kLe, 60}}, {}},
          1425,
          {0, 15, 30}};
}

// Blending: 100 kg of feed from corn, soy and oats at 0.25, 0.45 and 0.30 a kg, at least 20 kg of
// protein and at most 5 kg of fibre. Optimum 50, 25, 25 kg at cost 31.25.
TextbookCase Blending() {
  return {"Blending",
          {kMin,
           {0.25, 0.45, 0.30},
           {{{1, 1, 1}, kEq, 100}, {{0.10, 0.40, 0.20}, kGe, 20}, {{0.02, 0.06, 0.10}, kLe, 5}},
           {}},
          31.25,
          {50, 25, 25}};
}

// Transportation: three sources (15, 25, 10), four destinations (5, 15, 15, 15), every supply and
// demand an equality row. The textbook's optimum costs 435 (GLPK agrees); the point is unique.
TextbookCase Transportation() {
  const double cost[3][4] = {{10, 2, 20, 11}, {12, 7, 9, 20}, {4, 14, 16, 18}};
  const double supply[3] = {15, 25, 10}, demand[4] = {5, 15, 15, 15};
  Lp lp{kMin, {}, {}, {}};
  for (auto& r : cost)
    for (double v : r) lp.c.push_back(v);
  for (int i = 0; i < 3; ++i) {
    std::vector<double> a(12, 0);
    for (int j = 0; j < 4; ++j) a[4 * i + j] = 1;
    lp.rows.push_back({a, kEq, supply[i]});
  }
  for (int j = 0; j < 4; ++j) {
    std::vector<double> a(12, 0);
    for (int i = 0; i < 3; ++i) a[4 * i + j] = 1;
    lp.rows.push_back({a, kEq, demand[j]});
  }
  return {"Transportation", lp, 435, {0, 5, 0, 10, 0, 10, 15, 0, 5, 0, 0, 5}};
}

// Diet (Chvatal): oatmeal, chicken, eggs, milk, cherry pie, pork with beans; at least 2000 kcal, 55 g
// protein and 800 mg calcium, each food limited in servings (upper bounds on the variable cells).
// Optimum 4 oatmeal, 4.5 milk, 2 pie: 92.5 cents.
TextbookCase Diet() {
  Lp lp{kMin,
        {3, 24, 13, 9, 20, 19},
        {{{110, 205, 160, 160, 420, 260}, kGe, 2000},
         {{4, 32, 13, 8, 4, 14}, kGe, 55},
         {{2, 12, 54, 285, 22, 80}, kGe, 800}},
        {}};
  const double servings[6] = {4, 3, 2, 8, 2, 2};
  for (int j = 0; j < 6; ++j) lp.bounds.push_back({j, kLe, servings[j]});
  return {"Diet", lp, 92.5, {4, 0, 0, 4.5, 2, 0}};
}

// Equality rows only: x + y + z = 10, x - y = 2, y - z = 1, minimise x: the point is forced,
// x = 5, y = 3, z = 2.
TextbookCase Equalities() {
  return {"EqualityRows",
          {kMin, {1, 0, 0}, {{{1, 1, 1}, kEq, 10}, {{1, -1, 0}, kEq, 2}, {{0, 1, -1}, kEq, 1}}, {}},
          5,
          {5, 3, 2}};
}

// Beale's example, which cycles under the textbook pivoting rule without a guard against it:
//   min -3/4 a + 20 b - 1/2 c + 6 d  s.t.  1/4 a - 8 b - c + 9 d <= 0,  1/2 a - 12 b - 1/2 c + 3 d <= 0,
//   c <= 1. Optimum -5/4 at a = 1, b = 0, c = 1, d = 0: the duals (0, 3/2, 5/4) price b and d at
//   20 - 18 = 2 and 6 + 9/2 = 21/2, both positive.
TextbookCase Beale() {
  return {"BealeCycling",
          {kMin,
           {-0.75, 20, -0.5, 6},
           {{{0.25, -8, -1, 9}, kLe, 0}, {{0.5, -12, -0.5, 3}, kLe, 0}, {{0, 0, 1, 0}, kLe, 1}},
           {}},
          -1.25,
          {1, 0, 1, 0}};
}

// The product mix with its rows in very different units (wood in millionths, finishing in
// millions of hours): the same plan, the same profit.
TextbookCase BadlyScaledProductMix() {
  return {"BadlyScaledProductMix",
          {kMax,
           {20, 25, 35},
           {{{4e6, 3e6, 5e6}, kLe, 200e6}, {{2, 2, 3}, kLe, 120}, {{1e-6, 2e-6, 1e-6}, kLe, 60e-6}},
           {}},
          1425,
          {0, 15, 30}};
}

INSTANTIATE_TEST_SUITE_P(Textbook, TextbookLp,
                         ::testing::Values(ProductMix(), Blending(), Transportation(), Diet(), Equalities(), Beale(),
                                           BadlyScaledProductMix()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- models without an optimum ----

TEST_F(RoadLp, InfeasibleModelAnswersFiveAndRestoresTheCells) {
  // x + y <= 1 and x + y >= 2.
  sheet.Write({kMax, {1, 1}, {{{1, 1}, kLe, 1}, {{1, 1}, kGe, 2}}, {}});
  wb.Number(L"B2", 0.25);
  EXPECT_EQ(Solve(), 5) << Note();
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 0.25);
  EXPECT_EQ(wb.Value(L"A1"), 0.25);
  ExpectWorkbookConsistent();
}

// Models of the feasibility table (rows that miss each other by a gap, or leave it as room, at right
// sides up to 1e9) under the precision users often set, 1e-6: the user's result is GLPK's verdict,
// 5 for every miss however small beside the right side, 0 with a feasible point in the cells.
TEST_F(RoadLp, LargeRightSidesGetGlpksVerdict) {
  const auto models = feasibility_table::Load(AMBREL_SIMPLEX_TEST_DIR "/feasibility_table.tsv");
  ASSERT_EQ(models.size(), 700u);
  const char* chosen[] = {"eq_le_b100000000.0_miss10.0", "eq_le_b100000000.0_room10.0",
                          "sum_b1000000000.0_miss0.001", "sum_b1000000000.0_room0.001",
                          "range_b1000000.0_miss1.0",    "range_b1000000.0_room1.0",
                          "bound_b10000.0_miss0.001",    "bound_b10000.0_room0.001",
                          "ge_le_b1000000000.0_miss1000.0"};
  for (const char* name : chosen) {
    SCOPED_TRACE(name);
    const feasibility_table::Model* model = nullptr;
    for (const auto& m : models)
      if (m.name == name) model = &m;
    ASSERT_NE(model, nullptr);
    // Rows as the modeller writes them: a ranged row is two constraints; a variable bound is a
    // constraint on the variable's cell.
    Lp lp{kMin, model->c, {}, {}};
    for (const auto& r : model->rows) {
      if (r.lower == r.upper) {
        lp.rows.push_back({r.a, kEq, r.upper});
        continue;
      }
      if (r.lower > -kInf) lp.rows.push_back({r.a, kGe, r.lower});
      if (r.upper < kInf) lp.rows.push_back({r.a, kLe, r.upper});
    }
    for (size_t j = 0; j < model->c.size(); ++j) {
      if (model->lower[j] != 0) lp.assumeNonNegative = false;
      if (model->lower[j] > -kInf && model->lower[j] != 0) lp.bounds.push_back({static_cast<int>(j), kGe, model->lower[j]});
      if (model->upper[j] < kInf) lp.bounds.push_back({static_cast<int>(j), kLe, model->upper[j]});
    }
    sheet.Write(lp);
    wb.Name(L"solver_pre", L"=0.000001");
    const int result = Solve();
    if (!model->feasible) {
      EXPECT_EQ(result, 5) << Note();
      EXPECT_EQ(wb.engine().RunInExcel(2), 1);
      continue;
    }
    ASSERT_EQ(result, 0) << Note();
    EXPECT_NEAR(wb.Value(L"A1"), model->objective, 1e-9 * (1 + std::fabs(model->objective)));
    const std::vector<double> x = sheet.Point();
    for (size_t i = 0; i < lp.rows.size(); ++i) {
      const double v = wb.Value(sheet.RowCell(static_cast<int>(i)).c_str()), b = lp.rows[i].rhs;
      if (lp.rows[i].relation != kGe) {
        EXPECT_LE(v, b + 1e-6) << "row " << i;
      }
      if (lp.rows[i].relation != kLe) {
        EXPECT_GE(v, b - 1e-6) << "row " << i;
      }
    }
    EXPECT_EQ(wb.engine().RunInExcel(1), 1);
  }
  ExpectWorkbookConsistent();
}

// The model a user met: x = 1e8 and x <= 1e8 - 50 under the precision 1e-6 came back as solved at
// x = 1e8. It has no feasible point: result 5, and the cell keeps its value.
TEST_F(RoadLp, AMissOfFiftyAtAHundredMillionIsInfeasible) {
  sheet.Write({kMin, {1}, {{{1}, kEq, 1e8}, {{1}, kLe, 1e8 - 50}}, {}});
  wb.Name(L"solver_pre", L"=0.000001");
  EXPECT_EQ(Solve(), 5) << Note();
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 0);
  ExpectWorkbookConsistent();
}

TEST_F(RoadLp, UnboundedModelAnswersFour) {
  // max x + y with x - y <= 1: y grows without limit.
  sheet.Write({kMax, {1, 1}, {{{1, -1}, kLe, 1}}, {}});
  EXPECT_EQ(Solve(), 4) << Note();
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 0);
  ExpectWorkbookConsistent();
}

TEST_F(RoadLp, NonlinearCellUnderTheSimplexEngineAnswersSeven) {
  // A product of two variables in a constraint row, and in the objective.
  sheet.Write({kMax, {1, 1}, {{{1, 1}, kLe, 4}}, {}});
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  wb.Formula(sheet.RowCell(0).c_str(), L"=B2*C2");
  EXPECT_EQ(Solve(), 7) << Note();
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 1);
  sheet.Write({kMax, {1, 1}, {{{1, 1}, kLe, 4}}, {}});
  wb.Formula(L"A1", L"=SUMPRODUCT($B$2:$C$2,B3:C3)+B2^3");
  EXPECT_EQ(Solve(), 7) << Note();
  ExpectWorkbookConsistent();
}

// ---- free rows ----

// A row whose only right side is +1e30 (<=) or -1e30 (>=) has both bounds infinite: it is free and
// constrains nothing. Taking it for an equality with right side 0 would force x + y = 0.
TEST_F(RoadLp, RowsWithAnInfiniteRightSideAreFree) {
  for (auto [relation, rhs] : {std::pair{kLe, kInf}, std::pair{kGe, -kInf}}) {
    SCOPED_TRACE(relation == kLe ? "<= 1e30" : ">= -1e30");
    sheet.Write({kMax, {3, 5}, {{{1, 0}, kLe, 4}, {{0, 2}, kLe, 12}, {{3, 2}, kLe, 18}, {{1, 1}, relation, rhs}}, {}});
    ASSERT_EQ(Solve(), 0) << Note();
    EXPECT_NEAR(wb.Value(L"A1"), 36, 1e-9);
    EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-9);
    EXPECT_NEAR(wb.Value(L"C2"), 6, 1e-9);
  }
}

TEST_F(RoadLp, AModelOfFreeRowsOnlyIsBoundedByItsVariables) {
  // max x + 2y with 0 <= x <= 3, 0 <= y <= 4 and a free row: 11.
  sheet.Write({kMax, {1, 2}, {{{1, -1}, kLe, kInf}}, {{0, kLe, 3}, {1, kLe, 4}}});
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), 11, 1e-9);
}

// ---- lower bounds and the assume-non-negative option ----

struct BoundCase {
  const char* name;
  Lp lp;
  double optimum;
  std::vector<double> point;
};

class LowerBounds : public RoadLp, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(LowerBounds, ReachTheBoundedOptimum) {
  const BoundCase& t = GetParam();
  sheet.Write(t.lp);
  wb.Number(L"B2", 7);  // a start point away from the answer
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), t.optimum, 1e-9);
  const std::vector<double> x = sheet.Point();
  for (size_t j = 0; j < t.point.size(); ++j) EXPECT_NEAR(x[j], t.point[j], 1e-9) << "variable " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Road, LowerBounds,
    ::testing::Values(
        // min 2x + y, x >= -5, y >= -3, x + y >= -6: x = -5, y = -1, -11 (y's bound is not binding).
        BoundCase{
            "NegativeBounds", {kMin, {2, 1}, {{{1, 1}, kGe, -6}}, {{0, kGe, -5}, {1, kGe, -3}}, false}, -11, {-5, -1}},
        // An explicit negative bound holds also when variables are assumed non-negative.
        BoundCase{"NegativeBoundUnderAssumeNonNegative", {kMin, {1}, {}, {{0, kGe, -5}}, true}, -5, {-5}},
        // Without a bound of its own, min x over x >= -4 (a row): 0 when variables are assumed
        // non-negative, -4 when not.
        BoundCase{"FreeVariableAssumedNonNegative", {kMin, {1}, {{{1}, kGe, -4}}, {}, true}, 0, {0}},
        BoundCase{"FreeVariable", {kMin, {1}, {{{1}, kGe, -4}}, {}, false}, -4, {-4}},
        // A variable fixed by equal bounds, and one boxed: max x + y with x = -2 and -1 <= y <= 3.
        BoundCase{"FixedAndBoxed", {kMax, {1, 1}, {}, {{0, kEq, -2}, {1, kGe, -1}, {1, kLe, 3}}, false}, 1, {-2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoadLp, AFreeVariableWithoutAssumptionCanBeUnbounded) {
  // min x with nothing below x.
  sheet.Write({kMin, {1}, {{{1}, kLe, 4}}, {}, false});
  EXPECT_EQ(Solve(), 4) << Note();
}

// ---- quadratic objectives ----

TEST_F(RoadLp, ConvexQuadraticReachesTheAnalyticOptimum) {
  // min (x-3)^2: x = 3.
  sheet.Write({kMin, {0}, {}, {}});
  wb.Formula(L"A1", L"=(B2-3)^2");
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"B2"), 3, 1e-7);
  EXPECT_NEAR(wb.Value(L"A1"), 0, 1e-12);
}

TEST_F(RoadLp, ConstrainedQuadraticReachesTheProjection) {
  // min (x-1)^2 + (y-2)^2 with x + y <= 2: the projection of (1, 2), x = 0.5, y = 1.5, value 0.5.
  sheet.Write({kMin, {0, 0}, {{{1, 1}, kLe, 2}}, {}});
  wb.Formula(L"A1", L"=(B2-1)^2+(C2-2)^2");
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"B2"), 0.5, 1e-7);
  EXPECT_NEAR(wb.Value(L"C2"), 1.5, 1e-7);
  EXPECT_NEAR(wb.Value(L"A1"), 0.5, 1e-9);
}

TEST_F(RoadLp, MaximisedConcaveQuadraticReachesItsPeak) {
  // max 10x - x^2 with x <= 8: x = 5, value 25.
  sheet.Write({kMax, {0}, {{{1}, kLe, 8}}, {}});
  wb.Formula(L"A1", L"=10*B2-B2^2");
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"B2"), 5, 1e-7);
  EXPECT_NEAR(wb.Value(L"A1"), 25, 1e-9);
}

// The break key during the decomposition that gives a quadratic solution's multipliers: min
// (x-1)^2 + (y-2)^2 with x + y <= 2 written twice (once doubled), so both rows are active at
// (0.5, 1.5) and the multipliers need the singular value decomposition, which polls the break key
// once per column and once per singular value, after every other poll of the run. A press at any of
// those four polls ends the run with result 6, "Solver stopped at user's request".
int g_breakPolls = 0, g_breakAt = -1;
bool CountingBreakPoll() { return ++g_breakPolls == g_breakAt; }

TEST_F(RoadLp, BreakKeyDuringTheMultipliersDecompositionStopsWithSix) {
  sheet.Write({kMin, {0, 0}, {{{1, 1}, kLe, 2}, {{2, 2}, kLe, 4}}, {}});
  wb.Formula(L"A1", L"=(B2-1)^2+(C2-2)^2");
  sheet::capi::SetBreakKeyPoll(wb.app(), &CountingBreakPoll);
  g_breakPolls = 0;
  g_breakAt = -1;
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"B2"), 0.5, 1e-7);
  const int polls = g_breakPolls;
  for (int at = polls - 3; at <= polls; ++at) {
    wb.Number(L"B2", 0);
    wb.Number(L"C2", 0);
    g_breakPolls = 0;
    g_breakAt = at;
    EXPECT_EQ(Solve(), 6) << at << " of " << polls << ": " << Note();
  }
  sheet::capi::SetBreakKeyPoll(wb.app(), nullptr);
  EXPECT_EQ(wb.app().calculation(), sheet::CalculationMode::Automatic);
}

// ---- sensitivity ----

struct SensitivityCase {
  const char* name;
  Lp lp;
  double objective;
  std::vector<double> point, reducedCost, cost, costUp, costDown;  // per variable
  std::vector<double> rowValue, dual, rhs, rhsUp, rhsDown;         // per row
};

class Sensitivity : public RoadLp, public ::testing::WithParamInterface<SensitivityCase> {};

// The records the engine leaves for the Sensitivity report: first record (point, reduced costs,
// row values, shadow prices), second record (cost ranging, right-side ranging). 1e30 is unlimited.
TEST_P(Sensitivity, MatchesTheHandComputedRanging) {
  const SensitivityCase& t = GetParam();
  sheet.Write(t.lp);
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), t.objective, 1e-9);
  const ReportRecord* r = Report();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code1, 3);
  EXPECT_EQ(r->code2, 1);
  ASSERT_EQ(r->hasFirst, 1);
  ASSERT_EQ(r->hasSecond, 1);
  const int n = static_cast<int>(t.point.size()), m = static_cast<int>(t.rowValue.size());
  ASSERT_EQ(r->n, n);
  ASSERT_EQ(r->m, m);
  ASSERT_EQ(r->p, n);
  ASSERT_EQ(r->q, m);
  auto near = [](double actual, double expected) {
    if (expected >= kInf) {
      EXPECT_GE(actual, kInf);
    } else {
      EXPECT_NEAR(actual, expected, 1e-9 * (1 + std::fabs(expected)));
    }
  };
  for (int j = 0; j < n; ++j) {
    SCOPED_TRACE(testing::Message() << "variable " << j);
    near(r->point[j], t.point[j]);
    near(r->variableValues[j], t.reducedCost[j]);
    near(r->perVariable[0][j], t.cost[j]);
    near(r->perVariable[1][j], t.costUp[j]);
    near(r->perVariable[2][j], t.costDown[j]);
  }
  for (int i = 0; i < m; ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    near(r->rowValues[i], t.rowValue[i]);
    near(r->rowExtra[i], t.dual[i]);
    near(r->perRow[0][i], t.rhs[i]);
    near(r->perRow[1][i], t.rhsUp[i]);
    near(r->perRow[2][i], t.rhsDown[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Road, Sensitivity,
    ::testing::Values(
        // The textbook glass-works model with a third product w that does not pay:
        //   max 3x + 5y + 2w   s.t.  x <= 4,  2y + w <= 12,  3x + 2y + w <= 18,  x, y, w >= 0.
        // Optimum x = 2, y = 6, w = 0, profit 36, basis {x, y, slack 1}. By hand (and GLPK's ranging):
        //   duals (0, 1.5, 1); reduced cost of w = 2 - 1.5 - 1 = -0.5;
        //   cost of x ranges over [0, 7.5] (w's reduced cost does not depend on it): +4.5 / -3;
        //   cost of y over [4, inf): w enters at c_y = 4, since w's reduced cost is 2 - c_y / 2;
        //   cost of w up to 2.5; right sides: b1 in [2, inf), b2 in [6, 18], b3 in [12, 24].
        SensitivityCase{"GlassWorks",
                        {kMax, {3, 5, 2}, {{{1, 0, 0}, kLe, 4}, {{0, 2, 1}, kLe, 12}, {{3, 2, 1}, kLe, 18}}, {}},
                        36,
                        {2, 6, 0},
                        {0, 0, -0.5},
                        {3, 5, 2},
                        {4.5, kInf, 0.5},
                        {3, 1, kInf},
                        {2, 12, 18},
                        {0, 1.5, 1},
                        {4, 12, 18},
                        {kInf, 6, 6},
                        {2, 6, 6}},
        // The same model minimised in its negated form: the same point, shadow prices and reduced
        // costs of a minimisation (-1.5, -1; w +0.5), and the cost ranges' sides swapped.
        SensitivityCase{"GlassWorksMinimised",
                        {kMin, {-3, -5, -2}, {{{1, 0, 0}, kLe, 4}, {{0, 2, 1}, kLe, 12}, {{3, 2, 1}, kLe, 18}}, {}},
                        -36,
                        {2, 6, 0},
                        {0, 0, 0.5},
                        {-3, -5, -2},
                        {3, 1, kInf},
                        {4.5, kInf, 0.5},
                        {2, 12, 18},
                        {0, -1.5, -1},
                        {4, 12, 18},
                        {kInf, 6, 6},
                        {2, 6, 6}},
        // Blending (an equality, a >= and a <= row, all binding; c, s, o all basic). The duals solve
        // y1 + 0.1 y2 + 0.02 y3 = 0.25, y1 + 0.4 y2 + 0.06 y3 = 0.45, y1 + 0.2 y2 + 0.1 y3 = 0.30:
        // y = (0.185, 0.7, -0.25). Right sides keep the basis while x = B^-1 b >= 0: total in
        // [64.2857, 183.333], protein in [13.75, 32.5], fibre in [3.3333, 10]; costs keep it while
        // the reduced costs of the three slacks keep their signs: c in [0.225, 0.6], s in [0.4, inf),
        // o in (-inf, 0.31667]. GLPK's ranging report agrees.
        SensitivityCase{"Blending",
                        Blending().lp,
                        31.25,
                        {50, 25, 25},
                        {0, 0, 0},
                        {0.25, 0.45, 0.30},
                        {0.35, kInf, 0.30 / 18},
                        {0.025, 0.05, kInf},
                        {100, 20, 5},
                        {0.185, 0.7, -0.25},
                        {100, 20, 5},
                        {250.0 / 3, 12.5, 5},
                        {250.0 / 7, 6.25, 5.0 / 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- bad input ----

struct BadCase {
  const char* name;
  std::function<void(SolveWorkbook&, LpSheet&)> spoil;
  int result;
};

class BadInput : public RoadLp, public ::testing::WithParamInterface<BadCase> {};

// The bad model answers its code; restoring gives the cells their values back and leaves the
// formulas and the calculation mode as they were.
TEST_P(BadInput, AnswersItsCodeAndLeavesTheWorkbookConsistent) {
  sheet.Write({kMax, {3, 5}, {{{1, 0}, kLe, 4}, {{0, 2}, kLe, 12}, {{3, 2}, kLe, 18}}, {}});
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  GetParam().spoil(wb, sheet);
  const std::wstring before = wb.Text(sheet.RowCell(2).c_str());
  EXPECT_EQ(Solve(), GetParam().result) << Note();
  wb.engine().RunInExcel(2);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 1);
  EXPECT_EQ(wb.Text(sheet.RowCell(2).c_str()), before);
  ExpectWorkbookConsistent();
  // Mended, the same workbook solves.
  sheet.Write({kMax, {3, 5}, {{{1, 0}, kLe, 4}, {{0, 2}, kLe, 12}, {{3, 2}, kLe, 18}}, {}});
  EXPECT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), 36, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Road, BadInput,
    ::testing::Values(
        // An error value in a model cell: the message names the cell (12, as the interpreter names it).
        BadCase{"ErrorValueInACoefficient", [](SolveWorkbook& wb, LpSheet&) { wb.Formula(L"B7", L"=1/0"); }, 12},
        BadCase{"ErrorValueInAnObjectiveCoefficient", [](SolveWorkbook& wb, LpSheet&) { wb.Formula(L"C3", L"=NA()"); },
                12},
        BadCase{"ErrorValueInARightSide",
                [](SolveWorkbook& wb, LpSheet& s) { wb.Formula(s.RhsCell(1).c_str(), L"=1/0"); }, 12},
        BadCase{"ContradictoryBounds",
                [](SolveWorkbook& wb, LpSheet& s) {
                  s.Constraint(4, L"=Model!$B$2", kGe, L"=5");
                  s.Constraint(5, L"=Model!$B$2", kLe, L"=3");
                  wb.Name(L"solver_num", L"=5");
                },
                20},
        BadCase{"VariableRangeMissing", [](SolveWorkbook& wb, LpSheet&) { wb.Unname(L"solver_adj"); }, 13},
        BadCase{"VariableRangeEmptyText", [](SolveWorkbook& wb, LpSheet&) { wb.Name(L"solver_adj", L"=\"\""); }, 13},
        BadCase{"VariableRangeOfDeletedCells", [](SolveWorkbook& wb, LpSheet&) { wb.Name(L"solver_adj", L"=#REF!"); },
                13}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank variable cells are variables starting at 0: a block of empty cells is solved, not refused.
TEST_F(RoadLp, BlankVariableCellsStartAtZero) {
  sheet.Write(ProductMix().lp);
  for (int j = 0; j < 3; ++j) wb.Clear(sheet.VariableCell(j).c_str());
  ASSERT_EQ(Solve(), 0) << Note();
  EXPECT_NEAR(wb.Value(L"A1"), 1425, 1e-9);
}

// ---- size ----

// The direct Solve road installs no begin-of-solve check: a model over the engine's 200 variables
// reaches the engine, which refuses it as too large (8) and leaves the cells alone.
TEST_F(RoadLp, OverTheVariableLimitTheDirectRoadAnswersEight) {
  Lp lp{kMax, std::vector<double>(201, 1), {{std::vector<double>(201, 1), kLe, 10}}, {}};
  sheet.Write(lp);
  wb.Number(L"B2", 0.5);
  EXPECT_EQ(Solve(), 8) << Note();
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 0.5);
  ExpectWorkbookConsistent();
}

}  // namespace
}  // namespace roadlp
