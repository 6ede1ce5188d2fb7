// What a synchronisation of a Problem with its hidden names finds: the variable and function
// blocks with their bounds, integer types, alldifferent groups and cones, the variable order maps
// and the current blocks. Problem::SyncFromNames builds the plan from the names and the solve
// core's reading of the same model; the file of the variable and function collections installs
// the applier that turns it into blocks (SetModelPlanApplier). Without an applier the plan stays
// on the problem (Problem::ModelPlanOf) and no block is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ambrel::COMSDK {

class Problem;

struct VariableBlockPlan {
  std::wstring reference;  // the refers-to text of solver_adj, solver_adj1, ...
  int32_t size = 0;        // its cells
  std::vector<double> lower, upper;
  std::vector<int32_t> integerType;                    // Integer_Type per cell
  std::vector<int32_t> groupIndex, coneType, coneIndex;  // empty, or one per cell
};

struct FunctionBlockPlan {
  std::wstring key;            // "solver_lhs" + number: a constraint; "solver_opt": the objective
  std::wstring reference;      // display text of the left side (the objective cell)
  std::wstring rhsReference;   // display text of a right side that follows the variables, else empty
  int32_t modelIndex = -1;     // the constraint's table index; -1 for the objective
  int32_t size = 0;
  std::vector<double> lower, upper;
};

struct ModelPlan {
  std::vector<VariableBlockPlan> variables;
  std::vector<FunctionBlockPlan> functions;  // constraints in table order, then the objective
  int32_t currentDecision = -1;
  int32_t currentConstraint = -1;
  int32_t currentObjective = -1;
};

using ModelPlanApplier = void (*)(Problem& problem, const ModelPlan& plan);
void SetModelPlanApplier(ModelPlanApplier applier);
ModelPlanApplier GetModelPlanApplier();

// ---- the steps of the plan that need no spreadsheet ----------------------------------------------

// The block holding model position `position` and its first position; -1 when none does.
int32_t BlockOfPosition(const std::vector<VariableBlockPlan>& blocks, int32_t position, int32_t* offset);
// Bounds and integer types of the variable blocks from the solve core's vectors through the map
// (model position -> solve-core index); positions the map does not cover keep MINF, PINF and 0.
void FillVariableBounds(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& map,
                        const std::vector<double>& lower, const std::vector<double>& upper,
                        const std::vector<int32_t>& types);
// Cone groups (kinds 1 second-order, 3 rotated): the first member of a group gets the start type
// (2 or 4), the others the group's kind, all the group's number from 1. Members are solve-core
// indexes, taken to model positions through `inverse`; indexes outside it are skipped.
void MarkCones(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& inverse,
               const std::vector<int32_t>& kinds, const std::vector<int32_t>& starts,
               const std::vector<int32_t>& members);
// Alldifferent groups: integer type 3 and the group's number from 1.
void MarkAlldifferent(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& inverse,
                      const std::vector<int32_t>& starts, const std::vector<int32_t>& members);
// The current blocks: the last constraint block and the objective block (by key); the first
// variable block when there is one.
void ChooseCurrentBlocks(ModelPlan& plan);

}  // namespace Ambrel::COMSDK
