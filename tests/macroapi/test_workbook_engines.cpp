// The branches of the macro interface and of the Solver Parameters dialog's commands for an engine
// that comes with its own macro workbook: the test build of the add-in registers "Test Engine"
// (index 3, library EngineTest.DLL, workbook EngineTest.xla). Its workbook is made here with a
// "Reports" sheet, and its macros are offered to Application.Run by the test, which scripts their
// answers and records what the add-in handed them.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "macroapi_fixture.h"
#include "solve_support/variant_text.h"

using namespace macrotest;

namespace {

constexpr const wchar_t* kEngineBook = L"EngineTest.xla";

// One call of an engine macro: its name and its arguments as text.
struct MacroCall {
  std::string macro;
  std::vector<std::string> arguments;
};

class WorkbookEngine : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    s.SetValue(0, 1, sheet::Value::Num(5));
    s.SetValue(1, 1, sheet::Value::Num(5));
    s.SetFormula(2, 1, L"=B1+2*B2");
    Text objective(L"$B$3"), variables(L"$B$1:$B$2");
    ASSERT_EQ(SetAt("SolvOK", 6, {{1, objective}, {2, V(1)}, {4, variables}, {5, V(4)}}), 0);
    ASSERT_EQ(NameText(L"solver_eng"), L"=4");
    Name(L"solver_typ", L"=1");
    Name(L"solver_num", L"=0");
    OpenEngineBook({L"Answer", L"Summary", L"Details"});
    for (const char* macro : {"GetResultMsg", "GetReports", "CreateReports", "SetEngineDefaults", "SaveEngineSettings",
                              "GetEngineSettings", "ShowOptions"})
      Offer(macro);
    Record(0);
  }

  // The engine's workbook, open, with its report titles down column A of "Reports".
  void OpenEngineBook(const std::vector<std::wstring>& titles) {
    sheet::Workbook& book = excel.App().AddWorkbook(kEngineBook);
    sheet::Sheet& reports = book.AddSheet(L"Reports");
    for (size_t i = 0; i < titles.size(); ++i) reports.SetValue(static_cast<int32_t>(i), 0, sheet::Value::Str(titles[i]));
    excel.App().Activate(excel.Book());
    excel.Activate(L"Sheet1");
  }

  // The workbook's macro `macro`: recorded, then answered by answers[macro] (0 when none is set).
  void Offer(const std::string& macro) {
    const std::wstring name = std::wstring(kEngineBook) + L"!" + std::wstring(macro.begin(), macro.end());
    excel.Model().RegisterMacro(name, [this, macro](std::span<const VARIANT> arguments, VARIANT& result) {
      MacroCall call{macro, {}};
      for (const VARIANT& a : arguments) call.arguments.push_back(Describe(a));
      calls.push_back(call);
      const auto answer = answers.find(macro);
      if (answer == answers.end()) {
        result.vt = VT_R8;
        result.dblVal = 0;
        return;
      }
      answer->second(result);
    });
  }

  // A range object as its address on its sheet; other values as VariantText gives them.
  std::string Describe(const VARIANT& v) {
    if (v.vt != VT_DISPATCH || !v.pdispVal) return VariantText(v);
    OLECHAR* member = const_cast<OLECHAR*>(L"Address");
    DISPID id = 0;
    if (FAILED(v.pdispVal->GetIDsOfNames(IID_NULL, &member, 1, 0x0409, &id))) return "object";
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT address;
    VariantInit(&address);
    v.pdispVal->Invoke(id, IID_NULL, 0x0409, DISPATCH_PROPERTYGET, &none, &address, nullptr, nullptr);
    const std::string text = "range " + VariantText(address);
    VariantClear(&address);
    return text;
  }

  // Answers of the scripted macros.
  static std::function<void(VARIANT&)> Number(double x) {
    return [x](VARIANT& r) {
      r.vt = VT_R8;
      r.dblVal = x;
    };
  }
  static std::function<void(VARIANT&)> Word(const wchar_t* text) {
    return [text](VARIANT& r) {
      r.vt = VT_BSTR;
      r.bstrVal = SysAllocString(text);
    };
  }
  static std::function<void(VARIANT&)> Fails() {
    return [](VARIANT&) { throw std::runtime_error("the engine's macro failed"); };
  }
  // Successive answers, the last one repeated.
  static std::function<void(VARIANT&)> Sequence(std::vector<std::function<void(VARIANT&)>> answers) {
    auto next = std::make_shared<size_t>(0);
    return [answers, next](VARIANT& r) {
      answers[std::min(*next, answers.size() - 1)](r);
      ++*next;
    };
  }

  // The test add-in's recording Save Model / Load Model dialogs and report writers.
  void Record(int loadAnswer) {
    reinterpret_cast<void (*)(int32_t)>(Export("EngineAddin_Record"))(loadAnswer);
  }
  std::wstring Requests() {
    wchar_t text[1024] = {};
    reinterpret_cast<int32_t (*)(wchar_t*, int32_t)>(Export("EngineAddin_Requests"))(text, 1024);
    return text;
  }
  int32_t DialogCommand(int command) {
    return reinterpret_cast<int32_t (*)(int32_t)>(Export("EngineAddin_DialogCommand"))(command);
  }

  // The calls of one macro, or every call's macro name in order.
  std::vector<MacroCall> CallsOf(const std::string& macro) const {
    std::vector<MacroCall> out;
    for (const MacroCall& c : calls)
      if (c.macro == macro) out.push_back(c);
    return out;
  }
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (const MacroCall& c : calls) out.push_back(c.macro);
    return out;
  }

  double Cell(int row) { return excel.CoreSheet(L"Sheet1").GetValue(row, 1).number(); }
  // A solve with the test engine, finished by the caller: the engine leaves 1 in both cells.
  void SolveUserFinish() {
    Result solved(Get("SolvSolve", VBool(true), V()));
    ASSERT_EQ(solved->vt, VT_INT) << Narrow(solved.Describe());
    ASSERT_EQ(solved->intVal, 0);
    ASSERT_EQ(Cell(0), 1);
    ASSERT_EQ(Cell(1), 1);
    calls.clear();
  }
  int32_t Finish(std::map<int, VARIANT> given) { return SetAt("SolvFinish", 4, std::move(given)); }
  std::wstring Message() {
    BSTR text = reinterpret_cast<BSTR (*)()>(Export("SolvResultMessage"))();
    std::wstring out = text ? text : L"";
    SysFreeString(text);
    return out;
  }

  std::vector<MacroCall> calls;
  std::map<std::string, std::function<void(VARIANT&)>> answers;
};

// ---- GetResultMsg --------------------------------------------------------------------------------

TEST_F(WorkbookEngine, TheEnginesResultMessageIsTakenWhenItIsANonEmptyText) {
  SolveUserFinish();
  const std::wstring builtIn = L"Solver found a solution.  All constraints and optimality conditions are satisfied.";
  struct Case {
    const char* what;
    std::function<void(VARIANT&)> answer;
    std::wstring message;
  };
  const Case cases[] = {
      {"a text", Word(L"The test engine is done."), L"The test engine is done."},
      {"an empty text", Word(L""), builtIn},
      {"nothing", [](VARIANT&) {}, builtIn},
      {"a failing macro", Fails(), builtIn},
      {"a number", Number(42), builtIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    answers["GetResultMsg"] = c.answer;
    EXPECT_EQ(Message(), c.message);
    ASSERT_EQ(CallsOf("GetResultMsg").size(), 1u);
    EXPECT_EQ(CallsOf("GetResultMsg")[0].arguments, std::vector<std::string>{"int 0"});
  }
}

// ---- GetReports and CreateReports through SolvFinish ---------------------------------------------

TEST_F(WorkbookEngine, ReportsAreMadeOneByOneInADialogueWithCreateReports) {
  SolveUserFinish();
  Array positions({V(3), V(1)});
  EXPECT_EQ(Finish({{1, V(1)}, {2, positions}, {3, VBool(true)}}), 0);
  // GetReports with the result and the run record's class and qualifier, then one CreateReports
  // per selected report in list order, each with only its own flag set.
  EXPECT_EQ(Order(), (std::vector<std::string>{"GetReports", "CreateReports", "CreateReports"}));
  EXPECT_EQ(CallsOf("GetReports")[0].arguments, (std::vector<std::string>{"int 0", "int 1", "int 0"}));
  const auto made = CallsOf("CreateReports");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].arguments, (std::vector<std::string>{"int 0", "int 1", "int 0", "True",
                                                          "array 1 {True, False, False}", "range \"$A$1\""}));
  EXPECT_EQ(made[1].arguments[4], "array 1 {False, False, True}");
  EXPECT_EQ(Requests(), L"");  // the macro made both (answer 0)
  EXPECT_EQ(Cell(0), 1);       // kept
}

TEST_F(WorkbookEngine, ReportTitlesCompareWithoutCaseAndSolutionsIsNotOffered) {
  sheet::Sheet& reports = *excel.App().FindWorkbook(kEngineBook)->FindSheet(L"Reports");
  reports.SetValue(1, 0, sheet::Value::Str(L"SOLUTIONS"));  // Answer, SOLUTIONS, Details
  SolveUserFinish();
  Array names({Text(L"details"), Text(L"ANSWER"), Text(L"Solutions")});
  EXPECT_EQ(Finish({{2, V()}, {4, names}}), 0);
  const auto made = CallsOf("CreateReports");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].arguments[3], "False");
  EXPECT_EQ(made[0].arguments[4], "array 1 {True, False}");  // Answer, Details: Solutions left out
  EXPECT_EQ(made[1].arguments[4], "array 1 {False, True}");
}

TEST_F(WorkbookEngine, EachAnswerOfCreateReportsCallsItsWriter) {
  struct Case {
    double answer;
    std::wstring written;
  };
  const Case cases[] = {
      {0, L""},
      {1, L"Answer:1:0:0"},
      {2, L"Sensitivity:1:0:0"},
      {3, L"Sensitivity:1:0:0"},
      {4, L"Feasibility:1:1:1"},
      {5, L"Feasibility:1:0:1"},
      {6, L"Linearity:1:0:0"},
      {7, L"Limits:1:0:0"},
      {8, L"Scaling:0:0:0"},
      {9, L"Feasibility:1:1:0"},
      {10, L"Population:1:0:0"},
      {11, L"Solutions:1:0:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SolveUserFinish();
    Record(0);
    answers["CreateReports"] = Number(c.answer);
    Array positions({V(2)});
    EXPECT_EQ(Finish({{1, V(1)}, {2, positions}, {3, VBool(true)}}), 0);
    EXPECT_EQ(CallsOf("CreateReports").size(), 1u);
    EXPECT_EQ(Requests(), c.written);
  }
}

TEST_F(WorkbookEngine, ASolveActionAnswerCallsTheMacroAgainForTheSameReport) {
  SolveUserFinish();
  // Action 10 (the problem sizes) first, then the report.
  answers["CreateReports"] = Sequence({Number(10 + 2), Number(1)});
  Array positions({V(1)});
  EXPECT_EQ(Finish({{1, V(1)}, {2, positions}}), 0);
  const auto made = CallsOf("CreateReports");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].arguments[4], made[1].arguments[4]);
  EXPECT_EQ(Requests(), L"Answer:0:0:0");
  EXPECT_EQ(Cell(0), 1);
}

TEST_F(WorkbookEngine, AMacroThatKeepsAskingForSolveActionsIsDroppedAfterBoundedRounds) {
  SolveUserFinish();
  answers["CreateReports"] = Number(12);
  Array positions({V(1)});
  EXPECT_EQ(Finish({{1, V(1)}, {2, positions}}), 1);
  EXPECT_LE(CallsOf("CreateReports").size(), 8u);
  EXPECT_GE(CallsOf("CreateReports").size(), 1u);
  EXPECT_EQ(Requests(), L"");
  EXPECT_EQ(Cell(0), 1);  // the values are kept all the same
}

// A macro that fails or answers no number, a position beyond the list, a missing "Reports" sheet:
// SolvFinish answers 1 and still keeps or restores as asked; nothing is written.
TEST_F(WorkbookEngine, AFailingDialogueAnswersOneAndStillKeepsOrRestores) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    double position;
  };
  const Case cases[] = {
      {"CreateReports fails", [this] { answers["CreateReports"] = Fails(); }, 1},
      {"CreateReports answers a word", [this] { answers["CreateReports"] = Word(L"done"); }, 1},
      {"GetReports fails", [this] { answers["GetReports"] = Fails(); }, 1},
      {"a position beyond the list", [] {}, 4},
      {"no Reports sheet",
       [this] {
         sheet::Workbook& book = *excel.App().FindWorkbook(kEngineBook);
         book.DeleteSheet(*book.FindSheet(L"Reports"));
       },
       1},
  };
  for (const Case& c : cases) {
    for (int keep : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + (keep == 1 ? ", keep" : ", restore"));
      answers.clear();
      sheet::Workbook& book = *excel.App().FindWorkbook(kEngineBook);
      if (!book.FindSheet(L"Reports")) book.AddSheet(L"Reports").SetValue(0, 0, sheet::Value::Str(L"Answer"));
      SolveUserFinish();
      Record(0);
      c.arrange();
      Array positions({V(c.position)});
      EXPECT_EQ(Finish({{1, V(keep)}, {2, positions}}), 1);
      EXPECT_EQ(Requests(), L"");
      EXPECT_EQ(Cell(0), keep == 1 ? 1 : 5);
      EXPECT_EQ(Cell(1), keep == 1 ? 1 : 5);
      excel.CoreSheet(L"Sheet1").SetValue(0, 1, sheet::Value::Num(5));
      excel.CoreSheet(L"Sheet1").SetValue(1, 1, sheet::Value::Num(5));
    }
  }
}

TEST_F(WorkbookEngine, WithReportsBypassedNoMacroIsAsked) {
  Name(L"solver_rep", L"=1");
  SolveUserFinish();
  Array positions({V(1)});
  EXPECT_EQ(Finish({{1, V(2)}, {2, positions}}), 0);
  EXPECT_EQ(CallsOf("CreateReports").size(), 0u);
  EXPECT_EQ(Cell(0), 5);
}

// A position naming "Solutions" is written by the add-in before the dialogue; the macro's later
// answer 11 does not write it again.
TEST_F(WorkbookEngine, TheSolutionsReportIsWrittenOnce) {
  sheet::Sheet& reports = *excel.App().FindWorkbook(kEngineBook)->FindSheet(L"Reports");
  reports.SetValue(3, 0, sheet::Value::Str(L"Solutions"));  // left out: the add-in adds its own
  Name(L"enginetest_solutions", L"=2");
  SolveUserFinish();
  answers["CreateReports"] = Number(11);
  Array positions({V(1), V(4)});
  EXPECT_EQ(Finish({{1, V(1)}, {2, positions}}), 0);
  EXPECT_EQ(CallsOf("CreateReports").size(), 1u);
  EXPECT_EQ(Requests(), L"Solutions:0:0:0");
}

// ---- SetEngineDefaults in SolvReset --------------------------------------------------------------

TEST_F(WorkbookEngine, ResetAsksTheEnginesWorkbookForItsDefaultsThenSavesThem) {
  EXPECT_EQ(Set("SolvReset", 0, {}), 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"SetEngineDefaults", "SaveEngineSettings"}));
  EXPECT_EQ(NameText(L"solver_eng"), L"=1");
  EXPECT_EQ(NameText(L"solver_opt"), L"(none)");
}

TEST_F(WorkbookEngine, AFailingDefaultsMacroEndsTheResetWithTheModelKept) {
  for (const char* failing : {"SetEngineDefaults", "SaveEngineSettings"}) {
    SCOPED_TRACE(failing);
    answers.clear();
    answers[failing] = Fails();
    EXPECT_EQ(Set("SolvReset", 0, {}), -1);
    EXPECT_EQ(NameText(L"solver_opt"), L"=Sheet1!$B$3");
    EXPECT_EQ(NameText(L"solver_eng"), L"=4");
  }
}

// ---- The Solver Parameters dialog's Options and Solve commands -----------------------------------

// The dialog's opening loads the selected engine's settings (GetEngineSettings); Options runs it
// again, then ShowOptions.
TEST_F(WorkbookEngine, OptionsRunsGetEngineSettingsThenShowOptionsWithTheEnginesWordsLimitsAndSizes) {
  ASSERT_EQ(DialogCommand(1), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"GetEngineSettings", "GetEngineSettings", "ShowOptions"}));
  EXPECT_EQ(CallsOf("ShowOptions")[0].arguments,
            (std::vector<std::string>{"int 6", "int 7", "array 0 {i4 50, i4 60, i4 70, i4 80}",
                                      "array 0 {i4 2, i4 0, i4 0, i4 0}"}));
  EXPECT_EQ(Requests(), L"");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkbookEngine, ShowOptionsAnswersAskForTheSaveAndLoadDialogsWithoutCase) {
  struct Case {
    const char* what;
    std::vector<std::function<void(VARIANT&)>> answers;
    int loadAnswer;
    std::vector<std::string> order;
    std::wstring requests;
  };
  const Case cases[] = {
      {"Save_model, then done", {Word(L"Save_model"), Word(L"done")}, 0, {"ShowOptions", "ShowOptions"}, L"save"},
      {"SAVE_MODEL twice", {Word(L"SAVE_MODEL"), Word(L"save_Model"), Number(0)}, 0,
       {"ShowOptions", "ShowOptions", "ShowOptions"}, L"save|save"},
      {"Load_model cancelled", {Word(L"LOAD_MODEL"), Word(L"done")}, 0, {"ShowOptions"}, L"load"},
      {"Load_model loaded: a new round", {Word(L"load_model"), Word(L"done")}, 1,
       {"ShowOptions", "GetEngineSettings", "ShowOptions"}, L"load"},
      {"a number", {Number(1)}, 0, {"ShowOptions"}, L""},
      {"nothing", {[](VARIANT&) {}}, 0, {"ShowOptions"}, L""},
      {"Save_model with blanks", {Word(L" Save_model"), Word(L"done")}, 0, {"ShowOptions"}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    Record(c.loadAnswer);
    answers["ShowOptions"] = Sequence(c.answers);
    ASSERT_EQ(DialogCommand(1), 1);
    std::vector<std::string> order{"GetEngineSettings", "GetEngineSettings"};  // the dialog's opening, then Options
    order.insert(order.end(), c.order.begin(), c.order.end());
    EXPECT_EQ(Order(), order);
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(WorkbookEngine, FailingOptionsMacrosAreShownAndNothingElseIsLost) {
  // GetEngineSettings failing is told (on opening and in the command) and the options are shown.
  answers["GetEngineSettings"] = Fails();
  ASSERT_EQ(DialogCommand(1), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"GetEngineSettings", "GetEngineSettings", "ShowOptions"}));
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::wstring& box : boxes) EXPECT_NE(box.find(L"GetEngineSettings"), std::wstring::npos) << Narrow(box);
  // ShowOptions failing is told and ends the options.
  calls.clear();
  boxes.clear();
  answers.clear();
  answers["ShowOptions"] = Fails();
  ASSERT_EQ(DialogCommand(1), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"GetEngineSettings", "GetEngineSettings", "ShowOptions"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"ShowOptions"), std::wstring::npos) << Narrow(boxes[0]);
  EXPECT_EQ(NameText(L"solver_opt"), L"=Sheet1!$B$3");
}

// A workbook that is not open is opened from the add-in's folder (there: only its macro module);
// the user's sheet stays active, so the reset and the finish work on the user's model.
TEST_F(WorkbookEngine, AClosedEngineWorkbookIsOpenedFromTheAddinFolderBehindTheUsersSheet) {
  // SolvFinish opens it for the reports: the engine's position and the restore are the user's.
  SolveUserFinish();
  excel.App().CloseWorkbook(*excel.App().FindWorkbook(kEngineBook));
  excel.App().Activate(excel.Book());
  excel.Activate(L"Sheet1");
  Array positions({V(1)});
  Finish({{1, V(2)}, {2, positions}});
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
  EXPECT_NE(excel.App().FindWorkbook(kEngineBook), nullptr);
  EXPECT_EQ(CallsOf("GetReports").size(), 1u);
  EXPECT_EQ(Cell(0), 5);

  // SolvReset opens it for the defaults.
  calls.clear();
  excel.App().CloseWorkbook(*excel.App().FindWorkbook(kEngineBook));
  excel.App().Activate(excel.Book());
  excel.Activate(L"Sheet1");
  EXPECT_EQ(Set("SolvReset", 0, {}), 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"SetEngineDefaults", "SaveEngineSettings"}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
  EXPECT_EQ(NameText(L"solver_opt"), L"(none)");
  EXPECT_EQ(NameText(L"solver_eng"), L"=1");
}

TEST_F(WorkbookEngine, SolveSavesTheEngineSettingsBeforeItSolves) {
  ASSERT_EQ(DialogCommand(0), 1);
  ASSERT_GE(Order().size(), 2u);
  EXPECT_EQ(Order()[0], "GetEngineSettings");  // the dialog's opening
  EXPECT_EQ(Order()[1], "SaveEngineSettings");
  // The solve ran with the test engine and Solver Results was prepared with the engine's message.
  EXPECT_EQ(excel.Model().RecordedMacros().back(), L"SolverSolve");
  EXPECT_EQ(CallsOf("GetResultMsg").size(), 1u);

  // A failing SaveEngineSettings is told and nothing is solved.
  calls.clear();
  excel.CoreSheet(L"Sheet1").SetValue(0, 1, sheet::Value::Num(5));
  excel.CoreSheet(L"Sheet1").SetValue(1, 1, sheet::Value::Num(5));
  const size_t recorded = excel.Model().RecordedMacros().size();
  answers["SaveEngineSettings"] = Fails();
  ASSERT_EQ(DialogCommand(0), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"GetEngineSettings", "SaveEngineSettings"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"SaveEngineSettings"), std::wstring::npos) << Narrow(boxes[0]);
  EXPECT_EQ(Cell(0), 5);  // no solve wrote the cells
  for (size_t i = recorded; i < excel.Model().RecordedMacros().size(); ++i)
    EXPECT_EQ(excel.Model().RecordedMacros()[i].find(L"SolverSolve"), std::wstring::npos);
}

// ---- saved models ----------------------------------------------------------------------------------

// A classic save writes, as the engine options cell, what the engine's SaveOptionsString answers for
// its name; a load hands that list (its braces and "=" stripped) to LoadOptionsString and selects the
// engine; a failing SaveOptionsString is told and leaves the cell empty, and the save goes on.
TEST_F(WorkbookEngine, SavedModelOptionsGoThroughTheEnginesWorkbook) {
  Offer("SaveOptionsString");
  Offer("LoadOptionsString");
  answers["SaveOptionsString"] = Word(L"={\"Test Engine\", 7, 8}");
  ASSERT_EQ(SetAt("SolvSave", 3, {{1, Text(L"$H$1")}}), 0);
  ASSERT_EQ(CallsOf("SaveOptionsString").size(), 1u);
  EXPECT_EQ(CallsOf("SaveOptionsString")[0].arguments, std::vector<std::string>{"\"Test Engine\""});
  sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
  EXPECT_EQ(s.GetFormula(2, 7), L"={\"Test Engine\", 7, 8}");

  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  ASSERT_EQ(SetAt("SolvLoad", 4, {{1, Text(L"$H$1:$H$4")}}), 0);
  EXPECT_EQ(NameText(L"solver_eng"), L"=4");
  EXPECT_EQ(NameText(L"solver_adj"), L"=Sheet1!$B$1:$B$2");
  ASSERT_EQ(CallsOf("LoadOptionsString").size(), 1u);
  EXPECT_EQ(CallsOf("LoadOptionsString")[0].arguments, std::vector<std::string>{"\"\"Test Engine\", 7, 8\""});

  boxes.clear();
  answers["SaveOptionsString"] = Fails();
  ASSERT_EQ(SetAt("SolvSave", 3, {{1, Text(L"$I$1")}}), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(s.GetFormula(2, 8), L"");
  EXPECT_EQ(s.GetFormula(3, 8).substr(0, 2), L"={");  // the model options follow
}

}  // namespace
