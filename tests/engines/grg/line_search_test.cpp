// The GRG line search seen through the points the host evaluates: quadratic estimates of the
// basic variables change the iterates on a curved model, and a trial that carries a basic
// variable through its bound is brought back onto it by one Newton run that also solves for the
// step, never accepted outside the bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

// The run's bound correction, read before Finish frees the engine record (-1 until it is).
double g_boundCorrection = 0;
int FinishNotingCorrection(void* run) {
  g_boundCorrection = GrgBoundCorrection(run);
  return GrgFinish(run);
}

// The host clamps the values it is handed into the bounds, so the recorded points lie inside them
// whatever the search did; the search's own points may pass a bound by rounding only. Relative to
// the bound, a few units of the last place of the products and sums that carry a point there.
constexpr double kRoundingBeyondBound = 1e-12;

// Runs the problem and records every point the host evaluated, and how far the engine's own
// points lay beyond a bound.
std::vector<std::vector<double>> RecordedPoints(const Smooth& s, int features, fakehost::RunResult* result = nullptr,
                                                double* boundCorrection = nullptr) {
  std::vector<std::vector<double>> points;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.features = features;
  auto inner = h.problem.evaluator;
  const int n = s.n;
  h.problem.evaluator = [&points, inner, n](const double* x, double* f) {
    points.emplace_back(x, x + n);
    return inner(x, f);
  };
  fakehost::EngineEntries entries = GrgEntries();
  entries.finish = FinishNotingCorrection;
  g_boundCorrection = -1;
  auto r = fakehost::RunEngine(entries);
  if (result) *result = r;
  if (boundCorrection) *boundCorrection = g_boundCorrection;
  return points;
}

TEST(GrgEstimates, QuadraticEstimatesChangeTheIteratesOnACurvedModel) {
  for (const char* name : {"HS007", "HS040", "HS071"}) {
    const Smooth* s = &HockSchittkowskiProblem(name);
    fakehost::RunResult tangent, quadratic;
    const auto tangentPoints = RecordedPoints(*s, 0, &tangent);
    const auto quadraticPoints = RecordedPoints(*s, kEstimates, &quadratic);
    EXPECT_NE(tangentPoints, quadraticPoints) << name;
    for (const auto* r : {&tangent, &quadratic}) {
      EXPECT_TRUE(r->status == 0 || r->status == 1) << name << " status " << r->status;
      EXPECT_NEAR(s->objective(r->point.data()), s->optimum, 1e-4 * std::max(1.0, std::fabs(s->optimum))) << name;
    }
  }
}

// A Jacobian by forward differences taken where the search ended reads its base rows from the
// search's own evaluation of that point: no point is evaluated twice in a row but the last, where
// the run hands the host its answer.
TEST(GrgEvaluation, AForwardJacobianDoesNotEvaluateTheSearchsBestPointAgain) {
  for (const char* name : {"HS001", "HS007", "HS040", "HS071", "HS100"})
    for (const int features : {0, kEstimates}) {
      const Smooth* s = &HockSchittkowskiProblem(name);
      fakehost::RunResult r;
      const auto points = RecordedPoints(*s, features, &r);
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << name << " status " << r.status;
      EXPECT_NEAR(s->objective(r.point.data()), s->optimum, 1e-4 * std::max(1.0, std::fabs(s->optimum))) << name;
      ASSERT_GE(points.size(), 2u);
      for (size_t k = 1; k + 1 < points.size(); ++k) EXPECT_NE(points[k], points[k - 1]) << name << " point " << k;
    }
}

// min -x1 on the parabola x2 = x1^2 with x2 <= 1, from x1 = 0.3: x2 is the basic variable and the
// doubling steps carry it through its bound (x1 = 1.1 at the fifth trial). The optimum is (1, 1).
Smooth Parabola() {
  return Smooth("Parabola", 2, {0.3, 0.09}, {-kInf, -kInf}, {kInf, 1}, [](const double* x) { return -x[0]; },
                {Row([](const double* x) { return x[1] - x[0] * x[0]; }, 0, 0)}, -1);
}

TEST(GrgLineSearch, ACrossingBasicVariableLandsOnItsBoundInOneNewtonRun) {
  for (const int features : {0, kEstimates}) {
    const Smooth s = Parabola();
    fakehost::RunResult r;
    double correction = 0;
    const auto points = RecordedPoints(s, features, &r, &correction);
    EXPECT_EQ(r.status, 0) << features;
    EXPECT_GE(correction, 0) << features;
    EXPECT_LE(correction, kRoundingBeyondBound) << features;
    EXPECT_NEAR(r.point[0], 1, 1e-6);
    EXPECT_NEAR(r.point[1], 1, 1e-9);
    // The doubling steps would carry x2 through its bound (x1 = 1.1 at the fifth trial): the
    // crossing is found on Newton's prediction, and the model is never evaluated beyond the
    // bound. The one Newton run that solves for the step at which x2 meets it follows: x2 on the
    // bound at every point, the parabola's residual falling to zero; the evaluation after it is
    // the new Jacobian's first difference, x1 moved from the same point by a difference step.
    for (size_t k = 0; k < points.size(); ++k) EXPECT_LE(points[k][1], 1) << features << " point " << k;
    size_t first = 0;
    while (first < points.size() && points[first][1] != 1) ++first;
    ASSERT_LT(first, points.size()) << "no trial reached the bound";
    auto residual = [&](size_t k) { return std::fabs(points[k][1] - points[k][0] * points[k][0]); };
    size_t last = first;
    while (last + 1 < points.size() && points[last + 1][1] == 1 && residual(last + 1) < residual(last)) ++last;
    ASSERT_LT(last + 1, points.size());
    EXPECT_LT(last - first, 10u) << features;  // the Newton limit
    EXPECT_EQ(points[last + 1][1], points[last][1]) << features;
    EXPECT_GT(std::fabs(points[last + 1][0] - points[last][0]), 0) << features;
    EXPECT_LE(std::fabs(points[last + 1][0] - points[last][0]), 1e-5 * (std::fabs(points[last][0]) + 1)) << features;
    EXPECT_LE(residual(last), 1e-8) << features;
  }
}

double Sum(const double* x, int n, const std::function<double(int, double)>& term) {
  double sum = 0;
  for (int j = 0; j < n; ++j) sum += term(j, x[j]);
  return sum;
}

// Models undefined beyond their bounds; the optima are those of bounded_nlp_values.json
// (tests/e2e), from the KKT conditions. The maximum-entropy die: min sum p ln p over six
// probabilities with mean 4.5, p >= 0.01.
Smooth EntropyDie() {
  return Smooth("EntropyDie", 6, std::vector<double>(6, 1.0 / 6), std::vector<double>(6, 0.01),
                std::vector<double>(6, kInf),
                [](const double* p) { return Sum(p, 6, [](int, double v) { return v * std::log(v); }); },
                {Row([](const double* p) { return Sum(p, 6, [](int, double v) { return v; }); }, 1, 1),
                 Row([](const double* p) { return Sum(p, 6, [](int j, double v) { return (j + 1) * v; }); }, 4.5, 4.5)},
                -1.613581098153829);
}

// min -(3 sqrt x1 + 2 sqrt x2 + sqrt x3) with x1 + 2 x2 + 3 x3 <= 12, x >= 0, from x = 0.
Smooth SqrtBudget() {
  return Smooth("SqrtBudget", 3, {0, 0, 0}, {0, 0, 0}, {kInf, kInf, kInf},
                [](const double* x) { return -Sum(x, 3, [](int j, double v) { return (3 - j) * std::sqrt(v); }); },
                {Row([](const double* x) { return Sum(x, 3, [](int j, double v) { return (j + 1) * v; }); }, -kInf, 12)},
                -11.661903789690601);
}

// min -(0.5 ln x1 + 0.3 ln x2 + 0.2 ln x3) with 2 x1 + x2 + 4 x3 <= 100, x >= 0.01.
Smooth CobbDouglas(double start) {
  static constexpr double kShares[] = {0.5, 0.3, 0.2}, kPrices[] = {2, 1, 4};
  return Smooth("CobbDouglas", 3, std::vector<double>(3, start), std::vector<double>(3, 0.01),
                std::vector<double>(3, kInf),
                [](const double* x) { return -Sum(x, 3, [](int j, double v) { return kShares[j] * std::log(v); }); },
                {Row([](const double* x) { return Sum(x, 3, [](int j, double v) { return kPrices[j] * v; }); }, -kInf, 100)},
                -2.951684709419567);
}

// A box narrower than a difference step: the steps go the longer way to a bound.
Smooth NarrowBox() {
  return Smooth("NarrowBox", 2, {0, 1}, {0, -kInf}, {4e-7, kInf},
                [](const double* x) { return (x[1] - 2) * (x[1] - 2) + std::sqrt(x[0]) + std::sqrt(4e-7 - x[0]); }, {}, 6.3245553e-4);
}

TEST(GrgBounds, EveryEvaluatedPointLiesInsideTheBounds) {
  std::vector<Smooth> problems = {EntropyDie(), SqrtBudget(), CobbDouglas(1), CobbDouglas(0.01), NarrowBox()};
  const size_t own = problems.size();
  for (const Smooth& s : HockSchittkowski())
    if (!s.lower.empty() || !s.upper.empty()) problems.push_back(s);
  for (size_t k = 0; k < problems.size(); ++k) {
    const Smooth& s = problems[k];
    for (const int features : {0, kCentral, kEstimates, kConjugate}) {
      fakehost::RunResult r;
      double correction = 0;
      const auto points = RecordedPoints(s, features, &r, &correction);
      ASSERT_FALSE(points.empty()) << s.name;
      EXPECT_GE(correction, 0) << s.name << " features " << features;
      EXPECT_LE(correction, kRoundingBeyondBound) << s.name << " features " << features;
      for (const auto& x : points)
        for (int j = 0; j < s.n; ++j) {
          if (!s.lower.empty()) {
            ASSERT_GE(x[j], s.lower[j]) << s.name << " features " << features << " x" << j + 1;
          }
          if (!s.upper.empty()) {
            ASSERT_LE(x[j], s.upper[j]) << s.name << " features " << features << " x" << j + 1;
          }
        }
      if (k < own) {
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << s.name << " status " << r.status;
        EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-5 * std::max(1.0, std::fabs(s.optimum)))
            << s.name << " features " << features;
      }
    }
  }
}


// min -x1 on x2 = x1 + x1^3 from 0, x1 <= 1000: x2 is the basic variable, and the objective falls
// along the whole row, so the first search starts at the cap (0.05) and doubles until Newton needs
// too many iterations. The host's derivative of the row in x2 is 8/7 of the true one, so each
// Newton correction removes 7/8 of the residual: the farther the first guess, the more iterations.
// Precision 0.01 lets the counts climb one by one.
TEST(GrgLineSearch, StepsDoubleWhileNewtonNeedsFewerIterationsThanTheLimit) {
  Smooth s("Cubic", 2, {0, 0}, {-kInf, -kInf}, {1000, kInf}, [](const double* x) { return -x[0]; },
           {Row([](const double* x) { return x[1] - x[0] - x[0] * x[0] * x[0]; }, 0, 0,
                [](const double* x, double* g) {
                  g[0] = -1 - 3 * x[0] * x[0];
                  g[1] = 8.0 / 7;
                })},
           -1000);
  s.objectiveGradient = [](const double*, double* g) { g[0] = -1, g[1] = 0; };
  // The limit: half the Newton limit of 10 along the tangent, 4 with quadratic estimates.
  for (const auto& [features, limit] : {std::pair{kAnalytic, 5}, std::pair{kAnalytic | kEstimates, 4}}) {
    SCOPED_TRACE(features);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s, true);
    h.features = features;
    h.doubleOptions[kPrecision] = 0.01;
    std::vector<double> x1;  // x1 at every evaluation: exact derivatives cost none
    auto inner = h.problem.evaluator;
    h.problem.evaluator = [&x1, inner](const double* x, double* f) {
      x1.push_back(x[0]);
      return inner(x, f);
    };
    fakehost::RunEngine(GrgEntries());
    // After the start: the first search's trials, each a run of Newton evaluations at one x1, at
    // steps that double from the first.
    ASSERT_GE(x1.size(), 2u);
    ASSERT_EQ(x1[0], 0);
    std::vector<int> newton;
    for (size_t k = 1; k < x1.size();) {
      size_t end = k;
      while (end < x1.size() && x1[end] == x1[k]) ++end;
      if (!newton.empty() && x1[k] != x1[1] * std::pow(2.0, static_cast<double>(newton.size()))) break;
      newton.push_back(static_cast<int>(end - k));
      k = end;
    }
    ASSERT_GE(newton.size(), 2u);
    // Every trial but the last doubled: Newton needed fewer iterations than the limit there. The
    // last needed the limit.
    for (size_t k = 0; k + 1 < newton.size(); ++k) EXPECT_LT(newton[k], limit) << "trial " << k;
    EXPECT_EQ(newton.back(), limit);
    // Along the tangent a trial that needed 4 still doubled.
    if (limit == 5) {
      EXPECT_NE(std::find(newton.begin(), newton.end() - 1, 4), newton.end() - 1);
    }
  }
}

// The run's first search takes 1 as the previous search's step; the cap, 0.05 max(1, |x1|) / |d|,
// cuts it where that is smaller. min -x1 over x1 <= 1000 has d = 1: from x1 = 0 the cap is 0.05,
// from 10 it is 0.5, from 100 it is 5 and the first trial lies 1 from the start.
TEST(GrgLineSearch, TheFirstSearchStartsAtOneOrAtTheCapWhereThatIsSmaller) {
  for (const auto& [start, step] : {std::pair{0.0, 0.05}, std::pair{10.0, 0.5}, std::pair{100.0, 1.0}}) {
    SCOPED_TRACE(start);
    Smooth s("Ray", 1, {start}, {-kInf}, {1000}, [](const double* x) { return -x[0]; }, {}, -1000);
    s.objectiveGradient = [](const double*, double* g) { g[0] = -1; };
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s, true);
    h.features = kAnalytic;
    std::vector<double> x1;
    auto inner = h.problem.evaluator;
    h.problem.evaluator = [&x1, inner](const double* x, double* f) {
      x1.push_back(x[0]);
      return inner(x, f);
    };
    auto r = fakehost::RunEngine(GrgEntries());
    ASSERT_GE(x1.size(), 2u);
    EXPECT_EQ(x1[0], start);
    EXPECT_DOUBLE_EQ(x1[1] - start, step);
    EXPECT_EQ(r.point[0], 1000);
  }
}

// A long run of doublings is no unbounded objective where the direction meets a bound ahead: the
// steps grow on to it. min -x1 from 0 (first step 0.05, the cap) reaches x1 <= 1E12; a free x1 is
// called unbounded (status 4) only where it reaches the engine's infinity.
TEST(GrgLineSearch, DoublingGoesOnToABoundAheadAndCallsOnlyAFreeRayUnbounded) {
  for (const double upper : {1e3, 1e12, kInf}) {
    SCOPED_TRACE(upper);
    Smooth s("Ray", 1, {0}, {-kInf}, {upper}, [](const double* x) { return -x[0]; }, {}, -upper);
    s.objectiveGradient = [](const double*, double* g) { g[0] = -1; };
    auto r = Solve(s, kAnalytic, true);
    if (upper < kInf) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.point[0], upper);
    } else {
      EXPECT_EQ(r.status, 4);
    }
  }
}

// min 20 B + 25 C + 35 D over free B, C, D with 4 B + 3 C + 5 D <= 200, 2 B + 2 C + 3 D <= 120 and
// B + 2 C + D <= 60 (each row's lower bound the engine's infinity) is unbounded along -(1, 1, 1),
// which meets no row. The doubling steps carry the first row to -1E30 before any variable gets
// there: that is the infinite bound, no row to creep along, and the run ends as unbounded (4),
// never as infeasible. Amounts from 1E-10 to 1E11 scale the start and the right-hand sides alike.
TEST(GrgLineSearch, ARowCarriedToTheEnginesInfinityIsAnUnboundedObjective) {
  for (const double k : {1e-10, 1.0, 1e11}) {
    for (const bool exact : {false, true}) {
      SCOPED_TRACE(testing::Message() << "amounts " << k << (exact ? ", exact derivatives" : ""));
      auto linear = [](double a, double b, double c) {
        return Row([=](const double* x) { return a * x[0] + b * x[1] + c * x[2]; }, -kInf, 0,
                   [=](const double*, double* g) { g[0] = a, g[1] = b, g[2] = c; });
      };
      std::vector<Row> rows = {linear(4, 3, 5), linear(2, 2, 3), linear(1, 2, 1)};
      const double available[] = {200, 120, 60};
      for (int i = 0; i < 3; ++i) rows[i].upper = available[i] * k;
      Smooth s("Least profit", 3, {10 * k, 10 * k, 10 * k}, {-kInf, -kInf, -kInf}, {kInf, kInf, kInf},
               [](const double* x) { return 20 * x[0] + 25 * x[1] + 35 * x[2]; }, rows, -kInf);
      s.objectiveGradient = [](const double*, double* g) { g[0] = 20, g[1] = 25, g[2] = 35; };
      const auto r = Solve(s, exact ? kAnalytic : 0, exact);
      EXPECT_EQ(r.status, 4);
      EXPECT_LT(r.objective, -1e20);  // far beyond the start's 800 k
    }
  }
}

// min x1 + x2 with x1 - x2 >= 0 and x1 + 2 x2 >= 4 K, from x1 = K and x2 one unit in the last place
// above it: 8 K / 3 at x1 = x2 = 4 K / 3, by hand. At K = 1E8 the first row starts 1.5E-8 below 0,
// beyond the precision (1E-8) but within what the rounding of its terms (2E8) explains: it is on its
// bound from the first basis on. Phase one moves along (1, 2) to meet the second row, which carries
// the first further below 0: left inactive, it stopped every trial of the first search where it
// passed a bound it was already past, its trials evaluated far beyond it (x1 - x2 down to -7.9E6 at
// K = 1E8). In a branch-and-bound subproblem that lost search, with one more failure, ended the
// solve as infeasible. No evaluated point may lie beyond the first row by more than Newton's residual.
TEST(GrgPhaseOne, ARowStartingWithinItsRoundingPastItsBoundIsOnItsBound) {
  for (const double k : {1.0, 1e4, 1e8, 1e9, 1e11}) {
    for (int scaling : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "K " << k << " scaling " << scaling);
      Smooth s("Sum", 2, {k, std::nextafter(k, kInf)}, {0, 0}, {kInf, kInf}, [](const double* x) { return x[0] + x[1]; },
               {Row([](const double* x) { return x[0] - x[1]; }, 0, kInf, [](const double*, double* g) { g[0] = 1, g[1] = -1; }),
                Row([](const double* x) { return x[0] + 2 * x[1]; }, 4 * k, kInf,
                    [](const double*, double* g) { g[0] = 1, g[1] = 2; })},
               8 * k / 3);
      s.objectiveGradient = [](const double*, double* g) { g[0] = g[1] = 1; };
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s, true);
      h.features = kAnalytic;
      h.doubleOptions[kPrecision] = 1e-8;
      h.intInfo[13] = scaling;
      double least = kInf;
      auto inner = h.problem.evaluator;
      h.problem.evaluator = [&least, inner](const double* x, double* f) {
        least = std::min(least, x[0] - x[1]);
        return inner(x, f);
      };
      const auto r = fakehost::RunEngine(GrgEntries());
      EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
      EXPECT_NEAR(r.objective, 8 * k / 3, 1e-7 * k);
      EXPECT_GE(least, -1e-6 * k);
    }
  }
}

// min x1 + 2 x2 with x1 + x2 = K, x >= 0: K at (K, 0), by hand (x1 is the cheaper). From 0 the row
// is violated and phase one's direction moves x by the step itself: from the first step of 0.05
// the sum of violations falls for as long as the step doubles, which ends the search at its best
// point, never as an unbounded objective (a sum of violations has 0 below it). From (0, K) the row
// holds and the objective falls along it until x2 meets 0, a bound ahead of the doubling. Exact
// derivatives: differences taken with a step of 1E-6 in x1 beside 2E11 are lost in rounding. With
// automatic scaling x1 (start 0) keeps scale 1 beside x2's 2^36: x2's rate along the direction,
// 2E-18, is a bound ahead all the same; that run may end as converged (1) at the optimum, its
// basis keeping x2 for the row, whose column in x1 is 2^-36 of x2's.
TEST(GrgPhaseOne, ALongRunOfDoublingsEndsTheSearchAtItsBestPoint) {
  for (const double k : {1e-6, 1.0, 1e3, 1e9, 1e11}) {
    for (const std::vector<double>& start : {std::vector<double>{0, 0}, std::vector<double>{0, k}}) {
      for (int scaling : {0, 1}) {
        SCOPED_TRACE(testing::Message() << k << " from (" << start[0] << ", " << start[1] << ") scaling " << scaling);
        Smooth s(
            "Sum", 2, start, {0, 0}, {kInf, kInf}, [](const double* x) { return x[0] + 2 * x[1]; },
            {Row([](const double* x) { return x[0] + x[1]; }, k, k, [](const double*, double* g) { g[0] = g[1] = 1; })},
            k);
        s.objectiveGradient = [](const double*, double* g) { g[0] = 1, g[1] = 2; };
        fakehost::State& h = fakehost::FreshHost();
        h.problem = ToProblem(s, true);
        h.features = kAnalytic;
        h.doubleOptions[kPrecision] = 1e-8;
        h.intInfo[13] = scaling;
        auto r = fakehost::RunEngine(GrgEntries());
        EXPECT_TRUE(r.status == 0 || (scaling && r.status == 1)) << r.status;
        EXPECT_NEAR(r.point[0], k, 1e-8 * k);
        EXPECT_NEAR(r.point[1], 0, 1e-8 * k);
      }
    }
  }
}

// Phase one's convergence test measures the sum of violations against its own start, not against
// the true objective's: min 1E8 + x1 with x1 + ... + x8 >= 35, 0 <= x_i <= i, from 0. Phase one
// moves every x_i alike until the next one meets its bound, seven searches that take 8, 7, ..., 2
// off the sum of violations: changes far below 1E-5 x 1E8. The optimum by hand: x1 = 0, the
// others on their bounds (2 + ... + 8 = 35), 1E8.
TEST(GrgPhaseOne, TheConvergenceTestMeasuresTheSumOfViolations) {
  const int n = 8;
  std::vector<double> upper;
  for (int i = 1; i <= n; ++i) upper.push_back(i);
  Smooth s("Staircase", n, std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), upper,
           [](const double* x) { return 1e8 + x[0]; },
           {Row([](const double* x) { return x[0] + x[1] + x[2] + x[3] + x[4] + x[5] + x[6] + x[7]; }, 35, kInf,
                [](const double*, double* g) { std::fill(g, g + 8, 1.0); })},
           1e8);
  s.objectiveGradient = [](const double*, double* g) {
    std::fill(g, g + 8, 0.0);
    g[0] = 1;
  };
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s, true);
  h.features = kAnalytic;
  h.doubleOptions[kConvergence] = 1e-5;
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.point[0], 0, 1e-6);
  for (int i = 1; i < n; ++i) EXPECT_NEAR(r.point[i], i + 1, 1e-6) << i;
}

}  // namespace
}  // namespace grgtest
