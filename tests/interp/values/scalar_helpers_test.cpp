// The shared scalar helpers and the checked conversions of reals to integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interp/values/scalar_helpers.h"

using namespace interp;

namespace {

TEST(ScalarHelpers, ConstantsAndSmallFunctions) {
  EXPECT_EQ(kPlusInfinity, -std::log(0.0));
  EXPECT_EQ(kMinusInfinity, std::log(0.0));
  EXPECT_TRUE(std::isnan(kNotANumber));
  EXPECT_EQ(kPi, std::acos(-1.0));
  EXPECT_EQ(AsinInteger(1), kPi / 2);
  // A NaN has no sign and gives 0, the same as both zeros, so callers never get a NaN back from
  // here.
  EXPECT_EQ(SignReal(kNotANumber), 0.0);
  EXPECT_EQ(SignReal(-0.0), 0.0);
  EXPECT_EQ(SignReal(-3.0), -1.0);
  EXPECT_EQ(SignReal(1e-300), 1.0);
  // The magnitude 2147483648 is one more than an int32_t can hold, so it is returned as a real.
  EXPECT_EQ(AbsOfInteger(INT32_MIN), 2147483648.0);
  EXPECT_EQ(LogitReal(0.5), 0.0);
  EXPECT_EQ(LogitReal(1.0), kPlusInfinity);
  EXPECT_DOUBLE_EQ(ExpScaleShift(0.0, 2.0, 1.0, 3.0), 6.0);
  EXPECT_EQ(PowIntegerReal(2, 0.5), std::sqrt(2.0));
}

TEST(ScalarHelpers, NearlyEqualValues) {
  EXPECT_TRUE(NearlyEqualValues(1.0, 1.0 + 1e-9));
  EXPECT_FALSE(NearlyEqualValues(1.0, 1.0 + 1e-7));
  // These two differ in sign and by twice their size, so a purely relative test would reject them;
  // close to zero the absolute difference must count.
  EXPECT_TRUE(NearlyEqualValues(1e-9, -1e-9));
  EXPECT_TRUE(NearlyEqualValues(0.0, 0.0));
  EXPECT_FALSE(NearlyEqualValues(0.0, 1.0));
}

TEST(ScalarHelpers, TruncationRefusesWhatDoesNotFit) {
  int32_t i = 7;
  EXPECT_TRUE(TruncateToInt32(-2.9, i));
  EXPECT_EQ(i, -2);
  // The fraction is dropped before the range matters: 2147483647.9 becomes INT32_MAX, and
  // -2147483648.5 still fits as INT32_MIN.
  EXPECT_TRUE(TruncateToInt32(2147483647.9, i));
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_TRUE(TruncateToInt32(-2147483648.5, i));
  EXPECT_EQ(i, INT32_MIN);
  i = 7;
  for (double bad : {2147483648.0, -2147483649.0, 3e9, kPlusInfinity, kMinusInfinity, kNotANumber}) {
    EXPECT_FALSE(TruncateToInt32(bad, i)) << bad;
    // A refused conversion leaves the output as it was.
    EXPECT_EQ(i, 7);
  }
  int64_t l = 0;
  EXPECT_TRUE(TruncateToInt64(3000000000.5, l));
  EXPECT_EQ(l, 3000000000);
  // The range is lopsided: -2^63 fits an int64_t, while 2^63 is one too many.
  EXPECT_TRUE(TruncateToInt64(-9223372036854775808.0, l));
  EXPECT_FALSE(TruncateToInt64(9223372036854775808.0, l));
  EXPECT_FALSE(TruncateToInt64(kNotANumber, l));
}

}  // namespace
