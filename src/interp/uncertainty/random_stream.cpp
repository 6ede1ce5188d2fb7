// The four generators of RandomStream.
#include "interp/uncertainty/random_stream.h"

#include <cmath>

#include "win32/api.h"

namespace interp {

namespace {

// Turns a 32-bit seed into uniform doubles from one of four generators. Seed reduces the seed to a
// positive 64-bit value and prepares the state of the chosen generator; Draw switches on the same
// stored type and advances that state. Each generator has its own member arrays, but the minimal
// standard one also keeps its running state in seed_. The Mersenne Twister renews 624 words at a
// time and hands them out singly.
constexpr int64_t kParkMillerModulus = 2147483647;
constexpr double kParkMillerScale = 4.656612875245797e-10;  // 1 / (2^31 - 1)
constexpr double kParkMillerCeiling = 0.99999988;
// A state of 2147483646 divided by this truncates to 31, so the quotient stays a valid index into
// the 32 shuffle slots.
constexpr int64_t kShuffleDivisor = 67108864;  // 1 + (2^31 - 2) / 32
constexpr double kMrgM1 = 4294967087.0, kMrgM2 = 4294944443.0;
constexpr double kMrgNorm = 2.328306549295728e-10;
constexpr double kTwoToMinus32 = 2.3283064365386963e-10;
constexpr int kMtN = 624, kMtM = 397;

// One component of MRG32k3a over its states s[0..2] (oldest first): p = (a1 s[1] + a2 s[2] -
// b s[0]) mod m, exact in doubles; the states shift by one.
double MrgComponent(double* s, double a1, double a2, double b, double m) {
  double p = a1 * s[1] + a2 * s[2] - b * s[0];
  // trunc keeps the sign of p, so the remainder lies strictly between -m and m, and one addition
  // of m makes a negative one valid.
  p -= std::trunc(p / m) * m;
  if (p < 0) p += m;
  s[0] = s[1];
  s[1] = s[2];
  s[2] = p;
  return p;
}

}  // namespace

void RandomStream::Seed(int32_t seed, uint32_t type) {
  type_ = type;
  int64_t s = seed;
  if (s == 0) s = static_cast<int32_t>(GetTickCount());
  if (s < 0) s = -s;
  if (s == 0) s = 1;
  seed_ = s;
  switch (type_) {
    case Mrg32k3a: InitMrg32k3a(); break;
    case Well1024a: InitWell1024a(); break;
    case MersenneTwister: InitMersenneTwister(); break;
    default: InitMinimalStandard(); break;
  }
}

double RandomStream::Draw() {
  switch (type_) {
    case Mrg32k3a: return NextMrg32k3a();
    case Well1024a: return NextWell1024a();
    // The added half keeps the draw strictly between 0 and 1: word 0 gives 2^-33, and the largest
    // word still stays below 1.
    case MersenneTwister: return (static_cast<double>(MtNextWord()) + 0.5) * kTwoToMinus32;
    default: return NextMinimalStandard();
  }
}

int64_t RandomStream::MinimalStandardStep(int64_t x) {
  // Works because 2^31 - 1 = 127773 * 16807 + 2836, which keeps both products small. For x =
  // 127773, k is 1 and the remainder 0, so x becomes -2836 and then 2147480811.
  const int64_t k = x / 127773;
  x = 16807 * (x - k * 127773) - 2836 * k;
  if (x < 0) x += kParkMillerModulus;
  return x;
}

void RandomStream::InitMinimalStandard() {
  shuffleTable_.fill(0);
  shuffleLast_ = 0;
  // The negative sign tells the first draw to fill the shuffle table, so SeedValue is negative
  // until then.
  if (seed_ > 0) seed_ = -seed_;
}

double RandomStream::NextMinimalStandard() {
  if (seed_ <= 0 || shuffleLast_ == 0) {
    seed_ = -seed_ < 1 ? 1 : -seed_;
    // The first eight steps (j = 39 to 32) only warm the generator up; the next 32 fill the table
    // from the top slot down.
    for (int j = 39; j >= 0; --j) {
      seed_ = MinimalStandardStep(seed_);
      if (j < 32) shuffleTable_[j] = seed_;
    }
    shuffleLast_ = shuffleTable_[0];
  }
  seed_ = MinimalStandardStep(seed_);
  // The previous output picks the slot; that slot's old value becomes the new output, and the
  // fresh state replaces it.
  const auto j = static_cast<size_t>(shuffleLast_ / kShuffleDivisor);
  shuffleLast_ = shuffleTable_[j];
  shuffleTable_[j] = seed_;
  const double u = static_cast<double>(shuffleLast_) * kParkMillerScale;
  return u > kParkMillerCeiling ? kParkMillerCeiling : u;
}

void RandomStream::InitMrg32k3a() { mrgState_.fill(static_cast<double>(seed_)); }

double RandomStream::NextMrg32k3a() {
  const double p1 = MrgComponent(&mrgState_[0], 1403580.0, 0.0, 810728.0, kMrgM1);
  const double p2 = MrgComponent(&mrgState_[3], 0.0, 527612.0, 1370589.0, kMrgM2);
  // When p1 <= p2 the modulus is added, so a difference of 0 becomes kMrgM1 and the draw is never
  // 0.
  return p1 > p2 ? (p1 - p2) * kMrgNorm : (p1 - p2 + kMrgM1) * kMrgNorm;
}

void RandomStream::InitWell1024a() {
  wellIndex_ = 0;
  wellState_.fill(static_cast<uint32_t>(seed_));
}

double RandomStream::NextWell1024a() {
  auto v = [this](int k) -> uint32_t& { return wellState_[static_cast<size_t>(k & 31)]; };
  const int i = wellIndex_;
  // All three temporaries must be taken before the two writes below, which overwrite words they
  // read. Index i + 31 is i - 1 modulo 32, the slot that becomes current.
  wellZ0_ = v(i + 31);
  wellZ1_ = v(i) ^ v(i + 3) ^ (v(i + 3) >> 8);
  wellZ2_ = v(i + 24) ^ (v(i + 24) << 19) ^ v(i + 10) ^ (v(i + 10) << 14);
  v(i) = wellZ1_ ^ wellZ2_;
  v(i + 31) = wellZ0_ ^ (wellZ0_ << 11) ^ wellZ1_ ^ (wellZ1_ << 7) ^ wellZ2_ ^ (wellZ2_ << 13);
  wellIndex_ = (i + 31) & 31;
  return static_cast<double>(v(wellIndex_)) * kTwoToMinus32;
}

void RandomStream::InitMersenneTwister() {
  mtMag01_ = {0, 0x9908b0dfU};
  const uint32_t key[5] = {static_cast<uint32_t>(seed_), 0x123, 0x234, 0x345, 0x456};
  MtInitByKey(key);
}

void RandomStream::MtInitBySeed(uint32_t seed) {
  mtState_[0] = seed;
  for (int i = 1; i < kMtN; ++i)
    mtState_[i] = 1812433253U * (mtState_[i - 1] ^ (mtState_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  mtIndex_ = kMtN;
}

void RandomStream::MtInitByKey(std::span<const uint32_t> key) {
  MtInitBySeed(19650218U);
  const int length = static_cast<int>(key.size());
  int i = 1, j = 0;
  // The key must not be empty, since key[0] is read at once. A key longer than 624 words lengthens
  // this pass so that each word is used.
  for (int k = kMtN > length ? kMtN : length; k; --k) {
    mtState_[i] = (mtState_[i] ^ ((mtState_[i - 1] ^ (mtState_[i - 1] >> 30)) * 1664525U)) + key[j] +
                  static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kMtN) {
      mtState_[0] = mtState_[kMtN - 1];
      i = 1;
    }
    if (j >= length) j = 0;
  }
  for (int k = kMtN - 1; k; --k) {
    mtState_[i] = (mtState_[i] ^ ((mtState_[i - 1] ^ (mtState_[i - 1] >> 30)) * 1566083941U)) -
                  static_cast<uint32_t>(i);
    ++i;
    if (i >= kMtN) {
      mtState_[0] = mtState_[kMtN - 1];
      i = 1;
    }
  }
  mtState_[0] = 0x80000000U;
  mtIndex_ = kMtN;
}

uint32_t RandomStream::MtNextWord() {
  constexpr uint32_t kUpper = 0x80000000U, kLower = 0x7fffffffU;
  if (mtIndex_ >= kMtN) {
    if (mtIndex_ == kMtN + 1) MtInitBySeed(5489U);
    int k = 0;
    uint32_t y;
    for (; k < kMtN - kMtM; ++k) {
      y = (mtState_[k] & kUpper) | (mtState_[k + 1] & kLower);
      mtState_[k] = mtState_[k + kMtM] ^ (y >> 1) ^ mtMag01_[y & 1];
    }
    for (; k < kMtN - 1; ++k) {
      y = (mtState_[k] & kUpper) | (mtState_[k + 1] & kLower);
      mtState_[k] = mtState_[k + (kMtM - kMtN)] ^ (y >> 1) ^ mtMag01_[y & 1];
    }
    // The last word pairs with word 0, which this pass has already renewed; the ascending order of
    // the loops matters.
    y = (mtState_[kMtN - 1] & kUpper) | (mtState_[0] & kLower);
    mtState_[kMtN - 1] = mtState_[kMtM - 1] ^ (y >> 1) ^ mtMag01_[y & 1];
    mtIndex_ = 0;
  }
  uint32_t y = mtState_[mtIndex_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680U;
  y ^= (y << 15) & 0xefc60000U;
  y ^= y >> 18;
  return y;
}

}  // namespace interp
