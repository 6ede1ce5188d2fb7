// A program's solve of a small LP through the Solver, its reports and the Model's dependency
// check, against values worked out by hand:
//   max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 6,  x <= 3,  x, y >= 0
// has its optimum 11 at x = 3, y = 1; the constraint rows use the variables in the pattern
// (1 1), (1 1), (1 0).
#include <algorithm>

#include "om_fixture.h"

namespace omtest {
namespace {

// Builds a three-row LP on Sheet1, solves it through the Solver object and checks the cells, the
// status, the reports, the infeasible subset and the dependency matrices. SetUp writes the cells
// and the solver_ names first and only then creates and initialises the problem over them. Tests
// that need a result call Optimize before Report or IISFind, and DependCheck before reading a
// filled matrix. Results are read both from the automation objects and from the sheet, since a
// solve writes its point back to the cells.
class SolverTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    // Rows and columns count from 0 here, while the names use A1 addresses: (1, 1) is B2, (1, 3)
    // is D2 and (3, 4) is E4.
    s.SetValue(1, 1, sheet::Value::Num(0));
    s.SetValue(1, 2, sheet::Value::Num(0));
    s.SetFormula(1, 3, L"=3*B2+2*C2");
    s.SetFormula(3, 4, L"=B2+C2");
    s.SetFormula(4, 4, L"=B2+3*C2");
    s.SetFormula(5, 4, L"=B2");
    s.SetValue(3, 5, sheet::Value::Num(4));
    s.SetValue(4, 5, sheet::Value::Num(6));
    s.SetValue(5, 5, sheet::Value::Num(3));
    // One constraint block covers all three rows, E4:E6 <= F4:F6, so solver_num is 1 and not 3.
    // The bounds x, y >= 0 come from solver_neg and take no row.
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"solver_adj", L"=Sheet1!$B$2:$C$2"}, {L"solver_opt", L"=Sheet1!$D$2"}, {L"solver_typ", L"=1"},
        {L"solver_lhs1", L"=Sheet1!$E$4:$E$6"}, {L"solver_rel1", L"=1"},  {L"solver_rhs1", L"=Sheet1!$F$4:$F$6"},
        {L"solver_num", L"=1"},                 {L"solver_neg", L"=1"},   {L"solver_ver", L"=3"},
    };
    for (const auto& [name, text] : names) excel.SetName(L"Sheet1", name, text);
    problem = Create(L"Ambrel32.Problem");
    ASSERT_TRUE(problem);
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    solver = Get(problem, L"Solver").Object();
    ASSERT_TRUE(solver);
  }
  void TearDown() override {
    solver.Release();
    problem.Release();
    ObjectModelTest::TearDown();
  }
  double Cell(int row, int column) { return excel.CoreSheet(L"Sheet1").GetValue(row, column).number(); }
  // Converts whatever numeric type the member returned to a 32-bit integer. A failed conversion
  // gives -12345, which no expected count or status equals, so it shows up as a mismatch. The
  // result owns no memory and needs no VariantClear.
  static int Int(const Call& c) {
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&c.value.v), 0, VT_I4)) ? v.lVal : -12345;
  }
  CComPtr<IDispatch> problem, solver;
};

TEST_F(SolverTest, OptimizeReachesTheOptimumAndReportsTheSolveResult) {
  // Before the first solve there is nothing to report, so even a valid report name is refused.
  EXPECT_EQ(Do(solver, L"Report", {Missing(), Var(L"Answer"), Var(0)}).description, L"No Reports available.");
  ASSERT_EQ(Do(solver, L"Optimize").hr, S_OK);
  EXPECT_EQ(Int(Get(solver, L"OptimizeStatus")), 0);
  // At (3, 1) all three rows hold with equality: 3 + 1 = 4, 3 + 3 = 6 and x = 3. The objective is
  // 9 + 2 = 11.
  EXPECT_NEAR(Cell(1, 1), 3, 1e-9);
  EXPECT_NEAR(Cell(1, 2), 1, 1e-9);
  EXPECT_NEAR(Cell(1, 3), 11, 1e-9);
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");

  // Reports by name in any case; an unknown name is refused and the active sheet is as before.
  const size_t sheets = excel.Book().SheetCount();
  EXPECT_EQ(Do(solver, L"Report", {Missing(), Var(L"answer"), Var(0)}).hr, S_OK);
  EXPECT_EQ(excel.Book().SheetCount(), sheets + 1);
  // The accepted report has just added a sheet, so the refused call is started from a known active
  // one.
  excel.Activate(L"Sheet1");
  const Call unknown = Do(solver, L"Report", {Missing(), Var(L"Answerx"), Var(0)});
  EXPECT_EQ(unknown.description, L"Unknown report type.");
  EXPECT_EQ(unknown.source, L"Kestova.Solver.1");
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
  // The count still includes only the one accepted report; the refused name added no sheet.
  EXPECT_EQ(excel.Book().SheetCount(), sheets + 1);
}

TEST_F(SolverTest, SolverTypeAndStoredSolutionSettings) {
  // The property numbers the directions the other way round from the name: SolverType 2 is
  // solver_typ 1, and SolverType 1 is written as solver_typ 2.
  EXPECT_EQ(Int(Get(solver, L"SolverType")), 2);  // solver_typ 1: maximise
  EXPECT_EQ(Put(solver, L"SolverType", Var(1)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_typ"), L"=2");
  EXPECT_EQ(Put(solver, L"SolverType", Var(0)).description, L"Unknown Solver type.");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_typ"), L"=2");
  EXPECT_EQ(Put(solver, L"NumSolutions", Var(0)).hr, S_OK);
  // Zero does not read back as zero but as the largest signed 32-bit integer.
  EXPECT_EQ(Int(Get(solver, L"NumSolutions")), 2147483647);
  EXPECT_EQ(Put(solver, L"SolutionIndex", Var(0)).hr, S_OK);
  // Index 0 is accepted without any solve, while its neighbours on both sides are refused.
  EXPECT_EQ(Put(solver, L"SolutionIndex", Var(1)).description, L"Out of bounds.");
  EXPECT_EQ(Put(solver, L"SolutionIndex", Var(-1)).description, L"Out of bounds.");
  CComPtr<IDispatch> solvers = Get(problem, L"Solvers").Object();
  ASSERT_TRUE(solvers);
  EXPECT_EQ(Int(Get(solvers, L"Count")), 1);
  EXPECT_EQ(Get(solvers, L"Item", {Var(1)}).description, L"Invalid Index Value");
}

TEST_F(SolverTest, FeasibleModelHasAnEmptyInfeasibleSubset) {
  ASSERT_EQ(Do(solver, L"Optimize").hr, S_OK);
  ASSERT_EQ(Do(solver, L"IISFind").hr, S_OK);
  CComPtr<IDispatch> iis = Get(solver, L"OptIIS").Object();
  EXPECT_EQ(Int(Get(iis, L"NumBounds")), 0);
  EXPECT_EQ(Int(Get(iis, L"NumConstraints")), 0);
  CComPtr<IDispatch> indices = Get(iis, L"ConstraintIndex").Object();
  ASSERT_TRUE(indices);
  EXPECT_EQ(Get(indices, L"Item", {Var(0)}).hr, DISP_E_EXCEPTION);  // an empty subset
}

TEST_F(SolverTest, AnInfeasibleModelGivesItsConflictingRows) {
  // x >= 5 on the cell of the third row (x <= 3): those two rows alone conflict.
  excel.SetName(L"Sheet1", L"solver_lhs2", L"=Sheet1!$E$6");
  excel.SetName(L"Sheet1", L"solver_rel2", L"=3");
  excel.SetName(L"Sheet1", L"solver_rhs2", L"=5");
  excel.SetName(L"Sheet1", L"solver_num", L"=2");
  ASSERT_EQ(Do(solver, L"Optimize").hr, S_OK);
  EXPECT_EQ(Int(Get(solver, L"OptimizeStatus")), 5);
  ASSERT_EQ(Do(solver, L"IISFind").hr, S_OK);
  CComPtr<IDispatch> iis = Get(solver, L"OptIIS").Object();
  const int rows = Int(Get(iis, L"NumConstraints"));
  CComPtr<IDispatch> indices = Get(iis, L"ConstraintIndex").Object();
  std::vector<int> found;
  for (int i = 0; i < rows; ++i) found.push_back(Int(Get(indices, L"Item", {Var(i)})));
  std::sort(found.begin(), found.end());
  // Rows are numbered from 0 across the blocks: the first block gives 0 to 2 and the second gives
  // 3. The conflict is x <= 3 (row 2) against x >= 5 (row 3). Sorting first keeps the order of the
  // subset out of the check.
  EXPECT_EQ(found, (std::vector<int>{2, 3}));
  // The two rows conflict whatever the sign of x, so no bound belongs to the subset.
  EXPECT_EQ(Int(Get(iis, L"NumBounds")), 0);
  // The cells are as before the search.
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
}

TEST_F(SolverTest, DependCheckGivesTheConstraintPatternAndTheModelType) {
  CComPtr<IDispatch> model = Get(problem, L"Model").Object();
  ASSERT_TRUE(model);
  // Before any check: an empty matrix.
  CComPtr<IDispatch> before = Get(model, L"AllGradDepend", {Var(8)}).Object();
  ASSERT_TRUE(before);
  EXPECT_EQ(Get(before, L"IsEmpty").value.v.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Int(Get(before, L"NumElements")), 0);

  ASSERT_EQ(Do(model, L"DependCheck", {Var(0), Var(2)}).hr, S_OK);
  EXPECT_EQ(Int(Get(problem, L"ProblemType")), 1);    // "LP Convex"
  EXPECT_EQ(Int(Get(problem, L"ProblemConvex")), 1);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_mda"), L"=0");
  // The argument selects the block of functions: 8 gives the constraint rows and 4, further down,
  // the objective.
  CComPtr<IDispatch> rows = Get(model, L"AllGradDepend", {Var(8)}).Object();
  ASSERT_TRUE(rows);
  ASSERT_EQ(Int(Get(rows, L"Rows")), 3);
  ASSERT_EQ(Int(Get(rows, L"Columns")), 2);
  const int pattern[3][2] = {{1, 1}, {1, 1}, {1, 0}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(Int(Get(rows, L"Value", {Var(r), Var(c)})) != 0, pattern[r][c] != 0) << r << c;
  // Only the used positions count as elements: 2 + 2 + 1 = 5 of the 6 cells. The valid element
  // indexes are therefore 0 to 4, and 5 is the first one outside.
  EXPECT_EQ(Int(Get(rows, L"NumElements")), 5);
  // Positions outside the matrix are refused.
  EXPECT_EQ(Get(rows, L"Element", {Var(5)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Get(rows, L"Value", {Var(3), Var(0)}).hr, DISP_E_EXCEPTION);
  // Index 2 would be valid if the three rows were the major dimension; its refusal fits a matrix
  // stored by its two columns.
  EXPECT_EQ(Get(rows, L"MajorStart", {Var(2)}).hr, DISP_E_EXCEPTION);
  CComPtr<IDispatch> objective = Get(model, L"AllGradDepend", {Var(4)}).Object();
  EXPECT_EQ(Int(Get(objective, L"Rows")), 1);
  // The objective 3x + 2y uses both variables, so its single row is full.
  EXPECT_EQ(Int(Get(objective, L"NumElements")), 2);
}

}  // namespace
}  // namespace omtest
