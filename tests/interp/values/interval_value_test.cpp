// Interval values (kind 12) through the value layer: variables read in the interval mode, the
// operators, the divisor holding 0, constants made like an interval, negation and comparison.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/families/interval.h"
#include "values_fixture.h"

using namespace interp;
using interp_test::ValuesFixture;

namespace {

// Runs the value layer's operators on interval operands and checks the exact bounds they return.
// The constructor puts the shared context in interval mode with a derivative length of 2, Var
// builds an operand from a box, and Of checks the kind and copies the bounds out. That copy lets a
// test keep one result while later operations run.
class IntervalValues : public ValuesFixture {
 protected:
  IntervalValues() {
    context.mode = kKindInterval;
    context.derivativeLength = 2;
  }
  TypedValue& Var(int32_t j, double lower, double upper) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.SetVariable(j, lower, lower, upper));
    return v;
  }
  static Interval Of(const TypedValue& v) {
    EXPECT_EQ(v.kind(), kKindInterval);
    return v.PayloadAs<IntervalValue>().value;
  }
};

TEST_F(IntervalValues, OperatorsRoundOutward) {
  TypedValue& x = Var(1, 1, 2);
  TypedValue& y = Var(2, 2, 4);
  Interval r = Of(DivValueValue(x, y));
  EXPECT_EQ(r.lower, 0.25);
  EXPECT_EQ(r.upper, 1);
  r = Of(SubValueValue(x, y));
  EXPECT_EQ(r.lower, -3);
  EXPECT_EQ(r.upper, 0);
  r = Of(AddRealValue(0.1, Var(1, 0.2, 0.2)));
  // The exact sum of the doubles 0.1 and 0.2 is not a double, so the bounds are its two
  // neighbours.
  EXPECT_EQ(r.lower, 0.29999999999999998);
  EXPECT_EQ(r.upper, 0.30000000000000004);
  r = Of(DivRealValue(1, Var(1, 3, 3)));
  // 1/3 is not representable either: the bounds must be adjacent doubles, the tightest enclosure.
  EXPECT_EQ(std::nextafter(r.lower, 1.0), r.upper);
  r = Of(MulValueReal(x, -2));
  // A negative factor swaps the ends: 2 * -2 = -4 becomes the lower bound and 1 * -2 = -2 the
  // upper.
  EXPECT_EQ(r.lower, -4);
  EXPECT_EQ(r.upper, -2);
  r = Of(x.Negate());
  EXPECT_EQ(r.lower, -2);
  EXPECT_EQ(r.upper, -1);
  // Outward rounding must not leave a changed rounding mode behind for later code.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(IntervalValues, DivisorHoldingZeroRecordsErrorAndLeavesTheSlot) {
  TypedValue& x = Var(1, 1, 2);
  // Leaves [6, 7] as the latest result, which the failing division below must still show.
  const Interval before = Of(AddValueReal(x, 5));
  const TypedValue& r = DivValueValue(x, Var(2, -1, 2));
  EXPECT_EQ(context.firstErrorCode, 30);
  EXPECT_EQ(Of(r).lower, before.lower);
  EXPECT_EQ(Of(r).upper, before.upper);
}

TEST_F(IntervalValues, ConstantsAndComparisons) {
  TypedValue& x = Var(1, 1, 3);
  ASSERT_TRUE(MakeConstantLike(x, 7, false));
  const Interval c = Of(context.Result());
  EXPECT_EQ(c.lower, 7);
  EXPECT_EQ(c.upper, 7);
  EXPECT_FALSE(CompareWithReal(x, 2, 3));  // not every point below 2
  EXPECT_TRUE(CompareWithReal(x, 2, 7));   // contains 2
  EXPECT_TRUE(CompareWithReal(x, 3, 4));
  TypedValue copy(&context);
  copy.Assign(x);
  EXPECT_EQ(Of(copy).upper, 3);
}

}  // namespace
