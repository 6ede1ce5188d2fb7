// Every sampler with a fixed seed and a large sample, untruncated and truncated: the sample mean
// and variance within sampling error of scipy's moments, and a Kolmogorov-Smirnov test (chi-square
// for the discrete families) that does not reject at the 0.001 level. Reference values are in
// data/samplers.csv and data/discrete_bins.csv. Then the edge cases of each family.
#include "interp/uncertainty/distribution_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interp/uncertainty/distribution_cdfs.h"
#include "reference_data.h"

using namespace interp;

namespace {

// Tests the samplers in two ways. The statistical tests take each row of a reference table, look
// up its family by name, draw a sample from a freshly seeded sampler and compare moments and
// distribution with the row's figures. The edge tests instead pass u explicitly, so that the
// inverse of the distribution can be checked at single points, including its ends, unusable
// parameters and truncation bounds. The non-finite test joins the two, feeding damaged table
// parameters through the same family lookup.
constexpr double kInf = INFINITY;

// A whole-number parameter as a caller passes it; a value that is no 32-bit number passes as -1.
int Whole(double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : -1; }

using Draw = std::function<double(DistributionSampler&, const std::vector<double>&, double, double)>;

// Maps a family name from the tables to a call that unpacks the parameter vector in the order the
// sampler expects. Every entry passes shift 0 and u = -1, so the sampler draws for itself. A new
// family needs an entry here and a row in a table, or the size check in the non-finite test fails.
const std::map<std::string, Draw>& Families() {
  using S = DistributionSampler;
  // Static, so the map is built once and the returned reference stays valid.
  static const std::map<std::string, Draw> families = {
      {"Normal", [](S& s, auto& p, double lo, double hi) { return s.SampleNormal(p[0], p[1], lo, hi, 0, -1); }},
      {"Erf", [](S& s, auto& p, double lo, double hi) { return s.SampleErf(p[0], lo, hi, 0, -1); }},
      {"Lognormal", [](S& s, auto& p, double lo, double hi) { return s.SampleLognormal(p[0], p[1], lo, hi, 0, -1); }},
      {"Logistic", [](S& s, auto& p, double lo, double hi) { return s.SampleLogistic(p[0], p[1], lo, hi, 0, -1); }},
      {"LogLogistic",
       [](S& s, auto& p, double lo, double hi) { return s.SampleLogLogistic(p[0], p[1], p[2], lo, hi, 0, -1); }},
      {"Cauchy", [](S& s, auto& p, double lo, double hi) { return s.SampleCauchy(p[0], lo, hi, 0, -1); }},
      {"Laplace", [](S& s, auto& p, double lo, double hi) { return s.SampleLaplace(p[0], lo, hi, 0, -1); }},
      {"ExtremeValueMax",
       [](S& s, auto& p, double lo, double hi) { return s.SampleExtremeValue(p[0], p[1], false, lo, hi, 0, -1); }},
      {"ExtremeValueMin",
       [](S& s, auto& p, double lo, double hi) { return s.SampleExtremeValue(p[0], p[1], true, lo, hi, 0, -1); }},
      {"Exponential", [](S& s, auto& p, double lo, double hi) { return s.SampleExponential(p[0], lo, hi, 0, -1); }},
      {"Weibull", [](S& s, auto& p, double lo, double hi) { return s.SampleWeibull(p[0], p[1], lo, hi, 0, -1); }},
      {"Pareto", [](S& s, auto& p, double lo, double hi) { return s.SamplePareto(p[0], p[1], lo, hi, 0, -1); }},
      {"Pareto2", [](S& s, auto& p, double lo, double hi) { return s.SamplePareto2(p[0], p[1], lo, hi, 0, -1); }},
      {"Rayleigh", [](S& s, auto& p, double lo, double hi) { return s.SampleRayleigh(p[0], lo, hi, 0, -1); }},
      {"Triangular",
       [](S& s, auto& p, double lo, double hi) { return s.SampleTriangular(p[0], p[1], p[2], lo, hi, 0, -1); }},
      {"Beta", [](S& s, auto& p, double lo, double hi) { return s.SampleBeta(p[0], p[1], lo, hi, 0, -1); }},
      {"BetaGeneral",
       [](S& s, auto& p, double lo, double hi) { return s.SampleBetaGeneral(p[0], p[1], p[2], p[3], lo, hi, 0, -1); }},
      {"Gamma", [](S& s, auto& p, double lo, double hi) { return s.SampleGamma(p[0], p[1], lo, hi, 0, -1); }},
      {"ChiSquare", [](S& s, auto& p, double lo, double hi) { return s.SampleChiSquare(Whole(p[0]), lo, hi, 0, -1); }},
      {"Erlang", [](S& s, auto& p, double lo, double hi) { return s.SampleErlang(Whole(p[0]), p[1], lo, hi, 0, -1); }},
      {"InverseGaussian",
       [](S& s, auto& p, double lo, double hi) { return s.SampleInverseGaussian(p[0], p[1], lo, hi, 0, -1); }},
      {"Pearson5", [](S& s, auto& p, double lo, double hi) { return s.SamplePearson5(p[0], p[1], lo, hi, 0, -1); }},
      {"Pearson6",
       [](S& s, auto& p, double lo, double hi) { return s.SamplePearson6(p[0], p[1], p[2], lo, hi, 0, -1); }},
      {"Student", [](S& s, auto& p, double lo, double hi) { return s.SampleStudent(Whole(p[0]), lo, hi, 0, -1); }},
      {"Binomial",
       [](S& s, auto& p, double lo, double hi) { return s.SampleBinomial(p[0], Whole(p[1]), lo, hi, 0, -1); }},
      {"Poisson", [](S& s, auto& p, double lo, double hi) { return s.SamplePoisson(p[0], lo, hi, 0, -1); }},
      {"NegativeBinomial",
       [](S& s, auto& p, double lo, double hi) { return s.SampleNegativeBinomial(p[0], Whole(p[1]), lo, hi, 0, -1); }},
      {"Geometric", [](S& s, auto& p, double lo, double hi) { return s.SampleGeometric(p[0], lo, hi, 0, -1); }},
      {"Hypergeometric",
       [](S& s, auto& p, double lo, double hi) {
         // Converting NaN or infinity to int is undefined in C++, so Whole hands over -1 instead,
         // and the sampler must reject that count.
         return s.SampleHypergeometric(Whole(p[0]), Whole(p[1]), Whole(p[2]), lo, hi, 0, -1);
       }},
      {"Logarithmic", [](S& s, auto& p, double lo, double hi) { return s.SampleLogarithmic(p[0], lo, hi, 0, -1); }},
  };
  return families;
}

// Each row starts a new sampler with the same seed, so its sample does not depend on the rows
// before it or on their order. A family name absent from the map throws at the lookup.
std::vector<double> DrawSample(const reference::Row& row) {
  DistributionSampler sampler;
  sampler.Reset(20261214, Mrg32k3a, 0);
  const auto params = row.Numbers("parameters");
  const Draw& draw = Families().at(row["family"]);
  const int n = static_cast<int>(row.Number("n"));
  std::vector<double> sample(static_cast<size_t>(n));
  for (double& x : sample) x = draw(sampler, params, row.Number("lower"), row.Number("upper"));
  return sample;
}

std::string Name(const reference::Row& row) {
  return row["family"] + "(" + row["parameters"] + ") on [" + row["lower"] + ", " + row["upper"] + "]";
}

// Sample mean and variance within five standard errors of the reference moments.
void CheckMoments(const reference::Row& row, const std::vector<double>& sample) {
  // The spread is used below without dividing by n, so this column has to hold the standard error
  // of the sample variance for the row's own sample size.
  const double mean = row.Number("mean"), variance = row.Number("variance"), spread = row.Number("variance_spread");
  if (!std::isfinite(mean) || !std::isfinite(variance) || !std::isfinite(spread)) return;  // heavy tails
  const double n = static_cast<double>(sample.size());
  double m = 0;
  for (double x : sample) m += x;
  m /= n;
  double v = 0;
  for (double x : sample) v += (x - m) * (x - m);
  // Dividing by n - 1 makes the estimate unbiased, and needs a sample of at least two.
  v /= n - 1;
  // With variance 4 and 10000 draws the standard error is 0.02, so the mean may be off by 0.1.
  EXPECT_NEAR(m, mean, 5 * std::sqrt(variance / n)) << Name(row);
  EXPECT_NEAR(v, variance, 5 * spread) << Name(row);
}

}  // namespace

TEST(Samplers, ContinuousFamiliesPassKolmogorovSmirnovAndMoments) {
  const auto rows = reference::Read("samplers.csv");
  // A short or empty table would let the loop pass without testing much.
  ASSERT_GT(rows.size(), 40u);
  for (const auto& row : rows) {
    std::vector<double> sample = DrawSample(row);
    const double lower = row.Number("lower"), upper = row.Number("upper");
    for (double x : sample) {
      // This has to come before the sort: a NaN breaks the ordering std::sort relies on.
      ASSERT_TRUE(std::isfinite(x)) << Name(row);
      if (lower > -kInf) {
        // The slack grows with the bound, since a root search stops near a bound and not exactly
        // on it. A bound of 3 allows 4e-7.
        ASSERT_GE(x, lower - 1e-7 * (1 + std::fabs(lower))) << Name(row);
      }
      if (upper < kInf) {
        ASSERT_LE(x, upper + 1e-7 * (1 + std::fabs(upper))) << Name(row);
      }
    }
    CheckMoments(row, sample);
    // The empirical distribution at scipy's quantiles q_i = i/200 of the (truncated) law: the
    // largest gap is the KS statistic on that grid, against the 0.001 critical value 1.95/sqrt(n).
    std::sort(sample.begin(), sample.end());
    const auto quantiles = row.Numbers("quantiles");
    const double n = static_cast<double>(sample.size());
    double d = 0;
    for (size_t i = 0; i < quantiles.size(); ++i) {
      // The index starts at 0, so the first quantile stands for 1/200 = 0.005.
      const double q = (i + 1) / 200.0;
      // Counts the draws at or below the quantile, which divided by n is the empirical
      // distribution there.
      const double below = std::upper_bound(sample.begin(), sample.end(), quantiles[i]) - sample.begin();
      d = std::max(d, std::fabs(below / n - q));
    }
    // For 10000 draws the limit is 0.0195. A grid can miss the widest gap but never overstate it,
    // so the test errs towards passing.
    EXPECT_LT(d, 1.95 / std::sqrt(n)) << Name(row);
  }
}

TEST(Samplers, DiscreteFamiliesPassChiSquareAndMoments) {
  const auto rows = reference::Read("discrete_bins.csv");
  ASSERT_GE(rows.size(), 12u);
  for (const auto& row : rows) {
    const std::vector<double> sample = DrawSample(row);
    CheckMoments(row, sample);
    // Bins are separated by blanks, each written as low:high:probability. For instance 3:5:0.2
    // covers 3, 4 and 5 with probability 0.2.
    std::istringstream bins(row["bins"]);
    double chi2 = 0;
    const double n = static_cast<double>(sample.size());
    double counted = 0;
    for (std::string bin; bins >> bin;) {
      double lo = 0, hi = 0, p = 0;
      char colon = 0;
      std::istringstream b(bin);
      b >> lo >> colon >> hi >> colon >> p;
      // Both ends belong to the bin, so neighbouring bins must not share a value or a draw would
      // be counted twice.
      const double observed = std::count_if(sample.begin(), sample.end(), [&](double x) { return x >= lo && x <= hi; });
      counted += observed;
      // With n = 1000 and p = 0.2 the bin expects 200; 210 observed adds 100 / 200 = 0.5. The
      // probability must be above 0, since it is in the divisor.
      chi2 += (observed - n * p) * (observed - n * p) / (n * p);
    }
    EXPECT_EQ(counted, n) << Name(row) << ": draws outside the bins";
    // The limit depends on the number of bins, so each row carries its own.
    EXPECT_LT(chi2, row.Number("critical")) << Name(row);
  }
}

TEST(Samplers, ParametersThatAreNotFiniteGiveNaN) {
  // Each family's parameters from the reference table, one at a time replaced.
  std::map<std::string, std::vector<double>> parameters;
  // A family with several rows keeps the parameters of the last one read.
  for (const char* table : {"samplers.csv", "discrete_bins.csv"})
    for (const auto& row : reference::Read(table)) parameters[row["family"]] = row.Numbers("parameters");
  // Equal sizes, together with the lookup by name below, which throws on an unknown family, mean
  // that no family goes untested.
  ASSERT_EQ(parameters.size(), Families().size());
  DistributionSampler s;
  s.Reset(5, Mrg32k3a, 0);
  for (const auto& [family, good] : parameters) {
    for (size_t i = 0; i < good.size(); ++i) {
      for (double bad : {std::nan(""), kInf, -kInf}) {
        // A fresh copy each time keeps the other parameters good, so a NaN result can be traced to
        // the one replaced.
        auto p = good;
        p[i] = bad;
        const double x = Families().at(family)(s, p, -kInf, kInf);
        EXPECT_TRUE(std::isnan(x)) << family << " parameter " << i << " = " << bad << " gave " << x;
      }
    }
  }
}

TEST(Samplers, FixedSeedRepeats) {
  DistributionSampler a, b;
  a.Reset(99, MersenneTwister, 0);
  b.Reset(99, MersenneTwister, 0);
  // Bitwise equality on every draw also shows that both samplers consume the same number of
  // uniforms.
  for (int k = 0; k < 50; ++k) ASSERT_EQ(a.SampleGamma(2, 3, -kInf, kInf, 0, -1), b.SampleGamma(2, 3, -kInf, kInf, 0, -1));
}

TEST(UniformBetween, Edges) {
  DistributionSampler s;
  s.Reset(1, Mrg32k3a, 0);
  // An empty range is refused even when both ends agree, whereas IntegerBetween(3, 3, u) below
  // returns 3.
  EXPECT_TRUE(std::isnan(s.UniformBetween(2, 2, false, 0.5, 0)));
  EXPECT_TRUE(std::isnan(s.UniformBetween(3, 2, false, 0.5, 0)));
  EXPECT_TRUE(std::isnan(s.UniformBetween(NAN, 2, false, 0.5, 0)));
  EXPECT_EQ(s.UniformBetween(0, 10, false, 0.25, 0), 2.5);
  EXPECT_EQ(s.UniformBetween(0, 10, false, 1, 0), 10);
  EXPECT_EQ(s.UniformBetween(0, 10, true, 1, 0), 10);  // never 11
  EXPECT_EQ(s.UniformBetween(0, 10, true, 0, 0), 0);
  for (double u = 0; u <= 1; u += 0.01) {
    // The whole numbers inside are 3 to 7: the lower end rounds up and the upper end down.
    const double a = IntegerBetween(2.3, 7.9, u);
    EXPECT_TRUE(a >= 3 && a <= 7 && a == std::floor(a)) << u;
    // Rounding down takes -5.5 to -6; dropping the fraction would give -5, which lies outside the
    // range.
    const double b = IntegerBetween(-10, -5.5, u);
    EXPECT_TRUE(b >= -10 && b <= -6) << u;
  }
  EXPECT_TRUE(std::isnan(IntegerBetween(2.3, 2.6, 0.5)));  // no whole number inside
  EXPECT_EQ(IntegerBetween(3, 3, 0.7), 3);
}

TEST(UniformBetween, StreamNumbersOutsideTheSetDrawFromTheDefaultStream) {
  DistributionSampler s, reference;
  s.Reset(5, MinimalStandard, 2);
  reference.Reset(5, MinimalStandard, 0);
  // Only streams 1 and 2 exist. Each fallback advances the default stream by one, as the reference
  // does, so the pairs stay in step.
  for (int stream : {0, -1, 3}) EXPECT_EQ(s.UniformBetween(0, 1, false, -1, stream), reference.UniformBetween(0, 1, false, -1, 0));
  RandomStream second;  // 5 + 2 x 1073741823, less 2147483647
  second.Seed(4, MinimalStandard);
  // The draws above left stream 2 untouched, so its first number is still to come.
  EXPECT_EQ(s.UniformBetween(0, 1, false, -1, 2), second.Draw());
}

TEST(DistributionSampler, StreamSeedsAreSpacedAndWrapped) {
  DistributionSampler s;
  s.Reset(1000000000, MinimalStandard, 2);
  ASSERT_EQ(s.StreamCount(), 2);
  // The first seed is 1000000000 + 1073741823. The second adds the spacing twice, 3147483646, and
  // wraps by 2147483647 to 999999999. Absolute values are compared because a stream may hold its
  // seed negated.
  EXPECT_EQ(std::llabs(s.Stream(1).SeedValue()), 2073741823);
  EXPECT_EQ(std::llabs(s.Stream(2).SeedValue()), 999999999);
  // A reset asking for no streams drops the two set up before.
  s.Reset(1, Mrg32k3a, 0);
  EXPECT_EQ(s.StreamCount(), 0);
}

TEST(ClosedFormSamplers, Edges) {
  DistributionSampler s;
  s.Reset(3, Mrg32k3a, 0);
  EXPECT_NEAR(s.SampleExponential(1, -kInf, kInf, 0, 0.5), std::log(2.0), 1e-15);
  for (int k = 0; k < 1000; ++k) {
    const double x = s.SampleExponential(1, 0, 0.1, 0, -1);
    ASSERT_TRUE(x >= 0 && x <= 0.1);
    const double y = s.SampleExtremeValue(0, 1, true, 0, 1, 0, -1);
    ASSERT_TRUE(y >= 0 && y <= 1) << y;
  }
  // Without bounds the draw uses -ln(u), which is 1 here, times the scale 2. The form -ln(1 - u)
  // would give about 0.917.
  EXPECT_NEAR(s.SampleWeibull(1, 2, -kInf, kInf, 0, std::exp(-1.0)), 2, 1e-15);
  // A lower bound at or below 0 is not applied to the Cauchy draw: u passes unchanged.
  EXPECT_EQ(s.SampleCauchy(1, -1, kInf, 0, 0.3), s.SampleCauchy(1, -kInf, kInf, 0, 0.3));
  EXPECT_EQ(s.SampleTriangular(0, 0, 1, -kInf, kInf, 0, 0), 0);
  EXPECT_EQ(s.SampleTriangular(0, 0, 1, -kInf, kInf, 0, 1), 1);
  // With the mode at the left end the distribution is 1 - (1 - x)^2, so u = 0.75 gives 0.5.
  EXPECT_EQ(s.SampleTriangular(0, 0, 1, -kInf, kInf, 0, 0.75), 0.5);
  // Three equal corners give that constant plus the shift, 4 + 1, whatever u is.
  EXPECT_EQ(s.SampleTriangular(4, 4, 4, -kInf, kInf, 1, 0.3), 5);
  // The mode 2 lies above the maximum 1.
  EXPECT_TRUE(std::isnan(s.SampleTriangular(0, 2, 1, -kInf, kInf, 0, 0.3)));
  const double z = NormalQuantile(0.9) / 0.67449;
  // Equal distances of 10 on both sides of 20 reduce the result to a scaled normal quantile.
  EXPECT_NEAR(s.SampleMyerson(10, 20, 30, -kInf, kInf, 0, 0.9), 20 + 10 * z, 1e-12);
  // A u of 0 is raised to 0.000001, so the result stays finite; SampleNormal below returns minus
  // infinity for the same u.
  EXPECT_EQ(s.SampleMyerson(10, 20, 30, -kInf, kInf, 0, 0), 20 + 10 * NormalQuantile(0.000001) / 0.67449);
  EXPECT_TRUE(std::isnan(s.SampleMyerson(30, 20, 10, -kInf, kInf, 0, 0.5)));
  EXPECT_EQ(s.SampleNormal(0, 1, -kInf, kInf, 0, 0), -kInf);
  // At u = 0 the lognormal part is 0, which leaves the shift.
  EXPECT_EQ(s.SampleLognormal(1, 1, -kInf, kInf, 4, 0), 4);
  // A truncation below the support is not applied: the draw is the untruncated one.
  // (Bounds given make the draw take the truncated form -ln(1 - u) / r.)
  EXPECT_EQ(s.SampleExponential(1, -5, -1, 0, 0.4), -std::log(0.6));
  // Both bounds lie below the location 5, so they are ignored in the same way.
  EXPECT_EQ(s.SampleLogLogistic(5, 1, 2, 1, 3, 0, 0.4), s.SampleLogLogistic(5, 1, 2, -kInf, kInf, 0, 0.4));
  for (double bad : {0.0, -1.0, std::nan("")})
    EXPECT_TRUE(std::isnan(s.SampleNormal(0, bad, -kInf, kInf, 0, 0.5))) << bad;
  EXPECT_TRUE(std::isnan(s.SampleExponential(INFINITY, -kInf, kInf, 0, 0.5)));
  // Crossed bounds give NaN, in contrast to bounds that merely miss the support.
  EXPECT_TRUE(std::isnan(s.SampleNormal(0, 1, 2, 1, 0, 0.5)));
}

TEST(ClosedFormSamplers, TriangleFromPercentilesHitsItsPercentiles) {
  DistributionSampler s;
  s.Reset(11, Mrg32k3a, 0);
  EXPECT_TRUE(std::isnan(s.SampleTriangGen(10, 20, 30, 0.9, 0.1, -kInf, kInf, 0, 0.5)));
  EXPECT_TRUE(std::isnan(s.SampleTriangGen(10, 20, 30, 0, 0.9, -kInf, kInf, 0, 0.5)));
  // Symmetric: the median is the mode, 10 and 30 are the 10th and 90th percentiles.
  EXPECT_NEAR(s.SampleTriangGen(10, 20, 30, 0.1, 0.9, -kInf, kInf, 0, 0.5), 20, 1e-4);
  EXPECT_NEAR(s.SampleTriangGen(10, 20, 30, 0.1, 0.9, -kInf, kInf, 0, 0.1), 10, 1e-4);
  EXPECT_NEAR(s.SampleTriangGen(10, 20, 30, 0.1, 0.9, -kInf, kInf, 0, 0.9), 30, 1e-4);
  // A tenth of the probability lies below 10 and a tenth above 30, so the corners are outside the
  // given points.
  EXPECT_LT(s.SampleTriangGen(10, 20, 30, 0.1, 0.9, -kInf, kInf, 0, 0), 10);
  EXPECT_GT(s.SampleTriangGen(10, 20, 30, 0.1, 0.9, -kInf, kInf, 0, 1), 30);
  // Skewed: the percentiles still land where asked.
  EXPECT_NEAR(s.SampleTriangGen(0, 2, 10, 0.05, 0.8, -kInf, kInf, 0, 0.05), 0, 1e-3);
  EXPECT_NEAR(s.SampleTriangGen(0, 2, 10, 0.05, 0.8, -kInf, kInf, 0, 0.8), 10, 1e-3);
}

TEST(RootSearchSamplers, Edges) {
  DistributionSampler s;
  s.Reset(3, Mrg32k3a, 0);
  // Beta(1, 1) is uniform, so the exact answer is u. The tolerance of 3e-8 is that of the search.
  EXPECT_NEAR(s.SampleBeta(1, 1, -kInf, kInf, 0, 0.3), 0.3, 3e-8);
  EXPECT_TRUE(std::isnan(s.SampleBeta(2, 2, 0.2, 5, 0, 0.3)));  // the upper bound is evaluated outside [0, 1]
  // An infinite upper bound counts as none, so it is not evaluated.
  EXPECT_FALSE(std::isnan(s.SampleBeta(2, 2, 0.2, kInf, 0, 0.3)));
  EXPECT_TRUE(std::isnan(s.SampleChiSquare(0, -kInf, kInf, 0, 0.3)));
  EXPECT_TRUE(std::isnan(s.SampleErlang(2, 0, -kInf, kInf, 0, 0.3)));
  // At u = 0 the search returns a tiny positive number and not 0; the shift of 5 is added
  // afterwards.
  EXPECT_EQ(s.SampleInverseGaussian(1, 2, -kInf, kInf, 5, 0), 1.4901161193848e-8 + 5);
  // The distribution has no mass at or below 0, so an upper bound of 0 leaves nothing to draw.
  EXPECT_TRUE(std::isnan(s.SamplePearson5(2, 1, -kInf, 0, 0, 0.3)));
  EXPECT_NEAR(s.SampleStudent(1, -kInf, kInf, 0, 0.5), 0, 3e-8);
  EXPECT_TRUE(std::isnan(s.SampleGamma(NAN, 1, -kInf, kInf, 0, 0.5)));
  // Equal bounds leave an empty interval, and the result is NaN, not 3.
  EXPECT_TRUE(std::isnan(s.SampleGamma(2, 1, 3, 3, 0, 0.5)));
}

TEST(DiscreteSamplers, Edges) {
  DistributionSampler s;
  s.Reset(3, Mrg32k3a, 0);
  // The distribution is 386/1024 = 0.377 at 4 and 638/1024 = 0.623 at 5, so 0.5 is first reached
  // at 5.
  EXPECT_EQ(s.SampleBinomial(0.5, 10, -kInf, kInf, 0, 0.5), 5);
  EXPECT_TRUE(std::isnan(s.SampleBinomial(1, 10, -kInf, kInf, 0, 0.5)));
  // The count starts at 1. The distribution is 0.5 at 1 and exactly 0.75 at 2, and reaching u is
  // enough to stop.
  EXPECT_EQ(s.SampleGeometric(0.5, -kInf, kInf, 0, 0.75), 2);
  EXPECT_EQ(s.SampleGeometric(0.5, 1, kInf, 0, 0.75), 2);  // a lower bound of 1 is not active
  // The second count, 12, exceeds the third, 10, so no such population exists.
  EXPECT_TRUE(std::isnan(s.SampleHypergeometric(5, 12, 10, -kInf, kInf, 0, 0.5)));
  // The value 1 has probability 0.5 / ln 2, about 0.72, so u = 0 and u = 0.5 both stop there.
  EXPECT_EQ(s.SampleLogarithmic(0.5, -kInf, kInf, 0, 0), 1);
  EXPECT_EQ(s.SampleLogarithmic(0.5, -kInf, kInf, 0, 0.5), 1);
  // A given u of 1 is never reached by the running sum: NaN, not a hang.
  EXPECT_TRUE(std::isnan(s.SampleLogarithmic(0.999999, -kInf, kInf, 0, 1)));
  for (int k = 0; k < 100; ++k) {
    // Even a shift of 0.5 must leave a whole number.
    const double x = s.SamplePoisson(3, -kInf, kInf, 0.5, -1);
    ASSERT_EQ(x, std::floor(x));
  }
  EXPECT_TRUE(std::isnan(s.SamplePoisson(3, 5, 2, 0, 0.5)));
}
