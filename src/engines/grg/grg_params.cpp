// The GRG engine's parameter table: names, ranges and defaults of its options as the host's
// parameter collections show them. The "@SDK" rows serve the object model, the "@QVK" rows the
// add-in's own dialogs. The engine reads its options through the callbacks, not from here.
#include "engines/grg/grg_engine.h"

namespace {

constexpr double kIntMax = 2147483647.0;

const EngineParamEntry kParams[] = {
    {"param_iisbnd\0IISBounds\0", 0, 0, 1, 0},
    {"param_itlim\0Iterations\0", 0, 0, kIntMax, kIntMax},
    {"param_ndlim\0MaxSubProblems\0", 0, 0, kIntMax, kIntMax},
    {"param_miplim\0MaxIntegerSols\0", 0, 0, kIntMax, kIntMax},
    {"param_sampsz\0PopulationSize\0", 0, 0, kIntMax, 0},
    {"param_scaind\0Scaling\0", 0, -1, 1, 0},
    {"param_relax\0SolveWithout\0", 0, 0, 1, 0},
    {"param_reqbnd\0RequireBounds\0", 0, 0, 1, 1},
    {"param_rseed\0RandomSeed\0", 0, 0, kIntMax, 0},
    {"param_tilim\0MaxTime\0", 0, 0, kIntMax, kIntMax},
    {"param_epgap\0IntTolerance\0", 0, 0, 1, 0},
    {"param_cutlo\0IntCutoffLow\0", 0, -2e30, 2e30, -2e30},
    {"param_cuthi\0IntCutoffHigh\0", 0, -2e30, 2e30, 2e30},
    {"param_linvar\0RecognizeLinear\0", 0, 0, 1, 0},
    {"@SDK\0param_deriv\0Derivatives\0", 0, 1, 4, 3},
    {"@QVK\0param_deriv\0Derivatives\0", 0, 1, 2, 1},
    {"@SDK\0param_estim\0Estimates\0", 0, 0, 1, 0},
    {"@QVK\0param_estim\0Estimates\0", 0, 1, 2, 1},
    {"@SDK\0param_direc\0SearchOption\0", 0, 0, 1, 0},
    {"@QVK\0param_direc\0Search\0", 0, 1, 2, 1},
    {"param_multi\0MultiStart\0", 0, 0, 1, 0},
    {"param_mtopo\0TopoSearch\0", 0, 0, 1, 0},
    {"param_epnewt\0Precision\0", 0, 1e-9, 1e-4, 1e-6},
    {"param_epconv\0Convergence\0", 0, 0, 1, 1e-4},
    {"param_epstep\0StepSize\0", 0, 1e-9, 1e-4, 1e-6},
    {"\0", 0, 0, 0, 0},
};

}  // namespace

const EngineParamEntry* GrgParameterTable() { return kParams; }
