// Annuities with a constant rate (FV, PV, PMT, NPER, IPMT, PPMT, CUMIPMT, CUMPRINC, ISPMT),
// compounding over a schedule of rates (FVSCHEDULE) and the conversion between nominal and
// effective rates (EFFECT, NOMINAL). The money formulas run in the value arithmetic, so a rate or
// an amount that is a decision variable yields exact derivatives, intervals and structure classes.
// They all satisfy the annuity identity
//   pv (1 + r)^n + pmt (1 + r type) ((1 + r)^n - 1) / r + fv = 0.
#include <cmath>
#include <utility>

#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/values/comparison.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"

namespace interp {

using namespace finance;

namespace {

// What the prologue of FV, PV, PMT, NPER, IPMT and PPMT settles.
struct AnnuityTerms {
  bool atStart = false;  // payments at the start of each period
  bool rateZero = false;
};

// The prologue: type (a schedule argument when given by position) first in the structure
// passes, the first error, the type's kind, an interval-derivative rate holding 0, and whether
// the rate is 0. False with the result in the slot.
bool Prologue(const FunctionCall& call, int32_t typeIndex, AnnuityTerms& terms) {
  InterpreterContext* context = call.context;
  const TypedValue* type = Optional(call, typeIndex);
  if (type && call.count == typeIndex + 1) {
    const TypedValue* others[6] = {};
    for (int32_t i = 0; i < typeIndex && i < 6; ++i) others[i] = &call.arg(i);
    if (ScheduleStructure({type}, {others[0], others[1], others[2], others[3], others[4], others[5]}, context))
      return false;
  }
  if (TakeFirstError(call)) return false;
  if (type && type->kind() > kKindReal) {
    Fail(context, kSheetErrorValue);
    return false;
  }
  const TypedValue& rate = call.arg(0);
  if (rate.kind() == kKindIntervalGradient || rate.kind() == kKindIntervalHessian) {
    const Interval& i = rate.kind() == kKindIntervalGradient ? rate.PayloadAs<IntervalGradientValue>().value
                                                              : rate.PayloadAs<IntervalHessianValue>().value;
    if (i.Contains(0)) {
      Fail(context, kSheetErrorDiv0);
      return false;
    }
  }
  terms.atStart = type && type->real() != 0;
  terms.rateZero = CompareWithReal(rate, 0, kCompareEqual);
  return true;
}

// Argument i as an amount, or 0 when it was not given.
Amount Given(const FunctionCall& call, int32_t i) {
  return ArgumentGiven(call, i) ? Amount(call.context, call.arg(i)) : Amount(call.context, 0.0);
}

// The level payment of a loan: rate, nper, pv, fv (as given) with the timing of terms.
Amount Payment(const Amount& r, const Amount& n, const Amount& pv, const Amount& fv, bool fvGiven,
               const AnnuityTerms& terms) {
  if (terms.rateZero) return -(fvGiven ? pv + fv : pv) / n;
  if (CompareWithReal(r.value(), 0, kCompareGreater)) {
    // Divided through by (1 + r)^n, which overflows on long loans where the payment does not.
    const Amount d = Pow(1.0 + r, -n);
    const Amount perPeriod = terms.atStart ? r / (1.0 + r) : r;
    return -(fvGiven ? pv + fv * d : pv) * perPeriod / (1.0 - d);
  }
  const Amount g = Pow(1.0 + r, n);
  Amount d = (g - 1.0) / r;
  if (terms.atStart) d = d * (1.0 + r);
  return -(fvGiven ? pv * g + fv : pv * g) / d;
}

}  // namespace

namespace {

// (1 + r)^n, and the payments grown to the end: ((1 + r)^n - 1) / r times the payment, moved to
// the start of its period when so.
struct Growth {
  Amount g, annuity;
};

Growth Grow(const Amount& r, const Amount& n, const Amount& pmt, const AnnuityTerms& terms) {
  Amount g = Pow(1.0 + r, n);
  const Amount p = terms.atStart ? (1.0 + r) * pmt : pmt;
  Amount annuity = ((g - 1.0) / r) * p;
  return {std::move(g), std::move(annuity)};
}

}  // namespace

namespace {

// FV and PV: the loan grown to its end, with pv (FV) or discounted to its start, with fv (PV).
const TypedValue& GrownOrDiscounted(const FunctionCall& call, bool future) {
  AnnuityTerms terms;
  if (!Prologue(call, 4, terms)) return call.context->Result();
  InterpreterContext* c = call.context;
  const Amount r(c, call.arg(0)), n(c, call.arg(1)), pmt(c, call.arg(2)), other = Given(call, 3);
  const bool otherGiven = ArgumentGiven(call, 3);
  if (terms.rateZero) return (-(otherGiven ? pmt * n + other : pmt * n)).Result();
  const Growth w = Grow(r, n, pmt, terms);
  if (future) return (-(otherGiven ? w.annuity + other * w.g : w.annuity)).Result();
  return (-(otherGiven ? w.annuity + other : w.annuity) / w.g).Result();
}

}  // namespace

const TypedValue& EvalFv(const FunctionCall& call) {
  return GrownOrDiscounted(call, true);
}

const TypedValue& EvalPv(const FunctionCall& call) {
  return GrownOrDiscounted(call, false);
}

const TypedValue& EvalPmt(const FunctionCall& call) {
  AnnuityTerms terms;
  if (!Prologue(call, 4, terms)) return call.context->Result();
  InterpreterContext* c = call.context;
  // No periods pay nothing: #NUM!, not a division by zero.
  if (CompareWithReal(call.arg(1), 0, kCompareEqual)) return Fail(c, kSheetErrorNum);
  const Amount r(c, call.arg(0)), n(c, call.arg(1)), pv(c, call.arg(2)), fv = Given(call, 3);
  return Payment(r, n, pv, fv, ArgumentGiven(call, 3), terms).Result();
}

const TypedValue& EvalNper(const FunctionCall& call) {
  AnnuityTerms terms;
  if (!Prologue(call, 4, terms)) return call.context->Result();
  InterpreterContext* c = call.context;
  const Amount r(c, call.arg(0)), pmt(c, call.arg(1)), pv(c, call.arg(2)), fv = Given(call, 3);
  const bool fvGiven = ArgumentGiven(call, 3);
  if (terms.rateZero) return (-(fvGiven ? pv + fv : pv) / pmt).Result();
  const Amount p = terms.atStart ? (1.0 + r) * pmt : pmt;
  const Amount numerator = fvGiven ? p - r * fv : p;
  return (Ln(numerator / (r * pv + p)) / Ln(1.0 + r)).Result();
}

const TypedValue& EvalIpmtPpmt(const FunctionCall& call, bool interest) {
  AnnuityTerms terms;
  if (!Prologue(call, 5, terms)) return call.context->Result();
  InterpreterContext* c = call.context;
  const Amount r(c, call.arg(0)), per(c, call.arg(1)), n(c, call.arg(2)), pv(c, call.arg(3)), fv = Given(call, 4);
  const bool fvGiven = ArgumentGiven(call, 4);
  // The period lies between 1 and the number of periods.
  const Amount beyond = per - n;
  if (CompareWithReal(per.value(), 1, kCompareLess) || CompareWithReal(beyond.value(), 0, kCompareGreater))
    return Fail(c, kSheetErrorNum);
  if (AmountFails(per.value(), 1, kCompareLess, c) || AmountFails(beyond.value(), 0, kCompareGreater, c))
    return c->Result();
  const Amount x = Payment(r, n, pv, fv, fvGiven, terms);
  Amount principal(c, 0.0);
  if (terms.rateZero || !terms.atStart) {
    principal = (pv * r + x) * Pow(1.0 + r, per - 1.0);
  } else if (CompareWithReal(per.value(), 1, kCompareEqual)) {
    // The first payment falls at the start and carries no interest.
    principal = x;
  } else {
    const Amount g = Pow(1.0 + r, n);
    const Amount owed = fvGiven ? -pv * g - fv : -pv * g;
    principal = (owed / ((g - 1.0) / r) + pv * r) * Pow(1.0 + r, per - 2.0);
  }
  return (interest ? x - principal : principal).Result();
}

namespace {

double Power(double x, double n) { return std::pow(x, n); }
Amount Power(const Amount& x, double n) { return Pow(x, n); }

// The interest (or principal) parts of the payments of periods first..last of a loan of pv over
// n periods, negative for a positive pv, in closed form: the balance owed before payment k + 1 is
// pv (q^n - q^k) / (q^n - 1) with q = 1 + rate, written with powers of 1 / q, which do not
// overflow however long the loan. The principal repaid over the periods is the fall of the
// balance; with payments at the start, the first payment is all principal and each later one
// repays the interest of the period before it.
template <class T>
T CumulativeSum(const T& rate, const T& pv, double n, double first, double last, bool atStart, bool interest) {
  const T q = 1.0 + rate;
  const T scale = pv / (1.0 - Power(q, -n));
  const T payment = atStart ? rate / q * scale : rate * scale;
  auto owed = [&](double k) -> T { return k == 0 ? pv : scale * (1.0 - Power(q, k - n)); };
  const T principal = !atStart ? owed(first - 1) - owed(last)
                      : first >= 2 ? owed(first - 2) - owed(last - 1)
                                   : payment + (pv - owed(last - 1));
  const T parts = interest ? payment * (last - first + 1) - principal : principal;
  return -parts;
}

}  // namespace

const TypedValue& EvalCumulative(const FunctionCall& call, bool interest) {
  InterpreterContext* c = call.context;
  const TypedValue &rate = call.arg(0), &nper = call.arg(1), &pv = call.arg(2), &first = call.arg(3),
                   &last = call.arg(4), &type = call.arg(5);
  c->Result().SetReal(0.0);
  if (ScheduleStructure({&nper, &first, &last, &type}, {&rate, &pv}, c)) return c->Result();
  if (TakeFirstError(call)) return c->Result();
  if (!RequirePlainNumbers({&nper, &first, &last, &type}, c)) return c->Result();
  const double n = std::trunc(nper.real()), s = std::trunc(first.real()), e = std::trunc(last.real()),
               t = std::trunc(type.real());
  if (CompareWithReal(rate, 0, kCompareLessEqual) || CompareWithReal(pv, 0, kCompareLessEqual)) return Fail(c, kSheetErrorNum);
  if (!(n > 0) || !(s >= 1) || !(e >= 1) || e < s || n < e || (t != 0 && t != 1))
    return Fail(c, kSheetErrorNum);
  if (IsScalarKind(rate.kind()) && IsScalarKind(pv.kind())) {
    const double sum = CumulativeSum(rate.real(), pv.real(), n, s, e, t == 1, interest);
    return std::isfinite(sum) ? c->Result().SetReal(sum) : Fail(c, kSheetErrorNum);
  }
  return CumulativeSum(Amount(c, rate), Amount(c, pv), n, s, e, t == 1, interest).Result();
}

const TypedValue& EvalIspmt(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const Amount rate(c, call.arg(0)), per(c, call.arg(1)), nper(c, call.arg(2)), pv(c, call.arg(3));
  const Amount q = (-pv) * rate;
  return (((-q) / nper) * per + q).Result();
}

const TypedValue& EvalFvSchedule(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& schedule = call.arg(1);
  Amount q(c, call.arg(0));
  if (schedule.kind() != kKindRange) return ((1.0 + Amount(c, schedule)) * q).Result();
  for (int32_t r = 0; r < schedule.Rows(); ++r)
    for (int32_t col = 0; col < schedule.Columns(); ++col) {
      const TypedValue& e = schedule.Element(r, col);
      if (e.kind() == kKindBoolean || e.kind() == kKindString || e.kind() == kKindRange) continue;
      q = (1.0 + Amount(c, e)) * q;
    }
  return q.Result();
}

namespace {

// EFFECT and NOMINAL up to their formulas: npery is the schedule argument. False with the result
// in the slot; periods holds npery truncated toward zero.
bool RateConversion(const FunctionCall& call, double& periods) {
  InterpreterContext* c = call.context;
  const TypedValue &rate = call.arg(0), &npery = call.arg(1);
  if (ScheduleStructure({&npery}, {&rate}, c)) return false;
  if (TakeFirstError({&npery}, c)) return false;
  if (!RequirePlainNumbers({&npery}, c)) return false;
  periods = std::trunc(npery.real());
  if (!(periods >= 1) || !std::isfinite(periods)) {
    Fail(c, kSheetErrorNum);
    return false;
  }
  return !AmountFails(rate, 0, kCompareLessEqual, c);
}

}  // namespace

const TypedValue& EvalEffect(const FunctionCall& call) {
  double n;
  if (!RateConversion(call, n)) return call.context->Result();
  const TypedValue& r = call.arg(0);
  // A plain rate without the cancellation of (1 + r/n)^n - 1 for many periods.
  if (IsScalarKind(r.kind())) return call.context->Result().SetReal(std::expm1(n * std::log1p(r.real() / n)));
  const Amount rate(call.context, r);
  return (Pow(rate / n + 1.0, n) - 1.0).Result();
}

const TypedValue& EvalNominal(const FunctionCall& call) {
  double n;
  if (!RateConversion(call, n)) return call.context->Result();
  const TypedValue& r = call.arg(0);
  if (IsScalarKind(r.kind())) return call.context->Result().SetReal(std::expm1(std::log1p(r.real()) / n) * n);
  const Amount rate(call.context, r);
  return ((Pow(rate + 1.0, 1.0 / n) - 1.0) * n).Result();
}

}  // namespace interp
