// Continuous samplers that invert their cumulative function by a bracketed root search, with the
// same callback that supplies the truncation bounds.
#include <cmath>

#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

using namespace sampling;

namespace {

// Takes the place of 0 as the low end of the inverse Gaussian bracket; the same number is the
// threshold on u at which the sampler returns that end without a search.
constexpr double kInverseGaussianFloor = 1.4901161193848e-8;

// The root of f(record, x) = u on [lo, hi]; NaN when the search fails, or when tooFar and the
// root ran to the end of its bracket.
double Invert(CdfCallback f, const CdfParams* record, double lo, double hi, double u, bool tooFar) {
  double x = 0;
  if (SolveCdf(lo, hi, f, record, u, &x) != 0) return kNaN;
  // A root at 1e30 is the edge of the bracket rather than a solution, so callers that pass tooFar
  // get NaN instead of a huge draw.
  if (tooFar && x >= kNoUpper) return kNaN;
  return x;
}

}  // namespace

double DistributionSampler::SampleBeta(double alpha, double beta, double lower, double upper, double shift, double u) {
  // The standard beta is the general one on [0, 1]. Checks and TakeU are left to that method, so u
  // is taken once.
  return SampleBetaGeneral(alpha, beta, 0, 1, lower, upper, shift, u);
}

double DistributionSampler::SampleBetaGeneral(double alpha, double beta, double min, double max, double lower,
                                              double upper, double shift, double u) {
  if (!Finite({alpha, beta, min, max})) return kNaN;
  if (!(alpha > 0) || !(beta > 0) || !(max >= min)) return kNaN;
  u = TakeU(u);
  const CdfParams record[5] = {4, alpha, beta, min, max};
  // Refuses bounds that leave nothing of [min, max], but only when one of them really cuts. On [0,
  // 1], bounds -5 and 7 pass as no truncation, while a lower bound of 1 fails.
  if ((lower > min || upper < max) && (lower >= max || min >= upper || lower >= upper)) return kNaN;
  if (Truncate(u, lower, upper, min, max, Callback(BetaCdfAt, record)) == Bounds::kFailed) return kNaN;
  return Invert(BetaCdfAt, record, min, max, u, false) + shift;
}

double DistributionSampler::SampleGamma(double alpha, double beta, double lower, double upper, double shift, double u) {
  if (!Finite({alpha, beta})) return kNaN;
  if (!(alpha > 0) || !(beta > 0)) return kNaN;
  u = TakeU(u);
  const CdfParams record[4] = {3, alpha, beta, -1};
  if (Truncate(u, lower, upper, 0, kNoUpper, Callback(GammaCdfAt, record)) == Bounds::kFailed) return kNaN;
  return Invert(GammaCdfAt, record, 0, kNoUpper, u, true) + shift;
}

double DistributionSampler::SampleChiSquare(int32_t n, double lower, double upper, double shift, double u) {
  if (n <= 0) return kNaN;
  // Chi-square with n degrees of freedom is a gamma with shape n/2 and scale 2. Dividing by 2.0
  // keeps the half: n = 5 gives 2.5, not 2.
  return SampleGamma(n / 2.0, 2, lower, upper, shift, u);
}

double DistributionSampler::SampleErlang(int32_t k, double beta, double lower, double upper, double shift, double u) {
  if (k <= 0 || !(beta > 0)) return kNaN;
  return SampleGamma(k, beta, lower, upper, shift, u);
}

double DistributionSampler::SampleInverseGaussian(double mu, double lambda, double lower, double upper, double shift,
                                                  double u) {
  if (!Finite({mu, lambda})) return kNaN;
  if (!(mu > 0) || !(lambda > 0)) return kNaN;
  u = TakeU(u);
  const CdfParams record[4] = {3, mu, lambda, -1};
  if (Truncate(u, lower, upper, 0, kNoUpper, Callback(InverseGaussianCdfAt, record)) == Bounds::kFailed) return kNaN;
  // Tested after truncation, which may have lifted u above the threshold; a smaller u gets the low
  // end of the bracket as its answer.
  if (u <= kInverseGaussianFloor) return kInverseGaussianFloor + shift;
  return Invert(InverseGaussianCdfAt, record, kInverseGaussianFloor, kNoUpper, u, true) + shift;
}

double DistributionSampler::SamplePearson5(double alpha, double beta, double lower, double upper, double shift,
                                           double u) {
  if (!Finite({alpha, beta})) return kNaN;
  if (!(alpha > 0) || !(beta > 0)) return kNaN;
  u = TakeU(u);
  // Truncate only compares the bounds with each other and would accept -5 and -1, so an upper
  // bound at or below 0 is turned away here.
  if ((lower > 0 || upper < kNoUpper) && upper <= 0) return kNaN;
  const CdfParams record[4] = {3, alpha, beta, -1};
  if (Truncate(u, lower, upper, 0, kNoUpper, Callback(Pearson5CdfAt, record)) == Bounds::kFailed) return kNaN;
  // tooFar is false, so a root at 1e30 is returned as it is, unlike in the gamma sampler.
  return Invert(Pearson5CdfAt, record, 0, kNoUpper, u, false) + shift;
}

double DistributionSampler::SamplePearson6(double alpha1, double alpha2, double beta, double lower, double upper,
                                           double shift, double u) {
  if (!Finite({alpha1, alpha2, beta})) return kNaN;
  if (!(alpha1 > 0) || !(alpha2 > 0) || !(beta > 0)) return kNaN;
  u = TakeU(u);
  if ((lower > 0 || upper < kNoUpper) && upper <= 0) return kNaN;
  const CdfParams record[5] = {4, alpha1, alpha2, beta, -1};
  if (Truncate(u, lower, upper, 0, kNoUpper, Callback(Pearson6CdfAt, record)) == Bounds::kFailed) return kNaN;
  return Invert(Pearson6CdfAt, record, 0, kNoUpper, u, false) + shift;
}

double DistributionSampler::SampleStudent(int32_t n, double lower, double upper, double shift, double u) {
  if (n <= 0) return kNaN;
  u = TakeU(u);
  const CdfParams record[2] = {1, static_cast<double>(n)};
  // The range covers negative values, so the low sentinel is -1e30 rather than 0, and a lower
  // bound of 0 does truncate here.
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, Callback(StudentCdfAt, record)) == Bounds::kFailed) return kNaN;
  return Invert(StudentCdfAt, record, kNoLower, kNoUpper, u, true) + shift;
}

}  // namespace interp
