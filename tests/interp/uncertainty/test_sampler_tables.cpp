// Table-driven samplers and vector draws: the hand values of their edges, truncation, both array
// bases, and bad tables giving NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "interp/uncertainty/distribution_sampler.h"

using namespace interp;

namespace {

// Checks the samplers that take caller-supplied tables, and the ones that fill a whole vector,
// against values worked out by hand. Most calls pass an explicit u, so a result follows from the
// table alone; a u of -1 makes the sampler take uniforms from its seeded generator, and those
// loops check ranges or frequencies. The final flag picks the array base: true reads from index 0,
// false leaves index 0 as padding and starts at 1. A bad table must come back as NaN, and a bad
// covariance as a false return.
constexpr double kInfinity = INFINITY;

// Seeds in the constructor, so two objects built with the same seed yield the same uniforms; the
// vector tests use such a pair to predict results.
struct Seeded : DistributionSampler {
  explicit Seeded(int32_t seed = 17) { Reset(seed, Mrg32k3a, 0); }
};

}  // namespace

TEST(SampleCumulative, HandValuesTruncationAndBadTables) {
  Seeded s;
  // Base 1: the leading zeros are padding, and the table is the single point (5, 0.5). With the
  // ends (0, 0) and (10, 1) the curve is two straight pieces, so u = 0.25 lies halfway to 5 and
  // gives 2.5, and 0.75 gives 7.5.
  const double v[] = {0, 5}, p[] = {0, 0.5};
  EXPECT_EQ(s.SampleCumulative(0, 10, 1, v, p, -kInfinity, kInfinity, 0, 0.25, false), 2.5);
  EXPECT_EQ(s.SampleCumulative(0, 10, 1, v, p, -kInfinity, kInfinity, 0, 0.75, false), 7.5);
  const double v0[] = {5}, p0[] = {0.5};
  EXPECT_EQ(s.SampleCumulative(0, 10, 1, v0, p0, -kInfinity, kInfinity, 0, 0.25, true), 2.5);
  // Bounds of 6 and 10 cut through the second piece, so the draw has to be confined to
  // probabilities 0.6 to 1.
  for (int k = 0; k < 500; ++k) {
    const double x = s.SampleCumulative(0, 10, 1, v, p, 6, 10, 0, -1, false);
    ASSERT_TRUE(x >= 6 && x <= 10) << x;
  }
  // Values must rise along the table: 5 followed by 3 leaves no curve to invert.
  const double unsorted[] = {0, 5, 3}, probabilities[] = {0, 0.2, 0.6};
  EXPECT_TRUE(std::isnan(s.SampleCumulative(0, 10, 2, unsorted, probabilities, -kInfinity, kInfinity, 0, 0.5, false)));
  // Here the values rise but the probabilities fall from 0.6 to 0.2, which is refused as well. A
  // table of no points also gives NaN instead of a plain line between the ends.
  const double sorted[] = {0, 3, 5}, falling[] = {0, 0.6, 0.2};
  EXPECT_TRUE(std::isnan(s.SampleCumulative(0, 10, 2, sorted, falling, -kInfinity, kInfinity, 0, 0.5, false)));
  EXPECT_TRUE(std::isnan(s.SampleCumulative(0, 10, 0, sorted, falling, -kInfinity, kInfinity, 0, 0.5, false)));
  // A u of exactly 1 is accepted and lands on the upper end itself.
  EXPECT_EQ(s.SampleCumulative(0, 10, 1, v, p, -kInfinity, kInfinity, 0, 1, false), 10);
}

TEST(SampleDiscrete, WeightsOrderTruncationAndIntervals) {
  Seeded s;
  const double values[] = {1, 2, 3}, weights[] = {0.2, 0.3, 0.5};
  std::map<double, int> counts;
  // The lower bound of 2 is inclusive: it drops the value 1 but keeps 2, and the remaining weights
  // 0.3 and 0.5 are rescaled to 3/8 and 5/8.
  for (int k = 0; k < 8000; ++k) ++counts[s.SampleDiscrete(3, values, nullptr, weights, nullptr, 2, kInfinity, 0, -1, true)];
  EXPECT_EQ(counts.count(1), 0u);
  // The standard error of a share of 3/8 over 8000 draws is about 0.0054, so 0.02 leaves more than
  // three of them.
  EXPECT_NEAR(counts[2] / 8000.0, 3.0 / 8, 0.02);  // 2 and 3 in the ratio 3 : 5
  EXPECT_NEAR(counts[3] / 8000.0, 5.0 / 8, 0.02);
  // Unsorted values are walked in ascending order, by a sort or by the order given.
  const double shuffled[] = {3, 1, 2}, shuffledWeights[] = {0.5, 0.2, 0.3};
  // In ascending order the running weights are 0.2 at 1, 0.5 at 2 and 1 at 3, so u = 0.1, 0.3 and
  // 0.6 select 1, 2 and 3. Walking the array as stored would give 3 for the first.
  EXPECT_EQ(s.SampleDiscrete(3, shuffled, nullptr, shuffledWeights, nullptr, -kInfinity, kInfinity, 0, 0.1, true), 1);
  EXPECT_EQ(s.SampleDiscrete(3, shuffled, nullptr, shuffledWeights, nullptr, -kInfinity, kInfinity, 0, 0.3, true), 2);
  EXPECT_EQ(s.SampleDiscrete(3, shuffled, nullptr, shuffledWeights, nullptr, -kInfinity, kInfinity, 0, 0.6, true), 3);
  // The order array is based at 1 even when the values are based at 0: slot 0 is skipped, and the
  // entries 2, 3, 1 name the elements holding 1, 2 and 3.
  const int order[] = {0, 2, 3, 1};
  EXPECT_EQ(s.SampleDiscrete(3, shuffled, nullptr, shuffledWeights, order, -kInfinity, kInfinity, 0, 0.3, true), 2);
  // Entry 9 points past the three elements, so it has to be caught before it is used as an index.
  const int badOrder[] = {0, 2, 9, 1};
  EXPECT_TRUE(std::isnan(s.SampleDiscrete(3, shuffled, nullptr, shuffledWeights, badOrder, -kInfinity, kInfinity, 0, 0.3, true)));
  // Without weights every element weighs 1.
  EXPECT_EQ(s.SampleDiscrete(3, values, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.5, true), 2);
  // One weight of zero spoils the table, although the total is still positive.
  const double zeroWeight[] = {1, 0};
  EXPECT_TRUE(std::isnan(s.SampleDiscrete(2, values, nullptr, zeroWeight, nullptr, -kInfinity, kInfinity, 0, 0.5, true)));
  EXPECT_TRUE(std::isnan(s.SampleDiscrete(3, nullptr, nullptr, weights, nullptr, -kInfinity, kInfinity, 0, 0.5, true)));
  // With ends given, each element is an interval. Three unit weights and u = 0.5 select the
  // second, [2, 2.5]; the check covers the range and not the place inside it.
  const double ends[] = {1.5, 2.5, 3.5};
  for (int k = 0; k < 200; ++k) {
    const double x = s.SampleDiscrete(3, values, ends, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.5, true);
    ASSERT_TRUE(x >= 2 && x <= 2.5) << x;
  }
}

TEST(SampleGeneral, HandValuesAndAFlatSegment) {
  Seeded s;
  // The density is 0 at both ends and 1 at 5, a triangle of area 5. For u = 0.125 the area 0.625
  // equals x^2 / 10, hence x = 2.5, and 0.875 mirrors it at 7.5.
  const double p[] = {5}, d[] = {1};
  EXPECT_DOUBLE_EQ(s.SampleGeneral(0, 10, 1, p, d, -kInfinity, kInfinity, 0, 0.5, true), 5);
  EXPECT_DOUBLE_EQ(s.SampleGeneral(0, 10, 1, p, d, -kInfinity, kInfinity, 0, 0.125, true), 2.5);
  EXPECT_DOUBLE_EQ(s.SampleGeneral(0, 10, 1, p, d, -kInfinity, kInfinity, 0, 0.875, true), 7.5);
  // The areas are 1 up to 2, 12 up to 8 and 3 up to 10, in total 16. Half is 8, which leaves 7 for
  // the middle piece: t + t^2 / 6 = 7 gives t = sqrt(51) - 3 = 4.1414, added to 2.
  const double p2[] = {2, 8}, d2[] = {1, 3};
  EXPECT_NEAR(s.SampleGeneral(0, 10, 2, p2, d2, -kInfinity, kInfinity, 0, 0.5, true), 6.1414, 1e-4);
  // Equal densities: a flat segment inverts linearly. Areas 1 at 2, 7 at 8, total 8.
  const double flat[] = {1, 1};
  EXPECT_DOUBLE_EQ(s.SampleGeneral(0, 10, 2, p2, flat, -kInfinity, kInfinity, 0, 0.5, true), 5);
  for (int k = 0; k < 500; ++k) {
    // The slack of 1e-12 allows for rounding when the quadratic is solved close to a bound.
    const double x = s.SampleGeneral(0, 10, 2, p2, d2, 3, 7, 0, -1, true);
    ASSERT_TRUE(x >= 3 - 1e-12 && x <= 7 + 1e-12) << x;
  }
  const double backwards[] = {8, 2};
  EXPECT_TRUE(std::isnan(s.SampleGeneral(0, 10, 2, backwards, d2, -kInfinity, kInfinity, 0, 0.5, true)));
  // Zero densities enclose no area, so there is nothing to scale to 1.
  const double zeros[] = {0, 0};
  EXPECT_TRUE(std::isnan(s.SampleGeneral(0, 10, 2, p2, zeros, -kInfinity, kInfinity, 0, 0.5, true)));
}

TEST(SampleHistogram, HandValuesAndTruncation) {
  Seeded s;
  // Two equal bins, [0, 5] and [5, 10], weigh 1 and 3. Half of 4 is 2, which is 1 into the second
  // bin's 3, so x = 5 + 5/3 = 6.667.
  const double w[] = {1, 3};
  EXPECT_NEAR(s.SampleHistogram(0, 10, 2, w, -kInfinity, kInfinity, 0, 0.5, true), 6.667, 1e-3);
  // The same weights behind a padding element must give the same draw with base 1.
  const double w1[] = {0, 1, 3};
  EXPECT_NEAR(s.SampleHistogram(0, 10, 2, w1, -kInfinity, kInfinity, 0, 0.5, false), 6.667, 1e-3);
  for (int k = 0; k < 500; ++k) {
    const double x = s.SampleHistogram(0, 10, 2, w, 2, 8, 0, -1, true);
    ASSERT_TRUE(x >= 2 - 1e-12 && x <= 8 + 1e-12) << x;
  }
  const double none[] = {0, 0};
  EXPECT_TRUE(std::isnan(s.SampleHistogram(0, 10, 2, none, -kInfinity, kInfinity, 0, 0.5, true)));
  // Ends in reverse order are refused, not swapped.
  EXPECT_TRUE(std::isnan(s.SampleHistogram(10, 0, 2, w, -kInfinity, kInfinity, 0, 0.5, true)));
}

TEST(SampleCustom, ValuesRangesAndSteps) {
  Seeded s;
  // Two columns: value and probability.
  const double values[] = {1, 2}, probabilities[] = {0.5, 0.5};
  EXPECT_EQ(s.SampleCustom(2, values, probabilities, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.75, false, true), 2);
  EXPECT_EQ(s.SampleCustom(2, values, probabilities, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.25, false, true), 1);
  // A range [0, 2] of constant density 0.25 (mass 0.5) and the value 5 with 0.5.
  const double starts[] = {0, 5}, ends[] = {2, NAN}, masses[] = {0.25, 0.5};
  EXPECT_DOUBLE_EQ(s.SampleCustom(2, starts, ends, masses, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.25, false, true), 1);
  EXPECT_EQ(s.SampleCustom(2, starts, ends, masses, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.75, false, true), 5);
  // A sloped range [0, 1] rising from 1 to 3: mass 2, half the mass at the root of x + x^2 = 1.
  const double s1[] = {0}, e1[] = {1}, l1[] = {1}, m1[] = {3};
  EXPECT_NEAR(s.SampleCustom(1, s1, e1, l1, m1, nullptr, -kInfinity, kInfinity, 0, 0.5, false, true), (std::sqrt(5.0) - 1) / 2,
              1e-12);
  // A stepped range 0, 1, 2, 3 of equal masses: the quarter points land on each step in turn.
  const double s2[] = {0}, e2[] = {3}, l2[] = {1}, step[] = {1};
  std::map<double, int> seen;
  for (double u : {0.1, 0.3, 0.6, 0.9}) ++seen[s.SampleCustom(1, s2, e2, l2, nullptr, step, -kInfinity, kInfinity, 0, u, false, true)];
  EXPECT_EQ(seen, (std::map<double, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  // Steps that do not divide the width add the end as a point of its own: 0, 2, 3.
  const double step2[] = {2};
  EXPECT_EQ(s.SampleCustom(1, s2, e2, l2, nullptr, step2, -kInfinity, kInfinity, 0, 0.99, false, true), 3);
  EXPECT_EQ(s.SampleCustom(1, s2, e2, l2, nullptr, step2, -kInfinity, kInfinity, 0, 0.5, false, true), 2);
  // Truncation of probabilities keeps draws inside (lower, upper].
  const double v4[] = {1, 2, 3, 4}, p4[] = {0.25, 0.25, 0.25, 0.25};
  // The lower bound is exclusive here, unlike in SampleDiscrete: a bound of 1 drops the value 1,
  // while the upper bound 3 stays.
  for (int k = 0; k < 300; ++k) {
    const double x = s.SampleCustom(4, v4, p4, nullptr, nullptr, nullptr, 1, 3, 0, -1, false, true);
    ASSERT_TRUE(x == 2 || x == 3) << x;
  }
  // Cumulative probabilities are differenced: 0.25, 0.5 and 1 give the masses 0.25, 0.25 and 0.5.
  const double cumulative[] = {0.25, 0.5, 1};
  // The running sum is 0.5 after the second value, so u = 0.6 falls on the third.
  EXPECT_EQ(s.SampleCustom(3, v4, cumulative, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.6, true, true), 3);
  const double negative[] = {0.5, -0.5};
  EXPECT_TRUE(std::isnan(s.SampleCustom(2, values, negative, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.5, false, true)));
  EXPECT_TRUE(std::isnan(s.SampleCustom(2, nullptr, negative, nullptr, nullptr, nullptr, -kInfinity, kInfinity, 0, 0.5, false, true)));
}

TEST(VectorDraws, MultivariateNormalAndPermutations) {
  Seeded s(23), reference(23);
  const double cov1[] = {4};
  const double* rows1[] = {cov1};
  const double mean1[] = {10};
  double out1[1] = {0};
  ASSERT_TRUE(s.SampleMultivariateNormal(1, out1, mean1, rows1, true));
  // One dimension uses a single normal draw, so the twin generator reproduces it. The factor 2 is
  // the root of the variance 4.
  const double z = reference.SampleNormal(0, 1, -kInfinity, kInfinity, 0, -1);
  EXPECT_DOUBLE_EQ(out1[0], 10 + 2 * z);

  // The determinant is 1 - 4 = -3, so the matrix is no covariance and has no Cholesky factor.
  const double bad1[] = {1, 2}, bad2[] = {2, 1};
  const double* badRows[] = {bad1, bad2};
  const double means2[] = {0, 0};
  double out2[2];
  EXPECT_FALSE(s.SampleMultivariateNormal(2, out2, means2, badRows, true));
  const double one[] = {1, 1};
  const double* ones[] = {one, one};
  EXPECT_FALSE(s.SampleMultivariateLognormal(2, out2, means2, ones, true));
  // Zero variances are refused too; the means are not returned as a constant draw.
  const double zero[] = {0, 0};
  const double* zeroVariance[] = {zero, zero};
  EXPECT_FALSE(s.SampleMultivariateNormal(2, out2, means2, zeroVariance, true));

  // Correlation 0.8 between two unit normals shows in a large sample.
  const double c1[] = {1, 0.8}, c2[] = {0.8, 1};
  const double* corr[] = {c1, c2};
  double sxy = 0, sxx = 0;
  const int n = 20000;
  for (int k = 0; k < n; ++k) {
    ASSERT_TRUE(s.SampleMultivariateNormal(2, out2, means2, corr, true));
    // Both means are 0, so the average product estimates the covariance directly. Its standard
    // error is sqrt(1.64 / 20000), about 0.009.
    sxy += out2[0] * out2[1];
    sxx += out2[0] * out2[0];
  }
  EXPECT_NEAR(sxy / n, 0.8, 0.03);
  EXPECT_NEAR(sxx / n, 1, 0.04);

  // Permutations fill slots 1 to n, so the buffer needs n + 1 elements.
  int order1[2] = {0, 0};
  ASSERT_TRUE(s.RandomPermutation(1, order1));
  EXPECT_EQ(order1[1], 1);
  std::vector<int> order(101);
  ASSERT_TRUE(s.RandomPermutation(100, order.data()));
  std::vector<int> seen(101, 0);
  // The post-increment fails on a number met twice, and at() throws on one above 100.
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(seen.at(order[i])++, 0);
}

TEST(VectorDraws, FillNormalUsesOneUniformPerElement) {
  Seeded s(31), reference(31);
  double out[4];
  s.FillNormal(3, out, 5, 2, false);
  // Exact equality holds only while both generators stay in step, one draw for each element.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(out[i], reference.SampleNormal(5, 2, -kInfinity, kInfinity, 0, -1));
  // A negative deviation fills the requested elements with NaN, here from index 0.
  s.FillNormal(2, out, 0, -1, true);
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
}
