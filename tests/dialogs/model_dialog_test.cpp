// The Solver Model dialog of a Solver Parameters dialog, played in the options test module: what it
// loads from the names (old-version names too), what Close records and writes, the engine-level
// refusal, the statistics of a model check from a diagnosis made for the test, the type text and
// its bold button, the reports, and the visitor's two numberings of the interpreter buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sheet/host_windows.h>
#include <sheet/workbook.h>
#include <win32/testing.h>

#include "model/model_addin.h"
#include "options_fixture.h"
#include "support/dialog_script.h"
#include "support/live_excel.h"

namespace {

using testsupport::DialogScript;

using optdlg::Narrow;

// Drives the dialog from inside its own modal run. A test first puts names on Sheet1 or hands a
// diagnosis to setCheck, then queues DialogScript steps, and these play while show() is running.
// Anything about controls must therefore be checked inside a Then step, while names, recorded
// macros and Text() can still be read after show() returns. A script has to end in Close or
// Escape, or show() has nothing to end it.
class ModelDialog : public optdlg::OptionsModuleTest {
 protected:
  void SetUp() override {
    optdlg::OptionsModuleTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so a module that failed to
    // load still gets here with engines at 0. Stopping now keeps Proc from looking up exports
    // without a module.
    ASSERT_GT(engines, 0);
    panel = Proc<optdlg::ModelPanelProc>("OptDlg_ModelPanel");
    show = Proc<optdlg::ModelShowProc>("OptDlg_ModelShow");
    setCheck = Proc<optdlg::SetCheckProc>("OptDlg_SetCheck");
    text = Proc<optdlg::ModelTextProc>("OptDlg_ModelText");
    visit = Proc<optdlg::ModelVisitProc>("OptDlg_ModelVisit");
    formulaOption = Proc<optdlg::ModelFormulaOptionProc>("OptDlg_ModelFormulaOption");
  }
  // `what` picks the text: 0 the options that differ from the table, 1 the reports, 2 the model
  // type, 3 the flag read after Close. The buffer starts zeroed, so an export that writes nothing
  // yields an empty string.
  std::wstring Text(int what) {
    wchar_t out[1024] = {};
    text(what, out, 1024);
    return out;
  }
  // A model for the check to find: variables and an objective.
  void DefineModel() {
    excel.SetCellNumber(L"Sheet1", L"B1", 0);
    Name(L"solver_adj", L"=Sheet1!$A$1:$A$10");
    Name(L"solver_opt", L"=Sheet1!$B$1");
    Name(L"solver_typ", L"=1");
    Name(L"solver_num", L"=0");
  }
  // Returns 0 when the control has no font set or the font can't be read. That equals neither
  // FW_NORMAL nor FW_BOLD, so a failed lookup fails the expectation.
  static LONG Weight(const std::wstring& control) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HGDIOBJ>(::SendMessageW(DialogScript::Find(control), WM_GETFONT, 0, 0));
    if (!handle || ::GetObjectW(handle, sizeof font, &font) == 0) return 0;
    return font.lfWeight;
  }

  // Valid only between SetUp and TearDown, which frees the module these point into.
  optdlg::ModelPanelProc panel = nullptr;
  optdlg::ModelShowProc show = nullptr;
  optdlg::SetCheckProc setCheck = nullptr;
  optdlg::ModelTextProc text = nullptr;
  optdlg::ModelVisitProc visit = nullptr;
  optdlg::ModelFormulaOptionProc formulaOption = nullptr;
};

TEST_F(ModelDialog, OnASheetWithoutOptionNamesExactlyThreeOptionsDifferFromTheTable) {
  panel()->LoadFromNames();
  // Compared as one string, so the order of the options and the closing semicolon count too.
  EXPECT_EQ(Text(0), L"DesiredModel=5;CheckFor=4;SolveWith=2;");
}

TEST_F(ModelDialog, OldVersionNamesOpenWithAutomaticAndTheExcelInterpreter) {
  // This one name is enough to change the defaults: with no names at all the panel starts on the
  // ZYM interpreter.
  Name(L"solver_dia", L"=1");
  DialogScript script;
  script.Then([&] {
    EXPECT_TRUE(Checked(L"Automatic"));
    EXPECT_FALSE(Checked(L"Gradients"));
    EXPECT_TRUE(Checked(L"Excel Interpreter"));
    EXPECT_FALSE(Checked(L"ZYM Interpreter"));
    EXPECT_TRUE(Checked(L"Nonsmooth"));
  });
  script.Key(L"Escape");
  EXPECT_EQ(show(), IDCANCEL);
  EXPECT_EQ(Names().size(), 1u);  // Escape applies nothing
  EXPECT_TRUE(excel.Model().RecordedMacros().empty());
}

TEST_F(ModelDialog, TheVisitorNumbersTheInterpreterButtonsBothWays) {
  panel()->LoadFromNames();  // ZYM Interpreter
  struct Case {
    int operation;
    const wchar_t* name;
    double given, answer;
    bool known;
  };
  // Operation 0 reads and 1 writes. The rows share the panel's state, so their order matters:
  // SolveWith 2 reads as Interpreter 1, and after solvewith is set to 1 Interpreter reads 2. Names
  // match in any case, some options answer to two names, and a DesiredModel of 6 is refused.
  const Case cases[] = {
      {0, L"SolveWith", 0, 2, true},        {0, L"Interpreter", 0, 1, true},
      {1, L"solvewith", 1, 1, true},        {0, L"Interpreter", 0, 2, true},  // now the Excel interpreter
      {1, L"SolverEngines", 4, 4, true},    {0, L"Engines", 0, 4, true},
      {1, L"ShowTransformed", 1, 1, true},  {0, L"ShowTransformations", 0, 1, true},
      {1, L"DesiredModel", 6, 6, false},    {0, L"NoSuchOption", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    double value = c.given;
    EXPECT_EQ(visit(c.operation, c.name, &value) != 0, c.known);
    // For a refused call only the return value counts; the answer in the table is just filler.
    if (c.known) {
      EXPECT_EQ(value, c.answer);
    }
  }
  EXPECT_TRUE(Names().empty());  // the visitor writes nothing
}

TEST_F(ModelDialog, CloseRecordsTwoLinesAndWritesThroughTheMacroInterface) {
  DialogScript script;
  script.Tab(L"Diagnosis");
  script.Click(L"Quadratic");
  script.Click(L"Show Exceptions to Desired Model");
  script.Click(L"Structure");
  script.Tab(L"Options");
  script.Click(L"Sparse");
  script.Click(L"Valid");
  script.Click(L"Use ZYM Functions");
  script.Tab(L"Original");
  script.Click(L"Excel Interpreter");
  script.Click(L"Close");
  EXPECT_EQ(show(), IDOK);
  // Interpreter:=2 is the macro numbering of the Excel interpreter, the one SolveWith numbers 1.
  const std::vector<std::wstring> expected = {
      L"SolverModel CheckFor:=2, SolveTransformed:=FALSE, ShowTransformations:=FALSE, ShowExceptions:=TRUE, "
      L"DesiredModel:=2, Engines:=2, ReqSmooth:=FALSE",
      L"SolverModel FastSetup:=FALSE, Sparse:=TRUE, ActiveOnly:=FALSE, InterActive:=FALSE, Interpreter:=2, "
      L"UseZymFunctions:=TRUE",
  };
  EXPECT_EQ(excel.Model().RecordedMacros(), expected);
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_mda"), L"=2");
  EXPECT_EQ(names.at(L"solver_mod"), L"=2");
  EXPECT_EQ(names.at(L"solver_sel"), L"=2");
  EXPECT_EQ(names.at(L"solver_rdp"), L"=1");
  EXPECT_EQ(names.at(L"solver_ism"), L"=1");
  EXPECT_EQ(names.at(L"solver_int"), L"=2");
  EXPECT_EQ(names.at(L"solver_dia"), L"=1");
  EXPECT_EQ(names.at(L"solver_zym"), L"=1");
  EXPECT_EQ(Text(3), L"1");  // the main dialog now takes its model from formulas
  // The fixture answers each message box with OK, so an unexpected one would pass unnoticed
  // without this check.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ModelDialog, CheckModelFillsTheStatisticsAndBoldsTheButtonOfTheType) {
  DefineModel();
  // 10 variables, 5 functions, 20 nonzeros in the two counts together; a linear convex model.
  const int32_t diagnosis[18] = {10, 5, 3, 2, 4, 1, 3, 2, 3, 2, 7, 6, 5, 12, 8, 1, 0, 1};
  const int32_t sizes[4] = {10, 4, 77, 2};
  setCheck(0, diagnosis, sizes);
  DialogScript script;
  // Runs before the check: the counts are already filled in from the sizes, but the type is not
  // known yet.
  script.Then([&] {
    EXPECT_EQ(ControlText(L"1157"), L"10");  // the set-up counts
    EXPECT_EQ(ControlText(L"1163"), L"5");   // 4 rows and the objective
    EXPECT_EQ(ControlText(L"1173"), L"Unknown");
  });
  script.Click(L"Check Model");
  script.Then([&] {
    // The density in 1171 is derived: 12 + 8 = 20 nonzeros over 10 variables times 5 functions
    // gives 40.00 percent. The total in 1172 comes from the sizes, not the diagnosis.
    const std::pair<const wchar_t*, const wchar_t*> shown[] = {
        {L"1157", L"10"}, {L"1158", L"3"},  {L"1159", L"3"},  {L"1160", L"4"},  {L"1161", L"3"},
        {L"1162", L"2"},  {L"1163", L"5"},  {L"1164", L"2"},  {L"1165", L"2"},  {L"1166", L"1"},
        {L"1167", L"20"}, {L"1168", L"5"},  {L"1169", L"6"},  {L"1170", L"7"},  {L"1171", L"40.00"},
        {L"1172", L"77"}, {L"1173", L"LP Convex"},
    };
    for (const auto& [control, value] : shown) EXPECT_EQ(ControlText(control), value) << Narrow(control);
    EXPECT_EQ(Weight(L"1049"), FW_BOLD);  // Linear
    EXPECT_EQ(Weight(L"1013"), FW_NORMAL);  // Nonsmooth
  });
  script.Key(L"Escape");
  show();
  EXPECT_EQ(Text(2), L"LP Convex");
  // Written by the check itself, so it stays although Escape closed the dialog.
  EXPECT_EQ(Names().at(L"solver_mtr"), L"=\"0\"");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ModelDialog, CheckModelOnTheTransformedPageWritesItsReportAndGradientsFillOnlyTotalCells) {
  DefineModel();
  // Here 3 + 3 = 6 nonzeros over 4 times 2 cells give the 75.00 expected below.
  const int32_t diagnosis[18] = {4, 2, 0, 0, 0, 0, 0, 0, 4, 2, 0, 0, 6, 3, 3, 5, 0, 0};
  const int32_t sizes[4] = {4, 1, 33, 0};
  setCheck(0, diagnosis, sizes);
  DialogScript script;
  script.Tab(L"Transformed");
  script.Click(L"Show Transformations");
  script.Tab(L"Diagnosis");
  script.Click(L"Show Exceptions to Desired Model");
  script.Tab(L"Transformed");
  script.Click(L"Check Model");
  script.Then([&] {
    EXPECT_EQ(ControlText(L"1173"), L"NSP");
    EXPECT_EQ(ControlText(L"1171"), L"75.00");
  });
  // The second check must also clear what the first one showed, so the type goes back to Unknown
  // and 1158 to empty.
  script.Click(L"Gradients");
  script.Tab(L"Original");
  script.Click(L"Check Model");
  script.Then([&] {
    EXPECT_EQ(ControlText(L"1172"), L"33");   // only Total Cells
    EXPECT_EQ(ControlText(L"1158"), L"");
    EXPECT_EQ(ControlText(L"1173"), L"Unknown");
  });
  script.Key(L"Escape");
  show();
  // Both lines come from the first check; the Gradients check adds no report.
  EXPECT_EQ(Text(1), L"structure NSP\ntransformation\n");
  EXPECT_EQ(Names().at(L"solver_mtr"), L"=\"0\"");
}

TEST_F(ModelDialog, CloseWithBestAndNoQualifyingEngineSaysSoAndWritesNothing) {
  DefineModel();
  const int32_t diagnosis[18] = {4, 2, 0, 0, 0, 0, 0, 0, 4, 2, 0, 0, 6, 3, 3, 5, 0, 0};  // nonsmooth
  const int32_t sizes[4] = {4, 1, 33, 0};
  setCheck(0, diagnosis, sizes);
  std::map<std::wstring, std::wstring> before;
  DialogScript script;
  script.Click(L"Check Model");  // writes the options as they stand, then diagnoses
  script.Tab(L"Options");
  script.Click(L"Best");
  // Taken after the check has written its names and just before Close, so the later comparison
  // shows what Close alone changed.
  script.Then([&] { before = Names(); });
  script.Click(L"Close");
  script.Then([&] {
    // Leaves the lambda if there is no box, so boxes[0] below is never read from an empty vector.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(L"No 'best' engines are available for this model type.", 0), 0u) << Narrow(boxes[0]);
    EXPECT_TRUE(Checked(L"Best"));
  });
  // The refused Close leaves the dialog open, so the script still has to end it.
  script.Key(L"Escape");
  EXPECT_EQ(show(), IDCANCEL);
  EXPECT_EQ(Names(), before);
  // Still the value from before Best was clicked.
  EXPECT_EQ(Names().at(L"solver_sel"), L"=1");
  EXPECT_TRUE(excel.Model().RecordedMacros().empty());
}

TEST_F(ModelDialog, ResetWritesTheDefaultsAndFormulaOptionsReachTheVisitor) {
  ASSERT_TRUE(panel()->ResetOptions());
  auto names = Names();
  EXPECT_EQ(names.at(L"solver_mda"), L"=1");
  EXPECT_EQ(names.at(L"solver_mod"), L"=5");
  EXPECT_EQ(names.at(L"solver_sel"), L"=1");
  EXPECT_EQ(names.at(L"solver_int"), L"=1");
  EXPECT_EQ(names.at(L"solver_zym"), L"=0");
  // A model formula's option wins over the name once the names are read.
  formulaOption(L"DesiredModel", 3);
  panel()->LoadFromNames();
  double value = 0;
  ASSERT_TRUE(visit(0, L"DesiredModel", &value));
  EXPECT_EQ(value, 3);
}

}  // namespace
