// Integer, binary and alldifferent models solved end to end: the model in hidden names on the
// live stand-in workbook, Solve through RunInExcel with the built-in simplex engine under the
// host's branch and bound. Optima come from enumeration in the test (every 0/1 vector, every
// permutation) or from the textbook, checked by enumeration in the comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sheet/capi/host.h"
#include "solve/solve_context.h"
#include "solve_support/cell_text.h"
#include "solve_support/solve_workbook.h"
#include "win32/testing.h"

namespace roadint {
namespace {

using solvetest::SolveWorkbook;

enum Goal { kMax = 1, kMin = 2 };
enum Relation { kLe = 1, kEq = 2, kGe = 3, kInt = 4, kBin = 5, kDif = 6 };

using solvesupport::Abs;
using solvesupport::Cell;
using solvesupport::Column;
using solvesupport::Number;

struct Row {
  std::vector<double> a;
  Relation relation;
  double rhs;
};

// An integrality entry over the variables first..last (0-based, inclusive).
struct Kind {
  int first, last;
  Relation relation;  // kInt, kBin or kDif
};

struct Model {
  Goal goal;
  std::vector<double> c;
  std::vector<Row> rows;
  std::vector<Kind> kinds;
  std::vector<double> start;  // empty: zeros
};

// The sheet "Model": variables in row 2 from column B, costs in row 3 with the objective
// A1 = SUMPRODUCT(variables, costs), and from row 5 one row per constraint (coefficients, the
// row's SUMPRODUCT, its right side). Variables are non-negative (`solver_neg` 1).
class IntegerSheet {
 public:
  explicit IntegerSheet(SolveWorkbook& wb) : wb_(wb) {}

  static constexpr int kVarRow = 1, kCostRow = 2, kFirstRow = 4;

  std::wstring VariableCell(int j) const { return Cell(kVarRow, 1 + j); }
  std::wstring Range(int first, int last) const {
    return L"=Model!" + Abs(kVarRow, 1 + first) + L":" + Abs(kVarRow, 1 + last);
  }

  void Write(const Model& m) {
    n_ = static_cast<int>(m.c.size());
    for (int j = 0; j < n_; ++j) {
      wb_.Number(VariableCell(j).c_str(), m.start.empty() ? 0 : m.start[static_cast<size_t>(j)]);
      wb_.Number(Cell(kCostRow, 1 + j).c_str(), m.c[static_cast<size_t>(j)]);
    }
    const std::wstring vars = Abs(kVarRow, 1) + L":" + Abs(kVarRow, n_);
    wb_.Formula(L"A1", (L"=SUMPRODUCT(" + vars + L"," + Abs(kCostRow, 1) + L":" + Abs(kCostRow, n_) + L")").c_str());
    int entry = 0;
    for (size_t i = 0; i < m.rows.size(); ++i) {
      const int r = kFirstRow + static_cast<int>(i);
      for (int j = 0; j < n_; ++j) wb_.Number(Cell(r, 1 + j).c_str(), m.rows[i].a[static_cast<size_t>(j)]);
      wb_.Formula(Cell(r, 1 + n_).c_str(),
                  (L"=SUMPRODUCT(" + vars + L"," + Abs(r, 1) + L":" + Abs(r, n_) + L")").c_str());
      wb_.Number(Cell(r, 2 + n_).c_str(), m.rows[i].rhs);
      Constraint(++entry, L"=Model!" + Abs(r, 1 + n_), m.rows[i].relation, L"=Model!" + Abs(r, 2 + n_));
    }
    for (const Kind& k : m.kinds) Constraint(++entry, Range(k.first, k.last), k.relation, L"=0");
    wb_.Name(L"solver_adj", Range(0, n_ - 1));
    wb_.Name(L"solver_opt", L"=Model!$A$1");
    wb_.Name(L"solver_typ", L"=" + std::to_wstring(m.goal));
    wb_.Name(L"solver_neg", L"=1");
    wb_.Name(L"solver_lin", L"=1");
    wb_.Name(L"solver_eng", L"=2");
    wb_.Name(L"solver_num", L"=" + std::to_wstring(entry));
  }

  std::vector<double> Point() const {
    std::vector<double> x;
    for (int j = 0; j < n_; ++j) x.push_back(wb_.Value(VariableCell(j).c_str()));
    return x;
  }

 private:
  void Constraint(int n, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb_.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb_.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb_.Name(L"solver_rhs" + std::to_wstring(n), rhs);
  }
  SolveWorkbook& wb_;
  int n_ = 0;
};

double Dot(const std::vector<double>& a, const std::vector<double>& x) {
  double s = 0;
  for (size_t j = 0; j < a.size(); ++j) s += a[j] * x[j];
  return s;
}

bool Satisfies(const Model& m, const std::vector<double>& x, double tol = 1e-6) {
  for (double v : x)
    if (v < -tol) return false;
  for (const Row& r : m.rows) {
    const double v = Dot(r.a, x);
    if ((r.relation == kLe && v > r.rhs + tol) || (r.relation == kGe && v < r.rhs - tol) ||
        (r.relation == kEq && std::fabs(v - r.rhs) > tol))
      return false;
  }
  for (const Kind& k : m.kinds)
    for (int j = k.first; j <= k.last; ++j) {
      const double v = x[static_cast<size_t>(j)];
      if (std::fabs(v - std::round(v)) > tol) return false;
      if (k.relation == kBin && v > 1 + tol) return false;
      if (k.relation == kDif) {
        if (v < 1 - tol || v > k.last - k.first + 1 + tol) return false;
        for (int i = k.first; i < j; ++i)
          if (std::fabs(x[static_cast<size_t>(i)] - v) < 0.5) return false;
      }
    }
  return true;
}

// The best objective over every 0/1 vector (all variables binary).
double BestBinary(const Model& m) {
  const size_t n = m.c.size();
  double best = NAN;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    std::vector<double> x(n);
    for (size_t j = 0; j < n; ++j) x[j] = (mask >> j) & 1u;
    if (!Satisfies(m, x)) continue;
    const double v = Dot(m.c, x);
    if (std::isnan(best) || (m.goal == kMax ? v > best : v < best)) best = v;
  }
  return best;
}

// The example workbook's knapsack: six items, 15 kg; items A to D, value 30.
Model Knapsack() {
  return Model{kMax, {10, 9, 7, 4, 12, 9}, {{{5, 4, 3, 2, 7, 6}, kLe, 15}}, {{0, 5, kBin}}, {}};
}

// A knapsack of `n` items from a seed, capacity 40% of the total weight.
Model RandomKnapsack(unsigned seed, int n) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Model m{kMax, {}, {{{}, kLe, 0}}, {{0, n - 1, kBin}}, {}};
  double total = 0;
  for (int j = 0; j < n; ++j) {
    const int w = pick(3, 30);
    m.rows[0].a.push_back(w);
    m.c.push_back(w + pick(-2, 12));
    total += w;
  }
  m.rows[0].rhs = std::floor(0.4 * total);
  return m;
}

// Five tasks given positions 1 to 5 (alldifferent); the cost is linear in the positions
// (weighted completion order), and task 1 may not come later than third.
Model Assignment() {
  Model m{kMin, {3, 7, 1, 5, 4}, {{{1, 0, 0, 0, 0}, kLe, 3}, {{0, 0, 1, 0, 0}, kGe, 2}}, {{0, 4, kDif}}, {}};
  return m;
}

double BestPermutation(const Model& m) {
  std::vector<int> perm(m.c.size());
  std::iota(perm.begin(), perm.end(), 1);
  double best = NAN;
  do {
    std::vector<double> x(perm.begin(), perm.end());
    if (!Satisfies(m, x)) continue;
    const double v = Dot(m.c, x);
    if (std::isnan(best) || (m.goal == kMax ? v > best : v < best)) best = v;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return best;
}

// Fixed charge: three suppliers with unit costs 2, 3, 1, fixed costs 20, 10, 50 and capacities
// 40, 30, 25 serve a demand of 50. Variables x1..x3 (continuous), y1..y3 (binary); x_i <= M_i y_i.
// By hand over the four supplier sets that reach 50: {1,2} 80 + 30 + 30 = 140, {1,3} 145,
// {2,3} 160, {1,2,3} 155: the optimum is 140 at x = (40, 10, 0), y = (1, 1, 0).
Model FixedCharge() {
  return Model{kMin,
               {2, 3, 1, 20, 10, 50},
               {{{1, 1, 1, 0, 0, 0}, kGe, 50},
                {{1, 0, 0, -40, 0, 0}, kLe, 0},
                {{0, 1, 0, 0, -30, 0}, kLe, 0},
                {{0, 0, 1, 0, 0, -25}, kLe, 0}},
               {{3, 5, kBin}},
               {}};
}

// The post office: full-time staff work five consecutive days; x_i start on day i. Demands
// 17, 13, 15, 19, 14, 16, 11 (Monday first). Textbook optimum 23 staff (relaxation 67/3);
// a search of every vector with entries 0 to 19 finds no 22.
Model PostOffice() {
  const double demand[7] = {17, 13, 15, 19, 14, 16, 11};
  Model m{kMin, std::vector<double>(7, 1.0), {}, {{0, 6, kInt}}, {}};
  for (int day = 0; day < 7; ++day) {
    Row r{std::vector<double>(7, 0.0), kGe, demand[day]};
    for (int k = 0; k < 5; ++k) r.a[static_cast<size_t>((day - k + 7) % 7)] = 1;
    m.rows.push_back(r);
  }
  return m;
}

class RoadInteger : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  int Solve(const Model& m) {
    sheet.Write(m);
    return wb.engine().RunInExcel(0);
  }
  int Solve() { return wb.engine().RunInExcel(0); }
  void Option(const wchar_t* name, double value) { wb.Name(name, L"=" + Number(value)); }
  double Objective() { return wb.Value(L"A1"); }
  int Subproblems() { return wb.engine().Context()->statistics.subproblems; }
  std::string Note() {
    const std::wstring note = wb.engine().RunNote();
    return std::string(note.begin(), note.end());
  }

  SolveWorkbook wb;
  IntegerSheet sheet{wb};
};

struct Case {
  const char* name;
  Model (*make)();
  double optimum;
};

const Case kCases[] = {
    {"knapsack", &Knapsack, 30},
    {"assignment", &Assignment, 0},  // enumerated below
    {"fixed charge", &FixedCharge, 140},
    {"post office", &PostOffice, 23},
};

double Expected(const Case& c) {
  return c.make == &Assignment ? BestPermutation(c.make()) : c.optimum;
}

TEST_F(RoadInteger, ModelsReachTheirKnownOptima) {
  EXPECT_EQ(BestBinary(Knapsack()), 30) << "the example's optimum by enumeration";
  EXPECT_EQ(BestPermutation(Assignment()), 47) << "by hand: order 2, 4, 1, 5, 3 gives 7 + 10 + 9 + 16 + 5";
  for (const Case& c : kCases) {
    const Model m = c.make();
    EXPECT_EQ(Solve(m), 0) << c.name << ": " << Note();
    const std::vector<double> x = sheet.Point();
    EXPECT_TRUE(Satisfies(m, x)) << c.name;
    EXPECT_NEAR(Objective(), Expected(c), 1e-6) << c.name;
  }
}

// Each aid of the simplex engine, alone and all together, leaves the optimum where it is.
TEST_F(RoadInteger, AidsOnOrOffGiveTheSameOptimum) {
  struct Aid {
    const wchar_t* names[7];
  };
  const Aid aids[] = {
      {{L"solver_dua"}},
      {{L"solver_dua", L"solver_wbr"}},
      {{L"solver_scl"}},
      {{L"solver_scl", L"solver_dua", L"solver_wbr"}},
      {{L"solver_pro"}},
      {{L"solver_ofx"}},
      {{L"solver_ibd"}},
      {{L"solver_phr"}},
      {{L"solver_dua", L"solver_wbr", L"solver_scl", L"solver_pro", L"solver_ofx", L"solver_ibd", L"solver_phr"}},
  };
  const wchar_t* all[] = {L"solver_dua", L"solver_wbr", L"solver_scl", L"solver_pro",
                          L"solver_ofx", L"solver_ibd", L"solver_phr"};
  int nodesOff = 0, nodesOn = 0;
  for (const Case& c : kCases) {
    const Model m = c.make();
    for (const wchar_t* name : all) Option(name, 0);
    ASSERT_EQ(Solve(m), 0) << c.name;
    nodesOff += Subproblems();
    RecordProperty(std::string(c.name) + " subproblems, aids off", Subproblems());
    for (const Aid& aid : aids) {
      for (const wchar_t* name : all) Option(name, 0);
      std::wstring which;
      for (const wchar_t* name : aid.names)
        if (name) {
          Option(name, 1);
          which += std::wstring(name) + L" ";
        }
      const std::string label = std::string(c.name) + " with " + std::string(which.begin(), which.end());
      ASSERT_EQ(Solve(m), 0) << label << Note();
      EXPECT_TRUE(Satisfies(m, sheet.Point())) << label;
      EXPECT_NEAR(Objective(), Expected(c), 1e-6) << label;
      if (&aid == &aids[std::size(aids) - 1]) {
        nodesOn += Subproblems();
        RecordProperty(std::string(c.name) + " subproblems, aids on", Subproblems());
      }
    }
  }
  RecordProperty("subproblems_aids_off", nodesOff);
  RecordProperty("subproblems_aids_on", nodesOn);
}

// Knapsacks of 12 items against enumeration, maximised from different start points.
TEST_F(RoadInteger, RandomKnapsacksAgainstEnumeration) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Model m = RandomKnapsack(seed, 12);
    if (seed % 2 == 0) m.start.assign(12, 1.0);  // infeasible start
    if (seed % 3 == 0) m.start.assign(12, 0.0);  // feasible start: the first incumbent
    ASSERT_EQ(Solve(m), 0) << seed;
    EXPECT_TRUE(Satisfies(m, sheet.Point())) << seed;
    EXPECT_NEAR(Objective(), BestBinary(m), 1e-6) << seed;
  }
}

// A relaxation that is already integral needs no subproblem.
TEST_F(RoadInteger, IntegralRelaxationNeedsNoTree) {
  // max 3x + 5y s.t. x <= 4, 2y <= 12, 3x + 2y <= 18: the vertex (2, 6) is integral.
  Model m{kMax, {3, 5}, {{{1, 0}, kLe, 4}, {{0, 2}, kLe, 12}, {{3, 2}, kLe, 18}}, {{0, 1, kInt}}, {}};
  EXPECT_EQ(Solve(m), 0);
  EXPECT_EQ(Objective(), 36);
  EXPECT_EQ(Subproblems(), 0);
}

// "Solve without integer constraints": the relaxation's optimum, fractional.
TEST_F(RoadInteger, WithoutIntegerConstraintsTheRelaxationIsSolved) {
  Option(L"solver_rlx", 1);
  EXPECT_EQ(Solve(Knapsack()), 0);
  // Items by value per kg: C, B, then A and D (2 each) fill 14 kg; 1/7 of E: 222/7.
  EXPECT_NEAR(Objective(), 222.0 / 7, 1e-9);
  EXPECT_EQ(Subproblems(), 0);
  Option(L"solver_rlx", 0);
  EXPECT_EQ(Solve(), 0);
  EXPECT_NEAR(Objective(), 30, 1e-9);
}

// The integrality tolerance: a value within it counts as integral.
TEST_F(RoadInteger, IntegralityToleranceTakesNearValuesAsIntegral) {
  // max x s.t. 3x <= 8, x integer: the relaxation gives 8/3, 1/3 from 3.
  const Model m{kMax, {1}, {{{3}, kLe, 8}}, {{0, 0, kInt}}, {}};
  EXPECT_EQ(Solve(m), 0);
  EXPECT_NEAR(sheet.Point()[0], 2, 1e-9);
  Option(L"solver_pre", 0.35);
  EXPECT_EQ(Solve(), 0);
  EXPECT_NEAR(sheet.Point()[0], 8.0 / 3, 1e-9) << "8/3 lies within 0.35 of 3: no branching";
  EXPECT_EQ(Subproblems(), 0);
}

// The limits: a stop keeps the best integer point found and says which limit stopped it.
TEST_F(RoadInteger, LimitsStopWithTheirOwnResultAndKeepTheBestPoint) {
  Model m = RandomKnapsack(11, 14);
  m.start.assign(14, 0.0);  // feasible: there is always an integer point to keep
  const double best = BestBinary(m);
  struct Limit {
    const wchar_t* name;
    int result;
  };
  for (const Limit& limit : {Limit{L"solver_nod", 16}, Limit{L"solver_mip", 15}}) {
    Option(L"solver_nod", 8000);
    Option(L"solver_mip", 1000);
    Option(limit.name, limit.name == std::wstring(L"solver_nod") ? 3 : 1);
    const std::string what(limit.name, limit.name + std::wcslen(limit.name));
    EXPECT_EQ(Solve(m), limit.result) << what;
    const std::vector<double> x = sheet.Point();
    EXPECT_TRUE(Satisfies(m, x)) << what << ": the kept point is an integer point";
    EXPECT_LE(Objective(), best + 1e-9) << what;
  }
  // Continue at the pause: the limit is passed and the search completes.
  wb.engine().SetPauseAnswer(1);
  EXPECT_EQ(Solve(m), 0);
  EXPECT_NEAR(Objective(), best, 1e-9);
  EXPECT_GE(wb.engine().PauseLog().count, 1);
  EXPECT_EQ(wb.engine().PauseLog().lastReason, 5) << "the solution limit's pause";
}

// The time limit on the stand-in's driven clock: each reading of the tick count lets `step`
// milliseconds pass, and nearly every reading is one of the engine's iteration reports inside a
// subproblem's solve, so that the one-second limit runs out inside a node at many places of the
// search. Each run stops with result 10 (the time limit) or ends at the optimum, and
// keeps an integer point that meets the rows, no worse than the feasible start, never the point of
// the subproblem being solved.
TEST_F(RoadInteger, TimeLimitInsideASubproblemKeepsTheBestIntegerPoint) {
  struct RealClockAfter {
    ~RealClockAfter() { win32::UseRealClock(); }
  } restore;
  Model m = RandomKnapsack(11, 14);
  m.start.assign(14, 0.0);
  const double best = BestBinary(m);
  Option(L"solver_tim", 1);
  int stopped = 0;
  for (DWORD step : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u}) {
    win32::UseDrivenClock();
    win32::AdvanceClockOnRead(step);
    const int result = Solve(m);
    ASSERT_TRUE(result == 10 || result == 0) << step << ": " << result;
    const std::vector<double> x = sheet.Point();
    EXPECT_TRUE(Satisfies(m, x)) << step;
    EXPECT_GE(Objective(), 0) << step;
    EXPECT_LE(Objective(), best + 1e-9) << step;
    if (result == 10) {
      ++stopped;
    } else {
      EXPECT_NEAR(Objective(), best, 1e-9) << step;
    }
  }
  EXPECT_GT(stopped, 4);
}

// The break key mid-search: the run stops as the user asked (result 6) and keeps the best integer
// point found so far.
int g_polls = 0, g_breakAt = -1;
bool CountingBreakPoll() {
  return ++g_polls == g_breakAt;
}

TEST_F(RoadInteger, BreakKeyStopsWithTheBestIntegerPoint) {
  Model m = RandomKnapsack(11, 14);
  m.start.assign(14, 0.0);
  const double best = BestBinary(m);
  sheet::capi::SetBreakKeyPoll(wb.app(), &CountingBreakPoll);
  g_polls = 0;
  g_breakAt = -1;
  ASSERT_EQ(Solve(m), 0);
  const int polls = g_polls;
  ASSERT_GT(polls, 20);
  for (int at : {polls / 4, polls / 2, 3 * polls / 4}) {
    g_polls = 0;
    g_breakAt = at;
    EXPECT_EQ(Solve(m), 6) << at << " of " << polls;  // from the empty knapsack again
    EXPECT_TRUE(Satisfies(m, sheet.Point())) << at;
    EXPECT_LE(Objective(), best + 1e-9) << at;
  }
  sheet::capi::SetBreakKeyPoll(wb.app(), nullptr);
}

// The gap stop: with a tolerance the search may end early with result 14, never worse than the
// tolerance allows; with 0 it proves the optimum.
TEST_F(RoadInteger, GapToleranceStopsWithFourteen) {
  Model m = RandomKnapsack(5, 14);
  m.start.assign(14, 0.0);
  const double best = BestBinary(m);
  Option(L"solver_tol", 0.999);
  EXPECT_EQ(Solve(m), 14) << "the empty knapsack lies within 99.9% of any bound below 999";
  EXPECT_TRUE(Satisfies(m, sheet.Point()));
  Option(L"solver_tol", 0.05);
  const int result = Solve();
  EXPECT_TRUE(result == 0 || result == 14) << result;
  EXPECT_GE(Objective(), best - 0.05 * (best + 1) - 1e-9);
  Option(L"solver_tol", 0);
  EXPECT_EQ(Solve(), 0);
  EXPECT_NEAR(Objective(), best, 1e-9);
}

// A cutoff only orders the search: below or above the optimum, the optimum is found. In the
// second model the relaxation takes item 1 whole and 4/5 of item 2, while the optimum 14 takes
// items 2 and 3: every bound of the root must stay open.
TEST_F(RoadInteger, CutoffDoesNotChangeTheOptimum) {
  const Model swap{kMax, {9, 7, 7}, {{{6, 5, 5}, kLe, 10}}, {{0, 2, kBin}}, {}};
  for (double cutoff : {10.0, 29.0, 31.0, 100.0}) {
    Option(L"solver_kiv", cutoff);
    EXPECT_EQ(Solve(Knapsack()), 0) << cutoff;
    EXPECT_NEAR(Objective(), 30, 1e-9) << cutoff;
    EXPECT_EQ(Solve(swap), 0) << cutoff;
    EXPECT_EQ(sheet.Point(), (std::vector<double>{0, 1, 1})) << cutoff;
  }
}

// A nonlinear integer model under the GRG engine, alone and with multistart for every
// subproblem: min (x - 2.4)^2 + (y - 1.7)^2 with x + y <= 3.5 over integers; by enumeration of
// x, y in 0..4 the optimum is (2, 1), 0.65.
TEST_F(RoadInteger, NonlinearIntegerModelUnderTheGrgEngine) {
  double best = 1e300;
  for (int x = 0; x <= 4; ++x)
    for (int y = 0; y <= 4; ++y)
      if (x + y <= 3.5) best = std::min(best, (x - 2.4) * (x - 2.4) + (y - 1.7) * (y - 1.7));
  ASSERT_NEAR(best, 0.65, 1e-12);
  wb.Number(L"B2", 0);
  wb.Number(L"C2", 0);
  wb.Formula(L"A1", L"=(B2-2.4)^2+(C2-1.7)^2");
  wb.Formula(L"E2", L"=B2+C2");
  wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
  wb.Name(L"solver_opt", L"=Model!$A$1");
  wb.Name(L"solver_typ", L"=2");
  wb.Name(L"solver_neg", L"=1");
  wb.Name(L"solver_eng", L"=1");
  wb.Name(L"solver_num", L"=3");
  wb.Name(L"solver_lhs1", L"=Model!$E$2");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=3.5");
  wb.Name(L"solver_lhs2", L"=Model!$B$2:$C$2");
  wb.Name(L"solver_rel2", L"=4");
  wb.Name(L"solver_rhs2", L"=0");
  wb.Name(L"solver_lhs3", L"=Model!$B$2:$C$2");
  wb.Name(L"solver_rel3", L"=1");
  wb.Name(L"solver_rhs3", L"=4");
  for (int multistart : {0, 1}) {
    Option(L"solver_msl", multistart);
    const int result = Solve();
    EXPECT_TRUE(result == 0 || result == 1 || result == 2)
        << "multistart " << multistart << ": " << result << " " << Note();
    EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-6) << multistart;
    EXPECT_NEAR(wb.Value(L"C2"), 1, 1e-6) << multistart;
    EXPECT_NEAR(Objective(), best, 1e-6) << multistart;
  }
}

// Models without an integer solution, and models that cannot be read.
TEST_F(RoadInteger, InfeasibleAndBadModels) {
  // 2x - 2y = 1 has real but no integer solutions: result 5, the cells back at the start point.
  Model parity{kMin, {1, 1}, {{{2, -2}, kEq, 1}, {{1, 1}, kLe, 6}}, {{0, 1, kInt}}, {3, 1}};
  EXPECT_EQ(Solve(parity), 5);
  EXPECT_EQ(sheet.Point(), (std::vector<double>{3, 1}));
  // An infeasible relaxation.
  Model none{kMax, {1, 1}, {{{1, 1}, kGe, 9}, {{1, 0}, kLe, 2}, {{0, 1}, kLe, 2}}, {{0, 1, kInt}}, {}};
  EXPECT_EQ(Solve(none), 5);
  // Alldifferent over a cell whose own bound lies below the group's size: the bounds conflict (19).
  sheet.Write(Assignment());
  wb.Name(L"solver_lhs4", L"=Model!$F$2");
  wb.Name(L"solver_rel4", L"=1");
  wb.Name(L"solver_rhs4", L"=2");
  wb.Name(L"solver_num", L"=4");
  EXPECT_EQ(Solve(), 19);
  // A binary constraint on a cell that is not a variable.
  Model stray = Knapsack();
  sheet.Write(stray);
  wb.Name(L"solver_lhs2", L"=Model!$A$1");
  EXPECT_EQ(Solve(), 13);
}

}  // namespace
}  // namespace roadint
