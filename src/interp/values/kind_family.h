// The interface through which the value layer hands a payload kind to the family that computes it
// (trial vectors, gradients, Hessians, adjoint entries, intervals and their derivative kinds,
// affine forms, linearity entries, dependency classes, text blocks), and the table of families.
//
// A family writes its results into the result slot it is given. A kind whose family is not part
// of this build has no entry in the table: the value layer then records error 33 (invalid
// operation) at the current cell, gives #VALUE! where an operator result is due, and never makes
// a value of that kind.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

enum class ArithOp : int32_t { Sub, Add, Mul, Div };

// Comparison op codes; 7 is "equal or contains" of the criteria functions.
enum CompareOp : int32_t {
  kCompareEqual = 1,
  kCompareNotEqual = 2,
  kCompareLess = 3,
  kCompareLessEqual = 4,
  kCompareGreater = 5,
  kCompareGreaterEqual = 6,
  kCompareEqualOrContains = 7,
};

// The closed interval of the interval kinds, with its outward-rounded operations.
using IntervalBounds = Interval;

class KindFamily {
 public:
  virtual ~KindFamily() = default;

  // The payload of a value entering the kind, empty; null when memory runs out.
  virtual std::unique_ptr<ValuePayload> Make(InterpreterContext* context) const = 0;
  // Deep copy; false (error 2 recorded) when memory runs out.
  virtual bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext* context) const = 0;
  // Sizes the payload for n variables or trials; false (error 2 recorded) when memory runs out.
  virtual bool Resize(ValuePayload& payload, int32_t n, InterpreterContext* context) const;

  // Arithmetic with the result in slot: both operands of the kind (the dependency family: at least
  // one), a value of the kind with a real, a real with a value of the kind.
  virtual void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const;
  virtual void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const;
  virtual void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const;
  virtual void Negate(const TypedValue& x, TypedValue& slot) const;
  // A comparison whose outcome is a value of the kind (per-trial results, structure classes).
  virtual void Compare(CompareOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const;
  // The structure merge of the text join (linearity and dependency kinds).
  virtual void JoinStructure(const TypedValue& x, const TypedValue& y, TypedValue& slot) const;

  // The leading real of a derivative payload (kinds 6 to 8).
  virtual std::optional<double> LeadingValue(const ValuePayload& payload) const;
  // The leading interval of an interval payload (kinds 9 to 13), the enclosure of an affine form.
  virtual std::optional<IntervalBounds> LeadingInterval(const ValuePayload& payload) const;
  // The constant c in the template's kind, with zero derivatives; false when the kind has none.
  virtual bool SetConstant(const TypedValue& templ, double c, TypedValue& slot) const;
  // The decision variable at position p (0: a constant) of n in value, per the evaluation mode.
  virtual bool SetVariable(TypedValue& value, int32_t p, int32_t n, double current, IntervalBounds range) const;
};

// The family of a payload kind (5 to 17), or null when that family is not in this build.
const KindFamily* FamilyFor(int32_t kind);

// The real a value of a derivative kind (6 to 8) stands for; none for other kinds.
std::optional<double> DerivativeLeadingValue(const TypedValue& value);

// Records that a kind's family is not available (error 33 at the current cell).
void ReportFamilyUnavailable(InterpreterContext* context, int32_t kind);

}  // namespace interp
