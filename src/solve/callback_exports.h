// The export-table entries of the engine callbacks, for the WIN32_DECLARE_MODULE list of the module
// that carries the solve core (the add-in): {ordinal, no name, address}.
#pragma once

#include "solve/engine_callbacks.h"
#include "win32/module.h"

// clang-format off
#define AMBREL_ENGINE_CALLBACK_EXPORTS                                                             \
  {11, nullptr, WIN32_PROC(HostSetupProblem)}, {12, nullptr, WIN32_PROC(HostEndProblem)},          \
  {13, nullptr, WIN32_PROC(HostReserved13)}, {14, nullptr, WIN32_PROC(HostGetEngineIndex)},        \
  {15, nullptr, WIN32_PROC(HostGetFeatureFlags)}, {16, nullptr, WIN32_PROC(HostGetEngineInfo)},    \
  {17, nullptr, WIN32_PROC(HostEvalFunctions)}, {18, nullptr, WIN32_PROC(HostEvalFunctionsStep)},  \
  {19, nullptr, WIN32_PROC(HostGetBounds)}, {20, nullptr, WIN32_PROC(HostGetIntVector)},           \
  {21, nullptr, WIN32_PROC(HostGetVarTypes)}, {22, nullptr, WIN32_PROC(HostGetAlldifferentGroups)}, \
  {23, nullptr, WIN32_PROC(HostGetConeStructure)}, {24, nullptr, WIN32_PROC(HostGetInitialValues)}, \
  {25, nullptr, WIN32_PROC(HostReserved25)}, {26, nullptr, WIN32_PROC(HostReserved26)},            \
  {27, nullptr, WIN32_PROC(HostReserved26)}, {28, nullptr, WIN32_PROC(HostGetIntInfo)},            \
  {29, nullptr, WIN32_PROC(HostGetDoubleOption)}, {30, nullptr, WIN32_PROC(HostGetIntLimit)},      \
  {31, nullptr, WIN32_PROC(HostGetNames)}, {32, nullptr, WIN32_PROC(HostGetNamedInt)},             \
  {33, nullptr, WIN32_PROC(HostGetNamedDouble)}, {34, nullptr, WIN32_PROC(HostAdjustSlacks)},      \
  {35, nullptr, WIN32_PROC(HostProgress)}, {36, nullptr, WIN32_PROC(HostStoreReportData)},         \
  {37, nullptr, WIN32_PROC(HostPutStringTable)}, {38, nullptr, WIN32_PROC(HostReserved38)},        \
  {39, nullptr, WIN32_PROC(HostReserved38)}, {40, nullptr, WIN32_PROC(HostReserved38)},            \
  {41, nullptr, WIN32_PROC(HostEvalTwoVariables)}, {42, nullptr, WIN32_PROC(HostEvalOneVariable)},  \
  {43, nullptr, WIN32_PROC(HostEvalObjectiveGradient)},                                            \
  {44, nullptr, WIN32_PROC(HostGetLinearCoefficients)},                                            \
  {45, nullptr, WIN32_PROC(HostGetQuadraticObjective)}, {46, nullptr, WIN32_PROC(HostEvalJacobian)}, \
  {47, nullptr, WIN32_PROC(HostEnumDependents)}, {48, nullptr, WIN32_PROC(HostEvalHessian)},       \
  {49, nullptr, WIN32_PROC(HostLocalSolve)}, {50, nullptr, WIN32_PROC(HostAlloc)},                 \
  {51, nullptr, WIN32_PROC(HostFree)}, {52, nullptr, WIN32_PROC(HostStoreSolutions)},              \
  {53, nullptr, WIN32_PROC(HostReserved25)}
// clang-format on
