// The quasi-random sequence of the distribution sampler: Sobol points in up to 698 dimensions,
// one dimension per primitive polynomial over GF(2) of degree 0 to 13, with the initial direction
// numbers of the Joe-Kuo table. Points come in Gray-code order (Antonov-Saleem), 32 bits per
// coordinate, the unscrambled sequence starting at the origin. The record also keeps a seeded
// random stream for the sampler.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "interp/uncertainty/random_stream.h"

namespace interp {

namespace sobol_tables {
inline constexpr int kDegreeTables = 14;
// kPolynomials[d]: the count of degree-d polynomials, then each one's inner coefficients.
extern const int32_t* const kPolynomials[kDegreeTables];
// Per dimension from the second, its degree's count of initial direction numbers.
extern const uint16_t kInitialDirections[];
}  // namespace sobol_tables

class SobolSequence {
 public:
  static constexpr int32_t kMaxDimensions = 698;
  static constexpr int32_t kBits = 32;
  static constexpr double kScale = 1.0 / 4294967296.0;  // 2^-32: coordinates in [0, 1)

  SobolSequence() = default;
  ~SobolSequence() { Free(); }
  SobolSequence(const SobolSequence&) = delete;
  SobolSequence& operator=(const SobolSequence&) = delete;

  // Seeds the stream (first from the clock with MRG32k3a, then with the given seed and type) and
  // restarts the sequence; the direction numbers are made on the first draw.
  void Init(int32_t seed, uint32_t generatorType);
  // Frees the direction numbers and the last point; the next draw starts the sequence again.
  void Free();

  // The next point of `dimensions` coordinates in [0, 1); false (nothing written) when the
  // dimensions are outside 1 to kMaxDimensions, out is shorter, memory fails or 2^32 points
  // have been drawn.
  bool Next(int32_t dimensions, std::span<double> out);
  // Points drawn since Init or Free.
  uint64_t Count() const { return count_; }

  // Degree d's polynomial table (count first), as the sequence holds it.
  const int32_t* PolynomialTable(int32_t degree) const;
  RandomStream& Stream() { return stream_; }

 private:
  bool MakeDirections(int32_t dimensions);

  int32_t dimensions_ = 0;  // dimensions the direction numbers are made for
  uint64_t count_ = 0;
  const int32_t* const* polynomials_ = sobol_tables::kPolynomials;
  // directions_[k - 1][j]: direction number k (1 to 32) of dimension j, as a 32-bit fraction.
  std::unique_ptr<std::unique_ptr<uint32_t[]>[]> directions_;
  std::unique_ptr<uint32_t[]> last_;  // the last point, per dimension
  double scale_ = kScale;
  RandomStream stream_;
};

}  // namespace interp
