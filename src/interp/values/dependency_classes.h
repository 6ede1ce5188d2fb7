// Kind 16: how a value depends on each decision variable (none, linear, quadratic, smooth
// nonlinear, non-smooth, unknown function). Evaluating a function with these values classifies it
// per variable for the model diagnosis and the engines' sparsity. The rules below combine the
// classes of operands; each writes the context's result slot, raises the context's tape length by
// one (the length counts the operations of the evaluation) and returns the slot.
//
// In the counting pass (the context's dependency-counting flag) every kind-16 value has no class
// array: the rules still run, and the pass only measures the peak of live kind-16 payloads, the
// references per variable and the operation count.
#pragma once
#include <cstdint>
#include <memory>

#include "interp/values/typed_value.h"

namespace interp {


// The shared scale of the dependency and linearity analyses; a higher class is a worse dependence.
enum DependenceClass : int32_t {
  kDependNone = 0,
  kDependLinear = 1,
  kDependQuadratic = 2,
  kDependSmooth = 3,
  kDependNonsmooth = 4,
  kDependUnknown = 5,
};

class DependencyClasses : public ValuePayload {
 public:
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // Element i (1..count) is the class of variable i; element 0 is not used.
  int32_t* classes() { return classes_.get(); }
  const int32_t* classes() const { return classes_.get(); }
  int32_t at(int32_t i) const { return classes_[i]; }

  // Room for n classes (contents not set), reusing an array that is large enough. No memory:
  // error 2 (when a context is given), count and capacity 0, false.
  bool Resize(int32_t n, InterpreterContext* context);
  void Release();
  bool AssignFrom(const DependencyClasses& source, InterpreterContext* context);
  // Sets class i; a class above the first-cell table's highest for variable i is stored there
  // with the current cell.
  void SetClass(int32_t i, int32_t cls, InterpreterContext* context);
  // Class 1 for variable p, 0 for every other.
  void SetVariable(int32_t p, InterpreterContext* context);

 private:
  std::unique_ptr<int32_t[]> classes_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};


// Combinations of kind-16 and scalar operands. An operand of any other kind (a text, a range)
// counts as a constant.
const TypedValue& DependencyLinearBinary(const TypedValue& a, const TypedValue& b);
const TypedValue& DependencySmoothUnary(const TypedValue& x);
// x to a fixed real power: x ^ 1 keeps x's classes, x ^ 2 is a square, any other power smooth.
const TypedValue& DependencyFixedPower(const TypedValue& x, double p);
const TypedValue& DependencySmoothBinary(const TypedValue& a, const TypedValue& b);
const TypedValue& DependencyQuadraticUnary(const TypedValue& x);
const TypedValue& DependencyProduct(const TypedValue& a, const TypedValue& b);
const TypedValue& DependencyNonsmoothUnary(const TypedValue& x, bool record);
const TypedValue& DependencyNonsmoothBinary(const TypedValue& a, const TypedValue& b, bool record);
const TypedValue& DependencyUnknownArg(const TypedValue& x);

// Merges of worksheet-function arguments. Each answers false at once outside mode 16; otherwise
// the result slot starts as the Real 0, the arguments are merged into it, and the answer is
// whether it became kind 16 (a function whose arguments carry no kind-16 value computes its
// ordinary result).
bool DependencyNonsmoothArg(const TypedValue& x);
bool MergeDependencyArgsNonsmooth(int32_t count, const TypedValue* const* arguments);
bool MergeDependencyArgsNonsmooth2(const TypedValue& a, const TypedValue& b);
bool MergeDependencyArgsNonsmooth3(const TypedValue& a, const TypedValue& b, const TypedValue& c);
bool MergeDependencyArgSmooth(const TypedValue& x);
// With spread, a range argument gives a range of its shape filled with the merged classes.
bool MergeDependencyArgNonsmooth(const TypedValue& x, bool spread);
// Every kind-16 argument or element becomes class 5; records diagnostic 4 when the result
// depends on variables and nothing was diagnosed before. True whenever the mode is 16.
bool MergeDependencyArgsUnknown(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
// Merges x as a smooth dependence into the result slot as it stands (not reset first); false
// outside mode 16, else whether the slot is kind 16.
bool DependencySmoothArg(const TypedValue& x);

// Diagnostics 1 (non-smooth function) and 4 (unknown function) at the current cell.
void RecordNonsmoothAtCell(InterpreterContext* context);
void RecordUnknownFunctionAtCell(InterpreterContext* context);

// The counting pass: one more reference to variable j.
void CountDependencyReference(InterpreterContext* context, int32_t j);

}  // namespace interp
