// Solve through RunInExcel on the live stand-in spreadsheet: the action codes, real solves with
// the built-in simplex and GRG engines, keep and restore, the size record, the engine list,
// engine parameters by public name, and bad models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "solve/solve_context.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

class SolveActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  // Writes the three names that describe constraint n. It does not touch solver_num, which the
  // caller must set to the number of constraints. Both sides are passed with their leading equals
  // sign.
  void Constraint(int n, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), rhs);
  }
  // max 3x + 5y  s.t.  x <= 4, 2y <= 12, 3x + 2y <= 18, x, y >= 0: optimum x = 2, y = 6, 36.
  void LinearModel(int engineChoice) {
    wb.Number(L"B2", 0);
    wb.Number(L"C2", 0);
    wb.Formula(L"D1", L"=3*B2+5*C2");
    wb.Formula(L"E2", L"=B2");
    wb.Formula(L"E3", L"=2*C2");
    wb.Formula(L"E4", L"=3*B2+2*C2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=1");
    // The value 1 supplies the x, y >= 0 of the model; NonlinearModel sets 2 and has no such
    // bounds.
    wb.Name(L"solver_neg", L"=1");
    wb.Name(L"solver_lin", L"=1");
    // The choice counts from 1, so 1 is GRG and 2 the simplex engine, while engine indexes
    // elsewhere count from 0; a choice of 0 leaves the engine to be picked automatically.
    wb.Name(L"solver_eng", L"=" + std::to_wstring(engineChoice));
    wb.Name(L"solver_num", L"=3");
    Constraint(1, L"=Model!$E$2", 1, L"=4");
    Constraint(2, L"=Model!$E$3", 1, L"=12");
    Constraint(3, L"=Model!$E$4", 1, L"=18");
  }
  // min (x-1)^2 + (y-2)^2  s.t.  x + y <= 2: optimum x = 0.5, y = 1.5, 0.5.
  void NonlinearModel() {
    // The free minimum (1, 2) has the sum 3 and breaks x + y <= 2, so the constraint is active at
    // the optimum and the engine has to work along it.
    wb.Number(L"B2", 0);
    wb.Number(L"C2", 0);
    wb.Formula(L"D1", L"=(B2-1)^2+(C2-2)^2");
    wb.Formula(L"E2", L"=B2+C2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=2");
    wb.Name(L"solver_neg", L"=2");
    wb.Name(L"solver_eng", L"=1");
    wb.Name(L"solver_num", L"=1");
    Constraint(1, L"=Model!$E$2", 1, L"=2");
  }
  // Action codes used below: 0 solves, 1 keeps the solution, 2 restores the old values, 8 writes
  // the engine table, 10 records the sizes, 12 solves and keeps its code, and -100 only probes.
  int Run(int action) { return wb.engine().RunInExcel(action); }

  SolveWorkbook wb;
};

TEST_F(SolveActions, ProbeAnswersMinusThreeAndChangesNothing) {
  LinearModel(2);
  // A start other than 0 makes a write to the variable cell visible.
  wb.Number(L"B2", 7);
  EXPECT_EQ(Run(-100), -3);
  EXPECT_EQ(wb.Value(L"B2"), 7);
  EXPECT_TRUE(wb.IsBlank(L"A1"));
}

TEST_F(SolveActions, SimplexReachesTheOptimumAndKeepsIt) {
  LinearModel(2);
  EXPECT_EQ(Run(0), 0) << std::string(wb.engine().RunNote().begin(), wb.engine().RunNote().end());
  EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-7);
  EXPECT_NEAR(wb.Value(L"C2"), 6, 1e-7);
  EXPECT_NEAR(wb.Value(L"D1"), 36, 1e-6);
  // Keeping may be repeated and answers 1 each time. It drops the saved values, which is why the
  // restore after it answers 0 and leaves the solution in the cells.
  EXPECT_EQ(Run(1), 1);
  EXPECT_EQ(Run(1), 1);
  EXPECT_EQ(Run(2), 0);  // nothing saved any more: nothing written
  EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-7);
}

TEST_F(SolveActions, AutomaticChoiceOfALinearModelRunsTheSimplexEngine) {
  LinearModel(0);
  EXPECT_EQ(Run(0), 0);
  EXPECT_NEAR(wb.Value(L"D1"), 36, 1e-6);
}

TEST_F(SolveActions, RestoreWritesTheOriginalValuesBack) {
  LinearModel(2);
  // The start (1, 1) differs from both 0 and the optimum, so the restored cells cannot be mistaken
  // for cleared or solved ones. D1 must be recalculated too: 3 x 1 + 5 x 1 = 8.
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  EXPECT_EQ(Run(0), 0);
  EXPECT_NEAR(wb.Value(L"C2"), 6, 1e-7);
  EXPECT_EQ(Run(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 1);
  EXPECT_EQ(wb.Value(L"D1"), 8);
}

TEST_F(SolveActions, GrgReachesTheConstrainedMinimum) {
  NonlinearModel();
  const int result = Run(0);
  // Several results count as success for an iterative engine, so the cells below decide whether
  // the minimum was reached.
  EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result;
  EXPECT_NEAR(wb.Value(L"B2"), 0.5, 1e-4);
  EXPECT_NEAR(wb.Value(L"C2"), 1.5, 1e-4);
  // The objective can be held tighter than the point: a step d along x + y = 2 changes it by 2 d
  // squared only, so d = 1e-4 costs 2e-8.
  EXPECT_NEAR(wb.Value(L"D1"), 0.5, 1e-6);
  EXPECT_EQ(Run(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), 0);
}

TEST_F(SolveActions, SizesGoToResultBufferZero) {
  LinearModel(2);
  EXPECT_EQ(Run(10), 0);
  int four[4] = {};
  ASSERT_TRUE(wb.engine().SizeRecord(four));
  EXPECT_EQ(four[0], 2);  // variables
  EXPECT_EQ(four[1], 3);  // constraints
  EXPECT_EQ(four[3], 0);  // integer variables
  // A probe does no solving, yet even this call clears the size record of the one before.
  EXPECT_EQ(Run(-100), -3);
  EXPECT_FALSE(wb.engine().SizeRecord(four));  // every call frees the buffers first
}

TEST_F(SolveActions, UnreadableModelGivesThirteen) {
  LinearModel(2);
  // The model is complete except for its variable cells, so the 13 from both the solve and the
  // size action comes from this name alone.
  wb.Name(L"solver_adj", L"=#REF!");
  EXPECT_EQ(Run(0), 13);
  EXPECT_EQ(Run(10), 13);
}

TEST_F(SolveActions, EngineOutsideTheTableGivesThirteen) {
  LinearModel(25);
  EXPECT_EQ(Run(0), 13);
  // The helper rewrites the same names, so each call leaves the same model with another engine
  // choice: one past the end of the table, one below its start and one whose library fails to
  // load.
  LinearModel(-4);
  EXPECT_EQ(Run(0), 13);
  LinearModel(4);  // engine index 3: an engine library, which this system cannot load
  EXPECT_EQ(Run(0), 13);
}

TEST_F(SolveActions, EngineListNamesAndLimitsComeFromEachEnginesLoad) {
  const std::vector<std::wstring> names = wb.engine().EngineNames();
  ASSERT_EQ(names.size(), 3u);
  // The names are padded with spaces to 24 characters, and the padding is part of the comparison.
  EXPECT_EQ(names[0], L"Standard GRG Nonlinear  ");
  EXPECT_EQ(names[1], L"Standard LP/Quadratic   ");
  EXPECT_EQ(names[2], L"Standard Evolutionary   ");
  // The first two numbers of each row are the limits on variables and constraints that the
  // BeginCheck tests below run up against.
  const int expected[3][4] = {{200, 101, 400, 200}, {200, 8192, 400, 200}, {200, 101, 400, 200}};
  for (int e = 0; e < 3; ++e) {
    int limits[8] = {};
    ASSERT_EQ(wb.engine().EngineLimits(e, limits), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(limits[k], expected[e][k]) << "engine " << e << " limit " << k;
  }
  int limits[8] = {};
  // An index on either side of the table answers 999 instead of the 0 of a successful query.
  EXPECT_EQ(wb.engine().EngineLimits(20, limits), 999);
  EXPECT_EQ(wb.engine().EngineLimits(-1, limits), 999);
}

TEST_F(SolveActions, ParameterTableOfAnOpenedEngineNamesItsParameters) {
  const EngineParamEntry* table = wb.engine().OpenParams(1);
  ASSERT_NE(table, nullptr);
  bool sawIterations = false;
  // The table ends at a row with null or empty names. One row may hold several public names, each
  // ended by a zero byte and the list closed by an empty string, so the inner loop steps over a
  // name and its terminator: 11 bytes for "Iterations".
  for (const EngineParamEntry* row = table; row->names && *row->names; ++row)
    for (const char* name = row->names; *name; name += std::strlen(name) + 1)
      sawIterations = sawIterations || std::strcmp(name, "Iterations") == 0;
  EXPECT_TRUE(sawIterations);
  wb.engine().CloseParams();
  // Closing again when nothing is open is allowed.
  wb.engine().CloseParams();
  EXPECT_EQ(wb.engine().OpenParams(7), nullptr);
}

TEST_F(SolveActions, EngineTableGoesIntoSolverTbl) {
  EXPECT_EQ(Run(8), 3);  // no solver_tbl yet
  // The name gives only the top left cell; the table spreads from there, one row per engine, with
  // workbook names in column H and engine names in column I.
  wb.book().DefineName(L"solver_tbl", L"=Model!$H$1", nullptr, false);
  EXPECT_EQ(Run(8), 33);
  EXPECT_EQ(wb.Text(L"H1"), L"Norquil.XLA");
  EXPECT_EQ(wb.Text(L"I2"), L"Standard LP/Quadratic   ");
  EXPECT_EQ(wb.Text(L"H3"), L"Tembrow.XLA");
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

TEST_F(SolveActions, ActionCodesAreTruncatedTowardZero) {
  LinearModel(2);
  wb.Number(L"B2", 1);
  // Rounding would turn 0.7 into the keep action and 2.9 into 3, and rounding down would turn
  // -100.2 into -101, so each of these values tells truncation apart from another conversion.
  EXPECT_EQ(wb.engine().SolveDirect(0.7), 0);
  EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-7);
  EXPECT_EQ(wb.engine().SolveDirect(2.9), 1);  // action 2: restored
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.engine().SolveDirect(-2.5), 0);  // action -2: the run options read
  EXPECT_EQ(wb.engine().SolveDirect(-100.2), -3);
}

// A program's iteration callback hears every progress call of the run; it asks ordinal 28 code 16.
struct KeptActionProbe : UserIterationCallback {
  SolveContext* context = nullptr;
  const EngineCallbacks* callbacks = nullptr;
  std::vector<int32_t> seen;
  int32_t Call(int32_t, int32_t, double, int32_t* notHandled) override {
    // The code is asked for while the engine is running, since the test is about what is answered
    // during the run and not after it.
    seen.push_back(callbacks->getIntInfo(context, 16));
    *notHandled = 1;
    return 0;
  }
};

TEST_F(SolveActions, AKeptActionSolvesLikeActionZeroAndIsAnsweredDuringTheRun) {
  NonlinearModel();
  KeptActionProbe probe;
  probe.context = wb.engine().Context();
  probe.callbacks = &wb.engine().Callbacks();
  // The context keeps a bare pointer to a probe that lives on this test's stack. It must be
  // cleared before the test ends, and it is cleared ahead of the checks so that a failing
  // assertion cannot leave it set.
  probe.context->iterationCallback = &probe;
  const int result = Run(12);
  probe.context->iterationCallback = nullptr;
  EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result;
  EXPECT_NEAR(wb.Value(L"D1"), 0.5, 1e-6);
  // Without this check the loop below would pass on an empty list, that is, when the callback was
  // never called.
  ASSERT_FALSE(probe.seen.empty());
  for (int32_t code : probe.seen) EXPECT_EQ(code, 12);
  Run(0);
  EXPECT_EQ(wb.engine().IntInfo(16), 0) << "action 0 keeps no code";
}

TEST_F(SolveActions, RestoreWithoutASetUpWritesNothing) {
  LinearModel(2);
  // No solve has saved any values, so the restore has nothing to write and the 3 must stay.
  wb.Number(L"B2", 3);
  EXPECT_EQ(Run(2), 0);
  EXPECT_EQ(wb.Value(L"B2"), 3);
}

TEST_F(SolveActions, ParametersReadAndWriteTheirHiddenNamesByPublicName) {
  double value = 0;
  ASSERT_TRUE(wb.engine().ParamValue(1, L"Iterations", value));
  // The largest 32-bit signed integer stands for a limit that was not set.
  EXPECT_EQ(value, 2147483647.0);  // the default while the name is missing
  ASSERT_TRUE(wb.engine().WriteParam(L"Iterations", 250));
  EXPECT_EQ(wb.RefersTo(L"solver_itr"), L"=250");
  // Public names match without regard to case, and the next pair shows that spaces do not count
  // either: "Max Time" is written and "MaxTime" read.
  ASSERT_TRUE(wb.engine().ParamValue(1, L"iterations", value));
  EXPECT_EQ(value, 250);
  ASSERT_TRUE(wb.engine().WriteParam(L"Max Time", 30));
  ASSERT_TRUE(wb.engine().ParamValue(0, L"MaxTime", value));
  EXPECT_EQ(value, 30);
  wb.Name(L"solver_ism", L"=2");  // a 0/1 option holding 2 reads 0
  ASSERT_TRUE(wb.engine().ParamValue(-1, L"Sparse", value));
  EXPECT_EQ(value, 0);
  // An unknown name fails both ways and so cannot create a hidden name of its own.
  EXPECT_FALSE(wb.engine().WriteParam(L"NoSuchOption", 1));
  EXPECT_FALSE(wb.engine().ParamValue(1, L"NoSuchOption", value));
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

// Builds on the SolveActions fixture and adds models of any size, used to run an engine with its
// size check switched on.
class BeginCheck : public SolveActions {
 protected:
  // n variables B2:B(n+1) summed in D1, one block constraint E2:E(m+1) = B2 each, <= 10.
  void SizedModel(int engineChoice, int n, int m) {
    // The first variable sits in row 2, so 201 variables fill B2:B202.
    for (int i = 0; i < n; ++i) wb.Number((L"B" + std::to_wstring(i + 2)).c_str(), 0);
    wb.Formula(L"D1", (L"=SUM(B2:B" + std::to_wstring(n + 1) + L")").c_str());
    for (int i = 0; i < m; ++i) wb.Formula((L"E" + std::to_wstring(i + 2)).c_str(), L"=Model!B2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$B$" + std::to_wstring(n + 1));
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=1");
    wb.Name(L"solver_neg", L"=1");
    wb.Name(L"solver_eng", L"=" + std::to_wstring(engineChoice));
    // The cases of one test share a workbook. Setting the count to 0 keeps constraint names left
    // by an earlier case out of a model without constraints.
    wb.Name(L"solver_num", m > 0 ? L"=1" : L"=0");
    if (m > 0) Constraint(1, L"=Model!$E$2:$E$" + std::to_wstring(m + 1), 1, L"=10");
  }
  // Switches the check off also when a test leaves early through a failed assertion.
  void TearDown() override { wb.engine().BeginCheck(false); }
};

TEST_F(BeginCheck, RefusesAModelOverTheSelectedEnginesLimits) {
  struct Case {
    int engineChoice, variables, constraints, status;
  };
  // The GRG cases stand one above each limit, with 200 variables exactly at it. The 5000
  // constraints are far over GRG's 101 but within the 8192 of the LP/quadratic engine, which shows
  // that the limits of the chosen engine are applied.
  const Case cases[] = {
      {1, 201, 0, 8},     // GRG: 200 variables at most
      {1, 200, 0, 0},
      {1, 2, 102, 8},     // GRG: 101 constraint rows at most
      {2, 150, 5000, 0},  // LP/quadratic: 8192 constraints
      {2, 201, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "engine " << c.engineChoice << ", " << c.variables << " x " << c.constraints);
    SizedModel(c.engineChoice, c.variables, c.constraints);
    wb.engine().BeginCheck(true);
    const int result = Run(0);
    // Switching the check off also hands back the status it recorded during the run, so this has
    // to follow the run.
    const int status = wb.engine().BeginCheck(false);
    EXPECT_EQ(status, c.status);
    // A refusal ends the run with -3. An accepted model may end in other ways, because the
    // maximised sum has no upper bound: the constraints hold B2 at most. So only -3 is ruled out.
    if (c.status != 0) EXPECT_EQ(result, -3);
    else EXPECT_NE(result, -3);
  }
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

// The same optimum when the simplex engine takes its coefficients from SUMPRODUCT and SUM formulas.
TEST_F(SolveActions, SimplexOnCoefficientsReadFromTheFormulas) {
  LinearModel(2);
  for (auto [cell, v] : {std::pair{L"G1", 3}, {L"H1", 5}, {L"G2", 1}, {L"H2", 0}, {L"G3", 0}, {L"H3", 2},
                         {L"G4", 3}, {L"H4", 2}})
    wb.Number(cell, v);
  // Columns G and H hold the coefficients of x and y, the objective's in row 1. E3 names the
  // variables before the coefficients, the other way round from D1 and E4, so both argument orders
  // are read.
  wb.Formula(L"D1", L"=SUMPRODUCT(G1:H1,B2:C2)");
  wb.Formula(L"E2", L"=SUM(B2)");
  wb.Formula(L"E3", L"=SUMPRODUCT(B2:C2,G3:H3)");
  wb.Formula(L"E4", L"=SUMPRODUCT(G4:H4,B2:C2)");
  EXPECT_EQ(Run(0), 0);
  EXPECT_NEAR(wb.Value(L"B2"), 2, 1e-7);
  EXPECT_NEAR(wb.Value(L"C2"), 6, 1e-7);
  EXPECT_NEAR(wb.Value(L"D1"), 36, 1e-6);
}

}  // namespace
}  // namespace solvetest

#include "solve/result_records.h"

namespace solvetest {
namespace {

TEST_F(SolveActions, ReportRecordHoldsTheRunsPointRowsAndCells) {
  LinearModel(2);
  // B2 starts at 1, which is neither the blank value 0 nor the optimum 2, so the saved value
  // checked at the end must be the one from before the solve.
  wb.Number(L"B2", 1);
  ASSERT_EQ(Run(0), 0);
  // The record is read after the run has ended: the buffer lives on until a later call frees it.
  const auto* r = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hasFirst, 1);
  ASSERT_EQ(r->n, 2);
  ASSERT_NE(r->point, nullptr);
  EXPECT_NEAR(r->point[0], 2, 1e-7);
  EXPECT_NEAR(r->point[1], 6, 1e-7);
  ASSERT_GE(r->m, 3);
  ASSERT_NE(r->rowValues, nullptr);
  EXPECT_NEAR(r->rowValues[0], 2, 1e-7);   // E2 = x
  EXPECT_NEAR(r->rowValues[1], 12, 1e-7);  // E3 = 2y
  EXPECT_NEAR(r->rowValues[2], 18, 1e-7);  // E4 = 3x + 2y
  // Cells: B2 and C2 for the variables, E2:E4 for the rows, with their constraint numbers.
  EXPECT_EQ(r->variableItems[0].row, 1);
  // Item rows and columns count from 0, so B2 is row 1, column 1, and the constraint cells in
  // column E are column 4.
  EXPECT_EQ(r->variableItems[0].column, 1);
  EXPECT_EQ(r->variableItems[1].column, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r->rowItems[k].row, 1 + k);
    EXPECT_EQ(r->rowItems[k].column, 4);
    EXPECT_EQ(r->rowItems[k].number, 1 + k);
    EXPECT_EQ(r->rowItems[k].kind, 1);
  }
  ASSERT_EQ(r->sheetCount, 1);
  EXPECT_NE(std::wstring(r->sheetNames[0]).find(L"Model"), std::wstring::npos);
  ASSERT_NE(r->savedValues, nullptr);
  EXPECT_EQ(r->savedValues[0], 1);  // B2 before the solve
  EXPECT_GT(r->startTime, 0);
  EXPECT_GE(r->storeTime, r->startTime);
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

// Ordinal 31 gives names in the narrow (UTF-8) code page, cut only between characters.
// The dependency callback hears the report record's second code and per-variable values first, then
// the count of dependencies (none without a diagnosis), and the registration is gone afterwards.
struct DependencyCall {
  intptr_t first, second;
  int32_t code;
  void* data;
};
// The callback is registered as a plain function pointer and cannot capture anything, so its calls
// are gathered in a global that the test must clear first.
std::vector<DependencyCall> g_dependencyCalls;
// The parameter list has to match what the engine calls, since the cast at the registration
// removes the compiler's check of it.
int32_t RecordDependency(SolveContext*, void*, intptr_t first, intptr_t second, int32_t code, void* data) {
  g_dependencyCalls.push_back({first, second, code, data});
  return 1;
}

TEST_F(SolveActions, TheDependencyCallbackHearsTheRecordsNamedFields) {
  using RegisterFn = SolveContext* (*)(void*, void*, void*, intptr_t);
  auto registerCallback =
      reinterpret_cast<RegisterFn>(GetProcAddress(wb.engine().Module(), "RegisterDependencyCallback"));
  ASSERT_NE(registerCallback, nullptr);
  LinearModel(2);
  g_dependencyCalls.clear();
  int user = 0, data = 0;
  registerCallback(&user, reinterpret_cast<void*>(&RecordDependency), &data, 0);
  ASSERT_EQ(Run(0), 0);
  const auto* r = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
  ASSERT_NE(r, nullptr);
  // The count is asserted before the two calls are indexed; fewer calls would otherwise read past
  // the end of the vector.
  ASSERT_EQ(g_dependencyCalls.size(), 2u);
  EXPECT_EQ(g_dependencyCalls[0].first, r->code2);
  // The two integer arguments change their meaning with the code. At -2 they carry the record's
  // second code and the address of its per-variable values; at -1 the first is the count, 0 here.
  EXPECT_EQ(g_dependencyCalls[0].second, reinterpret_cast<intptr_t>(r->variableValues));
  EXPECT_EQ(g_dependencyCalls[0].code, -2);
  EXPECT_EQ(g_dependencyCalls[0].data, &data);
  EXPECT_EQ(g_dependencyCalls[1].first, 0);
  EXPECT_EQ(g_dependencyCalls[1].second, 0);
  EXPECT_EQ(g_dependencyCalls[1].code, -1);
  EXPECT_EQ(wb.engine().Context()->dependencyCallback, nullptr) << "the registration is cleared";
  // A second solve must add no calls, which shows that the registration served one run only.
  ASSERT_EQ(Run(0), 0);
  EXPECT_EQ(g_dependencyCalls.size(), 2u);
}

TEST_F(SolveActions, CellNamesAreNarrowTextBoundedByTheCallersLength) {
  wb.sheet().Rename(L"Préis");
  LinearModel(2);
  // LinearModel writes references to the sheet's old name, so each name that points at a cell is
  // written again for the renamed sheet. The formulas name no sheet and can stay.
  wb.Name(L"solver_adj", L"='Préis'!$B$2:$C$2");
  wb.Name(L"solver_opt", L"='Préis'!$D$1");
  Constraint(1, L"='Préis'!$E$2", 1, L"=4");
  Constraint(2, L"='Préis'!$E$3", 1, L"=12");
  Constraint(3, L"='Préis'!$E$4", 1, L"=18");
  ASSERT_TRUE(wb.engine().Setup());
  const std::vector<std::string> names = wb.engine().VariableNames(32);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "[Book1]Pr\xC3\xA9is!B2");
  // The nine bytes of "[Book1]Pr", the first of the two bytes of the accented letter and the
  // terminating zero would fill the 11 exactly. The lone half is dropped instead, leaving nine
  // bytes of valid UTF-8.
  const std::vector<std::string> cut = wb.engine().VariableNames(11);  // room for "[Book1]Pr" and half of é
  EXPECT_EQ(cut[0], "[Book1]Pr");
  wb.engine().End();
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

TEST_F(SolveActions, EngineTableOnASheetWhoseNameHasAQuote) {
  wb.sheet().Rename(L"It's");
  // Inside a quoted sheet name an apostrophe is written twice, so the target must be turned back
  // into the single one of the real name before the sheet can be found.
  wb.book().DefineName(L"solver_tbl", L"='It''s'!$H$1", &wb.sheet(), true);
  EXPECT_EQ(Run(8), 33);
  EXPECT_EQ(wb.Text(L"I1"), L"Standard GRG Nonlinear  ");
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

TEST_F(SolveActions, ARefusingEvaluatorStopsTheRunAndStillHearsTheEnd) {
  LinearModel(2);
  // The argument 0 installs an evaluator that refuses, 1 one that accepts, and -1 takes it away.
  wb.engine().Evaluator(0);
  EXPECT_EQ(Run(0), -3);
  EXPECT_EQ(wb.Value(L"B2"), 0);
  int begins = 0, ends = 0;
  // Changing the evaluator hands out the begins and ends counted so far and starts them again, so
  // the reading after the second run is 1 and 1 and not 2 and 2. Equal counts show that a refused
  // run is also closed.
  wb.engine().Evaluator(1, &begins, &ends);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(Run(0), 0);
  EXPECT_NEAR(wb.Value(L"D1"), 36, 1e-6);
  wb.engine().Evaluator(-1, &begins, &ends);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace solvetest
