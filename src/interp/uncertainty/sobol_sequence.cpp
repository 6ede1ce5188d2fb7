#include "interp/uncertainty/sobol_sequence.h"

#include <bit>
#include <new>

namespace interp {

void SobolSequence::Init(int32_t seed, uint32_t generatorType) {
  Free();
  stream_.Seed(0, Mrg32k3a);
  stream_.Seed(seed, generatorType);
  scale_ = kScale;
  polynomials_ = sobol_tables::kPolynomials;
}

void SobolSequence::Free() {
  directions_.reset();
  last_.reset();
  dimensions_ = 0;
  count_ = 0;
}

const int32_t* SobolSequence::PolynomialTable(int32_t degree) const {
  return degree < 0 || degree >= sobol_tables::kDegreeTables ? nullptr : polynomials_[degree];
}

bool SobolSequence::MakeDirections(int32_t dimensions) {
  auto directions = std::unique_ptr<std::unique_ptr<uint32_t[]>[]>(new (std::nothrow) std::unique_ptr<uint32_t[]>[kBits]);
  auto last = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[static_cast<size_t>(dimensions)]());
  if (!directions || !last) return false;
  for (int32_t k = 0; k < kBits; ++k) {
    directions[k].reset(new (std::nothrow) uint32_t[static_cast<size_t>(dimensions)]);
    if (!directions[k]) return false;
  }
  // The first dimension: v_k = 2^(32 - k), the van der Corput sequence.
  for (int32_t k = 1; k <= kBits; ++k) directions[k - 1][0] = 1u << (kBits - k);
  int32_t j = 1;
  size_t m = 0;  // position in the initial direction numbers
  for (int32_t d = 1; d < sobol_tables::kDegreeTables && j < dimensions; ++d) {
    const int32_t* table = polynomials_[d];
    for (int32_t p = 1; p <= table[0] && j < dimensions; ++p, ++j) {
      const uint32_t inner = static_cast<uint32_t>(table[p]);
      for (int32_t k = 1; k <= d; ++k) directions[k - 1][j] = uint32_t{sobol_tables::kInitialDirections[m++]} << (kBits - k);
      // v_k = a_1 v_(k-1) xor ... xor a_(d-1) v_(k-d+1) xor v_(k-d) xor (v_(k-d) >> d).
      for (int32_t k = d + 1; k <= kBits; ++k) {
        uint32_t v = directions[k - d - 1][j];
        v ^= v >> d;
        for (int32_t i = 1; i < d; ++i)
          if ((inner >> (d - 1 - i)) & 1u) v ^= directions[k - i - 1][j];
        directions[k - 1][j] = v;
      }
    }
    if (j >= dimensions) break;
  }
  directions_ = std::move(directions);
  last_ = std::move(last);
  dimensions_ = dimensions;
  return true;
}

bool SobolSequence::Next(int32_t dimensions, std::span<double> out) {
  if (dimensions < 1 || dimensions > kMaxDimensions || out.size() < static_cast<size_t>(dimensions)) return false;
  if (count_ >= (uint64_t{1} << kBits)) return false;
  if (dimensions > dimensions_) {
    // More dimensions than made: start again with all of them.
    Free();
    if (!MakeDirections(dimensions)) {
      Free();
      return false;
    }
  }
  if (count_ > 0) {
    // Point k differs from point k - 1 by the direction number of the lowest zero bit of k - 1.
    const int c = std::countr_one(static_cast<uint32_t>(count_ - 1));
    for (int32_t j = 0; j < dimensions_; ++j) last_[static_cast<size_t>(j)] ^= directions_[c][j];
  }
  ++count_;
  for (int32_t j = 0; j < dimensions; ++j) out[static_cast<size_t>(j)] = last_[static_cast<size_t>(j)] * scale_;
  return true;
}

}  // namespace interp
