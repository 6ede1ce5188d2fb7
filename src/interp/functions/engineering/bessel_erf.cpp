// Bessel functions of integer order (BESSELI, BESSELJ, BESSELK, BESSELY), the error function
// (ERF, ERFC) and the step tests DELTA and GESTEP, all on plain numbers, each to full precision:
// the Bessel functions from Boost.Math, the error functions from the C library.
#include <boost/math/special_functions/bessel.hpp>
#include <cmath>

#include "interp/functions/core/quiet_policy.h"
#include "interp/functions/engineering/engineering.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"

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

}  // namespace

const TypedValue& EvalBessel(const FunctionCall& call, char kind) {
  InterpreterContext* c = call.context;
  if (!ReadNumbers(call)) return c->Result();
  const double x = call.arg(0).real(), n = call.arg(1).real();
  if (n < 0) return c->Result().SetError(kSheetErrorNum);
  if ((kind == 'K' || kind == 'Y') && !(x > 0)) return c->Result().SetError(kSheetErrorNum);
  const double k = std::trunc(n);
  switch (kind) {
    case 'I':
      return Finite(c, boost::math::cyl_bessel_i(k, x, QuietPolicy()));
    case 'J':
      return Finite(c, boost::math::cyl_bessel_j(k, x, QuietPolicy()));
    case 'K':
      return Finite(c, boost::math::cyl_bessel_k(k, x, QuietPolicy()));
    default:
      return Finite(c, boost::math::cyl_neumann(k, x, QuietPolicy()));
  }
}

// ERF(lower[, upper]) and ERFC(x) of any real numbers: erf(upper) - erf(lower), and the upper
// tail itself, which 1 - erf(x) would lose for large x.
const TypedValue& EvalErf(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  // An empty upper limit is left out, as an omitted one: ERF(1,) is ERF(1).
  const int16_t count = call.count > 1 && call.arg(1).kind() == kKindOmitted ? int16_t{1} : call.count;
  if (!ReadNumbers(FunctionCall{count, call.arguments, call.callSite, call.library, c, call.id}))
    return c->Result();
  const double lower = std::erf(call.arg(0).real());
  if (count < 2) return Finite(c, lower);
  return Finite(c, std::erf(call.arg(1).real()) - lower);
}

const TypedValue& EvalErfc(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (!ReadNumbers(call)) return c->Result();
  return Finite(c, std::erfc(call.arg(0).real()));
}

namespace {

// DELTA and GESTEP: the structure passes, then the first argument that is no number decides.
bool StepArguments(const FunctionCall& call, double& a, double& b) {
  InterpreterContext* c = call.context;
  if (MergeLinearityArgsNonsmooth(call.count, call.arguments) || MergeDependencyArgsNonsmooth(call.count, call.arguments))
    return false;
  double x[2] = {0, 0};
  for (int32_t i = 0; i < call.count && i < 2; ++i) {
    const TypedValue& v = call.arg(i);
    if (NumberKind(v.kind())) {
      x[i] = v.real();
      continue;
    }
    // A number text typed in the call counts as its number; a logical value is #VALUE!.
    if (v.kind() == kKindString && !v.cellReference() && ScalarOrTextNumber(v, x[i])) continue;
    if (v.kind() == kKindError)
      c->Result().Assign(v);
    else
      c->Result().SetError(kSheetErrorValue);
    return false;
  }
  a = x[0];
  b = x[1];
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
