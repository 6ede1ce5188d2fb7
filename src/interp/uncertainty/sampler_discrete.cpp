// Whole-number samplers: the quantile routines of distribution_cdfs.h, and a sequential search
// for the logarithmic series.
#include <cmath>

#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

using namespace sampling;

namespace {

// The common road of the quantile-routine families: truncation through cdf, then the quantile.
double Quantile(CdfCallback cdf, CdfCallback inverse, const CdfParams* record, double lowSentinel,
                double lower, double upper, double u) {
  // Truncate changes u in place, so it has to run before the inverse, which must see the remapped
  // u. An upper bound of 1e30 or more counts as no bound.
  if (Truncate(u, lower, upper, lowSentinel, kNoUpper, Callback(cdf, record)) == Bounds::kFailed) return kNaN;
  double x = 0;
  if (inverse(record, u, &x) != 0) return kNaN;
  return x;
}

}  // namespace

double DistributionSampler::SampleBinomial(double p, int32_t n, double lower, double upper, double shift, double u) {
  // A negated test, so that a NaN p fails it too.
  if (!(p > 0 && p < 1) || n <= 0) return kNaN;
  u = TakeU(u);
  // The first entry counts the entries after it, here p and n; the records of the other samplers
  // are laid out the same way.
  const CdfParams record[3] = {2, p, static_cast<double>(n)};
  // Rounding comes after the shift, so the result is whole even for a fractional shift: quantile 3
  // with shift 0.5 gives 4. The geometric sampler does not round and would give 3.5.
  return std::ceil(Quantile(BinomialCdfAt, BinomialInverse, record, 0, lower, upper, u) + shift);
}

double DistributionSampler::SampleGeometric(double p, double lower, double upper, double shift, double u) {
  if (!(p > 0 && p < 1)) return kNaN;
  u = TakeU(u);
  const CdfParams record[3] = {2, p, -1};
  // The low sentinel is 1, so a lower bound of 1 or less does not truncate.
  return Quantile(GeometricCdfAt, GeometricInverse, record, 1, lower, upper, u) + shift;
}

double DistributionSampler::SampleHypergeometric(int32_t n, int32_t d, int32_t m, double lower, double upper,
                                                 double shift, double u) {
  if (n <= 0 || d <= 0 || m <= 0 || m < n || m < d) return kNaN;
  u = TakeU(u);
  const CdfParams record[5] = {4, static_cast<double>(n), static_cast<double>(d), static_cast<double>(m), -1};
  return Quantile(HypergeometricCdfAt, HypergeometricInverse, record, 0, lower, upper, u) + shift;
}

double DistributionSampler::SampleNegativeBinomial(double p, int32_t s, double lower, double upper, double shift,
                                                   double u) {
  if (!(p > 0 && p < 1) || s <= 0) return kNaN;
  u = TakeU(u);
  const CdfParams record[4] = {3, p, static_cast<double>(s), -1};
  return Quantile(NegBinomialCdfAt, NegBinomialInverse, record, 0, lower, upper, u) + shift;
}

double DistributionSampler::SamplePoisson(double lambda, double lower, double upper, double shift, double u) {
  if (!Finite({lambda})) return kNaN;
  if (!(lambda > 0)) return kNaN;
  u = TakeU(u);
  const CdfParams record[3] = {2, lambda, -1};
  return std::ceil(Quantile(PoissonCdfAt, PoissonInverse, record, 0, lower, upper, u) + shift);
}

double DistributionSampler::SampleLogarithmic(double theta, double lower, double upper, double shift, double u) {
  if (!(theta > 0 && theta < 1)) return kNaN;
  u = TakeU(u);
  const CdfParams record[3] = {2, theta, -1};
  // Bounds below 1 count as cumulative 0 (the callback refuses them).
  auto cdf = [&record](double t, double* p) {
    if (t < 1) {
      *p = 0;
      return 0;
    }
    return LogarithmicCdfAt(record, t, p);
  };
  if (Truncate(u, lower, upper, 0, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  // Truncate may have raised u, so the zero test follows it. Without this return the loop would
  // not run for u = 0 and k would stay 0, below the smallest value of the series.
  if (u <= 0) return 1 + shift;
  // Scales the terms theta^k / k to sum to 1. With theta = 0.5, c is about 1.443 and the first
  // terms are 0.721 and 0.180, so u = 0.8 stops at k = 2, where the sum is 0.902.
  const double c = -1 / std::log(1 - theta);
  double k = 0, sum = 0, power = 1;
  while (sum < u) {
    k += 1;
    power *= theta;
    const double term = c * power / k;
    // A sum that no longer grows never reaches u (u = 1, or rounding just below it).
    if (sum + term == sum) return kNaN;
    sum += term;
  }
  return k + shift;
}

}  // namespace interp
