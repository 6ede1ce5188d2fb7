// The statistical functions that compute through the value arithmetic, on the derivative and
// per-trial kinds: gradients and Hessians against central differences of the plain value at random
// points, per-trial vectors against the plain value of each trial, and the per-trial domain checks
// that record error 42.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "kinds_harness.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;
using interp_test::Narrow;

// Runs the statistical functions on operands that are not plain numbers and checks the kind, the
// number and the recorded error that come back. One list of calls from Cases() feeds both the
// derivative test and the per-trial test, so an entry added there is covered twice. The other two
// tests set the shared context by hand: mode 5 with a trial count for the vanishing spreads, mode
// 16 with a derivative length for the dependency classes. They do so before they build operands,
// since a variable takes its kind from the mode, and they put mode 4 back at the end.
class StatisticsKinds : public interp_test::KindsHarness {};

using KindsCase = interp_test::KindsHarness::Case;
#define CASE KINDS_CASE

// The expressions use t, x, y and z, which this function does not declare: KINDS_CASE supplies
// them, so the same expression can run on operands of different kinds. Constants go in as Real
// values beside them, which also exercises operands of mixed kinds.
std::vector<KindsCase> Cases() {
  // FISHER is defined only between -1 and 1 and NEGBINOMDIST needs a probability, so x is scaled
  // first: the trial value 2.6 becomes 0.26 and 0.65. A new entry must stay inside its function's
  // domain at the points of both tests.
  return {
      CASE("AVERAGE(x,y,z)", t.Call(L"average", {&x, &y, &z})),
      CASE("VAR(x,y,z)", t.Call(L"var", {&x, &y, &z})),
      CASE("STDEV(x,y,z)", t.Call(L"stdev", {&x, &y, &z})),
      CASE("VARP(x,y,z,2)", t.Call(L"varp", {&x, &y, &z, &t.Real(2)})),
      CASE("STDEVP(x,y,z)", t.Call(L"stdevp", {&x, &y, &z})),
      CASE("STDEVA(x,y,z)", t.Call(L"stdeva", {&x, &y, &z})),
      CASE("DEVSQ(x,y,z)", t.Call(L"devsq", {&x, &y, &z})),
      CASE("AVEDEV(x,y,z)", t.Call(L"avedev", {&x, &y, &z})),
      CASE("GEOMEAN(x,y,z)", t.Call(L"geomean", {&x, &y, &z})),
      CASE("HARMEAN(x,y,z)", t.Call(L"harmean", {&x, &y, &z})),
      CASE("KURT(x,y,z,1.1)", t.Call(L"kurt", {&x, &y, &z, &t.Real(1.1)})),
      CASE("SKEW(x,y,z)", t.Call(L"skew", {&x, &y, &z})),
      CASE("MAX(x,y,z)", t.Call(L"max", {&x, &y, &z})),
      CASE("MIN(x,y,z)", t.Call(L"min", {&x, &y, &z})),
      CASE("CORREL({x;y;z},{1;2;4})",
           t.Call(L"correl", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("SLOPE({x;y;z},{1;2;4})",
           t.Call(L"slope", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("INTERCEPT({1;2;4},{x;y;z})",
           t.Call(L"intercept", {&t.Column({&t.Real(1), &t.Real(2), &t.Real(4)}), &t.Column({&x, &y, &z})})),
      CASE("FORECAST(x,{y;z;1},{1;2;4})",
           t.Call(L"forecast", {&x, &t.Column({&y, &z, &t.Real(1)}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("STEYX({x;y;z;1},{1;2;4;3})",
           t.Call(L"steyx",
                  {&t.Column({&x, &y, &z, &t.Real(1)}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4), &t.Real(3)})})),
      CASE("COVAR({x;y;z},{z;x;y})", t.Call(L"covar", {&t.Column({&x, &y, &z}), &t.Column({&z, &x, &y})})),
      CASE("RSQ({x;y;z},{1;2;4})",
           t.Call(L"rsq", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("EXPONDIST(x,y,TRUE)", t.Call(L"expondist", {&x, &y, &t.Real(1)})),
      CASE("EXPONDIST(x,y,FALSE)", t.Call(L"expondist", {&x, &y, &t.Real(0)})),
      CASE("FISHER(x/10)", t.Call(L"fisher", {&t.Make().Assign(DivValueReal(x, 10))})),
      CASE("FISHERINV(x-y)", t.Call(L"fisherinv", {&t.Make().Assign(SubValueValue(x, y))})),
      CASE("NEGBINOMDIST(3,2,x/4)",
           t.Call(L"negbinomdist", {&t.Real(3), &t.Real(2), &t.Make().Assign(DivValueReal(x, 4))})),
      CASE("POISSON(3,y,FALSE)", t.Call(L"poisson", {&t.Real(3), &y, &t.Real(0)})),
      CASE("POISSON(3,y,TRUE)", t.Call(L"poisson", {&t.Real(3), &y, &t.Real(1)})),
      CASE("WEIBULL(x,y,z,TRUE)", t.Call(L"weibull", {&x, &y, &z, &t.Real(1)})),
      CASE("WEIBULL(x,y,z,FALSE)", t.Call(L"weibull", {&x, &y, &z, &t.Real(0)})),
      CASE("LOGINV(0.3,x,y)", t.Call(L"loginv", {&t.Real(0.3), &x, &y})),
      CASE("STANDARDIZE(x,y,z)", t.Call(L"standardize", {&x, &y, &z})),
  };
}

TEST_F(StatisticsKinds, GradientsAndHessiansAgreeWithCentralDifferences) {
  ExpectDerivativesAgree(Cases(), 0.5, 3.0);
}

TEST_F(StatisticsKinds, PerTrialVectorsGiveEachTrialsPlainValue) {
  // Taken trial by trial, (x, y, z) is (0.7, 1.2, 2.5), (1.9, 0.8, 1.1) and (2.6, 2.2, 0.9). MAX
  // is therefore z, x, x and MIN is x, y, z, so choosing one argument for all trials would fail.
  ExpectTrialsAgree(Cases(), {0.7, 1.9, 2.6}, {1.2, 0.8, 2.2}, {2.5, 1.1, 0.9});
}

TEST_F(StatisticsKinds, AVanishingPerTrialSpreadRecordsError42) {
  context.trialCount = 3;
  context.mode = 5;
  struct Row {
    const wchar_t* name;
    // A selector as well as a count: 3 and 4 pass that many trial vectors, 0 passes a value, the
    // mean 1 and sd, and -1 passes WEIBULL's own list.
    int32_t arguments;  // 3: the three trial vectors; LOGINV takes (0.3, 1, sd)
    // The error value the call returns. It differs by function, while the code recorded in the
    // context is the same for all rows.
    double error;
  } rows[] = {{L"skew", 3, kErrorDiv0},
              {L"kurt", 4, kErrorDiv0},
              {L"loginv", 0, kErrorNum},
              {L"standardize", 0, kErrorNum},
              {L"weibull", -1, kErrorNum}};
  for (const Row& r : rows) {
    // Without this reset a row that recorded nothing would still pass on the code left by the row
    // before.
    ResetFirstError(&context);
    context.errorCount = 0;
    // Trial 2 holds equal values (no spread), a 0 standard deviation, a 0 for WEIBULL's x.
    TypedValue& a = Trials({1, 2, 3});
    // By trial, (a, b, c) is (1, 2, 4), (2, 2, 2) and (3, 5, 1): only the middle one has no
    // spread. KURT's fourth vector also holds 2 there.
    TypedValue& b = Trials({2, 2, 5});
    TypedValue& c = Trials({4, 2, 1});
    TypedValue& sd = Trials({1, 0, 2});
    const TypedValue* out = nullptr;
    if (r.arguments == 3)
      out = &Call(r.name, {&a, &b, &c});
    else if (r.arguments == 4)
      out = &Call(r.name, {&a, &b, &c, &Trials({3, 2, 0})});
    else if (r.arguments == 0)
      out = &Call(r.name, {r.name[0] == L'l' ? &Real(0.3) : &a, &Real(1), &sd});
    else
      out = &Call(r.name, {&Trials({1, 0, 2}), &Real(2), &Real(1), &Real(1)});
    // One bad trial out of three turns the whole result into a single error value, not a vector
    // with a hole in it.
    EXPECT_EQ(out->kind(), kKindError) << Narrow(r.name);
    EXPECT_EQ(out->real(), r.error) << Narrow(r.name);
    EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector) << Narrow(r.name);
  }
  context.mode = 4;
}

TEST_F(StatisticsKinds, DependencyClassesOfTheStructurePass) {
  // Two decision variables x and y in the dependency pass: the class each function gives them.
  context.mode = 16;
  context.derivativeLength = 2;
  struct Row {
    const wchar_t* name;
    // The class depends on which argument is a variable: STANDARDIZE is linear in x while the
    // deviation is 0.5, but smooth in both x and y once y is the deviation.
    std::vector<int> arguments;  // 1 x, 2 y, 0 the number 0.5
    int x, y;                    // the classes of x and y (0: not a kind-16 result)
  } rows[] = {
      {L"average", {1, 2}, kDependLinear, kDependLinear},
      {L"var", {1, 2}, kDependQuadratic, kDependQuadratic},
      {L"stdev", {1, 2}, kDependSmooth, kDependSmooth},
      {L"normsdist", {1}, kDependNonsmooth, kDependNone},
      {L"median", {1, 2, 0}, kDependNonsmooth, kDependNonsmooth},
      {L"expondist", {1, 2, 0}, kDependSmooth, kDependSmooth},
      {L"poisson", {0, 2, 0}, kDependNone, kDependSmooth},
      {L"poisson", {1, 2, 0}, kDependNonsmooth, kDependSmooth},
      {L"loginv", {1, 2, 0}, kDependNonsmooth, kDependSmooth},
      {L"standardize", {1, 0, 0}, kDependLinear, kDependNone},
      {L"standardize", {1, 0, 2}, kDependSmooth, kDependSmooth},
      {L"max", {1, 2}, kDependSmooth, kDependSmooth},
  };
  for (const Row& r : rows) {
    std::vector<const TypedValue*> arguments;
    for (int a : r.arguments) arguments.push_back(a == 0 ? &Real(0.5) : &Variable(a, 1.5));
    const TypedValue& out = Call(r.name, arguments);
    ASSERT_EQ(out.kind(), kKindDependency) << Narrow(r.name);
    const DependencyClasses& c = out.PayloadAs<DependencyClasses>();
    EXPECT_EQ(c.at(1), r.x) << Narrow(r.name) << " x";
    EXPECT_EQ(c.at(2), r.y) << Narrow(r.name) << " y";
  }
  // COUNT looks at kinds only: an Integer in every pass.
  const TypedValue& count = Call(L"count", {&Variable(1, 1.5), &Variable(2, 1.5)});
  // The count of two variables is 2 whatever their values are, so the result carries no dependency
  // classes even in mode 16.
  EXPECT_EQ(count.kind(), kKindInteger);
  EXPECT_EQ(count.real(), 2.0);
  context.mode = 4;
}

}  // namespace
