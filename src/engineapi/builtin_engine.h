// Load and Free as every built-in engine does them: ask the host (ordinal 25) whether the engine may
// load, hand over an information record with the engine's name and limits, and fill the slot's
// feature word, capability word and parameter table. Free deletes the information record again.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "engineapi/callback_module.h"
#include "engineapi/callbacks.h"
#include "engineapi/records.h"

// Runs an entry point's steps so that nothing escapes into the host: a failed allocation gives
// `outOfMemory`, anything else that escapes gives `otherwise` (each engine has its own status codes).
template <typename Step>
int GuardedEngineStep(Step step, int outOfMemory, int otherwise) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  } catch (...) {
    return otherwise;
  }
}

// What distinguishes one built-in engine from another at Load.
struct BuiltinEngineIdentity {
  const char* name;  // the information record's name
  int32_t maxVariables;
  int32_t maxConstraints;
  int32_t thirdLimit;
  int32_t maxIntegers;
  int32_t features;
  int32_t capabilities;
  const EngineParamEntry* params;
};

// Returns 1 on success, 0 when the host refuses the load or memory runs out.
inline int LoadBuiltinEngine(void* record, const BuiltinEngineIdentity& engine) {
  auto* slot = static_cast<EngineSlot*>(record);
  if (!slot) return 0;
  try {
    EngineCallbacks host{};
    BindEngineCallbacks(host);
    if (!host.reserved25 || host.reserved25(slot->context, slot->handle) == 0) return 0;
    auto info = std::make_unique<EngineInfoRecord>();
    info->name = engine.name;
    info->version = "70";
    info->maxVariables = engine.maxVariables;
    info->maxConstraints = engine.maxConstraints;
    info->thirdLimit = engine.thirdLimit;
    info->maxIntegers = engine.maxIntegers;
    slot->word6 = info->slotWord;
    slot->word7 = 0;
    slot->maxVariables = engine.maxVariables;
    slot->maxConstraints = engine.maxConstraints;
    slot->thirdLimit = engine.thirdLimit;
    slot->maxIntegers = engine.maxIntegers;
    slot->features = engine.features;
    slot->capabilities = engine.capabilities;
    slot->params = engine.params;
    slot->info = info.release();
    return 1;
  } catch (...) {
    return 0;
  }
}

inline int FreeBuiltinEngine(void* record) {
  if (auto* slot = static_cast<EngineSlot*>(record)) {
    std::unique_ptr<EngineInfoRecord> info(slot->info);
    slot->info = nullptr;
  }
  return 1;
}
