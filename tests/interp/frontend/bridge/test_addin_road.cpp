// The interpreter road with Ambrel32.xll loaded by the stand-in spreadsheet and a macro's solve
// (SolvSolve) on the fixture's product mix (optimum 0, 15, 30 with profit 1425).
#include <cmath>

#include <sheet/capi/entry_roads.h>

#include "macroapi/macroapi_fixture.h"

using namespace macrotest;

namespace {

class InterpreterRoad : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    FillProductMix();
    DefineProductMix();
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
