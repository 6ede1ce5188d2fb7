// The texts around a result, checked against the string table of Ambrel32.xll: the message of
// every result code 0 to 24 with the constraint suffix where it belongs, the evolutionary engine's
// counts, the size reasons of code 8, the interpreter's errors of codes 9 and 12 and numbers
// outside the tables; the report titles an engine offers per report class; and the selection and
// order of the reports a finish writes.
#include <gtest/gtest.h>

#include <windows.h>

#include "macroapi/finish_hooks.h"
#include "macroapi/result_text.h"

using namespace Ambrel::Macro;

namespace {

// The add-in module's string table, loaded as data.
class AddinStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(AMBREL32_XLL_PATH);
    // A fatal failure here keeps the test body from running, so no lookup is made with a null
    // module, for which LoadStringW would read the strings of the test program itself.
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  // The handle is captured by value, so the returned function does not depend on the fixture
  // object. It still needs the module loaded, so it must not be used after TearDown.
  StringLookup Lookup() const {
    return [module = module_](unsigned id) {
      const wchar_t* text = nullptr;
      // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource
      // itself in text. That text need not end in a null character, so the returned length decides
      // how much is copied.
      const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
      // An id the table does not hold gives length 0 and so an empty string, which is how the
      // composing functions can tell that there is no such text.
      return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
    };
  }
  HMODULE module_ = nullptr;
};

const wchar_t kAll[] = L"All constraints are satisfied.";
const wchar_t kNotAll[] = L"Not all constraints are satisfied.";

// Runs 24 codes through three states of constraint knowledge, 72 messages in total. The texts are
// spelled out here instead of being looked up by id, so a wrong id in the composing code shows as
// well as a changed string in the module.
TEST_F(AddinStrings, EveryResultCodeHasItsMessageAndSuffix) {
  // The published texts of codes 0 to 24, and which take the constraint suffix.
  struct Case {
    int32_t code;
    const wchar_t* text;
    // True for the stops at a limit or at the user's request (3, 6, 10, 15, 16, 23 and 24), whose
    // own text says nothing about the constraints. Codes 0, 1, 2 and 14 already state it in their
    // sentence.
    bool suffix;
  };
  // Code 12 has no row because it has no fixed sentence of its own; SpecialCodes covers it.
  const Case cases[] = {
      {0, L"Solver found a solution.  All constraints and optimality conditions are satisfied.", false},
      {1, L"Solver has converged to the current solution.  All constraints are satisfied.", false},
      {2, L"Solver cannot improve the current solution.  All constraints are satisfied.", false},
      {3, L"Stop chosen when the maximum iteration limit was reached.", true},
      {4, L"The Set Cell values do not converge.", false},
      {5, L"Solver could not find a feasible solution.", false},
      {6, L"Solver stopped at user's request.", true},
      {7, L"The linearity conditions required by this Solver engine are not satisfied.", false},
      {8, L"The problem is too large for Solver to handle.", false},
      {9, L"Solver encountered an error value in a target or constraint cell.", false},
      {10, L"Stop chosen when the maximum time limit was reached.", true},
      {11, L"There is not enough memory available to solve the problem.", false},
      {13, L"Error in model.  Please verify that all cells and constraints are valid.", false},
      {14, L"Solver found an integer solution within tolerance.  All constraints are satisfied.", false},
      {15, L"Stop chosen when the maximum number of integer solutions was reached.", true},
      {16, L"Stop chosen when the maximum number of integer subproblems was reached.", true},
      {17, L"Solver converged in probability to a global solution.", false},
      {18, L"All variables must have both upper and lower bounds.", false},
      {19, L"Variable bounds conflict in binary or alldifferent constraint.", false},
      {20, L"Lower and upper bounds on variables allow no feasible solution.", false},
      {21, L"Solver encountered an error computing derivatives. Consult Help on Derivatives, or use Excel "
           L"Interpreter in the Solver Model dialog.", false},
      {22, L"Variable appears in more than one cone constraint.", false},
      {23, L"Stop chosen when the maximum number of feasible solutions was reached.", true},
      {24, L"Stop chosen when the maximum number of subproblems was reached.", true},
  };
  for (const Case& c : cases) {
    // The empty optional stands for "not known". A code that takes the suffix must then give its
    // bare text and claim neither sentence.
    for (const std::optional<bool> satisfied : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
      ResultFacts facts;
      facts.code = c.code;
      facts.constraintsSatisfied = satisfied;
      std::wstring expected = c.text;
      // The first use of satisfied asks whether a value is present, the second reads it. Code 3
      // with false gives "Stop chosen when the maximum iteration limit was reached. Not all
      // constraints are satisfied.", joined by one space.
      if (c.suffix && satisfied) expected += std::wstring(L" ") + (*satisfied ? kAll : kNotAll);
      EXPECT_EQ(ComposeResultMessage(facts, Lookup()), expected) << c.code;
    }
  }
}

TEST_F(AddinStrings, SpecialCodes) {
  const auto message = [&](ResultFacts facts) { return ComposeResultMessage(facts, Lookup()); };
  ResultFacts evo;
  evo.code = 15;
  // With this flag codes 15 and 16 speak of feasible solutions and subproblems, the wording that
  // codes 23 and 24 have in the table, and no longer of integer ones. The constraint suffix still
  // applies.
  evo.countsFeasibleSolutions = true;
  evo.constraintsSatisfied = false;
  EXPECT_EQ(message(evo), std::wstring(L"Stop chosen when the maximum number of feasible solutions was reached. ") + kNotAll);
  evo.code = 16;
  evo.constraintsSatisfied = true;
  EXPECT_EQ(message(evo), std::wstring(L"Stop chosen when the maximum number of subproblems was reached. ") + kAll);

  ResultFacts large;
  large.code = 8;
  // The specific reason replaces the general sentence of code 8 and is not appended to it.
  for (const auto& [reason, text] : {std::pair{kTooManyVariablesText, L"Too many adjustable cells."},
                                     std::pair{kTooManyConstraintsText, L"Too many constraints."},
                                     std::pair{kTooManyIntegersText, L"Too many integer adjustable cells."}}) {
    large.sizeReason = reason;
    large.constraintsSatisfied = false;  // 8 takes no suffix
    EXPECT_EQ(message(large), text);
  }

  ResultFacts unexpected;
  // 999 has a sentence of its own in the table, unlike the other numbers outside 0 to 24 tried
  // below.
  unexpected.code = 999;
  EXPECT_EQ(message(unexpected), L"Unexpected error. Please contact Technical Support.");
  // One past the table, a negative number, a number above 999 and the largest int32: none may be
  // used as an index or string id, and each is printed in plain decimal in the fallback sentence.
  for (int32_t code : {25, -1, 1002, 2147483647}) {
    ResultFacts other;
    other.code = code;
    EXPECT_EQ(message(other), L"Solver ended with result code " + std::to_wstring(code) + L".");
  }
  ResultFacts formula;
  formula.code = 12;
  EXPECT_EQ(message(formula), L"Solver ended with result code 12.");  // never the bare format
  // A formula error text, once given, becomes the whole message for codes 12 and 9. Without it
  // code 12 falls back to the numbered sentence and code 9 to its general one, as the first test
  // shows.
  formula.formulaError = L"Division by zero at cell Sheet1!$B$2.";
  EXPECT_EQ(message(formula), formula.formulaError);
  formula.code = 9;
  EXPECT_EQ(message(formula), formula.formulaError);
}

TEST_F(AddinStrings, AnIntegerConstraintOnACellThatIsNoVariableIsNamedAfterTheModelError) {
  // The fault text is composed first and handed over in modelFault. ComposeResultMessage then sets
  // it after the sentence of code 13 with one space, and the subject fills the place of the cell.
  ModelFaultFacts fault;
  fault.kind = 7;
  fault.subject = L"$C$2";
  ResultFacts facts;
  facts.code = 13;
  facts.modelFault = ComposeModelFaultText(fault, Lookup());
  EXPECT_EQ(ComposeResultMessage(facts, Lookup()),
            L"Error in model.  Please verify that all cells and constraints are valid. The cell $C$2 of an integer, "
            L"binary or alldifferent constraint is not a variable cell.");
}

TEST_F(AddinStrings, InterpreterErrorsWithTheirCellAndAdvice) {
  // The advice starts with its own line break, so an expected text is the error sentence with this
  // string directly behind it.
  const std::wstring advice = L"\r\nEdit your formulas, or use Excel Interpreter in the Solver Model dialog.";
  struct Case {
    int32_t error;
    // Rows with a diagnostic leave error at 0, since the diagnostic is what the message is made
    // from when there is no error.
    int32_t diagnostic;
    const wchar_t* cell;
    // Whether advice is asked for, not whether it appears: errors 1 and 101 ask for it and still
    // expect none.
    bool advice;
    std::wstring text;
    // The default lets a row end after its text. The field has to stay last, as the rows are
    // filled by position.
    const wchar_t* function = L"";
  };
  // Numbers without a text (42, -5, 103, diagnostic 6) fall back to a numbered sentence that still
  // names the cell if there is one. The sheet called 'a %s sheet' must come out unchanged, which
  // it would not if the composed text were used as a format again.
  const Case cases[] = {
      {30, 0, L"$B$2", true, L"Division by zero at cell $B$2." + advice},
      {30, 0, L"", true, L"Division by zero." + advice},
      {3, 0, L"$B$2", true, L"OLE error." + advice},        // codes below 4 name no cell
      {1, 0, L"$B$2", true, L"Solver stopped at user's request."},  // a stop gets no advice
      {41, 0, L"$C$1", false, L"Nonsmooth special function at cell $C$1."},
      {42, 0, L"$C$1", false, L"Interpreter error 42 at cell $C$1."},
      {-5, 0, L"", false, L"Interpreter error -5."},
      {0, 1, L"$D$4", false, L"Non-smooth function at cell $D$4."},
      {0, 3, L"", true, L"Loss of significance." + advice},
      {0, 6, L"", false, L"Interpreter diagnostic 6."},
      {38, 0, L"'a %s sheet'!$A$1", false, L"Unknown function at cell 'a %s sheet'!$A$1."},
      // The function an error is about is named, and error 46 says what was denied.
      {40, 0, L"$C$1", false, L"Excel error value returned: NOSUCH at cell $C$1.", L"NOSUCH"},
      {46, 0, L"$D$1", false,
       L"Access to the VBA project denied, so a range cannot be passed to this user-defined function: MYFN at cell $D$1.",
       L"MYFN"},
      // The solve's own codes for what a variable cell holds in place of a number: no advice, as the
      // recalculation refuses them too.
      {101, 0, L"$A$2", true, L"Decision variable with text at cell $A$2."},
      {102, 0, L"$A$2", false, L"Decision variable with error value at cell $A$2."},
      {103, 0, L"$A$2", false, L"Interpreter error 103 at cell $A$2."},
  };
  for (const Case& c : cases) {
    FormulaErrorFacts facts;
    facts.error = c.error;
    facts.diagnostic = c.diagnostic;
    facts.cell = c.cell;
    facts.advice = c.advice;
    facts.function = c.function;
    EXPECT_EQ(ComposeFormulaErrorMessage(facts, Lookup()), c.text);
  }
}

// The advice line points to the recalculation road: it is left out where that road fails the same
// way (text or an error value in a model cell, a formula in a variable cell, a function the
// spreadsheet lacks too, a model cell the sheet shows as an error value) and on the recalculation
// road itself.
TEST_F(AddinStrings, AdviceOnlyWhereTheOtherRoadCanHelp) {
  const std::wstring advice = L"\r\nEdit your formulas, or use Excel Interpreter in the Solver Model dialog.";
  struct Case {
    int32_t error;
    bool recalculationRoad;
    std::wstring text;
    const wchar_t* function = L"";
    // Set where a model cell shows an error value on the sheet. Error 19 appears with this flag,
    // with the recalculation road and with neither, and the advice is expected just in the last
    // case.
    bool modelCellShowsError = false;
  };
  // Error 40 gives no advice with or without a function name, while 13, 19 and 30 do on the
  // interpreter's road. Error 35 is tried on both roads because neither may give it.
  const Case cases[] = {
      {40, false, L"Excel error value returned: IFNA at cell $B$3.", L"IFNA"},
      // An interpreter's limit where the sheet shows an error value in a model cell as well: the
      // recalculation fails alike.
      {15, false, L"Range failure at cell $B$3.", L"", true},
      {19, false, L"Type mismatch at cell $B$3.", L"", true},
      {40, false, L"Excel error value returned at cell $B$3."},
      {32, false, L"Type mismatch at cell $B$3."},
      {35, false, L"Decision variable with formula at cell $B$3."},
      {35, true, L"Decision variable with formula at cell $B$3."},
      {19, true, L"Type mismatch at cell $B$3."},
      {40, true, L"Excel error value returned at cell $B$3."},
      // The interpreter's own limits: the recalculation computes what it cannot.
      {19, false, L"Type mismatch at cell $B$3." + advice},
      {13, false, L"Invalid expression at cell $B$3." + advice},
      {30, false, L"Division by zero at cell $B$3." + advice},
  };
  for (const Case& c : cases) {
    // The advice field keeps its default here, and the last three rows expect the advice line with
    // that default.
    FormulaErrorFacts facts;
    facts.error = c.error;
    facts.cell = L"$B$3";
    facts.recalculationRoad = c.recalculationRoad;
    facts.function = c.function;
    facts.modelCellShowsError = c.modelCellShowsError;
    // The road is printed beside the error number because several rows share the same error.
    EXPECT_EQ(ComposeFormulaErrorMessage(facts, Lookup()), c.text) << c.error << " " << c.recalculationRoad;
  }
}

TEST(ReportNames, ByClassQualifierAndResult) {
  using Names = std::vector<std::wstring>;
  struct Case {
    const char* what;
    ReportFacts facts;
    Names names;
  };
  // Takes result, report class and qualifier in that order. The run record is switched on because
  // without one the list is empty whatever the other facts say.
  const auto facts = [](int32_t result, int32_t c, int32_t q) {
    ReportFacts f;
    f.result = result;
    f.hasRunRecord = true;
    f.reportClass = c;
    f.qualifier = q;
    return f;
  };
  // The same facts as the row "LP optimum", which offers two reports, so the empty list can come
  // from the absent run record alone.
  ReportFacts none = facts(0, 2, 0);
  none.hasRunRecord = false;
  ReportFacts scaling = facts(2, 1, 0);
  scaling.scalingCells = true;
  ReportFacts scalingAt0 = facts(0, 1, 0);
  scalingAt0.scalingCells = true;
  ReportFacts stored = facts(0, 2, 1);
  stored.storedSolutions = 2;
  // Class 11 offers Solutions by itself, so the five stored solutions must not add the title a
  // second time.
  ReportFacts storedClass11 = facts(0, 11, 0);
  storedClass11.storedSolutions = 5;
  ReportFacts interval = facts(0, 1, 0);
  interval.intervalGlobalEngine = true;
  interval.stringTableKind = 11;
  // Same engine flag with another string table kind: both must fit before Solutions is offered,
  // otherwise just Answer remains.
  ReportFacts intervalOther = interval;
  intervalOther.stringTableKind = 3;
  // The result can overrule the class. Class 2 gives Answer and Sensitivity at result 0 but just
  // Answer at result 3, and nothing at the error results 8, 9, 11, 13 and 19. Order counts too, as
  // the lists are compared whole.
  const Case cases[] = {
      {"no run record", none, {}},
      {"LP optimum", facts(0, 2, 0), {L"Answer", L"Sensitivity"}},
      {"LP optimum with limits", facts(0, 3, 1), {L"Answer", L"Sensitivity", L"Limits"}},
      {"LP stopped", facts(3, 2, 1), {L"Answer"}},
      {"LP error 9", facts(9, 2, 0), {}},
      {"model errors give none", facts(13, 2, 1), {}},
      {"too large gives none", facts(8, 1, 1), {}},
      {"bounds 18, 19, 20 give none", facts(19, 1, 0), {}},
      {"infeasible with class 0 q 5", facts(5, 0, 5), {L"Feasibility", L"Feasibility-Bounds"}},
      {"class 0 q 4", facts(5, 0, 4), {L"Feasibility"}},
      {"linearity class 0 q 6", facts(7, 0, 6), {L"Linearity"}},
      {"linearity class 6", facts(7, 6, 0), {L"Linearity"}},
      {"GRG converged with limits", facts(1, 1, 1), {L"Answer", L"Limits"}},
      {"GRG result 11", facts(11, 1, 0), {}},
      {"evolutionary", facts(17, 10, 0), {L"Answer", L"Population"}},
      {"class 11", facts(0, 11, 0), {L"Answer", L"Solutions"}},
      {"class 4", facts(0, 4, 1), {L"Limits"}},
      {"scaling at result 2", scaling, {L"Answer", L"Scaling"}},
      {"no scaling at result 0", scalingAt0, {L"Answer"}},
      {"stored solutions", stored, {L"Answer", L"Sensitivity", L"Limits", L"Solutions"}},
      {"solutions once", storedClass11, {L"Answer", L"Solutions"}},
      {"interval engine", interval, {L"Answer", L"Solutions"}},
      {"interval engine, other table", intervalOther, {L"Answer"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeReportNames(c.facts), c.names) << c.what;

  // A list passed in takes the place of the one the class would give, so Sensitivity and Limits do
  // not appear. Its "solutions" is dropped regardless of case, the unknown "Special" is kept, and
  // Solutions is added last for the three stored solutions.
  const Names fromWorkbook{L"Answer", L"solutions", L"Special"};
  ReportFacts workbook = facts(0, 2, 1);
  workbook.storedSolutions = 3;
  EXPECT_EQ(ComposeReportNames(workbook, &fromWorkbook), (Names{L"Answer", L"Special", L"Solutions"}));
}

class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop counts on the kinds running from 0 without gaps and on Solutions being the last. A
    // kind placed after it would get no recorder here and would not be cleared in TearDown.
    for (int k = 0; k <= static_cast<int>(ReportKind::Solutions); ++k) {
      const auto kind = static_cast<ReportKind>(k);
      // The recorder holds a pointer to this fixture, while the registration lives outside it.
      SetReportWriter(kind, [this](const ReportCall& call) {
        written.push_back(call);
        return true;
      });
    }
  }
  void TearDown() override {
    // An empty function removes the writer. Without this step a later test could call a recorder
    // whose fixture is gone, or a writer that a test had put in its place.
    for (int k = 0; k <= static_cast<int>(ReportKind::Solutions); ++k) SetReportWriter(static_cast<ReportKind>(k), {});
  }
  std::vector<std::wstring> Titles() const {
    std::vector<std::wstring> out;
    for (const ReportCall& c : written) out.emplace_back(ReportTitle(c.kind));
    return out;
  }
  std::vector<ReportCall> written;
};

TEST_F(Reports, SelectionByTitleAndPosition) {
  const std::vector<CString> offered{L"Answer", L"Sensitivity", L"Feasibility-Bounds"};
  // Titles without case, only when offered; positions 1-based within the list.
  std::vector<ReportCall> calls = SelectReports(offered, {L"answer", L"LIMITS", L"feasibility-bounds"}, {}, true);
  // Three titles were asked for, but Limits is not offered and is dropped without an error.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, ReportKind::Answer);
  EXPECT_TRUE(calls[0].outline);
  EXPECT_EQ(calls[1].kind, ReportKind::Feasibility);  // the bounds variant of the feasibility writer
  // There is no separate kind for the bounds variant; the pair 0 and 1 in first and second tells
  // the feasibility writer which one is wanted.
  EXPECT_EQ(std::make_pair(calls[1].first, calls[1].second), std::make_pair(0, 1));
  // Positions 4, 0 and -1 lie outside the three titles and are skipped. The rest keep the order
  // asked for and their duplicates: 2, 1, 3, 2 become Sensitivity, Answer, Feasibility,
  // Sensitivity.
  calls = SelectReports(offered, {}, {2, 1, 3, 4, 0, -1, 2}, false);
  std::vector<ReportKind> kinds;
  for (const ReportCall& c : calls) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<ReportKind>{ReportKind::Sensitivity, ReportKind::Answer, ReportKind::Feasibility,
                                             ReportKind::Sensitivity}));
  // Positions compare the engine's titles exactly.
  EXPECT_TRUE(SelectReports({L"answer"}, {}, {1}, false).empty());
}

TEST_F(Reports, ReportsThatSolveComeLastAndFailuresAreAnswered) {
  // Limits, Scaling and Feasibility are held back until the others are written, and both groups
  // keep their own order. The second Answer is written again, not merged with the first.
  EXPECT_TRUE(WriteReports({{ReportKind::Limits}, {ReportKind::Answer}, {ReportKind::Scaling},
                            {ReportKind::Feasibility, false, 1, 1}, {ReportKind::Sensitivity}, {ReportKind::Answer}}));
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Answer", L"Sensitivity", L"Answer", L"Limits", L"Scaling",
                                                  L"Feasibility"}));
  written.clear();
  SetReportWriter(ReportKind::Sensitivity, {});
  // The thrown value is an int, not a std::exception, so the failure is caught just by a handler
  // that takes every type.
  SetReportWriter(ReportKind::Answer, [](const ReportCall&) -> bool { throw 1; });
  // A kind without a writer and a writer that throws both make the answer false, but neither stops
  // the loop before Population.
  EXPECT_FALSE(WriteReports({{ReportKind::Answer}, {ReportKind::Sensitivity}, {ReportKind::Population}}));
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Population"}));  // the others still tried
}

TEST(ResultsDialog, WithoutADialogTheDefaultButtonAnswers) {
  ResultsDialogRequest request;
  request.reports = {L"Answer", L"Sensitivity", L"Limits"};
  request.choice = kRestoreValues;
  request.outline = true;
  request.selectedNames = {L"limits", L"Population"};
  // These indices count from 0, unlike the positions SelectReports takes: 1 is Sensitivity, while
  // 7 and -1 fall outside the list and are ignored.
  request.selectedIndices = {1, 7, -1};
  const ResultsDialogAnswer answer = ShowResultsDialog(request);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.choice, kRestoreValues);
  EXPECT_TRUE(answer.outline);
  // The selected names come first, then the indices, so Limits precedes Sensitivity although it is
  // offered later. The titles carry the spelling of the offered list, and Population is dropped
  // because it is not offered.
  ASSERT_EQ(answer.reports.size(), 2u);
  EXPECT_EQ(answer.reports[0], CString(L"Limits"));
  EXPECT_EQ(answer.reports[1], CString(L"Sensitivity"));
}

}  // namespace
