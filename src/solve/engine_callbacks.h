// The host's engine callbacks, exported by ordinal 11 to 53 (no names), with the signatures of the
// engine interface. Every one catches everything and answers its failure value
// (callback_failures.h).
#pragma once

#include "engineapi/callbacks.h"

// The context comes first in each signature because the host's state lives there: an engine gets
// it from its slot or entry and hands it back on each call. LoadAndRunEngine, RunLibraryEngine and
// OpenEngineParams call SetEngineCallbackModule before an engine's load entry, so the module that
// exports these callbacks is known by the time the engine starts.
int32_t HostSetupProblem(SolveContext* context, int32_t* action);
int32_t HostEndProblem(SolveContext* context);
int32_t HostReserved13(SolveContext* context, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// LoadAndRunEngine calls this when it is given index -1 and stores the answer in
// context.currentEngine. An answer below 0 or not below kEngineSlotCount ends there with result
// 13, before a slot is indexed.
int32_t HostGetEngineIndex(SolveContext* context);
int32_t HostGetFeatureFlags(SolveContext* context, int32_t unused);
int32_t HostGetEngineInfo(SolveContext* context, int32_t engineIndex, int32_t code);
// Engine information code 17: nonzero for an engine that judges points by a penalised fitness
// (feature 0x80, the evolutionary engine).
inline constexpr int32_t kEngineInfoPenaltyFitness = 17;
int32_t HostEvalFunctions(SolveContext* context, const double* x, double* f);
int32_t HostEvalFunctionsStep(SolveContext* context, const double* x, double* f, double bound, int32_t* flags);
// No array lengths are passed, so the callee cannot check the four buffers; the caller must size
// them for the problem beforehand.
int32_t HostGetBounds(SolveContext* context, double* lower, double* upper, double* rowLower, double* rowUpper);
int32_t HostGetIntVector(SolveContext* context, int32_t* values);
int32_t HostGetVarTypes(SolveContext* context, int32_t* types);
int32_t HostGetAlldifferentGroups(SolveContext* context, int32_t* starts, int32_t* members);
int32_t HostGetConeStructure(SolveContext* context, int32_t* kinds, int32_t* starts, int32_t* members);
int32_t HostGetInitialValues(SolveContext* context, double* x);
int32_t HostReserved25(SolveContext* context, void* handle);
int32_t HostReserved26(SolveContext* context, intptr_t, intptr_t, intptr_t);
int32_t HostGetIntInfo(SolveContext* context, int32_t code);
// The option comes back through `value`, which leaves the return value free for a status.
// HostGetIntInfo and HostGetIntLimit have no such pointer, so their answer and their failure value
// share one integer.
int32_t HostGetDoubleOption(SolveContext* context, double* value, int32_t code);
int32_t HostGetIntLimit(SolveContext* context, int32_t code);
int32_t HostGetNames(SolveContext* context, int32_t variableLength, int32_t rowLength, char** variableNames,
                     char** rowNames);
int32_t HostGetNamedInt(SolveContext* context, const char* name, int32_t defaultValue);
int32_t HostGetNamedDouble(SolveContext* context, double* value, const char* name, double defaultValue);
int32_t HostAdjustSlacks(SolveContext* context, int32_t variable, int32_t row, intptr_t word, double* point);
int32_t HostProgress(SolveContext* context, int32_t flags, int32_t count, double value);
int32_t HostStoreReportData(SolveContext* context, int32_t code1, int32_t code2, void* record, void* second);
int32_t HostPutStringTable(SolveContext* context, intptr_t, intptr_t, intptr_t, int32_t count,
                           const char* const* strings);
// With no return value, a failure caught here cannot be reported to the engine.
void HostReserved38(SolveContext* context, intptr_t, intptr_t, intptr_t, intptr_t);
// Only two index and value pairs are passed, not a whole point, so the values of the other
// variables cannot come from the arguments.
int32_t HostEvalTwoVariables(SolveContext* context, double* f, int32_t i, double a, int32_t j, double b);
int32_t HostEvalOneVariable(SolveContext* context, double* f, int32_t i, double a);
int32_t HostEvalObjectiveGradient(SolveContext* context, const double* x, double* f, double* gradient);
int32_t HostGetLinearCoefficients(SolveContext* context, void* user, EngineCoefficientSink sink, intptr_t extra);
int32_t HostGetQuadraticObjective(SolveContext* context, void* user, EngineCoefficientSink sink, intptr_t extra);
// The callback is an untyped pointer, unlike the EngineCoefficientSink of the coefficient getters,
// so the compiler cannot check that its signature fits.
int32_t HostEvalJacobian(SolveContext* context, void* user, void* callback, intptr_t word, const double* x,
                         int32_t flags);
int32_t HostEnumDependents(SolveContext* context, void* user, void* callback, void* data, intptr_t word);
int32_t HostEvalHessian(SolveContext* context, void* user, void* callback, intptr_t word, const double* x,
                        int32_t row, intptr_t last);
// The local solver of ordinal 49 runs on context.local.entries, which InstallBuiltinEngines fills
// with the GRG engine's setup, solve and finish, without its load and free.
int32_t HostLocalSolve(SolveContext* context, void* caller, int32_t a, int32_t b, int32_t features, double tol1,
                       double tol2, double* objective, double* x, double* lower, double* upper);
void* HostAlloc(SolveContext* context, size_t bytes);
void HostFree(SolveContext* context, void* block);
int32_t HostStoreSolutions(SolveContext* context, int32_t count, const double* objectives, const double* points);
