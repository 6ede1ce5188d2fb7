// Per-trial vectors: sizing, summaries, the element-wise family, and operands of unequal trial
// counts, which are refused with error 42 and never read past their end.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"
#include "interp/values/value_text.h"
#include "values_fixture.h"

using namespace interp;
using interp_test::IsError;

namespace {

// Builds trial values and reads them back as plain vectors. Trials count from 1, so the helpers
// shift between that and the zero-based standard containers.
class TrialVectors : public interp_test::ValuesFixture {
 protected:
  // A kind-5 value holding the given trials.
  TypedValue& Trials(std::initializer_list<double> xs) {
    TypedValue& v = Make();
    // The checks here do not stop the test, because the stopping kind needs a function that
    // returns nothing.
    EXPECT_TRUE(v.ChangeKind(kKindTrialVector));
    auto& t = v.PayloadAs<TrialVector>();
    EXPECT_TRUE(t.Resize(static_cast<int32_t>(xs.size()), &context));
    int32_t i = 1;
    for (double x : xs) t.at(i++) = x;
    return v;
  }
  static std::vector<double> Values(const TrialVector* t) {
    std::vector<double> out;
    // A null pointer, which is how the element-wise functions report a refusal, reads as an empty
    // vector; the size check in ExpectTrials then reports it without reading through the pointer.
    if (t)
      for (int32_t i = 1; i <= t->count(); ++i) out.push_back(t->at(i));
    return out;
  }
  static std::vector<double> Values(const TypedValue& v) {
    return v.kind() == kKindTrialVector ? Values(&v.PayloadAs<TrialVector>()) : std::vector<double>{};
  }
  const TrialVector& T(const TypedValue& v) { return v.PayloadAs<TrialVector>(); }
};

// NaN-aware equality of two vectors.
void ExpectTrials(const std::vector<double>& got, std::vector<double> want) {
  // This has to stop the function, since the loop below uses the length of one vector to index
  // both.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << i;
    else EXPECT_EQ(got[i], want[i]) << i;
  }
}

TEST_F(TrialVectors, ResizeFillCopyAndSummaries) {
  TrialVector v;
  ASSERT_TRUE(v.Resize(4, &context));
  for (int32_t i = 1; i <= 4; ++i) v.at(i) = i;
  // The address is kept to show that shrinking reuses the array: the capacity stays 4 while the
  // count drops to 2.
  const double* array = v.values();
  ASSERT_TRUE(v.Resize(2, &context));  // smaller: the array and its first values stay
  EXPECT_EQ(v.values(), array);
  EXPECT_EQ(v.capacity(), 4);
  EXPECT_EQ(v.at(2), 2.0);
  ASSERT_TRUE(v.Resize(8, &context));  // larger: a new array
  EXPECT_EQ(v.capacity(), 8);
  v.Fill(3.0, 0);
  v.Fill(5.0, 2);
  v.Fill(1.0, 9);  // outside: every trial
  ExpectTrials(Values(&v), std::vector<double>(8, 1.0));
  // Entry 0 of the source is skipped, so the two values copied are 7 and 8.
  const double source[] = {0, 7, 8};
  // The counts must agree: 2 values against 8 trials are refused, and trial 1 keeps its 1.0. After
  // the resize to 2 the same call succeeds, and the mean is (7+8)/2 = 7.5.
  EXPECT_FALSE(v.CopyValues(2, source));
  EXPECT_EQ(v.at(1), 1.0);
  ASSERT_TRUE(v.Resize(2, &context));
  EXPECT_TRUE(v.CopyValues(2, source));
  EXPECT_EQ(v.Mean(), 7.5);
  EXPECT_EQ(v.Max(), 8.0);
  EXPECT_EQ(v.Min(), 7.0);
  TrialVector empty;
  EXPECT_TRUE(std::isnan(empty.Mean()));
  // With nothing to compare, the maximum and minimum are the starting values of their searches,
  // while the mean has no value at all.
  EXPECT_EQ(empty.Max(), kMinusInfinity);
  EXPECT_EQ(empty.Min(), kPlusInfinity);
  TrialVector nans(&context);
  ASSERT_TRUE(nans.Resize(2, &context));
  nans.SetAll(kNotANumber);
  // NaN trials are passed over, so a vector of nothing else gives the same maximum as an empty
  // one.
  EXPECT_EQ(nans.Max(), kMinusInfinity);
}

TEST_F(TrialVectors, ElementWiseEdgeCases) {
  const TypedValue& x = Trials({4, 4, 4});
  const TypedValue& y = Trials({2, 0, kPlusInfinity});
  // A zero or infinite divisor makes that trial NaN, where plain floating-point division would
  // give infinity for 4/0 and 0 for 4 over infinity.
  ExpectTrials(Values(TrialVectorDiv(T(x), T(y))), {2, kNotANumber, kNotANumber});
  ExpectTrials(Values(TrialVectorDivReal(T(x), 0.0)), {kNotANumber, kNotANumber, kNotANumber});
  // A NaN counts as true in the logical functions: its negation is 0, and joined with 1 by AND it
  // gives 1.
  ExpectTrials(Values(TrialVectorNot(T(Trials({0, 2, kNotANumber})))), {1, 0, 0});
  ExpectTrials(Values(TrialVectorAnd(T(Trials({kNotANumber, 0})), T(Trials({1, 1})))), {1, 0});
  ExpectTrials(Values(TrialVectorNotEqualReal(T(Trials({kNotANumber})), 1.0)), {1});
  ExpectTrials(Values(TrialVectorEqualReal(T(Trials({kNotANumber})), kNotANumber)), {0});
  ExpectTrials(Values(TrialVectorLn(T(Trials({1, 0, -1})))), {0, kMinusInfinity, kNotANumber});
  // The order of arguments decides what happens to a NaN: with the real first it survives, with
  // the vector first the real 3 replaces it. The two forms are therefore not interchangeable.
  ExpectTrials(Values(TrialVectorMaxReal(3.0, T(Trials({1, 5, kNotANumber})))), {3, 5, kNotANumber});
  ExpectTrials(Values(TrialVectorRealMax(T(Trials({1, 5, kNotANumber})), 3.0)), {3, 5, 3});
  ExpectTrials(Values(TrialVectorSign(T(Trials({-2, 0, kNotANumber})))), {-1, 0, 0});
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_TRUE(TrialVectorAnyCompare(x, 3.0, kCompareGreater));
  // The comparison is strict, so trials equal to 4 do not count as greater than 4. The next line
  // shows that a plain number gives false even where 5 > 4 holds.
  EXPECT_FALSE(TrialVectorAnyCompare(x, 4.0, kCompareGreater));
  EXPECT_FALSE(TrialVectorAnyCompare(Real(5), 4.0, kCompareGreater));
}

TEST_F(TrialVectors, UnequalCountsAreRefusedWithError42) {
  const TypedValue& three = Trials({1, 2, 3});
  const TypedValue& one = Trials({10});
  const CellRef cell{0, 2, 5, 6};
  context.currentCell = &cell;
  EXPECT_EQ(TrialVectorAdd(T(three), T(one)), nullptr);
  EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector);
  EXPECT_EQ(context.firstErrorCell, cell);
  // Without this reset, the refusal above would remain the recorded first error and hide whether
  // the later calls report their own.
  ResetFirstError(&context);
  EXPECT_EQ(TrialVectorMax(T(one), T(three)), nullptr);  // fewer first: refused too
  EXPECT_TRUE(IsError(AddValueValue(three, one), kSheetErrorValue));
  EXPECT_TRUE(IsError(CompareLess(one, three), kSheetErrorValue));
  // The reset also cleared the count, so the three are the refused maximum, the addition and the
  // comparison after it.
  EXPECT_EQ(context.errorCount, 3);
  EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector);
}

TEST_F(TrialVectors, ThroughTheOperators) {
  const TypedValue& v = Trials({0.2, 0.7, 0.5});
  // The comparison is strict for each trial: 0.7 passes, while 0.5 against 0.5 gives 0.
  ExpectTrials(Values(CompareGreater(v, Real(0.5))), {0, 1, 0});
  ExpectTrials(Values(CompareLess(Real(0.5), v)), {0, 1, 0});  // the scalar on the left
  ExpectTrials(Values(CompareEqual(Empty(), Trials({0, 1}))), {1, 0});
  // The middle value is written as a subtraction because the check is exact and 1.0 - 0.7 is not
  // the double nearest to 0.3.
  ExpectTrials(Values(SubRealValue(1.0, v)), {0.8, 1.0 - 0.7, 0.5});
  ExpectTrials(Values(MulValueValue(Int(2), v)), {0.4, 1.4, 1.0});
  // The text is converted once to 1 and then added to each trial.
  ExpectTrials(Values(AddValueValue(v, Text(L"1"))), {1.2, 1.7, 1.5});
  ExpectTrials(Values(v.Negate()), {-0.2, -0.7, -0.5});
  // A zero scalar divisor fails the whole result with #DIV/0!. When the divisor is itself a trial
  // vector, as below, a zero affects its own trial alone, which becomes NaN.
  EXPECT_TRUE(IsError(DivValueValue(v, Int(0)), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueReal(v, 0.0), kSheetErrorDiv0));
  ExpectTrials(Values(DivRealValue(1.0, Trials({2, 0}))), {0.5, kNotANumber});
  EXPECT_EQ(context.errorCount, 0);
  // A trial vector against a text: numbers sort below texts.
  EXPECT_EQ(CompareLess(v, Text(L"a")).real(), 1.0);
  // & of a trial vector is a type mismatch at the current cell.
  EXPECT_TRUE(IsError(ConcatValues(v, Text(L"a")), kSheetErrorValue));
  EXPECT_EQ(context.firstErrorCode, kInterpTypeMismatch);
  // The constant takes its trial count from the pattern: three trials, each 4.
  ASSERT_TRUE(MakeConstantLike(v, 4.0, false));
  ExpectTrials(Values(context.Result()), {4, 4, 4});
}

TEST_F(TrialVectors, TheScratchVectorIsSizedBeforeItIsWritten) {
  // A scratch vector smaller than the operands (as a fresh context has) grows to fit them.
  EXPECT_EQ(context.trialScratch->capacity(), 0);
  const TypedValue& big = Trials({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The doubled values remain in the scratch vector after this call, and the last check relies on
  // them: 2+1 = 3 up to 24+1 = 25. Another element-wise call in between would overwrite them.
  ExpectTrials(Values(TrialVectorMulReal(T(big), 2.0)), {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24});
  EXPECT_GE(context.trialScratch->capacity(), 12);
  // A result whose operand is the scratch vector itself.
  ExpectTrials(Values(TrialVectorAddReal(*context.trialScratch, 1.0)), {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25});
}

}  // namespace
