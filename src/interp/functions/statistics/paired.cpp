// Statistics of paired lists: CORREL, PEARSON, RSQ, COVAR, SLOPE, INTERCEPT, FORECAST and STEYX,
// in the value arithmetic. The sums of squares and products are taken about the means (two
// passes), so lists of large, close values keep their digits.
#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/arithmetic.h"
#include "interp/values/error_codes.h"

namespace interp {

namespace {

// The centred sums of two paired lists: n, the means and Sxx, Syy, Sxy about them.
struct PairSums {
  explicit PairSums(InterpreterContext* context) : mx(context), my(context), sxx(context), syy(context), sxy(context) {}
  double n = 0;
  TypedValue mx, my, sxx, syy, sxy;
};

// Gathers the pairs of (first, second) and their sums; false with the result (an error) in the
// slot.
bool SumPairs(const TypedValue& first, const TypedValue& second, PairSums& s, InterpreterContext* context) {
  ValueArray xs, ys;
  if (const TypedValue& status = FlattenValuePairs(first, second, kFlattenSkipText, xs, ys, context);
      status.kind() == kKindError)
    return false;
  s.n = static_cast<double>(xs.size() - 1);
  auto mean = [&](const ValueArray& v, TypedValue& out) {
    out.SetReal(0.0);
    for (size_t i = 1; i < v.size(); ++i) out.Assign(AddValueValue(out, *v[i]));
    out.Assign(DivValueReal(out, s.n));
  };
  mean(xs, s.mx);
  mean(ys, s.my);
  TypedValue dx(context), dy(context), t(context);
  s.sxx.SetReal(0.0);
  s.syy.SetReal(0.0);
  s.sxy.SetReal(0.0);
  for (size_t i = 1; i < xs.size(); ++i) {
    dx.Assign(SubValueValue(*xs[i], s.mx));
    dy.Assign(SubValueValue(*ys[i], s.my));
    s.sxx.Assign(AddValueValue(s.sxx, Square(dx)));
    s.syy.Assign(AddValueValue(s.syy, Square(dy)));
    t.Assign(MulValueValue(dx, dy));
    s.sxy.Assign(AddValueValue(s.sxy, t));
  }
  for (const TypedValue* v : {&s.mx, &s.my, &s.sxx, &s.syy, &s.sxy})
    if (v->kind() == kKindError) {
      context->Result().Assign(*v);
      return false;
    }
  return true;
}

// Sxy / sqrt(Sxx Syy): #DIV/0! when either list has no spread.
const TypedValue& Correlation(const FunctionCall& call, bool squared) {
  InterpreterContext* context = call.context;
  PairSums s(context);
  if (!SumPairs(call.arg(0), call.arg(1), s, context)) return context->Result();
  TypedValue d(context);
  d.Assign(MulValueValue(s.sxx, s.syy));
  d.Assign(EvalSqrt(d));
  d.Assign(DivValueValue(s.sxy, d));
  if (!squared) return InResultSlot(context, d);
  return InResultSlot(context, Square(d));
}

// The slope of the first list (y, the sums' x side) on the second (x, the sums' y side), into out;
// false with an error in the slot.
bool SlopeOf(const PairSums& s, TypedValue& out, InterpreterContext* context) {
  out.Assign(DivValueValue(s.sxy, s.syy));
  if (out.kind() == kKindError) {
    context->Result().Assign(out);
    return false;
  }
  return true;
}

}  // namespace

const TypedValue& EvalPearson(const FunctionCall& call) {
  return Correlation(call, false);
}
const TypedValue& EvalCorrel(const FunctionCall& call) {
  return Correlation(call, false);
}
const TypedValue& EvalRsq(const FunctionCall& call) {
  return Correlation(call, true);
}

const TypedValue& EvalCovar(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  PairSums s(context);
  if (!SumPairs(call.arg(0), call.arg(1), s, context)) return context->Result();
  return InResultSlot(context, DivValueReal(s.sxy, s.n));
}

const TypedValue& EvalSlope(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  PairSums s(context);
  TypedValue b(context);
  if (!SumPairs(call.arg(0), call.arg(1), s, context) || !SlopeOf(s, b, context)) return context->Result();
  return InResultSlot(context, b);
}

const TypedValue& EvalIntercept(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  PairSums s(context);
  TypedValue b(context);
  if (!SumPairs(call.arg(0), call.arg(1), s, context) || !SlopeOf(s, b, context)) return context->Result();
  b.Assign(MulValueValue(b, s.my));
  return InResultSlot(context, SubValueValue(s.mx, b));
}

const TypedValue& EvalForecast(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindError) return context->Result().Assign(x);
  PairSums s(context);
  TypedValue b(context), d(context);
  if (!SumPairs(call.arg(1), call.arg(2), s, context) || !SlopeOf(s, b, context)) return context->Result();
  d.Assign(SubValueValue(x, s.my));
  b.Assign(MulValueValue(b, d));
  return InResultSlot(context, AddValueValue(s.mx, b));
}

const TypedValue& EvalSteyx(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  PairSums s(context);
  if (!SumPairs(call.arg(0), call.arg(1), s, context)) return context->Result();
  if (s.n < 3) return ErrorResult(context, kSheetErrorDiv0);
  // (Syy - Sxy^2 / Sxx) / (n - 2) for y the first list and x the second.
  TypedValue r(context);
  r.Assign(Square(s.sxy));
  r.Assign(DivValueValue(r, s.syy));
  r.Assign(SubValueValue(s.sxx, r));
  r.Assign(DivValueReal(r, s.n - 2));
  return InResultSlot(context, EvalSqrt(r));
}

}  // namespace interp
