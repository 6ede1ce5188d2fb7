// The steps of a problem's synchronisation that need no spreadsheet: bounds through the order
// map, cones and alldifferent groups marked in their blocks, and the current blocks; and, on the
// stand-in spreadsheet, the objective found by the names.
#include <gtest/gtest.h>

#include "om_fixture.h"
#include "objectmodel/model_plan.h"

namespace omtest {
namespace {

using Ambrel::COMSDK::ModelPlan;
using Ambrel::COMSDK::VariableBlockPlan;

std::vector<VariableBlockPlan> Blocks(std::initializer_list<int32_t> sizes) {
  std::vector<VariableBlockPlan> blocks;
  for (int32_t s : sizes) {
    VariableBlockPlan b;
    b.size = s;
    b.integerType.assign(static_cast<size_t>(s), 0);
    blocks.push_back(b);
  }
  return blocks;
}

TEST(ModelPlan, BoundsAndTypesGoThroughTheOrderMap) {
  auto blocks = Blocks({2, 1});
  // Model positions 0, 1, 2 are the core's variables 2, 0 and none (-1).
  Ambrel::COMSDK::FillVariableBounds(blocks, {2, 0, -1}, {10, 11, 12}, {20, 21, 22}, {0, 1, 2});
  EXPECT_EQ(blocks[0].lower, (std::vector<double>{12, 10}));
  EXPECT_EQ(blocks[0].upper, (std::vector<double>{22, 20}));
  EXPECT_EQ(blocks[0].integerType, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(blocks[1].lower, (std::vector<double>{-1e30}));
  EXPECT_EQ(blocks[1].upper, (std::vector<double>{1e30}));
}

TEST(ModelPlan, ConesStartWithTheirStartTypeAndCountFromOne) {
  auto blocks = Blocks({5});
  const std::vector<int32_t> inverse{0, 1, 2, 3, 4};
  // Two second-order cones over one block: members 0, 1, 2 and 3, 4.
  Ambrel::COMSDK::MarkCones(blocks, inverse, {1, 1, 0}, {0, 3, 5}, {0, 1, 2, 3, 4});
  EXPECT_EQ(blocks[0].coneType, (std::vector<int32_t>{2, 1, 1, 2, 1}));
  EXPECT_EQ(blocks[0].coneIndex, (std::vector<int32_t>{1, 1, 1, 2, 2}));
  auto rotated = Blocks({1, 2});
  Ambrel::COMSDK::MarkCones(rotated, {0, 1, 2}, {3, 0}, {0, 3}, {0, 1, 2});
  EXPECT_EQ(rotated[0].coneType, (std::vector<int32_t>{4}));
  EXPECT_EQ(rotated[1].coneType, (std::vector<int32_t>{3, 3}));
  // The solve core reports a rotated cone as kind 2: its later members are still rotated (3).
  auto core = Blocks({3});
  Ambrel::COMSDK::MarkCones(core, {0, 1, 2}, {2, 0}, {0, 3}, {0, 1, 2});
  EXPECT_EQ(core[0].coneType, (std::vector<int32_t>{4, 3, 3}));
  EXPECT_TRUE(Blocks({2})[0].coneType.empty()) << "a block without cones keeps no cone vectors";
}

TEST(ModelPlan, AlldifferentMembersBecomeType3WithTheirGroup) {
  auto blocks = Blocks({2, 2});
  // Core indexes are reversed positions; members outside the inverse are skipped.
  Ambrel::COMSDK::MarkAlldifferent(blocks, {3, 2, 1, 0}, {0, 2, 4}, {0, 1, 2, 9});
  EXPECT_EQ(blocks[1].integerType, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(blocks[1].groupIndex, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(blocks[0].integerType, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(blocks[0].groupIndex, (std::vector<int32_t>{0, 2}));
}

TEST(ModelPlan, CurrentBlocksAreTheLastConstraintAndTheObjectiveByKey) {
  ModelPlan plan;
  plan.variables = Blocks({1});
  plan.functions.resize(3);
  plan.functions[0].key = L"solver_lhs1";
  plan.functions[1].key = L"solver_lhs3";
  plan.functions[2].key = L"solver_opt";
  Ambrel::COMSDK::ChooseCurrentBlocks(plan);
  EXPECT_EQ(plan.currentConstraint, 1);
  EXPECT_EQ(plan.currentObjective, 2);
  EXPECT_EQ(plan.currentDecision, 0);
  // Without objective the last constraint stays a constraint block.
  plan.functions.pop_back();
  plan.variables.clear();
  Ambrel::COMSDK::ChooseCurrentBlocks(plan);
  EXPECT_EQ(plan.currentConstraint, 1);
  EXPECT_EQ(plan.currentObjective, -1);
  EXPECT_EQ(plan.currentDecision, -1);
}

using SyncTest = ObjectModelTest;

TEST_F(SyncTest, AModelWithoutObjectiveSaysSoAndKeepsItsNames) {
  excel.SetCellNumber(L"Sheet1", L"B4", 1);
  excel.SetName(L"Sheet1", L"solver_adj", L"=Sheet1!$B$4");
  excel.SetName(L"Sheet1", L"solver_typ", L"=2");
  excel.SetName(L"Sheet1", L"solver_num", L"=0");
  CComPtr<IDispatch> p = Create(L"Ambrel32.Problem");
  ASSERT_TRUE(p);
  Call objective = Get(p, L"FcnObjective");
  EXPECT_EQ(objective.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(objective.description, L"Objective Function is not defined.");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_adj"), L"=Sheet1!$B$4");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_opt"), L"<none>");
}

}  // namespace
}  // namespace omtest
