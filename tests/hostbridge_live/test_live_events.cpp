// The event listener connected to the stand-in spreadsheet's connection point: real SheetChange and
// SheetCalculate events from edits through the object model, handled at the idle pass, debounced
// on the driven clock, and the state around the automatic solve put back.
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "hostbridge/addin_hooks.h"
#include "modelformat/event_listener.h"
#include "support/live_excel.h"

namespace {

using namespace Excel;

class Hooks : public Ambrel::CAddinHooks {
 public:
  bool IsMainDialogOpen() override { return false; }
  CExcelWorksheet GetMainDialogWorksheet() override { return CExcelWorksheet(); }
  void EnsureEngineList() override {}
  bool NotifySiblingBegin() override { return false; }
  void NotifySiblingEnd() override {}
  int RunInExcel(int action) override {
    actions.push_back(action);
    activeDuringSolve = excel->ActiveSheetName();
    screenDuringSolve = excel->ScreenUpdating();
    eventsDuringSolve = excel->EnableEvents();
    if (fail) throw CComException(E_FAIL);
    return 0;
  }
  testsupport::LiveExcel* excel = nullptr;
  bool fail = false;
  std::vector<int> actions;
  std::wstring activeDuringSolve;
  LONG screenDuringSolve = -1;
  LONG eventsDuringSolve = -1;
};

class LiveEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::UseDrivenClock(1000);
    hooks.excel = &excel;
    previous = Ambrel::SetAddinHooks(&hooks);
    excel.SetName(L"Model", L"solver_vol", L"=1");
    excel.Sheet(L"Plain");
    ASSERT_TRUE(excel.CoreSheet(L"Model").SetFormula(0, 1, L"=A1*2"));  // B1 depends on A1
    g_excelApp.AttachDispatch(excel.Application(), FALSE);
    ASSERT_EQ(listener.Connect(excel.Application()), S_OK);
    ASSERT_TRUE(listener.IsConnected());
    win32::PumpIdle();
  }
  void TearDown() override {
    listener.Disconnect();
    g_excelApp.AttachDispatch(nullptr, FALSE);
    Ambrel::SetAddinHooks(previous);
    win32::UseRealClock();
  }
  // An edit through the object model, as a user's macro or another add-in makes it: the events
  // arrive inside the call and are handled at the idle pass that ends it.
  void Edit(const wchar_t* sheet, const wchar_t* cell, double value) {
    CExcelWorksheet wrapped(excel.Sheet(sheet), FALSE);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    wrapped.GetRange(cell).PutValue2(v);
  }

  testsupport::LiveExcel excel;
  Hooks hooks;
  Ambrel::CAddinHooks* previous = nullptr;
  CExcelAppEventListener listener;
};

TEST_F(LiveEvents, AChangeAndItsRecalculationSolveOnce) {
  Edit(L"Model", L"A1", 3);
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions, std::vector<int>{0});
  EXPECT_EQ(excel.CoreSheet(L"Model").GetValue(0, 1).number(), 6) << "the spreadsheet did recalculate";
}

TEST_F(LiveEvents, EveryChangeSolvesWithoutATimeTest) {
  Edit(L"Model", L"A1", 1);
  win32::AdvanceClock(50);
  Edit(L"Model", L"A1", 2);
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 2u);
}

TEST_F(LiveEvents, RecalculationsCloserThan100msSolveOnce) {
  ASSERT_TRUE(excel.CoreSheet(L"Model").SetFormula(1, 0, L"=RAND()"));  // recomputed by every Calculate
  win32::PumpIdle();
  win32::AdvanceClock(500);
  hooks.actions.clear();
  g_excelApp.Calculate();
  win32::AdvanceClock(50);
  g_excelApp.Calculate();
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 1u);
  win32::AdvanceClock(150);
  g_excelApp.Calculate();
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 2u);
}

TEST_F(LiveEvents, ASheetWithoutSolverVolNeverSolves) {
  Edit(L"Plain", L"A1", 1);
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

TEST_F(LiveEvents, NoEventsWhileTheyAreSwitchedOff) {
  excel.App().enableEvents = false;
  Edit(L"Model", L"A1", 1);
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

TEST_F(LiveEvents, SolveRunsOnTheEventsSheetAndEverythingIsPutBack) {
  excel.Activate(L"Plain");
  Edit(L"Model", L"A1", 4);
  win32::PumpIdle();
  ASSERT_EQ(hooks.actions.size(), 1u);
  EXPECT_EQ(hooks.activeDuringSolve, L"Model");
  EXPECT_EQ(hooks.screenDuringSolve, 0);
  EXPECT_EQ(excel.ActiveSheetName(), L"Plain");
  EXPECT_EQ(excel.ScreenUpdating(), 1);
  EXPECT_EQ(excel.EnableEvents(), 1);
  EXPECT_EQ(excel.Calculation(), xlCalculationAutomatic);
}

TEST_F(LiveEvents, AFailingSolveStillPutsTheActiveSheetBack) {
  excel.Activate(L"Plain");
  hooks.fail = true;
  Edit(L"Model", L"A1", 5);
  EXPECT_NO_THROW(win32::PumpIdle());
  EXPECT_EQ(hooks.actions.size(), 1u);
  EXPECT_EQ(excel.ActiveSheetName(), L"Plain");
  EXPECT_EQ(excel.ScreenUpdating(), 1);
  EXPECT_EQ(excel.Calculation(), xlCalculationAutomatic);
}

TEST_F(LiveEvents, FlushDropsWhatTheEditQueued) {
  // A change made by the spreadsheet's own core (not through an outside call) is queued and waits
  // for the idle pass; a flush request before it drops it.
  ASSERT_TRUE(excel.CoreSheet(L"Model").SetValue(0, 0, sheet::Value::Num(8)));
  ASSERT_TRUE(hooks.actions.empty()) << "the queued change was handled inside the event";
  EXPECT_EQ(SendMessageW(listener.GetWindow(), kMsgControl, 4, 0), 1);
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

TEST_F(LiveEvents, DisconnectedListenerHearsNothing) {
  listener.Disconnect();
  Edit(L"Model", L"A1", 9);
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
  EXPECT_FALSE(listener.IsConnected());
}

}  // namespace
