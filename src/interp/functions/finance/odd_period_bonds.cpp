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

// The quasi-coupon periods of an odd first period (see the price formula below).
struct OddFirst {
  double n = 0;      // coupons after the first coupon up to the maturity
  double nc = 0;     // quasi-coupon periods in the odd first period
  double nq = 0;     // whole quasi-coupon periods between the settlement and the first coupon
  double e = 0;      // days of the settlement's quasi-coupon period
  double dsc = 0;    // days from the settlement to the end of its quasi-coupon period
  double dci = 0;    // days from the issue to the end of the issue's quasi-coupon period
  double dcis = 0;   // dci, less dsc when the settlement lies in the issue's quasi-coupon period
  double nli = 0;    // days of the issue's quasi-coupon period
  double acc = 0;    // days from the start of the settlement's quasi-coupon period (when not the issue's)
  double nlacc = 0;  // days of that period; e when acc is 0
};

// Bases 2 and 3 take the actual/actual quasi-coupon schedule.
double ScheduleBasis(double basis) {
  const double b = std::trunc(basis);
  return b == 2 || b == 3 ? 1 : basis;
}

bool OddFirstPeriod(double settlement, double maturity, double issue, double firstCoupon, double f, double basis,
                    OddFirst& out) {
  basis = ScheduleBasis(basis);
  CouponSchedule regular, atSettlement, atIssue;
  if (!CouponPeriod(firstCoupon, maturity, f, basis, regular) ||
      !CouponPeriod(settlement, firstCoupon, f, basis, atSettlement) ||
      !CouponPeriod(issue, firstCoupon, f, basis, atIssue))
    return false;
  OddFirst o;
  o.n = regular.count;
  o.dsc = atSettlement.remaining;
  o.e = atSettlement.period;
  o.dci = atIssue.remaining;
  o.nli = atIssue.period;
  o.nc = atIssue.count;
  o.nq = o.nc - 1;
  o.dcis = atIssue.next == atSettlement.next ? o.dci - o.dsc : o.dci;
  o.nlacc = o.e;
  double v = atIssue.next;
  for (double i = 1; i < o.nc; ++i) {
    CouponSchedule step;
    if (!CouponPeriod(v, firstCoupon, f, basis, step)) return false;
    v = step.next;
    if (v == atSettlement.next) {
      o.nq -= 1;
      o.acc = step.period - o.dsc;
      o.nlacc = step.period;
    }
  }
  out = o;
  return true;
}

inline double Power(double x, double p) { return std::pow(x, p); }
inline Amount Power(const Amount& x, double p) { return Pow(x, p); }

template <class T>
T OddFirstPrice(const T& rate, const T& yield, const T& redemption, double f, const OddFirst& o) {
  const T k = yield / f + 1.0;
  const T l = (100.0 / f) * rate;
  const double x = o.dsc / o.e;
  const T h = redemption / Power(k, o.n + o.nq + x);
  const T i = (l / Power(k, x + o.nq)) * (o.dci / o.nli + o.nc - 1);
  T j = l * 0.0;
  for (double n = 1; n <= o.n; ++n) j = j + l / Power(k, n + o.nq + x);
  double m = o.dcis / o.nli;
  if (o.nc > 1) m += o.nc + o.acc / o.nlacc - 2;
  return ((-m) * l + h) + i + j;
}

// ODDFYIELD's objective: the price at y. Record: 13, rate, redemption, f, then the OddFirst fields.
int OddFirstPriceObjective(const void* params, double y, double* out) {
  const double* p = static_cast<const double*>(params);
  const OddFirst o{p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13]};
  *out = OddFirstPrice(p[1], y, p[2], p[3], o);
  return 0;
}

// The quasi-coupon periods of an odd last period.
struct OddLast {
  double dc = 0;    // quasi-coupon periods from the last interest date to the maturity, as a fraction
  double dscl = 0;  // from the settlement to the maturity
  double ac = 0;    // from the last interest date to the settlement
};

bool OddLastPeriod(double settlement, double maturity, double lastInterest, double f, double basis, OddLast& out) {
  basis = ScheduleBasis(basis);
  CouponSchedule s, m;
  if (!CouponPeriod(settlement, lastInterest, f, basis, s) || !CouponPeriod(maturity, lastInterest, f, basis, m))
    return false;
  double a2s = m.accrued, ns = m.count - s.count, b1 = s.remaining;
  if (s.next == m.next) {
    // Settlement and maturity share the last quasi-coupon period.
    ns = 1;
    a2s = m.accrued - s.accrued;
    b1 = 0;
  }
  out.dc = m.accrued / m.period + (m.count - 1);
  out.dscl = b1 / s.period + (ns - 1) + a2s / m.period;
  out.ac = s.accrued / s.period + (s.count - 1);
  return true;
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
  if (!RequirePlainNumbers({&settlement, &maturity, &issue, &first, &frequency, basis}, c)) return c->Result();
  if (AmountFails(rate, 0, kCompareLess, c) || AmountFails(yield, 0, kCompareLess, c) ||
      AmountFails(redemption, 0, kCompareLessEqual, c))
    return c->Result();
  const double s = settlement.real(), m = maturity.real(), i = issue.real(), fc = first.real(), f = frequency.real();
  OddFirst o;
  if (!(s > i) || !(s < fc) || !(fc < m) || !OddFirstPeriod(s, m, i, fc, f, basis ? basis->real() : 0, o))
    return Fail(c, kSheetErrorNum);
  return OddFirstPrice(Amount(c, rate), Amount(c, yield), Amount(c, redemption), f, o).Result();
}

const TypedValue& EvalOddFYield(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call)) return c->Result();
  const double s = call.arg(0).real(), m = call.arg(1).real(), i = call.arg(2).real(), fc = call.arg(3).real(),
               rate = call.arg(4).real(), price = call.arg(5).real(), redemption = call.arg(6).real(),
               f = call.arg(7).real(), basis = call.count > 8 ? call.arg(8).real() : 0;
  OddFirst o;
  if (!(rate >= 0) || !(price > 0) || !(redemption > 0) || !(s > i) || !(s < fc) || !(m > fc) ||
      !OddFirstPeriod(s, m, i, fc, f, basis, o))
    return Fail(c, kSheetErrorNum);
  const double record[14] = {13, rate, redemption, f, o.n, o.nc, o.nq, o.e, o.dsc, o.dci, o.dcis, o.nli, o.acc, o.nlacc};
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
  if (!RequirePlainNumbers({&settlement, &maturity, &last, &frequency, basis}, c)) return c->Result();
  if (AmountFails(rate, 0, kCompareLess, c) || AmountFails(yield, 0, kCompareLess, c) ||
      AmountFails(redemption, 0, kCompareLessEqual, c))
    return c->Result();
  const double s = settlement.real(), m = maturity.real(), li = last.real(), f = frequency.real();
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
  if (!RequirePlainNumbers(call)) return c->Result();
  const double s = call.arg(0).real(), m = call.arg(1).real(), li = call.arg(2).real(), rate = call.arg(3).real(),
               price = call.arg(4).real(), redemption = call.arg(5).real(), f = call.arg(6).real(),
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
