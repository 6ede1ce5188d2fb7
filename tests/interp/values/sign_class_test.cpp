// Sign classes: the addition and multiplication tables checked for soundness against sampled
// numbers of every pair of classes, the listed cases, and the curvature helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "interp/values/sign_class.h"

using namespace interp;

namespace {

// Numbers of a class: each set holds what the class allows, with both signs for class 5.
std::vector<double> Sample(int32_t cls, std::mt19937& random) {
  // Magnitudes start at 0.001, so a strict class never draws a zero by accident.
  std::uniform_real_distribution<double> magnitude(1e-3, 1e3);
  std::vector<double> out;
  for (int i = 0; i < 12; ++i) {
    const double m = magnitude(random);
    switch (cls) {
      case SignClass::kNegative: out.push_back(-m); break;
      // Every third draw is the boundary value 0, so a table that claims a strict sign for a weak
      // class is caught.
      case SignClass::kNonPositive: out.push_back(i % 3 == 0 ? 0.0 : -m); break;
      case SignClass::kZero: out.push_back(0.0); break;
      case SignClass::kNonNegative: out.push_back(i % 3 == 0 ? 0.0 : m); break;
      case SignClass::kPositive: out.push_back(m); break;
      // Signs alternate, giving six numbers of each, so every sample of this class really shows
      // both.
      case SignClass::kNeither: out.push_back(i % 2 == 0 ? -m : m); break;
      default: out.push_back(i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -m : m)); break;
    }
  }
  return out;
}

bool Holds(int32_t cls, double x) {
  switch (cls) {
    case SignClass::kNegative: return x < 0;
    case SignClass::kNonPositive: return x <= 0;
    case SignClass::kZero: return x == 0;
    case SignClass::kNonNegative: return x >= 0;
    case SignClass::kPositive: return x > 0;
    default: return true;  // 5 and 6 allow every single number; 5 is checked over the whole set
  }
}

// Runs all 49 pairs of classes, each with 20 rounds of 12 by 12 draws, and checks every result
// against the class the table promises. This proves only that no promise is broken: a table
// answering 6 everywhere would pass too, so the listed cases further down pin the exact answers.
template <class Op, class Table>
void ExpectSound(Op op, Table table, const char* name) {
  // The seed is fixed, so a failing pair fails again with the same numbers.
  std::mt19937 random(7);
  for (int32_t a = 0; a <= 6; ++a)
    for (int32_t b = 0; b <= 6; ++b) {
      const int32_t result = table(SignClass(a), SignClass(b));
      ASSERT_GE(result, 0);
      ASSERT_LE(result, 6);
      for (int round = 0; round < 20; ++round) {
        // The flags start afresh in each round, so both signs must turn up within one set of 144
        // results and not merely somewhere in the 20 rounds.
        bool negative = false, positive = false;
        for (double x : Sample(a, random))
          for (double y : Sample(b, random)) {
            const double r = op(x, y);
            EXPECT_TRUE(Holds(result, r)) << name << "(" << a << ", " << b << ") = " << result << " but " << x
                                          << ", " << y << " give " << r;
            negative = negative || r < 0;
            positive = positive || r > 0;
          }
        // Class 5 promises that both signs occur, which no single number can confirm or refute;
        // hence the check after the inner loops.
        if (result == SignClass::kNeither) {
          EXPECT_TRUE(negative && positive) << name << "(" << a << ", " << b << ")";
        }
      }
    }
}

TEST(SignClasses, AddAndMultiplyAreSoundOverEveryPair) {
  ExpectSound([](double x, double y) { return x + y; }, SignClassAdd, "add");
  ExpectSound([](double x, double y) { return x - y; }, SignClassSubtract, "subtract");
  ExpectSound([](double x, double y) { return x * y; }, SignClassMultiply, "multiply");
}

TEST(SignClasses, TheListedCases) {
  struct Case {
    // The tables are called through a pointer with plain integers, which convert to sign classes
    // on the way in.
    SignClass (*op)(SignClass, SignClass);
    int32_t a, b, result;
  };
  // Each row reads operation, left, right, result: 3+4 = 4 says that non-negative plus positive is
  // positive. Zero times an unknown sign stays zero (2*6 = 2). Two factors that each take both
  // signs give 6 and not 5, since they may change sign together, as in x*x.
  const Case cases[] = {
      {SignClassAdd, 3, 4, 4},      {SignClassAdd, 4, 3, 4},      {SignClassAdd, 4, 0, 6},
      {SignClassAdd, 5, 5, 5},      {SignClassAdd, 6, 2, 6},      {SignClassAdd, 2, 1, 1},
      {SignClassAdd, 1, 0, 0},      {SignClassMultiply, 0, 0, 4}, {SignClassMultiply, 3, 0, 1},
      {SignClassMultiply, 2, 6, 2}, {SignClassMultiply, 6, 2, 2}, {SignClassMultiply, 5, 4, 5},
      {SignClassMultiply, 5, 5, 6}, {SignClassMultiply, 1, 1, 3}, {SignClassMultiply, 0, 1, 3},
      {SignClassMultiply, 3, 3, 3}, {SignClassMultiply, 1, 3, 1}, {SignClassMultiply, 4, 1, 1},
      {SignClassSubtract, 4, 0, 4}, {SignClassSubtract, 3, 3, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.result) << c.a << ", " << c.b;

  EXPECT_EQ(SignClass::FromInterval(0, 2), 3);
  EXPECT_EQ(SignClass::FromInterval(-1, 0), 1);
  EXPECT_EQ(SignClass::FromInterval(-1, 2), 6);
  EXPECT_EQ(SignClass::FromInterval(0, 0), 2);
  EXPECT_EQ(SignClass::FromInterval(1, 2), 4);
  EXPECT_EQ(SignClass::FromInterval(-2, -1), 0);
  // Bounds that are NaN say nothing about the sign, so the answer is the class that allows
  // everything.
  EXPECT_EQ(SignClass::FromInterval(NAN, NAN), 6);
  EXPECT_EQ(SignClass::FromReal(-0.0), 2);
  // There is no tolerance around zero: even 1e-300 counts as positive.
  EXPECT_EQ(SignClass::FromReal(1e-300), 4);
  // Negating twice must return every class; single steps swap 0 with 4 and 1 with 3, and leave 5
  // where it is.
  for (int32_t c = 0; c <= 6; ++c) EXPECT_EQ(SignClass::Negate(SignClass::Negate(c)), c);
  EXPECT_EQ(SignClass::Negate(0), 4);
  EXPECT_EQ(SignClass::Negate(3), 1);
  EXPECT_EQ(SignClass::Negate(5), 5);
  SignClass s;
  s.Assign(SignClass::kNeither);
  EXPECT_TRUE(SignClassEqual(s, SignClass::kNeither));
}

TEST(SignClasses, CurvatureHelpers) {
  // The interval [-2, -1] is strictly negative, but the factor may be 0, so the product is only
  // non-positive.
  EXPECT_EQ(SignClassTimesInterval(SignClass::kNonNegative, {-2, -1}), 1);
  EXPECT_EQ(IntervalTimesSignClass({-2, -1}, SignClass::kNegative), 4);
  EXPECT_EQ(RealTimesSignClass(-3, SignClass::kPositive), 0);
  // A factor of exactly 0 gives class 2 whatever the sign class on the other side.
  EXPECT_EQ(SignClassTimesReal(SignClass::kNonPositive, 0.0), 2);
  EXPECT_EQ(SignClassOverReal(SignClass::kPositive, -2.0), 0);
  // 1 / v: a divisor on one side of 0 keeps its sign (only weakly beside an infinite bound); one
  // containing 0 gives an unknown sign.
  EXPECT_EQ(SignClassOverInterval(SignClass::kPositive, {1, 2}), 4);
  EXPECT_EQ(SignClassOverInterval(SignClass::kPositive, {1, INFINITY}), 3);
  EXPECT_EQ(SignClassOverInterval(SignClass::kPositive, {-INFINITY, -1}), 1);
  EXPECT_EQ(SignClassOverInterval(SignClass::kNegative, {-3, -1}), 4);
  EXPECT_EQ(SignClassOverInterval(SignClass::kPositive, {0, 1}), 6);
  EXPECT_EQ(SignClassOverInterval(SignClass::kPositive, {-1, 1}), 6);
  // A zero numerator is settled before the divisor is looked at, so even a divisor containing 0
  // leaves the class at zero.
  EXPECT_EQ(SignClassOverInterval(SignClass::kZero, {-1, 1}), 2);

  const IntervalBounds zero{0, 0};
  // Components count from 1 and entry 0 is a filler, so g1 has its only component, [2, 3], at
  // variable 2.
  const IntervalBounds g1[] = {zero, zero, {2, 3}};
  const IntervalBounds g2[] = {zero, {1, 1}, {2, 3}};
  const IntervalBounds g0[] = {zero, zero, zero};
  // One component leaves a single square between 4 and 9, which is positive. With two, as in g2,
  // there are directions at right angles to the gradient where the square vanishes, so only
  // non-negative can be promised.
  EXPECT_EQ(GradientSquareSignClass(2, g1), 4);
  EXPECT_EQ(GradientSquareSignClass(2, g2), 3);
  EXPECT_EQ(GradientSquareSignClass(2, g0), 2);

  // Cross term: g with one component; h elsewhere zero gives the product's sign, weakened.
  const IntervalBounds h1[] = {zero, zero, {1, 4}};
  const IntervalBounds hNeg[] = {zero, zero, {-4, -1}};
  // Both have their only component at variable 2, where [2, 3] times [1, 4] is positive; the
  // answer is the weak class 3. With the negative bounds it is 1 by the same rule.
  EXPECT_EQ(GradientCrossSignClass(2, g1, h1), 3);
  EXPECT_EQ(GradientCrossSignClass(2, g1, hNeg), 1);
  EXPECT_EQ(GradientCrossSignClass(2, g1, g2), 6);  // h has a component off g's
  EXPECT_EQ(GradientCrossSignClass(2, g0, g2), 2);  // g all [0, 0]: the term vanishes
  // g with a component off h's: (x + y) x has the cross term [[2, 1], [1, 0]], indefinite.
  const IntervalBounds sum[] = {zero, {1, 1}, {1, 1}};
  const IntervalBounds first[] = {zero, {1, 1}, zero};
  EXPECT_EQ(GradientCrossSignClass(2, sum, first), 6);
  // Here g has a component at variable 1 that h lacks, so the term is indefinite although every
  // bound is non-negative.
  EXPECT_EQ(GradientCrossSignClass(2, g2, h1), 6);
  // The components line up, but [-1, 1] times [-1, 1] again spans both signs. The two bounds are
  // multiplied as if independent, even when both arguments are the same array.
  const IntervalBounds single[] = {zero, {-1, 1}};
  EXPECT_EQ(GradientCrossSignClass(1, single, single), 6);
}

}  // namespace
