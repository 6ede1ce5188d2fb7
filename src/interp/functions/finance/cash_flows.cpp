// Present values of cash flows at regular periods (NPV) and on dates (XNPV), and the rates that
// solve for them: IRR, XIRR, MIRR and RATE. NPV, MIRR and XNPV's discounting run in the value
// arithmetic; the rates are roots of plain-double objectives found by the bracketed root finder.
#include <cmath>
#include <optional>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/date/date_serial.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/finance/finance_arguments.h"
#include "interp/functions/finance/irr_root.h"
#include "interp/values/comparison.h"
#include "interp/values/operand_rules.h"

namespace interp {

using namespace finance;

namespace {

// Both objectives return this as a nonzero status when they have no finite value at x; 0 means
// *out was set. EvalXirr and EvalRate hand whatever nonzero status comes out of SolveRate to
// RootFailure.
constexpr int kObjectiveNum = ErrorValueCode(kSheetErrorNum);

// Sum of v_i / (1 + x)^((d_i - d_1) / 365). Record: n, the flows, then their dates.
int XnpvObjective(const void* params, double x, double* out) {
  const double* p = static_cast<const double*>(params);
  // The flows sit at p[1] to p[n] and their dates at p[n + 1] to p[2n], so flow i pairs with p[n +
  // i].
  const int64_t n = static_cast<int64_t>(p[0]);
  // A trial rate at or below -1 would give a zero or negative base, and a fractional power of a
  // negative base is NaN. The floor keeps the base positive: x = -1.5 is evaluated with base
  // 0.001, like every x below -0.999.
  const double base = std::max(1 + x, 0.001);
  const double d0 = std::trunc(p[n + 1]);
  double s = 0;
  for (int64_t i = 1; i <= n; ++i) {
    const double d = std::trunc(p[n + i]);
    // The first date is the origin of the discounting, so no date may precede it; the later ones
    // may come in any order or repeat.
    if (d < 0 || d > static_cast<double>(kLastSerial) || d < d0) return kObjectiveNum;
    s += p[i] / std::pow(base, (d - d0) / 365);
    if (!std::isfinite(s)) return kObjectiveNum;
  }
  *out = s;
  return 0;
}

// The annuity identity at rate x. Record: 6, nper, pmt, pv, fv, type, guess.
int AnnuityObjective(const void* params, double x, double* out) {
  const double* p = static_cast<const double*>(params);
  const double nper = p[1], pmt = p[2], pv = p[3], fv = p[4], type = p[5];
  double v;
  // The general form divides by x. At 0 the factor (g - 1) / x tends to nper, which gives this
  // sum: nper 12, pmt -100, pv 1000 and fv 0 yield -200.
  if (x == 0) {
    v = pmt * nper + pv + fv;
  } else {
    const double g = std::pow(1 + x, nper);
    v = pv * g + (type != 0 ? pmt * (1 + x) : pmt) * (g - 1) / x + fv;
  }
  // Also catches the NaN that pow returns for x below -1 with a fractional nper.
  if (!std::isfinite(v)) return kObjectiveNum;
  *out = v;
  return 0;
}

// A flow of NPV: counted values advance the period; empty, Boolean and text values do not.
bool CountsAsFlow(int32_t kind, bool inRange) {
  // An argument left out of the call still takes up a period, while an empty cell of a range does
  // not.
  if (kind == kKindOmitted) return !inRange;
  return kind == kKindInteger || kind == kKindReal || (kind >= kKindTrialVector && kind <= kKindTextBlock) ||
         kind == kKindError;
}

// The flattened numbers of an argument, or false with its error in the slot.
bool Flatten(const TypedValue& argument, int32_t mode, NumberArray& out, InterpreterContext* context) {
  const TypedValue& status = FlattenNumbers(argument, mode, out, context, false);
  // A Boolean status is the success signal; any other kind is taken as a failure.
  return status.kind() == kKindBoolean;
}

// A guess given as a payload kind, a text or a range.
bool BadGuess(const TypedValue* guess) {
  return guess && guess->kind() > kKindReal && guess->kind() != kKindError;
}

}  // namespace

// Each counted flow is discounted one period more than the one before it, starting with one full
// period for the first. At rate 0.1, flows 110 and 121 give 110 / 1.1 + 121 / 1.21 = 200.
const TypedValue& EvalNpv(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (call.count < 2) return Fail(c, kSheetErrorNA);
  const Amount d = 1.0 / (1.0 + Amount(c, call.arg(0)));
  Amount sum(c, 0.0), factor(c, 1.0);
  // The factor moves on before it is used, so a skipped value must not reach this lambda: it would
  // push all later flows back by a period.
  auto add = [&](const TypedValue& v) {
    factor = factor * d;
    sum = factor * Amount(c, v) + sum;
  };
  for (int32_t i = 1; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() != kKindRange) {
      // A logical value or a number text typed in the call counts as its number; read from a
      // cell it is passed over.
      if ((a.kind() == kKindBoolean || a.kind() == kKindString) && !a.cellReference()) {
        TypedValue number(c);
        if (a.kind() == kKindBoolean)
          number.SetReal(a.real());
        else if (!ConvertText(a, number))
          return Fail(c, kSheetErrorValue);
        add(number);
      } else if (CountsAsFlow(a.kind(), false)) {
        add(a);
      }
      continue;
    }
    // A range's flows follow one another row by row.
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t col = 0; col < a.Columns(); ++col)
        if (CountsAsFlow(a.Element(r, col).kind(), true)) add(a.Element(r, col));
  }
  return sum.Result();
}

const TypedValue& EvalXnpv(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &rate = call.arg(0), &values = call.arg(1), &dates = call.arg(2);
  // These pointers serve the structure pass only, so their row order need not match the column
  // order in which the flows are gathered below.
  std::vector<const TypedValue*> amounts{&rate};
  if (values.kind() == kKindRange) {
    for (int32_t r = 0; r < values.Rows(); ++r)
      for (int32_t col = 0; col < values.Columns(); ++col) amounts.push_back(&values.Element(r, col));
  } else {
    amounts.push_back(&values);
  }
  if (ScheduleStructure({&dates}, amounts, c)) return c->Result();
  if (TakeFirstError({&rate}, c)) return c->Result();
  if (rate.kind() == kKindBoolean || rate.kind() == kKindString || rate.kind() == kKindRange)
    return Fail(c, kSheetErrorValue);
  // The growth base 1 + rate has to be positive, because it is raised to fractions of a year.
  if (AmountFails(rate, -1, kCompareLessEqual, c)) return c->Result();
  // The values in column order; a single value is a list of one.
  std::vector<const TypedValue*> flows;
  // Stops at the first value it cannot use, leaving that value's own error, or #VALUE! for an
  // unsuitable kind, in the slot.
  auto take = [&](const TypedValue& v) {
    if (v.kind() == kKindError) {
      c->Result().Assign(v);
      return false;
    }
    if (v.kind() < kKindInteger || v.kind() > kKindDependency) {
      Fail(c, kSheetErrorValue);
      return false;
    }
    flows.push_back(&v);
    return true;
  };
  if (values.kind() == kKindRange) {
    for (int32_t col = 0; col < values.Columns(); ++col)
      for (int32_t r = 0; r < values.Rows(); ++r)
        if (!take(values.Element(r, col))) return c->Result();
  } else if (!take(values)) {
    return c->Result();
  }
  NumberArray when;
  if (!Flatten(dates, kFlattenSkipEmpty, when, c)) return c->Result();
  // Slot 0 of a NumberArray is not an entry, hence the + 1. Flows and dates pair by position, so
  // the dates must be flattened in the same column order as the flows.
  if (when.size() != flows.size() + 1) return Fail(c, kSheetErrorNum);
  const double d0 = std::trunc(when[1]);
  const Amount growth = Amount(c, rate) + 1.0;
  Amount sum(c, 0.0);
  for (size_t k = 1; k <= flows.size(); ++k) {
    const double d = std::trunc(when[k]);
    if (d < 0 || d > static_cast<double>(kLastSerial) || d < d0) return Fail(c, kSheetErrorNum);
    sum = sum + Amount(c, *flows[k - 1]) / Pow(growth, (d - d0) / 365);
  }
  // A single value has only the first date, so its exponent is 0 and its divisor 1: the result is
  // the value itself. The loop still has to run to check that date.
  return values.kind() == kKindRange ? sum.Result() : c->Result().Assign(values);
}

const TypedValue& EvalIrr(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  const TypedValue* guess = Optional(call, 1);
  if (call.arg(0).kind() != kKindRange) return Fail(c, kSheetErrorNum);
  if (BadGuess(guess)) return Fail(c, kSheetErrorValue);
  NumberArray v;
  if (!Flatten(call.arg(0), kFlattenSkipText, v, c)) return c->Result();
  // Drops slot 0, which holds no flow.
  const std::vector<double> flows(v.begin() + 1, v.end());
  const std::optional<double> root = IrrRoot(flows, ArgumentGiven(call, 1) ? guess->real() : 0.1);
  return root ? c->Result().SetReal(*root) : Fail(c, kSheetErrorNum);
}

const TypedValue& EvalXirr(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  if (call.arg(0).kind() != kKindRange || call.arg(1).kind() != kKindRange) return Fail(c, kSheetErrorNum);
  if (BadGuess(Optional(call, 2))) return Fail(c, kSheetErrorValue);
  NumberArray v, d;
  // Empty cells become zeros in both arrays, so a blank does not shift the flows against their
  // dates.
  if (!Flatten(call.arg(0), kFlattenEmptyAsZero, v, c) || !Flatten(call.arg(1), kFlattenEmptyAsZero, d, c))
    return c->Result();
  if (v.size() != d.size()) return Fail(c, kSheetErrorNum);
  bool negative = false, nonNegative = false;
  for (size_t i = 1; i < v.size(); ++i) negative = negative || v[i] < 0, nonNegative = nonNegative || v[i] >= 0;
  // A size below 3 means fewer than two flows, as slot 0 is counted too. A zero is enough for the
  // non-negative side.
  if (v.size() < 3 || !negative || !nonNegative) return Fail(c, kSheetErrorNum);
  const double g = call.count > 2 ? call.arg(2).real() : 0.1;
  std::vector<double> record(v);
  // Builds the record XnpvObjective reads: flows -100 and 110 become 2, -100, 110, then their two
  // dates.
  record[0] = static_cast<double>(v.size() - 1);
  record.insert(record.end(), d.begin() + 1, d.end());
  double root;
  const int status = SolveRate(g - 0.1, g + 0.1, record.data(), XnpvObjective, 0, true, root);
  return status == 0 ? c->Result().SetReal(root) : RootFailure(c, status);
}

// Negative flows are discounted at the finance rate and the others at the reinvestment rate, both
// by their position e in the list, and the two sums are then turned into one growth rate.
const TypedValue& EvalMirr(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue &values = call.arg(0), &financeRate = call.arg(1), &reinvestRate = call.arg(2);
  for (const TypedValue* rate : {&financeRate, &reinvestRate})
    if (rate->kind() == kKindString || rate->kind() == kKindRange) return Fail(c, kSheetErrorValue);
  const Amount fr(c, financeRate), rr(c, reinvestRate);
  const Amount f = 1.0 / (1.0 + fr), r = 1.0 / (1.0 + rr);
  Amount negative(c, 0.0), positive(c, 0.0);
  int32_t e = 0;
  auto add = [&](const TypedValue& v) {
    // A skipped value does not raise e, so the flows after it move up a period.
    if (v.kind() < kKindInteger || v.kind() > kKindError) return;
    ++e;
    if (CompareWithReal(v, 0, kCompareLess))
      negative = PowInt(f, e) * Amount(c, v) + negative;
    else
      positive = PowInt(r, e) * Amount(c, v) + positive;
  };
  // A single value is a list of one (and so too short).
  if (values.kind() == kKindRange) {
    for (int32_t row = 0; row < values.Rows(); ++row)
      for (int32_t col = 0; col < values.Columns(); ++col) add(values.Element(row, col));
  } else {
    add(values);
  }
  // With one flow the root below would divide by e - 1 = 0, and without a negative flow the
  // quotient would divide by 0.
  if (e < 2 || CompareWithReal(negative.value(), 0, kCompareEqual)) return Fail(c, kSheetErrorDiv0);
  // Both sums discount the first flow by one period. The factor (1 + rr)^e carries the positive
  // sum to the last flow, and 1 + fr brings the negative sum back to the first. For flows -100 and
  // 121 with both rates 0.1, the sums are -90.91 and 100, q is 121 / 100 = 1.21, and the result
  // over one period is 0.21.
  const Amount q = (-positive * PowInt(1.0 + rr, e)) / ((1.0 + fr) * negative);
  return (Exp(Ln(q) / static_cast<double>(e - 1)) - 1.0).Result();
}

const TypedValue& EvalRate(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() > kKindReal) return Fail(c, kSheetErrorValue);
  // The order must match the indices AnnuityObjective reads. The guess in the last slot is used
  // only to place the starting bracket, 0 to 0.2 for the default of 0.1.
  const double record[7] = {6,
                            call.arg(0).real(),
                            call.arg(1).real(),
                            call.arg(2).real(),
                            ArgumentGiven(call, 3) ? call.arg(3).real() : 0,
                            ArgumentGiven(call, 4) ? call.arg(4).real() : 0,
                            ArgumentGiven(call, 5) ? call.arg(5).real() : 0.1};
  double root;
  const int status = SolveRate(record[6] - 0.1, record[6] + 0.1, record, AnnuityObjective, 0, true, root);
  return status == 0 ? c->Result().SetReal(root) : RootFailure(c, status);
}

}  // namespace interp
