// Quadratic objectives over linear constraints, against hand-computed optima and the KKT
// conditions as a second method.
#include <cmath>
#include <random>

#include "engine_fixture.h"

namespace simplex_test {
namespace {

struct QpCase {
  const char* name;
  fakehost::Problem problem;
  double objective;
  std::vector<double> point;
};

fakehost::Problem Qp(std::vector<std::vector<double>> a, std::vector<double> rlo, std::vector<double> rhi,
                     std::vector<double> lo, std::vector<double> hi, std::vector<double> c,
                     std::vector<std::vector<double>> q, double c0, bool max) {
  auto p = fakehost::MakeProblem(std::move(a), std::move(rlo), std::move(rhi), std::move(lo), std::move(hi),
                                 std::move(c), max);
  p.q = std::move(q);
  p.c0 = c0;
  p.m = static_cast<int>(p.a.size());
  return p;
}

fakehost::Problem StartingAt(fakehost::Problem p, std::vector<double> start) {
  p.start = std::move(start);
  return p;
}

std::vector<QpCase> QpCases() {
  return {
      // (x - 3)^2 over 0 <= x <= 10: x = 3, objective 0.
      {"square_in_box", Qp({}, {}, {}, {0}, {10}, {-6}, {{2}}, 9, false), 0, {3}},
      // (x - 3)^2 with x free: the artificial bounds find 3.
      {"square_free", Qp({}, {}, {}, {-kInf}, {kInf}, {-6}, {{2}}, 9, false), 0, {3}},
      // min (x-2)^2 + (y-1)^2 s.t. x + y <= 2: (1.5, 0.5), 0.5.
      {"projection_on_halfplane", Qp({{1, 1}}, {-kInf}, {2}, {0, 0}, {kInf, kInf}, {-4, -2}, {{2, 0}, {0, 2}}, 5,
                                     false),
       0.5, {1.5, 0.5}},
      // max -(x^2 + y^2) + 4x + 6y s.t. x + y = 3: with y = 3 - x it is -2x^2 + 4x + 9, so x = 1, y = 2, 11.
      {"concave_max_with_equality", Qp({{1, 1}}, {3}, {3}, {0, 0}, {kInf, kInf}, {4, 6}, {{-2, 0}, {0, -2}}, 0, true),
       11, {1, 2}},
      // Correlated: min x^2 + xy + y^2 - 3x s.t. 0 <= x, y <= 10: x = 2, y = -1 out of range, so y = 0, x = 1.5:
      // value 2.25 - 4.5 = -2.25.
      {"box_active", Qp({}, {}, {}, {0, 0}, {10, 10}, {-3, 0}, {{2, 1}, {1, 2}}, 0, false), -2.25, {1.5, 0}},
      // min (x - y)^2 + x + y over [0, 1000]^2 with x >= 500, from (1000, 0): for a fixed x the best y is
      // x - 0.5, leaving 2x - 0.25, so (500, 499.5) and 999.75. The method's moves shrink long before
      // it gets there; it ends only where no vertex descends.
      {"valley_to_its_end", StartingAt(Qp({{1, 0}}, {500}, {kInf}, {0, 0}, {1000, 1000}, {1, 1}, {{2, -2}, {-2, 2}}, 0, false),
                                       {1000, 0}),
       999.75, {500, 499.5}},
      // (x - 1E9)^2 with x free: 0 at 1E9. Probes over a few units see a line to the rounding of its
      // value 1E18; that value says how far to look.
      {"square_free_far", Qp({}, {}, {}, {-kInf}, {kInf}, {-2e9}, {{2}}, 1e18, false), 0, {1e9}},
      // The same valley at 1E-5: min 1E5 (x - y)^2 + x + y over [0, 0.01]^2 with x >= 0.005, from
      // (0.01, 0): x = 0.005, y = x - 0.5E-5, 0.0099975. Its form is flat along x = y, so the master
      // problem over three points is singular.
      {"valley_at_1e-5",
       StartingAt(Qp({{1, 0}}, {0.005}, {kInf}, {0, 0}, {0.01, 0.01}, {1, 1}, {{2e5, -2e5}, {-2e5, 2e5}}, 0, false),
                  {0.01, 0}),
       0.0099975, {0.005, 0.004995}},
      // A projection at 1E-3 with free variables: min (x - 0.005)^2 + (y - 0.007)^2 with x + y <= 0.011,
      // from (0, 0): each moves 0.0005, so (0.0045, 0.0065) and 5E-7. The gradient is of size 1E-2
      // there, under the linear program's absolute tests unless it is taken at unit size.
      {"projection_at_1e-3_free",
       Qp({{1, 1}}, {-kInf}, {0.011}, {-kInf, -kInf}, {kInf, kInf}, {-0.01, -0.014}, {{2, 0}, {0, 2}}, 7.4e-5,
          false),
       5e-7, {0.0045, 0.0065}},
      // A straight line through ten points by least squares, both free: x_i = 1E6 i, y_i = 2E6 + 0.5 x_i
      // + 1E6 e_i. The normal equations give the intercept 6130000 / 3 and the slope 1621 / 3300, the
      // sum of squares 17189E9 / 33. Variables of sizes 2E6 and 0.5: one artificial bound for both
      // took the slope out to 1E8, where the far vertices' values (1E30) swamped the master problem.
      {"line_fit_intercept_and_slope_free",
       Qp({}, {}, {}, {-kInf, -kInf}, {kInf, kInf}, {-2 * 4.745e7, -2 * 3.015e14}, {{20, 1.1e8}, {1.1e8, 7.7e14}},
          2.455775e14, false),
       17189e9 / 33, {6130000.0 / 3, 1621.0 / 3300}},
      // The same from (1E9, 1E3): under artificial bounds of 1E8 and 100 the intercept's cost is 2E-6 of
      // the slope's, below the vertex program's tolerance unless judged over its width, and the run
      // ended at (-4.6E7, 7.5) with 5.0E15.
      {"line_fit_from_far",
       StartingAt(Qp({}, {}, {}, {-kInf, -kInf}, {kInf, kInf}, {-2 * 4.745e7, -2 * 3.015e14},
                     {{20, 1.1e8}, {1.1e8, 7.7e14}}, 2.455775e14, false),
                  {1e9, 1e3}),
       17189e9 / 33, {6130000.0 / 3, 1621.0 / 3300}},
      // The line at 1E9 (the points and the intercept a thousand times larger, the sum of squares a
      // million times), from (0, 0): under the first bound of 100 the intercept gains less than the
      // precision of the value 9.5E18 before it reaches the bound, and the run ended at 95.9.
      {"line_fit_at_1e9",
       Qp({}, {}, {}, {-kInf, -kInf}, {kInf, kInf}, {-2 * 4.745e10, -2 * 3.015e20}, {{20, 1.1e11}, {1.1e11, 7.7e20}},
          2.455775e20, false),
       17189e15 / 33, {6130000e3 / 3, 1621.0 / 3300}},
  };
}

class Quadratic : public SimplexEngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A fresh host with the problem (from `start` when one is given), Q offered by the parameter.
  fakehost::State& Fresh(const fakehost::Problem& problem, const std::vector<double>& start = {}) {
    fakehost::State& h = fakehost::FreshHost();
    h.problem = problem;
    if (!start.empty()) h.problem.start = start;
    h.offerQuadratic = GetParam();
    return h;
  }
};

TEST_P(Quadratic, ReachesHandComputedOptimum) {
  for (const QpCase& c : QpCases()) {
    SCOPED_TRACE(c.name);
    Fresh(c.problem);
    auto r = Run();
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(ObjectiveAt(r.point), c.objective, 1e-6 * (1 + std::fabs(c.objective)));
    EXPECT_NEAR(r.objective * (c.problem.maximise ? -1 : 1), c.objective, 1e-6 * (1 + std::fabs(c.objective)));
    for (size_t j = 0; j < c.point.size(); ++j)
      EXPECT_NEAR(r.point[j], c.point[j], 1e-5 + 1e-9 * std::fabs(c.point[j])) << "variable " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(QuadraticMatrix, Quadratic, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "from_structure" : "from_values"; });

// Objectives that are not convex in the direction of optimisation, by hand: max xy with
// x + y <= 10 (its maximum 25 at (5, 5)) and the concave -(x - 1)^2 minimised over [0, 10]; and
// forms whose curvature the method's own points miss: x^2 - y^2 (plus a linear part) minimised over
// x + y <= 10 (-100 and -90 at (0, 10)), or over x - y <= 2 (unbounded below), both vanishing along
// the probe ray of equal variables, and xy or x^2 - y^2 minimised over [-2, 2]^2 (-4 at (2, -2), at
// (0, 2)) from starts where the decomposition once stopped at once. Status 7 every time, before any
// step, and the start kept: not a point at the iteration limit nor a saddle point called a solution.
TEST_P(Quadratic, ObjectivesNotConvexInTheirDirectionEndWithSeven) {
  struct Case {
    const char* name;
    fakehost::Problem problem;
    std::vector<double> start;
  };
  const auto product = [] { return Qp({{1, 1}}, {-kInf}, {10}, {0, 0}, {kInf, kInf}, {0, 0}, {{0, 1}, {1, 0}}, 0, true); };
  const auto saddle = [](std::vector<double> c) {
    return Qp({{1, 1}}, {-kInf}, {10}, {0, 0}, {kInf, kInf}, std::move(c), {{2, 0}, {0, -2}}, 0, false);
  };
  const auto box = [](std::vector<std::vector<double>> q) {
    return Qp({}, {}, {}, {-2, -2}, {2, 2}, {0, 0}, std::move(q), 0, false);
  };
  const Case cases[] = {
      {"max xy from 0", product(), {0, 0}},
      {"max xy from 1", product(), {1, 1}},
      {"max xy from 3", product(), {3, 3}},
      {"concave minimised", Qp({}, {}, {}, {0}, {10}, {2}, {{-2}}, -1, false), {5}},
      {"x^2 - y^2", saddle({0, 0}), {1, 1}},
      {"x^2 - y^2 + 3x + y", saddle({3, 1}), {1, 1}},
      {"x^2 - y^2 + x unbounded",
       Qp({{1, -1}}, {-kInf}, {2}, {0, 0}, {kInf, kInf}, {1, 0}, {{2, 0}, {0, -2}}, 0, false), {1, 1}},
      {"xy in a box", box({{0, 1}, {1, 0}}), {1, 1}},
      {"x^2 - y^2 in a box from (1, 1)", box({{2, 0}, {0, -2}}), {1, 1}},
      {"x^2 - y^2 in a box from (1, 0)", box({{2, 0}, {0, -2}}), {1, 0}},
      {"x^2 - y^2 in a box from (2, 1)", box({{2, 0}, {0, -2}}), {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = c.problem;
    h.problem.start = c.start;
    h.offerQuadratic = GetParam();
    auto r = Run();
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.point, c.start);
  }
}

// The verdict on a form comes from the form over the variables' ranges, the same from every start:
// x^2 - y^2 over x + y <= 10 with x, y >= 0 (-100 at (0, 10)) once passed from (1000, 0), where the
// steps from the start made x's curvature swamp y's; 1E6 x^2 - 1E-6 y^2 and x^2 - 1E-6 y^2 on
// [0, 1000]^2 (-1 at (0, 1000)), whose -1E-6 y^2 is exact and moves the objective by 1 over the box;
// -1E-6 y^2 with y free, which the row's bound 10 and the start 1E4 give a range. Status 7, the
// start kept.
TEST_P(Quadratic, TheVerdictOnAFormIsTheSameFromEveryStart) {
  struct Case {
    const char* name;
    fakehost::Problem problem;
    std::vector<std::vector<double>> starts;
  };
  const auto box = [](double a, double b) {
    return Qp({}, {}, {}, {0, 0}, {1000, 1000}, {0, 0}, {{2 * a, 0}, {0, -2 * b}}, 0, false);
  };
  const Case cases[] = {
      {"x^2 - y^2 under x + y <= 10",
       Qp({{1, 1}}, {-kInf}, {10}, {0, 0}, {kInf, kInf}, {0, 0}, {{2, 0}, {0, -2}}, 0, false),
       {{1000, 0}, {1e6, 0}, {0, 0}, {0, 10}, {5, 5}}},
      {"1E6 x^2 - 1E-6 y^2", box(1e6, 1e-6), {{1, 1}, {0, 0}, {1000, 1000}, {0, 1000}}},
      {"x^2 - 1E-6 y^2", box(1, 1e-6), {{0, 0}, {1000, 0}, {500, 500}}},
      {"x^2 - 1E-6 y^2, y free",
       Qp({{1, 0}}, {-kInf}, {10}, {0, -kInf}, {kInf, kInf}, {0, 0}, {{2, 0}, {0, -2e-6}}, 0, false),
       {{1e4, 0}, {0, 0}, {0, -3}}},
  };
  for (const Case& c : cases)
    for (const std::vector<double>& start : c.starts) {
      SCOPED_TRACE(::testing::Message() << c.name << " from (" << start[0] << ", " << start[1] << ")");
      Fresh(c.problem, start);
      auto r = Run();
      EXPECT_EQ(r.status, 7);
      EXPECT_EQ(r.point, start);
    }
}

// Forms V diag(lambda) V' with a random orthonormal V, judged through the whole run (Q offered or
// measured by differences) from a start where the gradient vanishes, so that a convex form is the
// answer at once: 20 and 40 variables with eigenvalues from 1 to 1E3, semidefinite ones with
// several zero eigenvalues, and a single eigenvalue of -1E-3 beside the rest (7). Over a huge box
// and with free variables under a row bounded by 1E11 the convex ones are still convex: the
// rounding of values near 1E25 is no curvature.
std::vector<std::vector<double>> FormWithEigenvalues(unsigned seed, const std::vector<double>& eigenvalues) {
  const size_t n = eigenvalues.size();
  std::mt19937 rng(seed);
  std::normal_distribution<double> pick(0, 1);
  std::vector<std::vector<double>> v(n, std::vector<double>(n));
  for (size_t k = 0; k < n; ++k) {
    for (double& x : v[k]) x = pick(rng);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t l = 0; l < k; ++l) {
        double dot = 0;
        for (size_t i = 0; i < n; ++i) dot += v[k][i] * v[l][i];
        for (size_t i = 0; i < n; ++i) v[k][i] -= dot * v[l][i];
      }
    double norm = 0;
    for (double x : v[k]) norm += x * x;
    for (double& x : v[k]) x /= std::sqrt(norm);
  }
  std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double sum = 0;
      for (size_t k = 0; k < n; ++k) sum += v[k][i] * eigenvalues[k] * v[k][j];
      q[i][j] = q[j][i] = sum;
    }
  return q;
}

TEST_P(Quadratic, RandomFormsAreJudgedByTheirSmallestEigenvalue) {
  struct Case {
    const char* name;
    size_t n;
    int zeros;        // eigenvalues 0
    double negative;  // the last eigenvalue when not 0
    double bound;     // the box [-bound, bound]; 0: free variables under a row
    int status;
  };
  const Case cases[] = {
      {"20 definite", 20, 0, 0, 1, 0},
      {"40 definite", 40, 0, 0, 1, 0},
      {"20 semidefinite", 20, 5, 0, 1, 0},
      {"40 semidefinite", 40, 10, 0, 1, 0},
      {"20, one of -1E-3", 20, 0, -1e-3, 1, 7},
      {"40, one of -1E-3", 40, 0, -1e-3, 1, 7},
      {"20 semidefinite in a box of 1E11", 20, 5, 0, 1e11, 0},
      {"20 semidefinite, free, a row of 1E11", 20, 5, 0, 0, 0},
      {"20, one of -1E-3, free, a row of 1E11", 20, 0, -1e-3, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> eigenvalues(c.n);
    for (size_t k = 0; k < c.n; ++k) eigenvalues[k] = std::pow(1e3, static_cast<double>(k) / (c.n - 1));
    for (int k = 0; k < c.zeros; ++k) eigenvalues[k] = 0;
    if (c.negative != 0) eigenvalues[0] = c.negative;
    const auto q = FormWithEigenvalues(static_cast<unsigned>(c.n + c.zeros), eigenvalues);
    const std::vector<double> zero(c.n, 0.0);
    fakehost::Problem p =
        c.bound > 0 ? Qp({}, {}, {}, std::vector<double>(c.n, -c.bound), std::vector<double>(c.n, c.bound), zero, q, 0,
                         false)
                    : Qp({std::vector<double>(c.n, 1.0)}, {-kInf}, {1e11}, std::vector<double>(c.n, -kInf),
                         std::vector<double>(c.n, kInf), zero, q, 0, false);
    Fresh(p, zero);
    auto r = Run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.point, zero);
  }
}

// A feasible start where the gradient vanishes is the answer when the objective is convex in the
// direction of optimisation, also when only semidefinite (no curvature along (2, 1)) and when the
// objective curves the wrong way only along a variable whose bounds fix it.
TEST_P(Quadratic, StationaryStartOfAConvexObjectiveIsTheAnswer) {
  const QpCase cases[] = {
      // min x^2 + y^2 over x + y <= 10 in [-5, 5]^2, from (0, 0).
      {"bowl", Qp({{1, 1}}, {-kInf}, {10}, {-5, -5}, {5, 5}, {0, 0}, {{2, 0}, {0, 2}}, 0, false), 0, {0, 0}},
      // max -(x - 1)^2 - 2 (y - 2)^2 + 3, from (1, 2).
      {"cap", Qp({}, {}, {}, {0, 0}, {4, 4}, {2, 8}, {{-2, 0}, {0, -4}}, -6, true), 3, {1, 2}},
      // min (x - 2y)^2 over [0, 3]^2, from (2, 1).
      {"valley", Qp({}, {}, {}, {0, 0}, {3, 3}, {0, 0}, {{2, -4}, {-4, 8}}, 0, false), 0, {2, 1}},
      // min x^2 + yz with z fixed at 0, from (0, 0, 0): yz is indefinite, but z cannot move.
      {"fixed", Qp({}, {}, {}, {-1, -1, 0}, {1, 1, 0}, {0, 0, 0}, {{2, 0, 0}, {0, 0, 1}, {0, 1, 0}}, 0, false), 0,
       {0, 0, 0}},
  };
  for (const QpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(c.problem, c.point);
    auto r = Run();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.point, c.point);
    EXPECT_NEAR(ObjectiveAt(r.point), c.objective, 1e-12);
  }
}

// A limit that stops the decomposition keeps its master solution, never worse than the feasible
// start: min (x - 1)^2 + (y - 1)^2 over x + y <= 10 in [0, 10]^2 from (1.5, 1) (value 0.25), whose
// first linear program gives the vertex (0, 0) (value 2). Stopped at each progress call of the solve.
TEST_P(Quadratic, ALimitKeepsNoPointWorseThanTheStart) {
  const fakehost::Problem problem =
      Qp({{1, 1}}, {-kInf}, {10}, {0, 0}, {10, 10}, {-2, -2}, {{2, 0}, {0, 2}}, 2, false);
  const std::vector<double> start = {1.5, 1};
  ASSERT_EQ((Fresh(problem, start), Run().status), 0);
  const int calls = host().progressCalls;
  int stopped = 0;
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE(at);
    fakehost::State& h = Fresh(problem, start);
    h.progress.stopAfterCalls = at;
    h.progress.stopAnswer = 4;
    auto r = Run();
    if (!r.setupResult || r.status != 10) continue;  // stopped during set-up, or at the finish
    ++stopped;
    ASSERT_EQ(r.point.size(), 2u);
    EXPECT_LE(ObjectiveAt(r.point), 0.25 + 1e-12) << r.point[0] << ", " << r.point[1];
    EXPECT_LE(r.point[0] + r.point[1], 10 + 1e-9);
  }
  EXPECT_GT(stopped, 2);
}

// Second method: at the optimum of min 1/2 x'Qx + c'x s.t. A x <= b the gradient is a non-negative
// combination of the active rows' normals (and bound normals), checked with the reported multipliers.
TEST_F(SimplexEngineTest, QuadraticReportSatisfiesKkt) {
  host().problem = Qp({{1, 1}, {1, -1}}, {-kInf, -kInf}, {2, 1}, {-kInf, -kInf}, {kInf, kInf}, {-4, -2},
                      {{2, 0}, {0, 2}}, 5, false);
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(host().reports.size(), 1u);
  const auto& rep = host().reports[0];
  EXPECT_EQ(rep.code1, 2);
  EXPECT_EQ(rep.code2, 1);
  ASSERT_TRUE(rep.arraysGiven);
  // At the optimum (1.5, 0.5) both rows are active; the gradient (2x-4, 2y-2) = (-1, -1) is -1 times the
  // first row's normal, so its multiplier is -1 and the second's 0.
  EXPECT_NEAR(rep.point[0], 1.5, 1e-6);
  EXPECT_NEAR(rep.point[1], 0.5, 1e-6);
  EXPECT_NEAR(rep.rowValues[0], -1, 1e-6);
  EXPECT_NEAR(rep.rowValues[1], 0, 1e-6);
  for (double g : rep.variableValues) EXPECT_NEAR(g, 0, 1e-6);
}

// min (x-2)^2 + (y-1)^2 with the row x + y <= 2 written twice (once doubled): both rows are active
// at (1.5, 0.5) and the normal equations of the multipliers are singular.
fakehost::Problem TwiceActiveRow() {
  return Qp({{1, 1}, {2, 2}}, {-kInf, -kInf}, {2, 4}, {0, 0}, {10, 10}, {-4, -2}, {{2, 0}, {0, 2}}, 5, false);
}

// The run record's status after Finish, the entries called as the host calls them.
int StatusAfterFinish() {
  const fakehost::EngineEntries entries = SimplexEntries();
  EngineSlot slot{};
  slot.context = fakehost::HostContext();
  if (!entries.load(&slot)) return -1;
  EngineRunRecord run{};
  run.context = fakehost::HostContext();
  run.flags = kRunWantsReports;
  run.info = slot.info;
  if (entries.setup(&run)) entries.solve(&run);
  entries.finish(&run);
  entries.free(&slot);
  return run.status;
}

// Singular normal equations: the multipliers are the SVD's least-squares solution of least norm,
// y1 + 2 y2 = -1 with (y1, y2) = (-0.2, -0.4), and the reduced gradient vanishes.
TEST_F(SimplexEngineTest, SingularMultipliersComeFromTheSvd) {
  host().problem = TwiceActiveRow();
  host().offerQuadratic = true;
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(host().reports.size(), 1u);
  const auto& rep = host().reports[0];
  EXPECT_EQ(rep.code1, 2);
  EXPECT_NEAR(rep.point[0], 1.5, 1e-6);
  EXPECT_NEAR(rep.point[1], 0.5, 1e-6);
  EXPECT_NEAR(rep.rowValues[0], -0.2, 1e-6);
  EXPECT_NEAR(rep.rowValues[1], -0.4, 1e-6);
  for (double g : rep.variableValues) EXPECT_NEAR(g, 0, 1e-6);
}

// The SVD polls the progress callback once per column and once per singular value: a user stop
// at any of its polls ends the run with status 6 and no multipliers are reported.
TEST_F(SimplexEngineTest, UserStopDuringTheSvdEndsTheRunWithSix) {
  host().problem = TwiceActiveRow();
  host().offerQuadratic = true;
  ASSERT_EQ(StatusAfterFinish(), 0);
  const std::vector<int> flags = host().progressFlags;
  const int calls = host().progressCalls;
  // The run's last four calls are the SVD's polls (two columns, two singular values).
  ASSERT_GE(calls, 4);
  for (int k = calls - 4; k < calls; ++k) EXPECT_EQ(flags[k], 64) << k;
  for (int poll = calls - 3; poll <= calls; ++poll) {
    SCOPED_TRACE(poll);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = TwiceActiveRow();
    h.offerQuadratic = true;
    h.progress.stopAfterCalls = poll;
    h.progress.stopAnswer = 3;
    EXPECT_EQ(StatusAfterFinish(), 6);
    EXPECT_TRUE(h.reports.empty());
  }
}

TEST_F(SimplexEngineTest, CubicObjectiveIsNotQuadratic) {
  host().problem = fakehost::MakeProblem({}, {}, {}, {0}, {10}, {0}, false);
  host().problem.evaluator = [](const double* x, double* f) {
    f[0] = x[0] * x[0] * x[0] - 3 * x[0];
    return true;
  };
  auto r = Run();
  EXPECT_EQ(r.status, 7);
}

}  // namespace
}  // namespace simplex_test
