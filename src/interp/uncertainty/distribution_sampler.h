// The interpreter's single source of random values: a default RandomStream and an optional
// numbered set of further streams, uniform draws (behind RAND and RANDBETWEEN), one sampling
// method per distribution family, and the protocol those methods share.
//
// Every sampling method takes its own parameters, then `lower`, `upper`, `shift` and `u`:
// parameters are checked first (NaN on failure, before anything is drawn); u is used when it lies
// in [0, 1], else one uniform is drawn from the default stream; truncation maps u into
// [F(lower), F(upper)] (inversion, never rejection) and is silently not applied when those values
// are out of [0, 1] or out of order; the draw is F^-1(u) + shift. Failures are quiet NaNs. Bounds
// at or beyond -1e30 and 1e30 mean none; callers without bounds pass -inf and +inf.
//
// Arrays of the table-driven and vector methods are addressed through a zero-based flag: with it
// clear the elements are 1..count, with it set 0..count-1.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/uncertainty/random_stream.h"
#include "interp/uncertainty/sobol_sequence.h"

namespace interp {

// The least whole number not below a, plus the whole part of (floor(b) - that + 1) u, kept inside
// [ceil(a), floor(b)] also for u = 1; NaN when no whole number lies in [a, b].
double IntegerBetween(double a, double b, double u);

class DistributionSampler {
 public:
  DistributionSampler() = default;
  DistributionSampler(const DistributionSampler&) = delete;
  DistributionSampler& operator=(const DistributionSampler&) = delete;

  // A new default stream seeded with (seed, type); the stream set rebuilt with count streams
  // (none when count <= 0) seeded by SeedStreams; the quasi-random sequence restarted with the seed.
  void Reset(int32_t seed, uint32_t type, int32_t count);
  // Stream i of n gets seed + i * (2147483647 / n), reduced below 2147483647.
  void SeedStreams(int32_t seed, uint32_t type);
  int32_t StreamCount() const { return static_cast<int32_t>(streams_.size()); }
  RandomStream& DefaultStream() { return defaultStream_; }
  SobolSequence& Sobol() { return sobol_; }
  RandomStream& Stream(int32_t i) { return streams_[static_cast<size_t>(i) - 1]; }

  // NaN unless a < b. u when it lies in [0, 1], else a draw from stream `stream` (1-based; any
  // other number draws from the default stream). a + u (b - a), or IntegerBetween with `integer`.
  double UniformBetween(double a, double b, bool integer, double u, int32_t stream);
  static bool InRange01(double x) { return x >= 0 && x <= 1; }

  // Closed-form inversion.
  double SampleNormal(double mean, double sd, double lower, double upper, double shift, double u);
  double SampleErf(double h, double lower, double upper, double shift, double u);
  double SampleLognormal(double mean, double sd, double lower, double upper, double shift, double u);
  double SampleLogistic(double a, double b, double lower, double upper, double shift, double u);
  double SampleLogLogistic(double g, double b, double k, double lower, double upper, double shift, double u);
  double SampleCauchy(double c, double lower, double upper, double shift, double u);
  double SampleLaplace(double b, double lower, double upper, double shift, double u);
  double SampleExtremeValue(double a, double b, bool minimum, double lower, double upper, double shift, double u);
  double SampleExponential(double rate, double lower, double upper, double shift, double u);
  double SampleWeibull(double k, double c, double lower, double upper, double shift, double u);
  double SamplePareto(double k, double b, double lower, double upper, double shift, double u);
  double SamplePareto2(double b, double q, double lower, double upper, double shift, double u);
  double SampleRayleigh(double b, double lower, double upper, double shift, double u);
  double SampleTriangular(double a, double m, double b, double lower, double upper, double shift, double u);
  double SampleTriangGen(double low, double mode, double high, double p1, double p2, double lower, double upper,
                         double shift, double u);
  double SampleMyerson(double low, double middle, double high, double lower, double upper, double shift, double u);

  // Inversion by root search on the cumulative function.
  double SampleBeta(double alpha, double beta, double lower, double upper, double shift, double u);
  double SampleBetaGeneral(double alpha, double beta, double min, double max, double lower, double upper,
                           double shift, double u);
  double SampleGamma(double alpha, double beta, double lower, double upper, double shift, double u);
  double SampleChiSquare(int32_t n, double lower, double upper, double shift, double u);
  double SampleErlang(int32_t k, double beta, double lower, double upper, double shift, double u);
  double SampleInverseGaussian(double mu, double lambda, double lower, double upper, double shift, double u);
  double SamplePearson5(double alpha, double beta, double lower, double upper, double shift, double u);
  double SamplePearson6(double alpha1, double alpha2, double beta, double lower, double upper, double shift,
                        double u);
  double SampleStudent(int32_t n, double lower, double upper, double shift, double u);

  // Discrete families. Truncation keeps the values v with lower < v <= upper (the bounds enter
  // through the cumulative function P(X <= t)).
  double SampleBinomial(double p, int32_t n, double lower, double upper, double shift, double u);
  double SampleGeometric(double p, double lower, double upper, double shift, double u);
  double SampleHypergeometric(int32_t n, int32_t d, int32_t m, double lower, double upper, double shift, double u);
  double SampleNegativeBinomial(double p, int32_t s, double lower, double upper, double shift, double u);
  double SamplePoisson(double lambda, double lower, double upper, double shift, double u);
  double SampleLogarithmic(double theta, double lower, double upper, double shift, double u);

  // Table-driven families.
  double SampleCumulative(double min, double max, int count, const double* values, const double* probabilities,
                          double lower, double upper, double shift, double u, bool zeroBased);
  double SampleDiscrete(int count, const double* values, const double* ends, const double* weights,
                        const int* order, double lower, double upper, double shift, double u, bool zeroBased);
  double SampleGeneral(double min, double max, int count, const double* points, const double* densities,
                       double lower, double upper, double shift, double u, bool zeroBased);
  double SampleHistogram(double min, double max, int count, const double* weights, double lower, double upper,
                         double shift, double u, bool zeroBased);
  // Rows of discrete values and ranges. Without a probabilities column the second column holds
  // the probabilities and every row is a discrete value.
  double SampleCustom(int count, const double* first, const double* second, const double* probabilities,
                      const double* endProbabilities, const double* steps, double lower, double upper, double shift,
                      double u, bool cumulative, bool zeroBased);

  // Vector draws from the default stream.
  void FillNormal(int n, double* out, double mean, double sd, bool zeroBased);
  bool SampleMultivariateNormal(int n, double* out, const double* means, const double* const* covariance,
                                bool zeroBased);
  bool SampleMultivariateLognormal(int n, double* out, const double* means, const double* const* covariance,
                                   bool zeroBased);
  bool RandomPermutation(int n, int* order);

 private:
  double TakeU(double u) { return InRange01(u) ? u : defaultStream_.Draw(); }
  bool SampleMultivariate(int n, double* out, const double* means, const double* const* covariance,
                          bool zeroBased, bool logNormal);

  RandomStream defaultStream_;
  std::vector<RandomStream> streams_;  // stream i at index i - 1
  SobolSequence sobol_;
};

}  // namespace interp
