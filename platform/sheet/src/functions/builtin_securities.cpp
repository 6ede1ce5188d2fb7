// Securities functions: coupon dates and day counts, bonds priced on their coupon schedule,
// discounted and at-maturity securities, Treasury bills, accrued interest, odd first and last
// periods, and the French depreciation of assets bought within a period.
// Dates are cut to whole days; `basis` is one of the five day counts of day_count.h; coupons are
// paid 1, 2 or 4 times a year on the dates that step back from maturity by whole months (a
// maturity on the last day of its month keeps every coupon on a month's last day).
#include <algorithm>
#include <cmath>
#include <optional>

#include "functions/builtins.h"
#include "functions/date_serial.h"
#include "functions/day_count.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

std::optional<int> Basis(CallContext& c, size_t i) {
  const double b = c.IsMissing(i) ? 0 : std::trunc(c.Number(i));
  if (!IsDayBasis(b)) return std::nullopt;
  return int(b);
}

std::optional<int> CouponFrequency(CallContext& c, size_t i) {
  const double f = std::trunc(c.Number(i));
  if (f != 1 && f != 2 && f != 4) return std::nullopt;
  return int(f);
}

// The date `months` months from an anchor date (negative: before), on the anchor's day of month,
// or on the month's last day when the anchor is the last day of its month or the month is shorter.
std::optional<int64_t> StepMonths(const CivilDay& anchor, int64_t months, bool date1904) {
  const int64_t index = int64_t(anchor.year) * 12 + (anchor.month - 1) + months;
  const int64_t y = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const int m = int(index - y * 12) + 1;
  if (y < 1900 || y > 9999) return std::nullopt;
  const int last = DaysInMonth(int(y), m);
  const bool endOfMonth = anchor.day >= DaysInMonth(anchor.year, anchor.month);
  return SerialOfDate(y, m, endOfMonth ? last : std::min(anchor.day, last), date1904);
}

// The coupon schedule around a settlement date: the coupon dates before (or on) and after it,
// and the number of coupons from the one after it to maturity.
struct Coupons {
  int64_t settlement = 0, maturity = 0, previous = 0, next = 0;
  int frequency = 1, basis = 0, count = 0;
  bool date1904 = false;

  // The days of the coupon period holding the settlement, by the basis.
  double PeriodDays() const {
    if (basis == 1) return double(next - previous);
    return (basis == 3 ? 365.0 : 360.0) / frequency;
  }
  double DaysFromPrevious() const { return double(*BasisDays(previous, settlement, basis, date1904)); }
  double DaysToNext() const { return double(*BasisDays(settlement, next, basis, date1904)); }
};

// The schedule of a settlement and a maturity; false when a date lies outside the calendar.
bool Schedule(int64_t settlement, int64_t maturity, int frequency, int basis, bool date1904, Coupons& out) {
  auto m = DateOfSerial(maturity, date1904);
  if (!m) return false;
  out = {settlement, maturity, maturity, maturity, frequency, basis, 0, date1904};
  const int step = 12 / frequency;
  for (int64_t k = 1;; ++k) {
    auto d = StepMonths(*m, -k * step, date1904);
    if (!d) return false;
    out.next = out.previous;
    out.previous = *d;
    out.count = int(k);
    if (*d <= settlement) return true;
  }
}

// Reads settlement, maturity, frequency and basis from arguments s, s+1, f and f+1.
std::optional<ErrorCode> ReadCoupons(CallContext& c, size_t s, size_t f, Coupons& out) {
  auto settlement = DayArgument(c, s), maturity = DayArgument(c, s + 1);
  auto frequency = CouponFrequency(c, f);
  auto basis = Basis(c, f + 1);
  if (!settlement || !maturity) return ErrorCode::Value;
  if (!frequency || !basis || *settlement >= *maturity) return ErrorCode::Num;
  if (!Schedule(*settlement, *maturity, *frequency, *basis, c.Date1904(), out)) return ErrorCode::Num;
  return std::nullopt;
}

template <typename F>
Operand WithCoupons(CallContext& c, F f) {
  Coupons k;
  if (auto e = ReadCoupons(c, 0, 2, k)) return Err(*e);
  return f(k);
}

Operand CoupDayBs(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(k.DaysFromPrevious()); }); }
Operand CoupDays(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(k.PeriodDays()); }); }
Operand CoupDaysNc(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(k.DaysToNext()); }); }
Operand CoupNcd(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(double(k.next)); }); }
Operand CoupPcd(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(double(k.previous)); }); }
Operand CoupNum(CallContext& c) { return WithCoupons(c, [](const Coupons& k) { return Num(double(k.count)); }); }

// The clean price per 100 of face value of a bond at a yield: the coupons and the redemption
// discounted from their dates, less the interest accrued since the last coupon.
double BondPrice(const Coupons& k, double rate, double yld, double redemption) {
  const double f = k.frequency, e = k.PeriodDays(), dsc = k.DaysToNext(), a = k.DaysFromPrevious();
  const double coupon = 100 * rate / f;
  if (k.count == 1) return (redemption + coupon) / (1 + dsc / e * yld / f) - coupon * a / e;
  const double base = 1 + yld / f;
  double price = redemption / std::pow(base, k.count - 1 + dsc / e);
  for (int j = 1; j <= k.count; ++j) price += coupon / std::pow(base, j - 1 + dsc / e);
  return price - coupon * a / e;
}

// The yield at which a decreasing price function meets `target`: bracketed, then bisected to
// the last bit. nullopt when no yield above −frequency reaches it.
template <typename PriceOf>
std::optional<double> YieldFor(PriceOf price, double target, double lowest) {
  double lo = 0, hi = 1;
  for (int i = 0; price(lo) < target; ++i) {
    if (i > 60) return std::nullopt;
    hi = lo;
    lo = (lo + lowest) / 2;
  }
  for (int i = 0; price(hi) > target; ++i) {
    if (i > 60) return std::nullopt;
    lo = hi;
    hi *= 2;
  }
  for (int i = 0; i < 200 && hi - lo > 1e-16 * std::max(1.0, std::fabs(lo)); ++i) {
    const double mid = (lo + hi) / 2;
    if (mid <= lo || mid >= hi) break;
    (price(mid) > target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// PRICE and YIELD: settlement, maturity, rate, yield or price, redemption, frequency, basis.
Operand Price(CallContext& c) {
  Coupons k;
  if (auto e = ReadCoupons(c, 0, 5, k)) return Err(*e);
  const double rate = c.Number(2), yld = c.Number(3), redemption = c.Number(4);
  if (rate < 0 || yld < 0 || redemption <= 0) return Err(ErrorCode::Num);
  return Num(BondPrice(k, rate, yld, redemption));
}

Operand Yield(CallContext& c) {
  Coupons k;
  if (auto e = ReadCoupons(c, 0, 5, k)) return Err(*e);
  const double rate = c.Number(2), pr = c.Number(3), redemption = c.Number(4);
  if (rate < 0 || pr <= 0 || redemption <= 0) return Err(ErrorCode::Num);
  const double f = k.frequency, e = k.PeriodDays(), a = k.DaysFromPrevious();
  const double dsr = double(*BasisDays(k.settlement, k.maturity, k.basis, k.date1904));
  if (k.count == 1) {
    const double paid = pr / 100 + a / e * rate / f;
    return Num((redemption / 100 + rate / f - paid) / paid * f * e / dsr);
  }
  auto y = YieldFor([&](double yld) { return BondPrice(k, rate, yld, redemption); }, pr, -f);
  return y ? Num(*y) : Err(ErrorCode::Num);
}

// DURATION and MDURATION: settlement, maturity, coupon, yield, frequency, basis. The Macaulay
// duration in years of the coupons and redemption (per 100).
std::optional<double> Duration(CallContext& c, Coupons& k) {
  const double coupon = c.Number(2), yld = c.Number(3);
  if (coupon < 0 || yld < 0) return std::nullopt;
  const double f = k.frequency, frac = k.DaysToNext() / k.PeriodDays(), base = 1 + yld / f;
  double weighted = 0, total = 0;
  for (int j = 1; j <= k.count; ++j) {
    const double t = j - 1 + frac;
    const double flow = (100 * coupon / f + (j == k.count ? 100 : 0)) / std::pow(base, t);
    weighted += t * flow;
    total += flow;
  }
  return weighted / total / f;
}

Operand DurationFn(CallContext& c) {
  Coupons k;
  if (auto e = ReadCoupons(c, 0, 4, k)) return Err(*e);
  auto d = Duration(c, k);
  return d ? Num(*d) : Err(ErrorCode::Num);
}

Operand MDuration(CallContext& c) {
  Coupons k;
  if (auto e = ReadCoupons(c, 0, 4, k)) return Err(*e);
  auto d = Duration(c, k);
  return d ? Num(*d / (1 + c.Number(3) / k.frequency)) : Err(ErrorCode::Num);
}

// The days of a year by a basis; actual/actual takes the length of the year a span starts in.
double YearDays(int64_t start, int basis, bool date1904) {
  if (basis == 3) return 365;
  if (basis != 1) return 360;
  auto d = DateOfSerial(start, date1904);
  return d && IsLeapYear(d->year) ? 366 : 365;
}

// The days from `a` to `b` by a basis over the days of the year of `year`.
double Fraction(CallContext& c, int64_t a, int64_t b, int basis, int64_t year) {
  return double(BasisDays(a, b, basis, c.Date1904()).value_or(0)) / YearDays(year, basis, c.Date1904());
}

// Two dates in order and a basis: the days between them over the days of the first one's year.
struct Span {
  int64_t from = 0, to = 0;
  int basis = 0;
  double years = 0;
};

std::optional<Span> ReadSpan(CallContext& c, size_t from, size_t to, size_t basis, ErrorCode& err) {
  auto a = DayArgument(c, from), b = DayArgument(c, to);
  auto k = Basis(c, basis);
  err = !a || !b ? ErrorCode::Value : ErrorCode::Num;
  if (!a || !b || !k || *a >= *b) return std::nullopt;
  return Span{*a, *b, *k, Fraction(c, *a, *b, *k, *a)};
}

// PRICEDISC, YIELDDISC, DISC, INTRATE, RECEIVED: settlement, maturity, two amounts, basis.
template <typename F>
Operand Discounted(CallContext& c, F f) {
  ErrorCode err;
  auto s = ReadSpan(c, 0, 1, 4, err);
  const double x = c.Number(2), y = c.Number(3);
  if (!s) return Err(err);
  if (x <= 0 || y <= 0) return Err(ErrorCode::Num);
  return f(x, y, s->years);
}
Operand PriceDisc(CallContext& c) {
  return Discounted(c, [](double discount, double redemption, double t) { return Num(redemption * (1 - discount * t)); });
}
Operand YieldDisc(CallContext& c) {
  return Discounted(c, [](double pr, double redemption, double t) { return Num((redemption / pr - 1) / t); });
}
Operand Disc(CallContext& c) {
  return Discounted(c, [](double pr, double redemption, double t) { return Num((1 - pr / redemption) / t); });
}
Operand IntRate(CallContext& c) {
  return Discounted(c, [](double investment, double redemption, double t) { return Num((redemption / investment - 1) / t); });
}
Operand Received(CallContext& c) {
  return Discounted(c, [](double investment, double discount, double t) { return Num(investment / (1 - discount * t)); });
}

// PRICEMAT and YIELDMAT: settlement, maturity, issue, rate, yield or price, basis; the interest
// is paid at maturity.
struct AtMaturity {
  double issueToMaturity, issueToSettlement, settlementToMaturity;
};

std::optional<AtMaturity> ReadAtMaturity(CallContext& c, ErrorCode& err) {
  auto s = ReadSpan(c, 0, 1, 5, err);
  auto issue = DayArgument(c, 2);
  if (s && !issue) err = ErrorCode::Value;
  if (!s || !issue || *issue > s->from) return std::nullopt;
  return AtMaturity{Fraction(c, *issue, s->to, s->basis, s->from), Fraction(c, *issue, s->from, s->basis, s->from),
                    s->years};
}

Operand PriceMat(CallContext& c) {
  ErrorCode err;
  auto m = ReadAtMaturity(c, err);
  const double rate = c.Number(3), yld = c.Number(4);
  if (!m) return Err(err);
  if (rate < 0 || yld < 0) return Err(ErrorCode::Num);
  return Num((100 + m->issueToMaturity * rate * 100) / (1 + m->settlementToMaturity * yld) -
             m->issueToSettlement * rate * 100);
}

Operand YieldMat(CallContext& c) {
  ErrorCode err;
  auto m = ReadAtMaturity(c, err);
  const double rate = c.Number(3), pr = c.Number(4);
  if (!m) return Err(err);
  if (rate < 0 || pr <= 0) return Err(ErrorCode::Num);
  const double paid = pr / 100 + m->issueToSettlement * rate;
  return Num((1 + m->issueToMaturity * rate - paid) / paid / m->settlementToMaturity);
}

// Treasury bills: settlement, maturity (at most a year later), discount or price; days are
// actual, the year 360 days.
std::optional<double> BillDays(CallContext& c, ErrorCode& err) {
  auto s = DayArgument(c, 0), m = DayArgument(c, 1);
  err = !s || !m ? ErrorCode::Value : ErrorCode::Num;
  if (!s || !m || *s >= *m) return std::nullopt;
  auto d = DateOfSerial(*s, c.Date1904());
  auto yearLater = d ? StepMonths(*d, 12, c.Date1904()) : std::nullopt;
  if (!yearLater || *m > *yearLater) return std::nullopt;
  return double(*m - *s);
}

Operand TBillPrice(CallContext& c) {
  ErrorCode err;
  auto days = BillDays(c, err);
  const double discount = c.Number(2);
  if (!days) return Err(err);
  if (discount <= 0) return Err(ErrorCode::Num);
  const double price = 100 * (1 - discount * *days / 360);
  return price <= 0 ? Err(ErrorCode::Num) : Num(price);
}

Operand TBillYield(CallContext& c) {
  ErrorCode err;
  auto days = BillDays(c, err);
  const double pr = c.Number(2);
  if (!days) return Err(err);
  if (pr <= 0) return Err(ErrorCode::Num);
  return Num((100 - pr) / pr * 360 / *days);
}

// The bond-equivalent yield: simple interest on a year of 365 days.
Operand TBillEq(CallContext& c) {
  ErrorCode err;
  auto days = BillDays(c, err);
  const double discount = c.Number(2);
  if (!days) return Err(err);
  if (discount <= 0) return Err(ErrorCode::Num);
  return Num(365 * discount / (360 - discount * *days));
}

// ACCRINTM: issue, settlement, rate, par (1000), basis.
Operand AccrIntM(CallContext& c) {
  ErrorCode err;
  auto s = ReadSpan(c, 0, 1, 4, err);
  const double rate = c.Number(2), par = c.IsMissing(3) ? 1000 : c.Number(3);
  if (!s) return Err(err);
  if (rate <= 0 || par <= 0) return Err(ErrorCode::Num);
  return Num(par * rate * s->years);
}

// The sum over the quasi-coupon periods of a schedule anchored on `anchor` of the days of
// [from, to] in each period over the period's normal length.
std::optional<double> QuasiCouponShare(int64_t anchor, int64_t from, int64_t to, int frequency, int basis,
                                       bool date1904) {
  auto a = DateOfSerial(anchor, date1904);
  if (!a) return std::nullopt;
  const int step = 12 / frequency;
  // The last schedule date on or before `from`.
  int64_t k = 0;
  std::optional<int64_t> start = anchor;
  while (*start > from) {
    start = StepMonths(*a, -(++k) * step, date1904);
    if (!start) return std::nullopt;
  }
  while (true) {
    auto next = StepMonths(*a, -(k - 1) * step, date1904);
    if (!next) return std::nullopt;
    if (*next > from) break;
    --k;
    start = next;
  }
  double share = 0;
  for (int64_t p = *start; p < to; --k) {
    auto q = StepMonths(*a, -(k - 1) * step, date1904);
    if (!q) return std::nullopt;
    const double normal = basis == 1 ? double(*q - p) : (basis == 3 ? 365.0 : 360.0) / frequency;
    const int64_t lo = std::max(p, from), hi = std::min(*q, to);
    if (hi > lo) share += double(*BasisDays(lo, hi, basis, date1904)) / normal;
    p = *q;
  }
  return share;
}

// ACCRINT: issue, first interest, settlement, rate, par, frequency, basis, calc_method. The
// interest accrued from the issue (or, with calc_method FALSE and a settlement after the first
// interest date, from that date) to the settlement.
Operand AccrInt(CallContext& c) {
  auto issue = DayArgument(c, 0), first = DayArgument(c, 1), settlement = DayArgument(c, 2);
  const double rate = c.Number(3), par = c.IsMissing(4) ? 1000 : c.Number(4);
  auto frequency = CouponFrequency(c, 5);
  auto basis = Basis(c, 6);
  const bool fromIssue = c.IsMissing(7) || c.Number(7) != 0;
  if (!issue || !first || !settlement) return Err(ErrorCode::Value);
  if (!frequency || !basis || rate <= 0 || par <= 0 || *issue >= *settlement) return Err(ErrorCode::Num);
  const int64_t from = !fromIssue && *settlement > *first ? *first : *issue;
  auto share = QuasiCouponShare(*first, from, *settlement, *frequency, *basis, c.Date1904());
  return share ? Num(par * rate / *frequency * *share) : Err(ErrorCode::Num);
}

// ODDLPRICE and ODDLYIELD: settlement, maturity, last interest, rate, yield or price,
// redemption, frequency, basis. The odd last period is measured in quasi-coupon periods from the
// last interest date.
struct OddLast {
  double counted = 0;  // Σ DC/NL: last interest to maturity
  double accrued = 0;  // Σ A/NL: last interest to settlement
  double toEnd = 0;    // Σ DSC/NL: settlement to maturity
  int frequency = 1;
};

std::optional<OddLast> ReadOddLast(CallContext& c, ErrorCode& err) {
  auto settlement = DayArgument(c, 0), maturity = DayArgument(c, 1), last = DayArgument(c, 2);
  auto frequency = CouponFrequency(c, 6);
  auto basis = Basis(c, 7);
  err = ErrorCode::Value;
  if (!settlement || !maturity || !last) return std::nullopt;
  err = ErrorCode::Num;
  if (!frequency || !basis || !(*last < *settlement && *settlement < *maturity)) return std::nullopt;
  const bool d = c.Date1904();
  auto counted = QuasiCouponShare(*last, *last, *maturity, *frequency, *basis, d);
  auto accrued = QuasiCouponShare(*last, *last, *settlement, *frequency, *basis, d);
  auto toEnd = QuasiCouponShare(*last, *settlement, *maturity, *frequency, *basis, d);
  if (!counted || !accrued || !toEnd) return std::nullopt;
  return OddLast{*counted, *accrued, *toEnd, *frequency};
}

Operand OddLPrice(CallContext& c) {
  ErrorCode err;
  auto o = ReadOddLast(c, err);
  const double rate = c.Number(3), yld = c.Number(4), redemption = c.Number(5);
  if (!o) return Err(err);
  if (rate < 0 || yld < 0 || redemption <= 0) return Err(ErrorCode::Num);
  const double coupon = 100 * rate / o->frequency;
  return Num((redemption + o->counted * coupon) / (1 + o->toEnd * yld / o->frequency) - o->accrued * coupon);
}

Operand OddLYield(CallContext& c) {
  ErrorCode err;
  auto o = ReadOddLast(c, err);
  const double rate = c.Number(3), pr = c.Number(4), redemption = c.Number(5);
  if (!o) return Err(err);
  if (rate < 0 || pr <= 0 || redemption <= 0) return Err(ErrorCode::Num);
  const double coupon = 100 * rate / o->frequency;
  const double paid = pr + o->accrued * coupon;
  return Num((redemption + o->counted * coupon - paid) / paid * o->frequency / o->toEnd);
}

// ODDFPRICE and ODDFYIELD: settlement, maturity, issue, first coupon, rate, yield or price,
// redemption, frequency, basis. The odd first coupon, short or long, is measured in
// quasi-coupon periods that step back from the first coupon date; the regular coupons follow it
// to maturity.
struct OddFirst {
  double oddCoupon = 0;  // Σ DC/NL: issue to first coupon
  double accrued = 0;    // Σ A/NL: issue to settlement
  double toFirst = 0;    // periods from settlement to the first coupon
  int regular = 0;       // coupons after the first, to maturity
  int frequency = 1;
};

std::optional<OddFirst> ReadOddFirst(CallContext& c, ErrorCode& err) {
  auto settlement = DayArgument(c, 0), maturity = DayArgument(c, 1), issue = DayArgument(c, 2), first = DayArgument(c, 3);
  auto frequency = CouponFrequency(c, 7);
  auto basis = Basis(c, 8);
  err = ErrorCode::Value;
  if (!settlement || !maturity || !issue || !first) return std::nullopt;
  err = ErrorCode::Num;
  if (!frequency || !basis || !(*issue < *settlement && *settlement < *first && *first < *maturity))
    return std::nullopt;
  const bool d = c.Date1904();
  auto oddCoupon = QuasiCouponShare(*first, *issue, *first, *frequency, *basis, d);
  auto accrued = QuasiCouponShare(*first, *issue, *settlement, *frequency, *basis, d);
  auto toFirst = QuasiCouponShare(*first, *settlement, *first, *frequency, *basis, d);
  auto anchor = DateOfSerial(*first, d);
  if (!oddCoupon || !accrued || !toFirst || !anchor) return std::nullopt;
  int regular = 0;
  for (;;) {
    auto next = StepMonths(*anchor, int64_t(regular + 1) * (12 / *frequency), d);
    if (!next || *next > *maturity) break;
    ++regular;
  }
  return OddFirst{*oddCoupon, *accrued, *toFirst, regular, *frequency};
}

double OddFirstPrice(const OddFirst& o, double rate, double yld, double redemption) {
  const double coupon = 100 * rate / o.frequency, base = 1 + yld / o.frequency;
  double price = o.oddCoupon * coupon / std::pow(base, o.toFirst);
  for (int k = 1; k <= o.regular; ++k) price += coupon / std::pow(base, o.toFirst + k);
  return price + redemption / std::pow(base, o.toFirst + o.regular) - o.accrued * coupon;
}

Operand OddFPrice(CallContext& c) {
  ErrorCode err;
  auto o = ReadOddFirst(c, err);
  const double rate = c.Number(4), yld = c.Number(5), redemption = c.Number(6);
  if (!o) return Err(err);
  if (rate < 0 || yld < 0 || redemption <= 0) return Err(ErrorCode::Num);
  return Num(OddFirstPrice(*o, rate, yld, redemption));
}

Operand OddFYield(CallContext& c) {
  ErrorCode err;
  auto o = ReadOddFirst(c, err);
  const double rate = c.Number(4), pr = c.Number(5), redemption = c.Number(6);
  if (!o) return Err(err);
  if (rate < 0 || pr <= 0 || redemption <= 0) return Err(ErrorCode::Num);
  auto y = YieldFor([&](double yld) { return OddFirstPrice(*o, rate, yld, redemption); }, pr, -o->frequency);
  return y ? Num(*y) : Err(ErrorCode::Num);
}

// AMORLINC and AMORDEGRC: cost, date purchased, end of the first period, salvage, period, rate,
// basis. The depreciation of a period in the French accounting system: the first
// period pro rata temporis from the purchase, then whole periods; nothing at a rate of 0.
struct Amortisation {
  double cost, salvage, rate, firstYears;
  int64_t period;
};

std::optional<Amortisation> ReadAmortisation(CallContext& c, ErrorCode& err) {
  auto bought = DayArgument(c, 1), firstEnd = DayArgument(c, 2);
  const double cost = c.Number(0), salvage = c.Number(3), period = std::trunc(c.Number(4)), rate = c.Number(5);
  auto basis = Basis(c, 6);
  err = ErrorCode::Value;
  if (!bought || !firstEnd) return std::nullopt;
  err = ErrorCode::Num;
  // Basis 2 (actual/360) is not among the schedules' bases.
  if (!basis || *basis == 2 || cost < 0 || salvage < 0 || salvage > cost || period < 0 || rate < 0 ||
      *bought > *firstEnd || period > 1e6)
    return std::nullopt;
  auto years = YearFraction(*bought, *firstEnd, *basis, c.Date1904());
  if (!years) return std::nullopt;
  return Amortisation{cost, salvage, rate, *years, int64_t(period)};
}

Operand AmorLinc(CallContext& c) {
  ErrorCode err;
  auto a = ReadAmortisation(c, err);
  if (!a) return Err(err);
  if (a->rate == 0) return Value::Num(0);
  const double whole = a->cost * a->rate, first = a->firstYears * a->rate * a->cost;
  const double wholePeriods = std::floor((a->cost - a->salvage - first) / whole);
  if (a->period == 0) return Num(std::min(first, a->cost - a->salvage));
  if (double(a->period) <= wholePeriods) return Num(whole);
  if (double(a->period) == wholePeriods + 1) return Num(a->cost - a->salvage - whole * wholePeriods - first);
  return Value::Num(0);
}

// Declining balance at the rate times a coefficient of the useful life (1/rate: 1.5 from 3
// years, 2 from 5, 2.5 above 6), each period rounded to a whole amount; the period in which the
// rest would fall below the salvage value and the one after it share half the remaining value,
// later periods nothing.
Operand AmorDegrc(CallContext& c) {
  ErrorCode err;
  auto a = ReadAmortisation(c, err);
  if (!a) return Err(err);
  if (a->rate == 0) return Value::Num(0);
  const double life = 1 / a->rate;
  const double coefficient = life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
  const double rate = a->rate * coefficient;
  double dep = std::round(a->firstYears * rate * a->cost);
  double value = a->cost - dep, rest = value - a->salvage;
  for (int64_t n = 0; n < a->period; ++n) {
    dep = std::round(rate * value);
    rest -= dep;
    if (rest < 0) return Num(a->period - n <= 1 ? std::round(value * 0.5) : 0);
    value -= dep;
  }
  return Num(dep);
}

}  // namespace

std::span<const BuiltinDef> SecuritiesFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"ACCRINT", 6, 8, {K::Number}, false, AccrInt},
      {L"AMORDEGRC", 6, 7, {K::Number}, false, AmorDegrc},
      {L"AMORLINC", 6, 7, {K::Number}, false, AmorLinc},
      {L"ACCRINTM", 3, 5, {K::Number}, false, AccrIntM},
      {L"COUPDAYBS", 3, 4, {K::Number}, false, CoupDayBs},
      {L"COUPDAYS", 3, 4, {K::Number}, false, CoupDays},
      {L"COUPDAYSNC", 3, 4, {K::Number}, false, CoupDaysNc},
      {L"COUPNCD", 3, 4, {K::Number}, false, CoupNcd},
      {L"COUPNUM", 3, 4, {K::Number}, false, CoupNum},
      {L"COUPPCD", 3, 4, {K::Number}, false, CoupPcd},
      {L"DISC", 4, 5, {K::Number}, false, Disc},
      {L"DURATION", 5, 6, {K::Number}, false, DurationFn},
      {L"INTRATE", 4, 5, {K::Number}, false, IntRate},
      {L"MDURATION", 5, 6, {K::Number}, false, MDuration},
      {L"ODDFPRICE", 8, 9, {K::Number}, false, OddFPrice},
      {L"ODDFYIELD", 8, 9, {K::Number}, false, OddFYield},
      {L"ODDLPRICE", 7, 8, {K::Number}, false, OddLPrice},
      {L"ODDLYIELD", 7, 8, {K::Number}, false, OddLYield},
      {L"PRICE", 6, 7, {K::Number}, false, Price},
      {L"PRICEDISC", 4, 5, {K::Number}, false, PriceDisc},
      {L"PRICEMAT", 5, 6, {K::Number}, false, PriceMat},
      {L"RECEIVED", 4, 5, {K::Number}, false, Received},
      {L"TBILLEQ", 3, 3, {K::Number}, false, TBillEq},
      {L"TBILLPRICE", 3, 3, {K::Number}, false, TBillPrice},
      {L"TBILLYIELD", 3, 3, {K::Number}, false, TBillYield},
      {L"YIELD", 6, 7, {K::Number}, false, Yield},
      {L"YIELDDISC", 4, 5, {K::Number}, false, YieldDisc},
      {L"YIELDMAT", 5, 6, {K::Number}, false, YieldMat},
  };
  return table;
}

}  // namespace sheet::builtin
