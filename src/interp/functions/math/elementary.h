// The one-argument elementary worksheet functions over every value kind: a plain number gives a
// plain number, each payload kind is handed to its own operation (per-trial vectors, gradients,
// adjoint entries, Hessians, intervals), and the structure kinds record their class.
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

// The elementary function of tape op code op (abs ... tanh) applied to x by x's kind, with the
// domain test of ACOS, ASIN, LN and SQRT. The result is in x's context's result slot.
const TypedValue& EvalElementary(int32_t op, const TypedValue& x);

const TypedValue& EvalAbs(const TypedValue& x);
const TypedValue& EvalAcos(const TypedValue& x);
const TypedValue& EvalAsin(const TypedValue& x);
const TypedValue& EvalAtan(const TypedValue& x);
const TypedValue& EvalCos(const TypedValue& x);
const TypedValue& EvalCosh(const TypedValue& x);
const TypedValue& EvalExp(const TypedValue& x);
const TypedValue& EvalLn(const TypedValue& x);
const TypedValue& EvalSign(const TypedValue& x);
const TypedValue& EvalSin(const TypedValue& x);
const TypedValue& EvalSinh(const TypedValue& x);
const TypedValue& EvalSqrt(const TypedValue& x);
const TypedValue& EvalTan(const TypedValue& x);
const TypedValue& EvalTanh(const TypedValue& x);

// An operation's result on temporaries handed back as the function's result: the context's result
// slot (a copy when the operation answered elsewhere), never a reference into a temporary.
const TypedValue& InResultSlot(InterpreterContext* context, const TypedValue& r);

// A domain test made before a function runs: for plain and derivative values the value fails,
// for an interval every point fails. Kinds that are not tested never fail.
struct DomainBounds {
  double below;  // x < below fails (or x <= below when belowClosed)
  bool belowClosed;
  double above;  // x > above fails (or x >= above when aboveClosed)
  bool aboveClosed;
};
// Applies the test; on failure the result slot holds #NUM! (plain and derivative kinds) or, with
// error 31 recorded, a copy of x (interval kinds). Answers whether the test failed.
bool FailsDomain(const TypedValue& x, const DomainBounds& bounds);

}  // namespace interp

