// The argument protocol the financial functions share, in its order: the structure passes (all
// arguments nonsmooth, or schedule arguments nonsmooth with the amounts merged smooth into
// them), the first Error argument, the kinds of the arguments read as plain numbers, and the
// value checks of the amounts (an interval fails only when every point fails; a per-trial vector
// failing in some trial records interpreter error 42). Amount is a value of the interpreter's
// arithmetic held by the function, so that money formulas read as formulas and every value kind
// (derivatives, intervals, structure classes, per-trial vectors) flows through them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "interp/functions/core/function_library.h"
#include "interp/values/error_codes.h"
#include "interp/values/typed_value.h"

namespace interp::finance {

// Empty, omitted, Integer and Real: the kinds read as plain numbers.
constexpr bool IsPlainNumberKind(int32_t k) {
  return k == kKindEmpty || k == kKindOmitted || k == kKindInteger || k == kKindReal;
}

// Argument i when the call has it, else null.
inline const TypedValue* Optional(const FunctionCall& call, int32_t i) {
  return call.count > i ? &call.arg(i) : nullptr;
}

// The result slot holding the error value n.
const TypedValue& Fail(InterpreterContext* context, int32_t n);

// The structure passes with schedule arguments (merged nonsmooth) and amounts (merged smooth into
// them): true with the class in the result slot when a schedule argument carries the pass's
// kind. Null entries are left out.
bool ScheduleStructure(const std::vector<const TypedValue*>& schedule, const std::vector<const TypedValue*>& amounts,
                       InterpreterContext* context);
// The first Error of the list (nulls left out) into the result slot.
bool TakeFirstError(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context);
bool TakeFirstError(const FunctionCall& call);
// #VALUE! unless every listed argument is a plain number (nulls left out); with allowBoolean a
// Boolean passes too.
bool RequirePlainNumbers(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context,
                         bool allowBoolean = false);
bool RequirePlainNumbers(const FunctionCall& call, bool allowBoolean = false);
// #VALUE! unless every listed plain-number argument is a date serial, 0 to 2958465 (nulls left out).
bool RequireDates(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context);
// `value op bound` fails: #NUM! when it certainly does; with trials, error 42 and #NUM! when a
// per-trial vector fails in some trial.
bool AmountFails(const TypedValue& value, double bound, int32_t op, InterpreterContext* context, bool trials = true);

// A value of the arithmetic owned by a function body. Each operation computes in the context's
// result slot and copies the result out at once.
class Amount {
 public:
  Amount(InterpreterContext* context, double x);
  Amount(InterpreterContext* context, const TypedValue& v);
  Amount(Amount&&) = default;
  Amount& operator=(Amount&&) = default;
  Amount(const Amount& other);
  Amount& operator=(const Amount& other);

  const TypedValue& value() const { return value_; }
  InterpreterContext* context() const { return context_; }
  bool IsError() const { return value_.kind() == kKindError; }
  // The copy in the result slot, as a function body returns it.
  const TypedValue& Result() const;

 private:
  InterpreterContext* context_;
  TypedValue value_;
};

Amount operator+(const Amount& a, const Amount& b);
Amount operator+(const Amount& a, double b);
Amount operator+(double a, const Amount& b);
Amount operator-(const Amount& a, const Amount& b);
Amount operator-(const Amount& a, double b);
Amount operator-(double a, const Amount& b);
Amount operator*(const Amount& a, const Amount& b);
Amount operator*(const Amount& a, double b);
Amount operator*(double a, const Amount& b);
Amount operator/(const Amount& a, const Amount& b);
Amount operator/(const Amount& a, double b);
Amount operator/(double a, const Amount& b);
Amount operator-(const Amount& a);
// a^p for a plain exponent (PowerReal), a^n for a whole one (PowerInt), a^b for an amount (EvalPower).
Amount Pow(const Amount& a, double p);
Amount PowInt(const Amount& a, int32_t n);
Amount Pow(const Amount& a, const Amount& b);
Amount Ln(const Amount& a);
Amount Exp(const Amount& a);

// The rate or yield where f(params, x) = target: optionally widens [lo, hi] until f changes sign,
// solves by the bracketed root finder, then polishes the root by Newton steps on central
// differences while they stay in the bracket and reduce |f - target| (the root finder stops at
// about 1e-8, the spreadsheet's rates carry full precision). Returns 0 or the finder's status.
int SolveRate(double lo, double hi, const void* params, int (*f)(const void*, double, double*), double target,
              bool bracket, double& root);
// A root finder's failure as the function's result: #NUM!.
const TypedValue& RootFailure(InterpreterContext* context, int32_t status);

}  // namespace interp::finance
