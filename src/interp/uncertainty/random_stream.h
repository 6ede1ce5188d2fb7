// One seeded source of uniform random numbers. Every random draw of the interpreter (distribution
// functions, RAND and RANDBETWEEN, resampling) ends in RandomStream::Draw. Four generators, chosen
// when the stream is seeded; the draws of each are reproduced bit for bit from its published form.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace interp {

// Any value above 3 behaves as MinimalStandard; the stream keeps the value it was given.
enum GeneratorType : uint32_t {
  MinimalStandard = 0,  // Park-Miller with a 32-entry Bays-Durham shuffle
  Mrg32k3a = 1,         // L'Ecuyer's combined multiple recursive generator
  Well1024a = 2,        // Panneton, L'Ecuyer and Matsumoto
  MersenneTwister = 3,  // MT19937 seeded by key array
};

class RandomStream {
 public:
  // Seeds the stream once, right after it is created. Seed 0 takes the system clock; a negative
  // seed counts as its absolute value (taken in 64 bits, so INT32_MIN is safe); a seed that is
  // still 0 after the clock (a clock reading of 0) becomes 1, since MRG32k3a and WELL would
  // otherwise start from an all-zero state and draw a constant.
  void Seed(int32_t seed, uint32_t type);
  double Draw();

  uint32_t Type() const { return type_; }
  int64_t SeedValue() const { return seed_; }

  // The Mersenne Twister's published initialisations and its tempered word.
  void MtInitBySeed(uint32_t seed);
  void MtInitByKey(std::span<const uint32_t> key);
  uint32_t MtNextWord();

  // One Park-Miller step x' = 16807 x mod (2^31 - 1) by Schrage's method.
  static int64_t MinimalStandardStep(int64_t x);

 private:
  void InitMinimalStandard();
  double NextMinimalStandard();
  void InitMrg32k3a();
  double NextMrg32k3a();
  void InitWell1024a();
  double NextWell1024a();
  void InitMersenneTwister();

  uint32_t type_ = MinimalStandard;
  // The seed after the rules above; for MinimalStandard also the running state (negative while
  // the shuffle table waits to be filled). 64 bits: |INT32_MIN| does not fit in 32.
  int64_t seed_ = 1;
  int mtIndex_ = 625;
  std::array<uint32_t, 624> mtState_{};
  std::array<uint32_t, 2> mtMag01_{0, 0x9908b0dfU};
  uint32_t wellZ0_ = 0, wellZ1_ = 0, wellZ2_ = 0;
  int wellIndex_ = 0;
  std::array<uint32_t, 32> wellState_{};
  std::array<double, 6> mrgState_{};
  int64_t shuffleLast_ = 0;
  std::array<int64_t, 32> shuffleTable_{};
};

}  // namespace interp
