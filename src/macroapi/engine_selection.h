// How SolvOptions selects the engine that goes with its linear-model argument: SolvOK called with
// only its Engine argument. The export that defines a whole model installs itself here; until it
// does, the built-in selection stores what such a call stores of the engine.
#pragma once

#include <cstdint>

namespace Ambrel::Macro {

// SolvOK(Engine := engine) on the active sheet; its result code (5: no such engine).
using EngineSelector = int32_t (*)(int32_t engine);

// Installs `selector` (null: the built-in one) and returns the one it replaces.
EngineSelector SetEngineSelector(EngineSelector selector);
int32_t SelectEngine(int32_t engine);

}  // namespace Ambrel::Macro
