// Kind 15 and the linearity tape: evaluating a function in mode 15 records every operation on
// values that depend on decision variables as one tape entry naming up to two operands (earlier
// entries or variables) and, for each, the class of the result's dependence on it (the scale of
// dependency_classes.h). A backward pass over the tape then combines the classes along every path
// and gives, per variable, the highest class found.
//
// Operand references: 0 none (a constant), a positive tape position, or -p for the variable at
// position p. The tape belongs to the context and shares the context's tape length; it is sized
// by the operation count of the counting pass and grows when an evaluation performs more
// operations than were counted.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "interp/values/typed_value.h"

namespace interp {

struct LinearityEntry : ValuePayload {
  int32_t accumulatedClass = 0;  // how the final result depends on this entry (backward pass); 1 in a variable leaf
  int32_t operand1Class = 0;
  int32_t operand2Class = 0;
  int32_t operand1 = 0;  // reference: 0 none, > 0 tape entry, -p variable p
  int32_t operand2 = 0;
  int32_t own = 0;  // this entry's reference
  InterpreterContext* context = nullptr;
  // The highest class with which this entry depends on any variable (1 in a variable leaf): a
  // product or a square is quadratic only in factors that are at most linear.
  int32_t highestClass = 0;

  void Assign(const LinearityEntry& source);
  // The leaf of the variable at position p.
  void SetVariable(int32_t p, InterpreterContext* ctx);
};

class LinearityTape {
 public:
  // Makes the context's tape for the measured operation count: error 37 when the count was not
  // measured, error 2 when memory runs out (false either way).
  static bool Allocate(InterpreterContext* context);

  int32_t capacity() const { return capacity_; }
  // Entry i, 1..capacity.
  LinearityEntry& at(int32_t i) { return entries_[static_cast<size_t>(i)]; }
  const LinearityEntry& at(int32_t i) const { return entries_[static_cast<size_t>(i)]; }

  // The cell being evaluated when entry i was appended.
  const CellRef& CellAt(int32_t i) const { return cells_[static_cast<size_t>(i)]; }

  // The next entry (the context's tape length rises by one), the tape grown when it is full. Null
  // when there is no tape (error 37) or it cannot grow (error 2); nothing is written then.
  LinearityEntry* Append(InterpreterContext* context);

 private:
  bool Reserve(int32_t capacity, InterpreterContext* context);

  std::unique_ptr<LinearityEntry[]> entries_;
  std::unique_ptr<CellRef[]> cells_;
  int32_t capacity_ = 0;
};

// Appending. Each takes the next entry, sets its operand classes and references and returns it
// (null when nothing could be appended); a real operand is no operand.
using LinearityResult = const LinearityEntry*;
LinearityResult LinearityNegate(const LinearityEntry& x);
LinearityResult LinearityAdd(const LinearityEntry& x, const LinearityEntry& y);
LinearityResult LinearityRealAdd(const double& c, const LinearityEntry& y);
LinearityResult LinearityAddReal(const LinearityEntry& x, const double& c);
LinearityResult LinearityMul(const LinearityEntry& x, const LinearityEntry& y);
LinearityResult LinearityRealMul(const double& c, const LinearityEntry& y);
LinearityResult LinearityMulReal(const LinearityEntry& x, const double& c);
LinearityResult LinearityRealDiv(const double& c, const LinearityEntry& y);
// x / 0 records error 30 and answers x itself, nothing appended.
LinearityResult LinearityDivReal(const LinearityEntry& x, const double& c);
LinearityResult LinearityPowReal(const LinearityEntry& x, const double& p);
LinearityResult LinearityRealPow(const double& c, const LinearityEntry& y);
LinearityResult LinearityPowBoth(const LinearityEntry& x, const LinearityEntry& y);
LinearityResult LinearitySquare(const LinearityEntry& x);
LinearityResult LinearityEntryUnary(const LinearityEntry& x);

// Operations on values: each appends one entry with the class on every kind-15 operand and puts
// it into the result slot (a Real 0, nothing appended, when no operand is kind 15).
const TypedValue& LinearitySmoothUnary(const TypedValue& x);
const TypedValue& LinearitySmoothBinary(const TypedValue& a, const TypedValue& b);
const TypedValue& LinearityNonsmoothUnary(const TypedValue& x, bool record);
const TypedValue& LinearityNonsmoothBinary(const TypedValue& a, const TypedValue& b, bool record);
const TypedValue& LinearityUnknownArg(const TypedValue& x);

// Worksheet-function merges; the same contracts as the dependency merges, in mode 15.
bool LinearityNonsmoothArg(const TypedValue& x);
bool MergeLinearityArgsNonsmooth(int32_t count, const TypedValue* const* arguments);
bool MergeLinearityArgsNonsmooth2(const TypedValue& a, const TypedValue& b);
bool MergeLinearityArgsNonsmooth3(const TypedValue& a, const TypedValue& b, const TypedValue& c);
bool MergeLinearityArgSmooth(const TypedValue& x);
bool MergeLinearityArgNonsmooth(const TypedValue& x, bool spread);
// Every kind-15 argument or element appends one entry: class 5 on it, joined to the result so far.
bool MergeLinearityArgsUnknown(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
// Merges x as a smooth dependence into the result slot as it stands (not reset first); false
// outside mode 15, else whether the slot is kind 15.
bool LinearitySmoothArg(const TypedValue& x);

// 3 when both are 2 (a quadratic of a quadratic is no longer quadratic), else the larger.
int32_t LinearityCombine(int32_t a, int32_t b);
// Raises classes[p] (classes[p - 1] when zeroBased) to the class of the result's dependence on
// variable p. The result is the entry root; with root 0 every entry of the tape counts as a result
// (the classes of the evaluation as a whole). Entries that do not lead to the result add nothing.
// The caller clears the array; variables outside it are skipped. With a first-cell table in the
// context, each variable's entry gets the cell where its class arose (the first entry, in the
// order of evaluation, that depends on the variable with that class), when the class is higher
// than the entry's.
void LinearityBackwardPass(std::span<int32_t> classes, bool zeroBased, InterpreterContext* context, int32_t root = 0);
// Stores cell as the first-cell table's entry of variable p when cls is higher than the class the
// entry holds, when there is a table.
void RecordVariableFirstCell(int32_t p, int32_t cls, const CellRef& cell, InterpreterContext* context);

}  // namespace interp
