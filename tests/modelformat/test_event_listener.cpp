// The application event listener on the driven clock: debounce, control requests of the sibling,
// suspended handling, and the state around an automatic solve; events raised by the test, with the
// scripted fake and with the stand-in spreadsheet behind the listener.
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "hostbridge/addin_hooks.h"
#include "hostbridge/solve_activity.h"
#include "modelformat/event_listener.h"
#include "support/fixture_kinds.h"

namespace {

using namespace Excel;

// Records what the listener asks of the add-in. The active sheet and screen updating are captured
// inside RunInExcel, because the listener restores both before a test could look at them.
class Hooks : public Ambrel::CAddinHooks {
 public:
  bool IsMainDialogOpen() override { return dialogOpen; }
  CExcelWorksheet GetMainDialogWorksheet() override { return CExcelWorksheet(); }
  void EnsureEngineList() override { ++engineLists; }
  bool NotifySiblingBegin() override { return false; }
  void NotifySiblingEnd() override {}
  int RunInExcel(int action) override {
    actions.push_back(action);
    activeDuringSolve = excel->ActiveSheetName();
    screenDuringSolve = excel->ScreenUpdating();
    // Thrown after the recording, so a failing solve still appears in actions.
    if (fail) throw CComException(E_FAIL);
    return 0;
  }
  testsupport::ExcelFixture* excel = nullptr;
  bool dialogOpen = false;
  bool fail = false;
  int engineLists = 0;
  std::vector<int> actions;
  std::wstring activeDuringSolve;
  // The initial -1 differs from both states, so a solve that never ran is not mistaken for one
  // with updating off.
  LONG screenDuringSolve = -1;
};

// The using-declaration makes the base class's CreateHookWindow public, so the tests can create
// the window themselves.
class TestListener : public CExcelAppEventListener {
 public:
  using CExcelAppEventListener::CreateHookWindow;
};

// Runs the listener against each kind of spreadsheet fixture. Raise hands an event to Invoke,
// which queues it for the listener's window; PumpIdle dispatches it, and a solve then arrives in
// Hooks. Time moves only through AdvanceClock, so the debounce is exact.
class ListenerTest : public ::testing::TestWithParam<testsupport::FixtureKind> {
 protected:
  void SetUp() override {
    win32::UseDrivenClock(1000);
    owned = testsupport::MakeFixture(GetParam());
    excel = owned.get();
    hooks.excel = excel;
    previous = Ambrel::SetAddinHooks(&hooks);
    g_excelApp.AttachDispatch(excel->Application(), FALSE);
    // Model is the sheet that solves automatically. Plain exists without solver_vol and serves as
    // the sheet that must not.
    excel->SetName(L"Model", L"solver_vol", L"=1");
    excel->Sheet(L"Plain");
    ASSERT_TRUE(listener.CreateHookWindow());
  }
  void TearDown() override {
    // Disconnected first, while the application and the hooks that the listener uses are still in
    // place.
    listener.Disconnect();
    g_excelApp.AttachDispatch(nullptr, FALSE);
    Ambrel::SetAddinHooks(previous);
    win32::UseRealClock();
  }
  void Raise(DISPID id, const std::wstring& sheet) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // SheetCalculate passes only the sheet; SheetChange passes the sheet and the changed range.
    const UINT count = id == DISPID_APPEVENTS_SHEETCALCULATE ? 1 : 2;
    // Reverse order: the sheet (first parameter) is the last element.
    args[count - 1].vt = VT_DISPATCH;
    // The variants are never cleared here, so they release no reference to the sheet.
    args[count - 1].pdispVal = excel->Sheet(sheet);
    if (count == 2) args[0].vt = VT_EMPTY;
    DISPPARAMS params{args, nullptr, count, 0};
    EXPECT_EQ(listener.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  }
  // SendMessageW returns only after the window has handled the request, so the answer is the
  // handler's own result. As the tests use them, 1 resumes, 2 suspends, 3 asks whether a sheet is
  // volatile, 4 flushes and 5 solves at once.
  LRESULT Control(WPARAM request, const SiblingSheetRecord* record = nullptr) {
    return SendMessageW(listener.GetWindow(), kMsgControl, request, reinterpret_cast<LPARAM>(record));
  }

  std::unique_ptr<testsupport::ExcelFixture> owned;
  testsupport::ExcelFixture* excel = nullptr;
  Hooks hooks;
  Ambrel::CAddinHooks* previous = nullptr;
  TestListener listener;
};

// The clock starts at 1000. The event at 1000 solves, the one at 1050 is only 50 ms later and is
// dropped, and the one at 1200 is past the limit and solves again.
TEST_P(ListenerTest, CalculateEventsCloserThan100msSolveOnce) {
  Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
  win32::PumpIdle();
  win32::AdvanceClock(50);
  Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 1u);
  win32::AdvanceClock(150);
  Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions, (std::vector<int>{0, 0}));
}

// A change queued before a solve and dispatched by an idle pass inside it waits for the outermost
// solve to end and then solves once; events the solve raises itself are no reason to solve again.
TEST_P(ListenerTest, NoSolveStartsInsideARunningSolve) {
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");  // queued before the solve
  // Moves well past the 100 ms limit, so that only the running solve can hold the event back.
  win32::AdvanceClock(500);
  {
    Ambrel::CSolveInProgress outer;
    {
      Ambrel::CSolveInProgress nested;  // Solve entered again through its macro call
      Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");  // the solve's own writes
      Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
      // Dispatches the change queued before the solve. It must be held, not run and not lost.
      win32::PumpIdle();
      Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Plain");
    }
    win32::PumpIdle();  // the nested call ended: still inside the outer solve
    EXPECT_TRUE(hooks.actions.empty()) << "a solve began inside a running one";
  }
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions, (std::vector<int>{0})) << "the held change solves once, after the solve";
  // A second idle pass after the limit proves that the events raised inside the solve were dropped
  // and not merely postponed.
  win32::AdvanceClock(500);
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 1u);
}

TEST_P(ListenerTest, HeldEventsAreDroppedByAFlush) {
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  {
    Ambrel::CSolveInProgress running;
    // This pass turns the queued event into a held one, so the flush has to clear held events and
    // not just the window's queue.
    win32::PumpIdle();
    EXPECT_EQ(Control(4), 1);
  }
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

// One edit in Excel usually raises a change and then a calculate. Here they are 20 ms apart and
// both are queued before the idle pass, yet they lead to a single solve.
TEST_P(ListenerTest, ChangeSolvesOnceAndTheFollowingCalculateDoesNot) {
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  win32::AdvanceClock(20);
  Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 1u);
}

TEST_P(ListenerTest, SheetsWithoutSolverVolOrAnOpenDialogNeverSolve) {
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Plain");
  win32::PumpIdle();
  excel->SetName(L"Plain", L"solver_vol", L"=0");
  // The clock is moved on before each further event, so the debounce cannot be the reason why
  // nothing solves.
  win32::AdvanceClock(500);
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Plain");
  win32::PumpIdle();
  hooks.dialogOpen = true;
  win32::AdvanceClock(500);
  // Model would solve by its solver_vol; only the open dialog prevents it.
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

// The event comes from a sheet that is not active. The listener has to activate Model for the
// solve and then return to Plain, with screen updating, events and calculation mode as they were.
TEST_P(ListenerTest, SolveRunsOnTheEventsSheetWithScreenUpdatingOffAndRestoresEverything) {
  excel->Activate(L"Plain");
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  win32::PumpIdle();
  ASSERT_EQ(hooks.actions.size(), 1u);
  EXPECT_EQ(hooks.activeDuringSolve, L"Model");
  EXPECT_EQ(hooks.screenDuringSolve, 0);
  EXPECT_EQ(hooks.engineLists, 1);
  EXPECT_EQ(excel->ActiveSheetName(), L"Plain");
  EXPECT_EQ(excel->ScreenUpdating(), 1);
  EXPECT_EQ(excel->EnableEvents(), 1);
  EXPECT_EQ(excel->Calculation(), xlCalculationAutomatic);
}

TEST_P(ListenerTest, FailingSolveStillRestoresTheActiveSheet) {
  excel->Activate(L"Plain");
  hooks.fail = true;
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  // The exception thrown by the hook must end inside the message handler; it may not pass through
  // the message loop.
  EXPECT_NO_THROW(win32::PumpIdle());
  EXPECT_EQ(excel->ActiveSheetName(), L"Plain");
  EXPECT_EQ(excel->ScreenUpdating(), 1);
}

TEST_P(ListenerTest, SuspendCountsAndVolatileQueries) {
  // A record begins with its own size, which the listener checks before it uses the sheet.
  SiblingSheetRecord record{sizeof(SiblingSheetRecord), excel->Sheet(L"Model")};
  EXPECT_EQ(Control(0), 1);
  EXPECT_EQ(Control(3, &record), 1);
  EXPECT_EQ(Control(2), 1);
  EXPECT_EQ(Control(2), 1);
  // Suspensions are counted: two were made and this lifts one, so handling stays off until the
  // second resume below.
  EXPECT_EQ(Control(1), 1);
  EXPECT_EQ(Control(3, &record), 0) << "suspended: never volatile";
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
  EXPECT_EQ(Control(1), 1);
  // Lets the debounce time pass, so the solve that follows depends only on the lifted suspension.
  win32::AdvanceClock(500);
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  win32::PumpIdle();
  EXPECT_EQ(hooks.actions.size(), 1u);
  // An unknown request is answered with 0.
  EXPECT_EQ(Control(9), 0);
}

TEST_P(ListenerTest, MalformedRecordsAreRefused) {
  // A size of 2 is smaller than the record, so the sheet field must not be relied on, although it
  // is filled in here.
  SiblingSheetRecord shortRecord{2, excel->Sheet(L"Model")};
  EXPECT_EQ(Control(3, &shortRecord), 0);
  EXPECT_EQ(Control(3, nullptr), 0);
  EXPECT_EQ(Control(5, &shortRecord), 0);
  EXPECT_TRUE(hooks.actions.empty());
}

TEST_P(ListenerTest, ResolveNowSolvesAtOnce) {
  SiblingSheetRecord record{sizeof(SiblingSheetRecord), excel->Sheet(L"Model")};
  // The solve happens within the request itself; no idle pass is needed, unlike with events.
  EXPECT_EQ(Control(5, &record), 1);
  EXPECT_EQ(hooks.actions.size(), 1u);
}

TEST_P(ListenerTest, FlushDropsQueuedEvents) {
  if (GetParam() == testsupport::FixtureKind::live)
    GTEST_SKIP() << "this test invokes the listener directly, outside any spreadsheet action, so its own outermost "
                    "object-model call ends with an idle pass; LiveEvents.FlushDropsWhatTheEditQueued raises the "
                    "events from the spreadsheet instead";
  // No idle pass comes before the flush, so both events are still waiting in the queue and neither
  // is held.
  Raise(DISPID_APPEVENTS_SHEETCALCULATE, L"Model");
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  EXPECT_EQ(Control(4), 1);
  win32::PumpIdle();
  EXPECT_TRUE(hooks.actions.empty());
}

TEST_P(ListenerTest, RecordsQueuedAtDisconnectionAreFreed) {
  Raise(DISPID_APPEVENTS_SHEETCHANGE, L"Model");
  // The message is never dispatched, so Disconnect has to free its record. TearDown calls
  // Disconnect again, which must therefore work on a listener already disconnected.
  listener.Disconnect();  // the sanitizer reports the record if it leaked
  EXPECT_EQ(listener.GetWindow(), nullptr);
}

TEST_P(ListenerTest, EventsWithTooFewArgumentsAreRefused) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The argument pointer is null as well, so the count has to be checked before an argument is
  // read.
  EXPECT_EQ(listener.Invoke(DISPID_APPEVENTS_SHEETCALCULATE, IID_NULL, 0, 1, &none, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(listener.Invoke(DISPID_APPEVENTS_SHEETCHANGE, IID_NULL, 0, 1, &none, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  // An event the listener does not handle succeeds without its arguments being looked at.
  EXPECT_EQ(listener.Invoke(0x999, IID_NULL, 0, 1, &none, nullptr, nullptr, nullptr), S_OK);
}

// Runs each test above once for each fixture kind and puts the kind into the test's name.
INSTANTIATE_TEST_SUITE_P(BothSpreadsheets, ListenerTest, testsupport::AllFixtureKinds(),
                         testsupport::FixtureKindName);

}  // namespace
