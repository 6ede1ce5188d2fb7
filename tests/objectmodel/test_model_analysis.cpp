// The dependency reports of a model check sorted into the constraint and objective matrices, and
// the model type table.
#include <gtest/gtest.h>

#include "objectmodel/model_analysis.h"

namespace Ambrel::COMSDK {
namespace {

int32_t At(const DependencyMatrix& m, int32_t row, int32_t column) {
  int32_t code = -1;
  EXPECT_EQ(m.Value(row, column, code), DependencyMatrix::Status::Ok);
  return code;
}

TEST(DependencyCollector, ObjectiveRowFoldsIntoItsOwnMatrix) {
  // Check rows 0 and 2 are constraints, row 1 the objective; three columns.
  DependencyCollector c;
  c.Start(2, 3, 1, true);
  ASSERT_TRUE(c.constraints->InFastUpdate());
  c.Element(2, 2, 1);
  c.Element(1, 0, 2);
  c.Element(0, 0, 1);
  c.Element(1, 2, 1);
  c.Element(0, 1, 0);  // no dependency
  c.Element(5, 0, 1);  // beyond the rows: dropped
  c.End();
  EXPECT_EQ(c.constraints->Rows(), 2);
  EXPECT_EQ(c.constraints->Columns(), 3);
  EXPECT_EQ(c.constraints->NumElements(), 2);
  EXPECT_EQ(At(*c.constraints, 0, 0), 1);
  EXPECT_EQ(At(*c.constraints, 1, 2), 1);
  EXPECT_EQ(At(*c.constraints, 0, 1), 0);
  ASSERT_TRUE(c.objective);
  EXPECT_EQ(c.objective->Rows(), 1);
  EXPECT_EQ(At(*c.objective, 0, 0), 2);
  EXPECT_EQ(At(*c.objective, 0, 1), 0);
  EXPECT_EQ(At(*c.objective, 0, 2), 1);

  // Without an objective every row is a constraint row.
  DependencyCollector d;
  d.Start(2, 1, -1, false);
  d.Element(1, 0, 1);
  d.End();
  EXPECT_FALSE(d.objective);
  EXPECT_EQ(At(*d.constraints, 1, 0), 1);
}

TEST(ModelTypeTable, TextsToTypeAndConvexity) {
  const std::pair<const wchar_t*, std::pair<int32_t, int32_t>> cases[] = {
      {L"LP Convex", {1, 1}},  {L"SOCP Convex", {8, 1}}, {L"NLP Convex", {16, 1}}, {L"QP Convex", {2, 1}},
      {L"NLP NonCvx", {16, 2}}, {L"QP NonCvx", {2, 2}},  {L"NLP", {16, 0}},        {L"QCP Convex", {4, 1}},
      {L"QCP NonCvx", {4, 2}},  {L"QCP", {4, 0}},        {L"NSP", {32, 0}},        {L"LP", {0, 0}},
      {L"lp convex", {0, 0}},   {L"UNK", {0, 0}},        {L"", {0, 0}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ProblemTypeOfText(text), expected) << text;
}

}  // namespace
}  // namespace Ambrel::COMSDK
