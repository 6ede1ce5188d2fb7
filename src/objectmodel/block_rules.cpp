// Checks and entries of variable and function blocks (see block_rules.h).
#include "objectmodel/block_rules.h"

#include <cmath>

namespace Ambrel::COMSDK {
namespace {

constexpr const wchar_t* kBadBounds = L"Invalid values for upper or lower bounds.";
constexpr const wchar_t* kBadIntegerType = L"Invalid values for integer type.";
constexpr const wchar_t* kBadGroups = L"Invalid values for group indices.";
constexpr const wchar_t* kBadConeType = L"Invalid values for cone type.";
constexpr const wchar_t* kBadConeGroups = L"Invalid values for cone group indices.";

// Relation and right side of a uniform bound pair, or the refusal. A pair with no finite side reads
// as relation 3 on MINF, which adds nothing.
FunctionBounds PairRelation(double lower, double upper) {
  FunctionBounds out;
  if (std::isnan(lower) || std::isnan(upper)) {
    out.error = kBadBounds;
    return out;
  }
  if (upper == lower) {
    out.relation = 2;
    out.rightSide = upper;
  } else if (lower != kMinusInfinity && upper != kPlusInfinity) {
    out.error = kBadBounds;  // two finite, different bounds need two entries
  } else if (upper != kPlusInfinity) {
    out.relation = 1;
    out.rightSide = upper;
  } else {
    out.relation = 3;
    out.rightSide = lower;
  }
  return out;
}

bool Uniform(const std::vector<double>& v) {
  for (double x : v)
    if (!(x == v.front())) return false;
  return true;
}

int32_t ConeKind(int32_t type) { return type == 2 ? 1 : type == 4 ? 3 : type; }

}  // namespace

BlockPlan PlanVariableBlock(const VariableBlockSettings& b, size_t n) {
  BlockPlan plan;
  if (n == 0) return plan;
  auto refuse = [&](const wchar_t* text) {
    plan.error = text;
    plan.entries.clear();
    return plan;
  };
  if (b.lower.size() != n || b.upper.size() != n) return refuse(kBadBounds);
  if (b.integerTypes.size() != n || b.groupIndices.size() != n) return refuse(kBadIntegerType);
  if (b.coneTypes.size() != n || b.coneIndices.size() != n) return refuse(kBadConeType);

  // Bounds: one pair for the whole block, whether or not its first element is bounded.
  if (!Uniform(b.lower) || !Uniform(b.upper)) return refuse(kBadBounds);
  const FunctionBounds bound = PairRelation(b.lower[0], b.upper[0]);
  if (!bound.ok()) return refuse(kBadBounds);
  if (bound.rightSide != kMinusInfinity && bound.rightSide != kPlusInfinity) plan.entries.push_back({bound.relation, bound.rightSide});

  // Integer types: one of 0 to 3 for the whole block; an alldifferent block is one group.
  const int32_t integerType = b.integerTypes[0];
  if (integerType < 0 || integerType > 3) return refuse(kBadIntegerType);
  for (int32_t t : b.integerTypes)
    if (t != integerType) return refuse(kBadIntegerType);
  if (integerType == 3)
    for (int32_t g : b.groupIndices)
      if (g != b.groupIndices[0]) return refuse(kBadGroups);
  if (integerType != 0) plan.entries.push_back({integerType + 3, std::nullopt});

  // Cone types: a start marker counts as its cone; the whole block is one cone (or none).
  const int32_t coneType = ConeKind(b.coneTypes[0]);
  if (b.coneTypes[0] < 0 || b.coneTypes[0] > 4) return refuse(kBadConeType);
  for (int32_t t : b.coneTypes)
    if (t < 0 || t > 4 || ConeKind(t) != coneType) return refuse(kBadConeType);
  for (int32_t c : b.coneIndices)
    if (c != b.coneIndices[0]) return refuse(kBadConeGroups);
  if (coneType != 0) plan.entries.push_back({coneType == 1 ? 7 : 8, std::nullopt});
  return plan;
}

FunctionBounds ReadFunctionBounds(const std::vector<double>& lower, const std::vector<double>& upper, size_t n,
                                  bool strict) {
  FunctionBounds out;
  const double lb0 = lower.empty() ? kMinusInfinity : lower[0];
  const double ub0 = upper.empty() ? kPlusInfinity : upper[0];
  if (strict) {
    if (lower.size() != n || upper.size() != n || n == 0) {
      out.error = kBadBounds;
      return out;
    }
    for (size_t i = 1; i < n; ++i)
      if (!(lower[i] == lb0) || !(upper[i] == ub0)) {
        out.error = kBadBounds;
        return out;
      }
    out = PairRelation(lb0, ub0);
    if (out.ok() && out.relation == 3 && lb0 == kMinusInfinity) out.error = kBadBounds;  // no bound at all
    return out;
  }
  out.relation = ub0 == lb0 ? 2 : ub0 != kPlusInfinity ? 1 : 3;
  out.rightSide = ub0 != kPlusInfinity ? ub0 : lb0;
  return out;
}

std::optional<int32_t> GoalOfSolverType(int32_t solverType) {
  switch (solverType) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return std::nullopt;
  }
}

}  // namespace Ambrel::COMSDK
