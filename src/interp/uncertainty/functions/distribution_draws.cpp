/*
 * Adapts one trial's parameter values to the sampler's methods. The functions that take an array
 * share one signature, so the families' tables can store them as pointers; they pick parameters by
 * position, reorder or convert them where the sampler differs, and pass on bounds, shift and
 * uniform unchanged. They keep no state of their own, but a draw may advance the sampler's
 * streams.
 */
#include "interp/uncertainty/functions/distribution_draws.h"

#include <cmath>
#include <limits>

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

int32_t draw_table::T(double x) { return Truncate32(x); }

// The two shape values add up to 6, as the distances from the mean to both ends add up to the
// width. For min 0, mode 2 and max 10 the mean is 3 and the shapes are 1.8 and 4.2.
double DrawPert(DistributionSampler& s, double min, double mode, double max, const DrawSettings& d) {
  const double mean = (min + 4 * mode + max) / 6;
  const double width = max - min;
  double x = kNaN;
  // A width of 0 would divide by zero, so NaN shapes are passed instead.
  if (width != 0)
    x = s.SampleBetaGeneral((mean - min) * 6 / width, (max - mean) * 6 / width, min, max, d.lower, d.upper, d.shift,
                            d.u);
  else
    x = s.SampleBetaGeneral(kNaN, kNaN, min, max, d.lower, d.upper, d.shift, d.u);
  // The comparisons are also false for NaN input, which therefore gives NaN.
  return min < mode && mode < max ? x : kNaN;
}

double DrawUniform(DistributionSampler& s, double a, double b, bool integer, double u, int32_t stream) {
  return s.UniformBetween(a, b, integer, u, stream);
}

double DrawNormal(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleNormal(p[0], p[1], d.lower, d.upper, d.shift, d.u);
}
double DrawLognormal(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleLognormal(p[0], p[1], d.lower, d.upper, d.shift, d.u);
}
// The parameters arrive as trials, then probability; the sampler wants them the other way round,
// with the trials as a whole number.
double DrawBinomial(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleBinomial(p[1], Truncate32(p[0]), d.lower, d.upper, d.shift, d.u);
}
double DrawExponentialMean(DistributionSampler& s, const double* p, const DrawSettings& d) {
  // A mean of 0 is an infinite rate, which the sampler refuses.
  const double rate = p[0] == 0 ? std::numeric_limits<double>::infinity() : 1 / p[0];
  return s.SampleExponential(rate, d.lower, d.upper, d.shift, d.u);
}
double DrawPoisson(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SamplePoisson(p[0], d.lower, d.upper, d.shift, d.u);
}
double DrawTriangular(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleTriangular(p[0], p[1], p[2], d.lower, d.upper, d.shift, d.u);
}
double DrawWeibull(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleWeibull(p[0], p[1], d.lower, d.upper, d.shift, d.u);
}
double DrawLogistic(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleLogistic(p[0], p[1], d.lower, d.upper, d.shift, d.u);
}
double DrawGeometric(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleGeometric(p[0], d.lower, d.upper, d.shift, d.u);
}
// A binomial with a single trial, so the value before the shift is 0 or 1.
double DrawBernoulli(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleBinomial(p[0], 1, d.lower, d.upper, d.shift, d.u);
}
// The false flag selects the maximum form; DrawMinExtreme differs only in passing true.
double DrawMaxExtreme(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleExtremeValue(p[0], p[1], false, d.lower, d.upper, d.shift, d.u);
}
double DrawMinExtreme(DistributionSampler& s, const double* p, const DrawSettings& d) {
  return s.SampleExtremeValue(p[0], p[1], true, d.lower, d.upper, d.shift, d.u);
}

}  // namespace interp::simulation
