// Kind 8: a real value with its dense gradient and dense Hessian over the n decision variables of
// the current function (forward second-order differentiation). Records nothing and has no text
// mode. Every operation writes its result into the context's Hessian scratch record and hands back
// a reference to it, valid until the next kind-8 operation.
#pragma once
#include <cstdint>
#include <memory>

#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class HessianValue : public ValuePayload {
 public:
  HessianValue() = default;
  explicit HessianValue(InterpreterContext* context) : context(context) {}

  double value = 0.0;
  std::unique_ptr<double[]> gradient;  // [1..count]
  std::unique_ptr<double[]> hessian;   // (capacity + 1) rows of capacity + 1, used at [1..count][1..count]
  int32_t count = 0;
  int32_t capacity = 0;
  InterpreterContext* context = nullptr;

  double& H(int32_t i, int32_t j) { return hessian[static_cast<size_t>(i) * (capacity + 1) + j]; }
  double H(int32_t i, int32_t j) const { return hessian[static_cast<size_t>(i) * (capacity + 1) + j]; }

  // Sizes for n variables; shrinking keeps the arrays. No memory: error 2, count and capacity 0.
  bool Resize(int32_t n, InterpreterContext* ctx);
  // Value x, gradient e_j, Hessian 0.
  void SetVariable(int32_t j, double x);
  void SetConstant(double c);
  void SetIndependentConstant(double c) { SetConstant(c); }
  bool CopyFrom(const HessianValue& source);
  const HessianValue& Negate() const;
};

const KindFamily* HessianFamily();

using HessianResult = const HessianValue&;

HessianResult HessianSub(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealSub(double c, const HessianValue& y);
HessianResult HessianSubReal(const HessianValue& x, double c);
HessianResult HessianAdd(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealAdd(double c, const HessianValue& y);
HessianResult HessianAddReal(const HessianValue& x, double c);
HessianResult HessianMul(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealMul(double c, const HessianValue& y);
HessianResult HessianMulReal(const HessianValue& x, double c);
HessianResult HessianDiv(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealDiv(double c, const HessianValue& y);
HessianResult HessianDivReal(const HessianValue& x, double c);
HessianResult HessianMax(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealMax(double c, const HessianValue& y);
HessianResult HessianMaxReal(const HessianValue& x, double c);
HessianResult HessianMin(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealMin(double c, const HessianValue& y);
HessianResult HessianMinReal(const HessianValue& x, double c);
HessianResult HessianPow(const HessianValue& x, const HessianValue& y);
HessianResult HessianRealPow(double c, const HessianValue& y);
HessianResult HessianPowReal(const HessianValue& x, double c);
HessianResult HessianAbs(const HessianValue& x);
HessianResult HessianAcos(const HessianValue& x);
HessianResult HessianAsin(const HessianValue& x);
HessianResult HessianAtan(const HessianValue& x);
HessianResult HessianCos(const HessianValue& x);
HessianResult HessianCosh(const HessianValue& x);
HessianResult HessianExp(const HessianValue& x);
HessianResult HessianLn(const HessianValue& x);
HessianResult HessianSign(const HessianValue& x);
HessianResult HessianSin(const HessianValue& x);
HessianResult HessianSinh(const HessianValue& x);
HessianResult HessianSquare(const HessianValue& x);
HessianResult HessianSqrt(const HessianValue& x);
HessianResult HessianTan(const HessianValue& x);
HessianResult HessianTanh(const HessianValue& x);

HessianResult HessianUnary(int32_t op, const HessianValue& x);
HessianResult HessianBinary(int32_t op, const HessianValue& x, const HessianValue& y);
HessianResult HessianBinaryReal(int32_t op, const HessianValue& x, double c);
HessianResult HessianRealBinary(int32_t op, double c, const HessianValue& y);

}  // namespace interp
