// Depreciation: straight line (SLN), sum-of-years' digits (SYD), fixed-declining balance (DB),
// double-declining balance (DDB), variable declining balance with the switch to straight line
// (VDB), and the French accounting schedules AMORDEGRC and AMORLINC. SLN, SYD and DB's amounts
// run in the value arithmetic; the others compute on plain doubles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "interp/functions/finance/day_count.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/kind_family.h"

namespace interp {

using namespace finance;

const TypedValue& EvalSln(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const Amount cost(c, call.arg(0)), salvage(c, call.arg(1)), life(c, call.arg(2));
  return ((cost - salvage) / life).Result();
}

const TypedValue& EvalSyd(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const Amount cost(c, call.arg(0)), salvage(c, call.arg(1)), life(c, call.arg(2)), per(c, call.arg(3));
  const Amount years = (life + 1.0) * life;
  const Amount weight = ((life - per) + 1.0) * 2.0;
  return (((cost - salvage) * weight) / years).Result();
}

namespace {

Amount Zero(const Amount& like) { return Amount(like.context(), 0.0); }
double Zero(double) { return 0; }

// DB's amount of period n: the first period takes the months of the first year, period `last`
// (life + 1) the rest of that year.
template <class T>
T FixedDeclining(const T& cost, const T& rate, double n, double last, double month) {
  T acc = Zero(cost), d = Zero(cost);
  for (double i = 1; i <= n; ++i) {
    if (i == 1)
      d = cost * rate * (month / 12);
    else if (i == last)
      d = (cost - acc) * rate * (1 - month / 12);
    else
      d = (cost - acc) * rate;
    acc = acc + d;
  }
  return d;
}

}  // namespace

const TypedValue& EvalDb(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &cost = call.arg(0), &salvage = call.arg(1), &life = call.arg(2), &period = call.arg(3);
  const TypedValue* month = Optional(call, 4);
  if (ScheduleStructure({&life, &period, month}, {&cost, &salvage}, c)) return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&life, &period, month}, c)) return c->Result();
  if (CompareWithReal(cost, 0, kCompareLess)) return Fail(c, kSheetErrorNum);
  if (CompareWithReal(cost, 0, kCompareEqual)) return c->Result().SetReal(0.0);
  if (CompareWithReal(salvage, 0, kCompareLess)) return Fail(c, kSheetErrorNum);
  const double p = period.real(), l = life.real();
  const double n = p > 0 && p < 1 ? 1 : std::trunc(p);
  const double m = month ? std::trunc(month->real()) : 12;
  const double last = std::trunc(l + 1);
  if (!(n > 0) || n > last || !(l > 0) || !(m >= 1 && m <= 12)) return Fail(c, kSheetErrorNum);
  // The rate is rounded to three decimals, as the spreadsheet documents.
  if (IsScalarKind(cost.kind()) && IsScalarKind(salvage.kind())) {
    const double rate = std::round((1 - std::pow(salvage.real() / cost.real(), 1 / l)) * 1000) / 1000;
    const double d = FixedDeclining(cost.real(), rate, n, last, m);
    return std::isfinite(d) ? c->Result().SetReal(d) : Fail(c, kSheetErrorNum);
  }
  const Amount a(c, cost);
  Amount rate = 1.0 - Pow(Amount(c, salvage) / a, 1 / l);
  // With derivatives the rounded rate is a constant: it moves in steps of 0.001 only.
  const TypedValue& r = rate.value();
  const KindFamily* family = IsDerivativeKind(r.kind()) && r.payload() ? FamilyFor(r.kind()) : nullptr;
  const std::optional<double> point = family ? family->LeadingValue(*r.payload()) : std::nullopt;
  if (point && MakeConstantLike(r, std::round(*point * 1000) / 1000, false)) rate = Amount(c, c->Result());
  return FixedDeclining(a, rate, n, last, m).Result();
}

const TypedValue& EvalDdb(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call, true)) return c->Result();
  const double cost = call.arg(0).real(), salvage = call.arg(1).real(), life = call.arg(2).real(),
               period = call.arg(3).real(), factor = call.count > 4 ? call.arg(4).real() : 2;
  if (!(cost >= 0) || !(salvage >= 0) || !(life > 0) || !(period > 0) || !(factor > 0)) return Fail(c, kSheetErrorNum);
  if (period > life) return Fail(c, kSheetErrorNum);
  if (salvage >= cost) return c->Result().SetInteger(0);
  const double cs = cost - salvage;
  double sum = 0, d = 0;
  // A life shorter than one period still has its first period.
  for (double k = 1; k <= life || k == 1; ++k) {
    d = factor * (cost - sum) / life;
    if (sum + d > cs) d = cs - sum;
    sum += d;
    if (period <= k) break;
  }
  return std::isfinite(d) ? c->Result().SetReal(d) : Fail(c, kSheetErrorNum);
}

const TypedValue& EvalVdb(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call, true)) return c->Result();
  for (int32_t i = 0; i < std::min<int32_t>(call.count, 6); ++i)
    if (call.arg(i).real() < 0) return Fail(c, kSheetErrorNum);
  const double cost = call.arg(0).real(), salvage = call.arg(1).real(), life = call.arg(2).real(),
               start = call.arg(3).real(), end = call.arg(4).real(), factor = call.count > 5 ? call.arg(5).real() : 2;
  const bool noSwitch = call.count > 6 && call.arg(6).real() != 0;
  if (!(life > 0) || start > life || end > life || start > end || !std::isfinite(cost + salvage + factor))
    return Fail(c, kSheetErrorNum);
  const double cs = cost - salvage, straight = cs / life, t = std::trunc(life);
  double m = 0, sum = 0, p = straight, n = std::numeric_limits<double>::infinity();
  if (life >= 1) {
    for (double k = 1; k <= life; ++k) {
      p = factor * (cost - sum) / life;
      if (sum + p > cs) p = cs - sum;
      if (!noSwitch) {
        // Bring the accumulated depreciation up to the straight line.
        const double q = k * straight - (sum + p);
        if (q > 0) p += q;
      }
      if (k - 1 < start && start < k) p *= k - start;
      if (k - 1 < end && end < k) p *= end - k + 1;
      sum += p;
      if (start < k && k < t - 1) m += p;
      if (k == t - 1)
        n = p;
      else if (end <= k)
        break;
    }
  }
  if (std::isfinite(n)) {
    // The last two whole periods, averaged when the last exceeds the one before.
    const double r = (p + n) / 2, q = t - 1;
    if (start < q && q <= end) m += n < p ? r : n;
    if (start <= q && q < end) m += n < p ? r : p;
  }
  return std::isfinite(m) ? c->Result().SetReal(m) : Fail(c, kSheetErrorNum);
}

const TypedValue& EvalAmortisation(const FunctionCall& call, bool degressive) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call)) return c->Result();
  const double cost = call.arg(0).real(), purchased = call.arg(1).real(), firstEnd = call.arg(2).real(),
               salvage = call.arg(3).real(), period = call.arg(4).real(), rate = call.arg(5).real(),
               basis = call.count > 6 ? call.arg(6).real() : 0;
  double days, yearDays;
  if (!(cost > 0) || !(salvage >= 0) || salvage > cost || !(period >= 0) || !(rate > 0) || std::trunc(basis) == 2 ||
      !DayCount(purchased, firstEnd, basis, days, yearDays))
    return Fail(c, kSheetErrorNum);
  const double years = std::ceil(1 / rate);  // the useful life
  if (degressive && years < 3) return Fail(c, kSheetErrorNum);
  if (cost == salvage || years < period) return c->Result().SetReal(0.0);
  double r = rate;
  if (degressive) r *= years <= 4 ? 1.5 : years <= 6 ? 2.0 : 2.5;
  double first = cost * r * days / yearDays, lastPeriod = years + 1;
  if (first == 0) {
    first = cost * r;
    lastPeriod = years;
  }
  first = std::min(first, cost - salvage);
  const double periods = std::trunc(period);
  if (!degressive) {
    if (periods == 0) return c->Result().SetReal(first);
    double rest = cost - salvage - first, a = cost * rate;
    for (double p = 1; p <= periods; ++p) {
      a = std::min(a, rest);
      rest -= a;
    }
    return c->Result().SetReal(a);
  }
  const double first1 = std::trunc(first + 0.5);
  if (periods == 0) return c->Result().SetReal(first1);
  double book = cost - first1, z = 0;
  for (double p = 1; p <= periods; ++p) {
    if (lastPeriod - p == 3) {
      // The last two years share what is left.
      z = book * 0.5;
      r = 1;
    } else {
      z = book * r;
    }
    if (book < salvage) return c->Result().SetReal(0.0);
    book -= z;
  }
  return c->Result().SetReal(std::trunc(z + 0.5));
}

}  // namespace interp
