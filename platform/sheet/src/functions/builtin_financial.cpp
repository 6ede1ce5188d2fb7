// Financial functions of annuities, cash flows, depreciation and rates. Money paid out is
// negative and money received positive; `type` 0 pays at the end of each period, any other value
// at the beginning. Period counts and rates may be fractional unless a function cuts them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "functions/builtins.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

// Newton's method from a guess, at most `maxSteps` steps; `f` gives the value and the slope, or
// false where it is not defined.
std::optional<double> NewtonRoot(const std::function<bool(double, double&, double&)>& f, double guess,
                                 int maxSteps) {
  double x = guess;
  for (int step = 0; step < maxSteps; ++step) {
    double y, dy;
    if (!f(x, y, dy) || !std::isfinite(y) || !std::isfinite(dy)) return std::nullopt;
    if (y == 0) return x;
    if (dy == 0) return std::nullopt;
    const double next = x - y / dy;
    if (!std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - x) <= 1e-12 * std::max(1.0, std::fabs(x))) return next;
    x = next;
  }
  // The last steps were still moving: close enough when they moved by less than 1e-7.
  double y, dy;
  if (!f(x, y, dy) || dy == 0) return std::nullopt;
  return std::fabs(y / dy) < 1e-7 ? std::optional<double>(x - y / dy) : std::nullopt;
}

// Where Newton's method leaves the rates above -1 or does not settle: the sign change of f nearest
// the guess (rates halfway toward -1 below it, growing steps above it), narrowed by bisection to
// the last bit.
std::optional<double> NearestSignChange(const std::function<bool(double, double&, double&)>& f, double guess) {
  auto value = [&](double x, double& y) {
    double dy;
    return f(x, y, dy) && std::isfinite(y);
  };
  auto bisect = [&](double a, double fa, double b) {
    for (int step = 0; step < 200; ++step) {
      const double m = a + (b - a) / 2;
      double fm;
      if (m == a || m == b) break;
      if (!value(m, fm) || fm == 0) return m;
      if ((fm < 0) == (fa < 0)) {
        a = m;
        fa = fm;
      } else {
        b = m;
      }
    }
    return a + (b - a) / 2;
  };
  double fg;
  if (!(guess > -1) || !value(guess, fg)) return std::nullopt;
  if (fg == 0) return guess;
  double lo = guess, flo = fg, hi = guess, fhi = fg;
  bool below = true, above = true;
  for (int k = 1; k <= 60 && (below || above); ++k) {
    double x, fx;
    if (below) {
      x = -1 + (1 + guess) * std::ldexp(1.0, -k);
      if (!value(x, fx)) {
        below = false;
      } else {
        if ((fx < 0) != (flo < 0) || fx == 0) return fx == 0 ? x : bisect(x, fx, lo);
        lo = x, flo = fx;
      }
    }
    if (above) {
      x = guess + (1 + std::fabs(guess)) * (std::ldexp(1.0, k) - 1) / 8;
      if (!value(x, fx)) {
        above = false;
      } else {
        if ((fx < 0) != (fhi < 0) || fx == 0) return fx == 0 ? x : bisect(hi, fhi, x);
        hi = x, fhi = fx;
      }
    }
  }
  return std::nullopt;
}

// (1 + r)^n and (1 + r)^n − 1, accurate for small rates; a base of 1 + r ≤ 0 is taken as it is.
double Compound(double r, double n) { return 1 + r > 0 ? std::exp(n * std::log1p(r)) : std::pow(1 + r, n); }
double Growth(double r, double n) { return 1 + r > 0 ? std::expm1(n * std::log1p(r)) : std::pow(1 + r, n) - 1; }

// What one payment per period over n periods grows to at the end: n at a rate of 0.
double AnnuityFactor(double r, double n, bool due) { return r == 0 ? n : (1 + (due ? r : 0)) * Growth(r, n) / r; }

double FutureValue(double r, double n, double pmt, double pv, bool due) {
  return -(pv * Compound(r, n) + pmt * AnnuityFactor(r, n, due));
}

double Payment(double r, double n, double pv, double fv, bool due) {
  if (r > 0) {
    // Divided through by (1 + r)^n, which overflows on long loans where the payment does not.
    const double l = -n * std::log1p(r);
    return -(fv * std::exp(l) + pv) * r / ((1 + (due ? r : 0)) * -std::expm1(l));
  }
  return -(fv + pv * Compound(r, n)) / AnnuityFactor(r, n, due);
}

// The interest part of the payment of period `per`.
double InterestPayment(double r, double per, double n, double pv, double fv, bool due) {
  const double pmt = Payment(r, n, pv, fv, due);
  if (due) return per == 1 ? 0 : (FutureValue(r, per - 2, pmt, pv, true) - pmt) * r;
  return FutureValue(r, per - 1, pmt, pv, false) * r;
}

double Opt(CallContext& c, size_t i, double absent) { return c.IsMissing(i) ? absent : c.Number(i); }
bool Due(CallContext& c, size_t i) { return !c.IsMissing(i) && c.Number(i) != 0; }

Operand Pv(CallContext& c) {
  const double r = c.Number(0), n = c.Number(1), pmt = c.Number(2), fv = Opt(c, 3, 0);
  const bool due = Due(c, 4);
  if (r == 0) return Num(-(fv + pmt * n));
  return Num(-(fv + pmt * AnnuityFactor(r, n, due)) / Compound(r, n));
}

Operand Fv(CallContext& c) {
  return Num(FutureValue(c.Number(0), c.Number(1), c.Number(2), Opt(c, 3, 0), Due(c, 4)));
}

Operand Pmt(CallContext& c) {
  const double n = c.Number(1);
  if (n == 0) return Err(ErrorCode::Num);
  return Num(Payment(c.Number(0), n, c.Number(2), Opt(c, 3, 0), Due(c, 4)));
}

Operand Nper(CallContext& c) {
  const double r = c.Number(0), pmt = c.Number(1), pv = c.Number(2), fv = Opt(c, 3, 0);
  const bool due = Due(c, 4);
  if (r == 0) {
    if (pmt == 0) return Err(ErrorCode::Div0);
    return Num(-(pv + fv) / pmt);
  }
  const double a = pmt * (1 + (due ? r : 0)) / r;
  const double ratio = (a - fv) / (a + pv);
  if (!(ratio > 0) || 1 + r <= 0) return Err(ErrorCode::Num);
  return Num(std::log(ratio) / std::log1p(r));
}

// IPMT and PPMT: rate, period, periods, pv, fv, type.
std::optional<double> PeriodInterest(CallContext& c) {
  const double r = c.Number(0), per = c.Number(1), n = c.Number(2);
  if (per < 1 || per > n) return std::nullopt;
  return InterestPayment(r, per, n, c.Number(3), Opt(c, 4, 0), Due(c, 5));
}

Operand Ipmt(CallContext& c) {
  auto i = PeriodInterest(c);
  return i ? Num(*i) : Err(ErrorCode::Num);
}

Operand Ppmt(CallContext& c) {
  auto i = PeriodInterest(c);
  if (!i) return Err(ErrorCode::Num);
  return Num(Payment(c.Number(0), c.Number(2), c.Number(3), Opt(c, 4, 0), Due(c, 5)) - *i);
}

Operand Ispmt(CallContext& c) {
  const double r = c.Number(0), per = c.Number(1), n = c.Number(2), pv = c.Number(3);
  if (n == 0) return Err(ErrorCode::Div0);  // the interest divides by the number of periods
  return Num(pv * r * (per / n - 1));
}

// CUMIPMT and CUMPRINC: the interest or principal parts of the payments of whole periods
// start..end of a loan (rate, periods and present value above 0, type 0 or 1).
Operand Cumulative(CallContext& c, bool principal) {
  const double r = c.Number(0), n = c.Number(1), pv = c.Number(2);
  const double start = std::trunc(c.Number(3)), end = std::trunc(c.Number(4)), type = c.Number(5);
  if (r <= 0 || n <= 0 || pv <= 0 || start < 1 || end < start || end > n || (type != 0 && type != 1))
    return Err(ErrorCode::Num);
  const bool due = type == 1;
  // In closed form, however long the loan: the balance owed before payment k + 1 is
  // pv (q^n - q^k) / (q^n - 1) with q = 1 + r, written with powers of 1 / q. The principal repaid
  // is the fall of the balance; paying in advance, the first payment is all principal and each
  // later one repays the interest of the period before it.
  const double l = std::log1p(r), scale = pv / -std::expm1(-n * l);
  const double payment = (due ? r / (1 + r) : r) * scale;
  auto owed = [&](double k) { return k == 0 ? pv : scale * -std::expm1((k - n) * l); };
  const double repaid = !due ? owed(start - 1) - owed(end)
                        : start >= 2 ? owed(start - 2) - owed(end - 1)
                                     : payment + (pv - owed(end - 1));
  return Num(-(principal ? repaid : payment * (end - start + 1) - repaid));
}
Operand CumIpmt(CallContext& c) { return Cumulative(c, false); }
Operand CumPrinc(CallContext& c) { return Cumulative(c, true); }

// RATE: Newton's method on the annuity equation from the guess (10% by default). From the
// default guess a monthly loan over 30 years takes nearly 40 steps, so up to 100 are allowed
// before #NUM!.
Operand Rate(CallContext& c) {
  const double n = c.Number(0), pmt = c.Number(1), pv = c.Number(2), fv = Opt(c, 3, 0);
  const bool due = Due(c, 4);
  const double guess = Opt(c, 5, 0.1);
  if (n <= 0) return Err(ErrorCode::Num);
  // Payments that repay the loan exactly without interest: the rate is 0, not a rounding near it.
  if (pv + pmt * n + fv == 0) return Value::Num(0);
  auto f = [&](double r, double& y, double& dy) {
    if (1 + r <= 0) return false;
    if (std::fabs(r) < 1e-12) {
      y = pv + pmt * n + fv;
      dy = pv * n + pmt * (n * (n - 1) / 2 + (due ? n : 0));
      return true;
    }
    // pv·(1 + r)^n + pmt·k·((1 + r)^n − 1)/r + fv with k = 1 + r when paying in advance.
    const double q = Compound(r, n), g = Growth(r, n), dq = n * q / (1 + r);
    const double k = 1 + (due ? r : 0);
    y = pv * q + pmt * k * g / r + fv;
    dy = pv * dq + pmt * ((due ? g / r : 0) + k * (dq * r - g) / (r * r));
    return true;
  };
  auto r = NewtonRoot(f, guess, 100);
  return r ? Num(*r) : Err(ErrorCode::Num);
}

// The present value at rate r of flows at the given times (in periods), and its slope.
void Discount(std::span<const double> values, const std::function<double(size_t)>& time, double r, double& y,
              double& dy) {
  y = dy = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double t = time(i), d = std::pow(1 + r, -t);
    y += values[i] * d;
    dy -= t * values[i] * d / (1 + r);
  }
}

bool HasBothSigns(std::span<const double> values) {
  bool pos = false, neg = false;
  for (double v : values) {
    pos = pos || v > 0;
    neg = neg || v < 0;
  }
  return pos && neg;
}

Operand Npv(CallContext& c) {
  const double r = c.Number(0);
  if (r == -1) return Err(ErrorCode::Div0);
  double sum = 0, d = 1;
  for (size_t i = 1; i < c.ArgCount(); ++i) {
    if (c.IsMissing(i)) d /= 1 + r;  // an empty argument is a period whose flow is 0
    for (double v : c.Numbers(i)) {
      d /= 1 + r;
      sum += v * d;
    }
  }
  return Num(sum);
}

Operand Irr(CallContext& c) {
  std::vector<double> values(c.Numbers(0).begin(), c.Numbers(0).end());
  if (!HasBothSigns(values)) return Err(ErrorCode::Num);
  auto f = [&](double r, double& y, double& dy) {
    if (1 + r <= 0) return false;
    Discount(values, [](size_t i) { return double(i); }, r, y, dy);
    return true;
  };
  const double guess = Opt(c, 1, 0.1);
  std::optional<double> r = NewtonRoot(f, guess, 20);
  if (!r) r = NearestSignChange(f, guess);
  return r ? Num(*r) : Err(ErrorCode::Num);
}

// XNPV and XIRR: values and their dates (whole days), none before the first; times in years of
// 365 days.
struct DatedFlows {
  std::vector<double> values;
  std::vector<double> years;
};

std::optional<ErrorCode> ReadDatedFlows(CallContext& c, size_t vi, size_t di, DatedFlows& out) {
  const NumberMatrix& v = c.Matrix(vi);
  const NumberMatrix& d = c.Matrix(di);
  if (v.nonNumeric || d.nonNumeric) return ErrorCode::Value;
  if (v.values.size() != d.values.size() || v.values.empty()) return ErrorCode::Num;
  const double first = std::floor(d.values[0]);
  for (size_t i = 0; i < d.values.size(); ++i) {
    const double day = std::floor(d.values[i]);
    if (d.values[i] < 0 || day < first) return ErrorCode::Num;
    out.years.push_back((day - first) / 365);
  }
  out.values = v.values;
  return std::nullopt;
}

Operand Xnpv(CallContext& c) {
  const double r = c.Number(0);
  DatedFlows flows;
  if (auto e = ReadDatedFlows(c, 1, 2, flows)) return Err(*e);
  if (r <= -1) return Err(ErrorCode::Num);
  double y, dy;
  Discount(flows.values, [&](size_t i) { return flows.years[i]; }, r, y, dy);
  return Num(y);
}

Operand Xirr(CallContext& c) {
  DatedFlows flows;
  if (auto e = ReadDatedFlows(c, 0, 1, flows)) return Err(*e);
  if (!HasBothSigns(flows.values)) return Err(ErrorCode::Num);
  auto f = [&](double r, double& y, double& dy) {
    if (1 + r <= 0) return false;
    Discount(flows.values, [&](size_t i) { return flows.years[i]; }, r, y, dy);
    return true;
  };
  auto r = NewtonRoot(f, Opt(c, 2, 0.1), 100);
  return r ? Num(*r) : Err(ErrorCode::Num);
}

// MIRR: the negative flows discounted at the finance rate, the positive ones carried to the last
// period at the reinvestment rate.
Operand Mirr(CallContext& c) {
  auto values = c.Numbers(0);
  const double fr = c.Number(1), rr = c.Number(2);
  const double n = double(values.size());
  if (fr == -1 || rr == -1) return Err(ErrorCode::Div0);
  double grown = 0, discounted = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] > 0) grown += values[i] * std::pow(1 + rr, n - 1 - double(i));
    else if (values[i] < 0) discounted += values[i] / std::pow(1 + fr, double(i));
  }
  if (grown == 0 || discounted == 0 || n < 2) return Err(ErrorCode::Div0);
  return Num(std::pow(-grown / discounted, 1 / (n - 1)) - 1);
}

Operand FvSchedule(CallContext& c) {
  double v = c.Number(0);
  for (double r : c.Numbers(1)) v *= 1 + r;
  return Num(v);
}

Operand Sln(CallContext& c) {
  if (c.Number(2) == 0) return Err(ErrorCode::Div0);
  return Num((c.Number(0) - c.Number(1)) / c.Number(2));
}

Operand Syd(CallContext& c) {
  const double cost = c.Number(0), salvage = c.Number(1), life = c.Number(2), per = c.Number(3);
  if (life <= 0) return Err(ErrorCode::Num);
  return Num((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
}

// DB: fixed-declining balance at a rate rounded to three decimals; the first year counts `month`
// months and a last, partial year takes the rest.
Operand Db(CallContext& c) {
  const double cost = c.Number(0), salvage = c.Number(1), life = std::trunc(c.Number(2));
  const double period = std::trunc(c.Number(3)), month = c.IsMissing(4) ? 12 : std::trunc(c.Number(4));
  if (cost <= 0 || salvage < 0 || life <= 0 || period <= 0 || month < 1 || month > 12 || period > life + 1)
    return Err(ErrorCode::Num);
  const double rate = std::round((1 - std::pow(salvage / cost, 1 / life)) * 1000) / 1000;
  double total = 0, dep = 0;
  BreakPoll poll(c);
  for (double p = 1; p <= period; ++p) {
    if (poll.Pressed()) return Err(ErrorCode::Value);
    if (p == 1) dep = cost * rate * month / 12;
    else if (p == life + 1) dep = (cost - total) * rate * (12 - month) / 12;
    else dep = (cost - total) * rate;
    total += dep;
  }
  return Num(dep);
}

// Double-declining balance of one period (fractions allowed), never below the salvage value.
double DecliningPeriod(double cost, double salvage, double life, double period, double factor) {
  const double f = std::min(factor / life, 1.0);
  const double before = cost * (1 - std::pow(1 - f, period - 1));
  return std::max(0.0, std::min((cost - before) * f, cost - salvage - before));
}

Operand Ddb(CallContext& c) {
  const double cost = c.Number(0), salvage = c.Number(1), life = c.Number(2), period = c.Number(3);
  const double factor = Opt(c, 4, 2);
  if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || period > life || factor <= 0)
    return Err(ErrorCode::Num);
  if (factor / life >= 1) return Num(period <= 1 ? std::max(0.0, cost - salvage) : 0);
  return Num(DecliningPeriod(cost, salvage, life, period, factor));
}

// VDB: the depreciation between two points of time, each period's share taken pro rata. The
// schedule is declining balance; unless `no_switch`, it turns to straight line over the
// remaining life once that gives more.
Operand Vdb(CallContext& c) {
  const double cost = c.Number(0), salvage = c.Number(1), life = c.Number(2);
  const double start = c.Number(3), end = c.Number(4), factor = Opt(c, 5, 2);
  const bool noSwitch = !c.IsMissing(6) && c.Number(6) != 0;
  if (cost < 0 || salvage < 0 || life <= 0 || start < 0 || end < start || end > life || factor <= 0)
    return Err(ErrorCode::Num);
  BreakPoll poll(c);
  const double last = std::ceil(end);
  double book = cost, sum = 0, straight = 0;
  bool switched = false;
  for (double i = 1; i <= last; ++i) {
    if (poll.Pressed()) return Err(ErrorCode::Value);
    double dep;
    if (switched) {
      dep = straight;
    } else {
      dep = std::max(0.0, std::min(book * std::min(factor / life, 1.0), book - salvage));
      if (!noSwitch) {
        const double remaining = life - (i - 1);
        straight = remaining > 0 ? (book - salvage) / remaining : 0;
        if (straight > dep) {
          dep = straight;
          switched = true;
        }
      }
    }
    book -= dep;
    const double share = std::min(end, i) - std::max(start, i - 1);
    if (share > 0) sum += dep * share;
  }
  return Num(sum);
}

Operand Effect(CallContext& c) {
  const double rate = c.Number(0), n = std::trunc(c.Number(1));
  if (rate <= 0 || n < 1) return Err(ErrorCode::Num);
  return Num(std::expm1(n * std::log1p(rate / n)));
}

Operand Nominal(CallContext& c) {
  const double rate = c.Number(0), n = std::trunc(c.Number(1));
  if (rate <= 0 || n < 1) return Err(ErrorCode::Num);
  return Num(n * std::expm1(std::log1p(rate) / n));
}

// DOLLARDE and DOLLARFR: the fraction digits of a dollar price read in a denominator, and back.
Operand DollarConvert(CallContext& c, bool toDecimal) {
  const double x = c.Number(0), fraction = std::trunc(c.Number(1));
  if (fraction < 0) return Err(ErrorCode::Num);
  if (fraction < 1) return Err(ErrorCode::Div0);
  const double scale = std::pow(10.0, std::ceil(std::log10(fraction)));
  const double whole = std::trunc(x), part = x - whole;
  return Num(whole + (toDecimal ? part * scale / fraction : part * fraction / scale));
}
Operand DollarDe(CallContext& c) { return DollarConvert(c, true); }
Operand DollarFr(CallContext& c) { return DollarConvert(c, false); }

}  // namespace

std::span<const BuiltinDef> FinancialFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"CUMIPMT", 6, 6, {K::Number}, false, CumIpmt},
      {L"CUMPRINC", 6, 6, {K::Number}, false, CumPrinc},
      {L"DB", 4, 5, {K::Number}, false, Db},
      {L"DDB", 4, 5, {K::Number}, false, Ddb},
      {L"DOLLARDE", 2, 2, {K::Number}, false, DollarDe},
      {L"DOLLARFR", 2, 2, {K::Number}, false, DollarFr},
      {L"EFFECT", 2, 2, {K::Number}, false, Effect},
      {L"FV", 3, 5, {K::Number}, false, Fv},
      {L"FVSCHEDULE", 2, 2, {K::Number, K::Numbers}, false, FvSchedule},
      {L"IPMT", 4, 6, {K::Number}, false, Ipmt},
      {L"IRR", 1, 2, {K::Numbers, K::Number}, false, Irr},
      {L"ISPMT", 4, 4, {K::Number}, false, Ispmt},
      {L"MIRR", 3, 3, {K::Numbers, K::Number}, false, Mirr},
      {L"NOMINAL", 2, 2, {K::Number}, false, Nominal},
      {L"NPER", 3, 5, {K::Number}, false, Nper},
      {L"NPV", 2, 255, {K::Number, K::Numbers}, false, Npv},
      {L"PMT", 3, 5, {K::Number}, false, Pmt},
      {L"PPMT", 4, 6, {K::Number}, false, Ppmt},
      {L"PV", 3, 5, {K::Number}, false, Pv},
      {L"RATE", 3, 6, {K::Number}, false, Rate},
      {L"SLN", 3, 3, {K::Number}, false, Sln},
      {L"SYD", 4, 4, {K::Number}, false, Syd},
      {L"VDB", 5, 7, {K::Number}, false, Vdb},
      {L"XIRR", 2, 3, {K::NumberArray, K::NumberArray, K::Number}, false, Xirr},
      {L"XNPV", 3, 3, {K::Number, K::NumberArray, K::NumberArray}, false, Xnpv},
  };
  return table;
}

}  // namespace sheet::builtin
