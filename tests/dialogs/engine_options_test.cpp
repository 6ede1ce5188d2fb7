// The engine options dialogs, played in a module built like the add-in with the built-in engines
// and two engines registered for the test: what a sheet without option names shows, what OK
// records and writes, Cancel, reopening, reset defaults, the parameter visitor's rules, refused
// values and the Problem page.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include <sheet/host_windows.h>
#include <sheet/macro_runner.h>
#include <sheet/object_model.h>
#include <sheet/xll.h>
#include <sheet/workbook.h>
#include <win32/testing.h>

#include "options_fixture.h"
#include "solve/engine_list.h"
#include "support/dialog_script.h"
#include "support/live_excel.h"

namespace {

using testsupport::DialogScript;

// These names are the keys by which the module's functions find an engine's dialog, in this file
// and in the tables below.
const wchar_t kGrg[] = L"Norquil.DLL";
const wchar_t kLp[] = L"Halvet.DLL";
const wchar_t kEvo[] = L"Tembrow.DLL";
const wchar_t kInt[] = L"Ospreel.DLL";
const wchar_t kSocp[] = L"Culvane.DLL";

using optdlg::Narrow;

class EngineOptions : public optdlg::OptionsModuleTest {
 protected:
  void SetUp() override {
    optdlg::OptionsModuleTest::SetUp();
    // The tests address all five engines by name, so a failed registration stops here instead of
    // showing up as odd failures later.
    ASSERT_EQ(engines, 5);
    dialog = Proc<optdlg::DialogProc>("OptDlg_Dialog");
    show = Proc<optdlg::ShowProc>("OptDlg_Show");
    suppress = Proc<optdlg::SuppressProc>("OptDlg_Suppress");
    visit = Proc<optdlg::VisitProc>("OptDlg_Visit");
    member = Proc<optdlg::MemberProc>("OptDlg_Member");
  }

  // The dialog objects belong to the module and keep their members from call to call, whether or
  // not a window is open. A test that changes a stored name therefore calls ReloadOptions before
  // it looks at a member.
  CEngineOptionsDialog& Dialog(const wchar_t* file) {
    CEngineOptionsDialog* d = dialog(file);
    EXPECT_NE(d, nullptr);
    return *d;
  }
  // Reads a field by its index in the dialog's field list, without a window. A check box comes
  // back as "0" or "1" and a radio group as one digit per button, so "0010" is the third of four
  // and "0000" means none is selected.
  std::wstring Member(const wchar_t* file, int field) {
    wchar_t out[128] = {};
    EXPECT_EQ(member(file, field, out, 128), 1) << field;
    return out;
  }
  // The list grows over a whole test, so later counts include the lines recorded by earlier steps.
  std::vector<std::wstring> Recorded() { return excel.Model().RecordedMacros(); }
  static std::wstring Text(const std::wstring& control) { return ControlText(control); }

  optdlg::DialogProc dialog = nullptr;
  optdlg::ShowProc show = nullptr;
  optdlg::SuppressProc suppress = nullptr;
  optdlg::VisitProc visit = nullptr;
  optdlg::MemberProc member = nullptr;
};

// What each dialog shows on a sheet without option names: (engine, control, text or check state).
TEST_F(EngineOptions, ASheetWithoutOptionNamesShowsTheLoadDefaults) {
  struct Shown {
    const wchar_t* control;
    const wchar_t* text;  // null: a button, checked when `on`
    bool on = false;
  };
  struct Case {
    const wchar_t* file;
    std::vector<Shown> shown;
  };
  // Controls are found by id or by caption. An empty text is a value in its own right here: no
  // seed in 1081 and no cutoff in 1092, unlike a shown 0.
  const Case cases[] = {
      {kGrg,
       {{L"1075", L"1000"}, {L"1076", L"1000"}, {L"1077", L"1e-08"}, {L"1078", L"1e-05"}, {L"1079", L"0"},
        {L"1081", L""}, {L"1070", nullptr, true}, {L"1014", nullptr, true}, {L"1108", nullptr, true},
        {L"1018", nullptr, true}, {L"1091", L"8000"}, {L"1085", L"1000"}, {L"1086", L"0"}, {L"1092", L""},
        {L"1088", nullptr, false}}},
      {kLp,
       {{L"1075", L"1000"}, {L"1076", L"1000"}, {L"1105", L"1e-07"}, {L"1106", L"1e-07"}, {L"1107", nullptr, true},
        {L"1108", nullptr, true}, {L"1091", L"8000"}, {L"1110", L"1000"}, {L"1086", L"0"}, {L"1092", L""},
        {L"1111", L"-1"}, {L"1112", L"10"}, {L"Use Strong Branching", nullptr, false}, {L"Probing", nullptr, false},
        {L"Special Ordered Sets", nullptr, false}}},
      {kEvo,
       {{L"1075", L"1000"}, {L"1076", L"1000"}, {L"1077", L"1e-08"}, {L"1078", L"1e-05"}, {L"1079", L"0"},
        {L"1080", L"0.075"}, {L"1081", L""}, {L"1070", nullptr, true}, {L"1056", nullptr, true},
        {L"1071", nullptr, false}, {L"1084", L"8000"}, {L"1085", L"1000"}, {L"1086", L"0"}, {L"1087", L"30"}}},
      {kInt,
       {{L"1075", L"100"}, {L"1094", L"0.001"}, {L"1095", L"5"}, {L"1087", L"30"}, {L"1097", nullptr, false},
        {L"1099", nullptr, true}, {L"1195", L"M&ax Integer solutions:"}}},
      {kSocp,
       {{L"1075", L"100"}, {L"1132", L"1000"}, {L"1133", L"1e-06"}, {L"1135", L"1e-06"}, {L"1134", L"0.99"},
        {L"1140", nullptr, true}, {L"10000", nullptr, false}, {L"1138", L"1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    DialogScript script;
    // Nothing runs yet: the steps are queued and played while show has the dialog open.
    script.Then([&] {
      for (const Shown& s : c.shown) {
        if (s.text) EXPECT_EQ(Text(s.control), s.text) << Narrow(s.control);
        else EXPECT_EQ(Checked(s.control), s.on) << Narrow(s.control);
      }
    });
    script.Click(L"Cancel");
    EXPECT_EQ(show(c.file), IDCANCEL);
  }
  // Opening a dialog must not store the defaults it shows, or a mere look at the options would
  // change the workbook.
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(Recorded().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineOptions, OkRecordsTheMacroLinesAndWritesTheNamesCancelChangesNothing) {
  // Cancel after changes: nothing written, nothing recorded, and the next showing reloads.
  {
    DialogScript script;
    // The typed 55 must also be gone from the members, since the second showing below is expected
    // to record the stored or default values for what it does not touch.
    script.Type(L"1075", L"55");
    script.Click(L"Cancel");
    EXPECT_EQ(show(kGrg), IDCANCEL);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(Recorded().empty());
  }
  DialogScript script;
  // The backspace leaves the field empty. That one state has two encodings: the macro line says
  // MaxTime:=0, while the name stores 2147483647.
  script.Type(L"1075", L"\b");       // Max Time emptied: no limit
  // Zero and empty differ for the seed: 0 is recorded and stored, whereas an empty field is left
  // out and its name removed.
  script.Type(L"1081", L"0");        // a random seed of 0 is a seed
  script.Type(L"1077", L"0.1234567890123");
  // Button captions stand for codes: Quadratic and Central are the second buttons of their groups
  // and are recorded and stored as 2.
  script.Click(L"Quadratic");
  script.Click(L"Central");
  // The cutoff edit 1092 is on this page, so the tab has to be opened before the script types into
  // it.
  script.Tab(L"Integer");
  script.Type(L"1092", L"-2.5");
  script.Click(L"OK");
  EXPECT_EQ(show(kGrg), IDOK);
  // Options left alone are recorded too, with the values the dialog loaded, so the lines describe
  // the full setting and not just the changes. The text is compared literally, including where one
  // call ends and the next begins.
  const std::vector<std::wstring> expected = {
      L"SolverGRGOptions MaxTime:=0, Iterations:=1000, Precision:=0.1234567890123, Convergence:=1e-05, "
      L"PopulationSize:=0, StepThru:=FALSE",
      L"SolverGRGOptions RandomSeed:=0, Scaling:=FALSE, AssumeNonNeg:=FALSE, BypassReports:=FALSE, "
      L"RecognizeLinear:=FALSE, MultiStart:=FALSE",
      L"SolverGRGOptions TopoSearch:=FALSE, RequireBounds:=TRUE, Estimates:=2, Derivatives:=2, SearchOption:=1",
      L"SolverIntOptions MaxSubproblems:=8000, MaxIntegerSols:=1000, IntTolerance:=0, IntCutoff:=-2.5, "
      L"SolveWithout:=FALSE",
  };
  EXPECT_EQ(Recorded(), expected);
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_tim"), L"=2147483647");
  EXPECT_EQ(names.at(L"solver_rsd"), L"=0");
  EXPECT_EQ(names.at(L"solver_pre"), L"=0.1234567890123");
  EXPECT_EQ(names.at(L"solver_est"), L"=2");
  EXPECT_EQ(names.at(L"solver_drv"), L"=2");
  // The search option was not touched, yet its name is written: OK stores the fields of the dialog
  // whether or not they changed.
  EXPECT_EQ(names.at(L"solver_nwt"), L"=1");
  EXPECT_EQ(names.at(L"solver_kiv"), L"=-2.5");
  EXPECT_EQ(names.at(L"solver_rbv"), L"=1");
  EXPECT_EQ(names.count(L"coin_strong"), 0u);  // the GRG dialog writes no LP option
  // Reopening shows what is stored: an empty Max Time, the seed 0, the cutoff.
  DialogScript again;
  // The stored 2147483647 must turn back into an empty field, or the user would see the number
  // that stands for no limit.
  again.Then([&] {
    EXPECT_EQ(Text(L"1075"), L"");
    EXPECT_EQ(Text(L"1081"), L"0");
    EXPECT_EQ(Text(L"1092"), L"-2.5");
    EXPECT_TRUE(Checked(L"Quadratic"));
  });
  again.Click(L"Cancel");
  show(kGrg);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineOptions, AnEmptySeedIsLeftOutAndRemovesTheName) {
  // A stored seed is needed first: the point is that OK deletes an existing name, not merely that
  // it writes none.
  Name(L"solver_rsd", L"=42");
  DialogScript script;
  script.Then([&] { EXPECT_EQ(Text(L"1081"), L"42"); });
  script.Type(L"1081", L"\b");
  script.Click(L"OK");
  EXPECT_EQ(show(kEvo), IDOK);
  EXPECT_EQ(Names().count(L"solver_rsd"), 0u);
  const auto recorded = Recorded();
  ASSERT_EQ(recorded.size(), 3u);
  // The spacing after the commas is uneven in this command and is part of the expected text, so it
  // must not be tidied here alone.
  EXPECT_EQ(recorded[1], L"SolverEVOptions RequireBounds:=TRUE, StepThru:=FALSE, Scaling:=FALSE, AssumeNonNeg:=FALSE,"
                         L"BypassReports:=FALSE,LocalSearch:=4,FixNonSmooth:=FALSE");
  EXPECT_EQ(recorded[2], L"SolverLimOptions MaxSubproblems:=8000, MaxFeasibleSols:=1000, Tolerance:=0, "
                         L"MaxTimeNoImp:=30,SolveWithout:=FALSE");
  DialogScript again;
  again.Then([&] { EXPECT_EQ(Text(L"1081"), L""); });
  again.Click(L"Cancel");
  show(kEvo);
}

TEST_F(EngineOptions, ResetDefaultsAreRecordedAndWrittenExceptWhileRecordingIsSuppressed) {
  CEngineOptionsDialog& lp = Dialog(kLp);
  // Runs without a window and needs no OK: the reset itself writes the names and records the macro
  // lines.
  lp.SetDefaultOptions();
  auto names = Names();
  EXPECT_EQ(names.at(L"solver_tol"), L"=0");
  EXPECT_EQ(names.at(L"coin_sos"), L"=1");
  // Reset and load defaults are not the same for the LP cuts. On a sheet without names the dialog
  // shows strong branching, probing and special ordered sets unchecked, while a reset turns them
  // on.
  EXPECT_EQ(names.at(L"coin_strong"), L"=1");
  EXPECT_EQ(names.at(L"coin_prob"), L"=1");
  EXPECT_EQ(names.at(L"solver_tim"), L"=1000");
  // The cutoff has no default value. The reset empties it, so the name stays absent and the
  // recorded lines below hold no IntCutoff.
  EXPECT_EQ(names.count(L"solver_kiv"), 0u);
  const auto recorded = Recorded();
  // One line for the general options and two for the integer ones, whose argument list is split
  // over two calls.
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0], L"SolverLPOptions MaxTime:=1000, Iterations:=1000, PrimalTolerance:=1e-07, "
                         L"DualTolerance:=1e-07, StepThru:=FALSE, Scaling:=FALSE, AssumeNonNeg:=FALSE, "
                         L"BypassReports:=FALSE, Derivatives:=1, PreSolve:=TRUE");
  EXPECT_EQ(recorded[1], L"SolverIntOptions MaxSubproblems:=8000, MaxIntegerSols:=1000, IntTolerance:=0, "
                         L"SolveWithout:=FALSE, MaxRootCutPasses:=-1, MaxTreeCutPasses:=10, StrongBranching:=TRUE, "
                         L"LiftAndCoverCuts:=FALSE, RoundingCuts:=FALSE, KnapsackCuts:=FALSE");
  EXPECT_EQ(recorded[2], L"SolverIntOptions GomoryCuts:=FALSE, ProbingCuts:=TRUE, OddHoleCuts:=FALSE, "
                         L"CliqueCuts:=FALSE, FlowCoverCuts:=FALSE, MirCuts:=FALSE, TwoMirCuts:=FALSE, "
                         L"RoundingHeur:=FALSE, LocalHeur:=FALSE, RedSplitCuts:=FALSE, SOSCuts:=TRUE");
  // Randomized Local chosen, then the defaults: LocalSearch 4 written, and with recording
  // suppressed nothing is recorded.
  Name(L"solver_loc", L"=1");
  // Suppression stops the recording and nothing else: the names are still written, as the next
  // checks show.
  suppress(1);
  // Brings the stored code 1 into the members, so the 4 found after the reset is known to come
  // from the reset and not from an earlier state.
  Dialog(kEvo).ReloadOptions();
  EXPECT_EQ(Member(kEvo, 12), L"1000");
  Dialog(kEvo).SetDefaultOptions();
  EXPECT_EQ(Names().at(L"solver_loc"), L"=4");
  // Still the three lines of the LP reset above.
  EXPECT_EQ(Recorded().size(), 3u);
  // Recording has to be on again before the interval reset, whose three lines bring the total to
  // six.
  suppress(0);
  Dialog(kInt).SetDefaultOptions();
  names = Names();
  // The same dialog loads 100 when the name is absent, so here too the reset writes something
  // other than the load default.
  EXPECT_EQ(names.at(L"solver_tim"), L"=1000");  // the interval engine's reset Max Time
  EXPECT_EQ(names.at(L"solver_ars"), L"=1");
  // The field is in percent and the name holds a fraction: 5 percent is stored as 0.05.
  EXPECT_EQ(names.at(L"solver_res"), L"=0.05");
  EXPECT_EQ(Recorded().size(), 6u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineOptions, ResetDefaultsAreTheValuesTheEnginesTakeForAMissingName) {
  // What the solve core hands an engine when the name is absent: Max Time 1000, Precision 1e-8,
  // Convergence 1e-5, Max Subproblems 8000, Max Integer Solutions 1000, Integer Tolerance 0. A
  // reset writes the same, so a model solves alike before and after it.
  const auto number = [&](const wchar_t* name) { return std::wcstod(Names().at(name).c_str() + 1, nullptr); };
  // Precision and Convergence are options of these two dialogs. The LP dialog has a primal and a
  // dual tolerance in that place.
  for (const wchar_t* kind : {kGrg, kEvo}) {
    Dialog(kind).SetDefaultOptions();
    EXPECT_EQ(number(L"solver_tim"), 1000);
    EXPECT_EQ(number(L"solver_pre"), 1e-8);
    EXPECT_EQ(number(L"solver_cvg"), 1e-5);
    EXPECT_EQ(number(L"solver_nod"), 8000);
    EXPECT_EQ(number(L"solver_mip"), 1000);
    EXPECT_EQ(number(L"solver_tol"), 0);
  }
}

TEST_F(EngineOptions, StoredValuesLoadAsTheEnginesUseThem) {
  struct Case {
    const wchar_t* file;
    const wchar_t* name;
    const wchar_t* stored;
    int field;
    const wchar_t* member;
  };
  // The rules differ by kind. A two-button group takes 1 as the first button and another code as
  // the second, but a check box is set by exactly 1, so a stored 2 leaves it clear. For solver_ipd
  // the code is the stored number plus 1: 3 gives the fourth button, and 4 gives a fifth that does
  // not exist, so none is selected.
  const Case cases[] = {
      {kGrg, L"solver_est", L"=0", 14, L"01"},          // not 1: the second button
      {kGrg, L"solver_est", L"=2", 14, L"01"},
      {kGrg, L"solver_est", L"=1", 14, L"10"},
      {kGrg, L"solver_tim", L"=2147483647", 0, L""},    // no limit shows empty
      {kGrg, L"solver_tim", L"=250.9", 0, L"250"},      // truncated
      {kGrg, L"solver_rsd", L"=-1", 5, L""},            // no seed
      {kGrg, L"solver_rsd", L"=0", 5, L"0"},
      {kGrg, L"solver_kiv", L"=0", 20, L"0"},           // a stored cutoff 0 is a cutoff
      {kGrg, L"solver_kiv", L"=1E+31", 20, L"1e+31"},
      {kGrg, L"solver_rbv", L"=2", 13, L"0"},           // a check box is set only by 1
      {kGrg, L"solver_pre", L"=\"abc\"", 2, L"0"},      // a text reads 0
      {kEvo, L"solver_loc", L"=7", 12, L"0000"},        // outside the group: none selected
      {kEvo, L"solver_loc", L"=3", 12, L"0010"},
      {kInt, L"solver_res", L"=0.02", 3, L"2"},         // a fraction shown in percent
      {kInt, L"solver_met", L"=2", 10, L"01"},
      {kSocp, L"solver_ipd", L"=0", 9, L"1000"},        // stored as the code minus 1
      {kSocp, L"solver_ipd", L"=3", 9, L"0001"},
      {kSocp, L"solver_ipd", L"=4", 9, L"0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " " + Narrow(c.stored));
    // Names from earlier cases stay on the sheet. That does no harm, since a case looks at the
    // field of its own name and repeated names are overwritten.
    Name(c.name, c.stored);
    Dialog(c.file).ReloadOptions();
    EXPECT_EQ(Member(c.file, c.field), c.member);
  }
}

TEST_F(EngineOptions, CodesOutsideAGroupAreWrittenAsTheLastButtonAndPercentAndOffsetsRoundTrip) {
  // Loads as a group with no button selected, and such a group is written back as its last button,
  // here 4.
  Name(L"solver_loc", L"=7");
  Name(L"solver_res", L"=0.02");
  Name(L"solver_ipd", L"=0");
  for (const wchar_t* file : {kEvo, kInt, kSocp}) {
    // Load and write with no edit in between, so a difference in the names can come only from the
    // conversions.
    Dialog(file).ReloadOptions();
    Dialog(file).ApplyOptions();
  }
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_loc"), L"=4");
  // 0.02 is loaded as 2 percent, recorded as Resolution:=2 and stored as 0.02 again. The macro
  // argument uses the unit of the dialog, the name uses the unit of the engine.
  EXPECT_EQ(names.at(L"solver_res"), L"=0.02");
  // The same split holds for the offset: stored 0 becomes button 1, is recorded as
  // SearchDirection:=1 and goes back as 0.
  EXPECT_EQ(names.at(L"solver_ipd"), L"=0");
  const auto recorded = Recorded();
  // Looks for a fragment in any recorded line, as three dialogs have recorded by now. The comma at
  // the end of "Resolution:=2," keeps a value such as 20 from matching.
  auto has = [&](const std::wstring& part) {
    for (const auto& line : recorded)
      if (line.find(part) != std::wstring::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(L"LocalSearch:=4"));
  EXPECT_TRUE(has(L"Resolution:=2,"));
  EXPECT_TRUE(has(L"SearchDirection:=1,"));
  EXPECT_TRUE(has(L"SolverIGOptions BypassReports:=FALSE, AbsRelStop:=FALSE, AssumeStationary:=FALSE, Method:=1, "
                  L"SecondOrder:=FALSE, LPTest:=FALSE, LPPhaseII:=FALSE"));
  // Automatic Scaling of the interval dialog is written but never recorded.
  for (const auto& line : recorded)
    if (line.rfind(L"SolverIGOptions", 0) == 0) {
      // The line was picked by its beginning, since other engines record a Scaling argument of
      // their own.
      EXPECT_EQ(line.find(L"Scaling"), std::wstring::npos);
    }
}

// The visitor: (engine, operation, name, value given, answer, value after, member field, member text).
TEST_F(EngineOptions, TheParameterVisitorFollowsTheCollectionsRanges) {
  struct Case {
    const char* what;
    const wchar_t* file;
    // 0 reads the parameter into the value and 1 sets it from the value.
    int operation;
    const wchar_t* name;
    double given;
    bool answer;
    double after;
    int field;
    const wchar_t* member;
  };
  // Given to the reads: NaN equals nothing, so a read that left the value untouched would fail the
  // comparison with the expected number.
  const double nan = std::nan("");
  // The order of the rows matters, because a row starts from the members its predecessors left.
  // ShowIterations reads the 1 that StepThru set, and the refused Precision of 0.001 must leave
  // the 1e-05 from the row before. A refused call also hands back the value it was given.
  const Case cases[] = {
      {"shared field: StepThru sets ShowIterations", kGrg, 1, L"StepThru", 1, true, 1, 6, L"1"},
      {"alias reads the shared field", kGrg, 0, L"showiterations", nan, true, 1, 6, L"1"},
      {"double inside the range", kGrg, 1, L"Precision", 1e-5, true, 1e-5, 2, L"1e-05"},
      {"double one step above the range", kGrg, 1, L"Precision", 0.001, false, 0.001, 2, L"1e-05"},
      {"integer refuses 2.5", kGrg, 1, L"PopulationSize", 2.5, false, 2.5, 4, L"0"},
      {"integer takes 40", kGrg, 1, L"PopulationSize", 40, true, 40, 4, L"40"},
      {"check box 0.5 is set", kGrg, 1, L"Scaling", 0.5, true, 0.5, 7, L"1"},
      {"check box 0 is clear, never -1", kGrg, 1, L"Scaling", 0, true, 0, 7, L"0"},
      {"two-button group code 2", kGrg, 1, L"Estimates", 2, true, 2, 14, L"01"},
      {"two-button group get", kGrg, 0, L"Estimates", nan, true, 2, 14, L"01"},
      {"limit 0 empties the text", kGrg, 1, L"MaxTime", 0, true, 0, 0, L""},
      {"limit get of empty reads 0", kGrg, 0, L"MaxTime", 7, true, 0, 0, L""},
      {"limit 60", kGrg, 1, L"maxtime", 60, true, 60, 0, L"60"},
      {"seed 0 stays 0", kGrg, 1, L"RandomSeed", 0, true, 0, 5, L"0"},
      {"seed get changes nothing", kGrg, 0, L"RandomSeed", nan, true, 0, 5, L"0"},
      {"cutoff through IntCutoff", kGrg, 1, L"IntCutoff", 0, true, 0, 20, L"0"},
      {"IntCutoffLow reads the one cutoff field", kGrg, 0, L"IntCutoffLow", 5, true, 0, 20, L"0"},
      {"IntCutoffHigh too", kGrg, 0, L"IntCutoffHigh", 5, true, 0, 20, L"0"},
      {"MaxFeasibleSols is no name of the GRG dialog", kGrg, 1, L"MaxFeasibleSols", 9, false, 9, 18, L"1000"},
      {"unknown name", kGrg, 1, L"NoSuchOption", 1, false, 1, 0, L"60"},
      {"LP derivatives read as the button", kLp, 0, L"Derivatives", nan, true, 1, 9, L"10"},
      {"LP derivatives 3 is within the range: first button", kLp, 1, L"Derivatives", 3, true, 3, 9, L"10"},
      {"LP derivatives 5 is outside", kLp, 1, L"Derivatives", 5, false, 5, 9, L"10"},
      {"LP cut names have no parameter", kLp, 1, L"GomoryCuts", 1, false, 1, 21, L"0"},
      {"LP Presolve has no parameter", kLp, 0, L"Presolve", 3, false, 3, 8, L"1"},
      {"LP IntCutoffLow reaches the cutoff", kLp, 1, L"IntCutoffLow", -1e30, true, -1e30, 13, L"-1e+30"},
      {"four-button group code 3", kEvo, 1, L"LocalSearch", 3, true, 3, 12, L"0010"},
      {"four-button group get", kEvo, 0, L"LocalSearch", nan, true, 3, 12, L"0010"},
      {"MaxFeasibleSols and MaxIntegerSols share", kEvo, 1, L"MaxFeasibleSols", 77, true, 77, 15, L"77"},
      {"MaxSubProblems in any case", kEvo, 1, L"MAXSUBPROBLEMS", 2147483647, true, 2147483647, 14, L""},
      {"interval Resolution in percent", kInt, 1, L"Resolution", 2, true, 2, 3, L"2"},
      {"interval Method 2", kInt, 1, L"Method", 2, true, 2, 10, L"01"},
      {"SOCP direction beyond the buttons selects the first", kSocp, 0, L"SearchDirection", nan, true, 4, 9, L"0001"},
      {"SOCP step size above its maximum", kSocp, 1, L"StepSizeFactor", 0.9995, false, 0.9995, 5, L"0.99"},
      {"SOCP MaxFeasibleSols", kSocp, 1, L"MaxFeasibleSols", 12, true, 12, 12, L"12"},
  };
  // Loaded once before the table and not per row, since a reload would wipe out what the rows
  // build on one another.
  for (const wchar_t* file : {kGrg, kLp, kEvo, kInt, kSocp}) Dialog(file).ReloadOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double value = c.given;
    // Starts at a number other than 0, so the check below shows that the visitor wrote the
    // position, for refused names as well.
    int32_t position = 99;
    EXPECT_EQ(visit(c.file, c.operation, &position, c.name, &value) != 0, c.answer);
    EXPECT_EQ(position, 0);
    if (!std::isnan(c.after)) {
      EXPECT_EQ(value, c.after);
    }
    // Checked after refusals too: the answer alone would not show that a refused value had still
    // reached the member.
    EXPECT_EQ(Member(c.file, c.field), c.member);
  }
  // The visitor changes the members only: nothing is written or recorded.
  EXPECT_TRUE(Names().empty());
  // Setting a parameter stays in memory until ApplyOptions or OK writes it.
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(EngineOptions, AStoredSeedOrCutoffOfZeroSurvivesAGetAndTheNextApply) {
  Name(L"solver_rsd", L"=0");
  Name(L"solver_kiv", L"=0");
  CEngineOptionsDialog& grg = Dialog(kGrg);
  grg.ReloadOptions();
  // Differs from the stored 0, so the zeros below must come from the getter.
  double value = -1;
  ASSERT_TRUE(grg.GetParamValue(L"RandomSeed", value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(grg.GetParamValue(L"IntCutoff", value));
  EXPECT_EQ(value, 0);
  // This is where a mix-up of zero and empty would do damage: an empty seed removes its name, so
  // the stored 0 would be lost by reading and applying without any edit.
  grg.ApplyOptions();
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_rsd"), L"=0");
  EXPECT_EQ(names.at(L"solver_kiv"), L"=0");
}

TEST_F(EngineOptions, OutOfRangeFieldsAreRefusedWithTheirLabelAndTheDialogStaysOpen) {
  {
    // Leaving a field out of range: the label, and the value from before comes back.
    DialogScript script;
    script.Tab(L"Integer");
    script.Type(L"1086", L"2");
    // The range check runs when the focus leaves the field, so Tab is what triggers the message
    // and the restore.
    script.Key(L"Tab");
    script.Then([&] { EXPECT_EQ(Text(L"1086"), L"0"); });
    // The backspace clears the old -1 first, so the field holds -2, one below the lowest allowed
    // value.
    script.Type(L"1111", L"\b-2");
    script.Key(L"Tab");
    script.Then([&] { EXPECT_EQ(Text(L"1111"), L"-1"); });
    script.Click(L"Cancel");
    show(kLp);
    // One box per refused field, and Cancel adds none. The names in the texts are the labels of
    // the dialog.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Tolerance must be between 0 and 1");
    EXPECT_EQ(boxes[1], L"Maximum Cut Passes at Root must be between -1 and 2147483647");
  }
  boxes.clear();
  {
    // A value the setter refuses (an interval Resolution of 20000 percent): told which, the
    // dialog stays open, the options after it keep their stored values.
    DialogScript script;
    // This value passes the check on leaving the field and is refused later, by the setter that OK
    // calls.
    script.Type(L"1095", L"20000");
    script.Type(L"1087", L"45");
    script.Click(L"OK");
    // That this step and the ones after it still find the controls shows that the refused OK did
    // not close the dialog.
    script.Then([&] {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(L"Resolution"), std::wstring::npos) << Narrow(boxes[0]);
    });
    // The second OK starts from the corrected 3 and the 45 typed earlier, which must have survived
    // the refusal.
    script.Type(L"1095", L"3");
    script.Click(L"OK");
    EXPECT_EQ(show(kInt), IDOK);
    const auto names = Names();
    EXPECT_EQ(names.at(L"solver_res"), L"=0.03");
    EXPECT_EQ(names.at(L"solver_mni"), L"=45");
  }
  // Windowless, a loaded value the setter refuses (Max Time w/o Improvement 0) is reported too.
  boxes.clear();
  // Zero can be stored and loaded but is outside what the setter accepts, so the refusal comes at
  // ApplyOptions, with no field to restore.
  Name(L"solver_mni", L"=0");
  Dialog(kEvo).ReloadOptions();
  Dialog(kEvo).ApplyOptions();
  ASSERT_EQ(boxes.size(), 1u);
  // Reported under the parameter name used in macro lines, not under the label of the dialog.
  EXPECT_NE(boxes[0].find(L"MaxTimeNoImp"), std::wstring::npos) << Narrow(boxes[0]);
  // A refused option is not written, so the name keeps what it held before.
  EXPECT_EQ(Names().at(L"solver_mni"), L"=0");
}

TEST_F(EngineOptions, TheProblemPageShowsTheEnginesLimitsAndZerosWithoutAProblem) {
  DialogScript script;
  script.Tab(L"Problem");
  script.Then([&] {
    // The counts of the problem are 0 because no model has been read, while the limits beside them
    // come from the engine and are shown regardless.
    for (const wchar_t* id : {L"1118", L"1119", L"1120", L"1121"}) EXPECT_EQ(Text(id), L"0");
    EXPECT_EQ(Text(L"1122"), L"Unlimited");
    EXPECT_EQ(Text(L"1123"), L"500");
    EXPECT_EQ(Text(L"1124"), L"Unlimited");
    EXPECT_EQ(Text(L"1125"), L"0");
  });
  script.Click(L"Cancel");
  show(kSocp);
}

// What OK recorded, replayed by the macro runner against the add-in itself on a fresh sheet,
// leaves the same names as the dialog wrote.
TEST_F(EngineOptions, TheRecordingReplayedOnAFreshSheetLeavesTheSameNames) {
  struct Edit {
    const wchar_t* file;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> typed;  // control, text ("" clicks it)
  };
  // A row with a null text opens a tab, and it has to stand before the rows for controls on that
  // page.
  const Edit edits[] = {
      {kGrg, {{L"1075", L"\b"}, {L"1081", L"0"}, {L"1077", L"0.1234567890123"}, {L"Central", L""}}},
      {kLp, {{L"1076", L"250"}, {L"Central", L""}, {L"Integer", nullptr}, {L"1092", L"-3.25"}, {L"Gomory", L""},
             {L"1112", L"12"}}},
      {kEvo, {{L"1081", L"17"}, {L"Gradient Local", L""}, {L"Limits", nullptr}, {L"1087", L"45"}}},
      {kInt, {{L"1095", L"2"}, {L"Linear Enclosure", L""}, {L"1067", L""}}},
      {kSocp, {{L"Power Class", L""}, {L"1133", L"1e-8"}}},
  };
  // The five dialogs run one after another on the same sheet, so a later one loads, shows and
  // writes back shared names set by an earlier one. The Max Time emptied in the first dialog
  // passes through the others in this way.
  for (const Edit& e : edits) {
    DialogScript script;
    for (const auto& [control, typed] : e.typed) {
      // The null test comes first, since the next branch looks at the first character of the text.
      if (!typed) script.Tab(control);
      else if (!*typed) script.Click(control);
      else script.Type(control, typed);
    }
    script.Click(L"OK");
    ASSERT_EQ(show(e.file), IDOK) << Narrow(e.file);
  }
  // A box would mean that a value was refused and the recording is incomplete, so comparing the
  // sheets would tell nothing.
  ASSERT_TRUE(boxes.empty()) << Narrow(boxes.front());
  // Taken before the add-in is loaded, so whatever the replay may record is not replayed in turn.
  const std::vector<std::wstring> recorded = Recorded();
  // The add-in loaded and connected as the spreadsheet starts it; its companion workbook declares
  // the recorded procedures.
  std::wstring error;
  ASSERT_TRUE(sheet::LoadXll(excel.App(), AMBREL32_XLL_PATH, &error)) << Narrow(error);
  // Gives the handle of a module already in the process and does not load it, so it has to follow
  // LoadXll.
  HMODULE addin = GetModuleHandleW(AMBREL32_XLL_PATH);
  // The cast goes through a plain void function pointer because a direct cast between unrelated
  // function types draws a warning from some compilers.
  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(addin, "DllRegisterServer")));
  // Connecting by the name Ambrelite.Addin needs the registration to be in place first.
  ASSERT_EQ(reg(), S_OK);
  ASSERT_EQ(excel.Model().ConnectComAddIn(L"Ambrelite.Addin"), S_OK);
  excel.App().Activate(excel.Book());
  // The recorded lines name no sheet and act on the active one, so the empty Sheet2 is activated
  // before the replay.
  excel.Activate(L"Sheet2");
  // Kept in the recorded order, since several engines write the same names and the last line to
  // set one decides its value.
  for (const std::wstring& line : recorded) {
    const sheet::MacroResult result = excel.Model().runner().RunLine(excel.App(), line);
    // Continues after a failed line, so one run lists the lines that could not be replayed.
    EXPECT_TRUE(result.ok) << Narrow(line) << ": " << Narrow(result.error);
  }
  // Compares whole maps, so a name that is missing or left over on either sheet fails as well as a
  // different value.
  EXPECT_EQ(Names(L"Sheet2"), Names(L"Sheet1"));
  // Rules out two empty maps passing as equal, and shows that the recorded MaxTime:=0 was turned
  // back into the stored code for no limit.
  EXPECT_EQ(Names(L"Sheet2").at(L"solver_tim"), L"=2147483647");
  // The model is shut down before the XLL is unloaded, while the add-in it is connected to still
  // has its code in memory. COM is asked last to drop the libraries that are no longer in use.
  excel.Model().ShutDown();
  sheet::UnloadXll(excel.App(), AMBREL32_XLL_PATH);
  CoFreeUnusedLibraries();
}

}  // namespace
