// The larger and smaller of two values over the kinds: scalar kinds kept, texts written in the
// formula converted and texts read from cells left out, per-trial and interval kinds by their own
// operations, errors passed on left first, the nonsmooth tolerance and the structure passes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "formula_harness.h"
#include "interp/functions/core/max_min.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interval_value.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

// Builds operands as typed values, hands them straight to MaxValueValue or MinValueValue without
// parsing a formula, and checks the kind and the number or payload that come back. The helpers
// return references to slots obtained from Make, so several operands can stand side by side in one
// call. A result is a reference to a slot that the next call overwrites, so a test either reads it
// at once or copies it with Keep. The mode and derivative length in the shared context are set
// before the operands that depend on them are built.
class MaxMin : public FormulaHarness {
 protected:
  TypedValue& Scalar(int32_t kind, double x) { return Make().SetScalar(kind, x); }
  TypedValue& Text(const wchar_t* s, bool fromCell) {
    TypedValue& v = Make();
    v.SetString(s);
    // The cell reference is what marks a text as read from a cell; the string is stored the same
    // way in both cases.
    if (fromCell) v.SetCellReference(CellRange{0, 1, 3, 2, 3, 2});
    return v;
  }
  TypedValue& Trials(std::initializer_list<double> values) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ChangeKind(kKindTrialVector));
    auto& t = v.PayloadAs<TrialVector>();
    EXPECT_TRUE(t.Resize(static_cast<int32_t>(values.size()), &context));
    // Trials are numbered from 1, so {1, 7} puts 1 at index 1 and 7 at index 2.
    int32_t i = 1;
    for (double x : values) t.at(i++) = x;
    return v;
  }
  TypedValue& Box(double lo, double hi) {
    TypedValue& v = Make();
    IntervalValue p;
    p.value = Interval{lo, hi};
    EXPECT_TRUE(v.SetPayload(kKindInterval, p));
    return v;
  }
  // A copy of a result slot, so that the next call does not overwrite it.
  const TypedValue& Keep(const TypedValue& r) { return Make().Assign(r); }
  static std::vector<double> TrialsOf(const TypedValue& v) {
    std::vector<double> out;
    // Another kind gives an empty vector, so a wrong result fails the comparison instead of being
    // read as a payload it does not hold.
    if (v.kind() != kKindTrialVector) return out;
    const auto& t = v.PayloadAs<TrialVector>();
    for (int32_t i = 1; i <= t.count(); ++i) out.push_back(t.at(i));
    return out;
  }
};

TEST_F(MaxMin, ScalarsKeepTheHigherKindAndTextsFollowTheirOrigin) {
  struct Case {
    const char* what;
    bool isMax;
    int32_t ka;
    double a;
    int32_t kb;
    double b;
    int32_t kind;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // When the comparison is false the second operand is the result: max(NaN, 4) gives 4, but min(4,
  // NaN) gives the NaN, which ends as #NUM!. An infinity is an error when it wins and harmless
  // when it loses, as in max(-inf, 1) = 1.
  const Case cases[] = {
      {"TRUE vs empty", true, kKindBoolean, 1, kKindEmpty, 0, kKindBoolean, 1},
      {"Boolean vs Integer", true, kKindBoolean, 1, kKindInteger, 0, kKindInteger, 1},
      {"Integer vs Real", true, kKindInteger, 2, kKindReal, 3.5, kKindReal, 3.5},
      {"two Integers", true, kKindInteger, 2, kKindInteger, 7, kKindInteger, 7},
      {"min two Integers", false, kKindInteger, 2, kKindInteger, 7, kKindInteger, 2},
      {"min negative", false, kKindReal, -1e308, kKindReal, 5, kKindReal, -1e308},
      {"large reals", true, kKindReal, 1e308, kKindReal, 1.7e308, kKindReal, 1.7e308},
      {"NaN takes b", true, kKindReal, nan, kKindReal, 4, kKindReal, 4},
      {"NaN takes b (min)", false, kKindReal, 4, kKindReal, nan, kKindError, kErrorNum},
      {"infinite winner", true, kKindReal, inf, kKindReal, 1, kKindError, kErrorNum},
      {"infinite loser", true, kKindReal, -inf, kKindReal, 1, kKindReal, 1},
      {"omitted reads as empty", true, kKindOmitted, 0, kKindEmpty, -1, kKindEmpty, 0},
  };
  for (const Case& c : cases) {
    const TypedValue& a = Scalar(c.ka, c.a);
    const TypedValue& b = Scalar(c.kb, c.b);
    const TypedValue& r = c.isMax ? MaxValueValue(a, b) : MinValueValue(a, b);
    EXPECT_EQ(r.kind(), c.kind) << c.what;
    // For an error real() gives the error's own number, so one comparison serves the value rows
    // and the error rows.
    EXPECT_EQ(r.real(), c.value) << c.what;
  }
  // Texts: a written text by its number, a text read from a cell left out.
  const TypedValue& r1 = Keep(MaxValueValue(Scalar(kKindInteger, 1), Text(L"5", false)));
  EXPECT_EQ(r1.kind(), kKindReal);
  EXPECT_EQ(r1.real(), 5.0);
  EXPECT_EQ(MaxValueValue(Scalar(kKindInteger, 1), Text(L"abc", false)).real(), kErrorValue);
  // The text that gave #VALUE! when written in the formula is passed over here without conversion,
  // and the Integer 1 comes back as a Real.
  const TypedValue& r2 = Keep(MaxValueValue(Scalar(kKindInteger, 1), Text(L"abc", true)));
  EXPECT_EQ(r2.kind(), kKindReal);
  EXPECT_EQ(r2.real(), 1.0);
  // With both texts left out no operand remains, and the result is Integer 0, not 2 and not an
  // error.
  const TypedValue& r3 = Keep(MinValueValue(Text(L"7", true), Text(L"2", true)));
  EXPECT_EQ(r3.kind(), kKindInteger);
  EXPECT_EQ(r3.real(), 0.0);
  // If the cell's 2 took part the minimum would be 2; the 7 shows that it does not.
  const TypedValue& r4 = Keep(MinValueValue(Text(L"7", false), Text(L"2", true)));
  EXPECT_EQ(r4.kind(), kKindReal);
  EXPECT_EQ(r4.real(), 7.0);
  EXPECT_EQ(MinValueValue(Text(L"7", false), Text(L"-2", false)).real(), -2.0);
}

TEST_F(MaxMin, ErrorsPassLeftFirstAndOtherKindsAreRefused) {
  const TypedValue& na = Make().SetError(kSheetErrorNA);
  const TypedValue& div0 = Make().SetError(kSheetErrorDiv0);
  EXPECT_EQ(MaxValueValue(na, div0).real(), kErrorNA);
  EXPECT_EQ(MaxValueValue(Scalar(kKindReal, 1), div0).real(), kErrorDiv0);
  // An error wins over a mismatch of kinds: trials against #N/A give #N/A, not the #VALUE! that a
  // mixed pair gives below.
  EXPECT_EQ(MinValueValue(Trials({1, 2}), na).real(), kErrorNA);
  // Mixed payload kinds and a payload with a text are #VALUE!.
  const TypedValue& r = MaxValueValue(Trials({1, 2}), Box(0, 1));
  EXPECT_EQ(r.kind(), kKindError);
  EXPECT_EQ(r.real(), kErrorValue);
  EXPECT_EQ(MaxValueValue(Trials({1, 2}), Text(L"3", false)).real(), kErrorValue);
  // Both the errors passed on and the refusals come back as values and leave the context's count
  // untouched.
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(MaxMin, TrialVectorsAndIntervalsUseTheirOwnOperations) {
  context.mode = 5;
  const TypedValue& t = Trials({1, 7});
  EXPECT_EQ(TrialsOf(Keep(MaxValueValue(t, Scalar(kKindInteger, 4)))), (std::vector<double>{4, 7}));
  EXPECT_EQ(TrialsOf(Keep(MinValueValue(Scalar(kKindInteger, 4), t))), (std::vector<double>{1, 4}));
  EXPECT_EQ(TrialsOf(Keep(MaxValueValue(t, Trials({3, 2})))), (std::vector<double>{3, 7}));
  context.mode = 12;
  // The bounds are taken separately: [max(1, 2), max(3, 2)] = [2, 3].
  const TypedValue& i = Keep(MaxValueValue(Box(1, 3), Box(2, 2)));
  ASSERT_EQ(i.kind(), kKindInterval);
  EXPECT_EQ(i.PayloadAs<IntervalValue>().value.lower, 2.0);
  EXPECT_EQ(i.PayloadAs<IntervalValue>().value.upper, 3.0);
  // The number acts as the interval [5, 5], which lies above all of [1, 3], so both bounds become
  // 5.
  const TypedValue& j = Keep(MaxValueValue(Box(1, 3), Scalar(kKindInteger, 5)));
  EXPECT_EQ(j.PayloadAs<IntervalValue>().value.lower, 5.0);
  EXPECT_EQ(j.PayloadAs<IntervalValue>().value.upper, 5.0);
  const TypedValue& k = Keep(MinValueValue(Scalar(kKindInteger, 2), Box(1, 3)));
  EXPECT_EQ(k.PayloadAs<IntervalValue>().value.lower, 1.0);
  EXPECT_EQ(k.PayloadAs<IntervalValue>().value.upper, 2.0);
}

TEST_F(MaxMin, GradientsFollowTheNonsmoothTolerance) {
  context.mode = 6;
  context.derivativeLength = 2;
  TypedValue& x = Make();
  TypedValue& y = Make();
  ASSERT_TRUE(x.SetVariable(1, 3.0, -10, 10));
  ASSERT_TRUE(y.SetVariable(2, 5.0, -10, 10));
  // The winner hands on its own gradient: max(3, 5) is y, so the partials are 0 for variable 1 and
  // 1 for variable 2.
  const TypedValue& m = Keep(MaxValueValue(x, y));
  ASSERT_EQ(m.kind(), kKindGradient);
  EXPECT_EQ(m.PayloadAs<GradientValue>().value, 5.0);
  EXPECT_EQ(m.PayloadAs<GradientValue>().at(1), 0.0);
  EXPECT_EQ(m.PayloadAs<GradientValue>().at(2), 1.0);
  const TypedValue& n = Keep(MinValueValue(x, Scalar(kKindReal, 4)));
  EXPECT_EQ(n.PayloadAs<GradientValue>().value, 3.0);
  EXPECT_EQ(n.PayloadAs<GradientValue>().at(1), 1.0);
  context.nonsmoothComparisonsAllowed = 0;
  // The record is cleared first so that the code read below can only come from the refused call.
  ResetFirstError(&context);
  EXPECT_EQ(MaxValueValue(x, Scalar(kKindReal, 1)).real(), kErrorValue);
  EXPECT_EQ(context.firstErrorCode, kInterpNonsmoothSpecial);
}

TEST_F(MaxMin, DependencyPassClassesTwoVariables) {
  context.mode = 16;
  context.derivativeLength = 2;
  TypedValue& x = Make();
  TypedValue& y = Make();
  ASSERT_TRUE(x.SetVariable(1, 1.0, 0, 10));
  ASSERT_TRUE(y.SetVariable(2, 2.0, 0, 10));
  for (int32_t tolerated : {1, 0}) {
    context.nonsmoothComparisonsAllowed = tolerated;
    // Taken afresh in each round, because the tolerated round runs first and lengthens the tape.
    const int32_t tape = context.tapeLength;
    const TypedValue& r = Keep(MaxValueValue(x, y));
    ASSERT_EQ(r.kind(), kKindDependency);
    // Both variables get the same class, whichever value is larger: y wins here with 2 against 1,
    // yet x is classed like y. Turning the tolerance off changes the class from 3 to 4.
    EXPECT_EQ(r.PayloadAs<DependencyClasses>().at(1), tolerated ? 3 : 4);
    EXPECT_EQ(r.PayloadAs<DependencyClasses>().at(2), tolerated ? 3 : 4);
    if (tolerated) {
      EXPECT_GT(context.tapeLength, tape);
    }
  }
}

}  // namespace
