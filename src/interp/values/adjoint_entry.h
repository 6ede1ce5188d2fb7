// Kind 7: reverse differentiation. Every operation appends an entry holding its value and its two
// local partials; a reverse sweep then accumulates the gradient of one side of a function into the
// caller's array. Entries live on the context's flat tape or in per-node blocks that the cell nodes
// of the formula tree keep from one evaluation to the next.
//
// References: 0 no operand (a constant), -j decision variable j, positive an entry (on the flat
// tape its index; in node blocks a number unique across the blocks of the context).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

// One operand of an entry over many operands: its reference and the partial by it.
struct AdjointTerm {
  int32_t operand = 0;
  double partial = 0.0;
};

struct AdjointEntry : ValuePayload {
  double value = 0.0;  // during a sweep: the entry's adjoint
  double partial1 = 0.0;
  double partial2 = 0.0;
  int32_t operand1 = 0;
  int32_t operand2 = 0;
  int32_t own = 0;  // the entry's identity, -j for decision variable j, 0 for a constant
  // An entry over many operands (a sum over ranges) has no operand 1 or 2: its terms are termCount
  // items from termFirst of the term list beside its tape (the flat tape's or its node block's).
  int32_t termFirst = 0;
  int32_t termCount = 0;
  InterpreterContext* context = nullptr;

  AdjointEntry() = default;
  AdjointEntry(const AdjointEntry&) = default;
  AdjointEntry& operator=(const AdjointEntry&) = default;

  static constexpr int32_t count = 0;  // an entry carries no per-variable arrays

  // Value c, partials 0; references and context stay.
  void SetConstant(double c);
  // A constant that depends on nothing: value c, no operands, own reference 0.
  void SetIndependentConstant(double c) {
    SetConstant(c);
    operand1 = operand2 = own = 0;
  }
  // Decision variable j with value x: own reference -j.
  void SetVariable(int32_t j, double x) {
    SetIndependentConstant(x);
    own = -j;
  }
  bool CopyFrom(const AdjointEntry& source) {
    *this = source;
    return true;
  }
  bool Resize(int32_t, InterpreterContext* ctx) {
    context = ctx;
    return true;
  }
  AdjointEntry Negate() const;
};

const KindFamily* AdjointFamily();

// The entries a cell node appends when it is evaluated, kept on the node between evaluations.
struct AdjointBlock {
  std::vector<AdjointEntry> entries;  // [1..k]
  std::vector<AdjointTerm> terms;     // of the entries over many operands
  int32_t firstReference = 0;        // entry i has reference firstReference + i - 1
  int32_t length = 0;                // entries appended by the node's latest evaluation
  int32_t Capacity() const { return static_cast<int32_t>(entries.size()) - 1; }
};

// The reverse storage of one cell node: the kind its payload was made for, the item count that the
// counting pass measured for it, and the block.
struct NodeReverseStorage {
  int32_t payloadKind = 0;
  int32_t itemCount = 0;
  std::unique_ptr<AdjointBlock> payload;
  void ReleasePayload() {
    payload.reset();
    payloadKind = 0;
  }
};

// The flat tape from the function table's tape capacity. None measured: error 37; no memory: 2.
bool AllocateAdjointTape(InterpreterContext* context);
// Makes (or keeps) the node's block for its item count and makes it the current block, with the
// length 0. Null node: appends find no block. No memory: error 2, false.
bool PrepareAdjointNodeStorage(NodeReverseStorage* node, InterpreterContext* context);
// Back to the flat tape after a per-node evaluation.
void EndAdjointNodeEvaluation(InterpreterContext* context);

// Reverse sweep of the flat recording into gradient (variable j at index j - 1 when zeroBased, else
// at j); adds, or subtracts when subtract is set. A reference outside the recording or the array
// records error 33 and answers false.
bool AdjointSweep(std::span<double> gradient, bool zeroBased, bool subtract, InterpreterContext* context);
// The same over the blocks of a list of nodes in evaluation order.
bool AdjointNodeSweep(std::span<NodeReverseStorage* const> nodes, std::span<double> gradient, bool zeroBased,
                      bool subtract, InterpreterContext* context);

// One entry for a sum of many terms (SUM, SUMSQ, SUMPRODUCT over ranges): value and the operands
// with their partials, in the order the terms were added. Terms on constants (reference 0) are left
// out. The sweep hands each operand partial * adjoint, last term first, as a chain of two-operand
// additions and products would, so the derivatives are the chain's to the last bit.
AdjointEntry AdjointSumOfTerms(double value, std::span<const AdjointTerm> terms, InterpreterContext* context);

AdjointEntry AdjointSub(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealSub(double c, const AdjointEntry& y);
AdjointEntry AdjointSubReal(const AdjointEntry& x, double c);
AdjointEntry AdjointAdd(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealAdd(double c, const AdjointEntry& y);
AdjointEntry AdjointAddReal(const AdjointEntry& x, double c);
AdjointEntry AdjointMul(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealMul(double c, const AdjointEntry& y);
AdjointEntry AdjointMulReal(const AdjointEntry& x, double c);
AdjointEntry AdjointDiv(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealDiv(double c, const AdjointEntry& y);
AdjointEntry AdjointDivReal(const AdjointEntry& x, double c);
AdjointEntry AdjointMax(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealMax(double c, const AdjointEntry& y);
AdjointEntry AdjointMaxReal(const AdjointEntry& x, double c);
AdjointEntry AdjointMin(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealMin(double c, const AdjointEntry& y);
AdjointEntry AdjointMinReal(const AdjointEntry& x, double c);
AdjointEntry AdjointPow(const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointRealPow(double c, const AdjointEntry& y);
AdjointEntry AdjointPowReal(const AdjointEntry& x, double c);
AdjointEntry AdjointAbs(const AdjointEntry& x);
AdjointEntry AdjointAcos(const AdjointEntry& x);
AdjointEntry AdjointAsin(const AdjointEntry& x);
AdjointEntry AdjointAtan(const AdjointEntry& x);
AdjointEntry AdjointCos(const AdjointEntry& x);
AdjointEntry AdjointCosh(const AdjointEntry& x);
AdjointEntry AdjointExp(const AdjointEntry& x);
AdjointEntry AdjointLn(const AdjointEntry& x);
AdjointEntry AdjointSign(const AdjointEntry& x);
AdjointEntry AdjointSin(const AdjointEntry& x);
AdjointEntry AdjointSinh(const AdjointEntry& x);
AdjointEntry AdjointSquare(const AdjointEntry& x);
AdjointEntry AdjointSqrt(const AdjointEntry& x);
AdjointEntry AdjointTan(const AdjointEntry& x);
AdjointEntry AdjointTanh(const AdjointEntry& x);

AdjointEntry AdjointUnary(int32_t op, const AdjointEntry& x);
AdjointEntry AdjointBinary(int32_t op, const AdjointEntry& x, const AdjointEntry& y);
AdjointEntry AdjointBinaryReal(int32_t op, const AdjointEntry& x, double c);
AdjointEntry AdjointRealBinary(int32_t op, double c, const AdjointEntry& y);

}  // namespace interp
