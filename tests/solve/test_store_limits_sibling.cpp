// The solution store behind ordinal 52, the engine-limit cells of Solve action 9, and the sibling
// product's notices around a solve, with a live window of the sibling's class in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solve/sibling_notifier.h"
#include "solve/solve_context.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

class SmallModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
    wb.Number(L"B2", 0);
    wb.Number(L"C2", 0);
    wb.Formula(L"D1", L"=3*B2+5*C2");
    wb.Formula(L"E2", L"=B2+C2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=2");
    wb.Name(L"solver_neg", L"=1");
    wb.Name(L"solver_eng", L"=2");
    wb.Name(L"solver_num", L"=1");
    wb.Name(L"solver_lhs1", L"=Model!$E$2");
    wb.Name(L"solver_rel1", L"=3");
    wb.Name(L"solver_rhs1", L"=1");
  }
  const SolutionStore* Store() {
    return reinterpret_cast<const SolutionStore* (*)()>(GetProcAddress(wb.engine().Module(), "SolveTest_Solutions"))();
  }
  // Ordinal 52 with one solution per objective; the point of solution i is (i, 10 i).
  int32_t Add(const std::vector<double>& objectives) {
    std::vector<double> points;
    for (double o : objectives) {
      points.push_back(o);
      points.push_back(10 * o);
    }
    return wb.engine().Callbacks().storeSolutions(wb.engine().Context(), static_cast<int32_t>(objectives.size()),
                                                  objectives.data(), points.data());
  }
  std::vector<double> Objectives() {
    std::vector<double> out;
    for (const StoredSolution& s : Store()->entries) out.push_back(s.objective);
    return out;
  }
  SolveWorkbook wb;
};

TEST_F(SmallModel, SolutionStoreKeepsTheBestUpToItsLimitOnceEach) {
  struct Case {
    const wchar_t* goal;   // solver_typ
    const wchar_t* limit;  // solver_nso
    std::vector<double> added;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {L"=2", L"=3", {5, 1, 4, 2, 3}, {1, 2, 3}},  // minimise: the three smallest
      {L"=1", L"=2", {1, 3, 2}, {3, 2}},           // maximise: the two largest
      {L"=2", L"=0", {2, 2, 1}, {1, 2}},           // no limit; the same solution twice is kept once
      {L"=2", L"=2", {4, 4, 4, 1}, {1, 4}},        // duplicates removed while filling make room again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added.size());
    wb.Name(L"solver_typ", c.goal);
    wb.Name(L"solver_nso", c.limit);
    ASSERT_TRUE(wb.engine().Setup());
    EXPECT_EQ(Add({}), 2);  // a count of 0 asks for the values per solution
    for (double o : c.added) Add({o});
    wb.engine().End();  // sorts what is not yet sorted
    EXPECT_EQ(Objectives(), c.kept);
    for (const StoredSolution& s : Store()->entries)
      EXPECT_EQ(s.values, (std::vector<double>{s.objective, 10 * s.objective}));
  }
}

TEST_F(SmallModel, DisabledStoreOnlyCountsAndNullArraysStoreNothing) {
  wb.Name(L"solver_rep", L"=1");
  ASSERT_TRUE(wb.engine().Setup());
  Add({3, 1, 2});
  EXPECT_EQ(Store()->count, 3);
  EXPECT_TRUE(Store()->entries.empty());
  wb.engine().End();

  wb.Unname(L"solver_rep");
  ASSERT_TRUE(wb.engine().Setup());
  const double objective = 1;
  EXPECT_EQ(wb.engine().Callbacks().storeSolutions(wb.engine().Context(), 1, &objective, nullptr), -1);
  EXPECT_EQ(wb.engine().Callbacks().storeSolutions(wb.engine().Context(), 1, nullptr, nullptr), -1);
  EXPECT_EQ(Store()->count, 0);
  EXPECT_EQ(wb.engine().Callbacks().storeSolutions(nullptr, 1, &objective, &objective), -1);
  wb.engine().End();
}

// Action 9: the selected engine's limits and words into the 16 cells right of solver_lim's cell.
TEST_F(SmallModel, ActionNineWritesTheSelectedEnginesLimits) {
  EXPECT_EQ(wb.engine().RunInExcel(9), 13);  // no solver_lim
  wb.Name(L"solver_lim", L"=Model!$H$5");
  ASSERT_EQ(wb.engine().EngineNames().size(), 3u);  // the engine list loads every engine once
  EXPECT_EQ(wb.engine().RunInExcel(9), 0);
  const wchar_t* cells[] = {L"H5", L"I5", L"J5", L"K5", L"L5", L"M5", L"N5", L"O5", L"P5", L"W5"};
  const double want[] = {200, 8192, 400, 200, 0, 0, 0x2000022, 0x4014, 0, 0};
  for (size_t i = 0; i < std::size(cells); ++i) EXPECT_EQ(wb.Value(cells[i]), want[i]) << i;
  EXPECT_TRUE(wb.IsBlank(L"X5"));
  EXPECT_TRUE(wb.IsBlank(L"H6"));

  // A reference that is not one area, or whose row of 16 cells leaves the sheet: 13.
  wb.Name(L"solver_lim", L"=(Model!$H$5,Model!$H$7)");
  EXPECT_EQ(wb.engine().RunInExcel(9), 13);
  wb.Name(L"solver_lim", L"=Model!$XFA$1");
  EXPECT_EQ(wb.engine().RunInExcel(9), 13);
  wb.Name(L"solver_lim", L"=\"text\"");
  EXPECT_EQ(wb.engine().RunInExcel(9), 13);
}

// ---- the sibling's window ----------------------------------------------------------------------

struct SiblingLog {
  std::vector<int> codes;
  LRESULT answer0 = 1, answer2 = 1, answer5 = 0;
  int areaNotices = 0;
  SiblingAreaRecord lastRecord{};
  std::vector<SiblingAreaEntry> lastEntries;
};
SiblingLog g_sibling;

LRESULT SiblingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kSiblingMessage) return DefWindowProcW(window, message, wParam, lParam);
  g_sibling.codes.push_back(static_cast<int>(wParam));
  switch (wParam) {
    case 0:
      return g_sibling.answer0;
    case 2:
      return g_sibling.answer2;
    case 5: {
      ++g_sibling.areaNotices;
      const auto* record = reinterpret_cast<const SiblingAreaRecord*>(lParam);
      g_sibling.lastRecord = *record;
      g_sibling.lastEntries.assign(record->entries, record->entries + record->count);
      return g_sibling.answer5;
    }
    default:
      return 0;
  }
}

class Sibling : public SmallModel {
 protected:
  void SetUp() override {
    SmallModel::SetUp();
    g_sibling = SiblingLog{};
    WNDCLASSW wc{};
    wc.lpfnWndProc = SiblingProc;
    wc.lpszClassName = L"Kestova32EventHook10";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"Kestova32EventHook10", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    UnregisterClassW(L"Kestova32EventHook10", nullptr);
  }
  HWND window = nullptr;
};

TEST_F(Sibling, HoldsItsEventsAroundASolveAndHearsOfEachRecalculation) {
  EXPECT_EQ(wb.engine().SolveDirect(0), 0);
  ASSERT_GE(g_sibling.codes.size(), 4u);
  EXPECT_EQ(g_sibling.codes[0], 0);
  EXPECT_EQ(g_sibling.codes[1], 2);
  EXPECT_EQ(g_sibling.codes[2], 4);
  EXPECT_EQ(g_sibling.codes.back(), 1);
  EXPECT_GT(g_sibling.areaNotices, 0);
  const uint16_t size = g_sibling.lastRecord.size;  // copies: the record is packed
  const int32_t zero = g_sibling.lastRecord.zero;
  EXPECT_EQ(size, sizeof(SiblingAreaRecord));
  EXPECT_EQ(zero, 0);
  ASSERT_EQ(g_sibling.lastEntries.size(), 1u);
  const SiblingAreaEntry& e = g_sibling.lastEntries[0];
  EXPECT_NE(e.worksheet, nullptr);
  EXPECT_EQ(e.firstColumn, 2);  // B2:C2, 1-based
  EXPECT_EQ(e.firstRow, 2);
  EXPECT_EQ(e.lastColumn, 3);
  EXPECT_EQ(e.lastRow, 2);
  EXPECT_NEAR(wb.Value(L"B2") + wb.Value(L"C2"), 1, 1e-9);  // the solve itself went through
}

TEST_F(Sibling, ASiblingThatDoesNotAgreeHearsNoMore) {
  g_sibling.answer0 = 0;
  EXPECT_EQ(wb.engine().SolveDirect(-100), -3);
  EXPECT_EQ(g_sibling.codes, (std::vector<int>{0}));
  g_sibling = SiblingLog{};
  g_sibling.answer2 = 0;
  EXPECT_EQ(wb.engine().SolveDirect(-100), -3);
  EXPECT_EQ(g_sibling.codes, (std::vector<int>{0, 2}));
}

TEST_F(Sibling, ARefusedAreaNoticeLeavesTheCellsUncomputed) {
  g_sibling.answer5 = 1;
  EXPECT_NE(wb.engine().SolveDirect(0), 0);
  EXPECT_GT(g_sibling.areaNotices, 0);
  EXPECT_EQ(g_sibling.codes.back(), 1);
  // On the evaluation road itself: the trial point is written, nothing is recomputed.
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  ASSERT_EQ(wb.Value(L"D1"), 8);
  ASSERT_EQ(wb.engine().Setup(), 1);
  CKestova guard;  // as Solve holds it
  ASSERT_NE(guard.Window(), nullptr);
  wb.engine().Context()->sibling = &guard;
  std::vector<double> f;
  EXPECT_FALSE(wb.engine().Evaluate({2, 3}, f));
  EXPECT_EQ(wb.Value(L"B2"), 2);
  EXPECT_EQ(wb.Value(L"C2"), 3);
  EXPECT_EQ(wb.Value(L"D1"), 8) << "the objective was not recomputed";
  EXPECT_EQ(wb.Value(L"E2"), 2) << "the row was not recomputed";
  g_sibling.answer5 = 0;
  EXPECT_TRUE(wb.engine().Evaluate({2, 3}, f));
  EXPECT_EQ(wb.Value(L"D1"), 21) << "agreed: recomputed";
  wb.engine().Context()->sibling = nullptr;
  wb.engine().End();
}

TEST_F(Sibling, ARestoreNamesTheCellsItChanges) {
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  wb.app().SetCalculation(sheet::CalculationMode::Manual);  // only CALCULATE.NOW recomputes
  ASSERT_EQ(wb.engine().SolveDirect(0), 0);
  g_sibling = SiblingLog{};
  EXPECT_EQ(wb.engine().SolveDirect(2), 1);
  EXPECT_EQ(g_sibling.areaNotices, 1);
  ASSERT_EQ(g_sibling.lastEntries.size(), 1u);
  EXPECT_EQ(g_sibling.lastEntries[0].firstColumn, 2);
  EXPECT_EQ(g_sibling.lastEntries[0].lastColumn, 3);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"E2"), 2);
  // Refused: the values go back, but no recalculation follows and the restore answers 0.
  ASSERT_EQ(wb.engine().SolveDirect(0), 0);
  g_sibling.answer5 = 1;
  EXPECT_EQ(wb.engine().SolveDirect(2), 0);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_NE(wb.Value(L"E2"), 2) << "not recomputed";
}

}  // namespace
}  // namespace solvetest
