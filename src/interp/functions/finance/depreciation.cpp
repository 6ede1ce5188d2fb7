// Depreciation: straight line (SLN), sum-of-years' digits (SYD), fixed-declining balance (DB),
// double-declining balance (DDB), variable declining balance with the switch to straight line
// (VDB), and the French accounting schedules AMORDEGRC and AMORLINC. SLN, SYD and DB's amounts
// run in the value arithmetic; the others compute on plain doubles.
#include <algorithm>
#include <cmath>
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
  if (CompareWithReal(cost, 0, kCompareLessEqual)) return Fail(c, kSheetErrorNum);
  if (CompareWithReal(salvage, 0, kCompareLess)) return Fail(c, kSheetErrorNum);
  const double p = period.real(), l = life.real();
  const double n = std::trunc(p);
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

namespace {

// Double-declining balance of one period (fractions allowed): the book value after period - 1
// periods at the rate factor / life, never below the salvage value.
double DecliningPeriod(double cost, double salvage, double life, double period, double factor) {
  const double f = std::min(factor / life, 1.0);
  const double before = cost * (1 - std::pow(1 - f, period - 1));
  return std::max(0.0, std::min((cost - before) * f, cost - salvage - before));
}

}  // namespace

const TypedValue& EvalDdb(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call, true)) return c->Result();
  const double cost = call.arg(0).real(), salvage = call.arg(1).real(), life = call.arg(2).real(),
               period = call.arg(3).real(), factor = ArgumentGiven(call, 4) ? call.arg(4).real() : 2;
  if (!(cost >= 0) || !(salvage >= 0) || !(life > 0) || !(period > 0) || !(factor > 0) || period > life)
    return Fail(c, kSheetErrorNum);
  if (factor / life >= 1) return c->Result().SetReal(period <= 1 ? std::max(0.0, cost - salvage) : 0);
  const double d = DecliningPeriod(cost, salvage, life, period, factor);
  return std::isfinite(d) ? c->Result().SetReal(d) : Fail(c, kSheetErrorNum);
}

// VDB: each whole period's declining-balance amount (turning to straight line over the remaining
// life once that gives more, unless no_switch), taken pro rata where [start, end] cuts it.
const TypedValue& EvalVdb(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call, true)) return c->Result();
  const double cost = call.arg(0).real(), salvage = call.arg(1).real(), life = call.arg(2).real(),
               start = call.arg(3).real(), end = call.arg(4).real(),
               factor = ArgumentGiven(call, 5) ? call.arg(5).real() : 2;
  const bool noSwitch = ArgumentGiven(call, 6) && call.arg(6).real() != 0;
  if (!(cost >= 0) || !(salvage >= 0) || !(life > 0) || !(start >= 0) || !(end >= start) || end > life ||
      !(factor > 0) || !std::isfinite(cost + salvage + factor))
    return Fail(c, kSheetErrorNum);
  const double last = std::ceil(end);
  double book = cost, sum = 0, straight = 0;
  bool switched = false;
  for (double i = 1; i <= last; ++i) {
    double d;
    if (switched) {
      d = straight;
    } else {
      d = std::max(0.0, std::min(book * std::min(factor / life, 1.0), book - salvage));
      if (!noSwitch) {
        const double remaining = life - (i - 1);
        straight = remaining > 0 ? (book - salvage) / remaining : 0;
        if (straight > d) {
          d = straight;
          switched = true;
        }
      }
    }
    book -= d;
    const double share = std::min(end, i) - std::max(start, i - 1);
    if (share > 0) sum += d * share;
  }
  return std::isfinite(sum) ? c->Result().SetReal(sum) : Fail(c, kSheetErrorNum);
}

// AMORLINC and AMORDEGRC: the French schedules of an asset bought within a period. The first
// period counts pro rata temporis from the purchase (YEARFRAC of the basis), then whole periods.
// AMORLINC is straight line; AMORDEGRC declines at the rate times a coefficient of the useful
// life (1/rate: 1.5 from 3 years, 2 from 5, 2.5 above 6), each amount rounded to a whole number,
// and the period in which the rest would fall below the salvage value and the one after it
// share half the remaining value.
const TypedValue& EvalAmortisation(const FunctionCall& call, bool degressive) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (!RequirePlainNumbers(call) || !RequireDates({&call.arg(1), &call.arg(2)}, c)) return c->Result();
  const double cost = call.arg(0).real(), salvage = call.arg(3).real(), period = std::trunc(call.arg(4).real()),
               rate = call.arg(5).real(), basis = ArgumentGiven(call, 6) ? std::trunc(call.arg(6).real()) : 0;
  const int64_t bought = static_cast<int64_t>(call.arg(1).real()), firstEnd = static_cast<int64_t>(call.arg(2).real());
  // Basis 2 (actual/360) is not among the schedules' bases.
  if (!(basis >= 0 && basis <= 4) || basis == 2 || !(cost >= 0) || !(salvage >= 0) || salvage > cost || !(period >= 0) ||
      !(rate >= 0) || bought > firstEnd || period > 1e6)
    return Fail(c, kSheetErrorNum);
  if (rate == 0) return c->Result().SetReal(0.0);
  const double firstYears = YearFraction(bought, firstEnd, static_cast<int32_t>(basis));
  if (!degressive) {
    const double whole = cost * rate, first = firstYears * rate * cost;
    const double wholePeriods = std::floor((cost - salvage - first) / whole);
    if (period == 0) return c->Result().SetReal(std::min(first, cost - salvage));
    if (period <= wholePeriods) return c->Result().SetReal(whole);
    if (period == wholePeriods + 1) return c->Result().SetReal(cost - salvage - whole * wholePeriods - first);
    return c->Result().SetReal(0.0);
  }
  const double life = 1 / rate;
  const double r = rate * (life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5);
  double d = std::round(firstYears * r * cost);
  double value = cost - d, rest = value - salvage;
  for (double n = 0; n < period; ++n) {
    d = std::round(r * value);
    rest -= d;
    if (rest < 0) return c->Result().SetReal(period - n <= 1 ? std::round(value * 0.5) : 0);
    value -= d;
  }
  return c->Result().SetReal(d);
}

}  // namespace interp
