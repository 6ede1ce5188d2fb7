// Bonds whose first (ODDFPRICE, ODDFYIELD) or last (ODDLPRICE, ODDLYIELD) coupon period is
// shorter or longer than the others. The odd period is divided into quasi-coupon periods of the
// schedule anchored on the first coupon (or on the last interest date); the prices run in the
// value arithmetic, ODDFYIELD solves for the yield on plain doubles, ODDLYIELD has a closed form.
#include <cmath>

#include "interp/functions/finance/day_count.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/values/comparison.h"

namespace interp {

using namespace finance;

namespace {

// An odd first period measured in quasi-coupon periods stepping back from the first coupon date.
struct OddFirst {
  double oddCoupon = 0;  // the sum of DC/NL from the issue to the first coupon
  double accrued = 0;    // the sum of A/NL from the issue to the settlement
  double toFirst = 0;    // periods from the settlement to the first coupon
  double regular = 0;    // coupons after the first, up to the maturity
};

bool OddFirstPeriod(double settlement, double maturity, double issue, double firstCoupon, double frequency,
                    double basis, OddFirst& out) {
  const double f = std::trunc(frequency), b = std::trunc(basis);
  if (!(f == 1 || f == 2 || f == 4) || !(b >= 0 && b <= 4)) return false;
  const int64_t s = static_cast<int64_t>(settlement), m = static_cast<int64_t>(maturity),
                i = static_cast<int64_t>(issue), fc = static_cast<int64_t>(firstCoupon);
  const int32_t fi = static_cast<int32_t>(f), bi = static_cast<int32_t>(b);
  OddFirst o;
  o.oddCoupon = QuasiCouponShare(fc, i, fc, fi, bi);
  o.accrued = QuasiCouponShare(fc, i, s, fi, bi);
  o.toFirst = QuasiCouponShare(fc, s, fc, fi, bi);
  if (!std::isfinite(o.oddCoupon + o.accrued + o.toFirst)) return false;
  for (int64_t next = StepMonths(fc, 12 / fi); next >= 0 && next <= m;
       next = StepMonths(fc, static_cast<int64_t>(o.regular + 1) * (12 / fi)))
    ++o.regular;
  out = o;
  return true;
}

inline double Power(double x, double p) { return std::pow(x, p); }
inline Amount Power(const Amount& x, double p) { return Pow(x, p); }

template <class T>
T OddFirstPrice(const T& rate, const T& yield, const T& redemption, double f, const OddFirst& o) {
  const T coupon = (100.0 / f) * rate, base = yield / f + 1.0;
  T price = (o.oddCoupon * coupon) / Power(base, o.toFirst);
  for (double k = 1; k <= o.regular; ++k) price = price + coupon / Power(base, o.toFirst + k);
  return price + redemption / Power(base, o.toFirst + o.regular) - o.accrued * coupon;
}

// ODDFYIELD's objective: the price at y. Record: 8, rate, redemption, f, then the OddFirst fields.
int OddFirstPriceObjective(const void* params, double y, double* out) {
  const double* p = static_cast<const double*>(params);
  *out = OddFirstPrice(p[1], y, p[2], p[3], OddFirst{p[4], p[5], p[6], p[7]});
  return 0;
}

// An odd last period measured in quasi-coupon periods stepping forward from the last interest date.
struct OddLast {
  double dc = 0;    // the sum of DC/NL from the last interest date to the maturity
  double dscl = 0;  // from the settlement to the maturity
  double ac = 0;    // from the last interest date to the settlement
};

bool OddLastPeriod(double settlement, double maturity, double lastInterest, double frequency, double basis,
                   OddLast& out) {
  const double f = std::trunc(frequency), b = std::trunc(basis);
  if (!(f == 1 || f == 2 || f == 4) || !(b >= 0 && b <= 4)) return false;
  const int64_t s = static_cast<int64_t>(settlement), m = static_cast<int64_t>(maturity),
                li = static_cast<int64_t>(lastInterest);
  const int32_t fi = static_cast<int32_t>(f), bi = static_cast<int32_t>(b);
  out.dc = QuasiCouponShare(li, li, m, fi, bi);
  out.ac = QuasiCouponShare(li, li, s, fi, bi);
  out.dscl = QuasiCouponShare(li, s, m, fi, bi);
  return std::isfinite(out.dc + out.ac + out.dscl);
}

}  // namespace

const TypedValue& EvalOddFPrice(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &issue = call.arg(2), &first = call.arg(3),
                   &rate = call.arg(4), &yield = call.arg(5), &redemption = call.arg(6), &frequency = call.arg(7);
  const TypedValue* basis = Optional(call, 8);
  if (ScheduleStructure({&settlement, &maturity, &issue, &first, &frequency, basis}, {&rate, &yield, &redemption}, c))
    return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity, &issue, &first, &frequency, basis}, c) ||
      !RequireDates({&settlement, &maturity, &issue, &first}, c))
    return c->Result();
  if (AmountFails(rate, 0, kCompareLess, c) || AmountFails(yield, 0, kCompareLess, c) ||
      AmountFails(redemption, 0, kCompareLessEqual, c))
    return c->Result();
  const double s = settlement.real(), m = maturity.real(), i = issue.real(), fc = first.real(), f = frequency.real();
  OddFirst o;
  if (!(s > i) || !(s < fc) || !(fc < m) || !OddFirstPeriod(s, m, i, fc, f, basis ? basis->real() : 0, o))
    return Fail(c, kSheetErrorNum);
  return OddFirstPrice(Amount(c, rate), Amount(c, yield), Amount(c, redemption), std::trunc(f), o).Result();
}

const TypedValue& EvalOddFYield(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call) || !RequireDates({&call.arg(0), &call.arg(1), &call.arg(2), &call.arg(3)}, c))
    return c->Result();
  const double s = call.arg(0).real(), m = call.arg(1).real(), i = call.arg(2).real(), fc = call.arg(3).real(),
               rate = call.arg(4).real(), price = call.arg(5).real(), redemption = call.arg(6).real(),
               f = call.arg(7).real(), basis = call.count > 8 ? call.arg(8).real() : 0;
  OddFirst o;
  if (!(rate >= 0) || !(price > 0) || !(redemption > 0) || !(s > i) || !(s < fc) || !(m > fc) ||
      !OddFirstPeriod(s, m, i, fc, f, basis, o))
    return Fail(c, kSheetErrorNum);
  const double record[8] = {8, rate, redemption, std::trunc(f), o.oddCoupon, o.accrued, o.toFirst, o.regular};
  double root;
  const int status = SolveRate(0, 500000000, record, OddFirstPriceObjective, price, false, root);
  return status == 0 ? c->Result().SetReal(root) : RootFailure(c, status);
}

const TypedValue& EvalOddLPrice(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &settlement = call.arg(0), &maturity = call.arg(1), &last = call.arg(2), &rate = call.arg(3),
                   &yield = call.arg(4), &redemption = call.arg(5), &frequency = call.arg(6);
  const TypedValue* basis = Optional(call, 7);
  if (ScheduleStructure({&settlement, &maturity, &last, &frequency, basis}, {&rate, &yield, &redemption}, c))
    return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&settlement, &maturity, &last, &frequency, basis}, c) ||
      !RequireDates({&settlement, &maturity, &last}, c))
    return c->Result();
  if (AmountFails(rate, 0, kCompareLess, c) || AmountFails(yield, 0, kCompareLess, c) ||
      AmountFails(redemption, 0, kCompareLessEqual, c))
    return c->Result();
  const double s = settlement.real(), m = maturity.real(), li = last.real(), f = std::trunc(frequency.real());
  OddLast o;
  if (!(s > li) || !(s < m) || !OddLastPeriod(s, m, li, f, basis ? basis->real() : 0, o)) return Fail(c, kSheetErrorNum);
  const Amount r(c, rate);
  return (((o.dc * 100 / f) * r + Amount(c, redemption)) / (1.0 + (o.dscl / f) * Amount(c, yield)) -
          (o.ac * 100 / f) * r)
      .Result();
}

const TypedValue& EvalOddLYield(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call) || !RequireDates({&call.arg(0), &call.arg(1), &call.arg(2)}, c)) return c->Result();
  const double s = call.arg(0).real(), m = call.arg(1).real(), li = call.arg(2).real(), rate = call.arg(3).real(),
               price = call.arg(4).real(), redemption = call.arg(5).real(), f = std::trunc(call.arg(6).real()),
               basis = call.count > 7 ? call.arg(7).real() : 0;
  OddLast o;
  if (!(rate >= 0) || !(price > 0) || !(redemption > 0) || !(li < s) || !(m > s) ||
      !OddLastPeriod(s, m, li, f, basis, o))
    return Fail(c, kSheetErrorNum);
  const double coupon = 100 * rate / f, v = coupon * o.ac + price;
  const double y = (f / o.dscl) * ((coupon * o.dc + redemption - v) / v);
  return std::isfinite(y) ? c->Result().SetReal(y) : Fail(c, kSheetErrorNum);
}

}  // namespace interp
