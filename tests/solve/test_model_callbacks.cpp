// The callbacks as an engine calls them on the seven-constraint model of model_fixture.h.
#include <cmath>

#include "solve/model_fixture.h"
#include "solve/solve_context.h"

namespace solvetest {
namespace {

// Runs a solver engine's callbacks against a small spreadsheet model and checks both the returned
// arrays and the cells left behind. Each test adjusts defined names, constraints or formulas
// first, because Setup is what turns them into variables, bounds and rows. Evaluate and
// EvaluateOne then write trial points into the variable cells and read the rows back, with the
// objective row last. End closes the problem but leaves the last point in the cells; Restore or
// Discard afterwards decides what becomes of the saved values. Arrays follow the variable order
// B2, C2, B3, and 1e30 marks a side without a bound.
constexpr double kInf = 1e30;

TEST_F(ModelTest, SetUpReadsTheModelAndZeroesTheBlankVariableCell) {
  // Checked before Setup, since a B3 that already held 0 would make the later value check pass
  // without any conversion.
  ASSERT_TRUE(wb.IsBlank(L"B3"));
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_FALSE(wb.IsBlank(L"B3")) << "a blank variable cell becomes 0";
  EXPECT_EQ(wb.Value(L"B3"), 0);
  EXPECT_EQ(engine().Variables(), 3);
  EXPECT_EQ(engine().Rows(), 5) << "E2, E3, E4:E5 and the objective row";
  EXPECT_EQ(engine().IntInfo(11), 1) << "maximise";
  EXPECT_EQ(engine().IntInfo(2), 2) << "one integer and one binary";
  EXPECT_EQ(engine().End(), 1);
}

TEST_F(ModelTest, BoundsTypesAndStartPoint) {
  ASSERT_EQ(engine().Setup(), 1);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  // C2 gets its 0 to 1 range from being binary and B2 its 8 from a constraint on a variable cell.
  // B3 is integer, which sets its type but no bound.
  EXPECT_EQ(b.lower, (std::vector<double>{-kInf, 0, -kInf}));
  EXPECT_EQ(b.upper, (std::vector<double>{8, 1, kInf}));
  // E3 is an equality, so both sides are 0.5. E4 and E5 have their right side of 2 subtracted,
  // which leaves a lower bound of 0. The objective row is open on both sides.
  EXPECT_EQ(b.rowLower, (std::vector<double>{-kInf, 0.5, 0, 0, -kInf}));
  EXPECT_EQ(b.rowUpper, (std::vector<double>{10, 0.5, kInf, kInf, kInf}));
  std::vector<int> types;
  ASSERT_TRUE(engine().GetTypes(types));
  EXPECT_EQ(types, (std::vector<int>{0, 2, 1}));
  std::vector<double> x;
  ASSERT_TRUE(engine().GetStart(x));
  EXPECT_EQ(x, (std::vector<double>{1, 2, 0}));
  engine().End();
}

// Ordinal 22: each group's start offset, then the total that closes the last group.
TEST_F(ModelTest, AlldifferentGroupsEndWithTheMemberTotal) {
  Constraint(4, L"=Model!$B$2:$C$2", 6, L"=0");
  Constraint(5, L"=Model!$B$3", 6, L"=0");
  // Five constraints keep the two groups just written in places 4 and 5 and drop the later ones.
  wb.Name(L"solver_num", L"=5");
  ASSERT_EQ(engine().Setup(), 1);
  ASSERT_EQ(engine().IntInfo(3), 2);
  ASSERT_EQ(engine().IntInfo(4), 3);
  // One more start than there are groups: group g owns members starts[g] up to but not including
  // starts[g + 1]. With {0, 2, 3}, group 0 holds variables 0 and 1, and group 1 holds variable 2.
  // The -1 fill shows up any slot left unwritten.
  std::vector<int32_t> starts(3, -1), members(3, -1);
  ASSERT_EQ(engine().Callbacks().getAlldifferentGroups(engine().Context(), starts.data(), members.data()), 1);
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(members, (std::vector<int32_t>{0, 1, 2}));
  engine().End();
}

TEST_F(ModelTest, NegativeOptionGivesUnboundedVariablesALowerBoundOfZero) {
  wb.Name(L"solver_neg", L"=1");
  ASSERT_EQ(engine().Setup(), 1);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  // Without the option B2 and B3 have -1e30 here; C2 is 0 either way because it is binary.
  EXPECT_EQ(b.lower, (std::vector<double>{0, 0, 0}));
  engine().End();
}

TEST_F(ModelTest, EvaluationWritesThePointAndReadsTheRows) {
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, f));
  // E2 = 3; E3 = -1; E4 - 2 = 0, E5 - 2 = 4; objective 14 minus the penalty |6 - 2| = 4.
  EXPECT_EQ(f, (std::vector<double>{3, -1, 0, 4, 10}));
  EXPECT_EQ(wb.Value(L"B3"), 3) << "the last trial point stays in the cells";
  engine().End();
  // B2 was 1 before the problem too, so B3, whose saved value is 0, is the cell that shows nothing
  // was put back.
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"B3"), 3) << "ending the problem does not restore";
}

TEST_F(ModelTest, OneVariableEvaluationChangesOneCell) {
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({1, 1, 0}, f));
  // Variable index 2 is B3, so the point becomes (1, 1, 1) while B2 and C2 keep what the
  // whole-point call wrote. The call fills all the rows again, not just one.
  ASSERT_TRUE(engine().EvaluateOne(2, 1, f));
  EXPECT_EQ(wb.Value(L"B3"), 1);
  EXPECT_DOUBLE_EQ(f[4], 6.0 - 1.0) << "objective 6, penalty |3 - 2|";
  engine().End();
}

// An evaluation writes only the cells whose value changed since the run's last write: each point
// of a sequence that moves some cells and keeps others reads the rows a fresh problem reads there.
TEST_F(ModelTest, EvaluationsThatMoveSomeCellsReadTheRowsOfAFreshWrite) {
  // The steps move B3 alone, then B2 alone, then C2 and B3 together, then nothing but the sign of
  // a zero, then all three. Since -0.0 == 0 in C++, the checks below hold whichever zero the cell
  // carries.
  const std::vector<std::vector<double>> points = {{1, 2, 3}, {1, 2, 4}, {5, 2, 4}, {5, 0, -0.0}, {5, 0, 0}, {1, 2, 3}};
  std::vector<std::vector<double>> fresh;
  for (const std::vector<double>& x : points) {
    // A new Setup for each point means no earlier write of the same run can be relied on, so these
    // rows serve as the reference for the single run below.
    ASSERT_EQ(engine().Setup(), 1);
    std::vector<double> f;
    ASSERT_TRUE(engine().Evaluate(x, f));
    fresh.push_back(f);
    engine().End();
  }
  ASSERT_EQ(engine().Setup(), 1);
  for (size_t k = 0; k < points.size(); ++k) {
    std::vector<double> f;
    ASSERT_TRUE(engine().Evaluate(points[k], f));
    EXPECT_EQ(f, fresh[k]) << "point " << k;
    EXPECT_EQ(wb.Value(L"B2"), points[k][0]) << "point " << k;
    EXPECT_EQ(wb.Value(L"C2"), points[k][1]) << "point " << k;
    EXPECT_EQ(wb.Value(L"B3"), points[k][2]) << "point " << k;
  }
  engine().End();
}

// A one-variable evaluation writes its cell; the next whole point writes that cell back.
TEST_F(ModelTest, AWholePointAfterAOneVariableEvaluationWritesThatCellBack) {
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> first, f;
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, first));
  ASSERT_TRUE(engine().EvaluateOne(2, 1, f));
  ASSERT_EQ(wb.Value(L"B3"), 1);
  // This point equals the first whole point. If the one-variable write were not recorded as the
  // latest value of B3, nothing would seem to have changed and the cell would stay at 1.
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, f));
  EXPECT_EQ(wb.Value(L"B3"), 3);
  EXPECT_EQ(f, first);
  engine().End();
}

// In a pause the user may change the variable cells: the next point is written whole.
TEST_F(ModelTest, APointAfterAPauseIsWrittenWhole) {
  wb.Name(L"solver_itr", L"=1");
  engine().SetPauseAnswer(1);  // Continue
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> first, f;
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, first));
  // The last value written to B2 was 1 and the next point has 1 again, so a comparison with the
  // last write alone would skip the cell and leave 7 in it.
  wb.Number(L"B2", 7);  // the user's edit while the trial solution shows
  // Iteration 1 reaches the limit of 1 and pauses; the Continue answer makes the call return 0.
  // The pause count below confirms that a pause really happened.
  ASSERT_EQ(engine().Progress(0x8, 1), 0);
  ASSERT_EQ(engine().PauseLog().count, 1);
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, f));
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(f, first);
  engine().End();
}

TEST_F(ModelTest, AnErrorValueInAConstraintCellFailsTheEvaluation) {
  wb.Formula(L"E2", L"=1/(B2-1)");
  // Moves the start away from B2 = 1, where E2 would already divide by zero during set-up. At 2
  // the formula gives 1/1, so the first evaluation succeeds and only the second, with B2 = 1,
  // fails.
  wb.Number(L"B2", 2);
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  EXPECT_TRUE(engine().Evaluate({2, 1, 0}, f));
  EXPECT_FALSE(engine().Evaluate({1, 1, 0}, f)) << "#DIV/0! in E2";
  engine().End();
}

TEST_F(ModelTest, RestoreAfterEndPutsTheSavedValuesBack) {
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({5, 0, 4}, f));
  engine().End();
  EXPECT_EQ(wb.Value(L"B2"), 5);
  // Restore works after End, so the saved values outlive the problem. E2 was 5 + 0 = 5 at the
  // trial point and must return to 1 + 2 = 3.
  EXPECT_EQ(engine().Restore(), 1);
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 2);
  EXPECT_EQ(wb.Value(L"B3"), 0) << "the saved value of the blank cell is 0";
  EXPECT_EQ(wb.Value(L"E2"), 3) << "restored and recalculated";
}

TEST_F(ModelTest, KeepDiscardsTheSavedValues) {
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({5, 0, 4}, f));
  engine().End();
  engine().Discard();
  EXPECT_EQ(engine().Restore(), 0);
  EXPECT_EQ(wb.Value(L"B2"), 5);
}

TEST_F(ModelTest, ResultBufferZeroHoldsTheFourCounts) {
  ASSERT_EQ(engine().Setup(), 1);
  int sizes[4] = {-1, -1, -1, -1};
  // Success is 0 for this call, unlike Setup, which answers 1.
  EXPECT_EQ(engine().StoreSizes(sizes), 0);
  EXPECT_EQ(sizes[0], 3) << "variables";
  EXPECT_EQ(sizes[1], 4) << "constraint rows without the objective";
  EXPECT_EQ(sizes[2], 1) << "B2 <= 8; integer and binary cells do not count";
  EXPECT_EQ(sizes[3], 2) << "integer variables";
  engine().End();
}

TEST_F(ModelTest, CalculationIsManualDuringTheProblemAndRestoredAfter) {
  ASSERT_EQ(wb.app().calculation(), sheet::CalculationMode::Automatic);
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(wb.app().calculation(), sheet::CalculationMode::Manual);
  engine().End();
  EXPECT_EQ(wb.app().calculation(), sheet::CalculationMode::Automatic);
}

TEST_F(ModelTest, NamesOfVariablesAndRows) {
  ASSERT_EQ(engine().Setup(), 1);
  // REFTEXT's text of each cell without its dollar signs.
  EXPECT_EQ(engine().VariableNames(32),
            (std::vector<std::string>{"[Book1]Model!B2", "[Book1]Model!C2", "[Book1]Model!B3"}));
  EXPECT_EQ(engine().RowNames(32), (std::vector<std::string>{"[Book1]Model!E2", "[Book1]Model!E3", "[Book1]Model!E4",
                                                             "[Book1]Model!E5", "[Book1]Model!D1"}));
  // "[Book1]Model!B2" has 15 characters and needs 16 with its terminator. A length of 15 leaves
  // room for 14, so the row number is lost and B2 and B3 get the same name.
  EXPECT_EQ(engine().VariableNames(15), (std::vector<std::string>{"[Book1]Model!B", "[Book1]Model!C", "[Book1]Model!B"}))
      << "cut to length - 1";
  engine().End();
}

TEST_F(ModelTest, SetUpLineComesFromTheStringTable) {
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().StatusLine(), L"Setting Up Problem...");
  engine().End();
}

TEST_F(ModelTest, OverlappingBlocksCountSharedCellsOnce) {
  wb.Name(L"solver_adj1", L"=Model!$C$2:$C$3");
  // Keeps only the first constraint, because a later one makes B3 integer and B3 is no longer a
  // variable here.
  wb.Name(L"solver_num", L"=1");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Variables(), 3) << "B2, C2, C3";
  std::vector<double> f;
  // C2 sits in both blocks but takes one value. Were it counted twice, the third value, 7, would
  // land on C2 again instead of C3.
  ASSERT_TRUE(engine().Evaluate({1, 4, 7}, f));
  EXPECT_EQ(wb.Value(L"C2"), 4);
  EXPECT_EQ(wb.Value(L"C3"), 7);
  engine().End();
}

TEST_F(ModelTest, RightSideOnVariablesBecomesARowWithBoundZero) {
  wb.Name(L"solver_num", L"=1");
  // The right side H1 is computed from C2, so B2 <= H1 cannot be a fixed bound. It becomes the row
  // B2 - H1 <= 0; at (1, 3, 0) that is 1 - 6 = -5.
  Constraint(1, L"=Model!$B$2", 1, L"=Model!$H$1");
  wb.Formula(L"H1", L"=C2*2");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Rows(), 2);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  EXPECT_EQ(b.rowUpper[0], 0);
  EXPECT_EQ(b.upper[0], kInf) << "not a bound";
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({1, 3, 0}, f));
  EXPECT_EQ(f[0], 1 - 6);
  engine().End();
}

TEST_F(ModelTest, ValueOfGoalMakesTheObjectiveAnEqualityRow) {
  wb.Name(L"solver_typ", L"=3");
  wb.Name(L"solver_val", L"=10");
  wb.Name(L"solver_num", L"=0");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Rows(), 1);
  EXPECT_EQ(engine().IntInfo(10), 0) << "no objective row";
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  // A goal of 10 is expressed by equal lower and upper bounds on the only row, with no constraints
  // left to add others.
  EXPECT_EQ(b.rowLower[0], 10);
  EXPECT_EQ(b.rowUpper[0], 10);
  engine().End();
}

TEST_F(ModelTest, PenaltyOnlyModelHasAnObjectiveRowOfThePenalties) {
  wb.Unname(L"solver_opt");
  wb.Name(L"solver_num", L"=1");
  Constraint(1, L"=Model!$E$6", 11, L"=10");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(engine().Rows(), 1);
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({1, 2, 3}, f));
  // The penalty is reported with a plus sign here, whereas it is subtracted from the objective
  // when there is one to maximise.
  EXPECT_EQ(f[0], 4) << "E6 = 6 falls short of 10 by 4";
  engine().End();
}

// Windows whose class names come close to the sibling's: they must hear nothing.
int g_nearSiblingMessages = 0;
// A window procedure is a plain function and cannot capture test state, so the count lives in a
// global that the test resets first.
LRESULT NearSiblingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1026) ++g_nearSiblingMessages;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ModelTest, TheSiblingIsNotAskedWhenThereIsNone) {
  g_nearSiblingMessages = 0;
  std::vector<HWND> windows;
  // These names share a long common part, so a search by prefix or partial name would find one of
  // them. Only an exact match leaves the counter at 0.
  for (const wchar_t* name : {L"Kestova32EventHook1", L"Kestova32EventHook100", L"Kestova32EventHook"}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = NearSiblingProc;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
    windows.push_back(CreateWindowExW(0, name, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(windows.back(), nullptr);
  }
  ASSERT_EQ(engine().Setup(), 1);
  std::vector<double> f;
  EXPECT_TRUE(engine().Evaluate({1, 1, 1}, f));
  EXPECT_EQ(f[0], 2) << "the recalculation ran: E2 = B2 + C2";
  engine().End();
  engine().SolveDirect(0);
  EXPECT_EQ(g_nearSiblingMessages, 0) << "no message to a window that is not the sibling's";
  EXPECT_TRUE(engine().Context()->siblingAreas.empty()) << "no area notice was built";
  // The windows go first, because UnregisterClassW fails while a window of the class still exists.
  for (HWND w : windows) DestroyWindow(w);
  for (const wchar_t* name : {L"Kestova32EventHook1", L"Kestova32EventHook100", L"Kestova32EventHook"})
    UnregisterClassW(name, nullptr);
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

TEST_F(ModelTest, ThePerturbationTestPutsValuesBackAndLeavesFormulas) {
  // H2 becomes a fourth variable cell that holds a formula. Set-up changes the variables to see
  // whether right sides follow, so it must leave H2 as it is and put B2 and C2 back.
  wb.Formula(L"H2", L"=G1+6");
  wb.Name(L"solver_adj1", L"=Model!$B$3,Model!$H$2");
  wb.Name(L"solver_num", L"=2");
  Constraint(2, L"=Model!$E$3", 1, L"=Model!$F$4");
  wb.Formula(L"F4", L"=C2/2");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(wb.Text(L"H2"), L"=G1+6") << "a formula among the variable cells is not written over";
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.Value(L"C2"), 2);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  // With C2 = 2, F4 shows 1. A right side taken for a constant would give an upper bound of 1 here
  // instead of 0.
  EXPECT_EQ(b.rowUpper[1], 0) << "F4 follows the variables: E3 - F4 <= 0";
  engine().End();
}

// The perturbation test writes the variables only when a right side holds a formula: a constant
// cannot follow them, whatever a recalculation does.
TEST_F(ModelTest, ThePerturbationTestWritesTheVariablesOnlyForRightSidesWithFormulas) {
  struct Edits : sheet::SheetObserver {
    int ofVariables = 0;
    void OnSheetChange(sheet::Sheet&, const sheet::Area& a) override {
      // Rows and columns count from 0, so this tests whether the changed area overlaps row 2,
      // columns B to C. B3 is left out on purpose: set-up writes 0 into that blank cell in both
      // cases, which would count as an edit.
      if (a.row1 <= 1 && a.row2 >= 1 && a.col1 <= 2 && a.col2 >= 1) ++ofVariables;  // B2:C2
    }
  };
  const struct {
    const char* name;
    bool formula;
  } cases[] = {{"constant", false}, {"formula", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The formula gives 0.5 as the constant does and does not involve the variables. It therefore
    // triggers the test yet still ends up as a fixed bound.
    if (c.formula) wb.Formula(L"F3", L"=G1/2");
    else wb.Number(L"F3", 0.5);
    Edits edits;
    wb.app().AddObserver(&edits);
    ASSERT_EQ(engine().Setup(), 1);
    // Removed before later calls that could change cells, so only edits made by Setup are counted,
    // and before the local observer goes out of scope.
    wb.app().RemoveObserver(&edits);
    EXPECT_EQ(edits.ofVariables > 0, c.formula);
    solvesupport::Bounds b;
    ASSERT_TRUE(engine().GetBounds(b));
    EXPECT_EQ(b.rowLower[1], 0.5) << "E3 = F3, a bound either way";
    EXPECT_EQ(wb.Value(L"B2"), 1);
    EXPECT_EQ(wb.Value(L"C2"), 2);
    engine().End();
  }
}

// A right side on the left side's sheet that follows the variables only through another sheet:
// only the perturbation test sees it. When the test cannot run, the set-up fails instead of taking
// the right side for a constant bound.
TEST_F(ModelTest, AFailedPerturbationTestFailsTheSetUp) {
  sheet::Sheet& other = wb.AddSheet(L"Other");
  other.SetFormula(0, 0, L"=Model!C2*2");  // Other!A1 = 2 * x1
  wb.Formula(L"H1", L"=Other!A1");
  wb.Activate(wb.sheet());
  Constraint(6, L"=Model!$B$2", 1, L"=Model!$H$1");
  ASSERT_EQ(engine().Setup(), 1);
  // The usual five rows plus B2 - H1. Taken for a constant, H1 would be a bound of 4 on B2 and the
  // count would stay at 5.
  EXPECT_EQ(engine().Rows(), 6) << "B2 <= H1 is a row: H1 follows the variables";
  engine().End();
  engine().Attach(nullptr);  // no Application object: the test cannot run
  EXPECT_EQ(engine().Setup(), 0);
  engine().End();
  EXPECT_EQ(engine().SolveDirect(0), 13);
}

// An engine library that passes null arrays gets the failure value, not a crash.
TEST_F(ModelTest, NullArraysFromAnEngineAnswerTheFailureValue) {
  Constraint(4, L"=Model!$B$2:$C$2", 6, L"=0");
  wb.Name(L"solver_eng", L"=3");
  ASSERT_EQ(engine().Setup(), 1);
  // The table and the context pointer are fetched once and used again after the second Setup, so
  // both have to stay valid across End.
  const EngineCallbacks& cb = engine().Callbacks();
  SolveContext* c = engine().Context();
  std::vector<double> a(8), b(8), rows(8);
  std::vector<int32_t> ints(8);
  EXPECT_EQ(cb.getBounds(c, nullptr, a.data(), rows.data(), rows.data()), 0);
  EXPECT_EQ(cb.getBounds(c, a.data(), b.data(), rows.data(), nullptr), 0);
  EXPECT_EQ(cb.getVarTypes(c, nullptr), 0);
  EXPECT_EQ(cb.getIntVector(c, nullptr), 0);
  EXPECT_EQ(cb.getInitialValues(c, nullptr), 0);
  EXPECT_EQ(cb.getAlldifferentGroups(c, nullptr, ints.data()), 0);
  EXPECT_EQ(cb.getAlldifferentGroups(c, ints.data(), nullptr), 0) << "the group has members";
  EXPECT_EQ(cb.getConeStructure(c, nullptr, nullptr, nullptr), 1) << "no cones: nothing to write";
  engine().End();
  // Turns the same constraint into a cone. The null arrays accepted above, when there was nothing
  // to write, must now be refused even if just one of the three is null.
  Constraint(4, L"=Model!$B$2:$C$2", 7, L"=0");
  ASSERT_EQ(engine().Setup(), 1);
  EXPECT_EQ(cb.getConeStructure(c, ints.data(), nullptr, ints.data()), 0);
  engine().End();
}

TEST_F(ModelTest, ModelFunctionsLeaveTheBoundsOutAndTheVariableOrderMapsBothWays) {
  using CountFn = int32_t (*)();
  using ListFn = const ConstraintTable* (*)(int32_t*, int32_t*);
  using OrderFn = int32_t (*)(int32_t, int32_t*, int32_t*, const VariableArea**);
  auto count = reinterpret_cast<CountFn>(GetProcAddress(engine().Module(), "CountModelFunctions"));
  auto list = reinterpret_cast<ListFn>(GetProcAddress(engine().Module(), "ListModelFunctions"));
  auto order = reinterpret_cast<OrderFn>(GetProcAddress(engine().Module(), "GetVariableOrder"));
  ASSERT_TRUE(count && list && order);
  // A third block that repeats C2: positions B2, C2, B3, C2 number the variables 0, 1, 2, 1.
  wb.Name(L"solver_adj2", L"=Model!$C$2");
  Constraint(2, L"=Model!$E$3", 2, L"=Model!$C$2");  // a right side on the variables
  ASSERT_EQ(engine().Setup(), 1);
  // Seven constraints and the objective; B3 integer, C2 binary and B2 <= 8 are bounds.
  EXPECT_EQ(count(), 5);
  std::vector<int32_t> indexes(5, -1), depends(5, -1);
  const ConstraintTable* table = list(indexes.data(), depends.data());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->entries.size(), 8u);
  // Positions in the table of eight entries: 3 to 5 are the integer, binary and bound constraints,
  // and the objective follows the constraints as 7.
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 6, 7}));
  EXPECT_EQ(depends, (std::vector<int32_t>{0, 1, 1, 0, 0})) << "a reference on the variables, a formula text";
  std::vector<int32_t> map(4, -1), inverse(4, -1);
  const VariableArea* area = nullptr;
  EXPECT_EQ(order(4, map.data(), inverse.data(), &area), 1);
  EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2, 1}));
  // C2 is variable 1 at positions 1 and 3, and the later position wins. There are three variables
  // for four slots, so the last slot is the zeroed one.
  EXPECT_EQ(inverse, (std::vector<int32_t>{0, 3, 2, 0})) << "the last position of each variable; the rest zeroed";
  ASSERT_NE(area, nullptr);
  // Counts positions, with the repeated C2 included, not distinct variables.
  EXPECT_EQ(area->cellCount, 4);
  engine().End();
}

}  // namespace
}  // namespace solvetest
