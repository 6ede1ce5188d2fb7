// Options by code with the defaults of each read site, and progress with its limits and pauses.
#include <win32/testing.h>

#include "sheet/capi/host.h"

#include "solve/model_fixture.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"

namespace solvetest {
namespace {

TEST_F(ModelTest, IntegerLimitsWithTheirDefaults) {
  const int defaults[] = {1000, 1000, 8000, 1000, 0, 30, 0, 20, 1, 20, 1};
  for (int code = 0; code < 11; ++code) EXPECT_EQ(engine().IntLimit(code), defaults[code]) << "code " << code;
  EXPECT_EQ(engine().IntLimit(11), 0) << "unknown code";
  wb.Name(L"solver_tim", L"=99.9");
  EXPECT_EQ(engine().IntLimit(1), 99) << "truncated toward zero";
  wb.Name(L"solver_itr", L"=\"many\"");
  EXPECT_EQ(engine().IntLimit(0), 1000) << "text that is not a number gives the default";
}

TEST_F(ModelTest, RealOptionsWithTheirDefaults) {
  const double defaults[] = {1e-8, 0, 1e-5, 0.075, 0.5, 1e-4, 1e-6, 1e-5, 2e30, 1e-6, 0.001, 0.001};
  for (int code = 0; code < 12; ++code) {
    double value = -1;
    EXPECT_EQ(engine().DoubleOption(code, value), 1);
    EXPECT_EQ(value, defaults[code]) << "code " << code;
  }
  double value = -1;
  EXPECT_EQ(engine().DoubleOption(12, value), 0);
  EXPECT_EQ(value, 1e-8);
  wb.Name(L"solver_pre", L"=0.001");
  engine().DoubleOption(0, value);
  EXPECT_EQ(value, 0.001);
}

TEST_F(ModelTest, EngineIndexFromTheEngineOption) {
  struct Case {
    const wchar_t* eng;
    const wchar_t* lin;
    int index;
  };
  const Case cases[] = {{L"=0", L"=1", 1}, {L"=0", L"=2", 0}, {L"=1", L"=1", 0},
                        {L"=2", L"=2", 1}, {L"=3", L"=2", 2}, {L"=7", L"=2", 6}};
  for (const Case& c : cases) {
    wb.Name(L"solver_eng", c.eng);
    wb.Name(L"solver_lin", c.lin);
    EXPECT_EQ(engine().EngineIndex(), c.index) << "eng " << std::string(c.eng, c.eng + 3);
  }
}

TEST_F(ModelTest, FeatureBitsWithTheirPerSiteDefaults) {
  // Without any option: rbv, ars, met and lpt default to the value that sets their bit, loc to 0.
  EXPECT_EQ(engine().Features(), 0x400 | 0x1000 | 0x4000 | 0x400000 | 0x300);
  wb.Name(L"solver_lin", L"=1");
  wb.Name(L"solver_msl", L"=1");
  wb.Name(L"solver_loc", L"=1");
  wb.Name(L"solver_met", L"=1");
  EXPECT_EQ(engine().Features(), 0x1 | 0x40 | 0x400 | 0x1000 | 0x400000);
}

TEST_F(ModelTest, IntegerInformationCodes) {
  EXPECT_EQ(engine().IntInfo(15), 1) << "rep defaults to 2";
  wb.Name(L"solver_rep", L"=1");
  EXPECT_EQ(engine().IntInfo(15), 0);
  EXPECT_EQ(engine().IntInfo(49), 2147483647);
  wb.Name(L"solver_nso", L"=0");
  EXPECT_EQ(engine().IntInfo(49), 2147483647);
  wb.Name(L"solver_dia", L"=3");
  EXPECT_EQ(engine().IntInfo(24), 2);
  wb.Name(L"solver_sel", L"=1");
  EXPECT_EQ(engine().IntInfo(25), 4);
  EXPECT_EQ(engine().IntInfo(43), 2);
  EXPECT_EQ(engine().IntInfo(99), 0);
  EXPECT_EQ(engine().NamedInt("solver_sep", 7), 7) << "a missing name gives the default";
  wb.Name(L"solver_sep", L"=3");
  EXPECT_EQ(engine().NamedInt("solver_sep", 7), 3);
}

TEST_F(ModelTest, EngineSlotItems) {
  engine().SetEngineSlot(1, 0x4014, 0x2000022, 200, 8192);
  EXPECT_EQ(engine().EngineInfo(1, 3), 200);
  EXPECT_EQ(engine().EngineInfo(1, 4), 8192);
  EXPECT_EQ(engine().EngineInfo(1, 8), 2) << "capability nibble 0";
  EXPECT_EQ(engine().EngineInfo(1, 9), 2) << "capability nibble 1";
  EXPECT_EQ(engine().EngineInfo(1, 14), 0x4);
  EXPECT_EQ(engine().EngineInfo(1, 15), 0x10);
  EXPECT_EQ(engine().EngineInfo(1, 16), 0);
  EXPECT_EQ(engine().EngineInfo(1, 24), 0);
  EXPECT_EQ(engine().EngineInfo(25, 3), 0) << "no slot";
}

class ProgressTest : public ModelTest {
 protected:
  void TearDown() override {
    engine().End();
    win32::UseRealClock();
  }
};

TEST_F(ProgressTest, IterationLimitPausesAtTheFifthAndStopAnswersTwo) {
  wb.Name(L"solver_itr", L"=5");
  engine().SetPauseAnswer(0);  // Stop
  ASSERT_EQ(engine().Setup(), 1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(engine().Progress(0x8, i), 0) << i;
  EXPECT_EQ(engine().Progress(0x8, 5), 2);
  EXPECT_EQ(engine().PauseLog().count, 1);
  EXPECT_EQ(engine().PauseLog().lastReason, 3);
  EXPECT_EQ(engine().Progress(0x8, 6), 2) << "the stop code stands";
}

TEST_F(ProgressTest, ContinueDisarmsTheIterationLimit) {
  wb.Name(L"solver_itr", L"=5");
  engine().SetPauseAnswer(1);  // Continue
  ASSERT_EQ(engine().Setup(), 1);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(engine().Progress(0x8, i), 0) << i;
  EXPECT_EQ(engine().PauseLog().count, 1);
}

TEST_F(ProgressTest, TheSameIterationNumberCountsOnce) {
  wb.Name(L"solver_itr", L"=2");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x8, 1), 0);
  EXPECT_EQ(engine().Progress(0x8, 1), 0);
  EXPECT_EQ(engine().Progress(0x8, 2), 2);
}

TEST_F(ProgressTest, WithoutThePauseServiceALimitStops) {
  wb.Name(L"solver_itr", L"=1");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x8, 1), 2) << "a headless run never waits";
}

TEST_F(ProgressTest, PollReportsALimitWithoutShowingAnything) {
  wb.Name(L"solver_itr", L"=1");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x40), 0);
  EXPECT_EQ(engine().Progress(0x8 | 0x40, 1), 1);
  EXPECT_EQ(engine().PauseLog().count, 0);
}

TEST_F(ProgressTest, TimeLimitPausesWithReasonTwoAndAnswersFour) {
  win32::UseDrivenClock(10'000);
  wb.Name(L"solver_tim", L"=2");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x1), 0);
  win32::AdvanceClock(2500);
  EXPECT_EQ(engine().Progress(0x1), 4);
  EXPECT_EQ(engine().PauseLog().lastReason, 2);
}

TEST_F(ProgressTest, AWrappingTickCountIsNotASpentTimeLimit) {
  win32::UseDrivenClock(0xFFFFFFFFull - 500);
  wb.Name(L"solver_tim", L"=10");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  win32::AdvanceClock(1500);  // the tick count wraps past zero
  EXPECT_EQ(engine().Progress(0x1), 0);
  EXPECT_EQ(engine().PauseLog().count, 0);
}

TEST_F(ProgressTest, SubproblemLimitAnswersFiveAndCountsStatistics) {
  wb.Name(L"solver_nod", L"=3");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x10, 0), 0);
  EXPECT_EQ(engine().Progress(0x10 | 0x200, 1, 12.5), 0);
  EXPECT_EQ(engine().Progress(0x10, 1), 5);
  EXPECT_EQ(engine().PauseLog().lastReason, 4);
}

TEST_F(ProgressTest, SolutionLimitAnswersSix) {
  wb.Name(L"solver_mip", L"=2");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x10, 1), 0);
  EXPECT_EQ(engine().Progress(0x10, 2), 6);
  EXPECT_EQ(engine().PauseLog().lastReason, 5);
}

TEST_F(ProgressTest, RestartAnswersOneUntilResumed) {
  wb.Name(L"solver_itr", L"=1");
  engine().SetPauseAnswer(2);  // Restart
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x8, 1), 1);
  EXPECT_EQ(engine().Progress(0x8, 2), 1);
  EXPECT_EQ(engine().Progress(0x100), 1) << "resume answers 1 and clears the restart";
  EXPECT_EQ(engine().Progress(0x1), 0);
}

TEST_F(ProgressTest, SuspendedCallsAnswerZeroAndShowNothing) {
  wb.Name(L"solver_itr", L"=1");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x80), 0);
  EXPECT_EQ(engine().Progress(0x8, 1), 0);
  EXPECT_EQ(engine().PauseLog().count, 0);
  EXPECT_EQ(engine().Progress(0x100), 2) << "resumed: the iteration pause comes";
}

TEST_F(ProgressTest, ShowIterationsPausesWithReasonOne) {
  wb.Name(L"solver_sho", L"=1");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x1), 3);
  EXPECT_EQ(engine().PauseLog().lastReason, 1);
}

TEST_F(ProgressTest, TheBreakKeyPausesWithReasonOne) {
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  sheet::capi::PressBreakKey(wb.app());
  EXPECT_EQ(engine().Progress(0x8, 1), 3);
  EXPECT_FALSE(sheet::capi::BreakPending(wb.app())) << "the poll clears the break";
}

int g_breakPolls = 0;
bool CountBreakPolls() {
  ++g_breakPolls;
  return false;
}

// Bare iteration reports ask for the break key at the first and then every eighth one (asking
// costs more than the rest of such a report); a press in between waits and is answered within
// eight of them. Every other report asks at once.
TEST_F(ProgressTest, APressBetweenIterationReportsIsAnsweredWithinEight) {
  struct Case {
    const char* what;
    int flags;
    int within;  // reports until the press is answered, at most
    int answer;
  };
  const Case cases[] = {
      {"iteration reports", 0x8, 8, 3},
      {"subproblem reports", 0x10, 1, 3},
      {"polls", 0x40, 1, 1},
  };
  engine().SetPauseAnswer(0);
  for (const Case& c : cases) {
    ASSERT_EQ(engine().Setup(), 1) << c.what;
    EXPECT_EQ(engine().Progress(0x8, 1), 0) << c.what << ": nothing pressed yet";
    sheet::capi::PressBreakKey(wb.app());
    int reports = 0, answer = 0;
    while (answer == 0 && reports < 20) answer = engine().Progress(c.flags, 2 + reports++);
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_LE(reports, c.within) << c.what;
    EXPECT_FALSE(sheet::capi::BreakPending(wb.app())) << c.what;
  }
  // What the spreadsheet is asked: 80 iteration reports ask 10 times, 80 subproblem reports 80.
  sheet::capi::SetBreakKeyPoll(wb.app(), &CountBreakPolls);
  for (const auto& [flags, polls] : {std::pair{0x8, 10}, std::pair{0x10, 80}}) {
    ASSERT_EQ(engine().Setup(), 1);
    g_breakPolls = 0;
    for (int k = 1; k <= 80; ++k) ASSERT_EQ(engine().Progress(flags, k), 0) << flags;
    EXPECT_EQ(g_breakPolls, polls) << flags;
  }
  sheet::capi::SetBreakKeyPoll(wb.app(), nullptr);
}

// A program's iteration callback that answers Stop with the not-handled word left set stops the
// run as the break key with a Stop at its pause does (answer 3, the user's stop), without a pause.
class ProgramAnswer final : public UserIterationCallback {
 public:
  int32_t answer = 0;
  int32_t Call(int32_t, int32_t, double, int32_t*) override { return answer; }
};

// Time spent in a program's iteration callback, like time in a pause, is not counted against the
// time limit; time between reports is.
class SlowProgram final : public UserIterationCallback {
 public:
  int32_t Call(int32_t, int32_t, double, int32_t*) override {
    win32::AdvanceClock(5000);
    return 0;
  }
};

TEST_F(ProgressTest, TimeInAProgramsCallbackIsNotCounted) {
  win32::UseDrivenClock(10'000);
  wb.Name(L"solver_tim", L"=2");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  SlowProgram program;
  engine().Context()->iterationCallback = &program;
  EXPECT_EQ(engine().Progress(0x8, 1), 0);
  EXPECT_EQ(engine().Progress(0x8, 2), 0) << "ten seconds in the program, none counted";
  engine().Context()->iterationCallback = nullptr;
  win32::AdvanceClock(1500);
  EXPECT_EQ(engine().Progress(0x8, 3), 0);
  win32::AdvanceClock(1000);
  EXPECT_EQ(engine().Progress(0x8, 4), 4) << "two and a half seconds between reports";
  EXPECT_EQ(engine().PauseLog().lastReason, 2);
}

TEST_F(ProgressTest, AProgramsStopAnswersAsTheUsersStop) {
  ProgramAnswer program;
  engine().SetPauseAnswer(1);  // a pause would continue: the stop is the program's own
  ASSERT_EQ(engine().Setup(), 1);
  engine().Context()->iterationCallback = &program;
  EXPECT_EQ(engine().Progress(0x8, 1), 0) << "continue";
  program.answer = 1;
  EXPECT_EQ(engine().Progress(0x8, 2), 0) << "evaluate is no stop";
  program.answer = kUserStopAnswer;
  EXPECT_EQ(engine().Progress(0x8, 3), 3);
  program.answer = 0;
  EXPECT_EQ(engine().Progress(0x8, 4), 3) << "the stop stands";
  EXPECT_EQ(engine().Progress(0x40), 3) << "and a poll answers it";
  EXPECT_EQ(engine().PauseLog().count, 0);
  engine().Context()->iterationCallback = nullptr;
}

TEST_F(ProgressTest, TheTrialLineShowsSubproblemAndIncumbent) {
  ASSERT_EQ(engine().Setup(), 1);
  engine().Progress(0x10 | 0x200, 1, 12.5);
  const std::wstring line = engine().StatusLine();
  EXPECT_EQ(line.rfind(L"Incumbent: 12.5  Subproblem: 1  Trial Solution: 0", 0), 0u) << std::string(line.begin(), line.end());
}

TEST_F(ProgressTest, TheTrialLineWritesValuesInTheObjectiveCellsFormat) {
  win32::UseDrivenClock(10'000);
  wb.sheet().SetNumberFormat(sheet::Area::Cell(0, 3), L"$#,##0.00");  // D1, the objective
  ASSERT_EQ(engine().Setup(), 1);
  engine().Progress(0x10 | 0x200, 1, 250);
  std::wstring line = engine().StatusLine();
  EXPECT_EQ(line.rfind(L"Incumbent: $250.00  Subproblem: 1  Trial Solution: 0  Set Cell: $250.00", 0), 0u)
      << std::string(line.begin(), line.end());
  // With the cell-value flag the objective cell itself, as it displays its value (D1 = 1 + 2*2 + 0).
  win32::AdvanceClock(kTrialRefreshMs);
  engine().Progress(0x10 | 0x20, 2, 250);
  line = engine().StatusLine();
  EXPECT_NE(line.find(L"Set Cell: $5.00"), std::wstring::npos) << std::string(line.begin(), line.end());
}

TEST(StatusRefresh, DueAfterTheIntervalEvenAcrossAWrappingTickCount) {
  struct Case {
    bool shownBefore;
    DWORD last, now;
    bool due;
  };
  const Case cases[] = {
      {false, 0, 0, true},                    // the first line of a problem is always drawn
      {true, 1000, 1000, false},              // just drawn
      {true, 1000, 1249, false},              // one tick short
      {true, 1000, 1250, true},               // the interval has passed
      {true, 0xFFFFFFF0u, 0x10, false},       // 32 ms across the wrap
      {true, 0xFFFFFFF0u, 0xF0, true},        // 256 ms across the wrap
  };
  for (const Case& c : cases)
    EXPECT_EQ(RefreshDue(c.shownBefore, c.last, c.now, kTrialRefreshMs), c.due) << c.last << " -> " << c.now;
}

// On a driven clock: the first trial line is drawn at once, later ones at most every quarter
// second, each time with what the last counted call asked for.
TEST_F(ProgressTest, TheTrialLineIsRedrawnAtMostEveryQuarterSecondWithTheLatestCounts) {
  win32::UseDrivenClock(10'000);
  ASSERT_EQ(engine().Setup(), 1);
  engine().Progress(0x10 | 0x200, 1, 12.5);
  EXPECT_EQ(engine().StatusLine().rfind(L"Incumbent: 12.5  Subproblem: 1  ", 0), 0u);
  engine().Progress(0x10 | 0x200, 2, 11.0);
  win32::AdvanceClock(kTrialRefreshMs - 1);
  engine().Progress(0x10 | 0x200, 2, 10.5);
  std::wstring line = engine().StatusLine();
  EXPECT_EQ(line.rfind(L"Incumbent: 12.5  Subproblem: 1  ", 0), 0u) << std::string(line.begin(), line.end());
  win32::AdvanceClock(1);
  engine().Progress(0x10 | 0x200, 3, 10.0);
  line = engine().StatusLine();
  EXPECT_EQ(line.rfind(L"Incumbent: 10  Subproblem: 4  ", 0), 0u) << std::string(line.begin(), line.end());
}

// A pause explains the point it stops at: the line left undrawn by the refresh interval is drawn
// before the pause's dialog.
TEST_F(ProgressTest, APauseShowsTheLineOfThePointItStopsAt) {
  win32::UseDrivenClock(10'000);
  wb.Name(L"solver_nod", L"=3");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x10, 0), 0);
  EXPECT_EQ(engine().Progress(0x10 | 0x200, 1, 7), 0);
  EXPECT_EQ(engine().StatusLine().rfind(L"Subproblem: 1  ", 0), 0u) << "the second line waits for its time";
  EXPECT_EQ(engine().Progress(0x10 | 0x200, 1, 6), 5);
  EXPECT_EQ(engine().PauseLog().count, 1);
  const std::wstring line = engine().StatusLine();
  EXPECT_EQ(line.rfind(L"Incumbent: 6  Subproblem: 3  ", 0), 0u) << std::string(line.begin(), line.end());
}

// A spreadsheet that hides its status bar (xlhost --quiet) gets no line at all, so nothing is
// formatted for it; the progress itself counts and stops as always.
TEST_F(ProgressTest, AHiddenStatusBarGetsNoLines) {
  wb.app().displayStatusBar = false;
  wb.Name(L"solver_nod", L"=2");
  engine().SetPauseAnswer(0);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Progress(0x2, 5), 0);
  EXPECT_EQ(engine().Progress(0x10 | 0x200, 1, 12.5), 0);
  EXPECT_EQ(engine().Progress(0x10, 1), 5);
  EXPECT_EQ(wb.app().statusBar, L"");
  EXPECT_EQ(engine().StatusLine().find(L"Subproblem"), std::wstring::npos);
}

// The objective cell's number format is read once per problem.
TEST_F(ProgressTest, TheObjectivesFormatIsReadOncePerProblem) {
  win32::UseDrivenClock(10'000);
  wb.sheet().SetNumberFormat(sheet::Area::Cell(0, 3), L"0.00");
  ASSERT_EQ(engine().Setup(), 1);
  engine().Progress(0x10, 0, 2);
  EXPECT_NE(engine().StatusLine().find(L"Set Cell: 2.00"), std::wstring::npos);
  wb.sheet().SetNumberFormat(sheet::Area::Cell(0, 3), L"0.0");
  win32::AdvanceClock(kTrialRefreshMs);
  engine().Progress(0x10, 0, 3);
  EXPECT_NE(engine().StatusLine().find(L"Set Cell: 3.00"), std::wstring::npos);
  engine().End();
  ASSERT_EQ(engine().Setup(), 1);
  engine().Progress(0x10, 0, 4);
  const std::wstring line = engine().StatusLine();
  EXPECT_TRUE(line.ends_with(L"Set Cell: 4.0")) << "a new problem reads it again: " << std::string(line.begin(), line.end());
}

}  // namespace
}  // namespace solvetest
