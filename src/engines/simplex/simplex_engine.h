// The simplex engine's five entry points, installed directly in the host's engine table: the
// built-in engine for linear models and quadratic objectives over linear constraints.
#pragma once

#include "engineapi/engine_api.h"

int SimplexLoad(void* slot);     // EngineSlot
int SimplexSetup(void* run);     // EngineRunRecord
int SimplexSolve(void* run);     // EngineRunRecord
int SimplexFinish(void* run);    // EngineRunRecord
int BuiltinEngineFree(void* slot);  // EngineSlot; shared with the GRG engine

// The engine's parameter table, ended by a row with an empty name list.
const EngineParamEntry* SimplexParameterTable();
