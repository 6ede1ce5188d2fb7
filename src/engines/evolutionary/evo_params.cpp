// The evolutionary engine's parameter table: names, ranges and defaults of its options, as the
// host's parameter collections show them. The "@SDK" row serves the object model, the "@QVK"
// row the options dialog; the engine itself reads its options through the callbacks.
#include "engines/evolutionary/evolutionary_engine.h"

namespace {

constexpr double kIntMax = 2147483647.0;

const EngineParamEntry kParams[] = {
    {"param_iisbnd\0IISBounds\0", 0, 0, 1, 0},
    {"param_itlim\0Iterations\0", 0, 0, kIntMax, kIntMax},
    {"param_ndlim\0MaxSubProblems\0", 0, 0, kIntMax, kIntMax},
    {"param_miplim\0MaxIntegerSols\0MaxFeasibleSols\0", 0, 0, kIntMax, kIntMax},
    {"param_relax\0SolveWithout\0", 0, 0, 1, 0},
    {"param_sampsz\0PopulationSize\0", 0, 0, kIntMax, 0},
    {"param_noimp\0MaxTimeNoImp\0", 0, 0, kIntMax, 30},
    {"param_scaind\0Scaling\0", 0, -1, 1, 0},
    {"param_reqbnd\0RequireBounds\0", 0, 0, 1, 1},
    {"param_nsfeas\0Feasibility\0", 0, 0, 1, 0},
    {"@SDK\0param_nslocl\0LocalSearch\0", 0, 0, 3, 0},
    {"@QVK\0param_nslocl\0LocalSearch\0", 0, 1, 4, 1},
    {"param_fixns\0FixNonSmooth\0", 0, 0, 1, 0},
    {"param_rseed\0RandomSeed\0", 0, 0, kIntMax, 0},
    {"param_tilim\0MaxTime\0", 0, 0, kIntMax, kIntMax},
    {"param_epgap\0IntTolerance\0", 0, 0, 1, 0},
    {"param_mutate\0MutationRate\0", 0, 0, 1, 0.075},
    {"param_extinc\0ExtinctionRate\0", 0, 0, 1, 0.5},
    {"\0", 0, 0, 0, 0},
};

}  // namespace

const EngineParamEntry* EvParameterTable() { return kParams; }
