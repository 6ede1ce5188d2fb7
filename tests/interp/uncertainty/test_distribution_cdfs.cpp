// Distribution callbacks and inverses: the normal quantiles against mpmath, the discrete inverses
// against scipy on both sides of every step, and the hand cases of their edges.
#include "interp/uncertainty/distribution_cdfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "reference_data.h"

using namespace interp;

// Checks quantiles, inverses and CDFs, first against tables loaded by reference::Read and then on
// cases small enough to work out by hand. The distribution calls take an array whose first element
// is the number of parameters after it, write the result through a pointer and return a status.
// NormalQuantile differs: it returns its value directly and signals a bad argument with NaN. Since
// a refused call may leave the output alone, tests that care preset it and check it afterwards.
TEST(NormalQuantile, AgreesWithMpmath) {
  double worst = 0;
  for (const auto& row : reference::Read("normal_quantiles.csv")) {
    const double p = row.Number("p"), expected = row.Number("quantile");
    const double error = std::fabs(NormalQuantile(p) - expected) / std::fabs(expected == 0 ? 1 : expected);
    worst = std::max(worst, error);
    EXPECT_LE(error, 5e-10) << p;  // the refinement step is as exact as the normal CDF (1e-10)
  }
  std::printf("worst relative error NormalQuantile %.3g\n", worst);
  EXPECT_EQ(NormalQuantile(0.5), 0);
  EXPECT_NEAR(NormalQuantile(0.975), 1.95996, 5e-6);
  EXPECT_EQ(NormalQuantile(0), -INFINITY);
  EXPECT_EQ(NormalQuantile(1), INFINITY);
  EXPECT_TRUE(std::isnan(NormalQuantile(2)));
  EXPECT_TRUE(std::isnan(NormalQuantile(NAN)));
}

// The search is held to about 1e-8, looser than NormalQuantile. At 1e-7 from either end it reports
// success with the marker -5000000 or 5000000 instead of a quantile, and exactly 0 or 1 is
// refused, where NormalQuantile gives an infinity.
TEST(InverseStandardNormal, SearchesInsideAndGivesMarkersInTheTails) {
  double out = 42;
  ASSERT_EQ(InverseStandardNormal(0.5, &out), kStatusOk);
  EXPECT_NEAR(out, 0, 1.5e-8);
  ASSERT_EQ(InverseStandardNormal(0.975, &out), kStatusOk);
  EXPECT_NEAR(out, NormalQuantile(0.975), 3e-8);
  ASSERT_EQ(InverseStandardNormal(1e-7, &out), kStatusOk);
  EXPECT_EQ(out, -5000000);
  ASSERT_EQ(InverseStandardNormal(0.9999999, &out), kStatusOk);
  EXPECT_EQ(out, 5000000);
  // The reset makes the last check meaningful: after three refusals the output must still be 42.
  out = 42;
  EXPECT_EQ(InverseStandardNormal(0, &out), kStatusInvalidArgument);
  EXPECT_EQ(InverseStandardNormal(1, &out), kStatusInvalidArgument);
  EXPECT_EQ(InverseStandardNormal(NAN, &out), kStatusInvalidArgument);
  EXPECT_EQ(out, 42);
}

// Rows of all families share the columns p1 to p3, and a family reads as many of them as it has
// parameters. The quantiles are whole counts, so they are compared exactly.
TEST(DiscreteInverses, AgreeWithScipyOnBothSidesOfEveryStep) {
  int checked = 0;
  for (const auto& row : reference::Read("discrete_inverses.csv")) {
    const std::string family = row["family"];
    const double u = row.Number("u"), expected = row.Number("quantile");
    // NaN equals nothing, so an inverse that reports success without writing its output fails the
    // comparison.
    double out = NAN;
    int status;
    if (family == "Binomial") {
      const CdfParams r[3] = {2, row.Number("p1"), row.Number("p2")};
      status = BinomialInverse(r, u, &out);
    } else if (family == "Poisson") {
      const CdfParams r[2] = {1, row.Number("p1")};
      status = PoissonInverse(r, u, &out);
    } else if (family == "NegBinomial") {
      const CdfParams r[3] = {2, row.Number("p1"), row.Number("p2")};
      status = NegBinomialInverse(r, u, &out);
    } else if (family == "Geometric") {
      const CdfParams r[2] = {1, row.Number("p1")};
      status = GeometricInverse(r, u, &out);
    } else {
      // Any family name not matched above lands here, so a new family in the table needs its own
      // branch before this one.
      const CdfParams r[4] = {3, row.Number("p1"), row.Number("p2"), row.Number("p3")};
      status = HypergeometricInverse(r, u, &out);
    }
    ASSERT_EQ(status, kStatusOk) << family << " " << u;
    EXPECT_EQ(out, expected) << family << "(" << row["p1"] << ", " << row["p2"] << ", " << row["p3"] << ") at " << u;
    ++checked;
  }
  // An unopened or cut-down table would otherwise pass with few or no comparisons.
  EXPECT_GT(checked, 150);
}

TEST(DiscreteInverses, HandCases) {
  double out = NAN;
  // The probability comes before the number of trials. With 0.9 and 10, P(X <= 8) is about 0.264
  // and P(X <= 9) about 0.651, so 0.5 maps to 9 and 0.9 to 10.
  const CdfParams binomial[3] = {2, 0.9, 10};
  BinomialInverse(binomial, 0.9, &out);
  EXPECT_EQ(out, 10);
  BinomialInverse(binomial, 0.5, &out);
  EXPECT_EQ(out, 9);
  // With mean 2, P(X <= 0) is about 0.135 and already covers 0.1. P(X <= 1) is about 0.406 and P(X
  // <= 2) about 0.677, so 0.5 gives 2.
  const CdfParams poisson[2] = {1, 2};
  PoissonInverse(poisson, 0.1, &out);
  EXPECT_EQ(out, 0);
  PoissonInverse(poisson, 0.5, &out);
  EXPECT_EQ(out, 2);
  const CdfParams negative[3] = {2, 0.5, 3};
  // The chance of no failure before the third success is 0.5 cubed, exactly 0.125. A tie belongs
  // to the lower count, so the answer is 0 and not 1.
  NegBinomialInverse(negative, 0.125, &out);
  EXPECT_EQ(out, 0);
  const CdfParams geometric[2] = {1, 0.5};
  // The geometric CDF approaches 1 without reaching it at a finite count, so u = 1 maps to
  // infinity and is not an error.
  GeometricInverse(geometric, 1, &out);
  EXPECT_EQ(out, INFINITY);
  GeometricInverse(geometric, 0, &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(GeometricInverse(geometric, 1.5, &out), kStatusInvalidArgument);
  // The possible counts run from max(0, 10 + 7 - 30) = 0 to min(10, 7) = 7, which are the answers
  // at u = 0 and u = 1.
  const CdfParams hyper[4] = {3, 10, 7, 30};
  HypergeometricInverse(hyper, 0, &out);
  EXPECT_EQ(out, 0);
  HypergeometricInverse(hyper, 1, &out);
  EXPECT_EQ(out, 7);
}

TEST(Cdfs, EdgesAndStatuses) {
  double out = 42;
  // With success probability 0 all the mass sits at 0, so the CDF is 1 from x = 0 up to and
  // including the 10 trials.
  const CdfParams binomialZero[3] = {2, 0, 10};
  for (double x : {0.0, 3.0, 10.0}) {
    ASSERT_EQ(BinomialCdfAt(binomialZero, x, &out), kStatusOk);
    EXPECT_EQ(out, 1);
  }
  const CdfParams binomial[3] = {2, 0.3, 10};
  ASSERT_EQ(BinomialCdfAt(binomial, 10, &out), kStatusOk);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(BinomialCdfAt(binomial, 11, &out), kStatusInvalidArgument);
  // P(X <= 2) for Binomial(10, 0.3), by hand: 0.3827827864.
  BinomialCdfAt(binomial, 2.7, &out);
  EXPECT_NEAR(out, 0.3827827864, 1e-9);

  // The leading count covers the trailing -1 too, so it is 4 here, where the inverse above passes
  // 3.
  const CdfParams hyper[5] = {4, 10, 7, 30, -1};
  HypergeometricCdfAt(hyper, -3, &out);  // a negative count has nothing below it
  EXPECT_EQ(out, 0);
  // Above the largest possible count, min(10, 7) = 7, the result is 1, whereas the binomial
  // refuses an x above its trials.
  HypergeometricCdfAt(hyper, 8, &out);
  EXPECT_EQ(out, 1);
  const CdfParams crowded[5] = {4, 10, 20, 15, -1};  // lo = max(0, 10 + 20 - 15) = 15 > hi: population < K
  EXPECT_EQ(HypergeometricCdfAt(crowded, 3, &out), kStatusNumericFailure);
  const CdfParams small[5] = {4, 20, 5, 10, -1};  // population smaller than the sample
  EXPECT_EQ(HypergeometricCdfAt(small, 3, &out), kStatusNumericFailure);

  const CdfParams student[2] = {1, 4};
  StudentCdfAt(student, 0, &out);
  EXPECT_EQ(out, 0.5);
  const CdfParams halfDf[2] = {1, 0.5};
  EXPECT_EQ(StudentCdfAt(halfDf, 1, &out), kStatusInvalidArgument);
  // An x of 5 lies outside 0 to 1 and comes back as a numeric failure, not as an invalid argument.
  const CdfParams beta[5] = {4, 2, 3, 0, 1};
  EXPECT_EQ(BetaCdfAt(beta, 5, &out), kStatusNumericFailure);
  const CdfParams logarithmic[3] = {2, 0.5, -1};
  EXPECT_EQ(LogarithmicCdfAt(logarithmic, 0.5, &out), kStatusInvalidArgument);
  LogarithmicCdfAt(logarithmic, 1e9, &out);  // the sum stops once its terms no longer count
  EXPECT_NEAR(out, 1, 1e-12);
  // Mean 1 and standard deviation 2: x = 1 must give exactly one half, and x = -39 is (-39 - 1) /
  // 2 = -20 deviations.
  const CdfParams normal[4] = {3, 1, 2, -1};
  NormalCdfAt(normal, 1, &out);
  EXPECT_EQ(out, 0.5);
  NormalCdfAt(normal, -39, &out);  // 20 standard deviations down keeps its relative accuracy
  // Dividing by the expected value makes the tolerance relative; an absolute 1e-8 would accept 0
  // for a number near 1e-89.
  EXPECT_NEAR(out / 2.7536241186062337e-89, 1, 1e-8);
  // The exponent is 2 * 400 / 1 = 800, and exp of a double overflows just above 709.
  const CdfParams inverseGaussian[4] = {3, 1, 400, -1};  // exp(2 lambda / mu) overflows alone
  ASSERT_EQ(InverseGaussianCdfAt(inverseGaussian, 1.1, &out), kStatusOk);
  EXPECT_TRUE(out > 0.9 && out <= 1) << out;
}
