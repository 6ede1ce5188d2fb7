// Rounding with the spreadsheet's rules: quotients and scaled values are cut to 15 significant
// digits before the whole part is taken, halves round away from zero, and CEILING and FLOOR of a
// negative number with a positive significance round toward and away from zero.
#include "interp/functions/math/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "interp/functions/math/plain_arguments.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/trial_vector.h"

namespace interp {

// Spreadsheet rounding on plain doubles. Arguments are read through ReadPlainArguments, and when
// it answers false the context's result slot is returned as it stands. The computed value then
// leaves through Number or an error through Fail, both of which write that same slot. CleanDigits
// prints to 15 significant digits and parses the text back, so 1.005 * 100, held as
// 100.49999999999999, becomes 100.5 before a half is judged. INT alone also takes a trial vector,
// which it floors in the slot.
double CleanDigits(double v) {
  if (v == 0 || !std::isfinite(v)) return v;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return std::strtod(buffer, nullptr);
}

namespace {

// The result of a plain computation: a finite number, else #NUM!.
const TypedValue& Number(InterpreterContext* context, double v) {
  // Overflow and NaN from the arithmetic before this end here as #NUM!, so callers need no check
  // of their own.
  if (!std::isfinite(v)) return context->Result().SetError(kSheetErrorNum);
  // Negative zero equals 0 and is replaced by plain zero: rounding -0.4 to no decimals gives -0.0
  // from std::round.
  return context->Result().SetReal(v == 0 ? 0.0 : v);
}
const TypedValue& Fail(InterpreterContext* context, int32_t error) {
  return context->Result().SetError(error);
}

enum class RoundMode { Nearest, Up, Down };

// x rounded to digits decimals; digits beyond 15 either way change nothing more.
const TypedValue& RoundTo(InterpreterContext* context, double x, double digits, RoundMode mode) {
  int32_t d = 0;
  if (!WholeInt(digits, d)) return Fail(context, kSheetErrorNum);
  d = std::clamp(d, -15, 15);
  // The power is taken of the absolute digits and so stays a whole number; negative digits divide
  // by it and multiply back. With 1250 and -2, p is 100, v is 12.5, r is 13 and the result 1300.
  const double p = std::pow(10.0, std::abs(d));
  // Cleaning comes before the whole part is taken: 2.3 * 100 is held as 229.99999999999997, which
  // would otherwise truncate to 229 and give 2.29.
  const double v = d >= 0 ? CleanDigits(x * p) : CleanDigits(x / p);
  double r;
  switch (mode) {
    case RoundMode::Nearest:
      r = std::round(v);
      break;
    case RoundMode::Up:
      // Up means away from zero, so the sign picks the function: -2.1 goes to -3 and 2.1 to 3.
      r = v < 0 ? std::floor(v) : std::ceil(v);
      break;
    default:
      r = std::trunc(v);
      break;
  }
  return Number(context, d >= 0 ? r / p : r * p);
}

const TypedValue& RoundFunction(const TypedValue& x, const TypedValue& digits, RoundMode mode) {
  InterpreterContext* context = OperandContext(x, digits);
  double v[2];
  if (!ReadPlainArguments({&x, &digits}, v, context)) return context->Result();
  return RoundTo(context, v[0], v[1], mode);
}

}  // namespace

const TypedValue& EvalRound(const TypedValue& x, const TypedValue& d) {
  return RoundFunction(x, d, RoundMode::Nearest);
}
const TypedValue& EvalRoundUp(const TypedValue& x, const TypedValue& d) {
  return RoundFunction(x, d, RoundMode::Up);
}
const TypedValue& EvalRoundDown(const TypedValue& x, const TypedValue& d) {
  return RoundFunction(x, d, RoundMode::Down);
}

const TypedValue& EvalTrunc(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (call.count < 1) return Fail(context, kSheetErrorValue);
  // In these two modes the merge over all the call's arguments comes before any is read as a
  // number; where it answers true, the slot is the result.
  if (context->mode == 15 && MergeLinearityArgsNonsmooth(call.count, call.arguments)) return context->Result();
  if (context->mode == 16 && MergeDependencyArgsNonsmooth(call.count, call.arguments)) return context->Result();
  // A digits argument that is absent or left empty between separators is replaced by a fresh
  // value, so both cases share one reading path.
  const bool hasDigits = call.count >= 2 && call.arg(1).kind() != kKindOmitted;
  TypedValue zero(context);
  double v[2];
  if (!ReadPlainArguments({&call.arg(0), hasDigits ? &call.arg(1) : &zero}, v, context)) return context->Result();
  return RoundTo(context, v[0], v[1], RoundMode::Down);
}

const TypedValue& EvalCeiling(const TypedValue& x, const TypedValue& s) {
  InterpreterContext* context = OperandContext(x, s);
  double v[2];
  if (!ReadPlainArguments({&x, &s}, v, context)) return context->Result();
  // Only a positive number with a negative significance is refused. A negative number takes either
  // sign: -2.5 with 2 gives the quotient -1.25, then -1 and -2, while with -2 it gives 1.25, then
  // 2 and -4.
  if (v[0] > 0 && v[1] < 0) return Fail(context, kSheetErrorNum);
  if (v[1] == 0) return Number(context, 0.0);
  // The inner cleaning keeps noise from adding a step: 0.07 / 0.01 is held just above 7 and would
  // go up to 8. The outer one removes the noise of multiplying back.
  return Number(context, CleanDigits(std::ceil(CleanDigits(v[0] / v[1])) * v[1]));
}

const TypedValue& EvalFloor(const TypedValue& x, const TypedValue& s) {
  InterpreterContext* context = OperandContext(x, s);
  double v[2];
  if (!ReadPlainArguments({&x, &s}, v, context)) return context->Result();
  if (v[0] > 0 && v[1] < 0) return Fail(context, kSheetErrorNum);
  // Unlike CEILING, a zero significance gives 0 only for a zero number and #DIV/0! for others.
  if (v[1] == 0) return v[0] == 0 ? Number(context, 0.0) : Fail(context, kSheetErrorDiv0);
  // 0.3 / 0.1 is held as 2.9999999999999996; cleaned to 3, it keeps its step, and 3 * 0.1 is
  // cleaned back to 0.3.
  return Number(context, CleanDigits(std::floor(CleanDigits(v[0] / v[1])) * v[1]));
}

const TypedValue& EvalEven(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  double v;
  if (!ReadPlainArguments({&x}, &v, context)) return context->Result();
  // Working on the magnitude and restoring the sign afterwards rounds away from zero: -1.5 becomes
  // 1.5, then 0.75, 1, 2 and finally -2.
  const double e = std::ceil(CleanDigits(std::fabs(v)) / 2) * 2;
  return Number(context, v < 0 ? -e : e);
}

const TypedValue& EvalOdd(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  double v;
  if (!ReadPlainArguments({&x}, &v, context)) return context->Result();
  double a = std::ceil(CleanDigits(std::fabs(v)));
  // An even whole number moves one further from zero: -1.5 goes through 2 to -3, and 0 itself
  // gives 1.
  if (std::fmod(a, 2) == 0) a += 1;
  return Number(context, v < 0 ? -a : a);
}

const TypedValue& EvalInt(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  if (x.kind() == kKindTrialVector) {
    TypedValue& slot = context->Result();
    if (!slot.SetTrialVector(x.PayloadAs<TrialVector>())) return Fail(context, kSheetErrorValue);
    TrialVector& v = slot.PayloadAs<TrialVector>();
    // Trials are numbered from 1 up to and including count().
    for (int32_t t = 1; t <= v.count(); ++t) v.at(t) = std::floor(v.at(t));
    return slot;
  }
  double v;
  if (!ReadPlainArguments({&x}, &v, context)) return context->Result();
  // Floor goes down for negative numbers too, so -2.5 gives -3, where TRUNC gives -2.
  return Number(context, std::floor(v));
}

const TypedValue& EvalMod(const TypedValue& x, const TypedValue& d) {
  InterpreterContext* context = OperandContext(x, d);
  double v[2];
  if (!ReadPlainArguments({&x, &d}, v, context)) return context->Result();
  if (v[1] == 0) return Fail(context, kSheetErrorDiv0);
  // Flooring the quotient gives the remainder the divisor's sign: -3 and 2 give -3 - 2 * -2 = 1,
  // while 3 and -2 give 3 - -2 * -2 = -1.
  return Number(context, CleanDigits(v[0] - v[1] * std::floor(v[0] / v[1])));
}

const TypedValue& EvalQuotient(const TypedValue& n, const TypedValue& d) {
  InterpreterContext* context = OperandContext(n, d);
  double v[2];
  if (!ReadPlainArguments({&n, &d}, v, context)) return context->Result();
  if (v[1] == 0) return Fail(context, kSheetErrorDiv0);
  // The quotient is cut toward zero: -7 / 2 is -3.5 and gives -3.
  return Number(context, std::trunc(v[0] / v[1]));
}

const TypedValue& EvalMRound(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (context->mode == 15 && MergeLinearityArgsNonsmooth(call.count, call.arguments)) return context->Result();
  if (context->mode == 16 && MergeDependencyArgsNonsmooth(call.count, call.arguments)) return context->Result();
  if (call.count < 2) return Fail(context, kSheetErrorNA);
  double v[2];
  if (!ReadPlainArguments({&call.arg(0), &call.arg(1)}, v, context)) return context->Result();
  const double x = v[0], m = v[1];
  // Zeros are settled before the sign test, which would count a zero number as negative and refuse
  // it beside a positive multiple.
  if (m == 0 || x == 0) return Number(context, 0.0);
  if ((x > 0) != (m > 0)) return Fail(context, kSheetErrorNum);
  // Equal signs make the quotient positive, so halves go away from zero for both: 7.5 and 5 give
  // 1.5, then 2 and 10.
  return Number(context, std::round(CleanDigits(x / m)) * m);
}

}  // namespace interp
