// The financial argument protocol and the Amount arithmetic (see finance_arguments.h).
#include "interp/functions/finance/finance_arguments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interp/functions/date/date_serial.h"
#include "interp/functions/kernels/root_finding.h"

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/trial_vector.h"

namespace interp::finance {

// The returned reference is the context's result slot, so callers either return it at once or drop
// it and report the failure through their own bool.
const TypedValue& Fail(InterpreterContext* context, int32_t n) {
  return context->Result().SetError(n);
}

// Only modes 15 and 16 have a class to merge; otherwise it returns false with the result slot
// untouched. A class found only in the amounts also gives false, because the caller's Amount
// arithmetic carries it through the formula, as EvalOddFPrice does with rate and yield.
bool ScheduleStructure(const std::vector<const TypedValue*>& schedule, const std::vector<const TypedValue*>& amounts,
                       InterpreterContext* context) {
  const int32_t kind = context->mode == 15 ? kKindLinearity : context->mode == 16 ? kKindDependency : -1;
  if (kind < 0) return false;
  bool any = false;
  for (const TypedValue* a : schedule) any = any || (a && ValueHasKind(*a, kind));
  if (!any) return false;
  // The class is gathered in a local value, starting from a plain 0, and reaches the result slot
  // only when complete.
  TypedValue merged(context);
  merged.SetReal(0.0);
  for (const TypedValue* a : schedule) {
    if (!a || !ValueHasKind(*a, kind)) continue;
    merged.Assign(kind == kKindLinearity ? LinearityNonsmoothBinary(merged, *a, true)
                                         : DependencyNonsmoothBinary(merged, *a, true));
  }
  for (const TypedValue* a : amounts) {
    if (!a) continue;
    merged.Assign(kind == kKindLinearity ? LinearitySmoothBinary(merged, *a) : DependencySmoothBinary(merged, *a));
  }
  context->Result().Assign(merged);
  return true;
}

// Argument order decides which error wins: #N/A before #DIV/0! gives #N/A. EvalOddFPrice runs this
// before RequirePlainNumbers, since an Error is not a plain number and would come out there as
// #VALUE!.
bool TakeFirstError(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context) {
  for (const TypedValue* a : arguments)
    if (a && a->kind() == kKindError) {
      context->Result().Assign(*a);
      return true;
    }
  return false;
}

bool TakeFirstError(const FunctionCall& call) {
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() == kKindError) {
      call.context->Result().Assign(call.arg(i));
      return true;
    }
  return false;
}

bool RequirePlainNumbers(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context,
                         bool allowBoolean) {
  for (const TypedValue* a : arguments)
    if (a && !IsPlainNumberKind(a->kind()) && !(allowBoolean && a->kind() == kKindBoolean)) {
      Fail(context, kSheetErrorValue);
      return false;
    }
  return true;
}

// Covers the amounts too, for functions that go on in plain doubles: EvalOddFYield reads each
// argument with real(), so a per-trial vector or an interval has to end here.
bool RequirePlainNumbers(const FunctionCall& call, bool allowBoolean) {
  for (int32_t i = 0; i < call.count; ++i) {
    const int32_t k = call.arg(i).kind();
    if (!IsPlainNumberKind(k) && !(allowBoolean && k == kKindBoolean)) {
      Fail(call.context, kSheetErrorValue);
      return false;
    }
  }
  return true;
}

bool RequireDates(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context) {
  for (const TypedValue* a : arguments)
    if (a && !(a->real() >= 0 && std::trunc(a->real()) <= static_cast<double>(kLastSerial))) {
      Fail(context, kSheetErrorValue);
      return false;
    }
  return true;
}

// True means failure, the opposite sense of the Require functions. op and bound describe the bad
// values: EvalOddFPrice passes kCompareLess with 0 for the yield, so 0 is accepted, and
// kCompareLessEqual for the redemption, so 0 is refused.
bool AmountFails(const TypedValue& value, double bound, int32_t op, InterpreterContext* context, bool trials) {
  if (CompareWithReal(value, bound, op)) {
    Fail(context, kSheetErrorNum);
    return true;
  }
  if (trials && value.kind() == kKindTrialVector && TrialVectorAnyCompare(value, bound, op)) {
    RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
    Fail(context, kSheetErrorNum);
    return true;
  }
  return false;
}

Amount::Amount(InterpreterContext* context, double x) : context_(context), value_(context) {
  value_.SetReal(x);
}

Amount::Amount(InterpreterContext* context, const TypedValue& v) : context_(context), value_(context) {
  value_.Assign(v);
}

Amount::Amount(const Amount& other) : context_(other.context_), value_(other.context_) {
  value_.Assign(other.value_);
}

Amount& Amount::operator=(const Amount& other) {
  if (this != &other) {
    context_ = other.context_;
    value_.Assign(other.value_);
  }
  return *this;
}

// The reference is to the context's slot and not to value_, so a function can return the Result of
// a temporary Amount, as the odd-period prices do.
const TypedValue& Amount::Result() const {
  return context_->Result().Assign(value_);
}

namespace {

// The copy must be made before the next operation: in a * b + c * d the second product would
// otherwise overwrite the first in the slot.
Amount Made(InterpreterContext* context, const TypedValue& v) {
  return Amount(context, v);
}

}  // namespace

Amount operator+(const Amount& a, const Amount& b) { return Made(a.context(), AddValueValue(a.value(), b.value())); }
Amount operator+(const Amount& a, double b) { return Made(a.context(), AddValueReal(a.value(), b)); }
Amount operator+(double a, const Amount& b) { return Made(b.context(), AddRealValue(a, b.value())); }
Amount operator-(const Amount& a, const Amount& b) { return Made(a.context(), SubValueValue(a.value(), b.value())); }
Amount operator-(const Amount& a, double b) { return Made(a.context(), SubValueReal(a.value(), b)); }
Amount operator-(double a, const Amount& b) { return Made(b.context(), SubRealValue(a, b.value())); }
Amount operator*(const Amount& a, const Amount& b) { return Made(a.context(), MulValueValue(a.value(), b.value())); }
Amount operator*(const Amount& a, double b) { return Made(a.context(), MulValueReal(a.value(), b)); }
Amount operator*(double a, const Amount& b) { return Made(b.context(), MulRealValue(a, b.value())); }
Amount operator/(const Amount& a, const Amount& b) { return Made(a.context(), DivValueValue(a.value(), b.value())); }
Amount operator/(const Amount& a, double b) { return Made(a.context(), DivValueReal(a.value(), b)); }
Amount operator/(double a, const Amount& b) { return Made(b.context(), DivRealValue(a, b.value())); }
Amount operator-(const Amount& a) { return Made(a.context(), a.value().Negate()); }
Amount Pow(const Amount& a, double p) { return Made(a.context(), PowerReal(a.value(), p)); }
// A whole exponent reaches PowerInt only through this name: Pow(a, 2) converts the 2 to double and
// picks PowerReal.
Amount PowInt(const Amount& a, int32_t n) { return Made(a.context(), PowerInt(a.value(), n)); }
Amount Pow(const Amount& a, const Amount& b) { return Made(a.context(), EvalPower(a.value(), b.value())); }
Amount Ln(const Amount& a) { return Made(a.context(), EvalLn(a.value())); }
Amount Exp(const Amount& a) { return Made(a.context(), EvalExp(a.value())); }

int SolveRate(double lo, double hi, const void* params, int (*f)(const void*, double, double*), double target,
              bool bracket, double& root) {
  if (bracket) {
    // Moves lo and hi themselves, so the solver and the later range test both use the widened
    // bracket.
    const int status = BracketRoot(&lo, &hi, params, f);
    if (status != kRootOk) return status;
  }
  double x;
  const int status = SolveBracketed(lo, hi, params, f, target, &x);
  if (status != kRootOk) return status;
  const double low = std::min(lo, hi), high = std::max(lo, hi);
  double fx;
  // From here on a failure is no error: if f cannot be evaluated or is not finite, the finder's
  // root stands.
  if (f(params, x, &fx) == 0) {
    fx -= target;
    for (int step = 0; step < 8 && fx != 0 && std::isfinite(fx); ++step) {
      // The step follows the size of x with a floor near zero: x = 0.05 gives h = 5e-8, and x = 0
      // gives 1e-9 instead of a zero divisor.
      const double h = std::max(std::fabs(x), 1e-3) * 1e-6;
      double up, down, fn;
      if (f(params, x + h, &up) != 0 || f(params, x - h, &down) != 0) break;
      const double slope = (up - down) / (2 * h);
      // A NaN slope passes the first test and is caught by the second.
      if (!(slope != 0) || !std::isfinite(slope)) break;
      const double next = x - fx / slope;
      if (!(next >= low && next <= high) || f(params, next, &fn) != 0) break;
      fn -= target;
      // x moves only on a strict gain, so the polished root never has a larger |f - target| than
      // the finder's.
      if (!(std::fabs(fn) < std::fabs(fx))) break;
      x = next;
      fx = fn;
    }
  }
  root = x;
  return kRootOk;
}

const TypedValue& RootFailure(InterpreterContext* context, int32_t) {
  return Fail(context, kSheetErrorNum);
}

}  // namespace interp::finance
