// The information functions on the kinds the case table cannot reach: per-trial errors, the
// numbers of the derivative kinds, and the dependency pass.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_harness.h"
#include "interp/functions/information/information.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

class InformationKinds : public FormulaHarness {};

TEST_F(InformationKinds, PerTrialErrors) {
  context.mode = 5;
  TypedValue& v = Make();
  ASSERT_TRUE(v.ChangeKind(kKindTrialVector));
  auto& t = v.PayloadAs<TrialVector>();
  ASSERT_TRUE(t.Resize(3, &context));
  t.at(1) = 1, t.at(2) = NAN, t.at(3) = 3;
  for (auto f : {EvalIsErr, EvalIsError}) {
    TypedValue r(&context);
    r.Assign(f(v));
    ASSERT_EQ(r.kind(), kKindTrialVector);
    const auto& out = r.PayloadAs<TrialVector>();
    EXPECT_EQ(out.at(1), 0.0);
    EXPECT_EQ(out.at(2), 1.0);
    EXPECT_EQ(out.at(3), 0.0);
  }
  const TypedValue& na = EvalIsNA(v);
  EXPECT_EQ(na.kind(), kKindBoolean);
  EXPECT_EQ(na.real(), 0.0);
  EXPECT_EQ(EvalType(v).real(), 1.0);
}

TEST_F(InformationKinds, DerivativeValuesAreNumbersAndDependOnTheirVariables) {
  // A variable in the gradient kind is a number, as its plain value is: the model branches alike
  // in every mode.
  context.mode = kKindGradient;
  context.derivativeLength = 1;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(1, 2.0, 0, 10));
  EXPECT_EQ(EvalIsNumber(x).real(), 1.0);
  EXPECT_EQ(EvalType(x).real(), 1.0);
  EXPECT_EQ(EvalIsText(x).real(), 0.0);

  context.mode = 16;
  TypedValue& y = Make();
  ASSERT_TRUE(y.SetVariable(1, 2.0, 0, 10));
  const TypedValue& number = EvalIsNumber(y);
  ASSERT_EQ(number.kind(), kKindDependency);
  EXPECT_EQ(number.PayloadAs<DependencyClasses>().at(1), 4);
  const TypedValue& nonText = EvalIsNonText(y);
  EXPECT_EQ(nonText.kind(), kKindBoolean);
  EXPECT_EQ(nonText.real(), 1.0);
}

}  // namespace
