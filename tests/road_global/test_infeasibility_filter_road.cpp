// The infeasibility filter through the whole road: small infeasible LPs written in hidden names,
// Solve actions 4 and 5 with the built-in simplex engine, and the set the report record shows
// checked independently by Fourier-Motzkin elimination: the set is infeasible and dropping any one
// member makes the rest feasible.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solve/result_records.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

constexpr double kInf = 1e30;

// a . x <= b
struct Inequality {
  std::vector<double> a;
  double b;
};

// Fourier-Motzkin elimination of every variable; feasible when no constant row 0 <= b is broken.
bool Feasible(std::vector<Inequality> rows, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    std::vector<Inequality> pos, neg, next;
    for (Inequality& q : rows) {
      const double c = q.a[k];
      if (std::fabs(c) <= 1e-12) {
        next.push_back(q);
        continue;
      }
      for (double& v : q.a) v /= std::fabs(c);
      q.b /= std::fabs(c);
      (c > 0 ? pos : neg).push_back(q);
    }
    for (const Inequality& p : pos)
      for (const Inequality& q : neg) {
        Inequality r{std::vector<double>(n), p.b + q.b};
        for (size_t j = 0; j < n; ++j) r.a[j] = p.a[j] + q.a[j];
        r.a[k] = 0;
        next.push_back(r);
      }
    rows = std::move(next);
  }
  for (const Inequality& q : rows)
    if (q.b < -1e-9) return false;
  return true;
}

struct Row {
  std::vector<double> a;
  int relation;  // 1 <=, 2 =, 3 >=
  double rhs;
};

struct Bound {
  int variable;
  int relation;  // 1 upper, 3 lower
  double value;
};

struct LpCase {
  const char* name;
  size_t variables;
  std::vector<Row> rows;
  std::vector<Bound> bounds;
  bool nonNegative;                   // solver_neg 1: lower bound 0 where none is given
  bool objective;                     // a model with an objective (else none)
  std::vector<int> setWithoutBounds;  // rows of the set action 5 must find (empty: not fixed)
};

void AddRow(std::vector<Inequality>& out, const Row& r) {
  if (r.relation == 1 || r.relation == 2) out.push_back({r.a, r.rhs});
  if (r.relation == 3 || r.relation == 2) {
    Inequality q{r.a, -r.rhs};
    for (double& v : q.a) v = -v;
    out.push_back(q);
  }
}

// Variable bounds as inequalities (infinite ones dropped); `skip` leaves one out (2 j lower, 2 j + 1 upper).
void AddBounds(std::vector<Inequality>& out, const std::vector<double>& lower, const std::vector<double>& upper,
               int skip = -1) {
  const size_t n = lower.size();
  for (size_t j = 0; j < n; ++j) {
    if (lower[j] > -kInf && skip != static_cast<int>(2 * j)) {
      Inequality q{std::vector<double>(n), -lower[j]};
      q.a[j] = -1;
      out.push_back(q);
    }
    if (upper[j] < kInf && skip != static_cast<int>(2 * j + 1)) {
      Inequality q{std::vector<double>(n), upper[j]};
      q.a[j] = 1;
      out.push_back(q);
    }
  }
}

const wchar_t* kVariableCells[] = {L"B2", L"C2", L"D2"};
const wchar_t* kColumns = L"BCD";

std::wstring Number(double v) {
  return std::to_wstring(v);
}

std::wstring RowFormula(const Row& r) {
  std::wstring f = L"=0";
  for (size_t j = 0; j < r.a.size(); ++j)
    if (r.a[j] != 0) f += L"+(" + Number(r.a[j]) + L")*" + std::wstring(1, kColumns[j]) + L"2";
  return f;
}

const std::vector<LpCase>& Cases() {
  static const std::vector<LpCase> cases = {
      // x <= 1 and x >= 2 conflict; x + y <= 10 is independent.
      {"TwoConflictingRowsAndAnIndependentOne",
       2,
       {{{1, 0}, 1, 1}, {{1, 0}, 3, 2}, {{1, 1}, 1, 10}},
       {},
       false,
       true,
       {0, 1}},
      // The same without an objective: the slack mode adds the objective row.
      {"NoObjective", 2, {{{1, 0}, 1, 1}, {{1, 1}, 1, 10}, {{1, 0}, 3, 2}}, {}, false, false, {0, 2}},
      // x + y >= 5 cannot hold with x <= 2 and y <= 2; x - y >= 1 and x + 2y <= 100 are not needed.
      {"RowAgainstBounds",
       2,
       {{{1, 1}, 3, 5}, {{1, -1}, 3, 1}, {{1, 2}, 1, 100}},
       {{0, 1, 2}, {1, 1, 2}},
       false,
       true,
       {0}},
      // Equalities: x + y = 4, x - y = 0 and x = 3 only together.
      {"ThreeEqualities", 2, {{{1, 1}, 2, 4}, {{1, -1}, 2, 0}, {{1, 0}, 2, 3}}, {}, false, true, {0, 1, 2}},
      // Pairwise sums at most 1 against a total of at least 2, over non-negative variables.
      {"PairwiseSumsAgainstTotal",
       3,
       {{{1, 1, 0}, 1, 1}, {{0, 1, 1}, 1, 1}, {{1, 0, 1}, 1, 1}, {{1, 1, 1}, 3, 2}, {{1, 0, 0}, 3, 0.25}},
       {},
       true,
       true,
       {}},
      // Two separate conflicts: the filter reports one irreducible set.
      {"TwoSeparateConflicts",
       3,
       {{{1, 0, 0}, 1, 1}, {{1, 0, 0}, 3, 3}, {{0, 1, 1}, 1, 2}, {{0, 1, 1}, 3, 5}, {{1, 1, 1}, 1, 50}},
       {{2, 3, -10}},
       false,
       true,
       {}},
  };
  return cases;
}

class FilterRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  void Constraint(int n, const std::wstring& lhs, int relation, double rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), L"=" + Number(rhs));
  }
  // Variables in B2:D2 (start values 1, 2, 3), rows in F2, F3, ..., bounds as constraints on the
  // variable cells after the rows.
  void Model(const LpCase& c) {
    for (size_t j = 0; j < c.variables; ++j) wb.Number(kVariableCells[j], static_cast<double>(j + 1));
    int n = 0;
    for (const Row& r : c.rows) {
      const std::wstring cell = L"F" + std::to_wstring(n + 2);
      wb.Formula(cell.c_str(), RowFormula(r).c_str());
      ++n;
      Constraint(n, L"=Model!$F$" + std::to_wstring(n + 1), r.relation, r.rhs);
    }
    for (const Bound& b : c.bounds) {
      ++n;
      Constraint(n, std::wstring(L"=Model!$") + kColumns[b.variable] + L"$2", b.relation, b.value);
    }
    wb.Name(L"solver_adj", std::wstring(L"=Model!$B$2:$") + kColumns[c.variables - 1] + L"$2");
    if (c.objective) {
      wb.Formula(L"H1", L"=B2+C2");
      wb.Name(L"solver_opt", L"=Model!$H$1");
      wb.Name(L"solver_typ", L"=2");
    }
    wb.Name(L"solver_eng", L"=2");
    wb.Name(L"solver_lin", L"=1");
    wb.Name(L"solver_neg", c.nonNegative ? L"=1" : L"=2");
    wb.Name(L"solver_tim", L"=20");
    wb.Name(L"solver_num", L"=" + std::to_wstring(n));
  }
  // The model's own bounds of each variable.
  static void ModelBounds(const LpCase& c, std::vector<double>& lower, std::vector<double>& upper) {
    lower.assign(c.variables, c.nonNegative ? 0.0 : -kInf);
    upper.assign(c.variables, kInf);
    for (const Bound& b : c.bounds) {
      if (b.relation == 1) upper[static_cast<size_t>(b.variable)] = b.value;
      if (b.relation == 3) lower[static_cast<size_t>(b.variable)] = b.value;
    }
  }
  int Run(int action) { return wb.engine().RunInExcel(action); }
  const ReportRecord* Report() { return static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer()); }

  SolveWorkbook wb;
};

class FilterRoadCases : public FilterRoad, public ::testing::WithParamInterface<std::tuple<size_t, int>> {};

TEST_P(FilterRoadCases, FindsAnIrreducibleInfeasibleSetAndLeavesTheModel) {
  const LpCase& c = Cases()[std::get<0>(GetParam())];
  const int action = std::get<1>(GetParam());
  Model(c);
  const std::wstring numBefore = wb.RefersTo(L"solver_num"), rhsBefore = wb.RefersTo(L"solver_rhs1");
  ASSERT_EQ(Run(action), 0) << std::string(wb.engine().RunNote().begin(), wb.engine().RunNote().end());

  const ReportRecord* rec = Report();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->code1, action == 4 ? 4 : 5);
  ASSERT_EQ(rec->n, static_cast<int32_t>(c.variables));
  ASSERT_EQ(rec->m, static_cast<int32_t>(c.rows.size()));
  ASSERT_NE(rec->rowExtra, nullptr);
  ASSERT_NE(rec->lower, nullptr);
  ASSERT_NE(rec->upper, nullptr);
  std::vector<int> set;
  for (int i = 0; i < rec->m; ++i) {
    EXPECT_TRUE(rec->rowExtra[i] == 0.0 || rec->rowExtra[i] == 1.0) << i;
    if (rec->rowExtra[i] == 1.0) set.push_back(i);
  }
  std::vector<double> modelLower, modelUpper;
  ModelBounds(c, modelLower, modelUpper);
  std::vector<double> lower(rec->lower, rec->lower + rec->n), upper(rec->upper, rec->upper + rec->n);
  for (size_t j = 0; j < c.variables; ++j) {
    if (action == 5) {
      // Action 5 keeps every variable bound.
      EXPECT_EQ(lower[j], modelLower[j]) << j;
      EXPECT_EQ(upper[j], modelUpper[j]) << j;
    } else {
      // Action 4 only removes bounds.
      EXPECT_TRUE(lower[j] == modelLower[j] || lower[j] <= -kInf) << j;
      EXPECT_TRUE(upper[j] == modelUpper[j] || upper[j] >= kInf) << j;
    }
    // The bound codes the report shows: 3 lower only, 2 both, 1 upper only, 0 none.
    const bool lo = lower[j] > -kInf, up = upper[j] < kInf;
    EXPECT_EQ(rec->variableValues[j], lo ? (up ? 2 : 3) : (up ? 1 : 0)) << j;
  }
  if (action == 5 && !c.setWithoutBounds.empty()) {
    EXPECT_EQ(set, c.setWithoutBounds);
  }

  auto system = [&](int skipRow, int skipBound) {
    std::vector<Inequality> rows;
    for (int i : set)
      if (i != skipRow) AddRow(rows, c.rows[static_cast<size_t>(i)]);
    AddBounds(rows, lower, upper, skipBound);
    return rows;
  };
  EXPECT_FALSE(Feasible(system(-1, -1), c.variables)) << "the set is not infeasible";
  for (int i : set) EXPECT_TRUE(Feasible(system(i, -1), c.variables)) << "row " << i << " is not needed";
  if (action == 4) {
    for (size_t j = 0; j < c.variables; ++j) {
      if (lower[j] > -kInf) {
        EXPECT_TRUE(Feasible(system(-1, static_cast<int>(2 * j)), c.variables)) << "lower " << j;
      }
      if (upper[j] < kInf) {
        EXPECT_TRUE(Feasible(system(-1, static_cast<int>(2 * j + 1)), c.variables)) << "upper " << j;
      }
    }
  }
  // The model is left as it was: cells, rows and names.
  for (size_t j = 0; j < c.variables; ++j) EXPECT_EQ(wb.Value(kVariableCells[j]), static_cast<double>(j + 1)) << j;
  EXPECT_EQ(wb.RefersTo(L"solver_num"), numBefore);
  EXPECT_EQ(wb.RefersTo(L"solver_rhs1"), rhsBefore);
  // A plain solve afterwards is not in slack mode: the model is reported infeasible.
  EXPECT_EQ(Run(0), 5);
}

INSTANTIATE_TEST_SUITE_P(Lps, FilterRoadCases,
                         ::testing::Combine(::testing::Range<size_t>(0, 6), ::testing::Values(4, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, int>>& info) {
                           return std::string(Cases()[std::get<0>(info.param)].name) + "_Action" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST_F(FilterRoad, ActionFourPutsTheNeededBoundsInTheSet) {
  Model(Cases()[2]);  // x + y >= 5 against x <= 2 and y <= 2
  ASSERT_EQ(Run(4), 0);
  const ReportRecord* rec = Report();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->rowExtra[0], 1.0);
  EXPECT_EQ(rec->rowExtra[1], 0.0);
  EXPECT_EQ(rec->rowExtra[2], 0.0);
  EXPECT_EQ(rec->upper[0], 2);
  EXPECT_EQ(rec->upper[1], 2);
  EXPECT_EQ(rec->variableValues[0], 1);  // upper bound only
  EXPECT_EQ(rec->variableValues[1], 1);
}

TEST_F(FilterRoad, FeasibleModelEndsAtOnceWithAnEmptySet) {
  const LpCase feasible{"Feasible", 2, {{{1, 1}, 1, 4}, {{1, 0}, 3, 1}, {{1, -1}, 2, 0}}, {{1, 1, 3}}, true, true, {}};
  for (int action : {4, 5}) {
    Model(feasible);
    ASSERT_EQ(Run(action), 0) << action;
    const ReportRecord* rec = Report();
    ASSERT_NE(rec, nullptr);
    for (int i = 0; i < rec->m; ++i) EXPECT_EQ(rec->rowExtra[i], 0.0) << i;
    EXPECT_EQ(rec->upper[1], 3);  // no bound removed
    EXPECT_EQ(rec->lower[0], 0);
    EXPECT_EQ(wb.Value(L"B2"), 1);
    EXPECT_EQ(wb.Value(L"C2"), 2);
  }
  EXPECT_EQ(Run(0), 0);  // and it solves
}

TEST_F(FilterRoad, TheGrgEngineServesTheFilterToo) {
  Model(Cases()[0]);
  wb.Name(L"solver_eng", L"=1");
  wb.Name(L"solver_lin", L"=2");
  ASSERT_EQ(Run(5), 0);
  const ReportRecord* rec = Report();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->m, 3);
  EXPECT_EQ(rec->rowExtra[0], 1.0);
  EXPECT_EQ(rec->rowExtra[1], 1.0);
  EXPECT_EQ(rec->rowExtra[2], 0.0);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 2);
}

TEST_F(FilterRoad, AStopEndsTheFilterAndTheStartIsPutBack) {
  // Showing every iteration pauses at the first one; without a pause service the pause answers
  // Stop: "Solver stopped at user's request."
  Model(Cases()[3]);
  wb.Name(L"solver_sho", L"=1");
  EXPECT_EQ(Run(5), 6);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 2);
}

}  // namespace
}  // namespace solvetest
