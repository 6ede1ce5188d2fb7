// Sample statistics kernels: linear passes for the moments, a copy and quickselect for the order
// statistics.
#include "interp/uncertainty/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/distribution_cdfs.h"
#include "interp/uncertainty/selection.h"

namespace interp {

namespace {

// Computes statistics over caller-owned arrays that may start at element 0 or 1. Values hides that
// difference, so the loops run over 1..n. Moments go through CentredMean and then DeviationSum,
// and the confidence and semi-moment functions build on those results. Percentiles and the median
// select ranks in a private copy, which leaves the caller's data in its order. Nothing is kept
// between calls, and most undefined results come out as NaN, either from a guard or from the
// arithmetic itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A non-owning view, so the array must outlive it. It does no range check; the index must stay
// within 1..n.
struct Values {
  const double* p;
  int n;
  bool zeroBased;
  double operator[](int i) const { return p[zeroBased ? i - 1 : i]; }  // i = 1..n
};

double Mean(const Values& v) {
  double s = 0;
  for (int i = 1; i <= v.n; ++i) s += v[i];
  return s / v.n;
}

// The mean about which deviations are taken: the plain mean, corrected by the mean of the
// deviations from it, so that data far from 0 (values near 1e9) keep their small spread.
double CentredMean(const Values& v) {
  const double mean = Mean(v);
  double correction = 0;
  for (int i = 1; i <= v.n; ++i) correction += v[i] - mean;
  return mean + correction / v.n;
}

// The sum of d^power over the values.
double DeviationSum(const Values& v, double mean, int power) {
  double s = 0;
  for (int i = 1; i <= v.n; ++i) {
    const double d = v[i] - mean;
    // Power 1 sums absolute deviations, since signed ones would cancel to about 0. Any power other
    // than 1, 2 or 3 is treated as 4.
    s += power == 1 ? std::fabs(d) : power == 2 ? d * d : power == 3 ? d * d * d : d * d * d * d;
  }
  return s;
}

// A 0-based copy of the values for selection; empty when memory fails.
std::vector<double> Copy(const Values& v) {
  // Callers must reject n < 1 first: an empty result then means only that memory failed, and a
  // negative n would turn into a huge size.
  std::vector<double> c;
  try {
    c.resize(static_cast<size_t>(v.n));
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (int i = 1; i <= v.n; ++i) c[static_cast<size_t>(i) - 1] = v[i];
  return c;
}

// k counts from 1. The vector is handed over for writing, so it has to be a private copy;
// Percentile and ArrayMedian reuse one copy for two ranks.
double Rank(std::vector<double>& c, int k) {
  return SelectKthSmallest(k, static_cast<int>(c.size()), c.data(), true, false);
}

double Percentile(const Values& v, double p) {
  // NaN has to be caught here, because clamp would let it through and converting it to int is
  // undefined.
  if (v.n < 1 || std::isnan(p)) return kNaN;
  p = std::clamp(p, 0.0, 1.0);
  // Interpolates linearly between neighbouring ranks. For 10, 20, 30, 40 and p = 0.4, h is 1.2, so
  // the result is 20 plus 0.2 of the step to 30, which is 22.
  const double h = p * (v.n - 1);
  const int k = static_cast<int>(h);
  std::vector<double> c = Copy(v);
  if (c.empty()) return kNaN;
  double r = Rank(c, k + 1);
  const double f = h - k;
  // The test also protects the range: at p = 1, k + 2 would be n + 1, but f is 0 and the second
  // rank is not requested.
  if (f != 0) r += (Rank(c, k + 2) - r) * f;
  return r;
}

// The two-sided normal quantile of a confidence level.
double LevelQuantile(double level) {
  // Written as a negated condition so that a NaN level is rejected too. A level of 0.95 asks for
  // the 0.975 quantile, about 1.96, leaving 0.025 in each tail.
  if (!(level > 0 && level < 1)) return kNaN;
  return NormalQuantile((level + 1) / 2);
}

}  // namespace

double ArraySum(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  double s = 0;
  for (int i = 1; i <= n; ++i) s += x[i];
  return s;
}

double ArrayMean(int n, const double* v, bool zeroBased) {
  if (n < 1) return kNaN;
  return Mean({v, n, zeroBased});
}

double GeometricMean(int n, const double* v, bool zeroBased) {
  if (n < 1) return kNaN;
  const Values x{v, n, zeroBased};
  double logSum = 0;
  int negatives = 0;
  for (int i = 1; i <= n; ++i) {
    // Returns before the logarithm of 0 is taken, whatever signs have been counted so far.
    if (x[i] == 0) return 0;
    if (x[i] < 0) ++negatives;
    logSum += std::log(std::fabs(x[i]));
  }
  // An even number of negative values has a positive product: -2 and -8 give exp(ln(16) / 2) = 4.
  // A lone negative value is its own mean.
  if (negatives % 2 == 1) return n == 1 ? x[1] : kNaN;
  return std::exp(logSum / n);
}

double HarmonicMean(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  double s = 0;
  // There is no guard for 0: a value of +0 among positive numbers makes the sum infinite and the
  // mean 0. With n = 0 the result is 0 / 0, a NaN.
  for (int i = 1; i <= n; ++i) s += 1 / x[i];
  return n / s;
}

double SampleVariance(int n, const double* v, bool zeroBased) {
  if (n < 2) return kNaN;
  const Values x{v, n, zeroBased};
  return DeviationSum(x, CentredMean(x), 2) / (n - 1);
}

double PopulationVariance(int n, const double* v, bool zeroBased) {
  if (n < 1) return kNaN;
  const Values x{v, n, zeroBased};
  return DeviationSum(x, CentredMean(x), 2) / n;
}

double SampleStdDev(int n, const double* v, bool zeroBased) { return std::sqrt(SampleVariance(n, v, zeroBased)); }

double PopulationStdError(int n, const double* v, bool zeroBased) {
  // Divides by n twice, once inside the variance and once here. For 1 and 3 the variance is 1 and
  // the result sqrt(1 / 2).
  return std::sqrt(PopulationVariance(n, v, zeroBased) / n);
}

double SumSquaredDeviations(int n, const double* v, bool zeroBased) {
  // An empty sample has a sum of 0 here, whereas the variances return NaN.
  if (n < 1) return 0;
  const Values x{v, n, zeroBased};
  return DeviationSum(x, CentredMean(x), 2);
}

double MeanAbsoluteDeviation(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  return DeviationSum(x, CentredMean(x), 1) / n;
}

double SampleSkewness(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  // s uses the divisor n - 1 while the third moment below uses n. For 0, 0, 3 the squares sum to
  // 6, s^2 is 3, the cubes sum to 6 and the skewness is about 0.385. A single value gives 0 / 0,
  // hence NaN.
  const double mean = CentredMean(x), s = std::sqrt(DeviationSum(x, mean, 2) / (n - 1));
  return DeviationSum(x, mean, 3) / (n * s * s * s);
}

double SampleKurtosis(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  const double mean = CentredMean(x), s2 = DeviationSum(x, mean, 2) / (n - 1);
  return DeviationSum(x, mean, 4) / (n * s2 * s2) - 3;
}

double ArrayMax(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  double best = -kInf;
  // The argument order matters: a comparison with NaN is false, so max keeps best and NaN values
  // are passed over. An empty array returns minus infinity.
  for (int i = 1; i <= n; ++i) best = std::max(best, x[i]);
  return best;
}

double ArrayMin(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  double best = kInf;
  for (int i = 1; i <= n; ++i) best = std::min(best, x[i]);
  return best;
}

double ArrayMedian(int n, const double* v, bool zeroBased) {
  if (n < 1) return kNaN;
  std::vector<double> c = Copy({v, n, zeroBased});
  if (c.empty()) return kNaN;
  // For n = 5 this is rank 3; for n = 4 the ranks 2 and 3 are averaged below.
  if (n % 2 == 1) return Rank(c, n / 2 + 1);
  const double lower = Rank(c, n / 2);
  return (lower + Rank(c, n / 2 + 1)) / 2;
}

double ArrayMode(int n, const double* v, bool zeroBased) {
  const Values x{v, n, zeroBased};
  // Starting the count at 1 means a value must occur twice to qualify, and best = 0 marks that
  // none did. The strict comparison below keeps the earliest on a tie: 3, 5, 5, 3 gives 3. The
  // time grows with the square of n.
  int best = 0, bestCount = 1;
  for (int i = 1; i < n; ++i) {
    int count = 1;
    for (int j = i + 1; j <= n; ++j)
      if (x[j] == x[i]) ++count;
    if (count > bestCount) {
      bestCount = count;
      best = i;
    }
  }
  return best ? x[best] : kNaN;
}

double ArrayPercentile(int n, const double* v, bool zeroBased, double p) {
  return Percentile({v, n, zeroBased}, p);
}

double ArrayPercentRank(int n, const double* v, bool /*zeroBased*/, double x, int digits) {
  if (n < 1 || std::isnan(x)) return kNaN;
  // Avoids the division by n - 1 below; the answer is 1 whatever x is.
  if (n == 1) return 1;
  const Values a{v, n, false};
  const double min = ArrayMin(n, v, false), max = ArrayMax(n, v, false);
  if (x < min || x > max) return kNaN;
  if (x == min) return 0;
  if (x == max) return 1;
  // c counts the values below x, plus one if x itself occurs, however often. lo ends as the
  // greatest value not above x and hi as the least value above it.
  double c = 0, lo = 0, hi = 0, loDistance = 1.7e308, hiDistance = 1.7e308;
  bool firstEqual = true;
  for (int i = 1; i <= n; ++i) {
    const double value = a[i];
    if (value < x || (value == x && firstEqual)) {
      c += 1;
      if (value == x) firstEqual = false;
    }
    if (value <= x && x - value < loDistance) {
      loDistance = x - value;
      lo = value;
    }
    if (value > x && value - x < hiDistance) {
      hiDistance = value - x;
      hi = value;
    }
  }
  double r = (c - 1) / (n - 1);
  // Moves from the rank of lo towards the next rank in proportion to the position of x. For 1, 2,
  // 4, 5, 6 and x = 3, r goes from 0.25 to 0.375. When x is in the data, lo equals x and nothing
  // is added.
  if (hi != lo) r += (c / (n - 1) - r) * (x - lo) / (hi - lo);
  const double t = std::pow(10.0, digits);
  // Cuts off further digits instead of rounding: 0.375 with two digits gives 0.37.
  return std::trunc(t * r) / t;
}

double FractionAtOrBelow(int n, const double* v, bool zeroBased, double x) {
  const Values a{v, n, zeroBased};
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (a[i] <= x) ++count;
  return static_cast<double>(count) / n;
}

// Negated so that a loss is reported as a positive number: with p = 0.95, a 5th percentile of -120
// gives 120.
double ValueAtRisk(int n, const double* v, bool zeroBased, double p) { return -Percentile({v, n, zeroBased}, 1 - p); }

double ConditionalValueAtRisk(int n, const double* v, bool zeroBased, double p) {
  const Values a{v, n, zeroBased};
  // The tail runs from the minimum to the 1 - p percentile, and its mean keeps its sign, unlike
  // ValueAtRisk. For 10, 20, 30, 40, 50 and p = 0.6, e is 26 and the result 15. A NaN percentile
  // matches no value, so count stays 0.
  const double m = ArrayMin(n, v, zeroBased), e = Percentile(a, 1 - p);
  double sum = 0;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    if (m <= a[i] && a[i] <= e) {
      sum += a[i];
      ++count;
    }
  }
  return count ? sum / count : kNaN;
}

double MeanConfidenceHalfWidth(int n, const double* v, bool zeroBased, double level) {
  const double z = LevelQuantile(level);
  return z * std::sqrt(SampleVariance(n, v, zeroBased) / n);
}

double StdDevConfidenceHalfWidth(int n, const double* v, bool zeroBased, double level) {
  const double z = LevelQuantile(level);
  // SampleKurtosis returns the excess over 3, but the formula below needs the full fourth-moment
  // ratio.
  const double k = SampleKurtosis(n, v, zeroBased) + 3;
  return z * std::sqrt(SampleVariance(n, v, zeroBased) * (k - 1) / (4.0 * (n - 1)));
}

double TrialsForHalfWidth(int n, const double* v, bool zeroBased, double level, double halfWidth) {
  const double z = LevelQuantile(level);
  if (halfWidth == 0) return kNaN;
  // With z = 1.96, a variance of 100 and a half width of 2 this is 96.04, cut to 96.
  return std::trunc((z / halfWidth) * (z / halfWidth) * SampleVariance(n, v, zeroBased));
}

double UpperSemiMoment(int n, const double* v, bool zeroBased, double order) {
  // The order must be positive: pow(0, 0) is 1, so order 0 would count the values at or below the
  // mean as well.
  if (!(order > 0) || n < 1) return kNaN;
  const Values a{v, n, zeroBased};
  const double mean = CentredMean(a);
  double s = 0;
  for (int i = 1; i <= n; ++i) s += std::pow(std::max(a[i] - mean, 0.0), order);
  // Divides by all n values, not just those above the mean: 1, 3, 8 with order 2 gives 16 / 3.
  return s / n;
}

double UpperSemiDeviation(int n, const double* v, bool zeroBased, double order) {
  return std::pow(UpperSemiMoment(n, v, zeroBased, order), 1 / order);
}

double SampleCorrelation(int n, const double* x, const double* y, bool zeroBased) {
  if (n <= 1) return kNaN;
  const Values a{x, n, zeroBased}, b{y, n, zeroBased};
  const double ma = CentredMean(a), mb = CentredMean(b);
  double sab = 0, saa = 0, sbb = 0;
  for (int i = 1; i <= n; ++i) {
    const double da = a[i] - ma, db = b[i] - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  // Two separate roots avoid the product saa * sbb, which could overflow or underflow. An array
  // without any deviation gives 0 / 0, hence NaN.
  return sab / std::sqrt(saa) / std::sqrt(sbb);
}

bool FrequencyCounts(int len, const double* values, int mode, int n, const double* bounds, int32_t* counts,
                     bool zeroBased) {
  if (len <= 0 || n <= 0) return false;
  const int base = zeroBased ? 1 : 0;  // element i (1-based) is at [i - base]
  const Values v{values, len, zeroBased};
  for (int i = 1; i <= n; ++i) counts[i - base] = 0;
  const int m = n - 1;
  // Slot 0 stays unused so that bounds and sort order can be addressed from 1.
  std::vector<double> b(static_cast<size_t>(m) + 1);
  std::vector<int> order(static_cast<size_t>(m) + 1);
  for (int i = 1; i <= m; ++i) b[i] = bounds[i - base];
  // order[k] is the position of the k-th smallest bound, which lets counts go back to the places
  // of the bounds as given. A failed sort leaves the counts at 0.
  if (!IndexSort(m, b.data(), order.data())) return false;
  auto countIf = [&](auto predicate) {
    int32_t c = 0;
    for (int i = 1; i <= len; ++i)
      if (predicate(v[i])) ++c;
    return c;
  };
  if (mode == 0) {
    // Each bin is open below and closed above, so a repeated bound gets 0 the second time. With
    // bounds 10, 5 and values 3, 7, 12, the slot of 10 counts the 7, the slot of 5 the 3, and the
    // last slot the 12.
    double prev = -kInf;
    for (int k = 1; k <= m; ++k) {
      const double bound = b[order[k]];
      counts[order[k] - base] += countIf([&](double x) { return prev < x && x <= bound; });
      prev = bound;
    }
    counts[n - base] += countIf([&](double x) { return x > prev; });
  } else if (mode == 1) {
    for (int k = 1; k <= m; ++k) {
      const double bound = b[order[k]];
      counts[order[k] - base] = countIf([&](double x) { return x <= bound; });
    }
    counts[n - base] = len;
  } else {
    if (m >= 1) counts[order[1] - base] = len;
    else counts[1 - base] = len;
    for (int k = 1; k <= m; ++k) {
      const double bound = b[order[k]];
      counts[order[k] + 1 - base] += countIf([&](double x) { return x > bound; });
    }
  }
  return true;
}

}  // namespace interp
