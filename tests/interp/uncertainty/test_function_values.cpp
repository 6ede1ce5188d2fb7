// Gamma, beta, error and Bessel functions against mpmath on grids that include the tails
// (data/function_values.csv), and the hand cases of their edges. Each function has a stated
// relative error bound; the worst error met is printed.
#include "interp/uncertainty/gamma_beta_erf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "interp/uncertainty/bessel.h"
#include "reference_data.h"

using namespace interp;

namespace {

// Turns a function name from the table into the call under test and folds the ways of reporting
// failure (a status, a flag or NaN) into a plain NaN. The table test feeds each row through here
// and looks its error bound up under the same name, so a new name needs both a branch here and an
// entry in the bound map. For BesselIn and BesselKn the order comes from b and the argument from
// a. The other tests call the functions directly to fix edges, symmetries and refusals that a
// relative error would not show.
double Evaluate(const std::string& f, double a, double b, double c) {
  double out = NAN;
  if (f == "LogGamma") return LogGamma(a);
  if (f == "LogFactorial") return LogFactorial(a);
  if (f == "IncompleteBeta") return IncompleteBetaValue(a, b, c);
  if (f == "IncompleteBetaRatio") return IncompleteBetaRatio(a, b, c, &out) ? out : NAN;
  if (f == "IncompleteGammaP") return IncompleteGammaP(a, b, &out) == kStatusOk ? out : NAN;
  if (f == "IncompleteGammaQ") return IncompleteGammaQ(a, b, &out) == kStatusOk ? out : NAN;
  if (f == "Erf") return Erf(a, &out) == kStatusOk ? out : NAN;
  if (f == "BesselI0") return BesselI0(a);
  if (f == "BesselI1") return BesselI1(a);
  if (f == "BesselIn") return BesselIn(static_cast<int>(b), a);
  if (f == "BesselK0") return BesselK0(a);
  if (f == "BesselK1") return BesselK1(a);
  if (f == "BesselKn") return BesselKn(static_cast<int>(b), a);
  return NAN;
}

}  // namespace

TEST(FunctionValues, AgreeWithMpmathWithinTheirBounds) {
  // Relative error bounds; values below the floor are compared absolutely against it.
  const std::map<std::string, double> bound = {
      {"LogGamma", 2e-14},         {"LogFactorial", 1e-14},     {"IncompleteBeta", 1e-10},
      {"IncompleteBetaRatio", 1e-6}, {"IncompleteGammaP", 5e-9}, {"IncompleteGammaQ", 5e-9},
      {"Erf", 1e-10},              {"BesselI0", 3e-7},          {"BesselI1", 4e-7},
      // Miller's downward recurrence starts at 2 (n + sqrt(40 n)), which is short of x = 50.
      {"BesselIn", 2e-5},          {"BesselK0", 3e-7},          {"BesselK1", 3e-7},
      {"BesselKn", 3e-7}};
  // This keeps the division finite when the expected value is 0 or extremely small: an expected
  // 1e-300 answered by 0 gives an error of 1e-10, not 1.
  const double floor = 1e-290;
  std::map<std::string, double> worst;
  auto rows = reference::Read("function_values.csv");
  // ASSERT stops the test here if the table is missing or cut short, since the loops below would
  // pass on no rows.
  ASSERT_GT(rows.size(), 500u);
  // The incomplete beta ratio (success-flag form, tolerance 3e-7) is checked on the same grid.
  const size_t count = rows.size();
  // The loop runs to the size taken beforehand, because it appends to the same vector and the
  // appended copies need no second visit.
  for (size_t i = 0; i < count; ++i)
    if (rows[i]["function"] == "IncompleteBeta") {
      // Renaming a copy leaves the original row to be checked as IncompleteBeta under its own,
      // tighter bound.
      auto copy = rows[i];
      copy.fields["function"] = "IncompleteBetaRatio";
      rows.push_back(copy);
    }
  for (const auto& row : rows) {
    const std::string f = row["function"];
    const double expected = row.Number("value");
    const double got = Evaluate(f, row.Number("a"), row.Number("b"), row.Number("c"));
    const double error = std::fabs(got - expected) / std::max(std::fabs(expected), floor);
    // max keeps its first argument when the second is NaN, so a NaN error is missing from the
    // printed worst; it still fails the comparison below.
    worst[f] = std::max(worst[f], error);
    EXPECT_LE(error, bound.at(f)) << f << "(" << row["a"] << ", " << row["b"] << ", " << row["c"] << ") = " << got
                                  << ", mpmath " << expected;
  }
  for (const auto& [f, e] : worst) std::printf("worst relative error %-20s %.3g\n", f.c_str(), e);
}

// Neighbouring doubles should give nearly equal values, so a larger jump means that the two
// approximations disagree where one takes over from the other.
TEST(FunctionValues, BesselFormsMeetAtTheirSwitchPoints) {
  for (double x : {3.75, -3.75}) {
    // Stepping toward 0 gives the neighbour of smaller magnitude for both signs of x.
    const double below = std::nextafter(x, 0.0);
    EXPECT_NEAR(BesselI0(below), BesselI0(x), 1e-6 * BesselI0(x));
    // BesselI1 is odd and negative at -3.75; without fabs the tolerance would be negative and the
    // check could not pass.
    EXPECT_NEAR(BesselI1(below), BesselI1(x), 1e-6 * std::fabs(BesselI1(x)));
  }
  // This pair is 2 and the double above it, where the pairs before were 3.75 and the double nearer
  // 0. They straddle the switch if 2 belongs to the lower form and 3.75 to the upper.
  const double above = std::nextafter(2.0, 3.0);
  EXPECT_NEAR(BesselK0(2), BesselK0(above), 1e-6 * BesselK0(2));
  EXPECT_NEAR(BesselK1(2), BesselK1(above), 1e-6 * BesselK1(2));
  EXPECT_EQ(BesselI0(0), 1);
  EXPECT_EQ(BesselIn(3, 0), 0);
  // Odd orders change sign with x and even orders do not. Exact equality asks for the same
  // magnitude down to the last bit.
  EXPECT_EQ(BesselI1(-1.7), -BesselI1(1.7));
  EXPECT_EQ(BesselIn(3, -2.2), -BesselIn(3, 2.2));
  EXPECT_EQ(BesselIn(4, -2.2), BesselIn(4, 2.2));
}

TEST(FunctionValues, LogGammaAndFactorialEdges) {
  EXPECT_EQ(LogGamma(1.0), 0);
  EXPECT_EQ(LogGamma(2.0), 0);
  EXPECT_EQ(LogGamma(0.0), 0);   // poles give 0
  EXPECT_EQ(LogGamma(-3.0), 0);
  // Gamma(0.5) is the square root of pi, with pi taken as acos(-1).
  EXPECT_NEAR(LogGamma(0.5), std::log(std::sqrt(std::acos(-1.0))), 1e-15);
  // Gamma(-2.5) = sqrt(pi) / (-2.5 * -1.5 * -0.5), about -0.9453, so the result is the logarithm
  // of the absolute value.
  EXPECT_NEAR(LogGamma(-2.5), std::log(0.9453087204829419), 1e-14);
  EXPECT_EQ(LogGamma(INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(LogGamma(NAN)));
  // The argument is cut to a whole number, not rounded: 4.9 counts as 4, and log(4!) = log(24).
  EXPECT_NEAR(LogFactorial(4.9), std::log(24.0), 1e-15);
  EXPECT_EQ(LogFactorial(0.3), 0);
  double out = 0;
  // 170! is about 7.26e306 and fits a double; 171! is about 1.24e309 and does not. The value -0.5
  // would become 0 if cut first, so its refusal below depends on testing the sign before cutting.
  const double five = 5, fraction = 0.7, big = 170, tooBig = 171, huge = 1e10, negative = -0.5;
  EXPECT_TRUE(Factorial(&five, &out));
  EXPECT_EQ(out, 120);
  EXPECT_TRUE(Factorial(&fraction, &out));
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(Factorial(&big, &out));
  EXPECT_NEAR(out / 7.257415615307994e306, 1, 1e-12);  // exp of a log-gamma near 706
  EXPECT_FALSE(Factorial(&tooBig, &out));
  EXPECT_FALSE(Factorial(&huge, &out));
  EXPECT_FALSE(Factorial(&negative, &out));
  // Both arguments are cut, giving 5 over 2 = 10. Choosing more than there are is refused rather
  // than answered with 0.
  EXPECT_TRUE(BinomialCoefficient(5.9, 2.2, &out));
  EXPECT_EQ(out, 10);
  EXPECT_TRUE(BinomialCoefficient(5, 0, &out));
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(BinomialCoefficient(5, 6, &out));
  EXPECT_FALSE(BinomialCoefficient(-1, 0, &out));
  EXPECT_FALSE(BinomialCoefficient(NAN, 0, &out));
}

TEST(FunctionValues, IncompleteFunctionEdgesAndStatuses) {
  double out = 42;
  EXPECT_TRUE(IncompleteBetaRatio(2, 3, 0, &out));
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(IncompleteBetaRatio(2, 3, 1, &out));
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(IncompleteBetaRatio(2, 3, 1.5, &out));
  // For a first argument of 1 the function has the closed form 1 - exp(-x), about 0.0952 at x =
  // 0.1, so no table is needed.
  for (double x : {0.1, 1.0, 7.5}) {
    ASSERT_EQ(IncompleteGammaP(1, x, &out), kStatusOk);
    EXPECT_NEAR(out, 1 - std::exp(-x), 1e-10);  // the series and fraction stop at 1e-10
  }
  // Set again so that the check after the two refusals proves they wrote nothing.
  out = 42;
  EXPECT_EQ(IncompleteGammaP(0, 1, &out), kStatusInvalidArgument);
  EXPECT_EQ(IncompleteGammaP(1, -1, &out), kStatusInvalidArgument);
  EXPECT_EQ(out, 42);
  ASSERT_EQ(Erf(0, &out), kStatusOk);
  EXPECT_EQ(out, 0);
  double plus = 0, minus = 0;
  Erf(0.7, &plus);
  Erf(-0.7, &minus);
  // Exact equality holds if the sign is applied to the value computed for |x|.
  EXPECT_EQ(minus, -plus);
  Erf(1, &out);
  EXPECT_NEAR(out, 0.8427007929497149, 1e-10);
}

TEST(FunctionValues, NonFiniteArgumentsEndQuietly) {
  double out = 0;
  // A square that overflows: erf is 1, not a hang.
  ASSERT_EQ(Erf(1e200, &out), kStatusOk);
  EXPECT_EQ(out, 1);
  ASSERT_EQ(Erf(-INFINITY, &out), kStatusOk);
  EXPECT_EQ(out, -1);
  EXPECT_EQ(Erf(NAN, &out), kStatusInvalidArgument);
  // An infinite first argument returns the OK status with NaN as the value, while Erf refuses NaN
  // by status. Callers cannot rely on the status alone here.
  EXPECT_EQ(IncompleteGammaP(INFINITY, 1, &out), kStatusOk);
  EXPECT_TRUE(std::isnan(out));
  // These calls go straight to the series and the continued fractions, which must end by
  // themselves when their terms are not finite.
  EXPECT_TRUE(std::isnan(GammaSeriesP(2, INFINITY)));
  EXPECT_TRUE(std::isnan(GammaContinuedFractionQ(INFINITY, 3)));
  EXPECT_TRUE(std::isnan(IncompleteBetaValue(NAN, 2, 0.5)));
  EXPECT_TRUE(std::isnan(IncompleteBetaValue(2, 2, NAN)));
  EXPECT_TRUE(std::isnan(BetaContinuedFractionValue(INFINITY, 2, 0.5)));
  // The flag form turns the same kind of input into false instead of a NaN result.
  EXPECT_FALSE(IncompleteBetaRatio(INFINITY, 2, 0.5, &out));
  EXPECT_FALSE(IncompleteBetaRatio(2, 2, NAN, &out));
}

TEST(FunctionValues, PolynomialEvaluators) {
  // Coefficients run from the highest power down, and the last argument is the degree, one less
  // than the array length: 2, then 2 * 4 - 3 = 5, then 5 * 4 + 1 = 21.
  const double c[] = {2, -3, 1};  // 2x^2 - 3x + 1
  EXPECT_EQ(EvalPolynomial(4, c, 2), 21);
  // The leading 1 is implied and not stored, so here the degree equals the array length: 4 - 3 =
  // 1, then 1 * 4 + 1 = 5.
  const double m[] = {-3, 1};  // x^2 - 3x + 1
  EXPECT_EQ(EvalMonicPolynomial(4, m, 2), 5);
  const double x = 2, a0 = 1, a1 = 2, a2 = 3, a3 = 4;
  // The order is reversed here, with the constant first: 1 + 2 * 2 + 3 * 4 + 4 * 8 = 49.
  EXPECT_EQ(EvalCubic(&x, &a0, &a1, &a2, &a3), 49);
}
