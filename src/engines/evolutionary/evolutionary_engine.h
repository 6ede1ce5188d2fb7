// The evolutionary engine's five entry points, installed directly in the host's engine table:
// the built-in engine for any model, smooth or not, with integer and alldifferent variables.
#pragma once

#include "engineapi/engine_api.h"

int EvLoad(void* slot);    // EngineSlot
int EvSetup(void* run);    // EngineRunRecord
int EvSolve(void* run);    // EngineRunRecord
int EvFinish(void* run);   // EngineRunRecord
int EvFree(void* slot);    // EngineSlot

// The engine's parameter table, ended by a row with an empty name list.
const EngineParamEntry* EvParameterTable();
