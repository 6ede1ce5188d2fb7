// The GRG engine's entry points, installed directly in the host's engine table (index 0): the
// built-in engine for smooth nonlinear models, and the local solver behind ordinal 49.
#pragma once

#include "engineapi/engine_api.h"

int GrgLoad(void* slot);    // EngineSlot
int GrgSetup(void* run);    // EngineRunRecord
int GrgSolve(void* run);    // EngineRunRecord
int GrgFinish(void* run);   // EngineRunRecord
int GrgFree(void* slot);    // EngineSlot; the built-in engines' shared Free

// The run's GrgState::boundCorrection: how far beyond a bound, relative to it, a value the engine
// meant to hand to the host lay (0 before any). Between Setup and Finish; 0 without an engine record.
double GrgBoundCorrection(const void* run);  // EngineRunRecord

// The engine's parameter table, ended by a row with an empty name list.
const EngineParamEntry* GrgParameterTable();
