// Records shared by the host and every engine: the engine slot, the information record, the
// parameter-table row, the run record and the two report records of the report hand-over.
// Native structs with the fields in interface order; words that carry pointers are pointer-sized.
#pragma once

#include <cstdint>

struct SolveContext;  // the host's per-process solve state; engines only pass it back

// Stands for an infinite bound, an unlimited range or a missing value across the interface.
inline constexpr double kEngineInfinity = 1e30;

using EngineEntryPoint = int (*)(void* record);

// One row of an engine's parameter table; a row whose name list is empty ends the table.
struct EngineParamEntry {
  const char* names;  // zero-separated names, ended by an empty name
  intptr_t reserved;  // zero
  double minimum;
  double maximum;
  double defaultValue;
};

struct EngineInfoRecord {
  const char* name;
  const char* version;
  uint8_t reserved1[8];
  int32_t flags;
  uint8_t reserved2[64];
  int32_t slotWord;  // copied into EngineSlot::word6
  int32_t zero;
  int32_t maxVariables;
  int32_t maxConstraints;
  int32_t thirdLimit;
  int32_t maxIntegers;
};

// Feature bits of EngineSlot::features.
enum EngineFeature : int32_t {
  kEngineFeatureSlackModes = 0x4,
  kEngineFeatureHostBranchAndBound = 0x10,
  kEngineFeatureMultistart = 0x20,
  kEngineFeatureLocalSolver = 0x40,
  kEngineFeatureCellValuesOnly = 0x2000,
  kEngineFeatureBuiltin = 0x4000,
};

// One per engine index, given to Load and Free.
struct EngineSlot {
  SolveContext* context;
  void* handle;  // engine library's module; a built-in engine passes it to ordinal 25
  int32_t maxVariables;
  int32_t maxConstraints;
  int32_t thirdLimit;
  int32_t maxIntegers;
  int32_t word6;
  int32_t word7;
  int32_t features;
  int32_t capabilities;
  EngineInfoRecord* info;
  const EngineParamEntry* params;
};

// Flag bits of EngineRunRecord::flags.
enum EngineRunFlag : int32_t {
  kRunSolvesMoreThanOnce = 0x1,
  kRunWantsReports = 0x2,
  kRunSlackMode = 0x4,
  kRunSlackModeOne = 0x8,
  kRunBranchAndBound = 0x10,
  kRunMultistart = 0x20,
  kRunKeptAction = 0x100,
};

// Built by the run driver for one run, given to Setup, Solve and Finish.
struct EngineRunRecord {
  SolveContext* context;
  void* work;        // the engine's own object, created by Setup, deleted by Finish
  void* strategy;    // the run driver's strategy routine
  int32_t variables;
  int32_t status;
  int32_t reserved5;
  double objective;  // in the engine's minimising sense
  int32_t flags;
  int32_t keptAction;
  double* upper;     // one per variable, set by Setup
  double* lower;
  double* point;
  double* reducedCosts;  // requested by branch and bound; null from the host
  double* duals;
  int32_t* varTypes;
  void* snapshot;
  void (*releaseSnapshot)(void*);
  intptr_t engineWord18;
  void* engineWord19;
  void* engineWord20;
  EngineInfoRecord* info;
};

// First report record: bounds, point and one value per variable and per row.
struct EngineReportRecord {
  int32_t variables;
  double* lower;
  double* point;
  double* upper;
  double* variableValues;
  int32_t rows;
  double* rowLower;
  double* functionValues;
  double* rowUpper;
  double* rowValues;
};

// Second report record: ranging of costs and right-hand sides, and variable limits.
struct EngineRangingRecord {
  int32_t variables;
  double* objectiveCoefficients;
  double* costIncrease;
  double* costDecrease;
  double* lower;
  double* downDistance;
  double* downIndicator;
  double* upper;
  double* upIndicator;
  double* upDistance;
  int32_t rows;
  double* rightHandSides;
  double* rhsIncrease;
  double* rhsDecrease;
};
