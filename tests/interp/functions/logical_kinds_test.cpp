// The logical functions on the value kinds the case table cannot reach: per-trial vectors
// (trial-by-trial answers, unequal trial counts refused), derivative and interval conditions
// under the nonsmooth tolerance, the structure passes, and IF passing on a branch's reference.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "formula_harness.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interval_value.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

class LogicalKinds : public FormulaHarness {
 protected:
  TypedValue& Trials(std::initializer_list<double> values) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ChangeKind(kKindTrialVector));
    auto& t = v.PayloadAs<TrialVector>();
    EXPECT_TRUE(t.Resize(static_cast<int32_t>(values.size()), &context));
    int32_t i = 1;
    for (double x : values) t.at(i++) = x;
    return v;
  }
  TypedValue& Real(double x) { return Make().SetReal(x); }
  const TypedValue& Call(int16_t id, std::vector<const TypedValue*> arguments) {
    TypedValue& out = Make();
    ResetFirstError(&context);
    library.CallWithTrials(id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
    return out;
  }
  static std::vector<double> TrialsOf(const TypedValue& v) {
    std::vector<double> out;
    if (v.kind() != kKindTrialVector) return out;
    const auto& t = v.PayloadAs<TrialVector>();
    for (int32_t i = 1; i <= t.count(); ++i) out.push_back(t.at(i));
    return out;
  }
};

TEST_F(LogicalKinds, PerTrialAndOrNotIf) {
  context.mode = 5;
  const TypedValue& c = Trials({1, 0, NAN, 2});
  const TypedValue& d = Trials({1, 1, 0, 0});
  // AND with a per-trial argument and a scalar 0 is a vector of zeros, not a scalar.
  EXPECT_EQ(TrialsOf(Call(kFnAnd, {&c, &Real(0)})), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(TrialsOf(Call(kFnAnd, {&c, &d, &Real(1)})), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(TrialsOf(Call(kFnOr, {&c, &d})), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(TrialsOf(Call(kFnOr, {&d, &Real(0)})), (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(TrialsOf(Call(kFnNot, {&d})), (std::vector<double>{0, 0, 1, 1}));
  // IF trial by trial; a NaN trial of the condition takes value_if_true.
  const TypedValue& yes = Trials({10, 20, 30, 40});
  EXPECT_EQ(TrialsOf(Call(kFnIf, {&c, &yes, &Real(-1)})), (std::vector<double>{10, -1, 30, 40}));
  // IFERROR replaces the NaN trials (the per-trial errors) by the fallback.
  EXPECT_EQ(TrialsOf(Call(kFnIfError, {&c, &Real(0)})), (std::vector<double>{1, 0, 0, 2}));
  const TypedValue& fallback = Trials({7, 8, 9, 10});
  EXPECT_EQ(TrialsOf(Call(kFnIfError, {&c, &fallback})), (std::vector<double>{1, 0, 9, 2}));
}

TEST_F(LogicalKinds, PerTrialRefusals) {
  context.mode = 5;
  const TypedValue& c = Trials({1, 0, 1});
  const TypedValue& shorter = Trials({1, 2});
  struct Case {
    const char* what;
    int16_t id;
    std::vector<const TypedValue*> arguments;
  };
  const Case cases[] = {
      {"IF without value_if_false", kFnIf, {&c, &Real(1)}},
      {"IF with a shorter branch", kFnIf, {&c, &shorter, &Real(0)}},
      {"IF with a text branch", kFnIf, {&c, &Real(1), &Make().SetString(L"x")}},
      {"AND of unequal trial counts", kFnAnd, {&c, &shorter}},
      {"OR of unequal trial counts", kFnOr, {&shorter, &c}},
  };
  for (const Case& k : cases) {
    const TypedValue& r = Call(k.id, k.arguments);
    EXPECT_EQ(r.kind(), kKindError) << k.what;
    EXPECT_EQ(r.real(), kErrorNA) << k.what;
    EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector) << k.what;
  }
}

TEST_F(LogicalKinds, DerivativeAndIntervalConditions) {
  context.derivativeLength = 1;
  context.mode = kKindGradient;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(1, 2.0, -10, 10));
  ASSERT_EQ(x.kind(), kKindGradient);
  TypedValue& interval = Make();
  IntervalValue p;
  p.value = Interval{1, 2};
  ASSERT_TRUE(interval.SetPayload(kKindInterval, p));

  context.nonsmoothComparisonsAllowed = 0;
  const TypedValue& refused = Call(kFnIf, {&x, &Real(1), &Real(2)});
  EXPECT_EQ(refused.real(), kErrorValue);
  EXPECT_EQ(context.firstErrorCode, kInterpNonsmoothSpecial);

  // Tolerated: a gradient is decided by its value, an interval never.
  context.nonsmoothComparisonsAllowed = 1;
  const TypedValue& decided = Call(kFnIf, {&x, &Real(1), &Real(2)});
  EXPECT_EQ(decided.kind(), kKindReal);
  EXPECT_EQ(decided.real(), 1.0);
  EXPECT_EQ(context.errorCount, 0);
  const TypedValue& enclosure = Call(kFnIf, {&interval, &Real(1), &Real(2)});
  EXPECT_EQ(enclosure.real(), kErrorValue);
  EXPECT_EQ(context.firstErrorCode, kInterpNonsmoothSpecial);

  // The chosen branch keeps its derivatives.
  const TypedValue& branch = Call(kFnIf, {&Real(1), &x, &Real(0)});
  ASSERT_EQ(branch.kind(), kKindGradient);
  EXPECT_EQ(branch.PayloadAs<GradientValue>().at(1), 1.0);
}

TEST_F(LogicalKinds, DependencyPassMarksTheDecidingVariables) {
  context.mode = 16;
  context.derivativeLength = 3;
  TypedValue& x = Make();
  TypedValue& y = Make();
  TypedValue& z = Make();
  ASSERT_TRUE(x.SetVariable(1, 1.0, 0, 10));
  ASSERT_TRUE(y.SetVariable(2, 1.0, 0, 10));
  ASSERT_TRUE(z.SetVariable(3, 1.0, 0, 10));
  for (int32_t tolerated : {0, 1}) {
    context.nonsmoothComparisonsAllowed = tolerated;
    // IF(x, y, z): x nonsmooth, or smooth where the model tolerates it; y and z smooth, since x
    // switches their coefficients between 1 and 0.
    const TypedValue& r = Call(kFnIf, {&x, &y, &z});
    ASSERT_EQ(r.kind(), kKindDependency);
    const auto& classes = r.PayloadAs<DependencyClasses>();
    EXPECT_EQ(classes.at(1), tolerated ? 3 : 4) << tolerated;
    EXPECT_EQ(classes.at(2), 3);
    EXPECT_EQ(classes.at(3), 3);
  }
  // AND and NOT: every argument counts as a nonsmooth dependence.
  context.nonsmoothComparisonsAllowed = 0;
  for (int16_t id : {kFnAnd, kFnOr}) {
    const TypedValue& r = Call(id, {&x, &Real(1)});
    ASSERT_EQ(r.kind(), kKindDependency) << id;
    EXPECT_EQ(r.PayloadAs<DependencyClasses>().at(1), 4) << id;
  }
  const TypedValue& n = Call(kFnNot, {&y});
  ASSERT_EQ(n.kind(), kKindDependency);
  EXPECT_EQ(n.PayloadAs<DependencyClasses>().at(2), 4);
}

TEST_F(LogicalKinds, IfPassesOnTheReferenceOfItsBranch) {
  SetCell("A1", "1.0");
  SetCell("B2", "4.0");
  TypedValue range(&context);
  Evaluate(L"IF(TRUE,Data!A1:B2,0)", range);
  ASSERT_EQ(range.kind(), kKindRange);
  ASSERT_NE(range.cellReference(), nullptr);
  EXPECT_EQ(range.cellReference()->firstRow, 1);
  EXPECT_EQ(range.cellReference()->lastColumn, 2);
  EXPECT_EQ(range.Element(1, 1).real(), 4.0);
  // The other branch, a number, has none; neither has FALSE of a missing branch.
  TypedValue number(&context);
  Evaluate(L"IF(FALSE,Data!A1:B2,0)", number);
  const CellRange* none = number.cellReference();
  EXPECT_TRUE(!none || none->firstRow == 0);
  EXPECT_EQ(number.real(), 0.0);
}

}  // namespace
