// Interval arithmetic: the listed edge cases bound for bound, the rounding direction back at
// nearest after every operation (error paths included), the in-place clamps, and enclosure of
// sampled values computed a second way (80-bit long double library functions) over random boxes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "interp/values/convexity_tests.h"
#include "interp/values/interval_arithmetic.h"

using namespace interp;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Clamped lower bounds are compared with this by exact equality, so it has to be the same double
// as the clamp itself. With these digits it is not equal to numeric_limits<double>::epsilon().
const double kTiny = 2.2204460492503e-16;

// NaN compares unequal to itself, so a failed operation has to be recognised through isnan on both
// bounds.
bool IsNaNInterval(const Interval& i) { return std::isnan(i.lower) && std::isnan(i.upper); }
bool IsWholeLine(const Interval& i) { return i.lower == -kInf && i.upper == kInf; }
double Down(double v) { return std::nextafter(v, -kInf); }
double Up(double v) { return std::nextafter(v, kInf); }

// An enclosure of the value given, widened by at most two units outward on each side (library
// functions are widened by their documented error).
void ExpectUlpEnclosure(const Interval& r, double lower, double upper, const std::string& what) {
  // A NaN bound makes both comparisons false and so fails the check. Around an expected 0 the
  // allowance is just two subnormal steps, which makes the check almost exact there.
  EXPECT_TRUE(r.lower <= lower && r.lower >= Down(Down(lower))) << what << " lower " << r.lower << " vs " << lower;
  EXPECT_TRUE(r.upper >= upper && r.upper <= Up(Up(upper))) << what << " upper " << r.upper << " vs " << upper;
}

// The directed rounding mode is global floating-point state; an operation that left it changed
// would distort later arithmetic, including the expected values computed in these tests.
TEST(IntervalArithmetic, SumsAndDifferencesRoundOutwardAndReturnToNearest) {
  std::fesetround(FE_UPWARD);  // whatever the direction on entry, nearest afterwards
  const Interval s = IntervalAdd(Interval{0.1, 0.1}, Interval{0.2, 0.2});
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  // The exact sum of the doubles 0.1 and 0.2 lies strictly between these two neighbours, so
  // rounding down gives the first and rounding up the second. No tighter enclosure exists.
  EXPECT_EQ(s.lower, 0.29999999999999998);
  EXPECT_EQ(s.upper, 0.30000000000000004);
  EXPECT_EQ(Up(s.lower), s.upper);

  std::fesetround(FE_DOWNWARD);
  // The lower bounds add up to -inf + inf, which has no value, so the result is the whole line
  // instead of NaN.
  EXPECT_TRUE(IsWholeLine(IntervalAdd(Interval{-kInf, 0}, Interval{kInf, kInf})));  // early return
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_TRUE(IsWholeLine(IntervalSub(Interval{kInf, kInf}, Interval{kInf, kInf})));
  // Here both bounds are well defined, 1 - inf and 2 - inf, so the result stays at -inf and is not
  // widened to the whole line.
  const Interval d = IntervalSub(Interval{1, 2}, Interval{kInf, kInf});
  EXPECT_EQ(d.lower, -kInf);
  EXPECT_EQ(d.upper, -kInf);

  const Interval t = ScalarSubInterval(1, Interval{0.3, 0.3});
  EXPECT_EQ(Up(t.lower), t.upper);  // the two doubles beside 1 - 0.3
  // Rounding to nearest picks one of the two neighbours, and which one depends on the operands, so
  // either bound may match.
  EXPECT_TRUE(t.lower == 1 - 0.3 || t.upper == 1 - 0.3);
  EXPECT_LT(t.lower, t.upper);
  Interval in{1, 2};
  in.AddScalarInPlace(0.1);
  // The literal 1.1 is itself rounded, so the bound may be that double or the one below it; the
  // upper bound mirrors this for 2.1.
  EXPECT_TRUE(in.lower == 1.1 || Up(in.lower) == 1.1);
  EXPECT_TRUE(in.upper == 2.1 || Down(in.upper) == 2.1);
  EXPECT_LT(in.lower, in.upper);
}

TEST(IntervalArithmetic, ProductsAndQuotients) {
  // Plain arithmetic would give 0 * inf = NaN at the corners; the product counts such a corner as
  // 0.
  const Interval z = IntervalMul(Interval{0, 0}, WholeLine());
  EXPECT_EQ(z.lower, 0);
  EXPECT_EQ(z.upper, 0);
  const Interval m = IntervalMul(Interval{-2, 3}, Interval{-1, 4});
  EXPECT_EQ(m.lower, -8);
  EXPECT_EQ(m.upper, 12);
  // Every sign case against the corner products (exact here).
  const std::vector<Interval> cases{{1, 2}, {0, 3}, {-3, -1}, {-2, 0}, {-2, 5}, {-7, 1}};
  // The six boxes cover positive, negative, zero-touching and sign-crossing operands, and all 36
  // ordered pairs are run. Small integers keep the corner products exact, so outward rounding must
  // leave them untouched and equality can be demanded.
  for (const auto& a : cases) {
    for (const auto& b : cases) {
      const double c[] = {a.lower * b.lower, a.lower * b.upper, a.upper * b.lower, a.upper * b.upper};
      const Interval r = IntervalMul(a, b);
      EXPECT_EQ(r.lower, *std::min_element(c, c + 4)) << a.lower << "," << a.upper << " x " << b.lower << "," << b.upper;
      EXPECT_EQ(r.upper, *std::max_element(c, c + 4));
    }
  }

  // A divisor that holds 0 has an unbounded quotient, so the whole line is returned. This is an
  // early exit, hence the check of the rounding mode right after it.
  EXPECT_TRUE(IsWholeLine(IntervalDiv(Interval{1, 2}, Interval{-1, 1})));
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_TRUE(IsWholeLine(IntervalDivScalar(Interval{1, 2}, 0)));
  const Interval q = IntervalDiv(Interval{1, 2}, Interval{2, 4});
  EXPECT_EQ(q.lower, 0.25);
  EXPECT_EQ(q.upper, 1);
  const Interval third = IntervalDiv(Interval{1, 1}, Interval{3, 3});
  EXPECT_EQ(Up(third.lower), third.upper);
  EXPECT_TRUE(third.lower == 1.0 / 3 || third.upper == 1.0 / 3);
  // Negating the numerator swaps the bounds and flips their signs, and directed rounding is
  // symmetric about 0, so the match with the earlier third is exact.
  const Interval sd = ScalarDivInterval(-1, Interval{3, 3});
  EXPECT_EQ(sd.lower, -third.upper);
  EXPECT_EQ(sd.upper, -third.lower);
  // The negative divisor reverses the order: 2 / -3 becomes the lower bound and 1 / -3 the upper.
  // Inequalities are used because the nearest-rounded references may coincide with a bound.
  const Interval neg = IntervalDivScalar(Interval{1, 2}, -3);
  EXPECT_LT(neg.lower, neg.upper);
  EXPECT_LE(neg.lower, -2.0 / 3);
  EXPECT_GE(neg.upper, -1.0 / 3);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);

  Interval cr;
  // The sign of the radius is ignored; center 0.1 and radius -0.2 give about [-0.1, 0.3].
  cr.SetCenterRadius(0.1, -0.2);
  EXPECT_LE(cr.lower, 0.1 - 0.2);
  EXPECT_GE(cr.upper, 0.1 + 0.2);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(IntervalArithmetic, SquaresRootsAndIntegerPowers) {
  // The box crosses 0, so the minimum is 0 and not the smaller end square 4; the upper bound is
  // the larger of 9 and 4.
  Interval r = IntervalSqr(Interval{-3, 2});
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 9);
  r = IntervalSqr(Interval{2, 3});
  EXPECT_EQ(r.lower, 4);
  EXPECT_EQ(r.upper, 9);

  // The argument must be a named variable because the operation narrows it to the part that lies
  // in its domain.
  Interval arg{-4, 9};
  r = IntervalSqrt(arg);
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 3);
  EXPECT_EQ(arg.lower, 0);  // clamped in place
  EXPECT_EQ(arg.upper, 9);
  // A previous enclosure turns the call into solving y * y = x: roots of both signs are possible,
  // so the result is [-3, 3] where the call without it gave [0, 3].
  Interval prev{-5, 5};
  arg = Interval{-4, 9};
  r = IntervalSqrt(arg, &prev);
  EXPECT_EQ(r.lower, -3);
  EXPECT_EQ(r.upper, 3);
  // A previous enclosure below 0 selects the negative branch. The result [-3, 0] is not cut to it:
  // the upper bound is 0, not -1.
  prev = Interval{-5, -1};
  arg = Interval{-4, 9};
  r = IntervalSqrt(arg, &prev);
  EXPECT_EQ(r.lower, -3);
  EXPECT_EQ(r.upper, 0);
  arg = Interval{-4, -1};
  EXPECT_TRUE(IsNaNInterval(IntervalSqrt(arg)));
  // With no real root at all, the call with a previous enclosure hands that enclosure back, where
  // the call without one returns NaN.
  arg = Interval{-4, -1};
  r = IntervalSqrt(arg, &prev);
  EXPECT_EQ(r.lower, -5);
  EXPECT_EQ(r.upper, -1);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  r = IntervalSqrt(arg = Interval{2, 2});
  EXPECT_EQ(Up(r.lower), r.upper);

  // Relative widening that integer powers add outward to each bound after the directed rounding. A
  // bound of 0 stays 0, as it is scaled by its own size.
  const double w = 1.4901161193848e-8;
  r = IntervalPowInt(Interval{-2, 3}, 2);
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 9 + 9 * w);  // 3^2 is exact in either direction
  // The reciprocals of [-2, -1] are [-1, -0.5]; the lower bound moves down by w and the upper
  // bound up by 0.5 * w.
  r = IntervalPowInt(Interval{-2, -1}, -1);
  EXPECT_EQ(r.lower, -1 - 1 * w);
  EXPECT_EQ(r.upper, -0.5 + 0.5 * w);
  // A negative power over a box holding 0 counts as a domain failure, unlike the division above,
  // which answers with the whole line.
  EXPECT_TRUE(IsNaNInterval(IntervalPowInt(Interval{-1, 1}, -2)));
  // Exponent 0 bypasses the widening and gives exactly 1, even though the box holds 0.
  r = IntervalPowInt(Interval{-5, 7}, 0);
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(r.upper, 1);
  r = IntervalPowInt(Interval{-3, -2}, 3);
  EXPECT_EQ(r.lower, -27 - 27 * w);
  EXPECT_EQ(r.upper, -8 + 8 * w);
  r = IntervalPowInt(Interval{0.1, 0.1}, -3);  // 1000.0000000000001 and below, before the widening
  EXPECT_LT(r.lower, 1000);
  EXPECT_GT(r.upper, 1000);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);

  r = IntervalAbsInverse(Interval{1, 2});
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(r.upper, 2);
  prev = Interval{-3, 3};
  // With a previous enclosure on both sides of 0, the solutions [-2, -1] and [1, 2] are joined
  // into one interval, which also covers the gap between them.
  r = IntervalAbsInverse(Interval{1, 2}, &prev);
  EXPECT_EQ(r.lower, -2);
  EXPECT_EQ(r.upper, 2);
  // An absolute value cannot be negative, so there is nothing to solve for.
  EXPECT_TRUE(IsNaNInterval(IntervalAbsInverse(Interval{-2, -1})));
}

TEST(IntervalArithmetic, RealPowersAndLogarithmsClampInPlace) {
  Interval arg{-1, 4};
  Interval r = IntervalPowReal(arg, 0.5);
  ExpectUlpEnclosure(r, 0, 2, "[-1,4]^0.5");
  EXPECT_EQ(arg.lower, 0);
  EXPECT_EQ(arg.upper, 4);
  arg = Interval{-1, 4};
  // A negative exponent cannot take 0 as a base, so the clamp stops at kTiny rather than 0 and the
  // upper bound becomes about 4.5e15 instead of infinity.
  r = IntervalPowReal(arg, -1);
  EXPECT_EQ(arg.lower, kTiny);
  ExpectUlpEnclosure(r, 0.25, 1 / kTiny, "[-1,4]^-1");
  arg = Interval{-3, -1};
  EXPECT_TRUE(IsNaNInterval(IntervalPowReal(arg, 2.5)));

  arg = Interval{-1, std::exp(1.0)};
  r = IntervalLn(arg);
  EXPECT_EQ(arg.lower, kTiny);
  ExpectUlpEnclosure(r, std::log(kTiny), std::log(std::exp(1.0)), "ln[-1,e]");
  // An upper bound of exactly 0 already fails: no part of the box is positive, so there is nothing
  // to clamp to.
  arg = Interval{-2, 0};
  EXPECT_TRUE(IsNaNInterval(IntervalLn(arg)));
  arg = Interval{1, 1};
  r = IntervalLn(arg);
  EXPECT_EQ(r.lower, 0);  // exact values are not widened
  EXPECT_EQ(r.upper, 0);
  r = IntervalExp(Interval{0, 0});
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(r.upper, 1);

  // A negative base has no real power over an exponent range.
  EXPECT_TRUE(IsNaNInterval(ScalarPowInterval(-2, Interval{-1, 1})));
  EXPECT_TRUE(IsNaNInterval(ScalarPowInterval(-2, Interval{1, 2})));
  EXPECT_TRUE(IsNaNInterval(ScalarPowInterval(-2, Interval{0, 2})));
  // Base 0 fails too when the exponent range reaches below 0.
  EXPECT_TRUE(IsNaNInterval(ScalarPowInterval(0, Interval{-1, 2})));
  r = ScalarPowInterval(2, Interval{-1, 3});
  ExpectUlpEnclosure(r, 0.5, 8, "2^[-1,3]");
  arg = Interval{-1, 2};
  // The base is clamped to [0, 2] first; the extremes are then 0 and 2^2 = 4.
  r = IntervalPowInterval(arg, Interval{1, 2});
  EXPECT_EQ(arg.lower, 0);
  EXPECT_EQ(r.lower, 0);
  ExpectUlpEnclosure(r, 0, 4, "[0,2]^[1,2]");
}

TEST(IntervalArithmetic, TrigonometricReductions) {
  // The box is wider than 2 pi, about 6.28, so both extremes are reached.
  Interval r = IntervalCos(Interval{0, 7});
  EXPECT_EQ(r.lower, -1);
  EXPECT_EQ(r.upper, 1);
  // Pi lies inside, which fixes the lower bound at exactly -1; the upper bound is the larger end
  // value, cos 4 = -0.65 against cos 3 = -0.99.
  r = IntervalCos(Interval{3, 4});
  EXPECT_EQ(r.lower, -1);
  ExpectUlpEnclosure(r, -1, std::cos(4.0), "cos[3,4]");
  EXPECT_EQ(IntervalCos(Interval{5, 7}).upper, 1);
  // The maximum at -2 pi = -6.28 has to be found for negative arguments as well.
  EXPECT_EQ(IntervalCos(Interval{-7, -6}).upper, 1);
  // Cosine falls over this box, so the ends swap: cos 2 is the lower bound.
  r = IntervalCos(Interval{1, 2});
  ExpectUlpEnclosure(r, std::cos(2.0), std::cos(1.0), "cos[1,2]");
  r = IntervalCos(Interval{9, 10});  // 3 pi inside
  EXPECT_EQ(r.lower, -1);

  r = IntervalSin(Interval{-1, 1});
  ExpectUlpEnclosure(r, std::sin(-1.0), std::sin(1.0), "sin[-1,1]");
  r = IntervalSin(Interval{1, 2});  // pi/2 inside
  EXPECT_EQ(r.upper, 1);
  // Near 0 the sine keeps its own value, not a shifted cosine.
  r = IntervalSin(Interval{1e-10, 1e-10});
  EXPECT_LE(r.lower, 1e-10);
  EXPECT_GE(r.upper, std::sin(1e-10));
  // Doubles near 1e-10 are about 1.3e-26 apart, so this allows a handful of steps. Going through a
  // cosine near pi/2 would bring in an error of about 1e-16.
  EXPECT_LT(r.upper - r.lower, 1e-25);

  // Each of these three boxes holds a pole: pi/2 = 1.57, then -3 pi/2 = -4.71, then pi/2 again in
  // a box that is also longer than one period.
  EXPECT_TRUE(IsWholeLine(IntervalTan(Interval{1, 2})));
  EXPECT_TRUE(IsWholeLine(IntervalTan(Interval{-5, -2})));
  EXPECT_TRUE(IsWholeLine(IntervalTan(Interval{0, 3.2})));
  r = IntervalTan(Interval{-1, 1});
  ExpectUlpEnclosure(r, std::tan(-1.0), std::tan(1.0), "tan[-1,1]");
  // This box lies between the poles at 1.57 and 4.71, where the tangent rises, so the end values
  // are the bounds.
  r = IntervalTan(Interval{2, 3});
  ExpectUlpEnclosure(r, std::tan(2.0), std::tan(3.0), "tan[2,3]");

  Interval arg{2, 3};
  EXPECT_TRUE(IsNaNInterval(IntervalAcos(arg)));
  Interval prev{0.5, 1.5};
  // The argument is set again because a call may have changed it in place. As with the square
  // root, an argument outside the domain returns the previous enclosure when there is one.
  arg = Interval{2, 3};
  r = IntervalAcos(arg, &prev);
  EXPECT_EQ(r.lower, 0.5);
  EXPECT_EQ(r.upper, 1.5);
  arg = Interval{0.5, 2};
  r = IntervalAcos(arg);
  EXPECT_EQ(arg.lower, 0.5);
  EXPECT_EQ(arg.upper, 1);
  // The arccosine falls, so the clamped upper end 1 gives the lower bound 0 and 0.5 gives the
  // upper bound.
  ExpectUlpEnclosure(r, 0, std::acos(0.5), "acos[0.5,2]");
  arg = Interval{-0.5, 0.5};
  r = IntervalAsin(arg);
  ExpectUlpEnclosure(r, std::asin(-0.5), std::asin(0.5), "asin");
  // With a previous enclosure the inverse moves into the periods prev covers: tan x in [0.1, 0.5]
  // with x in [3.5, 4.5] leaves [3.5, pi + atan 0.5].
  const double pi = std::acos(-1.0);
  prev = Interval{3.5, 4.5};
  r = IntervalAtan(Interval{0.1, 0.5}, &prev);
  // The copy shifted by pi starts at atan 0.1 + pi = 3.24, below prev, so the bound is cut to 3.5
  // exactly. The upper end, 0.46 + 3.14 = 3.61, lies inside prev and keeps its rounding error,
  // hence the small tolerance.
  EXPECT_EQ(r.lower, 3.5);
  EXPECT_GE(r.upper, std::atan(0.5) + pi);
  EXPECT_LT(r.upper, std::atan(0.5) + pi + 1e-12);
  // A copy reaching into prev from below: tan x in [-20, 20] with x in [-2, 0] keeps [-2, 0].
  prev = Interval{-2, 0};
  // The arctangent of 20 is about 1.52. The main copy [-1.52, 1.52] covers the upper part of prev
  // and the copy shifted by -pi, [-4.66, -1.62], reaches its lower end; their hull cut to prev is
  // [-2, 0].
  r = IntervalAtan(Interval{-20, 20}, &prev);
  EXPECT_EQ(r.lower, -2);
  EXPECT_EQ(r.upper, 0);
  // No solution in prev: tan x in [0.1, 0.2] with x in [1, 1.5].
  prev = Interval{1, 1.5};
  // The nearest copies are [0.10, 0.20] and [3.24, 3.34], and neither meets [1, 1.5]. An empty
  // solution gives NaN, unlike a domain failure, which returns prev.
  EXPECT_TRUE(IsNaNInterval(IntervalAtan(Interval{0.1, 0.2}, &prev)));
}

TEST(IntervalArithmetic, HyperbolicSignAbsMaxMinAndSets) {
  // The minimum of cosh at 0 lies inside, so the lower bound is exactly 1; the upper bound comes
  // from the end farther from 0.
  Interval r = IntervalCosh(Interval{-1, 2});
  EXPECT_EQ(r.lower, 1);
  ExpectUlpEnclosure(r, 1, std::cosh(2.0), "cosh[-1,2]");
  r = IntervalCosh(Interval{1, 2});
  ExpectUlpEnclosure(r, std::cosh(1.0), std::cosh(2.0), "cosh[1,2]");
  // The true values round to -1 and 1, and the bounds must not be widened past the range of the
  // function.
  r = IntervalTanh(Interval{-100, 100});
  EXPECT_EQ(r.lower, -1);
  EXPECT_EQ(r.upper, 1);

  struct SignCase {
    Interval in, out;
  };
  // An interval that merely touches 0 gets the full range [-1, 1], not [0, 1]; only the single
  // point 0 gives 0.
  for (const auto& c : std::vector<SignCase>{{{0, 5}, {-1, 1}}, {{-5, 0}, {-1, 1}}, {{0, 0}, {0, 0}},
                                              {{2, 3}, {1, 1}}, {{-3, -2}, {-1, -1}}}) {
    r = IntervalSign(c.in);
    EXPECT_EQ(r.lower, c.out.lower);
    EXPECT_EQ(r.upper, c.out.upper);
  }
  r = IntervalAbs(Interval{-3, 2});
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 3);
  r = IntervalAbs(Interval{-3, -2});
  EXPECT_EQ(r.lower, 2);
  EXPECT_EQ(r.upper, 3);
  r = IntervalMax(Interval{-1, 4}, Interval{0, 2});
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 4);
  r = ScalarMinInterval(1, Interval{-1, 4});
  EXPECT_EQ(r.lower, -1);
  EXPECT_EQ(r.upper, 1);

  Interval a{0, 1};
  // Disjoint intervals leave NaN in both bounds. The checks below fix how this empty result
  // behaves: it contains nothing, meets nothing, is not finite and differs from any scalar.
  a.Intersect(Interval{2, 3});
  EXPECT_TRUE(IsNaNInterval(a));
  EXPECT_FALSE(a.Contains(0.5));
  EXPECT_FALSE(IntervalIsFinite(a));
  EXPECT_FALSE(a.Intersects(Interval{-kInf, kInf}));
  EXPECT_TRUE(IntervalDiffersFromScalar(a, 0));
  a = Interval{0, 5};
  a.Intersect(Interval{3, 9});
  EXPECT_EQ(a.lower, 3);
  EXPECT_EQ(a.upper, 5);
  // The hull also covers the gap between 0 and 3, which belongs to neither operand.
  a.Hull(Interval{-1, 0});
  EXPECT_EQ(a.lower, -1);
  EXPECT_EQ(a.upper, 5);
  // Bounds given in the wrong order are swapped, so the lower bound does not exceed the upper.
  a.SetBounds(4, -2);
  EXPECT_EQ(a.lower, -2);
  EXPECT_EQ(a.upper, 4);
  EXPECT_TRUE(IntervalEntirelyAbove(Interval{5, 6}, Interval{1, 4}));
  EXPECT_EQ(ProductOrZero(0, kInf), 0);
}

TEST(IntervalArithmetic, ConvexityTestsTakeTheseOperations) {
  const IntervalArithmetic& ops = OutwardIntervalArithmetic();
  const Interval s = ops.add(Interval{0.1, 0.1}, Interval{0.2, 0.2});
  EXPECT_EQ(Up(s.lower), s.upper);
  // diag(2, 3) with small off-diagonal intervals: positive definite.
  Interval rows[3][3] = {{}, {{}, {2, 2}, {-0.1, 0.1}}, {{}, {-0.1, 0.1}, {3, 3}}};
  const Interval* h[3] = {rows[0], rows[1], rows[2]};
  int32_t result = -1;
  IntervalHessianSignTest(2, h, &result, ops);
  EXPECT_EQ(result, kHessianConvex);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// Enclosure against values computed a second way: for each operation, random boxes (narrow, wide,
// touching 0, with an infinite side) and points sampled in them (corners and interior) evaluated
// with the 80-bit library functions must lie in the interval result.
struct UnaryCase {
  const char* name;
  // The box is passed by value, so an operation that clamps its argument in place alters a copy
  // and the samples still come from the full box.
  std::function<Interval(Interval)> interval;
  std::function<long double(long double)> point;
  double domainLow, domainHigh;  // samples outside are skipped (the domain clamps)
  bool failsOverZero = false;    // a box holding 0 is a domain failure (the NaN interval)
};

struct BinaryCase {
  const char* name;
  std::function<Interval(Interval, Interval)> interval;
  std::function<long double(long double, long double)> point;
};

std::vector<Interval> RandomBoxes(std::mt19937& random, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  std::uniform_real_distribution<double> width(0, 1);
  std::vector<Interval> boxes;
  for (int i = 0; i < 40; ++i) {
    const double c = u(random);
    // Every third box is almost a point, which shows rounding errors that a wide box would hide.
    const double w = i % 3 == 0 ? 1e-9 * width(random) : scale * width(random);
    Interval b;
    b.SetBounds(c - w, c + w);
    // The moduli overlap on purpose-built combinations: i = 36 yields [0, inf] and i = 30 yields
    // [-inf, 0].
    if (i % 7 == 1) b.lower = 0;
    if (i % 7 == 2) b.upper = 0;
    if (i % 11 == 3) b.upper = kInf;
    if (i % 13 == 4) b.lower = -kInf;
    // Setting one bound to 0 can reverse the order: [-3, -2] with its lower bound at 0 becomes [0,
    // -2] and is swapped to [-2, 0].
    if (b.lower > b.upper) std::swap(b.lower, b.upper);
    boxes.push_back(b);
  }
  boxes.push_back(Interval{0.1, 0.1});
  boxes.push_back(Interval{0, 0});
  return boxes;
}

std::vector<double> SamplePoints(const Interval& b, std::mt19937& random) {
  std::vector<double> p{b.lower, b.upper};
  // Infinite sides are replaced by 1e300 so that hi - lo stays finite; with a real infinity the
  // interior points would be infinite or NaN. The infinite bounds themselves are still sampled as
  // the first two points.
  const double lo = std::isinf(b.lower) ? -1e300 : b.lower, hi = std::isinf(b.upper) ? 1e300 : b.upper;
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 10; ++i) p.push_back(lo + (hi - lo) * u(random));
  // Rounding in lo + (hi - lo) * u may step just past a bound, and such a point would wrongly
  // count as an enclosure failure.
  for (double& x : p) x = std::fmin(std::fmax(x, b.lower), b.upper);
  return p;
}

bool Encloses(const Interval& r, long double v) {
  // Converting a double bound to long double is exact, so the comparison adds no error. NaN bounds
  // give false, so an unexpected domain failure is reported.
  return static_cast<long double>(r.lower) <= v && v <= static_cast<long double>(r.upper);
}

TEST(IntervalArithmetic, EnclosesSampledValues) {
  // The fixed seed makes failures repeatable. Boxes and samples draw from the same generator, so
  // adding or moving a case changes the points that later cases see.
  std::mt19937 random(20261214);
  // The lower limit 1e-15 stays above the kTiny clamp, whose removed part has no enclosure to
  // check. Finite boxes reach about 2e6 at most, so the limit 1e7 drops just the far samples of
  // boxes with an infinite side. Real exponents are cast from double so that both computations use
  // the same exponent.
  const std::vector<UnaryCase> unary{
      {"sqr", [](Interval a) { return IntervalSqr(a); }, [](long double x) { return x * x; }, -kInf, kInf},
      {"sqrt", [](Interval a) { return IntervalSqrt(a); }, [](long double x) { return sqrtl(x); }, 0, kInf},
      {"pow3", [](Interval a) { return IntervalPowInt(a, 3); }, [](long double x) { return x * x * x; }, -kInf, kInf},
      {"pow7", [](Interval a) { return IntervalPowInt(a, 7); }, [](long double x) { return powl(x, 7); }, -kInf, kInf},
      {"pow-3", [](Interval a) { return IntervalPowInt(a, -3); }, [](long double x) { return 1 / (x * x * x); }, -kInf, kInf, true},
      {"pow-2", [](Interval a) { return IntervalPowInt(a, -2); }, [](long double x) { return 1 / (x * x); }, -kInf, kInf, true},
      {"pow0.7", [](Interval a) { return IntervalPowReal(a, 0.7); }, [](long double x) { return powl(x, static_cast<long double>(0.7)); }, 0, kInf},
      {"pow-1.5", [](Interval a) { return IntervalPowReal(a, -1.5); }, [](long double x) { return powl(x, static_cast<long double>(-1.5)); }, 1e-15, kInf},
      {"2^x", [](Interval a) { return ScalarPowInterval(2, a); }, [](long double x) { return powl(2, x); }, -kInf, kInf},
      {"exp", [](Interval a) { return IntervalExp(a); }, [](long double x) { return expl(x); }, -kInf, kInf},
      {"ln", [](Interval a) { return IntervalLn(a); }, [](long double x) { return logl(x); }, 1e-15, kInf},
      {"cos", [](Interval a) { return IntervalCos(a); }, [](long double x) { return cosl(x); }, -1e7, 1e7},
      {"sin", [](Interval a) { return IntervalSin(a); }, [](long double x) { return sinl(x); }, -1e7, 1e7},
      {"tan", [](Interval a) { return IntervalTan(a); }, [](long double x) { return tanl(x); }, -1e7, 1e7},
      {"acos", [](Interval a) { return IntervalAcos(a); }, [](long double x) { return acosl(x); }, -1, 1},
      {"asin", [](Interval a) { return IntervalAsin(a); }, [](long double x) { return asinl(x); }, -1, 1},
      {"atan", [](Interval a) { return IntervalAtan(a); }, [](long double x) { return atanl(x); }, -kInf, kInf},
      {"cosh", [](Interval a) { return IntervalCosh(a); }, [](long double x) { return coshl(x); }, -kInf, kInf},
      {"sinh", [](Interval a) { return IntervalSinh(a); }, [](long double x) { return sinhl(x); }, -kInf, kInf},
      {"tanh", [](Interval a) { return IntervalTanh(a); }, [](long double x) { return tanhl(x); }, -kInf, kInf},
      {"abs", [](Interval a) { return IntervalAbs(a); }, [](long double x) { return fabsl(x); }, -kInf, kInf},
      {"sign", [](Interval a) { return IntervalSign(a); }, [](long double x) { return x > 0 ? 1.0L : x < 0 ? -1.0L : 0.0L; }, -kInf, kInf},
  };
  const std::vector<BinaryCase> binary{
      {"add", [](Interval a, Interval b) { return IntervalAdd(a, b); }, [](long double x, long double y) { return x + y; }},
      {"sub", [](Interval a, Interval b) { return IntervalSub(a, b); }, [](long double x, long double y) { return x - y; }},
      {"mul", [](Interval a, Interval b) { return IntervalMul(a, b); }, [](long double x, long double y) { return x * y; }},
      {"div", [](Interval a, Interval b) { return IntervalDiv(a, b); }, [](long double x, long double y) { return x / y; }},
      {"max", [](Interval a, Interval b) { return IntervalMax(a, b); }, [](long double x, long double y) { return fmaxl(x, y); }},
      {"min", [](Interval a, Interval b) { return IntervalMin(a, b); }, [](long double x, long double y) { return fminl(x, y); }},
      {"x^y", [](Interval a, Interval b) { return IntervalPowInterval(a, b); }, [](long double x, long double y) { return powl(x, y); }},
  };
  for (double scale : {1e-3, 1.0, 30.0, 1e6}) {
    const std::vector<Interval> boxes = RandomBoxes(random, scale);
    for (const auto& c : unary) {
      for (const auto& box : boxes) {
        const Interval r = c.interval(box);
        // Checked before sampling, because a direction left behind would also distort the sample
        // points and the reference values.
        EXPECT_EQ(std::fegetround(), FE_TONEAREST) << c.name;
        if (c.failsOverZero && box.Contains(0)) {
          EXPECT_TRUE(IsNaNInterval(r)) << c.name;
          continue;
        }
        for (double x : SamplePoints(box, random)) {
          // Written as a negated range test so that a NaN sample is skipped as well.
          if (!(x >= c.domainLow && x <= c.domainHigh)) continue;
          const long double v = c.point(x);
          if (std::isnan(v)) continue;
          EXPECT_TRUE(Encloses(r, v)) << c.name << " [" << box.lower << ", " << box.upper << "] at " << x << " = "
                                      << static_cast<double>(v) << " not in [" << r.lower << ", " << r.upper << "]";
        }
      }
    }
    for (const auto& c : binary) {
      // The list is paired with its own reverse. With 42 boxes, k runs from 0 to 40, so box 20
      // meets box 21 in both orders, which matters for sub, div and x^y, and no box meets itself.
      for (size_t k = 0; k + 1 < boxes.size(); ++k) {
        const Interval& a = boxes[k];
        const Interval& b = boxes[boxes.size() - 1 - k];
        const Interval r = c.interval(a, b);
        EXPECT_EQ(std::fegetround(), FE_TONEAREST) << c.name;
        for (double x : SamplePoints(a, random)) {
          for (double y : SamplePoints(b, random)) {
            // Bases under 1e-15 may fall below the clamp, and an infinite exponent has no useful
            // reference; the rounding check above still covers such boxes.
            if (std::string(c.name) == "x^y" && (x < 1e-15 || !std::isfinite(y))) continue;
            const long double v = c.point(x, y);
            // Undefined references such as 0 / 0 or 0 * inf have no value to enclose.
            if (std::isnan(v)) continue;
            EXPECT_TRUE(Encloses(r, v)) << c.name << " [" << a.lower << ", " << a.upper << "] [" << b.lower << ", "
                                        << b.upper << "] at " << x << ", " << y << " = " << static_cast<double>(v)
                                        << " not in [" << r.lower << ", " << r.upper << "]";
          }
        }
      }
    }
  }
}

}  // namespace
