// Kind 6: a real value with its dense gradient over the n decision variables of the current
// function (forward differentiation). While the context records, every operation also appends an
// item to the operation tape, from which the tape sweep builds the Hessian; in derivative-text
// mode the operations build formula texts instead of numbers.
//
// Every operation writes its result into one record and hands back a reference to it: the next
// tape item while recording, else the context's gradient scratch record. The reference stays valid
// until that record is written again; a holder copies it with CopyFrom (TypedValue::SetPayload).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class GradientValue : public ValuePayload {
 public:
  GradientValue() = default;
  explicit GradientValue(InterpreterContext* context) : context(context) {}

  double value = 0.0;
  std::unique_ptr<double[]> gradient;  // [1..count]; element 0 unused
  int32_t count = 0;
  int32_t capacity = 0;
  // 0 no dependency on the tape, -j decision variable j, positive a tape item.
  int32_t tapeReference = 0;
  InterpreterContext* context = nullptr;
  // Derivative-text mode only: the value's formula and one derivative formula per variable
  // ([1..count]), each in the class-digit form of the text builders.
  std::wstring valueText;
  std::vector<std::wstring> derivativeTexts;

  // Sparse: every component outside nonzeros (ascending indices) is 0, so that an operation touches
  // only the variables its operands depend on. Otherwise any component may be nonzero. Either way
  // the array holds every component; a writer other than the operations here leaves it dense.
  bool sparse = false;
  std::vector<int32_t> nonzeros;

  double at(int32_t i) const { return gradient[i]; }
  // Sets every component to 0 (only those listed when sparse).
  void ClearComponents();

  // Sizes for n variables (texts instead of numbers in text mode). Shrinking keeps the arrays.
  // No memory: error 2, count and capacity 0, false.
  bool Resize(int32_t n, InterpreterContext* ctx);
  // Value x, gradient e_j; while recording, tape reference -j.
  void SetVariable(int32_t j, double x);
  // Value c, gradient 0; the tape reference stays.
  void SetConstant(double c);
  void SetConstantInt(int32_t k) { SetConstant(static_cast<double>(k)); }
  // A constant that depends on nothing: SetConstant, and tape reference 0.
  void SetIndependentConstant(double c) {
    SetConstant(c);
    tapeReference = 0;
  }
  bool CopyFrom(const GradientValue& source);
  const GradientValue& Negate() const;
};

const KindFamily* GradientFamily();

using GradientResult = const GradientValue&;

GradientResult GradientSub(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealSub(double c, const GradientValue& y);
GradientResult GradientSubReal(const GradientValue& x, double c);
GradientResult GradientAdd(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealAdd(double c, const GradientValue& y);
GradientResult GradientAddReal(const GradientValue& x, double c);
GradientResult GradientMul(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealMul(double c, const GradientValue& y);
GradientResult GradientMulReal(const GradientValue& x, double c);
GradientResult GradientDiv(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealDiv(double c, const GradientValue& y);
GradientResult GradientDivReal(const GradientValue& x, double c);
GradientResult GradientMax(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealMax(double c, const GradientValue& y);
GradientResult GradientMaxReal(const GradientValue& x, double c);
GradientResult GradientMin(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealMin(double c, const GradientValue& y);
GradientResult GradientMinReal(const GradientValue& x, double c);
GradientResult GradientPow(const GradientValue& x, const GradientValue& y);
GradientResult GradientRealPow(double c, const GradientValue& y);
GradientResult GradientPowReal(const GradientValue& x, double c);
GradientResult GradientAbs(const GradientValue& x);
GradientResult GradientAcos(const GradientValue& x);
GradientResult GradientAsin(const GradientValue& x);
GradientResult GradientAtan(const GradientValue& x);
GradientResult GradientCos(const GradientValue& x);
GradientResult GradientCosh(const GradientValue& x);
GradientResult GradientExp(const GradientValue& x);
GradientResult GradientLn(const GradientValue& x);
GradientResult GradientSign(const GradientValue& x);
GradientResult GradientSin(const GradientValue& x);
GradientResult GradientSinh(const GradientValue& x);
GradientResult GradientSquare(const GradientValue& x);
GradientResult GradientSqrt(const GradientValue& x);
GradientResult GradientTan(const GradientValue& x);
GradientResult GradientTanh(const GradientValue& x);

// The one-operand operation of op code op (abs ... tanh), and the two-operand one (subtract, add,
// multiply, divide, max, min, power) with both operands, a constant right or a constant left.
GradientResult GradientUnary(int32_t op, const GradientValue& x);
GradientResult GradientBinary(int32_t op, const GradientValue& x, const GradientValue& y);
GradientResult GradientBinaryReal(int32_t op, const GradientValue& x, double c);
GradientResult GradientRealBinary(int32_t op, double c, const GradientValue& y);

}  // namespace interp
