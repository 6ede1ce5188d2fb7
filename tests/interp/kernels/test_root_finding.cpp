// Bracket widening and Brent's method: evaluation counts, the order of moves, tolerances and the
// pass-through of the objective's own error codes.
#include "interp/functions/kernels/root_finding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace interp;

namespace {

// An objective that counts its calls and can fail with its own code at a chosen x.
struct Counted {
  std::function<double(double)> f;
  int calls = 0;
  std::function<bool(double)> failWhen = [](double) { return false; };
  static int Call(const void* p, double x, double* value) {
    auto* self = static_cast<Counted*>(const_cast<void*>(p));
    ++self->calls;
    if (self->failWhen(x)) return 7;
    *value = self->f(x);
    return 0;
  }
};

}  // namespace

TEST(BracketRoot, EqualEndsFailWithoutEvaluating) {
  Counted c{[](double x) { return x; }};
  double a = 2, b = 2;
  EXPECT_EQ(BracketRoot(&a, &b, &c, Counted::Call), kRootNoBracket);
  EXPECT_EQ(c.calls, 0);
}

TEST(BracketRoot, ExistingBracketCostsTwoEvaluations) {
  Counted c{[](double x) { return x - 1; }};
  double a = 0, b = 3;
  EXPECT_EQ(BracketRoot(&a, &b, &c, Counted::Call), kRootOk);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
}

TEST(BracketRoot, TiesMoveTheUpperEndAndWidenUntilTheSignChanges) {
  // |f(-1)| = |f(1)| with no sign change: b moves first, by 1.6 times the width.
  Counted c{[](double x) { return x * x - 10; }};
  double a = -1, b = 1;
  c.f = [](double x) { return x * x + 1 - 20 * (x > 4); };
  EXPECT_EQ(BracketRoot(&a, &b, &c, Counted::Call), kRootOk);
  EXPECT_EQ(a, -1);
  EXPECT_DOUBLE_EQ(b, 1 + 1.6 * 2);
  EXPECT_EQ(c.calls, 3);
}

TEST(BracketRoot, NoRootGivesTheLimitAfterFiftyMoves) {
  Counted c{[](double x) { return x * x + 1; }};
  double a = 1, b = 2;
  EXPECT_EQ(BracketRoot(&a, &b, &c, Counted::Call), kRootIterationLimit);
  EXPECT_EQ(c.calls, 52);
}

TEST(BracketRoot, ObjectiveErrorPassesThroughAtOnce) {
  Counted c{[](double x) { return x + 100; }};
  // |f(2)| > |f(1)|: the lower end moves first, to 1 + 1.6 (1 - 2).
  c.failWhen = [](double x) { return x < 1; };
  double a = 1, b = 2;
  EXPECT_EQ(BracketRoot(&a, &b, &c, Counted::Call), 7);
  EXPECT_EQ(c.calls, 3);
}

TEST(SolveBracketed, FindsKnownRootsInEitherOrder) {
  struct Case {
    std::function<double(double)> f;
    double a, b, target, root;
  } cases[] = {
      {[](double x) { return std::cos(x) - x; }, 0, 1, 0, 0.7390851332151607},
      {[](double x) { return x * x * x; }, 0, 3, 2, std::cbrt(2.0)},
      {[](double x) { return std::exp(x); }, 5, -5, 5, std::log(5.0)},
      {[](double x) { return std::atan(x - 1e6); }, 0, 2e6, 0, 1e6},
      {[](double x) { return x - 1e-12; }, -1, 1, 0, 1e-12},
  };
  for (const Case& k : cases) {
    Counted c{k.f};
    double root = NAN;
    ASSERT_EQ(SolveBracketed(k.a, k.b, &c, Counted::Call, k.target, &root), kRootOk);
    // Brent stops within its tolerance 6e-9 |x| + 1.5e-8 of the root.
    EXPECT_NEAR(root, k.root, 2 * (6e-9 * std::fabs(k.root) + 1.5e-8)) << k.root;
  }
}

TEST(SolveBracketed, ExactValueAtAnEndReturnsThatEnd) {
  Counted c{[](double x) { return x * x; }};
  double root = NAN;
  ASSERT_EQ(SolveBracketed(2, 5, &c, Counted::Call, 4, &root), kRootOk);
  EXPECT_EQ(root, 2);
}

TEST(SolveBracketed, SameSideAtBothEndsCostsTwoEvaluations) {
  Counted c{[](double x) { return x; }};
  double root = 42;
  EXPECT_EQ(SolveBracketed(1, 2, &c, Counted::Call, 0, &root), kRootNoBracket);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(root, 42);
  EXPECT_EQ(SolveBracketed(-2, -1, &c, Counted::Call, 0, &root), kRootNoBracket);
}

TEST(SolveBracketed, ObjectiveErrorLeavesTheRootUnwritten) {
  Counted c{[](double x) { return x - 0.3; }};
  c.failWhen = [](double x) { return x > 0 && x < 1; };  // every inner point
  double root = 42;
  EXPECT_EQ(SolveBracketed(0, 1, &c, Counted::Call, 0, &root), 7);
  EXPECT_EQ(root, 42);
}

TEST(SolveBracketed, NaNObjectiveEndsWithinTheEvaluationLimit) {
  // NaN fails every comparison: no -3, and the search must still end.
  Counted c{[](double) { return NAN; }};
  double root = 42;
  const int code = SolveBracketed(0, 1, &c, Counted::Call, 0, &root);
  EXPECT_TRUE(code == kRootOk || code == kRootIterationLimit);
}
