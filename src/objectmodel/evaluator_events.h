// Sending an evaluator's Evaluate event to the program's connected sinks and combining their
// answers into one Engine_Action: the last sink that answers non-zero decides; a sink whose call
// fails stops the sending, leaves its error information on the thread and answers Stop.
#pragma once

#include <ole2.h>

#include <cstdint>
#include <span>

namespace Ambrel::COMSDK {

inline constexpr int32_t kEngineActionContinue = 0, kEngineActionEvaluate = 1, kEngineActionStop = 2;
inline constexpr DISPID kEvaluateDispid = 1;

// Empty slots (null) are skipped. `evaluator` is the one argument of every call.
int32_t SendEvaluate(std::span<IDispatch* const> sinks, IDispatch* evaluator);

}  // namespace Ambrel::COMSDK
