// The entries a variable or function block adds, and the blocks refused before anything is written.
#include <gtest/gtest.h>

#include <cmath>

#include "objectmodel/block_rules.h"

namespace Ambrel::COMSDK {
namespace {

// Checks by tables of cases how a block's settings become solver entries. PlanVariableBlock turns
// bounds, integer types, groups and cones into a list of entries or an error text, and
// ReadFunctionBounds reduces a function block's bounds to one relation and right side. An entry
// speaks for the whole block, so elements that disagree are refused. The last test covers the
// mapping from solver type to goal.
constexpr double Hi = kPlusInfinity, Lo = kMinusInfinity;

VariableBlockSettings Block(std::vector<double> lower, std::vector<double> upper, std::vector<int32_t> types = {},
                            std::vector<int32_t> groups = {}, std::vector<int32_t> cones = {},
                            std::vector<int32_t> coneIndices = {}) {
  // The count is read, and captured by value in `fill`, before `lower` is moved from. Omitted
  // vectors become n zeros, while a vector that is given keeps its own length.
  const size_t n = lower.size();
  auto fill = [n](std::vector<int32_t> v) { return v.empty() ? std::vector<int32_t>(n, 0) : v; };
  return {std::move(lower), std::move(upper), fill(types), fill(groups), fill(cones), fill(coneIndices)};
}

// One row of the table. An empty `error` means the block is accepted; a refused block is expected
// to have no entries at all.
struct VariableCase {
  const char* what;
  VariableBlockSettings block;
  std::vector<BlockEntry> entries;
  const wchar_t* error;
};

TEST(VariableBlockPlan, EntriesOrRefusalOverEveryElement) {
  // A bound gives relation 1 (upper), 2 (equal) or 3 (lower) with its number. Integer types 1, 2
  // and 3 give 4, 5 and 6, cone types 1 and 2 give 7, and 3 and 4 give 8, these without a number.
  // So cones (2, 1, 1) fit one entry, while (1, 3) would need two and are refused.
  const VariableCase cases[] = {
      {"no bound, no type", Block({Lo, Lo, Lo}, {Hi, Hi, Hi}), {}, L""},
      {"lower 0 everywhere", Block({0, 0, 0}, {Hi, Hi, Hi}), {{3, 0.0}}, L""},
      {"upper 10 everywhere", Block({Lo, Lo}, {10, 10}), {{1, 10.0}}, L""},
      {"fixed at 7", Block({7, 7}, {7, 7}), {{2, 7.0}}, L""},
      {"two finite bounds", Block({2}, {5}), {}, L"Invalid values for upper or lower bounds."},
      {"lower (0, 1, 0)", Block({0, 1, 0}, {Hi, Hi, Hi}), {}, L"Invalid values for upper or lower bounds."},
      // The first element unbounded does not excuse the others.
      {"first free, others bounded", Block({Lo, 0, 0}, {Hi, Hi, Hi}), {}, L"Invalid values for upper or lower bounds."},
      {"upper differs in the last", Block({Lo, Lo, Lo}, {4, 4, 5}), {}, L"Invalid values for upper or lower bounds."},
      {"NaN bound", Block({NAN}, {Hi}), {}, L"Invalid values for upper or lower bounds."},
      {"integer", Block({0, 0}, {Hi, Hi}, {1, 1}), {{3, 0.0}, {4, {}}}, L""},
      {"binary", Block({Lo}, {Hi}, {2}), {{5, {}}}, L""},
      {"alldifferent one group", Block({Lo, Lo}, {Hi, Hi}, {3, 3}, {1, 1}), {{6, {}}}, L""},
      {"mixed integer types", Block({Lo, Lo}, {Hi, Hi}, {1, 0}), {}, L"Invalid values for integer type."},
      {"integer type 9", Block({Lo}, {Hi}, {9}), {}, L"Invalid values for integer type."},
      {"alldifferent groups (1, 1, 2)", Block({Lo, Lo, Lo}, {Hi, Hi, Hi}, {3, 3, 3}, {1, 1, 2}), {},
       L"Invalid values for group indices."},
      {"cone start then members", Block({Lo, Lo, Lo}, {Hi, Hi, Hi}, {}, {}, {2, 1, 1}, {4, 4, 4}), {{7, {}}}, L""},
      {"rotated cone", Block({Lo, Lo}, {Hi, Hi}, {}, {}, {4, 3}), {{8, {}}}, L""},
      {"cone kinds differ", Block({Lo, Lo}, {Hi, Hi}, {}, {}, {1, 3}), {}, L"Invalid values for cone type."},
      {"cone type 5", Block({Lo}, {Hi}, {}, {}, {5}), {}, L"Invalid values for cone type."},
      {"cone indices (0, 1) without cones", Block({Lo, Lo}, {Hi, Hi}, {}, {}, {0, 0}, {0, 1}), {},
       L"Invalid values for cone group indices."},
      {"bound, integer and cone in order", Block({0, 0}, {Hi, Hi}, {1, 1}, {}, {1, 1}), {{3, 0.0}, {4, {}}, {7, {}}}, L""},
  };
  for (const VariableCase& c : cases) {
    const BlockPlan plan = PlanVariableBlock(c.block, c.block.lower.size());
    EXPECT_EQ(plan.error, c.error) << c.what;
    EXPECT_EQ(plan.entries, c.entries) << c.what;
  }
}

TEST(VariableBlockPlan, VectorsOfAnotherLengthAreRefused) {
  // Both vectors of bounds hold 2 elements, so a length of 3 is refused. After pop_back only
  // integerTypes is short, and the error must name that vector.
  VariableBlockSettings b = Block({0, 0}, {Hi, Hi});
  EXPECT_FALSE(PlanVariableBlock(b, 3).ok());
  b.integerTypes.pop_back();
  EXPECT_EQ(PlanVariableBlock(b, 2).error, L"Invalid values for integer type.");
  EXPECT_TRUE(PlanVariableBlock(Block({}, {}), 0).ok());
}

TEST(FunctionBoundsRead, StrictAndLenientRelations) {
  struct Case {
    std::vector<double> lower, upper;
    bool strict;
    int32_t relation;
    double rhs;
    bool ok;
  };
  // Strict reading refuses 1 to 10 and an unbounded pair. Lenient reading takes the finite upper
  // bound of the first as relation 1 with 10, and gives the second relation 3 with minus infinity.
  const Case cases[] = {
      {{Lo, Lo, Lo}, {10, 10, 10}, true, 1, 10, true}, {{5, 5}, {Hi, Hi}, true, 3, 5, true},
      {{7}, {7}, true, 2, 7, true},                 {{Lo}, {Hi}, true, 0, 0, false},
      {{1}, {10}, true, 0, 0, false},               {{Lo, Lo}, {10, 11}, true, 0, 0, false},
      {{1}, {10}, false, 1, 10, true},              {{Lo}, {Hi}, false, 3, Lo, true},
  };
  for (const Case& c : cases) {
    const FunctionBounds f = ReadFunctionBounds(c.lower, c.upper, c.lower.size(), c.strict);
    EXPECT_EQ(f.ok(), c.ok) << c.lower[0] << " " << c.upper[0];
    // The relation and right side in a refused row are fillers and are not compared.
    if (!c.ok) {
      EXPECT_EQ(f.error, L"Invalid values for upper or lower bounds.");
      continue;
    }
    EXPECT_EQ(f.relation, c.relation);
    EXPECT_EQ(f.rightSide, c.rhs);
  }
}

TEST(FunctionBoundsRead, GoalOfEachSolverType) {
  EXPECT_EQ(GoalOfSolverType(1), 2);
  EXPECT_EQ(GoalOfSolverType(2), 1);
  EXPECT_EQ(GoalOfSolverType(3), 3);
  // 0 and 4 are the neighbours of the valid range 1 to 3 and yield no goal.
  EXPECT_FALSE(GoalOfSolverType(0));
  EXPECT_FALSE(GoalOfSolverType(4));
}

}  // namespace
}  // namespace Ambrel::COMSDK
