// The rules that turn a program's variable or function block (per-element bounds, integer, group,
// cone types and indices) into the model entries the macro interface adds for it. They are checked
// over every element before anything is written, so that a refused block leaves the model as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objectmodel/infinities.h"

namespace Ambrel::COMSDK {

// A variable block's per-element settings; every vector has one entry per cell.
struct VariableBlockSettings {
  std::vector<double> lower, upper;
  std::vector<int32_t> integerTypes, groupIndices, coneTypes, coneIndices;
};

// One entry added on the block's cells: a relation of the macro interface (1 <=, 2 =, 3 >=,
// 4 integer, 5 binary, 6 alldifferent, 7 cone, 8 rotated cone), a right side for 1 to 3.
struct BlockEntry {
  int32_t relation = 0;
  std::optional<double> rightSide;
  bool operator==(const BlockEntry&) const = default;
};

// The entries of a variable block in the order they are added (bound, integer type, cone type),
// or the refusal text when some element breaks the block's uniformity.
struct BlockPlan {
  std::wstring error;
  std::vector<BlockEntry> entries;
  bool ok() const { return error.empty(); }
};

// n is the block's cell count; a vector of another length is refused as the bounds or types it holds.
BlockPlan PlanVariableBlock(const VariableBlockSettings& block, size_t n);

// A constraint's relation and right side from its bounds (equal: 2; upper finite: 1 with the
// upper; else 3 with the lower). Strict: every element must carry element 0's bounds and the pair
// must be one equality or one finite side; otherwise the refusal text.
struct FunctionBounds {
  std::wstring error;
  int32_t relation = 0;
  double rightSide = 0;
  bool ok() const { return error.empty(); }
};
FunctionBounds ReadFunctionBounds(const std::vector<double>& lower, const std::vector<double>& upper, size_t n,
                                  bool strict);

// The goal SolvOK takes for a Solver type (1 minimise -> 2, 2 maximise -> 1, 3 feasible -> 3);
// nothing for a type that has no goal.
std::optional<int32_t> GoalOfSolverType(int32_t solverType);

}  // namespace Ambrel::COMSDK
