// The host's callback exports, reached by ordinal 11 to 53 of the add-in module: their ordinals,
// their signatures, and a table that holds them once resolved. Every callback takes the context
// first; integers are 32-bit, reals doubles, arrays caller-owned and 0-based on the host's side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engineapi/records.h"

enum EngineCallbackOrdinal : int {
  kHostSetupProblem = 11,
  kHostEndProblem = 12,
  kHostReserved13 = 13,
  kHostGetEngineIndex = 14,
  kHostGetFeatureFlags = 15,
  kHostGetEngineInfo = 16,
  kHostEvalFunctions = 17,
  kHostEvalFunctionsStep = 18,
  kHostGetBounds = 19,
  kHostGetIntVector = 20,
  kHostGetVarTypes = 21,
  kHostGetAlldifferentGroups = 22,
  kHostGetConeStructure = 23,
  kHostGetInitialValues = 24,
  kHostReserved25 = 25,
  kHostReserved26 = 26,
  kHostReserved27 = 27,
  kHostGetIntInfo = 28,
  kHostGetDoubleOption = 29,
  kHostGetIntLimit = 30,
  kHostGetNames = 31,
  kHostGetNamedInt = 32,
  kHostGetNamedDouble = 33,
  kHostAdjustSlacks = 34,
  kHostProgress = 35,
  kHostStoreReportData = 36,
  kHostPutStringTable = 37,
  kHostReserved38 = 38,
  kHostReserved39 = 39,
  kHostReserved40 = 40,
  kHostEvalTwoVariables = 41,
  kHostEvalOneVariable = 42,
  kHostEvalObjectiveGradient = 43,
  kHostGetLinearCoefficients = 44,
  kHostGetQuadraticObjective = 45,
  kHostEvalJacobian = 46,
  kHostEnumDependents = 47,
  kHostEvalHessian = 48,
  kHostLocalSolve = 49,
  kHostAlloc = 50,
  kHostFree = 51,
  kHostStoreSolutions = 52,
  kHostReserved53 = 53,
};

// Coefficient sink of ordinals 44 and 45: (context, user data, row, column, value, extra word),
// non-zero to go on. Ordinal 44: function row (0-based, objective last) and variable. Ordinal 45:
// row -1 is the objective's linear part c (column = variable); any other (i, j) is an entry of Q
// in c'x + x'Qx as written, not symmetrised (an engine may use (Q + Q')/2: same values). Each
// (row, column) pair comes once (repeated variables summed), so a sink may store or add. A call
// with row and column -1 (44) or -2 (45) says: forget what was passed, the interpreter follows.
using EngineCoefficientSink = int (*)(SolveContext*, void* user, int32_t row, int32_t column, double value,
                                      intptr_t extra);

// Entry callback of ordinal 46, called once per Jacobian entry: (context, user data, row, column,
// value, difference), row and column from 0; difference is null or points to where the callback
// may put the finite-difference value it compares the entry with. 1 to go on, 0 to make the
// Jacobian call fail.
using EngineJacobianEntry = int32_t (*)(SolveContext*, void* user, int32_t row, int32_t column, double value,
                                        double* difference);

using HostSetupProblemFn = int32_t (*)(SolveContext*, int32_t* action);
using HostEndProblemFn = int32_t (*)(SolveContext*);
using HostFiveWordsFn = int32_t (*)(SolveContext*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
using HostGetEngineIndexFn = int32_t (*)(SolveContext*);
using HostGetFeatureFlagsFn = int32_t (*)(SolveContext*, int32_t unused);
using HostGetEngineInfoFn = int32_t (*)(SolveContext*, int32_t engineIndex, int32_t code);
using HostEvalFunctionsFn = int32_t (*)(SolveContext*, const double* x, double* f);
using HostEvalFunctionsStepFn = int32_t (*)(SolveContext*, const double* x, double* f, double bound, int32_t* flags);
using HostGetBoundsFn = int32_t (*)(SolveContext*, double* lower, double* upper, double* rowLower, double* rowUpper);
using HostGetIntArrayFn = int32_t (*)(SolveContext*, int32_t* values);
using HostGetAlldifferentGroupsFn = int32_t (*)(SolveContext*, int32_t* starts, int32_t* members);
using HostGetConeStructureFn = int32_t (*)(SolveContext*, int32_t*, int32_t*, int32_t*);
using HostGetInitialValuesFn = int32_t (*)(SolveContext*, double* x);
using HostOneWordFn = int32_t (*)(SolveContext*, void* handle);
using HostThreeWordsFn = int32_t (*)(SolveContext*, intptr_t, intptr_t, intptr_t);
using HostGetIntInfoFn = int32_t (*)(SolveContext*, int32_t code);
using HostGetDoubleOptionFn = int32_t (*)(SolveContext*, double* value, int32_t code);
using HostGetIntLimitFn = int32_t (*)(SolveContext*, int32_t code);
using HostGetNamesFn = int32_t (*)(SolveContext*, int32_t variableLength, int32_t rowLength, char** variableNames,
                                   char** rowNames);
using HostGetNamedIntFn = int32_t (*)(SolveContext*, const char* name, int32_t defaultValue);
using HostGetNamedDoubleFn = int32_t (*)(SolveContext*, double* value, const char* name, double defaultValue);
using HostAdjustSlacksFn = int32_t (*)(SolveContext*, int32_t variable, int32_t row, intptr_t word, double* point);
using HostProgressFn = int32_t (*)(SolveContext*, int32_t flags, int32_t count, double value);
using HostStoreReportDataFn = int32_t (*)(SolveContext*, int32_t code1, int32_t code2, void* record, void* second);
using HostPutStringTableFn = int32_t (*)(SolveContext*, intptr_t, intptr_t, intptr_t, int32_t count,
                                         const char* const* strings);
using HostFourWordsFn = void (*)(SolveContext*, intptr_t, intptr_t, intptr_t, intptr_t);
using HostEvalTwoVariablesFn = int32_t (*)(SolveContext*, double* f, int32_t i, double a, int32_t j, double b);
using HostEvalOneVariableFn = int32_t (*)(SolveContext*, double* f, int32_t i, double a);
using HostEvalObjectiveGradientFn = int32_t (*)(SolveContext*, const double* x, double* f, double* gradient);
using HostGetStructureFn = int32_t (*)(SolveContext*, void* user, EngineCoefficientSink sink, intptr_t extra);
using HostEvalJacobianFn = int32_t (*)(SolveContext*, void* user, void* callback, intptr_t word, const double* x,
                                       int32_t flags);
using HostEnumDependentsFn = int32_t (*)(SolveContext*, void* user, void* callback, void* data, intptr_t word);
using HostEvalHessianFn = int32_t (*)(SolveContext*, void* user, void* callback, intptr_t word, const double* x,
                                      int32_t row, intptr_t last);
using HostLocalSolveFn = int32_t (*)(SolveContext*, void* caller, int32_t a, int32_t b, int32_t features, double tol1,
                                     double tol2, double* objective, double* x, double* lower, double* upper);
using HostAllocFn = void* (*)(SolveContext*, size_t bytes);
using HostFreeFn = void (*)(SolveContext*, void* block);
using HostStoreSolutionsFn = int32_t (*)(SolveContext*, int32_t count, const double* objectives, const double* points);

// The callbacks an engine calls, resolved once from the exporting module. A missing export
// stays null; engines treat a null callback as a failed call.
struct EngineCallbacks {
  HostSetupProblemFn setupProblem = nullptr;
  HostEndProblemFn endProblem = nullptr;
  HostGetEngineIndexFn getEngineIndex = nullptr;
  HostGetFeatureFlagsFn getFeatureFlags = nullptr;
  HostGetEngineInfoFn getEngineInfo = nullptr;
  HostEvalFunctionsFn evalFunctions = nullptr;
  HostEvalFunctionsStepFn evalFunctionsStep = nullptr;
  HostGetBoundsFn getBounds = nullptr;
  HostGetIntArrayFn getIntVector = nullptr;
  HostGetIntArrayFn getVarTypes = nullptr;
  HostGetAlldifferentGroupsFn getAlldifferentGroups = nullptr;
  HostGetConeStructureFn getConeStructure = nullptr;
  HostGetInitialValuesFn getInitialValues = nullptr;
  HostOneWordFn reserved25 = nullptr;
  HostGetIntInfoFn getIntInfo = nullptr;
  HostGetDoubleOptionFn getDoubleOption = nullptr;
  HostGetIntLimitFn getIntLimit = nullptr;
  HostGetNamesFn getNames = nullptr;
  HostGetNamedIntFn getNamedInt = nullptr;
  HostGetNamedDoubleFn getNamedDouble = nullptr;
  HostAdjustSlacksFn adjustSlacks = nullptr;
  HostProgressFn progress = nullptr;
  HostStoreReportDataFn storeReportData = nullptr;
  HostPutStringTableFn putStringTable = nullptr;
  HostEvalTwoVariablesFn evalTwoVariables = nullptr;
  HostEvalOneVariableFn evalOneVariable = nullptr;
  HostEvalObjectiveGradientFn evalObjectiveGradient = nullptr;
  HostGetStructureFn getLinearCoefficients = nullptr;
  HostGetStructureFn getQuadraticObjective = nullptr;
  HostEvalJacobianFn evalJacobian = nullptr;
  HostEnumDependentsFn enumDependents = nullptr;
  HostEvalHessianFn evalHessian = nullptr;
  HostLocalSolveFn localSolve = nullptr;
  HostAllocFn alloc = nullptr;
  HostFreeFn free = nullptr;
  HostStoreSolutionsFn storeSolutions = nullptr;
};
