// Kind 14: affine forms. A form stands for
//   c + a_1 e_1 + ... + a_n e_n + d,  e_i in [-rho_i, rho_i],  |d| <= r,
// with c the centre, a_i the coefficient of decision variable i, rho_i the context's noise radius
// of variable i and r the radius; beside it the form keeps a plain interval bound. Keeping the
// first-order dependence on each variable makes x - x exactly 0 and x (1 - x) tighter than plain
// intervals do.
//
// Every result encloses the true values: the rounding errors of the centre and the coefficients
// are added to the radius, the non-linear functions use a chord whose error range takes every
// point where the function's slope equals the chord's, and the enclosure is finally intersected
// with the bound. Operations build their result in the context's scratch form 1 (scratch form 2
// holds an intermediate of powers and quotients) and hand back a reference to it, valid until the
// next operation; a holder copies it with CopyFrom (TypedValue::SetPayload).
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class AffineForm : public ValuePayload {
 public:
  AffineForm() = default;
  explicit AffineForm(InterpreterContext* context) : context(context) {}

  double center = 0;
  double radius = 0;                       // never negative
  std::unique_ptr<double[]> coefficients;  // [1..count]
  int32_t count = 0;
  int32_t capacity = 0;
  InterpreterContext* context = nullptr;
  Interval bound;

  // Sizes for n variables; shrinking keeps the array. No memory: error 2, count and capacity 0.
  bool Resize(int32_t n, InterpreterContext* ctx);
  // The interval the form stands for, intersected with the bound when withBound is set.
  Interval Enclosure(bool withBound) const;
  bool CopyFrom(const AffineForm& source);
  // No dependence on the variables: the interval's centre and half width (an infinite interval is
  // carried by the bound alone).
  void SetInterval(const Interval& interval);
  void SetReal(double v);
  void SetIndependentConstant(double v) { SetReal(v); }
  // Decision variable j over its interval: coefficient 1 for j, the radius covering what the noise
  // radius of j does not.
  void SetVariable(int32_t j, const Interval& interval);
  const AffineForm& Negate() const;
};

const KindFamily* AffineFormFamily();

// Sizes the context's scratch forms for the boxes' variables and sets each noise radius to the half
// width of its box (a variable's own radius covers any rounding). No memory: error 2, false.
bool PrepareAffineForms(InterpreterContext* context, std::span<const Interval> boxes);

using AffineResult = const AffineForm&;

// The one-operand operations of op codes abs ... tanh (square and square root included).
AffineResult AffineUnary(int32_t op, const AffineForm& x);
// The two-operand operations of op codes subtract, add, multiply, divide, max, min and power.
AffineResult AffineBinary(int32_t op, const AffineForm& x, const AffineForm& y);
AffineResult AffineBinaryReal(int32_t op, const AffineForm& x, double p);
AffineResult AffineRealBinary(int32_t op, double p, const AffineForm& y);
AffineResult AffinePowInt(const AffineForm& x, int32_t n);
// The add-in's own functions: (exp(p1 t) + p2) p3, ln(t / (1 - t)), a0 + a1 t + a2 t^2 + a3 t^3.
AffineResult AffineGexp(const AffineForm& x, double p1, double p2, double p3);
AffineResult AffineLx(const AffineForm& x);
AffineResult AffinePoly3(const AffineForm& x, double a0, double a1, double a2, double a3);

}  // namespace interp
