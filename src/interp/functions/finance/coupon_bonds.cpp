// The coupon schedule's worksheet faces (COUPDAYBS, COUPDAYS, COUPDAYSNC, COUPNCD, COUPNUM,
// COUPPCD) and bonds with regular coupons: accrued interest (ACCRINT, ACCRINTM), price from yield
// (PRICE), yield from price (YIELD) and duration (DURATION, MDURATION). The money amounts run in
// the value arithmetic over plain-number schedules, so a yield or a rate that is a decision
// variable gets exact derivatives; YIELD solves for the root of the price on plain doubles.
#include <cmath>

#include "interp/functions/date/date_serial.h"
#include "interp/functions/finance/day_count.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/values/comparison.h"

namespace interp {

using namespace finance;

const TypedValue& EvalCoupon(const FunctionCall& call, CouponResult selector) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  // A logical frequency or basis typed in the call counts as its number.
  if (!RequirePlainNumbers(call, true) || !RequireDates({&call.arg(0), &call.arg(1)}, c)) return c->Result();
  const double settlement = call.arg(0).real(), maturity = call.arg(1).real();
  const double basis = call.count > 3 ? call.arg(3).real() : 0;
  CouponSchedule s;
  if (!(maturity > settlement) || !CouponPeriod(settlement, maturity, call.arg(2).real(), basis, s))
    return Fail(c, kSheetErrorNum);
  // The days to the next coupon are counted by the basis, on 30/360 as DAYS360 counts them.
  const int32_t b = static_cast<int32_t>(basis);
  if (b == 0 || b == 4) s.remaining = Days360(static_cast<int64_t>(settlement), static_cast<int64_t>(s.next), b == 4);
  switch (selector) {
    case CouponResult::DaysBeforeSettlement:
      return c->Result().SetReal(s.accrued);
    case CouponResult::DaysInPeriod:
      return c->Result().SetReal(s.period);
    case CouponResult::DaysToNext:
      return c->Result().SetReal(s.remaining);
    case CouponResult::NextDate:
      return c->Result().SetReal(s.next);
    case CouponResult::Count:
      return c->Result().SetReal(s.count);
    case CouponResult::PreviousDate:
      return c->Result().SetReal(s.previous);
  }
  return Fail(c, kSheetErrorNum);
}

const TypedValue& EvalAccrInt(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &issue = call.arg(0), &firstInterest = call.arg(1), &settlement = call.arg(2), &rate = call.arg(3),
                   &par = call.arg(4), &frequency = call.arg(5);
  const TypedValue *basisArgument = Optional(call, 6), *calcMethod = Optional(call, 7);
  if (ScheduleStructure({&issue, &firstInterest, &settlement, &frequency, basisArgument, calcMethod}, {&rate, &par}, c))
    return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&issue, &firstInterest, &settlement, &frequency, basisArgument}, c) ||
      !RequirePlainNumbers({calcMethod}, c, true) || !RequireDates({&issue, &firstInterest, &settlement}, c))
    return c->Result();
  const Amount parValue = ArgumentGiven(call, 4) ? Amount(c, par) : Amount(c, 1000.0);
  if (CompareWithReal(rate, 0, kCompareLessEqual) || CompareWithReal(parValue.value(), 0, kCompareLessEqual))
    return Fail(c, kSheetErrorNum);
  const int64_t i = static_cast<int64_t>(issue.real()), first = static_cast<int64_t>(firstInterest.real()),
                s = static_cast<int64_t>(settlement.real());
  const double f = std::trunc(frequency.real()), basis = basisArgument ? std::trunc(basisArgument->real()) : 0;
  if (!(f == 1 || f == 2 || f == 4) || !(basis >= 0 && basis <= 4) || !(s > i)) return Fail(c, kSheetErrorNum);
  // The interest accrues from the issue; with calc_method FALSE and a settlement after the first
  // interest date, from that date.
  const bool fromIssue = !ArgumentGiven(call, 7) || calcMethod->real() != 0;
  const double share = QuasiCouponShare(first, !fromIssue && s > first ? first : i, s, static_cast<int32_t>(f),
                                        static_cast<int32_t>(basis));
  if (!std::isfinite(share)) return Fail(c, kSheetErrorNum);
  return ((Amount(c, rate) / f) * parValue * share).Result();
}

const TypedValue& EvalAccrIntM(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &issue = call.arg(0), &settlement = call.arg(1), &rate = call.arg(2);
  const TypedValue *par = Optional(call, 3), *basis = Optional(call, 4);
  if (ScheduleStructure({&issue, &settlement, basis}, {&rate, par}, c)) return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&issue, &settlement, basis}, c) || !RequireDates({&issue, &settlement}, c))
    return c->Result();
  const Amount parValue = ArgumentGiven(call, 3) ? Amount(c, *par) : Amount(c, 1000.0);
  if (CompareWithReal(rate, 0, kCompareLessEqual) || CompareWithReal(parValue.value(), 0, kCompareLessEqual))
    return Fail(c, kSheetErrorNum);
  double days, yearDays;
  const double b = basis ? std::trunc(basis->real()) : 0;
  if (!DayCount(issue.real(), settlement.real(), b, days, yearDays)) return Fail(c, kSheetErrorNum);
  // Actual/actual takes the length of the year the span starts in.
  if (b == 1) yearDays = IsLeapYear(SerialToDate(static_cast<int64_t>(issue.real())).year) ? 366 : 365;
  return (parValue * Amount(c, rate) * days / yearDays).Result();
}

namespace {

// The discounted coupons and redemption of a bond at yield y: the settlement's schedule values A,
// DSC (days to the next coupon), E (days of its period) and N (coupons left).
struct BondTerms {
  double f, a, dsc, e, n;
};

inline double Power(double x, double p) { return std::pow(x, p); }
inline Amount Power(const Amount& x, double p) { return Pow(x, p); }

template <class T>
T BondPrice(const T& rate, const T& yield, const T& redemption, const BondTerms& b) {
  const T c = (100.0 / b.f) * rate;
  const T accrued = (c * b.a) / b.e;
  if (b.n <= 1) return (redemption + c) / ((yield / b.f) * (b.dsc / b.e) + 1.0) - accrued;
  const T q = yield / b.f + 1.0;
  T sum = redemption / Power(q, b.dsc / b.e + b.n - 1);
  for (double k = 1; k <= b.n; ++k) sum = sum + c / Power(q, b.dsc / b.e + k - 1);
  return sum - accrued;
}

// YIELD's objective: the price at y. Record: 7, rate, redemption, f, A, DSC, E, N.
int BondPriceObjective(const void* params, double y, double* out) {
  const double* p = static_cast<const double*>(params);
  *out = BondPrice(p[1], y, p[2], BondTerms{p[3], p[4], p[5], p[6], p[7]});
  return 0;
}

// The settlement's schedule of a bond. False when the schedule fails.
bool BondSchedule(double settlement, double maturity, double f, double basis, BondTerms& out) {
  CouponSchedule s;
  if (!CouponPeriod(settlement, maturity, f, basis, s)) return false;
  out = {std::trunc(f), s.accrued, s.remaining, s.period, s.count};
  return true;
}

}  // namespace

const TypedValue& EvalPrice(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &rate = call.arg(2), &yield = call.arg(3),
                   &redemption = call.arg(4), &frequency = call.arg(5);
  const TypedValue* basis = Optional(call, 6);
  if (ScheduleStructure({&settlement, &maturity, &frequency, basis}, {&rate, &yield, &redemption}, c))
    return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity, &frequency, basis}, c) || !RequireDates({&settlement, &maturity}, c))
    return c->Result();
  if (AmountFails(rate, 0, kCompareLess, c) || AmountFails(yield, 0, kCompareLess, c) ||
      AmountFails(redemption, 0, kCompareLessEqual, c))
    return c->Result();
  BondTerms terms;
  if (!(maturity.real() > settlement.real()) ||
      !BondSchedule(settlement.real(), maturity.real(), frequency.real(), basis ? basis->real() : 0, terms))
    return Fail(c, kSheetErrorNum);
  return BondPrice(Amount(c, rate), Amount(c, yield), Amount(c, redemption), terms).Result();
}

const TypedValue& EvalYield(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call) || !RequireDates({&call.arg(0), &call.arg(1)}, c)) return c->Result();
  const double settlement = call.arg(0).real(), maturity = call.arg(1).real(), rate = call.arg(2).real(),
               price = call.arg(3).real(), redemption = call.arg(4).real(), f = call.arg(5).real(),
               basis = call.count > 6 ? call.arg(6).real() : 0;
  if (!(rate >= 0) || !(price > 0) || !(redemption > 0) || !(maturity > settlement)) return Fail(c, kSheetErrorNum);
  BondTerms t;
  if (!BondSchedule(settlement, maturity, f, basis, t)) return Fail(c, kSheetErrorNum);
  if (t.n <= 1) {
    const double u = (rate / f) * (t.a / t.e) + price / 100;
    const double y = ((rate / f + redemption / 100 - u) / u) * (t.e * f / t.dsc);
    return std::isfinite(y) ? c->Result().SetReal(y) : Fail(c, kSheetErrorNum);
  }
  const double record[8] = {7, rate, redemption, t.f, t.a, t.dsc, t.e, t.n};
  double root;
  // A price above the sum of the flows has a negative yield, down towards -frequency.
  const int status = SolveRate(-0.9 * t.f, 500000000, record, BondPriceObjective, price, false, root);
  return status == 0 ? c->Result().SetReal(root) : RootFailure(c, status);
}

const TypedValue& EvalDuration(const FunctionCall& call, bool modified) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &coupon = call.arg(2), &yield = call.arg(3),
                   &frequency = call.arg(4);
  const TypedValue* basis = Optional(call, 5);
  if (ScheduleStructure({&settlement, &maturity, &frequency, basis}, {&coupon, &yield}, c)) return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity, &frequency, basis}, c)) return c->Result();
  if (AmountFails(coupon, 0, kCompareLess, c, modified) || AmountFails(yield, 0, kCompareLess, c, modified))
    return c->Result();
  BondTerms t;
  if (!(maturity.real() > settlement.real()) ||
      !BondSchedule(settlement.real(), maturity.real(), frequency.real(), basis ? basis->real() : 0, t))
    return Fail(c, kSheetErrorNum);
  const double f = t.f;
  const Amount y(c, yield);
  const Amount q = y / f + 1.0, cp = (Amount(c, coupon) / f) * 100.0;
  const double tn = t.dsc / t.e + (t.n - 1);
  const Amount last = 100.0 / Pow(q, tn);
  Amount pv = last, weighted = tn * last;
  for (double k = 1; k <= t.n; ++k) {
    const double tk = t.dsc / t.e + (k - 1);
    const Amount term = cp / Pow(q, tk);
    pv = pv + term;
    weighted = weighted + tk * term;
  }
  const Amount duration = (weighted / pv) / f;
  return (modified ? duration / (y / f + 1.0) : duration).Result();
}

}  // namespace interp
