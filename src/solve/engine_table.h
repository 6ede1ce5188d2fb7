// The host's side of the engine interface: the built-in engines in the entry table, loading an
// engine into its slot and running it under the run driver, the engine names and limits for the
// engine list, opening an engine for its parameter table, and the engine table of Solve action 8.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "engineapi/records.h"

struct SolveContext;

inline constexpr int kBuiltinEngineCount = 3;
inline constexpr int kEngineNameChars = 32;
using EngineNameTable = wchar_t[20][kEngineNameChars];

// Entries 0 to 2: GRG, LP/quadratic, evolutionary (an engine this build lacks keeps null entries).
void InstallBuiltinEngines(SolveContext& context);
// Index -1: the selected engine (ordinal 14), kept as the current engine. run false: load and free
// only. 13 for an index without a slot, an engine that cannot be loaded or an absent engine library;
// an index past the built-in engines loads the library its file-name entry names (boxes on failure).
int32_t LoadAndRunEngine(SolveContext& context, int32_t index, bool run);
// Names the library of an engine index past the built-in engines (3 to 19): a bare file name,
// looked for in the module folder; an empty name clears it. False for another index or a path.
bool SetEngineLibraryFile(SolveContext& context, int32_t index, const std::wstring& fileName);
// Adds an engine past the built-in ones to the engine names (index 3 to 19): a library in the
// module folder (a bare file name), the macro workbook that serves its options, messages and
// reports, and its display name. This build ships no such engine; a module that carries the solve
// core (a test's) registers one. Entries count from index 3 up to the first gap. An empty file name
// removes the entry. False for another index, a path or a name longer than the table holds.
bool RegisterLibraryEngine(int32_t index, const std::wstring& fileName, const std::wstring& workbook,
                           const std::wstring& engineName);
// The file names (null-terminated) and the workbook and engine names (counted: length first).
int32_t GetEngineNames(EngineNameTable* files, EngineNameTable* workbooks, EngineNameTable* engines);
// Solve action 8: the number of engines written into solver_tbl, 0 on failure.
int32_t WriteEngineTable(SolveContext& context);

extern "C" {
int32_t EnumerateEngines(EngineNameTable* files, EngineNameTable* workbooks, EngineNameTable* engines);
int32_t GetEngineLimits(int32_t index, int32_t* maxVariables, int32_t* maxConstraints, int32_t* thirdLimit,
                        int32_t* maxIntegers, int32_t* word6, int32_t* word7, int32_t* capabilities,
                        int32_t* features);
const EngineParamEntry* OpenEngineParams(int32_t index);
void CloseEngineParams();
}
