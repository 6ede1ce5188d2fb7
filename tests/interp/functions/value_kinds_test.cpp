// The math functions on the value kinds one by one: the edge cases of kinds (Booleans and
// Integers kept, intervals refused or restricted, derivative values with hand derivatives), the
// nonsmooth tolerance, random numbers, SUBTOTAL's marks, the criteria matcher, the model
// functions' shapes, and every implemented id called with every argument kind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "formula_harness.h"
#include "interp/functions/core/criteria.h"
#include "interp/functions/math/derived.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/affine_form.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_value.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"
#include "interp/values/value_text.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

// Checks the math functions kind by kind: a test builds operands with the fixture's makers, calls
// a function directly or by name through Call, then looks at the result's kind, its number or
// payload, and the error left in the context. That context is the shared state. Its mode decides
// what kind Variable produces, so mode and derivativeLength are set before operands are built, and
// Clear must run between checks that read the recorded error. Values made along the way are held
// by the fixture, so references to them can be used until the test ends.
class ValueKinds : public FormulaHarness {
 public:
  using FormulaHarness::Make;
  TypedValue& Real(double x) { return Make().SetReal(x); }
  // The number is still stored as a double; only the kind says Integer. That is why the tests
  // compare real() with 3.0 and check kind() separately.
  TypedValue& Int(double x) { return Make().SetScalar(kKindInteger, x); }
  TypedValue& IntervalOf(double lo, double hi) {
    TypedValue& v = Make();
    IntervalValue p;
    p.value = Interval{lo, hi};
    // EXPECT is used because googletest's ASSERT macros return without a value and so cannot stand
    // in a function that returns a reference.
    EXPECT_TRUE(v.SetPayload(kKindInterval, p));
    return v;
  }
  // Variable j of n in the context's current mode.
  TypedValue& Variable(int32_t j, double x) {
    TypedValue& v = Make();
    // j counts from 1, the same index at which the tests read the partial back, as in at(1). The
    // bounds are -10 and 10, so a test that needs other bounds calls SetVariable itself.
    EXPECT_TRUE(v.SetVariable(j, x, -10, 10));
    return v;
  }
  // Looks the name up for its id and dispatches by that id, so the catalogue is tested along with
  // the function. The 0 before the output is the call site; tests of simulation call sites use
  // CallWithTrials directly to pass 1.
  const TypedValue& Call(std::wstring_view name, std::vector<const TypedValue*> arguments) {
    FunctionInfo info;
    EXPECT_TRUE(library.Lookup(name, info));
    TypedValue& out = Make();
    library.CallWithTrials(info.id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
    return out;
  }
  // Both parts are needed: some checks read the first error code and others the count, and either
  // would otherwise carry over from an earlier call in the same test.
  void Clear() {
    ResetFirstError(&context);
    context.errorCount = 0;
  }
};

TEST_F(ValueKinds, PlainKindsAreKeptAndBooleansBecomeNumbers) {
  // A Boolean operand gives a number (an Integer), which compares as a number, as in the spreadsheet.
  EXPECT_EQ(EvalAbs(Make().SetBool(1)).kind(), kKindInteger);
  const TypedValue& abs = EvalAbs(Int(-3));
  EXPECT_EQ(abs.kind(), kKindInteger);
  EXPECT_EQ(abs.real(), 3.0);
  // The sign of a Real is still an Integer, because the result can only be -1, 0 or 1.
  const TypedValue& sign = EvalSign(Real(-2.5));
  EXPECT_EQ(sign.kind(), kKindInteger);
  EXPECT_EQ(sign.real(), -1.0);
  // Two Integers keep the Integer kind (2^3 = 8), while a Real exponent gives a Real even when the
  // base is an Integer.
  EXPECT_EQ(EvalPower(Int(2), Int(3)).kind(), kKindInteger);
  EXPECT_EQ(EvalPower(Int(2), Real(0.5)).kind(), kKindReal);
  EXPECT_EQ(Square(Int(7)).kind(), kKindInteger);
  const TypedValue& t = EvalPower(Make().SetBool(1), Make().SetBool(1));
  EXPECT_EQ(t.kind(), kKindInteger);
  EXPECT_EQ(t.real(), 1.0);
  EXPECT_EQ(Square(Make().SetBool(1)).kind(), kKindInteger);
  // 1e200 squared would be 1e400, beyond the largest double of about 1.8e308, so the result has to
  // be turned from infinity into an error value.
  const TypedValue& overflow = Square(Real(1e200));  // x^2 overflows to #NUM!, as in the spreadsheet
  EXPECT_EQ(overflow.kind(), kKindError);
  EXPECT_EQ(overflow.real(), kErrorNum);
  // 0 is the edge of the domain and belongs to it: the root is a plain Real 0, not an error.
  const TypedValue& sqrt0 = EvalSqrt(Real(0));
  EXPECT_EQ(sqrt0.kind(), kKindReal);
  EXPECT_EQ(sqrt0.real(), 0.0);
  // A date text is the logarithm of its serial number.
  const TypedValue& lnDate = EvalLn(Make().SetString(L"2020-01-02"));
  // Serial 43831 is the first of January 2020, so the day after is 43832 and the logarithm is
  // about 10.688.
  EXPECT_NEAR(lnDate.real(), std::log(43832.0), 1e-12);
  // ResizeRange returns a bool, so the range just made is fetched again as the last kept value. A
  // range of two cells is no operand for a scalar function and gives #VALUE!.
  const TypedValue& range = EvalExp(Make().ResizeRange(1, 2) ? *keep.back() : Make());
  EXPECT_EQ(range.real(), kErrorValue);
}

TEST_F(ValueKinds, IntervalDomainsAndPowers) {
  Clear();
  // No point of [-2, -1] has a logarithm, so the error is recorded, yet the result keeps the
  // Interval kind.
  const TypedValue& outside = EvalLn(IntervalOf(-2, -1));
  EXPECT_EQ(context.firstErrorCode, kInterpUnfeasibleArgument);
  ASSERT_EQ(outside.kind(), kKindInterval);
  EXPECT_EQ(outside.PayloadAs<IntervalValue>().value.lower, -2.0) << "the argument itself comes back";
  Clear();
  // [-1, 2] reaches below 0, but part of it lies in the domain. That part alone counts: no error
  // is recorded, and the upper bound must still cover ln 2.
  const TypedValue& partly = EvalLn(IntervalOf(-1, 2));
  EXPECT_EQ(context.errorCount, 0);
  ASSERT_EQ(partly.kind(), kKindInterval);
  EXPECT_GE(partly.PayloadAs<IntervalValue>().value.upper, std::log(2.0));

  // The ends square to 4 and 9, but 0 lies between them, so the lower bound is 0. Multiplying the
  // interval by itself would give -6 instead.
  const TypedValue& squared = EvalPower(IntervalOf(-2, 3), Int(2));
  ASSERT_EQ(squared.kind(), kKindInterval);
  EXPECT_EQ(squared.PayloadAs<IntervalValue>().value.lower, 0.0) << "the integer rule";
  EXPECT_GE(squared.PayloadAs<IntervalValue>().value.upper, 9.0);
  // The upper bound may be rounded outward but not by much: at least 9, and less than one part in
  // ten million above it.
  EXPECT_LT(squared.PayloadAs<IntervalValue>().value.upper, 9.0 * (1 + 1e-7));
  const TypedValue& real = EvalPower(IntervalOf(1, 4), Real(0.5));
  ASSERT_EQ(real.kind(), kKindInterval);
  // Bounds are compared with inequalities because an enclosure may be wider than the exact [1, 2]
  // but must not be narrower.
  EXPECT_LE(real.PayloadAs<IntervalValue>().value.lower, 1.0);
  EXPECT_GE(real.PayloadAs<IntervalValue>().value.upper, 2.0);
  Clear();
  EvalAcos(IntervalOf(1.5, 2));
  EXPECT_EQ(context.firstErrorCode, kInterpUnfeasibleArgument);
  Clear();
  // The first argument is x, as in the spreadsheet's ATAN2. Here x runs from -1 to 1 and holds 0,
  // where y/x is undefined; the result itself is not looked at.
  EvalAtan2(IntervalOf(-1, 1), Real(1));
  EXPECT_EQ(context.firstErrorCode, kInterpDivisionByZero) << "x holding 0";
}

TEST_F(ValueKinds, AffineFormsTakeTheirOwnOperations) {
  // The box [0.2, 0.4] lies inside every domain used below: above 0 for SQRT, and between 0 and 1
  // for LX.
  const std::vector<Interval> boxes = {Interval{0.2, 0.4}};
  // The context is prepared with the boxes first; the form is then sized for one variable and
  // bound to variable 1 with the same interval.
  ASSERT_TRUE(PrepareAffineForms(&context, boxes));
  AffineForm form(&context);
  ASSERT_TRUE(form.Resize(1, &context));
  form.SetVariable(1, boxes[0]);
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetPayload(kKindAffineForm, form));
  struct Case {
    const char* name;
    // The lambdas spell out a reference as their return type. Without it they would return a copy,
    // and the reference this std::function hands back would dangle.
    std::function<const TypedValue&()> call;
    std::function<double(double)> f;
  } cases[] = {
      {"EXP", [&]() -> const TypedValue& { return Call(L"exp", {&x}); }, [](double t) { return std::exp(t); }},
      {"SQRT", [&]() -> const TypedValue& { return Call(L"sqrt", {&x}); }, [](double t) { return std::sqrt(t); }},
      {"POWER(x,3)",
       [&]() -> const TypedValue& {
         return Call(L"power", {&x, &Int(3)});
       },
       [](double t) { return t * t * t; }},
      {"POWER(x,0.5)",
       [&]() -> const TypedValue& {
         return Call(L"power", {&x, &Real(0.5)});
       },
       [](double t) { return std::sqrt(t); }},
      {"SUMSQ(x)", [&]() -> const TypedValue& { return Call(L"sumsq", {&x}); }, [](double t) { return t * t; }},
      {"GEXP(x,2,1,3)",
       [&]() -> const TypedValue& {
         // GEXP(x,a,b,c) is checked as (e^(ax) + b)c: at x = 0.2 that is (1.4918 + 1) * 3, about
         // 7.475.
         return Call(L"gexp", {&x, &Int(2), &Int(1), &Int(3)});
       },
       [](double t) { return (std::exp(2 * t) + 1) * 3; }},
      {"LX(x)", [&]() -> const TypedValue& { return Call(L"lx", {&x}); },
       [](double t) { return std::log(t / (1 - t)); }},
      {"POLY3(x,1,-2,0.5,4)",
       [&]() -> const TypedValue& {
         // The coefficients run from the constant term up: at x = 0.2 the value is 1 - 0.4 + 0.02
         // + 0.032 = 0.652.
         return Call(L"poly3", {&x, &Int(1), &Int(-2), &Real(0.5), &Int(4)});
       },
       [](double t) { return 1 - 2 * t + 0.5 * t * t + 4 * t * t * t; }},
  };
  for (const Case& c : cases) {
    const TypedValue& r = c.call();
    // The kind must stay affine. A function that fell back to a plain interval could still enclose
    // the samples, so the bounds alone would not show it.
    ASSERT_EQ(r.kind(), kKindAffineForm) << c.name << " " << interp_test::ShowValue(r) << " error "
                                         << int(context.firstErrorCode);
    const Interval enclosure = r.PayloadAs<AffineForm>().Enclosure(true);
    // 21 points from 0.2 to 0.4, both ends included. The true value at each must lie in the
    // enclosure, with a relative slack of 1e-14 for rounding in the reference formula. How tight
    // the enclosure is goes unchecked.
    for (int k = 0; k <= 20; ++k) {
      const double t = 0.2 + 0.01 * k, v = c.f(t);
      EXPECT_LE(enclosure.lower, v + 1e-14 * std::fabs(v)) << c.name << " at " << t;
      EXPECT_GE(enclosure.upper, v - 1e-14 * std::fabs(v)) << c.name << " at " << t;
    }
  }
  Clear();
  AffineForm negative(&context);
  ASSERT_TRUE(negative.Resize(1, &context));
  // This form is set from an interval, not as a variable. All of [-3, -2] is below 0, so LN
  // records the same error as it does for a plain interval.
  negative.SetInterval(Interval{-3, -2});
  TypedValue& below = Make();
  ASSERT_TRUE(below.SetPayload(kKindAffineForm, negative));
  EvalLn(below);
  EXPECT_EQ(context.firstErrorCode, kInterpUnfeasibleArgument) << "every point outside the domain";
}

TEST_F(ValueKinds, IntervalDerivativeKindsEncloseValuesAndPartials) {
  // f = EXP(x) + POWER(y,2) + SQRT(x) + ATAN2(x,y) over x in [1, 2], y in [3, 4], in the interval
  // gradient and interval Hessian kinds: the value and the partials enclose sampled ones.
  context.derivativeLength = 2;
  // std::atan2 takes y first while the spreadsheet's ATAN2 takes x first, hence the swapped
  // arguments here and the term -y/(x^2 + y^2) in fx.
  auto f = [](double x, double y) { return std::exp(x) + y * y + std::sqrt(x) + std::atan2(y, x); };
  auto fx = [](double x, double y) { return std::exp(x) + 0.5 / std::sqrt(x) - y / (x * x + y * y); };
  auto fy = [](double x, double y) { return 2 * y + x / (x * x + y * y); };
  // The same constant serves as the context's mode and as the kind the result must have.
  for (int32_t mode : {kKindIntervalGradient, kKindIntervalHessian}) {
    context.mode = mode;
    TypedValue& x = Make();
    TypedValue& y = Make();
    ASSERT_TRUE(x.SetVariable(1, 1.5, 1, 2));
    ASSERT_TRUE(y.SetVariable(2, 3.5, 3, 4));
    TypedValue& r = Make();
    r.Assign(Call(L"exp", {&x}));
    // The sum is built term by term in r, so the product, root and arctangent rules all add into
    // one value and one pair of partials. A kind lost in any term would show in the check after
    // the sum.
    r.Assign(AddValueValue(r, Call(L"power", {&y, &Int(2)})));
    r.Assign(AddValueValue(r, Call(L"sqrt", {&x})));
    r.Assign(AddValueValue(r, Call(L"atan2", {&x, &y})));
    ASSERT_EQ(r.kind(), mode) << interp_test::ShowValue(r);
    Interval value, dx, dy;
    if (mode == kKindIntervalGradient) {
      // Index 1 is x and index 2 is y, matching the numbers given to SetVariable; slot 0 is not
      // read.
      const auto& g = r.PayloadAs<IntervalGradientValue>();
      value = g.value, dx = g.gradient[1], dy = g.gradient[2];
    } else {
      const auto& h = r.PayloadAs<IntervalHessianValue>();
      value = h.value, dx = h.gradient[1], dy = h.gradient[2];
    }
    // The samples include the four corners of the box. At (1, 3) the value is about 13.967, df/dx
    // is 2.718 + 0.5 - 0.3 = 2.918 and df/dy is 6 + 0.1 = 6.1; the enclosures must hold all three.
    for (double a : {1.0, 1.25, 1.5, 2.0})
      for (double b : {3.0, 3.5, 4.0}) {
        EXPECT_LE(value.lower, f(a, b) + 1e-12) << mode;
        EXPECT_GE(value.upper, f(a, b) - 1e-12) << mode;
        EXPECT_LE(dx.lower, fx(a, b) + 1e-12) << mode;
        EXPECT_GE(dx.upper, fx(a, b) - 1e-12) << mode;
        EXPECT_LE(dy.lower, fy(a, b) + 1e-12) << mode;
        EXPECT_GE(dy.upper, fy(a, b) - 1e-12) << mode;
      }
  }
}

TEST_F(ValueKinds, Atan2AtZeroCarriesItsDerivatives) {
  // Gradient and Hessian kinds at x = 0 with y = 2: atan2 = pi/2, d/dx = -y/(x^2+y^2) = -1/2,
  // d/dy = x/(x^2+y^2) = 0, d2/dx2 = 2xy/(x^2+y^2)^2 = 0, d2/dxdy = (y^2-x^2)/(x^2+y^2)^2 = 1/4.
  context.derivativeLength = 2;
  for (int32_t mode : {6, 8}) {
    context.mode = mode;
    const TypedValue& x = Variable(1, 0.0);
    const TypedValue& y = Variable(2, 2.0);
    // At x = 0 the quotient y/x does not exist, so a derivative rule built on it would fail here;
    // the partials have to come from x^2 + y^2, which is 4.
    TypedValue& r = Make();
    r.Assign(EvalAtan2(x, y));
    ASSERT_EQ(r.kind(), mode) << mode;
    if (mode == 6) {
      const auto& g = r.PayloadAs<GradientValue>();
      EXPECT_NEAR(g.value, kPi / 2, 1e-15);
      EXPECT_NEAR(g.at(1), -0.5, 1e-15);
      EXPECT_NEAR(g.at(2), 0.0, 1e-15);
    } else {
      const auto& h = r.PayloadAs<HessianValue>();
      EXPECT_NEAR(h.value, kPi / 2, 1e-15);
      EXPECT_NEAR(h.gradient[1], -0.5, 1e-15);
      EXPECT_NEAR(h.H(1, 1), 0.0, 1e-15);
      // The mixed partial is (4 - 0)/16 = 0.25. It is the one second derivative that is not 0
      // here, so it shows that the Hessian is really filled in.
      EXPECT_NEAR(h.H(1, 2), 0.25, 1e-15);
      EXPECT_NEAR(h.H(2, 2), 0.0, 1e-15);
    }
    // Off the axis the general rule gives the same partials as the formula.
    const TypedValue& x2 = Variable(1, -1.0);
    const TypedValue& y2 = Variable(2, -1.0);
    TypedValue& q = Make();
    q.Assign(EvalAtan2(x2, y2));
    // The point (-1, -1) lies in the third quadrant, so the angle is -3pi/4. The arctangent of y/x
    // = 1 alone would give pi/4.
    const double value = mode == 6 ? q.PayloadAs<GradientValue>().value : q.PayloadAs<HessianValue>().value;
    EXPECT_NEAR(value, -3 * kPi / 4, 1e-15);
  }
  context.mode = 4;
  // A plain number at x = 0 with a negative y takes the lower half of the axis: -pi/2.
  EXPECT_NEAR(EvalAtan2(Real(0), Real(-3)).real(), -kPi / 2, 1e-15);
}

TEST_F(ValueKinds, ForwardReverseAndSecondOrderGradientsAgree) {
  // Each formula of two variables in modes 6 (gradient), 7 (adjoint entries and a reverse sweep)
  // and 8 (Hessian): the three gradients agree with each other and with central differences of
  // the plain value (mode 4).
  using Formula = std::function<const TypedValue&(ValueKinds&, const TypedValue&, const TypedValue&)>;
  // Builds a column of cells, assigning each operand into its own element, so derivative values
  // can be passed where a function expects a range.
  auto range = [](ValueKinds& t, std::vector<const TypedValue*> cells) -> TypedValue& {
    TypedValue& r = t.Make();
    EXPECT_TRUE(r.ResizeRange(static_cast<int32_t>(cells.size()), 1));
    for (size_t i = 0; i < cells.size(); ++i) r.Element(static_cast<int32_t>(i), 0).Assign(*cells[i]);
    return r;
  };
  // A formula receives the fixture and two operands and makes no assumption about their kind, so
  // the same body runs in modes 4, 6, 7 and 8.
  const std::vector<std::pair<std::string, Formula>> formulas = {
      {"EXP(x)*LN(y)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& e = t.Make();
         e.Assign(t.Call(L"exp", {&x}));
         return MulValueValue(e, t.Call(L"ln", {&y}));
       }},
      {"POWER(x,y)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         return t.Call(L"power", {&x, &y});
       }},
      {"ATAN2(x,y)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         return t.Call(L"atan2", {&x, &y});
       }},
      {"LOG(y,x+2)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& b = t.Make();
         // The base x + 2 is 2.4 at the test point: positive and away from 1, where the
         // logarithm's base would fail. The base is a variable too, so LOG must differentiate
         // through both arguments.
         b.Assign(AddValueReal(x, 2));
         return t.Call(L"log", {&y, &b});
       }},
      {"ACOSH(y)+ASINH(x)+ATANH(x)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& a = t.Make();
         a.Assign(t.Call(L"acosh", {&y}));
         a.Assign(AddValueValue(a, t.Call(L"asinh", {&x})));
         return AddValueValue(a, t.Call(L"atanh", {&x}));
       }},
      {"SUMPRODUCT({x;y},{y;x})+SUMSQ(x,y)",
       [&](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& a = t.Make();
         // SUMPRODUCT gives 2xy and SUMSQ adds x^2 + y^2, so the whole is (x + y)^2: 4.41 at the
         // test point, with both partials 4.2. Each variable occurs several times, so its
         // contributions have to accumulate.
         a.Assign(t.Call(L"sumproduct", {&range(t, {&x, &y}), &range(t, {&y, &x})}));
         return AddValueValue(a, t.Call(L"sumsq", {&x, &y}));
       }},
      {"GEXP(x,2,1,3)*LX(x)+POLY3(y,1,-2,0.5,0.25)",
       [](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& a = t.Make();
         a.Assign(t.Call(L"gexp", {&x, &t.Real(2), &t.Real(1), &t.Real(3)}));
         a.Assign(MulValueValue(a, t.Call(L"lx", {&x})));
         return AddValueValue(a, t.Call(L"poly3", {&y, &t.Real(1), &t.Real(-2), &t.Real(0.5), &t.Real(0.25)}));
       }},
      // x and y in A1:A2, c in B1:B2 and Q in C1:D2: the function reads references only.
      {"QUADPRODUCT(A1:A2,B1:B2,C1:D2)",
       [&](ValueKinds& t, const TypedValue& x, const TypedValue& y) -> const TypedValue& {
         TypedValue& q = t.Make();
         EXPECT_TRUE(q.ResizeRange(2, 2));
         q.Element(0, 0).SetReal(2), q.Element(0, 1).SetReal(1), q.Element(1, 0).SetReal(1), q.Element(1, 1).SetReal(3);
         // The range gets a cell reference because QUADPRODUCT refuses values without one. The
         // last four numbers are first row, first column, last row and last column: 1, 3, 2, 4 is
         // C1:D2.
         q.SetCellReference(CellRange{0, 1, 1, 3, 2, 4});
         TypedValue& v = range(t, {&x, &y});
         v.SetCellReference(CellRange{0, 1, 1, 1, 2, 1});
         TypedValue& c = range(t, {&t.Real(1), &t.Real(2)});
         c.SetCellReference(CellRange{0, 1, 1, 2, 2, 2});
         // With c = (1, 2) the linear part is 0.4 + 3.4 = 3.8 and the quadratic part 0.32 + 1.36 +
         // 8.67 = 10.35, so the value is 14.15. The gradient c + 2Qx is (6, 13).
         return t.Call(L"quadproduct", {&v, &c, &q});
       }},
  };
  // The point suits all formulas: ATANH needs x between -1 and 1, LX needs it between 0 and 1, and
  // ACOSH needs y of at least 1.
  const double px = 0.4, py = 1.7;
  context.derivativeLength = 2;
  for (const auto& [name, f] : formulas) {
    // Sets mode 4 and makes fresh variables on each call. It leaves the mode changed, so it is
    // called only after the results of modes 6, 8 and 7 have been stored.
    auto plain = [&](double x, double y) {
      context.mode = 4;
      TypedValue& vx = Variable(1, x);
      TypedValue& vy = Variable(2, y);
      return f(*this, vx, vy).real();
    };
    context.mode = 6;
    TypedValue& g = Make();
    g.Assign(f(*this, Variable(1, px), Variable(2, py)));
    ASSERT_EQ(g.kind(), kKindGradient) << name;
    context.mode = 8;
    TypedValue& h = Make();
    h.Assign(f(*this, Variable(1, px), Variable(2, py)));
    ASSERT_EQ(h.kind(), kKindHessian) << name;
    context.mode = 7;
    // The capacity is set before the tape is allocated, and the length goes back to 0 so that each
    // formula records its entries on an empty tape and not behind those of the one before.
    Derivatives(&context).tapeCapacity = 2000;
    ASSERT_TRUE(AllocateAdjointTape(&context));
    context.tapeLength = 0;
    TypedValue& a = Make();
    a.Assign(f(*this, Variable(1, px), Variable(2, py)));
    ASSERT_EQ(a.kind(), kKindAdjoint) << name;
    std::vector<double> reverse(2, 0.0);
    const AdjointEntry& top = a.PayloadAs<AdjointEntry>();
    // The sweep runs only when the result has an entry with a positive own index; otherwise the
    // reverse gradient stays at the zeros it was filled with.
    if (top.own > 0) {
      ASSERT_TRUE(AdjointSweep(reverse, true, false, &context)) << name;
    }
    const double v = plain(px, py);
    EXPECT_NEAR(g.PayloadAs<GradientValue>().value, v, 1e-13 * std::max(1.0, std::fabs(v))) << name;
    EXPECT_NEAR(top.value, v, 1e-13 * std::max(1.0, std::fabs(v))) << name;
    for (int32_t j = 1; j <= 2; ++j) {
      // A central difference with step 1e-6 has a truncation error near 1e-12 and a rounding error
      // near 1e-10, well inside the tolerance of 1e-6. The three computed gradients are compared
      // with each other far more strictly, at 1e-12.
      const double step = 1e-6;
      const double fd = j == 1 ? (plain(px + step, py) - plain(px - step, py)) / (2 * step)
                               : (plain(px, py + step) - plain(px, py - step)) / (2 * step);
      const double forward = g.PayloadAs<GradientValue>().at(j);
      EXPECT_NEAR(forward, fd, 1e-6 * std::max(1.0, std::fabs(fd))) << name << " d/dx" << j;
      EXPECT_NEAR(h.PayloadAs<HessianValue>().gradient[j], forward, 1e-12 * std::max(1.0, std::fabs(forward))) << name;
      // The swept gradient is a plain vector counted from 0, while the other two count variables
      // from 1, hence j - 1.
      EXPECT_NEAR(reverse[static_cast<size_t>(j) - 1], forward, 1e-12 * std::max(1.0, std::fabs(forward))) << name;
    }
  }
}

TEST_F(ValueKinds, NonsmoothToleranceOfAbsAndSign) {
  context.derivativeLength = 1;
  context.mode = 6;
  const TypedValue& x = Variable(1, -2.0);
  context.nonsmoothComparisonsAllowed = 0;
  Clear();
  // The refusal does not depend on the point: -2 is far from the kink at 0, yet ABS of a variable
  // is an error while nonsmooth comparisons are not allowed.
  EXPECT_EQ(EvalAbs(x).real(), kErrorValue);
  EXPECT_EQ(context.firstErrorCode, kInterpNonsmoothSpecial);
  context.nonsmoothComparisonsAllowed = 1;
  Clear();
  const TypedValue& abs = EvalAbs(x);
  ASSERT_EQ(abs.kind(), kKindGradient);
  // Once allowed, ABS takes the slope of the side the value is on: -1 for -2.
  EXPECT_EQ(abs.PayloadAs<GradientValue>().at(1), -1.0);
  // Per-trial vectors: SQRT of a negative trial is computed without an error.
  context.mode = 5;
  Clear();
  TypedValue& trials = Make();
  // The kind must be changed before the payload is read as a TrialVector, and the vector sized
  // before its trials, counted from 1, are written.
  ASSERT_TRUE(trials.ChangeKind(kKindTrialVector));
  ASSERT_TRUE(trials.PayloadAs<TrialVector>().Resize(2, &context));
  trials.PayloadAs<TrialVector>().at(1) = 4;
  trials.PayloadAs<TrialVector>().at(2) = -1;
  const TypedValue& roots = EvalSqrt(trials);
  ASSERT_EQ(roots.kind(), kKindTrialVector);
  EXPECT_EQ(roots.PayloadAs<TrialVector>().at(1), 2.0);
  // A negative trial becomes NaN in its own slot and the other trial keeps its root of 2; the call
  // as a whole does not fail.
  EXPECT_TRUE(std::isnan(roots.PayloadAs<TrialVector>().at(2)));
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(ValueKinds, RandomNumbers) {
  DistributionSampler sampler;
  // The fixed seed makes the draws the same on each run, so the statistical check on the mean
  // cannot fail by chance from one run to the next.
  sampler.Reset(12345, Mrg32k3a, 0);
  library.sampler = &sampler;
  for (int i = 0; i < 200; ++i) {
    const double u = Call(L"rand", {}).real();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    const double d = Call(L"randbetween", {&Int(1), &Int(6)}).real();
    EXPECT_TRUE(d >= 1 && d <= 6 && d == std::floor(d)) << d;
    // Bounds need not be whole: between 1.5 and 3.5 only 2 and 3 qualify, so the bottom is rounded
    // up and the top down.
    const double h = Call(L"randbetween", {&Real(1.5), &Real(3.5)}).real();
    EXPECT_TRUE(h == 2 || h == 3) << h;
  }
  // Equal bounds give that number; a bottom above the top, bounds with no whole number between
  // them, and bounds no integer holds are #NUM!; a text that is no number is #VALUE!.
  EXPECT_EQ(Call(L"randbetween", {&Int(5), &Int(5)}).real(), 5.0);
  EXPECT_EQ(Call(L"randbetween", {&Int(6), &Int(1)}).real(), kErrorNum);
  EXPECT_EQ(Call(L"randbetween", {&Real(1.2), &Real(1.8)}).real(), kErrorNum);
  EXPECT_EQ(Call(L"randbetween", {&Real(kNotANumber), &Int(3)}).real(), kErrorNum);
  EXPECT_EQ(Call(L"randbetween", {&Real(-kPlusInfinity), &Int(3)}).real(), kErrorNum);
  EXPECT_EQ(Call(L"randbetween", {&Make().SetString(L"a"), &Int(6)}).real(), kErrorValue);
  // A text that reads as a number is converted, and equal bounds make the result certain without
  // knowing the draw.
  EXPECT_EQ(Call(L"randbetween", {&Make().SetString(L"2"), &Int(2)}).real(), 2.0);

  // A simulation of 1000 trials: one draw per trial; a prepared buffer gives its numbers.
  context.mode = 5;
  context.trialCount = 1000;
  const TypedValue& draws = Call(L"rand", {});
  ASSERT_EQ(draws.kind(), kKindTrialVector);
  ASSERT_EQ(draws.PayloadAs<TrialVector>().count(), 1000);
  double mean = 0;
  for (int32_t t = 1; t <= 1000; ++t) mean += draws.PayloadAs<TrialVector>().at(t) / 1000;
  // The mean of 1000 uniform draws has a standard deviation of about 0.009, so 0.05 leaves more
  // than five of them.
  EXPECT_NEAR(mean, 0.5, 0.05);

  UncertaintyModel model;
  // The order matters: the entry and the function count come before the index, and the trial
  // tables before a buffer can be fetched from them.
  model.AddEntry(1, nullptr);
  model.functionCount = 1;
  ASSERT_TRUE(model.BuildIndex());
  model.trialCount = 3;
  ASSERT_TRUE(model.AllocateTrialTables(3));
  double* buffer = model.GetTrialBuffer(1);
  ASSERT_NE(buffer, nullptr);
  // Trials are stored from slot 1, so slots 1 to 3 are written for three trials.
  buffer[1] = 0.1, buffer[2] = 0.5, buffer[3] = 0.9;
  library.uncertainty = &model;
  context.trialCount = 3;
  TypedValue& out = Make();
  // The fourth argument is 1, the index of the entry added above. The result must repeat the
  // buffer's numbers rather than draw from the sampler, which is still attached.
  library.CallWithTrials(kFnRand, 0, nullptr, 1, out);
  ASSERT_EQ(out.kind(), kKindTrialVector);
  EXPECT_EQ(out.PayloadAs<TrialVector>().at(2), 0.5);
  TypedValue& bottom = Make();
  ASSERT_TRUE(bottom.ChangeKind(kKindTrialVector));
  ASSERT_TRUE(bottom.PayloadAs<TrialVector>().Resize(3, &context));
  for (int32_t t = 1; t <= 3; ++t) bottom.PayloadAs<TrialVector>().at(t) = 10 * t;
  // The same vector is both bottom and top, so each trial has one possible result: 10, 20 and 30.
  // That makes a random function checkable exactly.
  const TypedValue* bounds[] = {&bottom, &bottom};
  library.CallWithTrials(kFnRandBetween, 2, bounds, 1, out);
  ASSERT_EQ(out.kind(), kKindTrialVector);
  EXPECT_EQ(out.PayloadAs<TrialVector>().at(3), 30.0) << "trial i takes bottom's trial i";

  // The structure pass of a simulation model registers the call site.
  context.mode = 16;
  // Mode 16 alone asks for dependency classes; this flag is set as well so that the call is also
  // entered in the model under index 1.
  library.dependencyPass = true;
  library.CallWithTrials(kFnRand, 0, nullptr, 1, out);
  EXPECT_EQ(out.kind(), kKindDependency);
  EXPECT_EQ(model.GetEntry(1)->code, 51);
}

TEST_F(ValueKinds, RomanIsWrittenByTheSpreadsheet) {
  const TypedValue& r = Call(L"roman", {&Int(1999)});
  ASSERT_EQ(r.kind(), kKindString);
  EXPECT_EQ(r.text(), L"MCMXCIX");
  EXPECT_EQ(host.worksheetCalls, 1);
  // A form of 5 is above the highest the spreadsheet accepts, 4, and NaN is no number to write.
  // Both are turned down here, before the host is asked.
  EXPECT_EQ(Call(L"roman", {&Int(10), &Int(5)}).real(), kErrorValue);
  EXPECT_EQ(Call(L"roman", {&Real(kNotANumber)}).real(), kErrorValue);
  EXPECT_EQ(host.worksheetCalls, 1) << "refused arguments never reach the spreadsheet";
  // TRUE as the form selects the classic style, the same as leaving it out: 499 is CDXCIX.
  EXPECT_EQ(Call(L"roman", {&Int(499), &Make().SetBool(1)}).text(), L"CDXCIX");
}

TEST_F(ValueKinds, SubtotalLeavesOutNestedSubtotals) {
  SetCell("A1", "1.0");
  SetCell("A2", "=SUBTOTAL(9,A1)");
  SetCell("A3", "3.0");
  SetCell("A4", "\"Subtotal\"");
  SetCell("B1", "2.0");
  SetCell("B2", "=SUBTOTAL(9,B1)*10");
  TypedValue out(&context);
  Evaluate(L"SUBTOTAL(9,Data!A1:A3)", out);
  // A2 holds 1 from its own SUBTOTAL. Leaving it out gives 1 + 3 = 4; counting it would give 5.
  EXPECT_EQ(out.real(), 4.0);
  Evaluate(L"SUBTOTAL(109,Data!A1:A3)", out);
  EXPECT_EQ(out.real(), 4.0);
  Evaluate(L"SUBTOTAL(6,Data!A1:A3)", out);
  EXPECT_EQ(out.real(), 3.0);
  Evaluate(L"SUBTOTAL(9,Data!A1:A4,Data!B1:B2)", out);
  // B2 evaluates to 20 but its formula contains a SUBTOTAL call, so it is left out although it
  // also multiplies. What remains is 1 + 3 + 2 = 6.
  EXPECT_EQ(out.real(), 6.0) << "a constant text holding subtotal is marked too";
  EXPECT_TRUE(interp_test::SameValue(out, StandIn(L"SUBTOTAL(9,Data!A1:A4,Data!B1:B2)")));
  // The statistical aggregates leave the marked cell out too.
  Evaluate(L"SUBTOTAL(1,Data!A1:A3)", out);
  // The average of 1 and 3 is 2; with the nested subtotal it would be 5/3.
  EXPECT_EQ(out.real(), 2.0);
  Evaluate(L"SUBTOTAL(102,Data!A1:A3)", out);
  EXPECT_EQ(out.real(), 2.0);
}

TEST_F(ValueKinds, CriteriaEdgeCases) {
  struct Case {
    TypedValue* value;
    // A criterion text may start with an operator; without one it asks for equality. On texts, *
    // and ? are wildcards, a tilde makes the next one literal, and letter case is ignored.
    const wchar_t* criterion;
    bool meets;
  } cases[] = {
      {&Make().SetString(L"Apple"), L"ap*", true},
      {&Make().SetString(L"Apple"), L"a?ple", true},
      {&Make().SetString(L"Apple"), L"*le", true},
      {&Make().SetString(L"Apple"), L"*", true},
      {&Make().SetString(L"Apple"), L"apple*", true},
      {&Make().SetString(L"Apple"), L"banana", false},
      {&Real(5), L">4", true},
      {&Real(5), L">=5", true},
      {&Real(5), L"<>abc", true},
      {&Real(5), L"=5.0", true},
      {&Real(5), L"<5", false},
      {&Real(5), L"<>5", false},
      {&Real(5), L"5x", false},
      {&Make().SetString(L"b"), L"<c", true},
      {&Make().SetString(L"B"), L"=b", true},
      {&Make(), L"", true},
      {&Make().SetString(L"x"), L"0", false},
      {&Make().SetError(kSheetErrorNA), L"=1", false},
      {&Make().SetString(L"a*c"), L"a~*c", true},
      {&Make().SetString(L"abc"), L"a~*c", false},
      {&Make().SetBool(1), L"TRUE", true},
      {&Make().SetBool(1), L"1", false},
  };
  for (const Case& c : cases) {
    TypedValue& criterion = Make().SetString(c.criterion);
    EXPECT_EQ(MatchCriterion(*c.value, criterion), c.meets)
        << interp_test::Narrow(c.criterion) << " against " << interp_test::ShowValue(*c.value);
  }
  // An empty cell is not taken as 0 when the criterion is a number, although it does meet the
  // empty text in the table above.
  EXPECT_TRUE(MatchCriterion(Make(), Real(0)) == false) << "a number criterion meets numbers only";
  EXPECT_TRUE(MatchCriterion(Make().SetError(kSheetErrorNA), Make().SetError(kSheetErrorNA)));
  EXPECT_TRUE(MatchCriterion(Make().SetBool(1), Real(1)) == false);
  // The result is an order, not just a match: d sorts after c, so 1; ab ends before abc, so -1;
  // and 0 means the pattern fits.
  EXPECT_EQ(MatchWildcard(L"abd", L"abc"), 1);
  EXPECT_EQ(MatchWildcard(L"ab", L"abc"), -1);
  EXPECT_EQ(MatchWildcard(L"ABC", L"a*"), 0);
}

// With derivatives, a value stands for its number wherever a criterion or a text is read: SUMIF
// over variables sums those that meet the criterion with their derivatives (the sum of 1, -2 and 3
// over ">0" is 4 with gradient (1, 0, 1)), COUNTIF counts them, a variable criterion is its number,
// and a variable joined into a text is its number's text.
TEST_F(ValueKinds, CriteriaAndTextsReadDerivativeValuesByTheirNumbers) {
  context.derivativeLength = 3;
  context.mode = 6;
  const double at[] = {1, -2, 3};
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(3, 1));
  // Element i holds variable i + 1, so the position in the range and the position in the gradient
  // correspond.
  for (int32_t i = 0; i < 3; ++i) range.Element(i, 0).Assign(Variable(i + 1, at[i]));
  const TypedValue& positive = Make().SetString(L">0");

  const TypedValue& sum = Call(L"sumif", {&range, &positive});
  ASSERT_EQ(sum.kind(), kKindGradient) << interp_test::ShowValue(sum) << " error " << int(context.firstErrorCode);
  const auto& g = sum.PayloadAs<GradientValue>();
  EXPECT_EQ(g.value, 4.0);
  // The middle partial is 0 because -2 fails the criterion and its cell is left out of the sum,
  // derivative included.
  EXPECT_EQ((std::vector<double>{g.at(1), g.at(2), g.at(3)}), (std::vector<double>{1, 0, 1}));

  TypedValue& weights = Make();
  ASSERT_TRUE(weights.ResizeRange(3, 1));
  for (int32_t i = 0; i < 3; ++i) weights.Element(i, 0).SetReal(10.0 * (i + 1));
  const TypedValue& weighted = Call(L"sumifs", {&weights, &range, &positive});
  EXPECT_EQ(weighted.kind(), kKindReal);
  // Here the variables only choose the rows: the first and third qualify, giving 10 + 30 = 40. The
  // summed cells are plain numbers, so the result is a Real without derivatives.
  EXPECT_EQ(weighted.real(), 40.0);

  EXPECT_EQ(Call(L"countif", {&range, &positive}).real(), 2.0);
  EXPECT_TRUE(MatchCriterion(Variable(1, 5.0), Make().SetString(L">4")));
  EXPECT_FALSE(MatchCriterion(Variable(1, 5.0), Make().SetString(L"<>5")));
  EXPECT_TRUE(MatchCriterion(Real(5), Variable(2, 5.0)));

  const TypedValue& joined = Make().Assign(ConcatValues(Make().SetString(L"<"), Variable(1, 7.0)));
  ASSERT_EQ(joined.kind(), kKindString);
  EXPECT_EQ(joined.text(), L"<7");
  context.mode = 4;
}

TEST_F(ValueKinds, ConditionalSumsMeetTheEvaluatedCell) {
  for (int r = 1; r <= 4; ++r) {
    SetCell("A" + std::to_string(r), std::to_string(r) + ".0");
    SetCell("B" + std::to_string(r), std::to_string(10 * r) + ".0");
    // Odd rows hold ">2" and even rows "<2", so the row of the evaluated cell decides which
    // criterion applies.
    SetCell("C" + std::to_string(r), r % 2 ? "\">2\"" : "\"<2\"");
  }
  TypedValue out(&context);
  // A column of criteria evaluated in a formula on row 3 of Data takes its row-3 element (">2").
  CellRef cell{0, 2, 3, 10};
  // The context keeps a pointer to this local, so changing cell.row below moves the evaluated
  // cell. It is set back to null before the local goes out of scope.
  context.currentCell = &cell;
  Evaluate(L"SUMIF(Data!A1:A4,Data!C1:C4,Data!B1:B4)", out);
  // On row 3 the criterion is ">2", met by 3 and 4, so the sum is 30 + 40.
  EXPECT_EQ(out.real(), 70.0);
  cell.row = 2;  // "<2"
  Evaluate(L"SUMIF(Data!A1:A4,Data!C1:C4,Data!B1:B4)", out);
  EXPECT_EQ(out.real(), 10.0);
  cell.row = 9;  // outside its rows: no criterion
  Evaluate(L"SUMIF(Data!A1:A4,Data!C1:C4,Data!B1:B4)", out);
  EXPECT_EQ(out.real(), 0.0);
  context.currentCell = nullptr;
  Evaluate(L"SUMIFS(Data!B1:B4,Data!A1:A4)", out);
  EXPECT_EQ(out.real(), kErrorValue) << "an unpaired criteria range";
  Evaluate(L"SUMIFS(Data!B1:B4,Data!A1:A4,\">1\",Data!A1:A3,\"<>3\")", out);
  EXPECT_EQ(out.real(), kErrorValue) << "a criteria range of another size than the sum range";
  Evaluate(L"SUMIF(Data!A1:A4,\">2\",Data!B1:B3)", out);
  // Only the first three rows pair up. Of those 3 alone is above 2, giving 30; the 4 in the last
  // row has no partner in B1:B3.
  EXPECT_EQ(out.real(), 30.0) << "the smaller shape of the range and the sum range";
}

TEST_F(ValueKinds, ModelFunctionShapes) {
  // The add-in's worksheet functions read cell references only (numbers and array constants are
  // #VALUE! there, and so here): P1:R1 1 2 3, P2:R3 1 2 3 / 4 5 6, S1:T2 1 2 / 3 4, P5:Q7 1 2 / 3 4 /
  // 5 6, P9:W9 1 to 8, X1:Y1 1 2 and X2:Y2 3 4.
  const std::vector<std::pair<std::string, double>> cells = {
      {"P1", 1}, {"Q1", 2}, {"R1", 3}, {"P2", 1}, {"Q2", 2}, {"R2", 3}, {"P3", 4}, {"Q3", 5}, {"R3", 6},
      {"S1", 1}, {"T1", 2}, {"S2", 3}, {"T2", 4}, {"P5", 1}, {"Q5", 2}, {"P6", 3}, {"Q6", 4}, {"P7", 5},
      {"Q7", 6}, {"P9", 1}, {"Q9", 2}, {"R9", 3}, {"S9", 4}, {"T9", 5}, {"U9", 6}, {"V9", 7}, {"W9", 8},
      {"X1", 1}, {"Y1", 2}, {"X2", 3}, {"Y2", 4}};
  for (const auto& [address, value] : cells) SetCell(address, std::to_string(value));
  TypedValue out(&context);
  Evaluate(L"DOTPRODUCT(Data!P1:R1,Data!P2:R3)", out);
  EXPECT_EQ(out.real(), 14.0) << "outside an array formula, the first chunk";
  // In an array formula all chunks are returned, one per row: 1*1 + 2*2 + 3*3 = 14, then 1*4 + 2*5
  // + 3*6 = 32. The flag is cleared again below because the later checks expect a single value.
  library.cell.arrayFormula = true;
  Evaluate(L"DOTPRODUCT(Data!P1:R1,Data!P2:R3)", out);
  ASSERT_EQ(out.kind(), kKindRange);
  ASSERT_EQ(out.Rows(), 2);
  EXPECT_EQ(out.Element(1, 0).real(), 32.0);
  library.cell.arrayFormula = false;
  Evaluate(L"DOTPRODUCT(Data!P1:R1,Data!S1:T2)", out);
  // Three cells against four: the longer count is not a multiple of the shorter, so no chunks can
  // be formed.
  EXPECT_EQ(out.real(), kErrorValue);
  Evaluate(L"DOTPRODUCT(Data!P2:R3,Data!P5:Q7)", out);
  EXPECT_EQ(out.real(), 1 + 4 + 9 + 16 + 25 + 36.0) << "as many cells pair in reading order";
  Evaluate(L"DOTPRODUCT(Data!S1:T2,Data!P9:W9)", out);
  EXPECT_EQ(out.real(), 1 + 4 + 9 + 16.0) << "runs of the longer argument";
  Evaluate(L"DOTPRODUCT({1,2,3},{1,2,3;4,5,6})", out);
  EXPECT_EQ(out.real(), kErrorValue) << "array constants";
  Evaluate(L"DOTPRODUCT(2,3)", out);
  EXPECT_EQ(out.real(), kErrorValue) << "numbers";
  Evaluate(L"QUADPRODUCT(2,3,4)", out);
  EXPECT_EQ(out.real(), kErrorValue) << "numbers";
  Evaluate(L"QUADPRODUCT({1,2},{3,4},{1,2;3,4})", out);
  EXPECT_EQ(out.real(), kErrorValue) << "array constants";
  Evaluate(L"QUADPRODUCT(Data!X1:Y1,Data!X2:Y2,Data!S1:T2)", out);
  // With x = (1, 2) and c = (3, 4) the linear part is 11 and the quadratic part 27, giving 38. The
  // products 2 * 2 and 2 * 3 are the two off-diagonal elements, which need not be equal.
  EXPECT_EQ(out.real(), 3 + 8 + (1 + 2 * 2 + 2 * 3 + 4 * 4.0));
  Evaluate(L"QUADPRODUCT(Data!X1:Y1,Data!X2:Y2,Data!P1:R1)", out);
  EXPECT_EQ(out.real(), kErrorValue) << "three elements of Q for two variables";
  Evaluate(L"QUADTERM(2,3,4)", out);
  EXPECT_EQ(out.real(), kErrorValue) << "numbers";
  Evaluate(L"QUADTERM(Data!X1:Y1,Data!X2:Y2,Data!S1:T2)", out);
  // QUADTERM multiplies the first range, the matrix and the second range: (1, 2) times the matrix
  // is (7, 10), and with (3, 4) that gives 21 + 40 = 61. Swapping the two ranges would give 59.
  EXPECT_EQ(out.real(), 3 * 1 + 4 * 2 + 3 * 2 * 3 + 4 * 2 * 4.0);
  Evaluate(L"QUADTERM(Data!X1:Y1,Data!X2:Y2,)", out);
  // A third argument left empty counts as a zero matrix and is not an error.
  EXPECT_EQ(out.real(), 0.0);
  Evaluate(L"GEXP(0,1,1,2)", out);
  EXPECT_EQ(out.real(), 4.0);
  Evaluate(L"LX(0.5)", out);
  EXPECT_EQ(out.real(), 0.0);
  Evaluate(L"POLY3(2,1,1,1,1)", out);
  EXPECT_EQ(out.real(), 15.0);
  Evaluate(L"DOTPRODUCT({1,2},{3,4},{5,6})", out);
  EXPECT_EQ(out.real(), kErrorValue);
  SetCell("A1", "1.0");
  SetCell("A2", "2.0");
  Evaluate(L"DOTPRODUCT(Data!A1:A3,Data!A1:A3)", out);
  // An empty cell is not read as 0 here: A3 makes the whole call fail, where the two filled cells
  // alone would give 5.
  EXPECT_EQ(out.real(), kErrorValue) << "an empty cell";
}

TEST_F(ValueKinds, EveryIdTakesEveryArgumentKind) {
  // Each implemented id, with 0 to its most arguments (and one more) of each kind: a value or an
  // error value comes back, never a crash (the sanitizers watch the rest).
  std::vector<TypedValue*> kinds = {&Make(),
                                    &Make().SetScalar(kKindOmitted, 0),
                                    &Make().SetBool(1),
                                    &Int(3),
                                    &Real(-2.5),
                                    &Real(kNotANumber),
                                    &Real(kPlusInfinity),
                                    &Real(-kPlusInfinity),
                                    &Make().SetString(L"abc"),
                                    &Make().SetString(L"4"),
                                    &Make().SetError(kSheetErrorNA),
                                    &IntervalOf(-1, 2)};
  // The shapes are a single cell, a row, a column, a square and a range with no cells at all. The
  // square also gets a text in its last element, so that a range of mixed kinds is tried.
  for (auto [rows, columns] : {std::pair{1, 1}, {1, 3}, {3, 1}, {2, 2}, {0, 0}}) {
    TypedValue& range = Make();
    ASSERT_TRUE(range.ResizeRange(rows, columns));
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) range.Element(r, c).SetReal(r + c + 0.5);
    if (rows == 2) range.Element(1, 1).SetString(L"x");
    kinds.push_back(&range);
  }
  TypedValue& trials = Make();
  ASSERT_TRUE(trials.ChangeKind(kKindTrialVector));
  ASSERT_TRUE(trials.PayloadAs<TrialVector>().Resize(2, &context));
  kinds.push_back(&trials);
  std::set<int16_t> ids;
  for (const CatalogueRow& row : CatalogueTable())
    if (FindFunctionBody(row.id)) ids.insert(row.id);
  // The loops below prove nothing if the catalogue yields no ids, so a minimum is demanded first.
  ASSERT_GT(ids.size(), 60u);
  DistributionSampler sampler;
  sampler.Reset(7, Mrg32k3a, 0);
  // The random functions are among the ids, so a sampler is attached before the loop reaches them.
  library.sampler = &sampler;
  for (int16_t id : ids) {
    const auto [least, most] = ArgumentCountRange(id);
    // A negative maximum means there is no upper limit, and up to 3 arguments are tried. Otherwise
    // one more than the maximum is passed, to see that a surplus is survived.
    const int32_t top = most < 0 ? 3 : most + 1;
    for (int32_t n = 0; n <= top; ++n)
      for (size_t k = 0; k < kinds.size(); ++k) {
        std::vector<const TypedValue*> arguments;
        // Each kind is first once, and the following arguments move 5 places through the 18 kinds,
        // so neighbours differ: starting at 0, three arguments are an empty value, NaN and an
        // error value.
        for (int32_t i = 0; i < n; ++i) arguments.push_back(kinds[(k + static_cast<size_t>(i) * 5) % kinds.size()]);
        TypedValue out(&context);
        library.CallWithTrials(id, static_cast<int16_t>(n), arguments.data(), 0, out);
        EXPECT_TRUE(IsValidKind(out.kind())) << "id " << id;
        // Too few arguments must give #VALUE!. For a surplus only a valid kind is required, since
        // which value comes back is left open.
        if (n < least) {
          EXPECT_EQ(out.real(), kErrorValue) << "id " << id << " with " << n << " arguments";
        }
      }
  }
}

}  // namespace
