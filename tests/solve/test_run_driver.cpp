// The run driver's pure pieces: bad entry tables, the stop-to-result mapping, and the names of
// the engine table.
#include <gtest/gtest.h>

#include "solve/engine_table.h"
#include "solve/run_driver.h"
#include "solve/solve_context.h"

namespace {

// A null entry, an entry left blank and a record made from a blank entry are each refused with 8.
// The status starts at -1, so the 8 read back must have been written by NewRunRecord.
TEST(RunDriver, MissingEntryOrContextGivesEight) {
  EXPECT_EQ(RunEngineOnce(nullptr), 8);
  EngineEntry entry{};
  int32_t status = -1;
  EngineRunRecord* run = NewRunRecord(entry, status);
  EXPECT_EQ(status, 8);
  FreeRunRecord(run);
  FreeRunRecord(nullptr);
  EXPECT_EQ(RunEngineOnce(&entry), 8);
}

TEST(RunDriver, EachLimitNamesItself) {
  // Stops 0, 1 and 9 name no limit and give back the second argument, here 7.
  struct Case {
    int32_t stop, result;
  };
  // 3 iterations, 6 user stop, 10 time, 16 integer subproblems, 15 integer solutions.
  const Case cases[] = {{0, 7}, {1, 7}, {2, 3}, {3, 6}, {4, 10}, {5, 16}, {6, 15}, {9, 7}};
  for (const Case& c : cases) EXPECT_EQ(StopCodeToResult(c.stop, 7), c.result) << c.stop;
  // Without a run the fallback comes back unchanged; 5 read as a stop code would have given 16.
  EXPECT_EQ(MapStopToResult(nullptr, 5), 5);
}

TEST(RunDriver, StrategiesNotCarriedAnswerThirteenAndSayWhy) {
  SolveContext context;
  EngineRunRecord run{};
  run.context = &context;
  // The reason is read from the context the run points to, so the context is attached first.
  EXPECT_EQ(RunBranchAndBound(nullptr, &run), 13);
  EXPECT_NE(context.runNote.find(L"branch and bound"), std::wstring::npos);
  EXPECT_EQ(RunMultistart(nullptr, &run), 13);
  EXPECT_EQ(RunInfeasibilityFilter(nullptr, nullptr), 13);
  EXPECT_EQ(RunPlainStrategy(nullptr, nullptr), -2);
}

TEST(EngineTable, NamesAreCountedAndFileNamesPlain) {
  EngineNameTable files{}, workbooks{}, engines{};
  ASSERT_EQ(GetEngineNames(&files, &workbooks, &engines), 3);
  EXPECT_EQ(std::wstring(files[1]), L"Halvet.DLL");
  // Workbook and engine names carry their length in element 0 and their text from element 1; file
  // names have no count.
  EXPECT_EQ(workbooks[2][0], 11);
  EXPECT_EQ(std::wstring(workbooks[2] + 1), L"Tembrow.XLA");
  EXPECT_EQ(engines[0][0], 24);
  EXPECT_EQ(std::wstring(engines[0] + 1), L"Standard GRG Nonlinear  ");
}

}  // namespace
