/*
 * Creates the interval state when first requested and keeps it in the context, whose pointer its
 * scratch records and forms receive.
 */
#include "interp/values/interval_state.h"

namespace interp {

IntervalState::IntervalState(InterpreterContext* context)
    : gradientScratch(context),
      hessianScratch(context),
      hessianSpare(context),
      affineScratch(context),
      affineSpare(context) {}

IntervalState& Intervals(InterpreterContext* context) {
  if (!context->intervals) context->intervals = std::make_unique<IntervalState>(context);
  return *context->intervals;
}

}  // namespace interp
