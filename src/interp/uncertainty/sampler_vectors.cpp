// Vector draws: independent normals, correlated normal and lognormal vectors through the Cholesky
// factor of the covariance, and random permutations.
#include <cmath>
#include <limits>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

// The loop counts from 1; with zeroBased clear, out[0] stays unwritten and out must hold n + 1
// doubles.
void DistributionSampler::FillNormal(int n, double* out, double mean, double sd, bool zeroBased) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= n; ++i) out[zeroBased ? i - 1 : i] = SampleNormal(mean, sd, -inf, inf, 0, -1);
}

bool DistributionSampler::SampleMultivariate(int n, double* out, const double* means,
                                             const double* const* covariance, bool zeroBased, bool logNormal) {
  if (n < 1) return false;
  MatrixOwner l(n, n);
  std::vector<double> z(static_cast<size_t>(n) + 1);
  if (!l) return false;
  // The local factor and z are 1-based, so the shift applies to the caller's arrays: with
  // zeroBased set, i = 1 reads means[0].
  const int base = zeroBased ? 1 : 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) l[i][j] = covariance[i - base][j - base];
  // A covariance that cannot be factored ends the call before a normal is drawn or out is written.
  if (!CholeskyDecompose(l.get(), n)) return false;
  FillNormal(n, z.data(), 0, 1, false);
  // For independent standard normals z, L z has covariance L times its transpose. Covariance rows
  // (4, 2) and (2, 2) give factor rows (2, 0) and (1, 1), so z = (1, -1) yields deviations 2 and
  // 0.
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int j = 1; j <= i; ++j) s += l[i][j] * z[j];
    s += means[i - base];
    // For the lognormal, means and covariance describe the logarithm of the result, not the result
    // itself.
    out[i - base] = logNormal ? std::exp(s) : s;
  }
  return true;
}

bool DistributionSampler::SampleMultivariateNormal(int n, double* out, const double* means,
                                                   const double* const* covariance, bool zeroBased) {
  return SampleMultivariate(n, out, means, covariance, zeroBased, false);
}

bool DistributionSampler::SampleMultivariateLognormal(int n, double* out, const double* means,
                                                      const double* const* covariance, bool zeroBased) {
  return SampleMultivariate(n, out, means, covariance, zeroBased, true);
}

// The permutation is the sorting order of n uniform random keys; keys[0] is padding for the
// 1-based fill.
bool DistributionSampler::RandomPermutation(int n, int* order) {
  if (n < 0) return false;
  std::vector<double> keys(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) keys[i] = UniformBetween(0, 1, false, -1, 0);
  return IndexSort(n, keys.data(), order);
}

}  // namespace interp
