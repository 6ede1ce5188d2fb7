// Kind 13: interval evaluation onto the context's interval tape, and the backward contraction that
// narrows the decision variables' boxes to what a constraint g = 0 or g <= 0 allows.
//
// Every operation appends one entry (its interval result, its constant operand, its op code and its
// operands' references) and hands back a copy of it. IntervalTapeBackwardContract then walks the
// recording backwards from the final entry, projecting each result onto its operands with the
// inverse operations and intersecting; a projection never removes a point where the constraint
// can hold.
//
// References: 0 none (a constant), -j decision variable j, positive the entry of that index.
#pragma once
#include <cstdint>
#include <vector>

#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

struct IntervalTapeEntry : ValuePayload {
  Interval value;
  Interval constant;   // the real operand of a mixed operation, [0, 0] otherwise
  int32_t opCode = 0;  // 0 for a leaf, a constant or an entry whose operation failed
  int32_t operand1 = 0;
  int32_t operand2 = 0;
  int32_t own = 0;  // -j for the leaf of variable j, the entry's index for a tape entry
  InterpreterContext* context = nullptr;

  IntervalTapeEntry() = default;
  IntervalTapeEntry(const IntervalTapeEntry&) = default;
  IntervalTapeEntry& operator=(const IntervalTapeEntry&) = default;

  static constexpr int32_t count = 0;

  // Value [c, c], constant [0, 0], op code 0; references, own and context stay.
  void SetConstant(double c);
  // A constant that depends on nothing (own reference 0).
  void SetIndependentConstant(double c) {
    SetConstant(c);
    operand1 = operand2 = own = 0;
  }
  void SetVariable(int32_t j, const Interval& interval);
  bool CopyFrom(const IntervalTapeEntry& source) {
    *this = source;
    return true;
  }
  bool Resize(int32_t, InterpreterContext* ctx) {
    context = ctx;
    return true;
  }
  IntervalTapeEntry Negate() const;
};

const KindFamily* IntervalTapeFamily();

// Allocates the tape from the both-sides operation count the counting pass measured (the interval
// state's tape capacity) when there is none. None measured: error 37; no memory: error 2; false.
bool AllocateIntervalTape(InterpreterContext* context);

IntervalTapeEntry IntervalTapeUnary(int32_t op, const IntervalTapeEntry& x);
IntervalTapeEntry IntervalTapeBinary(int32_t op, const IntervalTapeEntry& x, const IntervalTapeEntry& y);
IntervalTapeEntry IntervalTapeBinaryReal(int32_t op, const IntervalTapeEntry& x, double c);
IntervalTapeEntry IntervalTapeRealBinary(int32_t op, double c, const IntervalTapeEntry& y);

// Narrows the final entry to [0, 0] (inequality clear) or to its part <= 0 (inequality set) when
// it contains 0, then projects every entry of the recording back onto its operands, narrowing the
// entries' values and boxes (variable j at boxes[j - 1] when zeroBased, else boxes[j]). An empty
// intersection leaves the operand as it was.
void IntervalTapeBackwardContract(Interval* boxes, bool zeroBased, bool inequality, InterpreterContext* context);

}  // namespace interp
