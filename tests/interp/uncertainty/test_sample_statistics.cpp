// Sample statistics kernels: the hand cases of their edges for both array bases, and the
// moments of data offset by 1e9 against exact values (data/moments_offset.csv).
#include "interp/uncertainty/sample_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "reference_data.h"

using namespace interp;

namespace {

// The values at 1..n (a dummy in slot 0) and at 0..n-1, for the two bases.
struct Both {
  std::vector<double> one, zero;
  // The members are initialized in declaration order, so one copies v before zero moves it away.
  // The dummy -1e300 would wreck a sum, a mean or a minimum that read slot 0 by mistake.
  explicit Both(std::vector<double> v) : one(v), zero(std::move(v)) { one.insert(one.begin(), -1e300); }
  int n() const { return static_cast<int>(zero.size()); }
};

// The pointer refers to slot 0 in both layouts, and the flag tells the kernel whether the first
// value is there or one place on.
template <class F>
void ForBoth(const Both& b, F check) {
  check(b.one.data(), false);
  check(b.zero.data(), true);
}

}  // namespace

TEST(SampleStatistics, MeansAndVariances) {
  ForBoth(Both({1, 2, 3, 4}), [](const double* v, bool z) {
    EXPECT_EQ(ArrayMean(4, v, z), 2.5);
    EXPECT_EQ(ArraySum(4, v, z), 10);
    // A value equal to the limit counts: 1 and 2 are two of four.
    EXPECT_EQ(FractionAtOrBelow(4, v, z, 2), 0.5);
  });
  // An empty sample has no mean and gives NaN, but its sum is 0; neither call may touch the null
  // pointer.
  EXPECT_TRUE(std::isnan(ArrayMean(0, nullptr, true)));
  EXPECT_EQ(ArraySum(0, nullptr, true), 0);
  // The mean is 5 and the squared deviations add up to 32, divided by 7 for the sample and by 8
  // for the population. The absolute deviations add up to 12, and 12 / 8 = 1.5.
  ForBoth(Both({2, 4, 4, 4, 5, 5, 7, 9}), [](const double* v, bool z) {
    EXPECT_DOUBLE_EQ(SampleVariance(8, v, z), 32.0 / 7);
    EXPECT_DOUBLE_EQ(PopulationVariance(8, v, z), 4);
    EXPECT_DOUBLE_EQ(SampleStdDev(8, v, z), std::sqrt(32.0 / 7));
    EXPECT_DOUBLE_EQ(SumSquaredDeviations(8, v, z), 32);
    EXPECT_DOUBLE_EQ(MeanAbsoluteDeviation(8, v, z), 1.5);
    EXPECT_DOUBLE_EQ(PopulationStdError(8, v, z), std::sqrt(4.0 / 8));
  });
  const double single[] = {7};
  // One value leaves n - 1 = 0 to divide by, so the sample variance is NaN, while the population
  // variance is 0.
  EXPECT_TRUE(std::isnan(SampleVariance(1, single, true)));
  EXPECT_EQ(PopulationVariance(1, single, true), 0);
  EXPECT_TRUE(std::isnan(SampleSkewness(1, single, true)));
}

TEST(SampleStatistics, GeometricMeanAveragesLogarithms) {
  const std::vector<double> big(400, 1e300);  // the product overflows; the mean does not
  EXPECT_NEAR(GeometricMean(400, big.data(), true) / 1e300, 1, 1e-11);
  const double v[] = {2, 8};
  EXPECT_DOUBLE_EQ(GeometricMean(2, v, true), 4);
  const double negatives[] = {-2, -8};
  EXPECT_DOUBLE_EQ(GeometricMean(2, negatives, true), 4);  // a positive product
  // The product is -16, which has no real square root, so the result is NaN.
  const double mixed[] = {-2, 8};
  EXPECT_TRUE(std::isnan(GeometricMean(2, mixed, true)));
  const double withZero[] = {3, 0, 5};
  EXPECT_EQ(GeometricMean(3, withZero, true), 0);
  EXPECT_TRUE(std::isnan(GeometricMean(0, v, true)));
  const double h[] = {1, 2, 4};
  // The count over the sum of reciprocals: 3 / (1 + 0.5 + 0.25).
  EXPECT_DOUBLE_EQ(HarmonicMean(3, h, true), 3 / 1.75);
}

TEST(SampleStatistics, MomentsOfDataFarFromZero) {
  const auto rows = reference::Read("moments_offset.csv");
  // ASSERT and not EXPECT, because the lines below index rows[0].
  ASSERT_EQ(rows.size(), 1u);
  // All the values sit in one cell, separated by spaces, since a comma would start a new cell.
  const auto values = rows[0].Numbers("values");
  const int n = static_cast<int>(values.size());
  EXPECT_NEAR(SampleVariance(n, values.data(), true) / rows[0].Number("sample_variance"), 1, 1e-9);
  // The mean is itself a double near 1e9, 1.2e-7 apart from its neighbours: that spacing over a
  // spread of about 2 bounds what any two-pass method in doubles can reach.
  EXPECT_NEAR(SampleSkewness(n, values.data(), true) / rows[0].Number("skewness"), 1, 2e-7);
  EXPECT_NEAR(SampleKurtosis(n, values.data(), true) / rows[0].Number("kurtosis"), 1, 2e-7);
}

TEST(SampleStatistics, OrderStatistics) {
  ForBoth(Both({3, 1, 2}), [](const double* v, bool z) { EXPECT_EQ(ArrayMedian(3, v, z), 2); });
  ForBoth(Both({4, 1, 3, 2}), [](const double* v, bool z) {
    EXPECT_EQ(ArrayMedian(4, v, z), 2.5);
    // The position is 0.5 * (4 - 1) = 1.5 in the sorted values, halfway between 2 and 3. Fractions
    // outside 0 to 1 are pulled to the nearest end, giving 1 and 4.
    EXPECT_EQ(ArrayPercentile(4, v, z, 0.5), 2.5);
    EXPECT_EQ(ArrayPercentile(4, v, z, -1), 1);
    EXPECT_EQ(ArrayPercentile(4, v, z, 2), 4);
  });
  Both untouched({4, 1, 3, 2});
  // The result is ignored: what matters is that finding a percentile leaves the caller's array in
  // its order.
  ArrayPercentile(4, untouched.zero.data(), true, 0.3);
  EXPECT_EQ(untouched.zero, (std::vector<double>{4, 1, 3, 2}));
  EXPECT_TRUE(std::isnan(ArrayPercentile(0, nullptr, true, 0.5)));
  EXPECT_TRUE(std::isnan(ArrayPercentile(4, untouched.zero.data(), true, NAN)));
  // 2 and 3 both occur twice, and the answer is 2. If no value repeats there is no mode, and the
  // result is NaN.
  ForBoth(Both({1, 2, 2, 3, 3}), [](const double* v, bool z) { EXPECT_EQ(ArrayMode(5, v, z), 2); });
  ForBoth(Both({1, 2, 3}), [](const double* v, bool z) { EXPECT_TRUE(std::isnan(ArrayMode(3, v, z))); });
  const double rank[] = {0, 1, 2, 3, 4};  // always read from 1
  // 2.5 lies halfway between the second and third of four values: (1 + 0.5) / 3 = 0.5. A value
  // beyond the largest has no rank and gives NaN.
  EXPECT_EQ(ArrayPercentRank(4, rank, true, 2.5, 3), 0.5);
  EXPECT_TRUE(std::isnan(ArrayPercentRank(4, rank, true, 5, 3)));
  EXPECT_EQ(ArrayPercentRank(4, rank, true, 1, 3), 0);
  EXPECT_EQ(ArrayPercentRank(4, rank, false, 4, 3), 1);
  const double rank2[] = {0, 1, 2, 3, 4, 5, 6};
  // (1 + 0.2) / 5 = 0.24. Because digits are cut, a result a hair below 0.24 would come out as
  // 0.239.
  EXPECT_EQ(ArrayPercentRank(6, rank2, false, 2.2, 3), 0.24);  // truncated, not rounded
  ForBoth(Both({5, 5, 5}), [](const double* v, bool z) {
    EXPECT_EQ(ArrayMax(3, v, z), 5);
    EXPECT_EQ(ArrayMin(3, v, z), 5);
  });
  // The empty results are the neutral values of max and min, so comparing them with any number
  // yields that number.
  EXPECT_EQ(ArrayMax(0, nullptr, true), -INFINITY);
  EXPECT_EQ(ArrayMin(0, nullptr, true), INFINITY);
}

TEST(SampleStatistics, RiskMeasures) {
  std::vector<double> v(100);
  std::iota(v.begin(), v.end(), 1.0);
  // The 5th percentile sits at position 0.05 * 99 = 4.95, which is 5.95 in the data, and the sign
  // is turned.
  EXPECT_NEAR(ValueAtRisk(100, v.data(), true, 0.95), -5.95, 1e-12);
  // The mean of the values up to 5.95, that is of 1 to 5, is 3. Unlike the line above, the sign is
  // kept.
  EXPECT_DOUBLE_EQ(ConditionalValueAtRisk(100, v.data(), true, 0.95), 3);
  const double two[] = {1, 3};
  EXPECT_TRUE(std::isnan(UpperSemiMoment(2, two, true, 0)));
  // The mean is 2 and only 3 lies above it, by 1; its square is divided by both values, giving
  // 0.5.
  EXPECT_EQ(UpperSemiMoment(2, two, true, 2), 0.5);
  EXPECT_DOUBLE_EQ(UpperSemiDeviation(2, two, true, 2), std::sqrt(0.5));
}

TEST(SampleStatistics, ConfidenceKernelsUseTrueQuantiles) {
  const double v[] = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_TRUE(std::isnan(MeanConfidenceHalfWidth(8, v, true, 1)));
  EXPECT_TRUE(std::isnan(MeanConfidenceHalfWidth(8, v, true, 0)));
  // The two-sided 95% quantile times the standard error, with the sample variance 32 / 7 over 8
  // values.
  EXPECT_NEAR(MeanConfidenceHalfWidth(8, v, true, 0.95), 1.959963984540054 * std::sqrt(32.0 / 7 / 8), 1e-9);
  // Close to 1 the quantile is a number, not the root search's marker.
  EXPECT_LT(MeanConfidenceHalfWidth(8, v, true, 0.99999999), 10 * std::sqrt(32.0 / 7 / 8));
  // No finite number of trials reaches a half-width of 0, so the answer is NaN.
  EXPECT_TRUE(std::isnan(TrialsForHalfWidth(8, v, true, 0.95, 0)));
  // About 3.84 * 4.57 = 17.56, which is cut to 17 and not rounded up.
  EXPECT_EQ(TrialsForHalfWidth(8, v, true, 0.95, 1), std::trunc(1.959963984540054 * 1.959963984540054 * 32 / 7));
  EXPECT_GT(StdDevConfidenceHalfWidth(8, v, true, 0.9), 0);
}

TEST(SampleStatistics, Correlation) {
  // y is twice x and w falls as x rises, so the results are 1 and -1. A single pair has no spread
  // and gives NaN.
  const double x[] = {1, 2, 3, 4}, y[] = {2, 4, 6, 8}, w[] = {4, 3, 2, 1};
  EXPECT_DOUBLE_EQ(SampleCorrelation(4, x, y, true), 1);
  EXPECT_DOUBLE_EQ(SampleCorrelation(4, x, w, true), -1);
  EXPECT_TRUE(std::isnan(SampleCorrelation(1, x, y, true)));
}

TEST(FrequencyCounts, ThreeModes) {
  const double values[] = {1, 2, 3, 4, 5}, bounds[] = {2, 4};
  int32_t counts[3];
  // The third argument is the mode and the fourth the number of counts, one more than the bounds.
  // In mode 0 a value equal to a bound belongs below it: {1, 2}, {3, 4}, {5}.
  ASSERT_TRUE(FrequencyCounts(5, values, 0, 3, bounds, counts, true));
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{2, 2, 1}));
  // Mode 1 accumulates: 2 values up to 2, 4 values up to 4, and 5 in all.
  ASSERT_TRUE(FrequencyCounts(5, values, 1, 3, bounds, counts, true));
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{2, 4, 5}));
  // Mode 2 counts from the other side: all 5, then the 3 above 2, then the 1 above 4.
  ASSERT_TRUE(FrequencyCounts(5, values, 2, 3, bounds, counts, true));
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{5, 3, 1}));
  // Bounds out of order count by value, each at its own position; 1-based arrays.
  const double values1[] = {0, 1, 2, 3, 4, 5}, reversed[] = {0, 4, 2};
  // The -7 in slot 0 must survive, which shows that 1-based output starts at slot 1.
  int32_t counts1[4] = {-7, 0, 0, 0};
  // Position 1 has bound 4 and takes 3 and 4, position 2 has bound 2 and takes 1 and 2, and the
  // last takes 5.
  ASSERT_TRUE(FrequencyCounts(5, values1, 0, 3, reversed, counts1, false));
  EXPECT_EQ(std::vector<int32_t>(counts1, counts1 + 4), (std::vector<int32_t>{-7, 2, 2, 1}));
  EXPECT_FALSE(FrequencyCounts(0, values, 0, 3, bounds, counts, true));
  EXPECT_FALSE(FrequencyCounts(5, values, 0, 0, bounds, counts, true));
  int32_t all[1];
  // A single count needs no bound, so all five values fall into it.
  ASSERT_TRUE(FrequencyCounts(5, values, 0, 1, bounds, all, true));
  EXPECT_EQ(all[0], 5);
}
