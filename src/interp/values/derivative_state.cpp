/*
 * Creates a context's derivative state on first request; the context owns it and later calls
 * return the same object.
 */
#include "interp/values/derivative_state.h"

#include "interp/values/derivative_text.h"

namespace interp {

DerivativeState::DerivativeState(InterpreterContext* context)
    : gradientScratch(context), hessianScratch(context), hessianSpare(context) {}

// Defined here, where CWriter is a complete type, because destroying the writer's unique_ptr needs
// that.
DerivativeState::~DerivativeState() = default;

DerivativeState& Derivatives(InterpreterContext* context) {
  if (!context->derivatives) context->derivatives = std::make_unique<DerivativeState>(context);
  return *context->derivatives;
}

}  // namespace interp
