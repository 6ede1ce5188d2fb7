// Generator with multiplier 16807 and modulus 2^31 - 1 (Schrage's decomposition 127773 / 2836)
// and a 32-entry shuffle table, the table and its last output being process-wide.
#include "engines/evolutionary/evo_random.h"

#include <algorithm>
#include <cmath>

#include "win32/api.h"

namespace evo {

namespace {

// Each draw advances the object's own state_, uses the shared output to pick a table slot, returns
// what that slot held and leaves the new state in its place. Seed must fill the table before the
// first draw. Because the table is process-wide while state_ is per object, two Random objects in
// use together alter each other's sequences. The derived variates are built on Uniform, and Gamma
// uses a varying number of draws.
constexpr int32_t kA = 16807, kM = 2147483647, kQ = 127773, kR = 2836;
constexpr int kTable = 32;
constexpr int32_t kDivisor = 1 + (kM - 1) / kTable;  // 67108864
constexpr double kScale = 4.656612875245797e-10;
constexpr double kLargest = 0.99999988;

struct Shuffle {
  int32_t table[kTable] = {};
  int32_t output = 0;
};

Shuffle& SharedShuffle() {
  static Shuffle shuffle;
  return shuffle;
}

// Computes kA * s mod kM without leaving 32 bits. For s = 127773, k is 1 and the remainder 0,
// giving -2836, which wraps to 2147480811.
int32_t Step(int32_t s) {
  int32_t k = s / kQ;
  s = kA * (s - k * kQ) - kR * k;
  return s < 0 ? s + kM : s;
}

}  // namespace

void Random::Seed(int32_t seed) {
  if (seed <= 0) seed = static_cast<int32_t>(GetTickCount() & 0x7fffffff);
  // Stored negated to force the table's initialisation, as every run starts afresh.
  int64_t magnitude = seed;
  // Both 0 and kM would make Step return 0 for good, so the state is held within 1..kM - 1.
  state_ = magnitude < 1 ? 1 : static_cast<int32_t>(std::min<int64_t>(magnitude, kM - 1));
  Shuffle& sh = SharedShuffle();
  // Forty steps are taken; the first eight only warm up the state and are not stored.
  for (int j = kTable + 7; j >= 0; --j) {
    state_ = Step(state_);
    if (j < kTable) sh.table[j] = state_;
  }
  sh.output = sh.table[0];
}

double Random::Uniform() {
  Shuffle& sh = SharedShuffle();
  state_ = Step(state_);
  int j = sh.output / kDivisor;
  if (j < 0 || j >= kTable) j = 0;
  sh.output = sh.table[j];
  sh.table[j] = state_;
  return std::min(kScale * sh.output, kLargest);
}

int Random::Below(int count) {
  if (count <= 0) return 0;
  int k = static_cast<int>(std::floor(Uniform() * count));
  return std::clamp(k, 0, count - 1);
}

double Random::Exponential() {
  double u = Uniform();
  return -std::log(u > 0 ? u : 1e-300);
}

double Random::Gamma(double a) {
  if (!(a > 0)) return 0;
  // For a below 1, x / (x + y) follows Beta(a, 1 - a), and multiplying it by an exponential gives
  // the gamma variate.
  if (a < 1) {
    for (int tries = 0; tries < 10000; ++tries) {
      double x = std::pow(Uniform(), 1 / a), y = std::pow(Uniform(), 1 / (1 - a));
      if (x + y <= 1 && x + y > 0) return x / (x + y) * Exponential();
    }
    return a;
  }
  if (a == 1) return Exponential();
  const double root = std::sqrt(2 * a - 1);
  for (int tries = 0; tries < 10000; ++tries) {
    double v1, v2;
    do {
      v1 = 2 * Uniform() - 1;
      v2 = 2 * Uniform() - 1;
    } while (v1 * v1 + v2 * v2 > 1 || v2 == 0);
    double y = v1 / v2, x = root * y + a - 1;
    if (x <= 0) continue;
    double bound = (1 + y * y) * std::exp((a - 1) * std::log(x / (a - 1)) - root * y);
    if (Uniform() <= bound) return x;
  }
  // After 10000 refused tries the mean of the distribution stands in for a draw.
  return a;
}

double Random::Beta(double a, double b) {
  double ga = Gamma(a), gb = Gamma(b);
  return ga + gb > 0 ? ga / (ga + gb) : 0.5;
}

}  // namespace evo
