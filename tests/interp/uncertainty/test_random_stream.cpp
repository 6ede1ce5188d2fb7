// The four generators against their published reference outputs, and the seeding rules.
#include "interp/uncertainty/random_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "win32/testing.h"

using namespace interp;

// Compares the generators word by word with independent sources: the standard library's engines,
// published numbers and a small port kept below. The raw steps are checked first, then the
// uniforms that Draw makes from them. A stream is used by calling Seed with a seed and a type
// number and then Draw repeatedly, each call moving the state on, so two streams agree only if
// they are drawn in step. The later tests fix how seeds are normalized: the sign is dropped, and 0
// is replaced by the clock.
TEST(RandomStream, ParkMillerStepReachesMinstdRand0) {
  std::minstd_rand0 reference(1);
  int64_t x = 1;
  uint32_t expected = 0;
  for (int i = 0; i < 10000; ++i) {
    x = RandomStream::MinimalStandardStep(x);
    expected = static_cast<uint32_t>(reference());
  }
  EXPECT_EQ(x, 1043618065);
  EXPECT_EQ(static_cast<uint32_t>(x), expected);
}

TEST(RandomStream, MersenneTwisterPublishedOutputs) {
  RandomStream s;
  s.MtInitBySeed(5489);
  // The default seed of std::mt19937 is 5489, the value given to the stream. Ten thousand words
  // pass through the 624-word state many times, so its refill is covered too.
  std::mt19937 reference;
  uint32_t word = 0;
  for (int i = 0; i < 10000; ++i) {
    word = s.MtNextWord();
    ASSERT_EQ(word, reference()) << i;
  }
  EXPECT_EQ(word, 4123659995u);

  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  // The same object is seeded again, so the key must replace all that the 10000 draws left behind.
  s.MtInitByKey(key);
  EXPECT_EQ(s.MtNextWord(), 1067595299u);
  EXPECT_EQ(s.MtNextWord(), 955945823u);
  EXPECT_EQ(s.MtNextWord(), 477289528u);
}

TEST(RandomStream, MersenneStreamDrawsKeyedWordsAsOpenUniforms) {
  // numpy's RandomState([1, 0x123, 0x234, 0x345, 0x456]) raw words.
  RandomStream s;
  s.Seed(1, MersenneTwister);
  // Adding one half before dividing keeps both ends out: word 0 gives about 1.2e-10, and the
  // largest word stays just below 1.
  const double twoTo32 = 4294967296.0;
  EXPECT_EQ(s.Draw(), (2019937578.0 + 0.5) / twoTo32);
  EXPECT_EQ(s.Draw(), (1096861085.0 + 0.5) / twoTo32);
  EXPECT_EQ(s.Draw(), (3014251226.0 + 0.5) / twoTo32);
}

TEST(RandomStream, Mrg32k3aPublishedStart) {
  RandomStream s;
  s.Seed(12345, Mrg32k3a);
  // The published values have nine decimals, so the tolerance is half a unit of the last one.
  EXPECT_NEAR(s.Draw(), 0.127011122, 5e-10);
  EXPECT_NEAR(s.Draw(), 0.318527565, 5e-10);
}

namespace {

// A port of the published WELL1024a reference code (macro form, state index counted down).
struct Well1024aReference {
  uint32_t state[32];
  unsigned i = 0;
  explicit Well1024aReference(uint32_t seed) {
    for (auto& w : state) w = seed;
  }
  double Next() {
#define V0 state[i]
#define VM1 state[(i + 3) & 0x1fU]
#define VM2 state[(i + 24) & 0x1fU]
#define VM3 state[(i + 10) & 0x1fU]
#define VRm1 state[(i + 31) & 0x1fU]
#define MAT0POS(t, v) (v ^ (v >> t))
// The left shifts are passed as negative numbers: t = -19 shifts left by 19.
#define MAT0NEG(t, v) (v ^ (v << (-(t))))
    // The word at i + 31 is read before the assignment to VRm1 below overwrites it; computing z0
    // later would use the new word.
    const uint32_t z0 = VRm1;
    const uint32_t z1 = V0 ^ MAT0POS(8, VM1);
    const uint32_t z2 = MAT0NEG(-19, VM2) ^ MAT0NEG(-14, VM3);
    state[i] = z1 ^ z2;
    VRm1 = MAT0NEG(-11, z0) ^ MAT0NEG(-7, z1) ^ MAT0NEG(-13, z2);
    // Adding 31 modulo 32 steps back by one, onto the word just written through VRm1, which is
    // then the output.
    i = (i + 31) & 0x1fU;
    // The factor is 1 / 2^32, so the result lies in [0, 1) and can be exactly 0.
    return static_cast<double>(state[i]) * 2.32830643653869628906e-10;
#undef V0
#undef VM1
#undef VM2
#undef VM3
#undef VRm1
#undef MAT0POS
#undef MAT0NEG
  }
};

}  // namespace

TEST(RandomStream, Well1024aMatchesTheReferenceCode) {
  for (int32_t seed : {1, 12345, 2147483647}) {
    RandomStream s;
    s.Seed(seed, Well1024a);
    Well1024aReference reference(static_cast<uint32_t>(seed));
    // 5000 draws go round the 32-word state more than 150 times, so a wrong index or wraparound
    // would show.
    for (int k = 0; k < 5000; ++k) ASSERT_EQ(s.Draw(), reference.Next()) << seed << " " << k;
  }
}

TEST(RandomStream, SignOfTheSeedDoesNotMatterAndIntMinIsSafe) {
  for (uint32_t type : {0u, 1u, 2u, 3u, 7u}) {
    RandomStream a, b;
    a.Seed(5, type);
    b.Seed(-5, type);
    // Whole sequences are compared, since a difference in the state need not show in the first
    // draw.
    for (int k = 0; k < 100; ++k) ASSERT_EQ(a.Draw(), b.Draw());
    RandomStream c;
    c.Seed(INT32_MIN, type);  // |INT32_MIN| in 64 bits: no overflow
    EXPECT_EQ(std::llabs(c.SeedValue()), 2147483648LL);  // type 0 keeps it negated until its first draw
    for (int k = 0; k < 100; ++k) {
      const double u = c.Draw();
      ASSERT_TRUE(u >= 0 && u < 1) << type;
    }
  }
}

TEST(RandomStream, TypesAboveThreeDrawLikeMinimalStandard) {
  RandomStream a, b;
  a.Seed(77, 7);
  b.Seed(77, MinimalStandard);
  // The stream reports the type it was given; the fallback affects how it draws, not what it says.
  EXPECT_EQ(a.Type(), 7u);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(a.Draw(), b.Draw());
}

TEST(RandomStream, ZeroSeedTakesTheClockAndAZeroClockBecomesOne) {
  // The driven clock has to be in place before Seed reads it. At 0 it offers a seed of 0 again,
  // which must turn into 1.
  win32::UseDrivenClock(0);
  for (uint32_t type : {0u, 1u, 2u, 3u}) {
    RandomStream s;
    s.Seed(0, type);
    EXPECT_EQ(std::llabs(s.SeedValue()), 1);
    double first = s.Draw(), differs = false;
    // A state stuck at zero would repeat one value for ever, so a single different draw is enough.
    for (int k = 0; k < 50; ++k) differs = differs || s.Draw() != first;
    EXPECT_TRUE(differs) << "type " << type << " draws a constant";
  }
  // The clock moves from 0 to 123456, and that reading becomes the seed unchanged.
  win32::AdvanceClock(123456);
  RandomStream t;
  t.Seed(0, Mrg32k3a);
  EXPECT_EQ(t.SeedValue(), 123456);
  // The checks above are EXPECTs, which do not leave the test, so this line is reached after a
  // failed check too and later tests get the real clock.
  win32::UseRealClock();
}

TEST(RandomStream, OutputRanges) {
  RandomStream ms, mrg, mt;
  ms.Seed(3, MinimalStandard);
  mrg.Seed(3, Mrg32k3a);
  mt.Seed(3, MersenneTwister);
  for (int k = 0; k < 200000; ++k) {
    const double a = ms.Draw(), b = mrg.Draw(), c = mt.Draw();
    // The smallest state, 1, gives 1 / (2^31 - 1), so 0 cannot occur; at the top the draw is
    // capped at 0.99999988.
    ASSERT_TRUE(a >= 1 / 2147483647.0 && a <= 0.99999988);
    ASSERT_TRUE(b > 0 && b < 1);
    ASSERT_TRUE(c > 0 && c < 1);
  }
}
