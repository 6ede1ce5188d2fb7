// The multistart search against stub local solvers: the random generator against a plain 64-bit
// computation of the same recurrence, the sample sizes, the critical distance and the stopping
// rule by hand-computed cases, and whole searches whose local minima are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "solve/multistart.h"

namespace {

// The minimal standard recurrence in 64-bit arithmetic with the same shuffle table: an independent
// computation of what Schrage's factorisation must give.
class PlainShuffled {
 public:
  explicit PlainShuffled(int64_t seed) : state_(std::max<int64_t>(-seed, 1)) {
    for (int j = 39; j >= 0; --j) {
      Step();
      if (j < 32) table_[j] = state_;
    }
    last_ = table_[0];
  }
  int64_t Step() { return state_ = state_ * 16807 % 2147483647; }
  double Next() {
    Step();
    const int64_t j = last_ / 67108864;
    last_ = table_[j];
    table_[j] = state_;
    return std::min(static_cast<double>(last_) * (1.0 / 2147483647.0), 1.0 - 1.2e-7);
  }

 private:
  int64_t state_, last_ = 0;
  int64_t table_[32] = {};
};

TEST(MultistartRandom, PlainRecurrenceHasThePublishedCheckValue) {
  // The minimal standard generator from seed 1 reaches 1043618065 at its 10000th step.
  int64_t state = 1;
  for (int i = 0; i < 10000; ++i) state = state * 16807 % 2147483647;
  EXPECT_EQ(state, 1043618065);
}

TEST(MultistartRandom, SchrageFactorisationAgreesWithPlainArithmetic) {
  for (int32_t seed : {-1, -5, -123456789, -2147483646}) {
    ShuffledMinimalStandard r(seed);
    PlainShuffled plain(seed);
    for (int i = 0; i < 20000; ++i) {
      const double a = r.Next(), b = plain.Next();
      ASSERT_EQ(a, b) << "seed " << seed << " draw " << i;
      ASSERT_GT(a, 0.0);
      ASSERT_LT(a, 1.0);
    }
  }
}

TEST(MultistartRandom, SameSeedRepeatsAndOtherSeedsDiffer) {
  ShuffledMinimalStandard a(-5), b(-5), c(-6);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const double x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs = differs || x != c.Next();
  }
  EXPECT_TRUE(differs);
  // A state of 0 starts from seed 1, as -1 does.
  ShuffledMinimalStandard zero(0), one(-1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(zero.Next(), one.Next());
}

TEST(MultistartSizes, DefaultSampleSizeBelowTen) {
  struct Case {
    int32_t requested, variables, expected;
  };
  const Case cases[] = {{0, 3, 30},  {0, 50, 200},  {9, 3, 30},   {-4, 2, 20},
                        {10, 3, 10}, {12, 100, 12}, {0, 20, 200}, {0, 19, 190}};
  for (const Case& c : cases)
    EXPECT_EQ(DefaultSampleSize(c.requested, c.variables), c.expected) << c.requested << " " << c.variables;
}

TEST(MultistartSizes, ReducedSampleSizeReachesTheStoppingCount) {
  struct Case {
    int32_t minima, iteration, expected;
  };
  // (w (2w + 3) + 2) / k, capped at 200, at least 1.
  const Case cases[] = {{1, 1, 7}, {1, 2, 3}, {2, 1, 16}, {3, 2, 14}, {10, 1, 200}, {0, 5, 1}, {4, 5, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReducedSampleSize(c.minima, c.iteration), c.expected) << c.minima << " " << c.iteration;
    // With no new minimum, the next test of the rule stops (when the size was not capped).
    const int32_t n = ReducedSampleSize(c.minima, c.iteration);
    if (n < 200 && n * c.iteration == (c.minima * (2 * c.minima + 3) + 2) && c.minima > 0) {
      EXPECT_TRUE(MultistartStops(c.minima, c.iteration, n));
    }
  }
}

TEST(MultistartStoppingRule, BayesianEstimateAndCaps) {
  struct Case {
    int32_t minima, iteration, size;
    bool stops;
  };
  const Case cases[] = {
      {1, 1, 7, true},     // 1 x 6 / 4 = 1.5 <= 1.5
      {1, 1, 6, false},    // 5 / 3 > 1.5
      {2, 1, 20, true},    // 2 x 19 / 16 = 2.375 <= 2.5
      {3, 1, 20, false},   // 3 x 19 / 15 = 3.8 > 3.5
      {3, 2, 20, true},    // 3 x 39 / 35 = 3.34 <= 3.5
      {10, 1, 12, true},   // w > Nk - 3
      {9, 1, 12, false},   // 9 x 11 / 1 = 99
      {4, 5, 200, true},   // k >= 5
      {40, 4, 12, false},  // 40 x 47 / 6 > 40.5
      {46, 4, 12, true},   // w > Nk - 3
      {0, 1, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MultistartStops(c.minima, c.iteration, c.size), c.stops)
        << c.minima << " " << c.iteration << " " << c.size;
}

TEST(MultistartCriticalDistance, HandComputedRadii) {
  // n = 1: Gamma(1.5) = sqrt(pi) / 2, so r = 2 ln(kN) / kN for a unit box.
  EXPECT_NEAR(CriticalDistance(1, 1.0, 10), 2 * std::log(10.0) / 10, 1e-12);
  // n = 2, area 4, kN = 20: sqrt(16 ln 20 / 20) / sqrt(pi).
  EXPECT_NEAR(CriticalDistance(2, 4.0, 20), std::sqrt(16 * std::log(20.0) / 20) / std::sqrt(M_PI), 1e-12);
  EXPECT_LT(CriticalDistance(2, 4.0, 40), CriticalDistance(2, 4.0, 20));  // shrinks as samples grow
  EXPECT_EQ(CriticalDistance(201, 1.0, 100), 1e308);
}

// A local solver and objective given by functions; counts every call.
class StubServices : public MultistartServices {
 public:
  std::function<double(const double*)> objective = [](const double*) { return 0.0; };  // user's sense
  std::function<double(const double*)> row;                                            // one constraint row when set
  // The local optimum reached from a start (the point is written in place); the status.
  std::function<int32_t(double*)> local = [](double*) { return 0; };
  double multiplier = 0;
  int32_t failEvaluations = 0;  // evaluations that fail, counted down
  int32_t stopAtReport = -1;    // answer 4 at this report (0-based)
  int32_t answerAtStop = 4;

  int32_t evaluations = 0, localSearches = 0, reports = 0, polls = 0;
  std::vector<std::vector<double>> stored;
  int32_t n = 1;
  bool maximise = false;

  bool Evaluate(const double* x, double* values) override {
    ++evaluations;
    if (failEvaluations > 0) {
      --failEvaluations;
      return false;
    }
    int32_t k = 0;
    if (row) values[k++] = row(x);
    values[k] = objective(x);
    return true;
  }
  LocalSearchResult LocalSearch(const double* start, double* point, double* multipliers) override {
    ++localSearches;
    std::copy(start, start + n, point);
    LocalSearchResult r;
    r.status = local(point);
    r.answer = r.status == 0 || r.status == 1 ? 1 : 0;
    const double user = objective(point);
    r.objective = maximise ? -user : user;
    if (row) multipliers[0] = multiplier;
    return r;
  }
  int32_t Progress(int32_t flags, int32_t, double) override {
    if (flags & 0x40) {
      ++polls;
      return 0;
    }
    return reports++ == stopAtReport ? answerAtStop : 0;
  }
  void StoreSolution(const double* x, double) override { stored.emplace_back(x, x + n); }
};

MultistartSettings Box(int32_t n, double lo, double hi, int32_t requested = 0) {
  MultistartSettings s;
  s.variables = n;
  s.rows = 0;
  s.functionRows = 1;
  s.hasObjectiveRow = true;
  s.sampleSize = DefaultSampleSize(requested, n);
  s.lower.assign(static_cast<size_t>(n), lo);
  s.upper.assign(static_cast<size_t>(n), hi);
  return s;
}

TEST(MultistartSearch, OneMinimumShrinksTheSampleToSevenAndStops) {
  StubServices stub;
  stub.n = 3;
  stub.local = [](double* x) {
    std::fill(x, x + 3, 0.25);
    return 0;
  };
  const MultistartSettings cfg = Box(3, -1, 1);
  ShuffledMinimalStandard random(-5);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.5, 0.5, 0.5});
  EXPECT_EQ(out.result, 17);
  EXPECT_EQ(out.minima, 1);
  EXPECT_EQ(out.iterations, 1);
  // w = 1 after the first local search and again at k = 1: (1 x 5 + 2) / 1 = 7 points.
  EXPECT_EQ(out.samplesPerIteration, std::vector<int32_t>{7});
  EXPECT_EQ(out.point, std::vector<double>(3, 0.25));
  EXPECT_EQ(stub.stored.size(), 1u);
}

TEST(MultistartSearch, DefaultSampleSizeWhenTheFirstLocalSearchFails) {
  for (int32_t n : {3, 50}) {
    StubServices stub;
    stub.n = n;
    int32_t calls = 0;
    stub.local = [&calls, n](double* x) {
      if (calls++ == 0) return 5;  // no minimum from the engine's start point
      std::fill(x, x + n, 0.0);
      return 0;
    };
    const MultistartSettings cfg = Box(n, -1, 1);
    ShuffledMinimalStandard random(-7);
    const MultistartOutcome out =
        RunMultistartSearch(stub, cfg, random, std::vector<double>(static_cast<size_t>(n), 0.5));
    ASSERT_FALSE(out.samplesPerIteration.empty());
    EXPECT_EQ(out.samplesPerIteration[0], n == 3 ? 30 : 200) << n;
    EXPECT_EQ(out.minima, 1);
    EXPECT_EQ(out.result, 17);
  }
}

TEST(MultistartSearch, NoMinimumAtAllGivesFive) {
  StubServices stub;
  stub.local = [](double*) { return 5; };
  ShuffledMinimalStandard random(-1);
  const MultistartOutcome out = RunMultistartSearch(stub, Box(1, 0, 1), random, {0.5});
  EXPECT_EQ(out.result, 5);
  EXPECT_FALSE(out.found);
  EXPECT_EQ(out.objective, 1e30);
}

TEST(MultistartSearch, IntegerModeEndsWithOneAndOnlyPolls) {
  StubServices stub;
  stub.local = [](double* x) {
    x[0] = 0.3;
    return 0;
  };
  MultistartSettings cfg = Box(1, 0, 1);
  cfg.integerMode = true;
  ShuffledMinimalStandard random(-1);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.5});
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(stub.reports, 0);
  EXPECT_GT(stub.polls, 0);
}

// Every local search ends where it starts: every search is a new minimum, so the sizes and the
// stopping rule can be followed iteration by iteration.
TEST(MultistartSearch, SizesAndStoppingRuleFollowTheMinimaIterationByIteration) {
  for (int32_t seed : {-1, -2, -3, -11}) {
    for (int32_t requested : {0, 12, 40}) {
      StubServices stub;
      stub.n = 2;
      stub.objective = [](const double* x) { return x[0] * x[0] + x[1]; };
      MultistartSettings cfg = Box(2, 0, 1, requested);
      ShuffledMinimalStandard random(seed);
      const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.5, 0.5});
      ASSERT_EQ(out.result, 17);
      const size_t iterations = static_cast<size_t>(out.iterations);
      ASSERT_GE(iterations, 1u);
      ASSERT_LE(iterations, 5u);  // the iteration cap
      ASSERT_EQ(out.samplesPerIteration.size(), iterations);
      ASSERT_EQ(out.minimaPerIteration.size(), iterations);
      int32_t size = cfg.sampleSize, before = 1, previous = 1;  // one minimum from the start point
      for (size_t i = 0; i < iterations; ++i) {
        const int32_t k = static_cast<int32_t>(i) + 1;
        if ((before != 0 && before == previous) || k >= 5) size = ReducedSampleSize(before, k);
        EXPECT_EQ(out.samplesPerIteration[i], size) << "seed " << seed << " k " << k;
        previous = before;
        before = out.minimaPerIteration[i];
        EXPECT_EQ(MultistartStops(before, k, size), i + 1 == iterations) << "seed " << seed << " k " << k;
      }
      EXPECT_EQ(out.minima, out.minimaPerIteration.back());
      EXPECT_EQ(out.localSearches, out.minima);  // every search found a new point
    }
  }
}

// Three basins on [0, 1] with minima at 0.1, 0.5 and 0.9; the deepest at 0.9.
double Basins(const double* x) {
  const double v = x[0];
  if (v < 0.3) return 1 + (v - 0.1) * (v - 0.1);
  if (v < 0.7) return 0.5 + (v - 0.5) * (v - 0.5);
  return -1 + (v - 0.9) * (v - 0.9);
}
int32_t DescendBasins(double* x) {
  x[0] = x[0] < 0.3 ? 0.1 : x[0] < 0.7 ? 0.5 : 0.9;
  return 0;
}

TEST(MultistartSearch, ReachesTheDeepestBasinAndRepeatsWithTheSeed) {
  std::vector<double> first;
  for (int run = 0; run < 2; ++run) {
    StubServices stub;
    stub.objective = Basins;
    stub.local = DescendBasins;
    ShuffledMinimalStandard random(-5);
    const MultistartOutcome out = RunMultistartSearch(stub, Box(1, 0, 1), random, {0.15});
    EXPECT_EQ(out.result, 17);
    EXPECT_GE(out.minima, 2);
    EXPECT_EQ(out.point, std::vector<double>{0.9});
    EXPECT_EQ(out.objective, -1);
    std::vector<double> trace = {static_cast<double>(stub.evaluations), static_cast<double>(stub.localSearches)};
    if (run == 0)
      first = trace;
    else
      EXPECT_EQ(trace, first);
  }
}

TEST(MultistartSearch, MaximisingKeepsTheLargestObjective) {
  StubServices stub;
  stub.maximise = true;
  stub.objective = [](const double* x) { return -Basins(x); };  // maximum 1 at 0.9
  stub.local = DescendBasins;
  MultistartSettings cfg = Box(1, 0, 1);
  cfg.maximise = true;
  ShuffledMinimalStandard random(-3);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.15});
  EXPECT_EQ(out.point, std::vector<double>{0.9});
  EXPECT_EQ(out.objective, -1);  // minimising sense
}

TEST(MultistartSearch, ViolatedRowsArePenalisedAndNotStored) {
  // Minima at 0.2 (objective 1) and 0.8 (objective 0) with the row x <= 0.5 and multiplier 10:
  // the infeasible one has merit 0 + 10 x 0.3 = 3 and loses.
  StubServices stub;
  stub.objective = [](const double* x) { return x[0] < 0.5 ? 1.0 : 0.0; };
  stub.row = [](const double* x) { return x[0]; };
  stub.multiplier = 10;
  stub.local = [](double* x) {
    x[0] = x[0] < 0.5 ? 0.2 : 0.8;
    return 0;
  };
  MultistartSettings cfg = Box(1, 0, 1);
  cfg.rows = 1;
  cfg.functionRows = 2;
  cfg.rowLower = {-1e30};
  cfg.rowUpper = {0.5};
  ShuffledMinimalStandard random(-9);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.9});
  EXPECT_EQ(out.minima, 2);
  EXPECT_EQ(out.point, std::vector<double>{0.2});
  ASSERT_EQ(stub.stored.size(), 1u);
  EXPECT_EQ(stub.stored[0], std::vector<double>{0.2});
}

TEST(MultistartSearch, ProgressAnswerEndsTheRunAndKeepsTheBestSoFar) {
  StubServices stub;
  stub.objective = Basins;
  stub.local = DescendBasins;
  stub.stopAtReport = 1;  // after the first search of iteration 1
  ShuffledMinimalStandard random(-5);
  const MultistartOutcome out = RunMultistartSearch(stub, Box(1, 0, 1), random, {0.15});
  EXPECT_EQ(out.result, 4);
  EXPECT_EQ(stub.localSearches, 2);
  ASSERT_TRUE(out.found);
  EXPECT_LE(out.objective, 1.0);
}

TEST(MultistartSearch, TooManyFailedEvaluationsGiveNine) {
  StubServices stub;
  stub.local = [](double*) { return 5; };
  stub.failEvaluations = 1000000;
  ShuffledMinimalStandard random(-1);
  const MultistartOutcome out = RunMultistartSearch(stub, Box(2, 0, 1), random, {0.5, 0.5});
  EXPECT_EQ(out.result, 9);
  EXPECT_EQ(stub.evaluations, 21);  // N = 20 points: the 21st failure ends the iteration
}

TEST(MultistartSearch, SomeFailedEvaluationsAreDrawnAgain) {
  StubServices stub;
  stub.objective = Basins;
  stub.local = DescendBasins;
  stub.failEvaluations = 5;
  ShuffledMinimalStandard random(-5);
  const MultistartOutcome out = RunMultistartSearch(stub, Box(1, 0, 1), random, {0.15});
  EXPECT_EQ(out.result, 17);
  EXPECT_EQ(out.point, std::vector<double>{0.9});
}

TEST(MultistartSearch, TopographicModePollsAndStillFindsTheDeepestBasin) {
  StubServices stub;
  stub.objective = Basins;
  stub.local = DescendBasins;
  MultistartSettings cfg = Box(1, 0, 1, 30);
  cfg.topographic = true;
  ShuffledMinimalStandard random(-5);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.15});
  EXPECT_EQ(out.point, std::vector<double>{0.9});
  EXPECT_GE(stub.polls, out.samplesPerIteration[0]);  // one poll before each point's distances
}

TEST(MultistartSearch, TopographicPollAnswerEndsTheRun) {
  class Polled : public StubServices {
   public:
    int32_t Progress(int32_t flags, int32_t, double) override { return (flags & 0x40) ? 3 : 0; }
  } stub;
  stub.local = DescendBasins;
  MultistartSettings cfg = Box(1, 0, 1);
  cfg.topographic = true;
  ShuffledMinimalStandard random(-5);
  const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.15});
  EXPECT_EQ(out.result, 3);
  EXPECT_TRUE(out.found);  // the start point's minimum is kept
}

// A poll answering 1 only says that a pause is due: the full call shows it, and its answer
// decides. Continue (0) goes on to the stopping rule; a stop code ends the run with that code.
TEST(MultistartSearch, TopographicPollOfOneLetsThePauseDecide) {
  struct Case {
    int32_t pauseAnswer;
    int32_t result;
  };
  for (const Case c : {Case{0, 17}, Case{4, 4}, Case{3, 3}}) {
    SCOPED_TRACE(c.pauseAnswer);
    class Paused : public StubServices {
     public:
      int32_t pauseAnswer = 0, fullCalls = 0;
      bool due = true;  // one pause is due at the first poll
      int32_t Progress(int32_t flags, int32_t, double) override {
        if (flags & 0x40) return due ? 1 : 0;
        if (flags == 0) {
          ++fullCalls;
          due = false;
          return pauseAnswer;
        }
        return 0;
      }
    } stub;
    stub.pauseAnswer = c.pauseAnswer;
    stub.objective = Basins;
    stub.local = DescendBasins;
    MultistartSettings cfg = Box(1, 0, 1, 30);
    cfg.topographic = true;
    ShuffledMinimalStandard random(-5);
    const MultistartOutcome out = RunMultistartSearch(stub, cfg, random, {0.15});
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(stub.fullCalls, 1);
    EXPECT_TRUE(out.found);
    if (c.result == 17) {
      EXPECT_EQ(out.point, std::vector<double>{0.9});
    } else {
      EXPECT_EQ(stub.localSearches, 1) << "ended before the first sample's searches";
    }
  }
}

}  // namespace
