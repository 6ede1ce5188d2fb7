// The reports of the evolutionary and simplex engines written by Ambrel32.xll in process through
// SolvFinish, where the spreadsheet's log shows what a saved file does not (fonts), and where Escape
// can be held: Yes to the stop question removes the report sheet without a further question and
// gives the status bar back, the solution kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include <sheet/object_model.h>

#include "macroapi_fixture.h"
#include "win32/testing.h"
#include "win32/user.h"

namespace macrotest {
namespace {

class EngineReports : public MacroApiTest {
 protected:
  int32_t Finish(std::map<int, VARIANT> given) { return SetAt("SolvFinish", 4, std::move(given)); }
  int32_t Solve() {
    Result solved(Get("SolvSolve", VBool(true), V()));
    return solved->intVal;
  }
  double Cell(int row, int column) { return excel.CoreSheet(L"Sheet1").GetValue(row, column).number(); }
  static void Escape(bool down) {
    ASSERT_TRUE(PostMessageW(nullptr, down ? WM_KEYDOWN : WM_KEYUP, VK_ESCAPE, 0));
    MSG taken;
    ASSERT_TRUE(PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE));  // the key state follows taken input
  }
  // min over A1:A3 >= 0 of B1 = A1^2 + A2 + A3 (linear but for A1) with C1 = A1^2 + A3 <= 10 and
  // C2 = A1 + A2 <= 4; engine 2 simplex, 3 evolutionary (seed 7, each variable at most 5).
  void DefineModel(int engine) {
    ClearNames();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    for (int r = 0; r < 3; ++r) s.SetValue(r, 0, sheet::Value::Num(1));
    s.SetFormula(0, 1, L"=A1*A1+A2+A3");
    s.SetFormula(0, 2, L"=A1*A1+A3");
    s.SetFormula(1, 2, L"=A1+A2");
    const std::wstring e = L"=" + std::to_wstring(engine);
    for (const auto& [name, value] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"solver_adj", L"=Sheet1!$A$1:$A$3"}, {L"solver_opt", L"=Sheet1!$B$1"}, {L"solver_typ", L"=2"},
             {L"solver_eng", e}, {L"solver_neg", L"=1"}, {L"solver_num", engine == 3 ? L"=3" : L"=2"},
             {L"solver_lhs1", L"=Sheet1!$C$1"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=10"},
             {L"solver_lhs2", L"=Sheet1!$C$2"}, {L"solver_rel2", L"=1"}, {L"solver_rhs2", L"=4"},
             {L"solver_lhs3", L"=Sheet1!$A$1:$A$3"}, {L"solver_rel3", L"=1"}, {L"solver_rhs3", L"=5"},
             {L"solver_rsd", L"=7"}, {L"solver_mni", L"=1"}})
      Name(name, value);
  }
  int32_t FinishWith(const wchar_t* report) {
    Text name(report);
    Array list({name});
    return Finish({{1, V(1)}, {4, list}});
  }
};

TEST_F(EngineReports, EscapeAnsweredYesRemovesTheSheetWithoutAQuestion) {
  struct Case {
    const wchar_t* report;
    int engine;
    const wchar_t* sheet;
  } const cases[] = {
      {L"Population", 3, L"Population Report 1"},
      {L"Solutions", 3, L"Solutions Report 1"},
      {L"Linearity", 2, L"Linearity Report 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.report, c.report + std::wcslen(c.report)));
    DefineModel(c.engine);
    const int32_t result = Solve();
    if (c.engine == 2) ASSERT_EQ(result, 7);
    else ASSERT_LE(result, 2);
    const std::vector<double> kept{Cell(0, 0), Cell(1, 0), Cell(2, 0)};
    std::vector<std::wstring> asked;
    const win32::MessageBoxHook fixtureHook = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
      asked.push_back(r.text);
      return IDYES;
    });
    Escape(true);
    const int32_t finished = FinishWith(c.report);
    Escape(false);
    win32::SetMessageBoxHook(fixtureHook);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Do you want to stop the Report generation?"});
    EXPECT_EQ(excel.Book().FindSheet(c.sheet), nullptr);
    EXPECT_EQ(excel.App().statusBar, L"");
    EXPECT_EQ((std::vector<double>{Cell(0, 0), Cell(1, 0), Cell(2, 0)}), kept);
  }
}

// Every "No" of the Linearity report is bold, and only those: the target, A1 and the row C1.
TEST_F(EngineReports, LinearityShowsEveryNoInBold) {
  DefineModel(2);
  ASSERT_EQ(Solve(), 7);
  ASSERT_EQ(FinishWith(L"Linearity"), 0);
  sheet::Sheet* report = excel.Book().FindSheet(L"Linearity Report 1");
  ASSERT_NE(report, nullptr);
  std::vector<std::wstring> bold;
  for (const std::wstring& entry : excel.Model().FormatLog())
    if (entry.rfind(L"Font.Bold ", 0) == 0 && entry.find(L"Linearity Report 1") != std::wstring::npos &&
        entry.find(L"$A$1:$A$3") == std::wstring::npos)
      bold.push_back(entry);
  const auto text = [&](int row) { return report->GetValue(row - 1, 5).text(); };
  EXPECT_EQ(text(8), L"No");
  EXPECT_EQ((std::vector<std::wstring>{text(13), text(14), text(15), text(19)}),
            (std::vector<std::wstring>{L"No", L"Yes", L"Yes", L"No"}));
  ASSERT_EQ(bold.size(), 3u) << (bold.empty() ? L"" : bold.front());
  for (const wchar_t* cell : {L"$F$8 ", L"$F$13 ", L"$F$19 "})
    EXPECT_TRUE(std::any_of(bold.begin(), bold.end(), [&](const std::wstring& e) { return e.find(cell) != e.npos; }))
        << cell;
}

}  // namespace
}  // namespace macrotest
