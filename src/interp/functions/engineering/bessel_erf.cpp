// Bessel functions of integer order (BESSELI, BESSELJ, BESSELK, BESSELY), the error function
// (ERF, ERFC) and the step tests DELTA and GESTEP, all on plain numbers. I and K come from the
// polynomial approximations of the uncertainty kernels, J and Y from the C library.
#include <climits>
#include <cmath>

#include "interp/functions/engineering/engineering.h"
#include "interp/uncertainty/bessel.h"
#include "interp/uncertainty/gamma_beta_erf.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"

namespace interp {

namespace {

constexpr bool NumberKind(int32_t k) {
  return k == kKindEmpty || k == kKindInteger || k == kKindReal;
}

// The structure passes, the first Error, then #VALUE! for an argument that is no number. False
// with the result in the slot.
bool ReadNumbers(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return false;
  for (int32_t i = 0; i < call.count; ++i)
    if (!NumberKind(call.arg(i).kind())) {
      call.context->Result().SetError(kSheetErrorValue);
      return false;
    }
  return true;
}

const TypedValue& Finite(InterpreterContext* c, double v) {
  return std::isfinite(v) ? c->Result().SetReal(v) : c->Result().SetError(kSheetErrorNum);
}

// Orders beyond this give I = 0 and K = infinity wherever I0 is finite; the recurrences of the
// kernels would otherwise run for billions of steps.
constexpr double kLargestRecurrenceOrder = 100000;

// erf(x) for 0 <= x < 30, through the kernel; false when it fails.
bool ErrorFunction(double x, double& out) {
  return Erf(x, &out) == 0;
}

}  // namespace

const TypedValue& EvalBessel(const FunctionCall& call, char kind) {
  InterpreterContext* c = call.context;
  if (!ReadNumbers(call)) return c->Result();
  const double x = call.arg(0).real(), n = call.arg(1).real();
  if (n < 0) return c->Result().SetError(kSheetErrorNum);
  if ((kind == 'K' || kind == 'Y') && !(x > 0)) return c->Result().SetError(kSheetErrorNum);
  if (std::isnan(n)) return c->Result().SetReal(0.0);
  const double k = std::trunc(n);
  switch (kind) {
    case 'I':
      if (k == 0) return Finite(c, BesselI0(x));
      if (k == 1) return Finite(c, BesselI1(x));
      if (k > kLargestRecurrenceOrder) return std::isfinite(BesselI0(x)) ? c->Result().SetReal(0.0) : Finite(c, HUGE_VAL);
      return Finite(c, BesselIn(static_cast<int>(k), x));
    case 'K':
      if (k == 0) return Finite(c, BesselK0(x));
      if (k == 1) return Finite(c, BesselK1(x));
      if (k > kLargestRecurrenceOrder) return c->Result().SetError(kSheetErrorNum);
      return Finite(c, BesselKn(static_cast<int>(k), x));
    case 'J': {
      const double v = k == 0 ? j0(x) : k == 1 ? j1(x) : k > INT_MAX ? 0 : jn(static_cast<int>(k), x);
      return c->Result().SetReal(std::isnan(v) ? 0 : v);
    }
    default:
      if (k > INT_MAX) return c->Result().SetError(kSheetErrorNum);
      return Finite(c, k == 0 ? y0(x) : k == 1 ? y1(x) : yn(static_cast<int>(k), x));
  }
}

const TypedValue& EvalErf(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (!ReadNumbers(call)) return c->Result();
  const double lower = call.arg(0).real();
  if (!(lower >= 0)) return c->Result().SetError(kSheetErrorNum);
  double a, b;
  if (call.count < 2) {
    if (lower >= 30 || !ErrorFunction(lower, a)) return c->Result().SetError(kSheetErrorNum);
    return c->Result().SetReal(a);
  }
  const double upper = call.arg(1).real();
  if (!(upper >= 0) || (lower == 0 && upper >= 30)) return c->Result().SetError(kSheetErrorNum);
  if (!ErrorFunction(upper, b) || !ErrorFunction(lower, a)) return c->Result().SetError(kSheetErrorNum);
  return c->Result().SetReal(b - a);
}

const TypedValue& EvalErfc(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (!ReadNumbers(call)) return c->Result();
  const double x = call.arg(0).real();
  if (!(x >= 0) || x >= 30) return c->Result().SetError(kSheetErrorNum);
  // The upper tail itself, Q(1/2, x^2): 1 - erf(x) would lose every digit of a small tail.
  double q;
  if (IncompleteGammaQ(0.5, x * x, &q) != 0) return c->Result().SetError(kSheetErrorNum);
  return c->Result().SetReal(x == 0 ? 1.0 : q);
}

namespace {

// DELTA and GESTEP: the structure passes, then the first argument that is no number decides.
bool StepArguments(const FunctionCall& call, double& a, double& b) {
  InterpreterContext* c = call.context;
  if (MergeLinearityArgsNonsmooth(call.count, call.arguments) || MergeDependencyArgsNonsmooth(call.count, call.arguments))
    return false;
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& v = call.arg(i);
    if (NumberKind(v.kind())) continue;
    if (v.kind() == kKindError)
      c->Result().Assign(v);
    else
      c->Result().SetError(kSheetErrorValue);
    return false;
  }
  a = call.arg(0).real();
  b = call.count > 1 ? call.arg(1).real() : 0;
  return true;
}

}  // namespace

const TypedValue& EvalDelta(const FunctionCall& call) {
  double a, b;
  if (!StepArguments(call, a, b)) return call.context->Result();
  return call.context->Result().SetInteger(a == b ? 1 : 0);
}

const TypedValue& EvalGeStep(const FunctionCall& call) {
  double a, b;
  if (!StepArguments(call, a, b)) return call.context->Result();
  return call.context->Result().SetInteger(b <= a ? 1 : 0);
}

}  // namespace interp
