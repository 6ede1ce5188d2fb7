// The derivative kinds' state in the interpreter context: the scratch records of the gradient and
// Hessian kinds, the operation tape, the adjoint tape and the current node block, the tape capacity
// that the evaluator's counting pass measures, and the derivative-text mode with its writer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/values/adjoint_entry.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/operation_tape.h"

namespace interp {

class CWriter;

struct DerivativeState {
  explicit DerivativeState(InterpreterContext* context);
  ~DerivativeState();

  // The largest number of operations one side of any problem function records; negative until
  // the counting pass has run.
  int32_t tapeCapacity = -1;

  GradientValue gradientScratch;
  std::vector<int32_t> patternScratch;  // the pattern of a sparse gradient result being made
  HessianValue hessianScratch;
  HessianValue hessianSpare;  // a copy of an operand that is the scratch record itself
  OperationTape tape;

  std::vector<AdjointEntry> adjointTape;  // [0..capacity], the flat tape; empty until allocated
  std::vector<AdjointTerm> adjointTerms;  // of the flat tape's entries over many operands
  // A sum over ranges being gathered: its adjoint terms, or its gradient accumulated in place.
  std::vector<AdjointTerm> sumScratch;
  GradientValue sumGradient;
  bool nodeMode = false;                  // appends go to the current node block, not the flat tape
  AdjointBlock* currentBlock = nullptr;
  int32_t nextNodeReference = 1;  // the first reference of the next node block made
  std::vector<const AdjointBlock*> sweepBlocks;  // node sweep scratch, ordered by first reference

  // Derivative-text mode: kind-6 operations build formula texts through the writer.
  bool derivativeText = false;
  std::unique_ptr<CWriter> writer;
};

// The context's derivative state, made on first use.
DerivativeState& Derivatives(InterpreterContext* context);

// Whether the context's kind-6 operations build formula texts.
inline bool InTextMode(const InterpreterContext* context) {
  return context && context->derivatives && context->derivatives->derivativeText;
}

}  // namespace interp
