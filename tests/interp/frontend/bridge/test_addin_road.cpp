// The interpreter road with Ambrel32.xll loaded by the stand-in spreadsheet and a macro's solve
// (SolvSolve) on the product mix (profit 20, 25, 35; wood 4 3 5 <= 200, labour 2 2 3 <= 120,
// finishing 1 2 1 <= 60; optimum 0, 15, 30 with profit 1425, found by hand from the binding rows).
#include <cmath>

#include <sheet/capi/entry_roads.h>

#include "macroapi/macroapi_fixture.h"

using namespace macrotest;

namespace {

class InterpreterRoad : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    const double profit[3] = {20, 25, 35};
    const double use[3][3] = {{4, 3, 5}, {2, 2, 3}, {1, 2, 1}};
    const double available[3] = {200, 120, 60};
    for (int j = 0; j < 3; ++j) {
      s.SetValue(3, 1 + j, sheet::Value::Num(10));
      s.SetValue(4, 1 + j, sheet::Value::Num(profit[j]));
      for (int i = 0; i < 3; ++i) s.SetValue(7 + i, 1 + j, sheet::Value::Num(use[i][j]));
    }
    for (int i = 0; i < 3; ++i) {
      s.SetFormula(7 + i, 4, L"=SUMPRODUCT($B$4:$D$4,B" + std::to_wstring(8 + i) + L":D" + std::to_wstring(8 + i) + L")");
      s.SetValue(7 + i, 5, sheet::Value::Num(available[i]));
    }
    s.SetFormula(11, 5, L"=SUMPRODUCT($B$4:$D$4,B5:D5)");
    Text objective(L"$F$12"), variables(L"$B$4:$D$4"), rows(L"$E$8:$E$10"), limits(L"$F$8:$F$10");
    ASSERT_EQ(Set("SolvReset", 0, {}), 0);
    ASSERT_EQ(SetAt("SolvOK", 6, {{1, objective}, {2, V(1)}, {4, variables}, {5, V(2)}}), 0);
    ASSERT_EQ(Set("SolvAdd", 5, {rows, V(1), limits}), 0);
    ASSERT_EQ(SetAt("SolvOptions", 19, {{12, VBool(true)}}), 0);  // AssumeNonNeg
    // The interpreter road: the interpreter evaluates, the cells get the final point only.
    Name(L"solver_int", L"=1");
    Name(L"solver_mda", L"=1");
    Name(L"solver_dia", L"=2");
  }
  double Cell(int row, int col) { return excel.CoreSheet(L"Sheet1").GetValue(row, col).number(); }
  void StartAtTen() {
    for (int j = 0; j < 3; ++j) excel.CoreSheet(L"Sheet1").SetValue(3, 1 + j, sheet::Value::Num(10));
  }
  VARIANT Solve() { return Get("SolvSolve", VBool(true), V()); }
  int32_t Finish(int keep) { return SetAt("SolvFinish", 4, {{1, V(keep)}}); }
};

TEST_F(InterpreterRoad, SolvesTheProductMixWithoutWritingTrialPoints) {
  StartAtTen();
  Result r(Solve());
  ASSERT_EQ(r->vt, VT_INT) << Narrow(r.Describe());
  EXPECT_EQ(r->intVal, 0);
  EXPECT_EQ(Finish(1), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
  EXPECT_NEAR(Cell(3, 1), 0, 1e-9);
  EXPECT_NEAR(Cell(3, 2), 15, 1e-9);
  EXPECT_NEAR(Cell(3, 3), 30, 1e-9);
}

// The spreadsheet refuses the solve's one cell write: on this road the final point is the only
// point written, and the cells without it are a failed solve, never a success.
TEST_F(InterpreterRoad, ARefusedFinalWriteIsAFailedSolve) {
  StartAtTen();
  sheet::capi::ArmCallFault({xlSet, 1, xlretFailed});
  {
    Result r(Solve());
    sheet::capi::DisarmCallFault();
    ASSERT_TRUE(sheet::capi::CallFaultFired());
    ASSERT_EQ(r->vt, VT_INT) << Narrow(r.Describe());
    EXPECT_EQ(r->intVal, 9);
  }
  const int32_t finished = Finish(2);
  EXPECT_GE(finished, -1);
  EXPECT_LE(finished, 1);
  // The next solve is sound again.
  StartAtTen();
  Result again(Solve());
  ASSERT_EQ(again->vt, VT_INT);
  EXPECT_EQ(again->intVal, 0);
  EXPECT_EQ(Finish(1), 0);
  EXPECT_NEAR(Cell(11, 5), 1425, 1e-6);
}

}  // namespace
