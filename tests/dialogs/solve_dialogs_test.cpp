// The dialogs that finish a solve, driven as a user drives them in a module wired as the add-in:
// Solver Results (reports handed to the writers, solver_rep, the hidden third choice and the
// message layout, OK and Cancel), Show Trial Solution (the pause texts, the beep, Escape, the
// 100 ms end on the driven clock, screen updating, the ShowRef macro) and Save Scenario from both.
#include <algorithm>
#include <functional>

#include "options_fixture.h"
#include "solve_dialogs_api.h"

namespace {

using optdlg::Narrow;
using testsupport::DialogScript;

// The order matters: a report's place here gives its position, so Answer is 0 where positions
// count from 0 and 1 where they count from 1. These are also the three reports that PutRunRecord's
// linear run offers for result 0.
const wchar_t kReports[] = L"Answer|Sensitivity|Limits";
const wchar_t kPaused[] = L"Solver paused, current solution values displayed on worksheet.";
const wchar_t kNotWritten[] = L"Not every report could be written. The values were kept or restored as chosen.";

// A control's rectangle in its dialog's client area.
RECT ClientRect(int id) {
  // The rectangle is taken from whichever dialog is active, so this must be called from a script
  // step while the dialog is open. Client coordinates let rectangles from two separate runs be
  // compared even if the dialog opens at another place on the screen.
  HWND dialog = sheet::UiDriver::ActiveDialog();
  RECT r{};
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::ScreenToClient(dialog, &corners[0]);
  ::ScreenToClient(dialog, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// IsWindowVisible is also false when a parent window is hidden, so the result speaks for the
// control itself only while its dialog is showing.
bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(sheet::UiDriver::ActiveDialog(), id)) != FALSE; }
bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(sheet::UiDriver::ActiveDialog(), id)) != FALSE; }

// The tests reach the dialogs through exports looked up by name, and a DialogScript plays the user
// while the export blocks in its modal loop. Names set with Name(), the recorded writers' text and
// the boxes list last for the whole test, so a test that loops over cases has to reset what it
// compares.
class SolveDialogs : public optdlg::OptionsModuleTest {
 protected:
  void SetUp() override {
    OptionsModuleTest::SetUp();
    // The base SetUp has to run before the lookups, and the lookups before install, which is
    // called through one of these pointers.
    install = Proc<solvedlg::InstallProc>("SolveDlg_Install");
    remove = Proc<solvedlg::RemoveProc>("SolveDlg_Remove");
    written = Proc<solvedlg::WrittenProc>("SolveDlg_Written");
    results = Proc<solvedlg::ResultsProc>("SolveDlg_Results");
    finishDialog = Proc<solvedlg::FinishDialogProc>("SolveDlg_FinishDialog");
    trial = Proc<solvedlg::TrialProc>("SolveDlg_Trial");
    showRef = Proc<solvedlg::ShowRefProc>("SolveDlg_ShowRef");
    install(0);
    // The hook captures this fixture, so the one it replaces is kept and put back before the
    // fixture goes away.
    previousBeep = win32::SetMessageBeepHook([this](UINT) { ++beeps; });
  }
  void TearDown() override {
    win32::SetMessageBeepHook(previousBeep);
    // The pointer is null if SetUp stopped before the lookup. The call has to come before the base
    // TearDown, while the module it points into is still in place.
    if (remove) remove();
    OptionsModuleTest::TearDown();
  }

  // Returns what the writers noted since the last install, not since the last dialog: text from
  // several solves adds up in one string. The buffer holds at most 511 characters of it.
  std::wstring Written() {
    wchar_t text[512] = {};
    written(text, 512);
    return text;
  }
  // A running count for the whole test, so callers compare it with the count taken before the
  // dialog opened.
  size_t Recorded() { return excel.Model().RecordedMacros().size(); }

  // Runs Solver Results with the steps given (the script's first step sees the opened dialog).
  int32_t RunResults(const SolveDlgResults& setup, const std::function<void(DialogScript&)>& steps,
                     SolveDlgOutcome* outcome = nullptr) {
    DialogScript script;
    // The steps are queued before the export is called, because the call returns only after the
    // dialog has closed. Anything a step captures by reference must therefore outlive the call.
    steps(script);
    SolveDlgOutcome ignored;
    const int32_t modal = results(&setup, outcome ? outcome : &ignored);
    // Steps left over mean that the dialog closed early or that an expected window did not come
    // up. Without this check a test could pass although its measuring step had not run.
    EXPECT_TRUE(script.Done());
    return modal;
  }
  // A pause of the trial display answered by `button` (none: the steps end the dialog themselves);
  // the clock is moved on so that its timer ends the dialog.
  int32_t RunTrial(int32_t reason, const std::function<void(DialogScript&)>& steps, const wchar_t* button) {
    DialogScript script;
    steps(script);
    if (button) {
      // The click is queued after the caller's own steps, so those see the dialog still open. The
      // click alone only hides the dialog; the modal run goes on until the driven clock has moved
      // 100 ms.
      script.Click(button);
      script.Then([] { win32::AdvanceClock(100); });
    }
    const int32_t answer = trial(reason);
    EXPECT_TRUE(script.Done());
    return answer;
  }

  solvedlg::InstallProc install = nullptr;
  solvedlg::RemoveProc remove = nullptr;
  solvedlg::WrittenProc written = nullptr;
  solvedlg::ResultsProc results = nullptr;
  solvedlg::FinishDialogProc finishDialog = nullptr;
  solvedlg::TrialProc trial = nullptr;
  solvedlg::ShowRefProc showRef = nullptr;
  win32::MessageBeepHook previousBeep;
  // Counts from the start of the test; cases that compare it set it back to 0 first.
  int beeps = 0;
};

// ----- Solver Results: reports, OK and Cancel -----

TEST_F(SolveDialogs, TheChosenReportsReachTheWritersInListOrderAsTheirPositions) {
  // selectPositions counts from 0 and chosen from 1: "2|0" selects Limits and Answer, which are
  // handed on as "1;3;".
  struct Case {
    const char* name;
    const wchar_t* selectNames;
    const wchar_t* selectPositions;
    bool outline;
    const wchar_t* chosen;
    const wchar_t* written;
  };
  // In the second case the names select places 2 and 0, "Nothing" matches no entry, and position 1
  // is not used because names were given. Sensitivity, which would be 2 in chosen, therefore stays
  // out of "1;3;".
  const Case cases[] = {
      {"by positions, given last to first", L"", L"2|0", false, L"1;3;", L"Answer;Limits;"},
      {"by names, unknown names ignored, names before positions", L"Limits|Nothing|Answer", L"1", false, L"1;3;",
       L"Answer;Limits;"},
      {"outlined", L"", L"0|2", true, L"1;3;", L"Answer outline;Limits outline;"},
      {"none chosen", L"", L"", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Installing again empties the noted text; otherwise the second case would read the first
    // one's reports in front of its own.
    install(0);
    SolveDlgResults setup;
    setup.reports = kReports;
    setup.selectNames = c.selectNames;
    setup.selectPositions = c.selectPositions;
    SolveDlgOutcome outcome;
    EXPECT_EQ(RunResults(setup, [&](DialogScript& s) {
                // Controls can be named by their id as well as by their caption. 1129 sets the
                // outline option, which the writers see as call.outline.
                if (c.outline) s.Click(L"1129");
                s.Click(L"OK");
              }, &outcome), IDOK);
    EXPECT_EQ(std::wstring(outcome.chosen), c.chosen);
    EXPECT_EQ(Written(), c.written);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(SolveDialogs, WithSolverRepOneTheListIsDisabledAndNoReportIsWrittenOnEitherRoad) {
  Name(L"solver_rep", L"=1");
  // The Solve command's results: the list disabled, the preselected reports not passed.
  SolveDlgResults setup;
  setup.reports = kReports;
  setup.selectPositions = L"0|2";
  // On this road the caller passes the list's state in. The preselection 0 and 2 would give "1;3;"
  // with the list enabled, so an empty result shows that disabling it also drops the selection.
  setup.reportsEnabled = 0;
  SolveDlgOutcome outcome;
  // Starts as the opposite of what is expected, so that a step that did not run cannot look like a
  // disabled list.
  bool listEnabled = true;
  RunResults(setup, [&](DialogScript& s) {
    s.Then([&] { listEnabled = Enabled(1044); });
    s.Click(L"OK");
  }, &outcome);
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(std::wstring(outcome.chosen), L"");
  EXPECT_EQ(Written(), L"");

  // SolvFinishDialog with reports 1 and 3 asked for: the list reads solver_rep itself.
  DialogScript script;
  script.Then([&] { listEnabled = Enabled(1044); });
  script.Click(L"OK");
  // These positions count from 1, unlike selectPositions. The export is called directly, without
  // RunResults, so the script's end is checked by hand.
  EXPECT_EQ(finishDialog(L"1|3"), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(Written(), L"");

  // The same call without solver_rep writes them.
  Name(L"solver_rep", L"=0");
  DialogScript again;
  again.Then([&] { listEnabled = Enabled(1044); });
  again.Click(L"OK");
  EXPECT_EQ(finishDialog(L"1|3"), 0);
  EXPECT_TRUE(listEnabled);
  // Nothing was installed again in between, so this text also shows that the two earlier runs
  // wrote nothing.
  EXPECT_EQ(Written(), L"Answer;Limits;");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SolveDialogs, ReportsThatCannotBeWrittenAreToldOnTheDialogAndTheMacroRoad) {
  install(1);  // every writer fails
  SolveDlgResults setup;
  setup.reports = kReports;
  setup.selectPositions = L"0";
  RunResults(setup, [](DialogScript& s) { s.Click(L"OK"); });
  // The boxes are not cleared in this test, so the counts run on: one after the first dialog, two
  // after the macro call, and still two after the run without reports.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], kNotWritten);

  DialogScript script;
  script.Click(L"OK");
  finishDialog(L"2");
  EXPECT_TRUE(script.Done());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], kNotWritten);

  // Nothing chosen: nothing to tell.
  DialogScript none;
  none.Click(L"OK");
  finishDialog(L"");
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(SolveDialogs, OkRecordsTheKeepFinalChoiceAndCancelRestoresAndRecordsNothing) {
  struct Case {
    const char* name;
    std::vector<const wchar_t*> clicks;
    int32_t modal;
    const wchar_t* recorded;  // null: nothing
    int restores;
  };
  // The restores column counts only the callback that Cancel runs. Choosing restore and pressing
  // OK goes through the finish instead and leaves it at 0. The cancel case selects restore first,
  // to show that a changed choice is not recorded either.
  const Case cases[] = {
      {"keep", {L"OK"}, IDOK, L"SolverFinish KeepFinal:=1", 0},
      {"restore", {L"1002", L"OK"}, IDOK, L"SolverFinish KeepFinal:=2", 0},
      {"cancel", {L"1002", L"Cancel"}, IDCANCEL, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Recorded();
    SolveDlgOutcome outcome;
    EXPECT_EQ(RunResults(SolveDlgResults{}, [&](DialogScript& s) {
                for (const wchar_t* click : c.clicks) s.Click(click);
              }, &outcome), c.modal);
    EXPECT_EQ(outcome.restores, c.restores);
    if (c.recorded) {
      // An assertion rather than an expectation, because back() on an empty list would be
      // undefined.
      ASSERT_EQ(Recorded(), before + 1);
      EXPECT_EQ(excel.Model().RecordedMacros().back(), c.recorded);
    } else {
      EXPECT_EQ(Recorded(), before);
    }
  }
}

// ----- Solver Results: layout -----

TEST_F(SolveDialogs, WithoutTheOfferTheThirdChoiceIsHiddenAndTheGroupShrinksByItsHeight) {
  RECT offered[5], hidden[5];
  // In order: the third choice, the group box, the keep and restore buttons, and the message. The
  // checks below use these indexes.
  const int ids[5] = {1003, 1156, 1001, 1002, 1154};
  bool thirdVisible = false, keepChecked = false, relaxedChecked = true;
  SolveDlgResults setup;
  setup.message = L"Solver found a solution.";
  setup.offerRelaxed = 1;
  RunResults(setup, [&](DialogScript& s) {
    s.Then([&] {
      for (int i = 0; i < 5; ++i) offered[i] = ClientRect(ids[i]);
    });
    s.Click(L"OK");
  });
  // Without the offer, and with the solve without integers preset: keep takes its place.
  setup.offerRelaxed = 0;
  // This presets the choice that is not offered. The dialog has to fall back to keep and also
  // report relaxed as 0, so that a hidden button cannot decide the finish.
  setup.keep = 0;
  setup.relaxed = 1;
  SolveDlgOutcome outcome;
  RunResults(setup, [&](DialogScript& s) {
    s.Then([&] {
      for (int i = 0; i < 5; ++i) hidden[i] = ClientRect(ids[i]);
      thirdVisible = Visible(1003);
      keepChecked = ::IsDlgButtonChecked(sheet::UiDriver::ActiveDialog(), 1001) == BST_CHECKED;
      relaxedChecked = ::IsDlgButtonChecked(sheet::UiDriver::ActiveDialog(), 1003) == BST_CHECKED;
    });
    s.Click(L"OK");
  }, &outcome);
  // The height comes from the run in which the third choice was shown. It must be above 0, or the
  // checks for a shift by h would also pass if nothing had moved.
  const int h = offered[0].bottom - offered[0].top;
  ASSERT_GT(h, 0);
  EXPECT_FALSE(thirdVisible);
  EXPECT_TRUE(keepChecked);
  EXPECT_FALSE(relaxedChecked);
  EXPECT_EQ(outcome.relaxed, 0);
  // With h at 20, a group from 100 to 180 becomes one from 120 to 180: the space is taken from its
  // top, so what lies below it stays in place.
  EXPECT_EQ(hidden[1].top, offered[1].top + h);        // group: top down, bottom kept
  EXPECT_EQ(hidden[1].bottom, offered[1].bottom);
  for (int i : {2, 3}) {                               // the two radios move down
    EXPECT_EQ(hidden[i].top, offered[i].top + h) << ids[i];
    EXPECT_EQ(hidden[i].bottom - hidden[i].top, offered[i].bottom - offered[i].top) << ids[i];
  }
  // The message stays centred above the (lower) group.
  const int height = hidden[4].bottom - hidden[4].top;
  // The message is centred between the top of the client area and the group, then moved down by 4,
  // with 4 as the least value. For a group top of 60, a height of 20 gives (60 - 20) / 2 + 4 = 24,
  // while a height of 80 gives -6 and so 4.
  EXPECT_EQ(hidden[4].top, std::max(4, (hidden[1].top - height) / 2 + 4));
}

TEST_F(SolveDialogs, ALongMessageWrapsAndIsCentredAboveTheGroupNeverAboveFourPixels) {
  struct Seen {
    RECT message{}, group{};
  };
  // Each call opens the dialog once with its message, measures it while it is open and closes it
  // with OK, so the three layouts do not influence each other.
  auto layout = [&](const std::wstring& message) {
    Seen seen;
    SolveDlgResults setup;
    setup.message = message.c_str();
    setup.offerRelaxed = 1;
    RunResults(setup, [&](DialogScript& s) {
      s.Then([&] {
        seen.message = ClientRect(1154);
        seen.group = ClientRect(1156);
      });
      s.Click(L"OK");
    });
    return seen;
  };
  const Seen shortOne = layout(L"Solver found a solution.");
  std::wstring words;
  for (int i = 0; i < 12; ++i) words += L"Solver could not find a feasible solution. ";
  const Seen longOne = layout(words);
  std::wstring many;
  // Enough text to be taller than the space above the group, so that the lower limit of 4 decides
  // the position.
  for (int i = 0; i < 80; ++i) many += L"Solver could not find a feasible solution. ";
  const Seen tallOne = layout(many);

  const int lineHeight = shortOne.message.bottom - shortOne.message.top;
  const int longHeight = longOne.message.bottom - longOne.message.top;
  ASSERT_GT(lineHeight, 0);
  EXPECT_GE(longHeight, 2 * lineHeight);  // wrapped onto several lines
  for (const Seen* s : {&shortOne, &longOne, &tallOne}) {
    const int height = s->message.bottom - s->message.top;
    EXPECT_EQ(s->message.top, std::max(4, (s->group.top - height) / 2 + 4));
    // Wrapping may change only the height; the left and right edges stay those of the one-line
    // message.
    EXPECT_EQ(s->message.left, shortOne.message.left);
    EXPECT_EQ(s->message.right, shortOne.message.right);
  }
  // The formula in the loop would hold without the limit being reached; this shows that the tall
  // message does reach it.
  EXPECT_EQ(tallOne.message.top, 4);
}

// ----- Show Trial Solution -----

TEST_F(SolveDialogs, EachPauseReasonShowsItsTextByTheEnginesFeature) {
  struct Case {
    const wchar_t* engine;  // solver_eng (null: none)
    const wchar_t* lin;     // solver_lin (null: none)
    int reason;
    const wchar_t* text;
  };
  const wchar_t* integerSols = L"The maximum number of integer solutions was reached; continue anyway?";
  const wchar_t* feasibleSols = L"The maximum number of feasible solutions was reached; continue anyway?";
  const wchar_t* integerSubs = L"The maximum number of integer subproblems was reached; continue anyway?";
  const wchar_t* subs = L"The maximum number of subproblems was reached; continue anyway?";
  // Only reasons 4 and 5 depend on the engine: engines 1 and 2 speak of integer subproblems or
  // solutions, engine 3 of subproblems or feasible solutions. A reason outside the known ones,
  // such as 7, shows an empty text.
  const Case cases[] = {
      {L"=1", nullptr, 1, kPaused},
      {L"=3", nullptr, 1, kPaused},
      {L"=1", nullptr, 2, L"The maximum time limit was reached; continue anyway?"},
      {L"=3", nullptr, 2, L"The maximum time limit was reached; continue anyway?"},
      {L"=1", nullptr, 3, L"The maximum iteration limit was reached; continue anyway?"},
      {L"=1", nullptr, 4, integerSubs},
      {L"=3", nullptr, 4, subs},
      {L"=1", nullptr, 5, integerSols},
      {L"=2", nullptr, 5, integerSols},
      {L"=3", nullptr, 5, feasibleSols},
      {L"=0", L"=1", 5, integerSols},    // engine 0: the LP engine by solver_lin
      {nullptr, L"=0", 5, integerSols},  // no engine name: the first engine
      {L"=99", nullptr, 5, integerSols}, // past the list: the first engine
      {L"=1", nullptr, 6, kPaused},      // the user's interruption reads as a pause
      {L"=3", nullptr, 6, kPaused},
      {L"=1", nullptr, 7, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reason " << c.reason << " engine " << (c.engine ? Narrow(c.engine) : "none"));
    // Both names are written for each case, because a value from the case before would otherwise
    // still be in the workbook. A missing engine is written as -1.
    Name(L"solver_eng", c.engine ? c.engine : L"=-1");
    Name(L"solver_lin", c.lin ? c.lin : L"=0");
    // Starts with a text the dialog does not show, so that the empty text of reason 7 is known to
    // have been read from the control.
    std::wstring shown = L"?";
    EXPECT_EQ(RunTrial(c.reason, [&](DialogScript& s) { s.Then([&] { shown = ControlText(L"1141"); }); }, L"&Stop"),
              0);
    EXPECT_EQ(shown, c.text);
  }
}

TEST_F(SolveDialogs, TheButtonsAnswerEscapeIsIgnoredAndTheRunEndsOneHundredMillisecondsAfterTheClick) {
  const std::pair<const wchar_t*, int32_t> buttons[] = {{L"&Continue", 1}, {L"&Stop", 0}, {L"&Restart", 2}};
  for (const auto& [button, answer] : buttons) {
    SCOPED_TRACE(Narrow(button));
    bool openAfterEscape = false, hiddenAfterClick = false, runningAt99 = false;
    DialogScript script;
    script.Key(L"Escape");
    script.Then([&] { openAfterEscape = ::IsWindowVisible(sheet::UiDriver::ActiveDialog()) != FALSE; });
    HWND dialog = nullptr;
    // The handle is kept because the click hides the dialog, after which it need not be the active
    // one any more.
    script.Then([&] { dialog = sheet::UiDriver::ActiveDialog(); });
    script.Click(button);
    script.Then([&] {
      hiddenAfterClick = !::IsWindowVisible(dialog);
      // One millisecond short of the end: the next step can run only if the modal loop is still
      // alive, and it then adds the last millisecond. RunTrial is not used here because it moves
      // the clock by the full 100 at once.
      win32::AdvanceClock(99);
    });
    script.Then([&] {
      runningAt99 = true;  // the modal run still goes on
      win32::AdvanceClock(1);
    });
    EXPECT_EQ(trial(1), answer);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(hiddenAfterClick);
    EXPECT_TRUE(runningAt99);
  }
}

TEST_F(SolveDialogs, ScreenUpdatingIsOnWhileTheDialogIsOpenAndTheBeepFollowsSolverSho) {
  struct Case {
    const wchar_t* sho;
    int reason;
    int beeps;
  };
  // Only a plain pause (reason 1) with solver_sho at 1 is silent. The same pause with solver_sho
  // at 0 beeps, and so do reasons 3 and 6 although it is 1.
  const Case cases[] = {{L"=1", 1, 0}, {L"=0", 1, 1}, {L"=1", 3, 1}, {L"=1", 6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reason " << c.reason << " sho " << Narrow(c.sho));
    Name(L"solver_sho", c.sho);
    beeps = 0;
    // Switched off beforehand, so that 1 while the dialog is open shows that the display turned it
    // on, and 0 afterwards that it put the earlier state back.
    excel.App().screenUpdating = false;
    LONG updatingWhileOpen = 0;
    RunTrial(c.reason, [&](DialogScript& s) { s.Then([&] { updatingWhileOpen = excel.ScreenUpdating(); }); },
             L"&Continue");
    EXPECT_EQ(updatingWhileOpen, 1);
    EXPECT_EQ(excel.ScreenUpdating(), 0);
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(SolveDialogs, AShowRefMacroAnswersInsteadOfTheDialog) {
  std::vector<double> reasons;
  VARIANT answer;
  VariantInit(&answer);
  // Registered under the full text the display runs: the workbook's name in quotes.
  excel.Model().RegisterMacro(L"'" + excel.Book().name() + L"'!Watch", [&](std::span<const VARIANT> args, VARIANT& result) {
    VARIANT reason;
    VariantInit(&reason);
    // The reason is converted to a double before it is noted, so the check does not depend on the
    // number type the display passes.
    VariantChangeType(&reason, &args[0], 0, VT_R8);
    reasons.push_back(reason.dblVal);
    // The result gets a copy of its own, so whoever receives it can clear it while the test still
    // holds its answer.
    VariantCopy(&result, &answer);
  });
  auto number = [](double x) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = x;
    return v;
  };
  auto text = [](const wchar_t* t) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The string belongs to the returned VARIANT; the loop frees it by clearing each case's result
    // at its end.
    v.bstrVal = SysAllocString(t);
    return v;
  };
  struct Case {
    const char* name;
    VARIANT result;
    int32_t expected;
  };
  // A text counts if it converts to a number: "2" restarts, while "again" does not convert and
  // stops the solve.
  Case cases[] = {{"restart", number(2), 2}, {"go on", number(1), 1}, {"stop", number(0), 0},
                  {"a text stops", text(L"again"), 0}, {"a numeric text counts", text(L"2"), 2}};
  showRef(L"Watch");
  int reason = 1;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariantClear(&answer);
    VariantCopy(&answer, &c.result);
    reasons.clear();
    beeps = 0;
    EXPECT_EQ(trial(reason), c.expected);  // no dialog opens: no script is needed
    EXPECT_EQ(reasons, std::vector<double>{static_cast<double>(reason)});
    EXPECT_EQ(beeps, 0);
    // Moves on to another reason for each case, so the five cases pass 1 to 5. Reason 3 beeps when
    // the dialog is shown, so the count of 0 also shows that a macro answers without a beep.
    reason = reason % 6 + 1;
    VariantClear(&c.result);
  }
  VariantClear(&answer);
  EXPECT_TRUE(boxes.empty());

  // A macro the workbook does not hold: the spreadsheet's text in the add-in's box, and stop.
  showRef(L"Missing");
  EXPECT_EQ(trial(1), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"Missing"), std::wstring::npos) << Narrow(boxes[0]);
}

// ----- Save Scenario -----

class SaveScenario : public SolveDialogs {
 protected:
  void SetUp() override {
    SolveDialogs::SetUp();
    // Each value tells which cell it came from: A5 holds 5 and B5 holds 105. Forty rows reach past
    // the 33 cells of the largest range used below.
    for (int row = 1; row <= 40; ++row) {
      excel.SetCellNumber(L"Sheet1", L"A" + std::to_wstring(row), row);
      excel.SetCellNumber(L"Sheet1", L"B" + std::to_wstring(row), 100 + row);
    }
    Name(L"solver_opt", L"=Sheet1!$C$1");
    Name(L"solver_typ", L"=1");
    Name(L"solver_num", L"=0");
  }
  // Save Scenario from Solver Results under `name`; the boxes it showed.
  std::vector<std::wstring> SaveFromResults(const std::wstring& name) {
    // Cleared so that the returned boxes belong to this save alone; callers compare the whole
    // list.
    boxes.clear();
    RunResults(SolveDlgResults{}, [&](DialogScript& s) {
      // 1130 opens Save Scenario over Solver Results and 1184 is its name field, so the first OK
      // below answers the inner dialog and the last one closes Solver Results.
      s.Click(L"1130");
      s.Type(L"1184", name);
      s.Click(L"OK");
      s.Then([&] {
        // Refused: the Save Scenario dialog is still in front and is cancelled.
        if (!boxes.empty()) {
          // Whether the name was refused is known only while the script plays, so Cancel is
          // clicked directly from this step instead of being queued with the others.
          EXPECT_TRUE(s.driver.Click(DialogScript::Find(L"Cancel"), nullptr));
        }
      });
      s.Click(L"OK");
    });
    return boxes;
  }
  // The pointer leads into the sheet's own list, so read what is needed from it before another
  // scenario is added. Null means that no scenario has this name.
  const sheet::Scenario* Find(const std::wstring& name) {
    for (const sheet::Scenario& s : excel.CoreSheet(L"Sheet1").scenarios())
      if (s.name == name) return &s;
    return nullptr;
  }
};

TEST_F(SaveScenario, MoreThan32VariableCellsInAllBlocksAreRefused) {
  struct Case {
    const wchar_t* adj;
    bool saved;
  };
  // The limit counts the cells of all blocks together: 20 + 12 = 32 is saved and 20 + 13 = 33 is
  // refused, though neither block is too large alone.
  const Case cases[] = {
      {L"=Sheet1!$A$1:$A$32", true},
      {L"=Sheet1!$A$1:$A$33", false},
      {L"=Sheet1!$A$1:$A$20,Sheet1!$B$1:$B$12", true},
      {L"=Sheet1!$A$1:$A$20,Sheet1!$B$1:$B$13", false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.adj));
    Name(L"solver_adj", c.adj);
    // A fresh name for each case, so that a refusal can come only from the number of cells.
    const std::wstring name = L"case" + std::to_wstring(++k);
    const std::vector<std::wstring> told = SaveFromResults(name);
    if (c.saved) {
      EXPECT_TRUE(told.empty());
      EXPECT_NE(Find(name), nullptr);
    } else {
      EXPECT_EQ(told, std::vector<std::wstring>{
                          L"Too many adjustable cells. A scenario can have no more than 32 adjustable cells."});
      EXPECT_EQ(Find(name), nullptr);
    }
  }
}

TEST_F(SaveScenario, ItHoldsTheCurrentValuesAndAnEmptyOrRepeatedNameIsRefused) {
  // Two blocks, one of them a single cell: A1 to A3 hold 1, 2 and 3, and B2 holds 102.
  Name(L"solver_adj", L"=Sheet1!$A$1:$A$3,Sheet1!$B$2");
  EXPECT_EQ(SaveFromResults(L""), std::vector<std::wstring>{L"Scenario Name cannot be empty."});
  EXPECT_TRUE(excel.CoreSheet(L"Sheet1").scenarios().empty());
  EXPECT_TRUE(SaveFromResults(L"best").empty());
  const sheet::Scenario* best = Find(L"best");
  ASSERT_NE(best, nullptr);
  std::vector<double> values;
  for (const sheet::Value& v : best->values) values.push_back(v.number());
  // Sorted because the test asks which values are stored, not in which order the blocks are read.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 102}));
  EXPECT_EQ(SaveFromResults(L"best"), std::vector<std::wstring>{L"Scenario Name must be unique."});
  // The refused repeat must neither add a second scenario nor remove the first.
  EXPECT_EQ(excel.CoreSheet(L"Sheet1").scenarios().size(), 1u);
}

TEST_F(SaveScenario, FromTheTrialDialogWhichComesBackAfterwards) {
  Name(L"solver_adj", L"=Sheet1!$B$1:$B$2");
  bool backInFront = false;
  const int32_t answer = RunTrial(1, [&](DialogScript& s) {
    s.Click(L"&Save Scenario");
    s.Type(L"1184", L"trial point");
    s.Click(L"OK");
    s.Then([&] {
      wchar_t title[64] = {};
      ::GetWindowTextW(sheet::UiDriver::ActiveDialog(), title, 64);
      // The title tells the trial dialog from Save Scenario, and the visibility check rules out
      // that it is active but still hidden. This runs before the click that RunTrial adds.
      backInFront = std::wstring(title) == L"Show Trial Solution" &&
                    ::IsWindowVisible(sheet::UiDriver::ActiveDialog());
    });
  }, L"&Continue");
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(backInFront);
  const sheet::Scenario* saved = Find(L"trial point");
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->values.size(), 2u);
  // The sum, 203, does not depend on the order in which the two cells are stored.
  EXPECT_EQ(saved->values[0].number() + saved->values[1].number(), 101 + 102);
}

TEST_F(SaveScenario, FromTheResultsOfAMacroSolveTheCellsComeFromTheActiveSheetsNames) {
  Name(L"solver_adj", L"=Sheet1!$A$4:$A$5");
  DialogScript script;
  script.Click(L"1130");
  script.Type(L"1184", L"by macro");
  script.Click(L"OK");
  script.Click(L"OK");
  // No reports are asked for, so the run writes nothing. The first OK in the script saves the
  // scenario and the second finishes Solver Results, which answers 0.
  EXPECT_EQ(finishDialog(L""), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.empty());
  const sheet::Scenario* saved = Find(L"by macro");
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->values.size(), 2u);
  EXPECT_EQ(saved->values[0].number() + saved->values[1].number(), 4 + 5);
}

}  // namespace
