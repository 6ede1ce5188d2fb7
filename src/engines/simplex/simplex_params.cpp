// The simplex engine's parameter table: names, ranges and defaults of its options, as the host's
// parameter collections show them. The engine reads its options through the callbacks.
#include "engines/simplex/simplex_engine.h"

namespace {

constexpr double kIntMax = 2147483647.0;

const EngineParamEntry kParams[] = {
    {"param_iisbnd\0IISBounds\0", 0, 0, 1, 0},
    {"param_itlim\0Iterations\0", 0, 0, kIntMax, kIntMax},
    {"param_ndlim\0MaxSubProblems\0", 0, 0, kIntMax, kIntMax},
    {"param_miplim\0MaxIntegerSols\0", 0, 0, kIntMax, kIntMax},
    {"param_scaind\0Scaling\0", 0, -1, 1, 0},
    {"param_subalg\0UseDual\0", 0, 1, 2, 2},
    {"param_relax\0SolveWithout\0", 0, 0, 1, 0},
    {"param_prepro\0ProbingFeasibility\0", 0, 0, 1, 0},
    {"param_optfix\0OptimalityFixing\0", 0, 0, 1, 0},
    {"param_reordr\0VariableReordering\0", 0, 0, 1, 0},
    {"param_impbnd\0BoundsImprovement\0", 0, 0, 1, 0},
    {"param_tilim\0MaxTime\0", 0, 0, kIntMax, kIntMax},
    {"param_epopt\0ReducedTol\0", 0, 1e-9, 1e-4, 1e-5},
    {"param_eppiv\0PivotTol\0", 0, 1e-9, 1e-4, 1e-6},
    {"param_eprhs\0PrecisionTol\0", 0, 1e-9, 1e-4, 1e-8},
    {"param_epgap\0IntTolerance\0", 0, 0, 1, 0},
    {"param_cutlo\0IntCutoffLow\0", 0, -2e30, 2e30, -2e30},
    {"param_cuthi\0IntCutoffHigh\0", 0, -2e30, 2e30, 2e30},
    {"param_deriv\0Derivatives\0", 0, 1, 4, 3},
    {"\0", 0, 0, 0, 0},
};

}  // namespace

const EngineParamEntry* SimplexParameterTable() { return kParams; }
