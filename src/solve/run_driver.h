// The run driver: every engine run goes through RunEngineOnce, which builds the run record, lets
// the engine set up, runs a strategy around the engine's solve entry, lets the engine finish and
// maps the outcome to the result code of Solve.
#pragma once

#include <cstdint>

#include "engineapi/records.h"

struct EngineEntry;
struct SolveContext;

// A strategy wraps the engine's solve entry: -2 keeps the status the engine left in the record,
// any other value replaces it.
using RunStrategy = int32_t (*)(EngineEntryPoint solve, EngineRunRecord* run);

int32_t RunEngineOnce(const EngineEntry* entry);
// Status 0 on success; 11 out of memory; 8 no context or no variable; 13 unreadable integer types.
EngineRunRecord* NewRunRecord(const EngineEntry& entry, int32_t& status);
void FreeRunRecord(EngineRunRecord* run);

int32_t RunPlainStrategy(EngineEntryPoint solve, EngineRunRecord* run);
// Releases what the engine left in the run's snapshot words (through the engine's release routine,
// else free) unless it is `lent`, the caller's own block, and clears both words.
void ReleaseRunSnapshot(EngineRunRecord& run, const void* lent = nullptr);

// A strategy this build cannot run answers 13 and leaves the reason in the context.
int32_t StrategyUnavailable(EngineRunRecord* run, const wchar_t* why);
// The strategies of branch_and_bound.cpp, multistart.cpp and infeasibility_filter.cpp.
int32_t RunBranchAndBound(EngineEntryPoint solve, EngineRunRecord* run);
int32_t RunMultistart(EngineEntryPoint solve, EngineRunRecord* run);
int32_t RunInfeasibilityFilter(EngineEntryPoint solve, EngineRunRecord* run);

// The pending stop of the progress state as a result code (a limit names its own limit); any
// other case keeps the status.
int32_t MapStopToResult(const EngineRunRecord* run, int32_t status);
int32_t StopCodeToResult(int32_t stopCode, int32_t status);
// A stop whose message says whether the point it kept meets the model (a limit, or the user).
inline bool ReportsStopPoint(int32_t result) {
  return result == 3 || result == 6 || result == 10 || result == 15 || result == 16 || result == 23 || result == 24;
}
