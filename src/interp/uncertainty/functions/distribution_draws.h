// One draw of each distribution from a trial's parameter values, with the conversions the
// families share; every draw ends with the bounds, shift and pre-drawn uniform of the call.
#pragma once
#include <cstdint>

#include "interp/uncertainty/distribution_sampler.h"

namespace interp::simulation {

struct DrawSettings {
  double lower;
  double upper;
  double shift;
  double u;
};

// A draw from the parameter values p[0 .. N-1] of one trial.
using DrawFunction = double (*)(DistributionSampler& sampler, const double* p, const DrawSettings& d);

// Short names for the draw tables of the families.
namespace draw_table {
using S = DistributionSampler&;
using P = const double*;
using D = const DrawSettings&;
// The fraction dropped toward zero (a count parameter).
int32_t T(double x);
}  // namespace draw_table

// The PERT conversion: a beta on [min, max] with the mean (min + 4 mode + max) / 6; NaN unless
// min < mode < max, after the draw (which consumes its uniform either way).
double DrawPert(DistributionSampler& s, double min, double mode, double max, const DrawSettings& d);
// A uniform draw on [a, b) (whole numbers with `integer`); the call's stream when one is given.
double DrawUniform(DistributionSampler& s, double a, double b, bool integer, double u, int32_t stream);

// Draws shared by several families, by parameter order.
double DrawNormal(DistributionSampler& s, const double* p, const DrawSettings& d);       // mean, sd
double DrawLognormal(DistributionSampler& s, const double* p, const DrawSettings& d);    // mean, sd
double DrawBinomial(DistributionSampler& s, const double* p, const DrawSettings& d);     // trials, probability
double DrawExponentialMean(DistributionSampler& s, const double* p, const DrawSettings& d);  // mean
double DrawPoisson(DistributionSampler& s, const double* p, const DrawSettings& d);      // mean
double DrawTriangular(DistributionSampler& s, const double* p, const DrawSettings& d);   // min, mode, max
double DrawWeibull(DistributionSampler& s, const double* p, const DrawSettings& d);      // shape, scale
double DrawLogistic(DistributionSampler& s, const double* p, const DrawSettings& d);     // location, scale
double DrawGeometric(DistributionSampler& s, const double* p, const DrawSettings& d);    // probability
double DrawBernoulli(DistributionSampler& s, const double* p, const DrawSettings& d);    // probability
double DrawMaxExtreme(DistributionSampler& s, const double* p, const DrawSettings& d);   // location, scale
double DrawMinExtreme(DistributionSampler& s, const double* p, const DrawSettings& d);   // location, scale

}  // namespace interp::simulation
