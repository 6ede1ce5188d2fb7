// Models a one-name change makes hostile: variable cells that cover a whole sheet (refused as too
// large before anything is allocated per cell) and objective or constraint cells caught in a
// circular reference (refused as an error in the model, not solved on stale values); and a point an
// interpreter computes that the sheet shows as an error value (no solution, the cell named).
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "solve/interpreter_error_record.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

// max D1 = B2 + C2  s.t.  E2 = B2 + 2*C2 <= 4, B2, C2 >= 0: optimum B2 = 4, C2 = 0, 4.
class HostileModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 1);
    wb.Formula(L"D1", L"=B2+C2");
    wb.Formula(L"E2", L"=B2+2*C2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=1");
    wb.Name(L"solver_neg", L"=1");
    wb.Name(L"solver_lin", L"=1");
    wb.Name(L"solver_eng", L"=2");
    wb.Name(L"solver_num", L"=1");
    wb.Name(L"solver_lhs1", L"=Model!$E$2");
    wb.Name(L"solver_rel1", L"=1");
    wb.Name(L"solver_rhs1", L"=4");
  }
  int Run(int action) { return wb.engine().RunInExcel(action); }
  void ExpectUntouched() {
    EXPECT_EQ(wb.Value(L"B2"), 1);
    EXPECT_EQ(wb.Value(L"C2"), 1);
  }

  SolveWorkbook wb;
};

TEST_F(HostileModels, TheUntouchedModelSolves) {
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(wb.Value(L"D1"), 4);
}

// Too many variable cells: 8, "The problem is too large for Solver to handle.": a whole column or
// sheet at set-up, before anything is allocated per cell; a few cells over the engines' 200 by the
// engine, which leaves the cells as they were too.
TEST_F(HostileModels, VariableCellsBeyondTheEnginesLimitsAreRefusedAsTooLarge) {
  const wchar_t* blocks[][2] = {
      {L"=Model!$A$1:$XFD$1048576", nullptr},               // the whole sheet
      {L"=Model!$A:$A", nullptr},                           // a whole column
      {L"=Model!$B$2:$C$2", L"=Model!$A$10:$A$210"},        // 2 + 201 cells in two blocks
      {L"=(Model!$B$2:$C$2,Model!$H$1:$H$199)", nullptr},   // 201 cells of one block
  };
  for (const auto& b : blocks) {
    wb.Name(L"solver_adj", b[0]);
    if (b[1]) wb.Name(L"solver_adj1", b[1]);
    else wb.Unname(L"solver_adj1");
    EXPECT_EQ(Run(0), 8) << std::string(b[0], b[0] + wcslen(b[0]));
    ExpectUntouched();
  }
  // A size record is written for a model a little over the limits (the begin-of-solve check
  // reports those), and for one of a whole column too: its cells counted as the variables and
  // nothing else read, so that the message can say which count is over.
  int four[4] = {};
  wb.Name(L"solver_adj", L"=Model!$A:$A");
  wb.Unname(L"solver_adj1");
  EXPECT_EQ(Run(10), 0);
  ASSERT_TRUE(wb.engine().SizeRecord(four));
  EXPECT_EQ(four[0], 1048576);
  EXPECT_EQ(four[1], 0);
  wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
  wb.Name(L"solver_adj1", L"=Model!$A$10:$A$210");
  EXPECT_EQ(Run(10), 0);
  ASSERT_TRUE(wb.engine().SizeRecord(four));
  EXPECT_EQ(four[0], 203);
  // The same cells named many times over stay one variable each, within the limit.
  std::wstring twice = L"=(";
  for (int i = 0; i < 300; ++i) twice += std::wstring(i ? L"," : L"") + L"Model!$B$2:$C$2";
  wb.Unname(L"solver_adj1");
  wb.Name(L"solver_adj", twice + L")");
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(wb.Value(L"D1"), 4);
}

TEST_F(HostileModels, AnObjectiveInACircularReferenceIsAnErrorInTheModel) {
  wb.Formula(L"D1", L"=D1+B2+C2");
  EXPECT_EQ(Run(0), 13);
  ExpectUntouched();
  // Through a second cell, and in a constraint.
  wb.Formula(L"D1", L"=B2+C2");
  wb.Formula(L"E2", L"=F2+B2");
  wb.Formula(L"F2", L"=E2*0+2*C2");
  EXPECT_EQ(Run(0), 13);
  ExpectUntouched();
  // Broken again: solvable.
  wb.Formula(L"F2", L"=2*C2");
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(wb.Value(L"D1"), 4);
  // A chain among the objective's precedents alone, two levels down.
  wb.Formula(L"H1", L"=H2*0");
  wb.Formula(L"H2", L"=H1+1");
  wb.Formula(L"H3", L"=H1");
  wb.Formula(L"D1", L"=B2+C2+H3");
  EXPECT_EQ(Run(0), 13);
}

// Many constraints are asked about in groups: a chain through 100 of them is no cycle, and one
// cell among its own precedents beyond the first group is found.
TEST_F(HostileModels, ACycleAmongManyConstraintsIsFoundAndAChainThroughThemIsNone) {
  for (int k = 1; k <= 100; ++k) {
    const std::wstring cell = L"G" + std::to_wstring(k), n = std::to_wstring(k + 1);
    wb.Formula(cell.c_str(), k == 1 ? L"=B2+2*C2" : (L"=G" + std::to_wstring(k - 1)).c_str());
    wb.Name((L"solver_lhs" + n).c_str(), (L"=Model!$G$" + std::to_wstring(k)).c_str());
    wb.Name((L"solver_rel" + n).c_str(), L"=1");
    wb.Name((L"solver_rhs" + n).c_str(), L"=4");
  }
  wb.Name(L"solver_num", L"=101");
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(wb.Value(L"D1"), 4);
  wb.Formula(L"G90", L"=G89+G90*0");
  EXPECT_EQ(Run(0), 13);
  wb.Formula(L"G90", L"=G89");
  EXPECT_EQ(Run(0), 0);
}

// A left side whose cells build on each other is no cycle.
TEST_F(HostileModels, ConstraintCellsThatBuildOnEachOtherAreNoCycle) {
  wb.Formula(L"E3", L"=E2+B2");
  wb.Name(L"solver_lhs1", L"=Model!$E$2:$E$3");
  wb.Name(L"solver_rhs1", L"=8");
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(wb.Value(L"D1"), 4);
}

// An interpreter may compute a point the sheet refuses (an array past the sheet's size, say): a run
// whose kept point the sheet shows as an error value in the objective or a constraint reports no
// solution but 12, naming the first such cell as the rows are evaluated, and the variable cells
// get their start values back. The scripted interpreter computes the model as written, E2 = B2 +
// 2 C2 and the objective B2 + C2, while the sheet's cells add NA().
TEST_F(HostileModels, APointTheSheetShowsAsAnErrorValueIsNoSolution) {
  using SetRows = void (*)(const double*, int32_t, int32_t);
  using SetInterpreter = void (*)(int32_t);
  using Buffer = const void* (*)(int32_t);
  const HMODULE module = wb.engine().Module();
  const auto setRows = reinterpret_cast<SetRows>(GetProcAddress(module, "SolveTest_SetInterpreterRows"));
  const auto setInterpreter = reinterpret_cast<SetInterpreter>(GetProcAddress(module, "SolveTest_SetInterpreter"));
  const auto buffer = reinterpret_cast<Buffer>(GetProcAddress(module, "SolveTest_Buffer"));
  ASSERT_TRUE(setRows && setInterpreter && buffer);
  const double rows[] = {1, 2, 1, 1};
  // GRG, whose derivatives fall back to differences of the interpreter's values (solver_drf 1):
  // it takes the last point's write to the cells for display only, so the sheet's error values
  // reach no result of its own.
  wb.Name(L"solver_eng", L"=1");
  wb.Name(L"solver_lin", L"=2");
  wb.Name(L"solver_drf", L"=1");
  struct Case {
    const wchar_t *objective, *constraint;
    const wchar_t* named;  // the cell result 12 names; none when the sheet agrees
  };
  const Case cases[] = {
      {L"=B2+C2+NA()", L"=B2+2*C2", L"$D$1"},
      {L"=B2+C2", L"=B2+2*C2+NA()", L"$E$2"},
      {L"=B2+C2+NA()", L"=B2+2*C2+NA()", L"$E$2"},  // the constraint's row comes first
      {L"=B2+C2", L"=B2+2*C2", nullptr},
  };
  for (const Case& c : cases) {
    wb.Formula(L"D1", c.objective);
    wb.Formula(L"E2", c.constraint);
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 1);
    setRows(rows, 2, 2);
    const int result = Run(0);
    setInterpreter(-1);
    const std::string objective(c.objective, c.objective + wcslen(c.objective));
    if (!c.named) {
      EXPECT_EQ(result, 0) << objective;
      EXPECT_NEAR(wb.Value(L"B2"), 4, 1e-6);
      continue;
    }
    EXPECT_EQ(result, 12) << objective;
    ExpectUntouched();
    const auto* record = static_cast<const InterpreterErrorRecord*>(buffer(3));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->error, 40);
    EXPECT_NE(std::wstring(record->cell).find(c.named), std::wstring::npos) << std::wstring(record->cell);
  }
}

}  // namespace
}  // namespace solvetest
