// Securities without periodic coupons (DISC, INTRATE, RECEIVED, PRICEDISC, YIELDDISC, PRICEMAT,
// YIELDMAT), Treasury bills (TBILLPRICE, TBILLYIELD, TBILLEQ) and prices between decimal and
// fractional notation (DOLLARDE, DOLLARFR). The money amounts run in the value arithmetic over
// plain-number day counts; the fractional prices work on plain doubles.
#include <cmath>

#include "interp/functions/date/date_serial.h"
#include "interp/functions/finance/day_count.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/values/comparison.h"

namespace interp {

using namespace finance;

const TypedValue& EvalDiscountSecurity(const FunctionCall& call, DiscountFunction which) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &x3 = call.arg(2), &x4 = call.arg(3);
  const TypedValue* basis = Optional(call, 4);
  if (ScheduleStructure({&settlement, &maturity, basis}, {&x3, &x4}, c)) return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity, basis}, c)) return c->Result();
  const bool trials = which != DiscountFunction::Disc;
  if (AmountFails(x3, 0, kCompareLessEqual, c, trials) || AmountFails(x4, 0, kCompareLessEqual, c, trials))
    return c->Result();
  double days, yearDays;
  if (!(maturity.real() > settlement.real()) ||
      !DayCount(settlement.real(), maturity.real(), basis ? basis->real() : 0, days, yearDays))
    return Fail(c, kSheetErrorNum);
  const Amount a(c, x3), b(c, x4);
  switch (which) {
    case DiscountFunction::Disc:
      return ((-a / b + 1.0) * (yearDays / days)).Result();
    case DiscountFunction::IntRate:
      return ((b / a - 1.0) * (yearDays / days)).Result();
    case DiscountFunction::Received:
      return (a / (b * (-days / yearDays) + 1.0)).Result();
    case DiscountFunction::PriceDisc:
      return ((a * (-days / yearDays) + 1.0) * b).Result();
    case DiscountFunction::YieldDisc:
      return ((b / a - 1.0) * (yearDays / days)).Result();
  }
  return Fail(c, kSheetErrorNum);
}

namespace {

// The day counts of a security paying its interest at maturity: issue to settlement (a), issue
// to maturity (dim) with its year length (y). False with #NUM! in the slot.
bool MaturityDays(const FunctionCall& call, bool yieldForm, double& a, double& dim, double& y) {
  const double s = call.arg(0).real(), m = call.arg(1).real(), issue = call.arg(2).real();
  const double basis = call.count > 5 ? call.arg(5).real() : 0;
  double yearDays, days;
  if (!(m > s) || !DayCount(issue, s, basis, a, yearDays) || (yieldForm && !DayCount(s, m, basis, days, yearDays)) ||
      !DayCount(issue, m, basis, dim, y)) {
    Fail(call.context, kSheetErrorNum);
    return false;
  }
  // Actual/actual counts every span in years of the settlement's year.
  if (std::trunc(basis) == 1) y = IsLeapYear(SerialToDate(static_cast<int64_t>(s)).year) ? 366 : 365;
  return true;
}

bool MaturityPrologue(const FunctionCall& call, bool yieldForm) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &issue = call.arg(2), &rate = call.arg(3),
                   &x = call.arg(4);
  const TypedValue* basis = Optional(call, 5);
  if (ScheduleStructure({&settlement, &maturity, &issue, basis}, {&rate, &x}, c)) return false;
  if (TakeFirstError(call)) return false;
  if (!RequirePlainNumbers({&settlement, &maturity, &issue, basis}, c)) return false;
  return !AmountFails(rate, 0, kCompareLess, c) &&
         !AmountFails(x, 0, yieldForm ? kCompareLessEqual : kCompareLess, c);
}

}  // namespace

const TypedValue& EvalPriceMat(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  double a, dim, y;
  if (!MaturityPrologue(call, false) || !MaturityDays(call, false, a, dim, y)) return c->Result();
  const Amount rate(c, call.arg(3)), yield(c, call.arg(4));
  return ((100.0 + (dim / y * 100) * rate) / (1.0 + ((dim - a) / y) * yield) - ((a / y) * rate) * 100.0).Result();
}

const TypedValue& EvalYieldMat(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  double a, dim, y;
  if (!MaturityPrologue(call, true) || !MaturityDays(call, true, a, dim, y)) return c->Result();
  const Amount rate(c, call.arg(3)), price(c, call.arg(4));
  return (((100.0 + (dim / y * 100) * rate) / ((a / y * 100) * rate + price) - 1.0) * (y / (dim - a))).Result();
}

const TypedValue& EvalTBill(const FunctionCall& call, TreasuryBill which) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &x = call.arg(2);
  if (ScheduleStructure({&settlement, &maturity}, {&x}, c)) return c->Result();
  if (TakeFirstError({&settlement, &maturity}, c)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity}, c) || !RequireDates({&settlement, &maturity}, c)) return c->Result();
  if (x.kind() != kKindError && AmountFails(x, 0, kCompareLessEqual, c)) return c->Result();
  const double s = settlement.real(), m = maturity.real();
  double days, yearDays;
  if (!(m > s) || !DayCount(s, m, 2, days, yearDays)) return Fail(c, kSheetErrorNum);
  // A bill runs one year at most.
  if (std::trunc(s) + ActualYearLength(static_cast<int64_t>(s), static_cast<int64_t>(m)) < std::trunc(m))
    return Fail(c, kSheetErrorNum);
  const Amount a(c, x);
  switch (which) {
    case TreasuryBill::Price: {
      const Amount price = ((-a * days) / 360.0 + 1.0) * 100.0;
      if (AmountFails(price.value(), 0.001, kCompareLess, c)) return c->Result();
      return price.Result();
    }
    case TreasuryBill::Yield:
      return ((100.0 / a - 1.0) * (360.0 / days)).Result();
    case TreasuryBill::Equivalent:
      // The documented bond-equivalent yield, 365 × rate / (360 − rate × days), over any term.
      return ((365.0 / (360.0 - a * days)) * a).Result();
  }
  return Fail(c, kSheetErrorNum);
}

const TypedValue& EvalDollar(const FunctionCall& call, bool toDecimal) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call)) return c->Result();
  const double x = call.arg(0).real(), fraction = call.arg(1).real();
  if (fraction < 0 || !std::isfinite(fraction) || !std::isfinite(x)) return Fail(c, kSheetErrorNum);
  if (fraction == 0) return Fail(c, kSheetErrorDiv0);
  if (fraction == 1) return c->Result().SetReal(x);
  // A fraction below 1 has no whole denominator.
  const double e = std::trunc(fraction);
  if (e == 0) return Fail(c, kSheetErrorDiv0);
  // The decimals the denominator takes: two for 16 or 100, one for 10 (0.5 with 10 is 5/10).
  const double p = std::pow(10.0, std::ceil(std::log10(e)));
  const double ip = std::trunc(x);
  const double r = toDecimal ? ip + (x - ip) * p / e : ip + (x - ip) * e / p;
  return std::isfinite(r) ? c->Result().SetReal(r) : Fail(c, kSheetErrorNum);
}

}  // namespace interp
