// Bad input through the whole road with the GRG engine: rows that give text or an error value,
// an objective that does not depend on the variables, options outside their range. Each ends
// with its documented result and leaves the workbook consistent: the variable cells hold numbers,
// the formulas are untouched, and restoring gives the start back.
#include <gtest/gtest.h>

#include <cmath>

#include "road_grg/road_model.h"

namespace roadgrg {
namespace {

struct BadCase {
  const char* name;
  RoadModel model;
  int result;
};

void PrintTo(const BadCase& c, std::ostream* out) {
  *out << c.name;
}

class RoadBadInput : public ::testing::TestWithParam<BadCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  solvetest::SolveWorkbook wb;
};

TEST_P(RoadBadInput, EndsWithItsResultAndLeavesTheWorkbookConsistent) {
  const BadCase& c = GetParam();
  Write(wb, c.model);
  std::vector<std::wstring> formulas;
  for (size_t k = 0; k < c.model.rows.size(); ++k)
    formulas.push_back(wb.Text(ConstraintCell(static_cast<int>(k)).c_str()));
  const std::wstring objective = wb.Text(kObjectiveCell);
  EXPECT_EQ(Solve(wb), c.result);
  for (int j = 0; j < c.model.n(); ++j) EXPECT_TRUE(std::isfinite(wb.Value(VariableCell(j).c_str()))) << "x" << j + 1;
  for (size_t k = 0; k < formulas.size(); ++k)
    EXPECT_EQ(wb.Text(ConstraintCell(static_cast<int>(k)).c_str()), formulas[k]);
  EXPECT_EQ(wb.Text(kObjectiveCell), objective);
  // A model refused as it is read (13) never saved a start to restore; the cells never moved.
  if (c.result != 13) {
    EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  }
  EXPECT_EQ(Point(wb, c.model.n()), c.model.start);
}

RoadModel WithOption(RoadModel m, const wchar_t* name, const wchar_t* value) {
  m.options[name] = value;
  return m;
}

const RoadModel kCircle{"", {1, 0}, L"=(X1-2)^2+(X2-1)^2", false, {{L"=X1^2+X2^2", kLe, 1}}};

INSTANTIATE_TEST_SUITE_P(
    Models, RoadBadInput,
    ::testing::Values(
        // A constraint cell that holds text at the start point: the first evaluation fails, and the
        // message names the cell (12, as the interpreter names it).
        BadCase{"TextInAConstraintCell", {"", {1, 0}, L"=X1^2+X2^2", false, {{L"=\"a\"&X1", kLe, 1}}}, 12},
        // Text that appears only away from the start: a trial that meets it is a failed trial, so
        // the run closes in on the edge of where the row has a value and converges there (1).
        BadCase{"TextAwayFromTheStart", {"", {3, 3}, L"=X1^2+X2^2", false, {{L"=IF(X1<2,\"low\",X1)", kLe, 10}}}, 1},
        // An error value at the start point, in the objective or in a constraint (12).
        BadCase{"ErrorInTheObjectiveAtTheStart", {"", {-1}, L"=LN(X1)"}, 12},
        BadCase{"ErrorInAConstraintAtTheStart", {"", {-4, 1}, L"=X1+X2", false, {{L"=SQRT(X1)", kGe, 1}}}, 12},
        // Precision outside the open interval (0, 1): the problem check refuses it (8).
        BadCase{"PrecisionZero", WithOption(kCircle, L"solver_pre", L"0"), 8},
        BadCase{"PrecisionOne", WithOption(kCircle, L"solver_pre", L"1"), 8},
        // A negative derivative step is out of the name's range: refused as the model is read (13).
        BadCase{"NegativeDerivativeStep", WithOption(kCircle, L"solver_stp", L"-1E-6"), 13}),
    [](const auto& info) { return std::string(info.param.name); });

class RoadGrgObjective : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  solvetest::SolveWorkbook wb;
};

// An objective that does not depend on the variables has a zero gradient: the Kuhn-Tucker test
// holds at once (result 0) and a feasible start stays where it is.
TEST_F(RoadGrgObjective, ConstantObjectiveEndsAtOnceWithResultZero) {
  wb.Number(L"D9", 4);
  Write(wb, {"", {0.25, 0.5}, L"=D9*2", false, {{L"=X1+X2", kLe, 1}}});
  EXPECT_EQ(Solve(wb), 0);
  EXPECT_EQ(Point(wb, 2), (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(wb.Value(kObjectiveCell), 8);
}

// From an infeasible start the same model first finds a feasible point, then stops (result 0).
TEST_F(RoadGrgObjective, ConstantObjectiveFromAnInfeasibleStartEndsFeasible) {
  const RoadModel m{"", {0, 0}, L"=7", false, {{L"=X1+X2", kGe, 2}, {L"=X1-X2", kEq, 0.5}}};
  Write(wb, m);
  EXPECT_EQ(Solve(wb), 0);
  EXPECT_LE(WorstViolation(wb, m), 1e-6);
}

}  // namespace
}  // namespace roadgrg
