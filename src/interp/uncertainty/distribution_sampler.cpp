// Streams and uniform draws of the DistributionSampler.
#include "interp/uncertainty/distribution_sampler.h"

#include <cmath>
#include <new>

#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

using sampling::kNaN;

double IntegerBetween(double a, double b, double u) {
  const double lo = std::ceil(a), hi = std::floor(b);
  if (!(hi >= lo)) return kNaN;  // no whole number in [a, b]
  // The hi - lo + 1 whole numbers get equal shares of u: with a = 1.5, b = 4.2 and u = 0.5, lo is
  // 2, hi is 4 and x is 2 + floor(1.5) = 3. At u = 1 the sum is hi + 1, hence the clamp below.
  const double x = lo + std::floor((hi - lo + 1) * u);
  return x > hi ? hi : x;
}

void DistributionSampler::Reset(int32_t seed, uint32_t type, int32_t count) {
  defaultStream_ = RandomStream();
  defaultStream_.Seed(seed, type);
  sobol_.Init(seed, MinimalStandard);
  streams_.clear();
  streams_.shrink_to_fit();
  if (count <= 0) return;
  try {
    streams_.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    streams_.clear();  // no set: every draw falls back to the default stream
    return;
  }
  // SeedStreams takes its count from streams_, so the resize has to come first.
  SeedStreams(seed, type);
}

void DistributionSampler::SeedStreams(int32_t seed, uint32_t type) {
  const int64_t n = StreamCount();
  if (n <= 0) return;
  const int64_t spacing = 2147483647 / n;
  double s = seed;
  for (int64_t i = 1; i <= n; ++i) {
    // With seed 1 and n = 4 the seeds are 536870912, 1073741823, 1610612734 and 2147483645. The
    // sum is kept in a double because it can pass the int32_t range before it is reduced.
    s += static_cast<double>(spacing);
    if (s >= 2147483647.0) s -= 2147483647.0;
    streams_[static_cast<size_t>(i - 1)].Seed(static_cast<int32_t>(s), type);
  }
}

double DistributionSampler::UniformBetween(double a, double b, bool integer, double u, int32_t stream) {
  if (!(a < b)) return kNaN;
  // Stream() does not check its index, so the range test must stand before it.
  if (!InRange01(u)) u = stream >= 1 && stream <= StreamCount() ? Stream(stream).Draw() : defaultStream_.Draw();
  return integer ? IntegerBetween(a, b, u) : a + u * (b - a);
}

}  // namespace interp
