// The reports that solve again (Limits, Scaling) called by SolvFinish in process, on the paths a road
// test cannot take: a host call failing part way and Escape answered Yes leave the names, the
// solution and the values from before the solve as they were, and the status bar given back; the
// Scaling report links each listed cell once.
#include <algorithm>
#include <string>
#include <vector>

#include <sheet/object_model.h>

#include "macroapi_fixture.h"
#include "win32/testing.h"
#include "win32/user.h"

using namespace macrotest;

namespace {

class SolvingReports : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    FillProductMix();
  }
  double Cell(int row, int col) { return excel.CoreSheet(L"Sheet1").GetValue(row, col).number(); }
  std::vector<double> Quantities() { return {Cell(3, 1), Cell(3, 2), Cell(3, 3)}; }
  int32_t Finish(std::map<int, VARIANT> given) { return SetAt("SolvFinish", 4, std::move(given)); }
  VARIANT Solve() { return Get("SolvSolve", VBool(true), V()); }
  std::vector<std::wstring> Logged(const std::wstring& prefix) {
    std::vector<std::wstring> found;
    for (const std::wstring& entry : excel.Model().FormatLog())
      if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    return found;
  }
};

TEST_F(SolvingReports, LimitsFailingPartWayLeavesNamesAndTheValuesToRestore) {
  DefineProductMix();
  const std::map<std::wstring, std::wstring> before = Names();
  Result solved(Solve());
  ASSERT_EQ(solved->intVal, 0);
  Text limits(L"Limits");
  Array byName({limits});
  boxes.clear();
  // The third recalculation comes after the second variable's lower limit solve.
  sheet::ArmMemberFault({L"Calculate", 3, std::nullopt});
  EXPECT_EQ(Finish({{1, V(2)}, {4, byName}}), 1);
  EXPECT_TRUE(sheet::MemberFaultFired());
  sheet::DisarmMemberFault();
  EXPECT_FALSE(boxes.empty());
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Quantities(), (std::vector<double>{10, 10, 10}));  // restored as chosen, all three
  EXPECT_EQ(excel.App().statusBar, L"");
}

TEST_F(SolvingReports, EscapeAnsweredYesDuringLimitsRemovesTheSheetAndKeepsTheSolution) {
  DefineProductMix();
  const std::map<std::wstring, std::wstring> before = Names();
  Result solved(Solve());
  ASSERT_EQ(solved->intVal, 0);
  std::vector<std::wstring> asked;
  const win32::MessageBoxHook fixtureHook = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    asked.push_back(r.text);
    return IDYES;
  });
  ASSERT_TRUE(PostMessageW(nullptr, WM_KEYDOWN, VK_ESCAPE, 0));
  MSG taken;
  ASSERT_TRUE(PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE));
  Text limits(L"Limits");
  Array byName({limits});
  Finish({{1, V(1)}, {4, byName}});
  ASSERT_TRUE(PostMessageW(nullptr, WM_KEYUP, VK_ESCAPE, 0));
  ASSERT_TRUE(PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE));
  win32::SetMessageBoxHook(fixtureHook);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), L"Do you want to stop the Report generation?");
  EXPECT_EQ(excel.Book().FindSheet(L"Limits Report 1"), nullptr);
  EXPECT_EQ(Names(), before);
  const std::vector<double> optimum = {0, 15, 30};
  for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(Quantities()[j], optimum[j], 1e-9) << j;
  EXPECT_EQ(excel.App().statusBar, L"");
}

TEST_F(SolvingReports, ScalingLinksEachListedCellOnceAndDropsItsOption) {
  // An integer model the constraint makes infeasible (D13 >= 1E10 + 1 > 0); D13 adds across 2^24
  // twice, F12 once (plus 1E-12).
  sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
  s.SetFormula(12, 3, L"=B4+C4+1E10+1");
  s.SetValue(12, 4, sheet::Value::Num(0));
  s.SetFormula(11, 5, L"=SUMPRODUCT($B$4:$D$4,B5:D5)+1E-12");
  DefineProductMix();
  Text d13(L"$D$13"), e13(L"$E$13"), b4(L"$B$4");
  ASSERT_EQ(Set("SolvAdd", 5, {d13, V(1), e13}), 0);
  ASSERT_EQ(Set("SolvAdd", 5, {b4, V(4)}), 0);
  const std::map<std::wstring, std::wstring> before = Names();
  Result solved(Solve());
  ASSERT_EQ(solved->intVal, 5);
  Text scaling(L"Scaling");
  Array byName({scaling});
  EXPECT_EQ(Finish({{1, V(1)}, {4, byName}}), 0);
  sheet::Sheet* report = excel.Book().FindSheet(L"Scaling Report 1");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetValue(3, 0).text(), L"Number of scaling problems found: 3");
  std::vector<std::wstring> links = Logged(L"Hyperlinks.Add ");
  ASSERT_EQ(links.size(), 2u);
  for (const std::wstring& link : links) EXPECT_EQ(std::count(links.begin(), links.end(), link), 1);
  std::vector<std::wstring> shown = {report->GetValue(7, 1).text(), report->GetValue(8, 1).text()};
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Sheet1!$D$13", L"Sheet1!$F$12"}));
  for (const std::wstring& cell : shown)
    EXPECT_TRUE(std::any_of(links.begin(), links.end(), [&](const std::wstring& link) {
      return link.size() >= cell.size() && link.compare(link.size() - cell.size(), cell.size(), cell) == 0;
    })) << Narrow(cell);
  EXPECT_EQ(Names(), before);  // solver_rsp was there for the check only
  EXPECT_EQ(excel.App().statusBar, L"");
}

}  // namespace
