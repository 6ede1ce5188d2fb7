// Combinatorics: counts are truncated toward zero after their domain test; results that no double
// holds are #NUM!.
#include "interp/functions/math/combinatorics.h"

#include <cmath>

#include "interp/functions/math/plain_arguments.h"
#include "interp/uncertainty/gamma_beta_erf.h"
#include "interp/uncertainty/selection.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

const TypedValue& Number(InterpreterContext* context, double v) {
  if (!std::isfinite(v)) return context->Result().SetError(kSheetErrorNum);
  return context->Result().SetReal(v);
}
const TypedValue& Fail(InterpreterContext* context, int32_t error) {
  return context->Result().SetError(error);
}

// n! for a whole n >= 0, infinity beyond what a double holds.
double FactorialOf(double n) {
  if (n > 170) return kPlusInfinity;
  double p = 1;
  for (int32_t i = 2; i <= static_cast<int32_t>(n); ++i) p *= i;
  return p;
}

bool StructurePass(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  return (context->mode == 15 && MergeLinearityArgsNonsmooth(call.count, call.arguments)) ||
         (context->mode == 16 && MergeDependencyArgsNonsmooth(call.count, call.arguments));
}

// Each value of the arguments (the elements of ranges row by row) in order; visit answers 0 to go
// on or an error number to stop with.
template <class Visit>
int32_t ForEachValue(const FunctionCall& call, Visit visit) {
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() != kKindRange) {
      if (int32_t e = visit(a, false)) return e;
      continue;
    }
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t c = 0; c < a.Columns(); ++c)
        if (int32_t e = visit(a.Element(r, c), true)) return e;
  }
  return 0;
}

// The error result of one value: its own error, #VALUE! for kinds that are no number.
int32_t ErrorNumberOf(const TypedValue& v) {
  if (v.kind() != kKindError) return kSheetErrorValue;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v.real())) - kErrorValueBase);
}

}  // namespace

const TypedValue& EvalFact(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  double v;
  if (!ReadPlainArguments({&x}, &v, context)) return context->Result();
  if (!(v >= 0) || !std::isfinite(v)) return Fail(context, kSheetErrorNum);
  return Number(context, FactorialOf(std::trunc(v)));
}

const TypedValue& EvalFactDouble(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  double v;
  if (!ReadPlainArguments({&x}, &v, context)) return context->Result();
  if (!(v >= 0) || v >= 301) return Fail(context, kSheetErrorNum);
  double p = 1;
  for (double k = std::trunc(v); k > 1; k -= 2) p *= k;
  return Number(context, p);
}

const TypedValue& EvalCombin(const TypedValue& n, const TypedValue& k) {
  InterpreterContext* context = OperandContext(n, k);
  double v[2];
  if (!ReadPlainArguments({&n, &k}, v, context)) return context->Result();
  if (!std::isfinite(v[0]) || !std::isfinite(v[1])) return Fail(context, kSheetErrorNum);
  const double nn = std::trunc(v[0]), kk = std::trunc(v[1]);
  if (nn < 0 || kk < 0 || kk > nn) return Fail(context, kSheetErrorNum);
  // The product over the smaller of k and n - k: beyond 520 factors no double holds C(n, m).
  const double m = std::min(kk, nn - kk);
  if (m > 520) return Fail(context, kSheetErrorNum);
  double r = 1;
  for (int32_t i = 1; i <= static_cast<int32_t>(m); ++i) {
    const double factor = nn - m + i;
    r = r < 1e300 / factor ? r * factor / i : r / i * factor;
  }
  return Number(context, std::round(r));
}

namespace {

// GCD and LCM: the whole parts of the numbers folded with combine from start. Empty cells, and
// texts and Booleans inside ranges, are passed over; a negative number or one beyond 2^53 is #NUM!.
const TypedValue& FoldWholeNumbers(const FunctionCall& call, double start,
                                   double (*combine)(const double*, const double*)) {
  InterpreterContext* context = call.context;
  if (StructurePass(call)) return context->Result();
  if (call.count == 0) return Fail(context, kSheetErrorNA);
  double folded = start;
  const int32_t error = ForEachValue(call, [&](const TypedValue& v, bool inRange) -> int32_t {
    double x = 0;
    const int32_t k = v.kind();
    if (k == kKindEmpty || k == kKindOmitted) return 0;
    if (inRange && (k == kKindString || k == kKindBoolean)) return 0;
    if (!PlainNumberOf(v, x)) return ErrorNumberOf(v);
    if (x < 0 || !std::isfinite(x) || x >= 9007199254740992.0) return kSheetErrorNum;
    const double whole = std::trunc(x);
    folded = combine(&folded, &whole);
    return 0;
  });
  if (error) return Fail(context, error);
  return Number(context, folded);
}

}  // namespace

const TypedValue& EvalGcd(const FunctionCall& call) {
  return FoldWholeNumbers(call, 0.0, GcdReal);
}
const TypedValue& EvalLcm(const FunctionCall& call) {
  return FoldWholeNumbers(call, 1.0, LcmReal);
}

const TypedValue& EvalMultinomial(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (StructurePass(call)) return context->Result();
  if (call.count == 0) return Fail(context, kSheetErrorNum);
  double sum = 0, product = 1;
  const int32_t error = ForEachValue(call, [&](const TypedValue& v, bool inRange) -> int32_t {
    double x = 0;
    const int32_t k = v.kind();
    if (k == kKindBoolean) return kSheetErrorValue;
    if (inRange && (k == kKindEmpty || k == kKindString)) return k == kKindString ? kSheetErrorValue : 0;
    if (!PlainNumberOf(v, x)) return ErrorNumberOf(v);
    if (!(x >= 0) || !std::isfinite(x)) return kSheetErrorNum;
    const double n = std::trunc(x);
    sum += n;
    product *= FactorialOf(n);
    return std::isfinite(product) ? 0 : kSheetErrorNum;
  });
  if (error) return Fail(context, error);
  if (sum > 170) {
    // The quotient may still fit when the factorials do not: sum logarithms.
    double log = LogFactorial(sum + 0.5);
    ForEachValue(call, [&](const TypedValue& v, bool) -> int32_t {
      double x = 0;
      if (PlainNumberOf(v, x)) log -= LogFactorial(std::trunc(x) + 0.5);
      return 0;
    });
    return Number(context, std::round(std::exp(log)));
  }
  return Number(context, FactorialOf(sum) / product);
}

}  // namespace interp
