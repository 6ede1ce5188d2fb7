// The financial functions whose money amounts run in the value arithmetic, and the complex
// functions' real counterparts, on the derivative, per-trial and structure kinds: gradients and
// Hessians against central differences, per-trial vectors against each trial's plain value, a
// per-trial amount failing a check in one trial (error 42), and the dependency classes of
// schedule and amount arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/trial_vector.h"
#include "kinds_harness.h"

namespace {

using namespace interp;
using interp_test::KindsHarness;
using interp_test::Narrow;

// Runs the financial and complex functions on values that carry more than one number: derivatives,
// per-trial vectors and dependency classes. One list of smooth cases, built from the variables x,
// y and z, serves both the derivative test and the per-trial test. The other two tests hold their
// own tables, in which marker numbers stand for the special arguments, and set the context's mode
// before they build those arguments and call. One of them calls the library directly and then
// through the harness, since a failing trial has a different outcome on each path.
class FinanceEngineeringKinds : public KindsHarness {};

// v times a factor (as a formula writes 1000*y), and plus a shift.
const TypedValue& T(KindsHarness& t, const TypedValue& v, double factor) {
  // The product is stored in a value obtained from the harness, so the returned reference does not
  // point at a temporary and its address can go into an argument list. The arithmetic works on
  // whatever kind v has, so derivatives or trials in v carry over into the scaled amount.
  return t.Make().Assign(MulValueReal(v, factor));
}
// Scales first and shifts second: with factor 10 and shift 90, an x of 0.05 becomes 0.5 and then
// 90.5. The intermediate product has its own value, so v is left unchanged for the other arguments
// of the same case.
const TypedValue& P(KindsHarness& t, const TypedValue& v, double factor, double shift) {
  TypedValue& scaled = t.Make();
  scaled.Assign(MulValueReal(v, factor));
  return t.Make().Assign(AddValueReal(scaled, shift));
}

// The case expressions below use t, x, y and z without declaring them, so the macro's expansion
// has to supply these names.
#define CASE KINDS_CASE

// Serial dates of the cases.
constexpr double k2007Nov11 = 39397, k2008Feb15 = 39493, k2008Apr13 = 39551, k2008Mar1 = 39508,
                 k2008May1 = 39569, k2008Aug31 = 39691, k2017Nov15 = 43054, k2008Jun1 = 39600;
// These must stay consistent with the dates written in the case labels, because the functions see
// only the numbers. For example, 39763 - 39736 = 27 days from 15 October to 11 November 2008.
constexpr double k2008Nov11 = 39763, k2021Mar1 = 44256, k2008Oct15 = 39736, k2009Mar1 = 39873;
constexpr double k2008Feb7 = 39485, k2008Jun15 = 39614, k2007Oct15 = 39370;

// x, y and z lie between 0.02 and 0.12 (rates and yields; amounts are scaled from them).
std::vector<KindsHarness::Case> SmoothCases() {
  // Dates, payment counts and frequencies are constants here, since a function that steps in such
  // an argument has no derivative to compare. The factors keep amounts plausible over the whole
  // range: 1000y runs from 20 to 120, while in DISC 90+10x stays within 90.2 to 91.2, below
  // 100+10y, which is at least 100.2. TBILLEQ appears twice because its formula changes for bills
  // longer than half a year: 39600 - 39493 = 107 days in one case and 39828 - 39493 = 335 in the
  // other.
  return {
      CASE("FV(x,12,-100y,1000z,1)", t.Call(L"fv", {&x, &t.Real(12), &T(t, y, -100), &T(t, z, 1000), &t.Real(1)})),
      CASE("FV(x,12,-100y)", t.Call(L"fv", {&x, &t.Real(12), &T(t, y, -100)})),
      CASE("PV(x,12,-100y,1000z,0)", t.Call(L"pv", {&x, &t.Real(12), &T(t, y, -100), &T(t, z, 1000), &t.Real(0)})),
      CASE("PMT(x,30,1000y,100z,1)", t.Call(L"pmt", {&x, &t.Real(30), &T(t, y, 1000), &T(t, z, 100), &t.Real(1)})),
      CASE("NPER(x,-200,1000y,100z)", t.Call(L"nper", {&x, &t.Real(-200), &T(t, y, 1000), &T(t, z, 100)})),
      CASE("IPMT(x,2,10,1000y,100z,1)",
           t.Call(L"ipmt", {&x, &t.Real(2), &t.Real(10), &T(t, y, 1000), &T(t, z, 100), &t.Real(1)})),
      CASE("PPMT(x,3,10,1000y)", t.Call(L"ppmt", {&x, &t.Real(3), &t.Real(10), &T(t, y, 1000)})),
      CASE("CUMIPMT(x,12,1000y,2,5,0)",
           t.Call(L"cumipmt", {&x, &t.Real(12), &T(t, y, 1000), &t.Real(2), &t.Real(5), &t.Real(0)})),
      CASE("CUMPRINC(x,12,1000y,1,12,1)",
           t.Call(L"cumprinc", {&x, &t.Real(12), &T(t, y, 1000), &t.Real(1), &t.Real(12), &t.Real(1)})),
      CASE("ISPMT(x,2,10,1000y)", t.Call(L"ispmt", {&x, &t.Real(2), &t.Real(10), &T(t, y, 1000)})),
      CASE("FVSCHEDULE(1000y,{x;z})", t.Call(L"fvschedule", {&T(t, y, 1000), &t.Column({&x, &z})})),
      CASE("EFFECT(x,4)", t.Call(L"effect", {&x, &t.Real(4)})),
      CASE("NOMINAL(x,12)", t.Call(L"nominal", {&x, &t.Real(12)})),
      CASE("NPV(x,-100,1000y,1000z)", t.Call(L"npv", {&x, &t.Real(-100), &T(t, y, 1000), &T(t, z, 1000)})),
      CASE("XNPV(x,{-100;1000y;1000z},{39493;39569;39691})",
           t.Call(L"xnpv", {&x, &t.Column({&t.Real(-100), &T(t, y, 1000), &T(t, z, 1000)}),
                            &t.Column({&t.Real(k2008Feb15), &t.Real(k2008May1), &t.Real(k2008Aug31)})})),
      CASE("MIRR({-1000;1000y;1000z},x,z)",
           t.Call(L"mirr", {&t.Column({&t.Real(-1000), &T(t, y, 10000), &T(t, z, 10000)}), &x, &z})),
      CASE("SLN(1000y,100z,100x)", t.Call(L"sln", {&T(t, y, 1000), &T(t, z, 100), &T(t, x, 100)})),
      CASE("SYD(1000y,100z,10,3)", t.Call(L"syd", {&T(t, y, 1000), &T(t, z, 100), &t.Real(10), &t.Real(3)})),
      CASE("DB(1000y,100z,6,2,7)",
           t.Call(L"db", {&T(t, y, 1000), &T(t, z, 100), &t.Real(6), &t.Real(2), &t.Real(7)})),
      CASE("ACCRINT(2008-03-01,2008-08-31,2008-05-01,x,1000y,2)",
           t.Call(L"accrint", {&t.Real(k2008Mar1), &t.Real(k2008Aug31), &t.Real(k2008May1), &x, &T(t, y, 1000),
                               &t.Real(2)})),
      CASE("ACCRINTM(2008-03-01,2008-06-01,x,1000y)",
           t.Call(L"accrintm", {&t.Real(k2008Mar1), &t.Real(k2008Jun1), &x, &T(t, y, 1000)})),
      CASE("PRICE(2008-02-15,2017-11-15,x,y,1000z,2)",
           t.Call(L"price", {&t.Real(k2008Feb15), &t.Real(k2017Nov15), &x, &y, &T(t, z, 1000), &t.Real(2)})),
      CASE("DURATION(2008-02-15,2017-11-15,x,y,2,1)",
           t.Call(L"duration", {&t.Real(k2008Feb15), &t.Real(k2017Nov15), &x, &y, &t.Real(2), &t.Real(1)})),
      CASE("MDURATION(2008-02-15,2017-11-15,x,y,4,0)",
           t.Call(L"mduration", {&t.Real(k2008Feb15), &t.Real(k2017Nov15), &x, &y, &t.Real(4), &t.Real(0)})),
      CASE("ODDFPRICE(2008-11-11,2021-03-01,2008-10-15,2009-03-01,x,y,1000z,2,1)",
           t.Call(L"oddfprice", {&t.Real(k2008Nov11), &t.Real(k2021Mar1), &t.Real(k2008Oct15), &t.Real(k2009Mar1), &x,
                                 &y, &T(t, z, 1000), &t.Real(2), &t.Real(1)})),
      CASE("ODDLPRICE(2008-02-07,2008-06-15,2007-10-15,x,y,1000z,2,0)",
           t.Call(L"oddlprice", {&t.Real(k2008Feb7), &t.Real(k2008Jun15), &t.Real(k2007Oct15), &x, &y,
                                 &T(t, z, 1000), &t.Real(2), &t.Real(0)})),
      CASE("DISC(2008-02-15,2008-04-13,90+10x,100+10y)",
           t.Call(L"disc", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &P(t, x, 10, 90), &P(t, y, 10, 100)})),
      CASE("INTRATE(2008-02-15,2008-04-13,1000y,1000z,1)",
           t.Call(L"intrate", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &T(t, y, 1000), &T(t, z, 1000), &t.Real(1)})),
      CASE("RECEIVED(2008-02-15,2008-04-13,1000y,x,2)",
           t.Call(L"received", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &T(t, y, 1000), &x, &t.Real(2)})),
      CASE("PRICEDISC(2008-02-15,2008-04-13,x,1000y)",
           t.Call(L"pricedisc", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &x, &T(t, y, 1000)})),
      CASE("YIELDDISC(2008-02-15,2008-04-13,90+10x,100,3)",
           t.Call(L"yielddisc", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &P(t, x, 10, 90), &t.Real(100), &t.Real(3)})),
      CASE("PRICEMAT(2008-02-15,2008-04-13,2007-11-11,x,y)",
           t.Call(L"pricemat", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &t.Real(k2007Nov11), &x, &y})),
      CASE("YIELDMAT(2008-02-15,2008-04-13,2007-11-11,x,90+10y)",
           t.Call(L"yieldmat", {&t.Real(k2008Feb15), &t.Real(k2008Apr13), &t.Real(k2007Nov11), &x, &P(t, y, 10, 90)})),
      CASE("TBILLPRICE(2008-02-15,2008-06-01,x)", t.Call(L"tbillprice", {&t.Real(k2008Feb15), &t.Real(k2008Jun1), &x})),
      CASE("TBILLYIELD(2008-02-15,2008-06-01,90+10x)",
           t.Call(L"tbillyield", {&t.Real(k2008Feb15), &t.Real(k2008Jun1), &P(t, x, 10, 90)})),
      CASE("TBILLEQ(2008-02-15,2008-06-01,x)", t.Call(L"tbilleq", {&t.Real(k2008Feb15), &t.Real(k2008Jun1), &x})),
      CASE("TBILLEQ(2008-02-15,2009-01-15,x)", t.Call(L"tbilleq", {&t.Real(k2008Feb15), &t.Real(39828), &x})),
      // The complex functions' real counterparts: their texts read back by IMREAL on the plain road.
      CASE("IMREAL(IMSUM(x,y,z))", t.Call(L"imreal", {&t.Call(L"imsum", {&x, &y, &z})})),
      CASE("IMREAL(IMPRODUCT(x,y,z))", t.Call(L"imreal", {&t.Call(L"improduct", {&x, &y, &z})})),
      CASE("IMREAL(IMSUB(x,y))", t.Call(L"imreal", {&t.Call(L"imsub", {&x, &y})})),
      CASE("IMREAL(IMDIV(x,y))", t.Call(L"imreal", {&t.Call(L"imdiv", {&x, &y})})),
      CASE("IMREAL(IMPOWER(x,y))", t.Call(L"imreal", {&t.Call(L"impower", {&x, &y})})),
      CASE("IMREAL(IMSQRT(x))", t.Call(L"imreal", {&t.Call(L"imsqrt", {&x})})),
      CASE("IMREAL(IMEXP(x))", t.Call(L"imreal", {&t.Call(L"imexp", {&x})})),
      CASE("IMREAL(IMLN(x))", t.Call(L"imreal", {&t.Call(L"imln", {&x})})),
      CASE("IMREAL(IMLOG10(x))", t.Call(L"imreal", {&t.Call(L"imlog10", {&x})})),
      CASE("IMREAL(IMLOG2(y))", t.Call(L"imreal", {&t.Call(L"imlog2", {&y})})),
      CASE("IMREAL(IMSIN(x))", t.Call(L"imreal", {&t.Call(L"imsin", {&x})})),
      CASE("IMREAL(IMCOS(x))", t.Call(L"imreal", {&t.Call(L"imcos", {&x})})),
      CASE("IMREAL(x)", t.Call(L"imreal", {&x})),
      CASE("IMREAL(IMCONJUGATE(x))", t.Call(L"imreal", {&t.Call(L"imconjugate", {&x})})),
  };
}

TEST_F(FinanceEngineeringKinds, GradientsAndHessiansAgreeWithCentralDifferences) {
  // The bounds repeat the range for which the scaled amounts in SmoothCases were chosen. Widening
  // them can push a case out of its function's domain or onto a kink, where a central difference
  // says nothing about the derivative.
  ExpectDerivativesAgree(SmoothCases(), 0.02, 0.12);
}

TEST_F(FinanceEngineeringKinds, PerTrialVectorsGiveEachTrialsPlainValue) {
  // Three trials, with one list for each variable. The nine numbers are all different and lie
  // between 0.02 and 0.12, so a result that picks up another trial's entry or another variable's
  // list will normally miss the plain value. The second trial, for instance, combines 0.08, 0.02
  // and 0.04.
  ExpectTrialsAgree(SmoothCases(), {0.03, 0.08, 0.11}, {0.05, 0.02, 0.09}, {0.1, 0.04, 0.06});
}

TEST_F(FinanceEngineeringKinds, APerTrialAmountFailingInOneTrialRecordsError42) {
  // A per-trial vector reaching the function itself (not through the per-trial loop of the call
  // wrapper): one failing trial is enough.
  context.trialCount = 3;
  // The trial count and the mode are both set before any vector is built, so that the vectors and
  // the calls work under the same three trials.
  context.mode = 5;
  struct Row {
    const wchar_t* name;
    // NaN can serve as the marker because no row needs it as a real argument. It has to be found
    // with isnan, since NaN compares unequal even to itself.
    std::vector<double> arguments;  // NaN marks the per-trial argument
  } rows[] = {
      {L"price", {k2008Feb15, k2017Nov15, 0.05, NAN, 100, 2}},
      {L"oddlprice", {k2008Feb7, k2008Jun15, k2007Oct15, 0.0375, NAN, 100, 2}},
      {L"pricemat", {k2008Feb15, k2008Apr13, k2007Nov11, 0.061, NAN}},
      {L"mduration", {k2008Feb15, k2017Nov15, 0.05, NAN, 2}},
      {L"effect", {NAN, 4}},
      {L"tbillprice", {k2008Feb15, k2008Jun1, NAN}},
      {L"ipmt", {0.1, NAN, 3, 1000}},
  };
  for (const Row& r : rows) {
    // Every row expects the same error code, so one left over from the previous row would let this
    // row pass without recording anything.
    ResetFirstError(&context);
    std::vector<const TypedValue*> arguments;
    // Each vector has one bad trial among good ones. The rates, yields and discounts get 0.05,
    // -0.01 and 0.06, where the second is negative. IPMT's marked argument is the period, so it
    // gets 1, 2 and 0.5, where the third lies before the first period. Comparing with a wstring
    // compares the text of the names, not their pointers.
    for (double a : r.arguments)
      arguments.push_back(std::isnan(a) ? (r.name == std::wstring(L"ipmt") ? &Trials({1, 2, 0.5}) : &Trials({0.05, -0.01, 0.06}))
                                        : &Real(a));
    FunctionInfo info;
    // Fatal on purpose: without a successful lookup the id passed to the call below would mean
    // nothing.
    ASSERT_TRUE(library.Lookup(r.name, info));
    TypedValue& out = Make();
    library.CallFunction(info.id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
    // The whole result is one error value, not a vector with a NaN in the failing trial. For an
    // error value, real() gives the error code, which is why it is compared with kErrorNum.
    EXPECT_EQ(out.kind(), kKindError) << Narrow(r.name);
    EXPECT_EQ(out.real(), kErrorNum) << Narrow(r.name);
    EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector) << Narrow(r.name);
  }
  // Through the call wrapper the same yield is taken trial by trial: #NUM! in its trial only.
  context.mode = 5;
  // The arguments are those of the price row above, so only the path of the call differs.
  const TypedValue& price = Call(L"price", {&Real(k2008Feb15), &Real(k2017Nov15), &Real(0.05),
                                            &Trials({0.05, -0.01, 0.06}), &Real(100), &Real(2)});
  // Must hold before the payload is read as a TrialVector below.
  ASSERT_EQ(price.kind(), kKindTrialVector);
  EXPECT_TRUE(std::isfinite(price.PayloadAs<TrialVector>().at(1)));
  // Trials are counted from 1, so at(2) belongs to the yield -0.01 and at(1) to the valid 0.05.
  EXPECT_TRUE(std::isnan(price.PayloadAs<TrialVector>().at(2)));
  context.mode = 4;
}

TEST_F(FinanceEngineeringKinds, ScheduleArgumentsAreNonsmoothAndAmountsKeepTheirClass) {
  context.mode = 16;
  // Two variables, x as number 1 and y as number 2, which are also the positions read from the
  // resulting classes.
  context.derivativeLength = 2;
  struct Row {
    const wchar_t* name;
    // Because -1 and -2 are markers, a row cannot use them as ordinary numbers.
    std::vector<double> arguments;  // -1 the variable x, -2 the variable y
    // The expected classes follow the variables, not the argument positions. In the CUMIPMT row
    // the rate is y and the period count is x, so x is expected nonsmooth and y smooth.
    int x, y;
  } rows[] = {
      // An amount that enters linearly stays linear, a rate or yield is smooth.
      {L"pmt", {0.05, 10, -1, -2}, kDependLinear, kDependLinear},
      {L"pmt", {-1, 10, -2}, kDependSmooth, kDependSmooth},
      {L"npv", {0.1, -1, -2}, kDependLinear, kDependLinear},
      {L"price", {k2008Feb15, k2017Nov15, -1, -2, 100, 2}, kDependSmooth, kDependSmooth},
      {L"price", {k2008Feb15, k2017Nov15, -2, 0.06, -1, 2}, kDependLinear, kDependLinear},
      {L"sln", {-1, -2, 5}, kDependLinear, kDependLinear},
      // A date, a period count or a frequency that depends on a variable makes every argument's
      // dependence nonsmooth at most, and the amounts smooth.
      {L"price", {-1, k2017Nov15, 0.05, -2, 100, 2}, kDependNonsmooth, kDependSmooth},
      {L"cumipmt", {-2, -1, 1000, 1, 2, 0}, kDependNonsmooth, kDependSmooth},
      {L"yield", {k2008Feb15, k2017Nov15, -1, -2, 100, 2}, kDependNonsmooth, kDependNonsmooth},
      {L"convert", {-1, 0, 0}, kDependNonsmooth, kDependNone},
      {L"besselj", {-1, -2}, kDependNonsmooth, kDependNonsmooth},
  };
  for (const Row& r : rows) {
    std::vector<const TypedValue*> arguments;
    // Both variables get the value 0.05 even where they stand for a date or a count, as only the
    // classes are checked. In the CONVERT row the zeros are placeholders for unit texts, so the
    // call made is CONVERT(x,"m","m"); y does not occur in it and is expected to have no
    // dependence.
    for (double a : r.arguments) {
      if (a == -1 || a == -2)
        arguments.push_back(&Variable(a == -1 ? 1 : 2, 0.05));
      else if (r.name == std::wstring(L"convert"))
        arguments.push_back(&Make().SetString(L"m"));
      else
        arguments.push_back(&Real(a));
    }
    const TypedValue& out = Call(r.name, arguments);
    // Stops before the payload is read as DependencyClasses, which is valid only for this kind.
    ASSERT_EQ(out.kind(), kKindDependency) << Narrow(r.name);
    const DependencyClasses& c = out.PayloadAs<DependencyClasses>();
    EXPECT_EQ(c.at(1), r.x) << Narrow(r.name) << " x";
    EXPECT_EQ(c.at(2), r.y) << Narrow(r.name) << " y";
  }
  context.mode = 4;
}

}  // namespace
