// Defining, solving, finishing and resetting a model through SolvOK, SolvSolve, SolvFinish,
// SolvModel and SolvReset, on the product-mix model (profit 20, 25, 35 per unit; wood 4 3 5 <= 200,
// labour 2 2 3 <= 120, finishing 1 2 1 <= 60; optimum 0, 15, 30 with profit 1425, found by hand
// from the two binding rows) with Ambrel32.xll's own engines.
#include <cmath>

#include <sheet/capi/entry_roads.h>
#include <sheet/object_model.h>

#include "macroapi_fixture.h"
#include "win32/testing.h"
#include "win32/user.h"

using namespace macrotest;

namespace {

class DefineSolve : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    FillProductMix();
  }

  double Cell(int row, int col) { return excel.CoreSheet(L"Sheet1").GetValue(row, col).number(); }
  std::vector<double> Quantities() { return {Cell(3, 1), Cell(3, 2), Cell(3, 3)}; }

  int32_t OK(std::map<int, VARIANT> given) { return SetAt("SolvOK", 6, std::move(given)); }
  int32_t Finish(std::map<int, VARIANT> given) { return SetAt("SolvFinish", 4, std::move(given)); }
  int32_t FinishDialog(std::map<int, VARIANT> given) { return SetAt("SolvFinishDialog", 4, std::move(given)); }
  int32_t Model(std::map<int, VARIANT> given) { return SetAt("SolvModel", 14, std::move(given)); }
  VARIANT Solve(VARIANT userFinish, VARIANT showRef = V()) { return Get("SolvSolve", userFinish, showRef); }


  std::wstring Message() {
    auto fn = reinterpret_cast<BSTR (*)()>(Export("SolvResultMessage"));
    BSTR text = fn ? fn() : nullptr;
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : L"(null)";
    SysFreeString(text);
    return out;
  }
};

TEST_F(DefineSolve, SolvOKWithEverythingOmittedWritesOnlyCommentAndVersion) {
  EXPECT_EQ(OK({}), 0);
  const std::map<std::wstring, std::wstring> expected{{L"solver_var", L"=\"\""}, {L"solver_ver", L"=7"}};
  EXPECT_EQ(Names(), expected);
}

TEST_F(DefineSolve, SolvOKChecksEveryArgumentBeforeWritingAny) {
  Text f12(L"$F$12"), b4(L"$B$4:$D$4"), empty(L""), nowhere(L"no such cell"), noEngine(L"No Such Engine");
  Array array({V(1.0)});
  struct Case {
    const char* what;
    std::map<int, VARIANT> args;
    int32_t code;
    std::map<std::wstring, std::wstring> written;  // names that must hold these texts
    std::vector<std::wstring> absent;
  };
  const Case cases[] = {
      {"goal 7 after a valid objective", {{1, f12}, {2, V(7)}}, 2, {}, {L"solver_opt", L"solver_typ"}},
      {"objective of several cells", {{1, b4}}, 1, {}, {L"solver_opt", L"solver_ver"}},
      {"goal 0", {{2, V(0)}}, 2, {}, {L"solver_typ"}},
      {"goal 4", {{2, V(4)}}, 2, {}, {L"solver_typ"}},
      {"goal as empty text", {{2, empty}}, 2, {}, {L"solver_typ"}},
      {"goal 1.5 rounds to 2", {{2, V(1.5)}}, 0, {{L"solver_typ", L"=2"}}, {}},
      {"target 1e31", {{3, V(1e31)}}, 3, {}, {L"solver_val"}},
      {"target 1e30", {{3, V(1e30)}}, 0, {{L"solver_val", L"=1e+30"}}, {}},
      {"target -1e30", {{3, V(-1e30)}}, 0, {{L"solver_val", L"=-1e+30"}}, {}},
      {"objective that names no cell", {{1, nowhere}}, 1, {}, {L"solver_opt", L"solver_ver"}},
      {"objective as an array", {{1, array}}, 1, {}, {L"solver_opt"}},
      {"variables as an array", {{4, array}}, 4, {}, {L"solver_adj"}},
      {"variables that name no cells", {{4, nowhere}}, 4, {}, {L"solver_adj"}},
      {"engine 2", {{5, V(2)}}, 0, {{L"solver_eng", L"=2"}, {L"solver_lin", L"=1"}}, {}},
      {"engine 1", {{5, V(1)}}, 0, {{L"solver_eng", L"=1"}, {L"solver_lin", L"=2"}}, {}},
      {"engine 3", {{5, V(3)}}, 0, {{L"solver_eng", L"=3"}, {L"solver_lin", L"=2"}}, {}},
      {"engine 0", {{5, V(0)}}, 5, {}, {L"solver_eng"}},
      {"engine beyond the list", {{5, V(4)}}, 5, {}, {L"solver_eng"}},
      {"unknown engine name wins over a valid number", {{5, V(1)}, {6, noEngine}}, 6, {}, {L"solver_eng"}},
      {"engine name as an array", {{6, array}}, 6, {}, {L"solver_eng"}},
  };
  for (const Case& c : cases) {
    ClearNames();
    EXPECT_EQ(OK(c.args), c.code) << c.what;
    for (const auto& [name, text] : c.written) EXPECT_EQ(NameText(name), text) << c.what << ": " << Narrow(name);
    for (const std::wstring& name : c.absent) EXPECT_EQ(NameText(name), L"(none)") << c.what << ": " << Narrow(name);
  }
}

TEST_F(DefineSolve, EngineNameWinsOverEngineNumber) {
  Text lp(L"  standard lp/quadratic "), grg(L"Standard GRG Nonlinear");
  EXPECT_EQ(OK({{5, V(1)}, {6, lp}}), 0);
  EXPECT_EQ(NameText(L"solver_eng"), L"=2");
  EXPECT_EQ(NameText(L"solver_lin"), L"=1");
  EXPECT_EQ(OK({{5, V(2)}, {6, grg}}), 0);
  EXPECT_EQ(NameText(L"solver_eng"), L"=1");
  EXPECT_EQ(NameText(L"solver_lin"), L"=2");
}

TEST_F(DefineSolve, VariableCellsAsTextBecomeAFormulaAndAsRangeStayARange) {
  Text twoAreas(L"$B$4:$C$4,$D$4");
  EXPECT_EQ(OK({{4, twoAreas}}), 0);
  EXPECT_EQ(NameText(L"solver_adj"), L"=Sheet1!$B$4:$C$4,Sheet1!$D$4");
  EXPECT_EQ(excel.CoreSheet(L"Sheet1").workbook().ResolveName(L"solver_adj", &excel.CoreSheet(L"Sheet1"))->RefersToRange()->size(), 2u);
  // A Range object is stored as the cells themselves.
  IDispatch* range = nullptr;
  {
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(L"$B$4:$D$4");
    DISPPARAMS params{&name, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(excel.Application()->Invoke(0xC5, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr), S_OK);
    VariantClear(&name);
    range = result.pdispVal;
  }
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = range;
  EXPECT_EQ(OK({{4, object}}), 0);
  EXPECT_EQ(NameText(L"solver_adj"), L"=Sheet1!$B$4:$D$4");
  range->Release();
}

TEST_F(DefineSolve, SolvOKKeepsTheFirstBlockCommentUnlessTheCellsChange) {
  Text cells(L"$B$4:$D$4"), comment(L"quantities");
  ASSERT_EQ(Set("SolvAdd", 5, {cells, V(), V(), comment}), 0);
  EXPECT_EQ(OK({{2, V(2)}}), 0);
  EXPECT_EQ(NameText(L"solver_var"), L"=\"quantities\"");
  EXPECT_EQ(OK({{4, cells}}), 0);
  EXPECT_EQ(NameText(L"solver_var"), L"=\"\"");
}

TEST_F(DefineSolve, SolvOKDialogAnswersTheCodeOfABadArgument) {
  EXPECT_EQ(SetAt("SolvOKDialog", 6, {{2, V(9)}}), 2);
  EXPECT_EQ(SetAt("SolvOKDialog", 6, {{5, V(0)}}), 5);
}

TEST_F(DefineSolve, SolveWithUserFinishThenKeepOrRestore) {
  DefineProductMix();
  {
    Result solved(Solve(VBool(true)));
    ASSERT_EQ(solved->vt, VT_INT) << Narrow(solved.Describe());
    EXPECT_EQ(solved->intVal, 0);
  }
  EXPECT_EQ(Message(), L"Solver found a solution.  All constraints and optimality conditions are satisfied.");
  // The final point stands until the finish decides.
  const std::vector<double> optimum{0, 15, 30};
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(Quantities()[j], optimum[j], 1e-7);
  EXPECT_EQ(Finish({{1, V(1)}}), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);

  Result again(Solve(VBool(true)));
  EXPECT_EQ(again->intVal, 0);
  for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
  Result third(Solve(VBool(true)));
  EXPECT_EQ(Finish({{1, V(2)}}), 0);
  for (double q : Quantities()) EXPECT_EQ(q, 10);
}

// Without UserFinish the add-in's Solver Results dialog is shown; nothing answers it here, so its
// modal loop ends as Cancel, which restores the starting values.
TEST_F(DefineSolve, SolveWithoutUserFinishShowsSolverResults) {
  DefineProductMix();
  const double start = Cell(11, 5);
  std::vector<std::wstring> opened;
  win32::DialogWatcher previous = win32::SetDialogWatcher([&](HWND dialog, bool opening) {
    wchar_t title[64] = {};
    if (opening) GetWindowTextW(dialog, title, 64), opened.push_back(title);
  });
  Result solved(Solve(V()));
  win32::SetDialogWatcher(previous);
  ASSERT_EQ(solved->vt, VT_INT);
  EXPECT_EQ(solved->intVal, 0);
  EXPECT_EQ(opened, std::vector<std::wstring>{L"Solver Results"});
  EXPECT_NEAR(Cell(11, 5), start, 1e-6);
}

TEST_F(DefineSolve, BadSolveArgumentsAreRefusedBeforeAnySolve) {
  DefineProductMix();
  Text notBoolean(L"perhaps");
  Array array({V(1.0)});
  for (VARIANT userFinish : {static_cast<VARIANT>(notBoolean), static_cast<VARIANT>(array)}) {
    Result r(Solve(userFinish));
    EXPECT_EQ(r->vt, VT_ERROR);
    EXPECT_EQ(static_cast<uint32_t>(r->scode), 0x8000FFFFu);
    for (double q : Quantities()) EXPECT_EQ(q, 10);
  }
  Result showRef(Solve(VBool(true), array));
  EXPECT_EQ(showRef->vt, VT_ERROR);
  for (double q : Quantities()) EXPECT_EQ(q, 10);
}

TEST_F(DefineSolve, ASolveRestoresCalculationAndScreenUpdating) {
  DefineProductMix();
  for (LONG mode : {-4105L, -4135L, 2L}) {
    excel.SetCalculation(mode);
    Result r(Solve(VBool(true)));
    EXPECT_EQ(r->intVal, 0);
    EXPECT_EQ(excel.Calculation(), mode);
    EXPECT_EQ(excel.ScreenUpdating(), 1);
    EXPECT_EQ(Finish({{1, V(2)}}), 0);
  }
}

// The spreadsheet refuses the first write of the variable cells: the point the engine reports is
// not in the cells, so the solve answers 9 (an error in the model), on either road.
TEST_F(DefineSolve, ARefusedFirstCellWriteAnswersNineOnBothRoads) {
  struct Road {
    const char* what;
    const wchar_t *interpreter, *mode, *diagnosis;
  };
  for (const Road& road : {Road{"recalculation", L"=2", L"=1", L"=1"}, Road{"interpreter", L"=1", L"=1", L"=2"}}) {
    DefineProductMix();
    Name(L"solver_int", road.interpreter);
    Name(L"solver_mda", road.mode);
    Name(L"solver_dia", road.diagnosis);
    for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
    sheet::capi::ArmCallFault({xlSet, 1, xlretFailed});
    {
      Result r(Solve(VBool(true)));
      sheet::capi::DisarmCallFault();
      EXPECT_TRUE(sheet::capi::CallFaultFired()) << road.what;
      ASSERT_EQ(r->vt, VT_INT) << road.what;
      EXPECT_EQ(r->intVal, 9) << road.what;
    }
    Finish({{1, V(2)}});
  }
}

// The spreadsheet refuses one C API call in the middle of a macro's solve (a cell read or write, at
// several points of the solve). Whatever the solve answers, calculation and screen updating are as
// the macro left them, the finish exports still answer, and the next solve is sound again (the
// add-in's begin-of-solve evaluator, put in front for the failed solve, must be gone: a stale one
// would be used after its end and the sanitizers would stop the run).
TEST_F(DefineSolve, AFailedCallInsideASolveRestoresTheSpreadsheetsState) {
  DefineProductMix();
  Name(L"solver_dia", L"=1");  // the recalculation road, which writes every trial point into the cells
  struct Case {
    const char* what;
    int xlfn;
    int nth;
    bool reported;  // a refused write is a failed solve, never a success
  };
  const Case cases[] = {
      {"first cell write", xlSet, 1, true},     {"second cell write", xlSet, 2, true},
      {"fifth cell write", xlSet, 5, true},     {"first cell read", xlCoerce, 1, false},
      {"tenth cell read", xlCoerce, 10, false},
  };
  for (const Case& c : cases) {
    for (LONG mode : {-4105L, -4135L}) {
      for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
      excel.SetCalculation(mode);
      sheet::capi::ArmCallFault({c.xlfn, c.nth, xlretFailed});
      {
        Result r(Solve(VBool(true)));
        sheet::capi::DisarmCallFault();
        EXPECT_TRUE(sheet::capi::CallFaultFired()) << c.what;
        EXPECT_TRUE(r->vt == VT_INT || r->vt == VT_ERROR) << c.what << " " << Narrow(r.Describe());
        if (c.reported) {
          EXPECT_FALSE(r->vt == VT_INT && r->intVal == 0) << c.what;
        }
      }
      EXPECT_EQ(excel.Calculation(), mode) << c.what;
      EXPECT_EQ(excel.ScreenUpdating(), 1) << c.what;
      // The finish exports answer a code; restoring cannot lose the cells' values.
      const int32_t finished = Finish({{1, V(2)}});
      EXPECT_GE(finished, -1) << c.what;
      EXPECT_LE(finished, 1) << c.what;
      EXPECT_EQ(excel.Calculation(), mode) << c.what;

      for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
      Result again(Solve(VBool(true)));
      ASSERT_EQ(again->vt, VT_INT) << c.what;
      EXPECT_EQ(again->intVal, 0) << c.what;
      EXPECT_EQ(Finish({{1, V(1)}}), 0) << c.what;
      EXPECT_NEAR(Cell(11, 5), 1425, 1e-6) << c.what;
      EXPECT_EQ(excel.Calculation(), mode) << c.what;
    }
  }
  excel.SetCalculation(-4105L);
}

// The spreadsheet refuses the call that runs the solve itself: the macro gets an error, nothing
// was solved, and calculation and screen updating are as before.
TEST_F(DefineSolve, ARefusedSolveCallAnswersAnErrorAndRestoresTheSpreadsheetsState) {
  DefineProductMix();
  for (LONG mode : {-4105L, -4135L, 2L}) {
    excel.SetCalculation(mode);
    sheet::ArmMemberFault({L"ExecuteExcel4Macro", 1, std::nullopt});
    Result r(Solve(VBool(true)));
    sheet::DisarmMemberFault();
    EXPECT_TRUE(sheet::MemberFaultFired());
    EXPECT_EQ(r->vt, VT_ERROR) << Narrow(r.Describe());
    EXPECT_EQ(excel.Calculation(), mode);
    EXPECT_EQ(excel.ScreenUpdating(), 1);
    for (double q : Quantities()) EXPECT_EQ(q, 10);
  }
  excel.SetCalculation(-4105L);
  Result solved(Solve(VBool(true)));
  ASSERT_EQ(solved->vt, VT_INT);
  EXPECT_EQ(solved->intVal, 0);
  EXPECT_EQ(Finish({{1, V(1)}}), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

// A solve that ends with a negative result (the solve entry answers -3 when a program's evaluator
// refuses the begin): SolvSolve hands it on and both finish exports answer -1 without touching the
// cells; the next solve clears it.
TEST_F(DefineSolve, ANegativeLastResultMakesBothFinishesAnswerMinusOne) {
  DefineProductMix();
  for (double negative : {-1.0, -3.0}) {
    sheet::ArmMemberFault({L"ExecuteExcel4Macro", 1, negative});
    Result r(Solve(VBool(true)));
    sheet::DisarmMemberFault();
    ASSERT_TRUE(sheet::MemberFaultFired());
    ASSERT_EQ(r->vt, VT_INT) << Narrow(r.Describe());
    EXPECT_EQ(r->intVal, static_cast<int>(negative));
    Text answer(L"Answer");
    EXPECT_EQ(Finish({{1, V(1)}}), -1);
    EXPECT_EQ(Finish({{1, V(2)}, {4, answer}}), -1);
    EXPECT_EQ(FinishDialog({{1, V(1)}}), -1);
    EXPECT_EQ(FinishDialog({}), -1);
    for (double q : Quantities()) EXPECT_EQ(q, 10);
  }
  Result solved(Solve(VBool(true)));
  ASSERT_EQ(solved->intVal, 0);
  EXPECT_EQ(Finish({{1, V(1)}}), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

TEST_F(DefineSolve, NoModelAnswers13AfterTheMessage) {
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  boxes.clear();
  Result r(Solve(VBool(true)));
  ASSERT_EQ(r->vt, VT_INT);
  EXPECT_EQ(r->intVal, 13);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"No model defined.");
}

// A report that fails part way (the spreadsheet refuses a call while the table is written): its
// box is shown, the solution is kept, the finish answers 1, and the status bar is given back.
TEST_F(DefineSolve, AReportFailingPartWayShowsItsBoxAndGivesTheStatusBarBack) {
  DefineProductMix();
  Result solved(Solve(VBool(true)));
  ASSERT_EQ(solved->intVal, 0);
  Array answer({V(1.0)});
  boxes.clear();
  sheet::ArmMemberFault({L"NumberFormat", 5, std::nullopt});
  EXPECT_EQ(Finish({{1, V(1)}, {2, answer}}), 1);
  EXPECT_TRUE(sheet::MemberFaultFired());
  sheet::DisarmMemberFault();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(excel.App().statusBar, L"");
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

// Escape held while a report is written asks whether to stop: Yes removes the report sheet and
// gives the status bar back, the solution is kept; No writes the report.
TEST_F(DefineSolve, EscapeDuringAReportAsksAndYesRemovesTheSheet) {
  const auto escape = [](bool down) {
    ASSERT_TRUE(PostMessageW(nullptr, down ? WM_KEYDOWN : WM_KEYUP, VK_ESCAPE, 0));
    MSG taken;
    ASSERT_TRUE(PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE));  // the key state follows taken input
  };
  for (const int answer : {IDYES, IDNO}) {
    DefineProductMix();
    Result solved(Solve(VBool(true)));
    ASSERT_EQ(solved->intVal, 0);
    std::vector<std::wstring> asked;
    const win32::MessageBoxHook fixtureHook = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
      asked.push_back(r.text);
      return answer;
    });
    escape(true);
    Array report({V(1.0)});
    const int32_t finished = Finish({{1, V(1)}, {2, report}});
    escape(false);
    win32::SetMessageBoxHook(fixtureHook);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), L"Do you want to stop the Report generation?");
    EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
    EXPECT_EQ(excel.App().statusBar, L"");
    sheet::Sheet* written = excel.Book().FindSheet(L"Answer Report 1");
    if (answer == IDYES) {
      EXPECT_EQ(finished, 1);
      EXPECT_EQ(asked.size(), 1u);
      EXPECT_EQ(written, nullptr);
    } else {
      EXPECT_EQ(finished, 0);
      EXPECT_NE(written, nullptr);
    }
  }
}

TEST_F(DefineSolve, FinishArgumentErrorsAndReports) {
  DefineProductMix();
  Text answer(L"answer"), limits(L"Limits"), nothing(L"Population");
  Array twoD({V(1.0)});
  Array numbers({V(1.0), V(2.0)});
  Array texts({answer});
  Array limitsOnly({limits});
  Array oneBased({nothing}, 1);
  Text notArray(L"1,2"), maybe(L"maybe");
  struct Case {
    const char* what;
    std::map<int, VARIANT> args;
    int32_t code;
  };
  const Case cases[] = {
      {"ReportArray not an array", {{1, V(1)}, {2, notArray}}, 2},
      {"ReportDesc not an array", {{1, V(1)}, {4, V(3)}}, 4},
      // Numbers have a text form, but "1" and "2" name no report: none is written, and a report
      // the engine's list does not hold is skipped, which is no failure.
      {"ReportDesc of numbers", {{1, V(1)}, {4, numbers}}, 0},
      {"a report the engine does not offer for this result", {{1, V(1)}, {4, oneBased}}, 0},
      // The installed writers write their sheets; Limits solves again per variable and still leaves
      // the solution to keep (a report without a writer: test_result_texts).
      {"Answer in lower case", {{1, V(1)}, {4, texts}}, 0},
      {"Answer and Sensitivity by position", {{1, V(1)}, {2, numbers}}, 0},
      {"Limits by name", {{1, V(1)}, {4, limitsOnly}}, 0},
      {"KeepFinal not a number", {{1, maybe}}, 1},
  };
  for (const Case& c : cases) {
    Result solved(Solve(VBool(true)));
    ASSERT_EQ(solved->intVal, 0) << c.what;
    EXPECT_EQ(Finish(c.args), c.code) << c.what;
    EXPECT_NEAR(Cell(11, 5), 1425, 1e-6) << c.what;  // kept in every case
    for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
  }
  // Reports bypassed: ReportArray is not even looked at.
  Name(L"solver_rep", L"=1");
  Result solved(Solve(VBool(true)));
  EXPECT_EQ(Finish({{1, V(1)}, {2, notArray}}), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

TEST_F(DefineSolve, KeepFinal3SolvesRelaxedAndPutsTheSwitchBack) {
  DefineProductMix();
  Text b4(L"$B$4:$D$4");
  ASSERT_EQ(Set("SolvAdd", 5, {b4, V(4)}), 0);  // integer
  Result solved(Solve(VBool(true)));
  ASSERT_EQ(solved->intVal, 0);
  EXPECT_EQ(Finish({{1, V(3)}}), 0);
  EXPECT_EQ(NameText(L"solver_rlx"), L"=0");
  EXPECT_EQ(Finish({{1, V(1)}}), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

TEST_F(DefineSolve, SolvModelChecksRangesAndDerivesTheDiagnosis) {
  struct Case {
    const char* what;
    std::map<int, VARIANT> args;
    int32_t code;
    std::map<std::wstring, std::wstring> written;
    std::vector<std::wstring> absent;
  };
  Text empty(L"");
  const Case cases[] = {
      {"desired model 6 alone", {{5, V(6)}}, 5, {}, {L"solver_mod", L"solver_dia", L"solver_int"}},
      {"desired model 6 after valid switches", {{2, V(1)}, {3, V(1)}, {5, V(6)}}, 5, {}, {L"solver_ntr", L"solver_rtr"}},
      {"check level 3 with the add-in's interpreter", {{1, V(3)}, {13, V(1)}}, 0,
       {{L"solver_mda", L"=3"}, {L"solver_int", L"=1"}, {L"solver_dia", L"=4"}}, {}},
      {"check level 3 with the spreadsheet's", {{1, V(3)}, {13, V(2)}}, 0, {{L"solver_dia", L"=1"}}, {}},
      {"argument 6 = 1 alone picks the spreadsheet", {{6, V(1)}}, 0, {{L"solver_int", L"=2"}, {L"solver_dia", L"=1"}}, {}},
      {"argument 6 = 3 alone picks the interpreter", {{6, V(3)}}, 0, {{L"solver_int", L"=1"}, {L"solver_dia", L"=1"}}, {}},
      {"argument 13 overrides argument 6", {{6, V(1)}, {13, V(1)}, {1, V(2)}}, 0,
       {{L"solver_int", L"=1"}, {L"solver_dia", L"=3"}}, {}},
      {"argument 6 = 9", {{6, V(9)}}, 6, {}, {L"solver_int", L"solver_dia"}},
      {"empty text", {{2, empty}}, 2, {}, {L"solver_ntr"}},
      {"engines 5", {{7, V(5)}}, 7, {}, {L"solver_sel"}},
      {"model functions 2", {{14, V(2)}}, 14, {}, {L"solver_zym"}},
      {"switches as Booleans", {{8, VBool(true)}, {12, VBool(false)}}, 0,
       {{L"solver_irs", L"=1"}, {L"solver_vol", L"=0"}}, {}},
  };
  for (const Case& c : cases) {
    ClearNames();
    EXPECT_EQ(Model(c.args), c.code) << c.what;
    for (const auto& [name, text] : c.written) EXPECT_EQ(NameText(name), text) << c.what << ": " << Narrow(name);
    for (const std::wstring& name : c.absent) EXPECT_EQ(NameText(name), L"(none)") << c.what << ": " << Narrow(name);
  }
}

TEST_F(DefineSolve, SolvModelCheckRefusesANonBoolean) {
  Text maybe(L"maybe");
  EXPECT_EQ(SetAt("SolvModelCheck", 1, {{1, maybe}}), 1);
  EXPECT_EQ(NameText(L"solver_mtr"), L"(none)");
  DefineProductMix();
  EXPECT_EQ(SetAt("SolvModelCheck", 1, {{1, VBool(true)}}), 0);
  EXPECT_EQ(NameText(L"solver_mtr"), L"=1");
}

TEST_F(DefineSolve, ResetLeavesAnEmptyModelOnTheFirstEngine) {
  DefineProductMix();
  Name(L"solver_sel", L"=3");
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  const auto names = Names();
  for (const wchar_t* gone : {L"solver_opt", L"solver_adj", L"solver_lhs1", L"solver_rel1", L"solver_rhs1"})
    EXPECT_EQ(names.count(gone), 0u) << Narrow(gone);
  EXPECT_EQ(names.at(L"solver_eng"), L"=1");
  EXPECT_EQ(names.at(L"solver_lin"), L"=2");
  EXPECT_EQ(names.at(L"solver_typ"), L"=1");
  EXPECT_EQ(names.at(L"solver_num"), L"=0");
  // The options of a new Solver Model dialog: Automatic checking with the add-in's interpreter.
  EXPECT_EQ(names.at(L"solver_sel"), L"=1");
  EXPECT_EQ(names.at(L"solver_mod"), L"=5");
  EXPECT_EQ(names.at(L"solver_mda"), L"=4");
  EXPECT_EQ(names.at(L"solver_int"), L"=1");
  EXPECT_EQ(names.at(L"solver_dia"), L"=5");
  EXPECT_EQ(names.at(L"solver_zym"), L"=0");
}

TEST_F(DefineSolve, NoExportCrashesOnObjectsArraysOrTexts) {
  Text text(L"text");
  Array array({text}, 0);
  VARIANT nothing;
  VariantInit(&nothing);
  nothing.vt = VT_DISPATCH;
  nothing.pdispVal = nullptr;
  for (VARIANT bad : {static_cast<VARIANT>(text), static_cast<VARIANT>(array), nothing}) {
    std::map<int, VARIANT> all;
    for (int i = 1; i <= 14; ++i) all[i] = bad;
    EXPECT_NE(OK({{1, bad}, {2, bad}}), 0);
    EXPECT_NE(Model(all), 0);
    Finish({{1, bad}, {2, bad}, {3, bad}, {4, bad}});
    FinishDialog({{1, bad}, {2, bad}, {3, bad}, {4, bad}});
    Result r(Solve(bad, bad));
    EXPECT_EQ(r->vt, VT_ERROR);
  }
}

}  // namespace
