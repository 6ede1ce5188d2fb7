// Kind 5: one real per simulation trial, so that one pass over a formula computes it in every
// trial at once. Element-wise results land in the context's scratch trial vector, which is sized
// to the operands before it is written; operands of different trial counts are refused with
// error 42.
#pragma once
#include <cstdint>
#include <memory>

#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class TrialVector : public ValuePayload {
 public:
  TrialVector() = default;
  explicit TrialVector(InterpreterContext* context) : context_(context) {}

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  InterpreterContext* context() const { return context_; }
  // values()[1..count]; element 0 is not used.
  double* values() { return values_.get(); }
  const double* values() const { return values_.get(); }
  double& at(int32_t i) { return values_[i]; }
  double at(int32_t i) const { return values_[i]; }

  // Keeps an array that is large enough (and its first n values); otherwise allocates a new one,
  // whose contents are not set. No memory: error 2, the vector left empty, false.
  bool Resize(int32_t n, InterpreterContext* context);
  // Trial index when 1 <= index <= count, every trial otherwise.
  void Fill(double x, int32_t index);
  void SetAll(double x);
  // source[1..n] when n equals the count; false and nothing changed otherwise.
  bool CopyValues(int32_t n, const double* source);
  bool AssignFrom(const TrialVector& source);
  double Mean() const;
  double Max() const;
  double Min() const;

 private:
  std::unique_ptr<double[]> values_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  InterpreterContext* context_ = nullptr;
};

const KindFamily* TrialVectorFamily();

// Element-wise operations. Each writes into the scratch trial vector of its first trial-vector
// operand's context and returns it; null (error 42 recorded at the current cell) when two trial
// vectors differ in count, or (error 2) when the scratch vector cannot be sized.
using TrialVectorResult = const TrialVector*;

TrialVectorResult TrialVectorSub(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorRealSub(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorSubReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorAdd(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorRealAdd(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorAddReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorMul(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorRealMul(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorMulReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorDiv(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorRealDiv(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorDivReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorNegate(const TrialVector& v);

TrialVectorResult TrialVectorEqual(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorEqualReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorNotEqual(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorNotEqualReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorLess(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorLessReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorGreater(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorGreaterReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorLessEqual(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorLessEqualReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorGreaterEqual(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorGreaterEqualReal(const TrialVector& v, const double& r);

TrialVectorResult TrialVectorAnd(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorAndReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorOr(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorOrReal(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorNot(const TrialVector& v);

TrialVectorResult TrialVectorMax(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorMaxReal(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorRealMax(const TrialVector& v, const double& r);
TrialVectorResult TrialVectorMin(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorMinReal(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorRealMin(const TrialVector& v, const double& r);

TrialVectorResult TrialVectorPow(const TrialVector& x, const TrialVector& y);
TrialVectorResult TrialVectorRealPow(const double& r, const TrialVector& v);
TrialVectorResult TrialVectorPowReal(const TrialVector& v, const double& r);

TrialVectorResult TrialVectorAbs(const TrialVector& v);
TrialVectorResult TrialVectorSign(const TrialVector& v);
TrialVectorResult TrialVectorSquare(const TrialVector& v);
TrialVectorResult TrialVectorSqrt(const TrialVector& v);
TrialVectorResult TrialVectorExp(const TrialVector& v);
TrialVectorResult TrialVectorLn(const TrialVector& v);
TrialVectorResult TrialVectorSin(const TrialVector& v);
TrialVectorResult TrialVectorCos(const TrialVector& v);
TrialVectorResult TrialVectorTan(const TrialVector& v);
TrialVectorResult TrialVectorAsin(const TrialVector& v);
TrialVectorResult TrialVectorAcos(const TrialVector& v);
TrialVectorResult TrialVectorAtan(const TrialVector& v);
TrialVectorResult TrialVectorSinh(const TrialVector& v);
TrialVectorResult TrialVectorCosh(const TrialVector& v);
TrialVectorResult TrialVectorTanh(const TrialVector& v);

// Whether some trial v satisfies v op x (ops 1 to 6); false for other kinds and ops.
bool TrialVectorAnyCompare(const TypedValue& value, double x, int32_t op);

}  // namespace interp
