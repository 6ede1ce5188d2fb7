// The interval kinds' state in the interpreter context: the convexity flag and the scratch record
// and tape of the interval-gradient kind, the scratch record of the interval-Hessian kind, the
// interval contraction tape with the capacity the counting pass measured for it, and the blocks of
// the interval adjoint entries.
#pragma once
#include <cstdint>
#include <vector>

#include "interp/values/affine_form.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_tape.h"

namespace interp {

struct IntervalState {
  explicit IntervalState(InterpreterContext* context);

  // Set while the diagnosis tests convexity: kind-9 operations then maintain the curvature class.
  bool convexity = false;

  IntervalGradientValue gradientScratch;
  IntervalGradientTape gradientTape;
  IntervalHessianValue hessianScratch;
  IntervalHessianValue hessianSpare;  // a copy of an operand that is the scratch record itself

  // Over the problem functions, the largest number of operations the two sides record plus one for
  // the difference that joins them; negative until the counting pass has run.
  int32_t tapeCapacity = -1;
  std::vector<IntervalTapeEntry> tape;  // [0..], entry 0 never written; empty until allocated

  // Interval adjoint entries: the whole-formula block, the block appends go to (null: none), the
  // first reference of the next node block made, and the sweep's adjoints.
  IntervalAdjointBlock formulaBlock;
  IntervalAdjointBlock* currentBlock = nullptr;
  int32_t nextNodeReference = 1;
  std::vector<Interval> sweepAdjoints;

  // Affine forms: the noise radius of each decision variable ([1..n]), the switch that keeps the
  // interval bound beside each form (on from the start), and the two scratch forms.
  std::vector<double> noiseRadii;
  int32_t boundSwitch = 1;
  AffineForm affineScratch;
  AffineForm affineSpare;
};

// The context's interval state, made on first use.
IntervalState& Intervals(InterpreterContext* context);

}  // namespace interp
