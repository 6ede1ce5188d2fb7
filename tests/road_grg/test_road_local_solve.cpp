// Ordinal 49 on the live stand-in workbook: a calling engine sets the problem up (ordinal 11),
// runs the built-in GRG engine as its local solver many times from its own points and bounds,
// evaluates its own final point and ends the problem (ordinal 12). The local run is set up once,
// each call starts from its caller's point, and the end of the problem only frees it: no
// evaluation, so the caller's final cells stay. Leaks of the run or its warm-start arrays fail
// the program under the leak checker.
#include <gtest/gtest.h>

#include <cmath>

#include "road_grg/road_model.h"

namespace roadgrg {
namespace {

constexpr int kEvolutionary = 2;
constexpr int32_t kEvolutionaryFeatures = 0x73C0;  // carries 0x40: the engine uses ordinal 49

// Two minima in x1 (at -1 and 1), one in x2 (at 0.5): f = (x1^2 - 1)^2 + (x2 - 0.5)^2.
const RoadModel kTwoWells{"TwoWells", {0, 0}, L"=(X1^2-1)^2+(X2-0.5)^2", false, {}, {-2, -2}, {2, 2}};

double TwoWells(const std::vector<double>& x) {
  return std::pow(x[0] * x[0] - 1, 2) + std::pow(x[1] - 0.5, 2);
}

class RoadLocalSolve : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  void Begin(const RoadModel& m, int32_t features = kEvolutionaryFeatures) {
    Write(wb, m);
    wb.engine().SetEngineSlot(kEvolutionary, features);
    ASSERT_EQ(wb.engine().Setup(), 1);
  }
  // One call of ordinal 49 as the evolutionary engine makes it (forward differences).
  int Local(std::vector<double>& x, std::vector<double> lower, std::vector<double> upper, double& objective,
            int32_t features = 0) {
    return wb.engine().Callbacks().localSolve(wb.engine().Context(), this, 0, 0, features, 1e-8, 1e-6, &objective,
                                              x.data(), lower.data(), upper.data());
  }
  solvetest::SolveWorkbook wb;
};

struct LocalCall {
  std::vector<double> start, lower, upper, x;
};

TEST_F(RoadLocalSolve, EachCallStartsFromItsCallersPointWithinItsCallersBounds) {
  Begin(kTwoWells);
  const LocalCall calls[] = {
      {{-1.5, 0}, {-2, -2}, {2, 2}, {-1, 0.5}},
      {{1.5, 1.5}, {-2, -2}, {2, 2}, {1, 0.5}},  // the other well: not where the last call ended
      {{0.3, 0}, {0.2, -2}, {2, 2}, {1, 0.5}},
      {{-1.9, 0}, {-2, 0.6}, {-1.2, 2}, {-1.2, 0.6}},  // both optimal values on the caller's bounds
      {{-0.5, -1}, {-2, -2}, {2, 2}, {-1, 0.5}},
  };
  for (const LocalCall& c : calls) {
    std::vector<double> x = c.start;
    double objective = -1;
    const int status = Local(x, c.lower, c.upper, objective);
    EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
    EXPECT_NEAR(x[0], c.x[0], 1e-4) << "from " << c.start[0];
    EXPECT_NEAR(x[1], c.x[1], 1e-4) << "from " << c.start[0];
    EXPECT_NEAR(objective, TwoWells(x), 1e-9);
  }
  EXPECT_EQ(wb.engine().End(), 1);
}

TEST_F(RoadLocalSolve, AMaximisedModelsObjectiveComesBackInTheMinimisingSense) {
  // max 3 - (x - 2)^2 on [0, 5]: x = 2, the local run answers -3.
  Begin({"Max", {0}, L"=3-(X1-2)^2", true, {}, {0}, {5}});
  std::vector<double> x = {4.5};
  double objective = 0;
  const int status = Local(x, {0}, {5}, objective);
  EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
  EXPECT_NEAR(x[0], 2, 1e-4);
  EXPECT_NEAR(objective, -3, 1e-8);
  EXPECT_EQ(wb.engine().End(), 1);
}

TEST_F(RoadLocalSolve, TheEndOfTheProblemLeavesTheCallersFinalCells) {
  Begin(kTwoWells);
  for (double start : {-1.5, 1.5, 0.5}) {
    std::vector<double> x = {start, 0};
    double objective = 0;
    Local(x, {-2, -2}, {2, 2}, objective);
  }
  // The caller's own final point, evaluated through ordinal 17 as an engine's finish does.
  std::vector<double> f;
  ASSERT_TRUE(wb.engine().Evaluate({0.25, 0.75}, f));
  const double shown = wb.Value(kObjectiveCell);
  const uint64_t evaluations = wb.app().EvaluationCount();
  EXPECT_EQ(wb.engine().End(), 1);
  EXPECT_EQ(wb.app().EvaluationCount(), evaluations);  // the local finish evaluates nothing
  EXPECT_EQ(Point(wb, 2), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(wb.Value(kObjectiveCell), shown);
}

// A caller whose feature word lacks 0x40 still has its local run freed at the end of the
// problem, so the next problem, of another size, gets a run of its own.
TEST_F(RoadLocalSolve, TheNextProblemGetsARunOfItsOwnSize) {
  Begin(kTwoWells, 0);
  std::vector<double> x = {1.5, 0};
  double objective = 0;
  Local(x, {-2, -2}, {2, 2}, objective);
  EXPECT_NEAR(x[0], 1, 1e-4);
  EXPECT_EQ(wb.engine().End(), 1);

  // min (x1 - 1)^2 + (x2 - 2)^2 + (x3 - 3)^2 in [0, 10]^3.
  Begin({"Three", {0, 0, 0}, L"=(X1-1)^2+(X2-2)^2+(X3-3)^2", false, {}, {0, 0, 0}, {10, 10, 10}}, 0);
  std::vector<double> y = {5, 5, 5};
  const int status = Local(y, {0, 0, 0}, {10, 10, 10}, objective);
  EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
  EXPECT_NEAR(y[0], 1, 1e-4);
  EXPECT_NEAR(y[1], 2, 1e-4);
  EXPECT_NEAR(y[2], 3, 1e-4);
  EXPECT_EQ(wb.engine().End(), 1);
}

// The evolutionary engine with its gradient local search (solver_loc 3) calls ordinal 49 from
// inside a real solve (a fixed seed keeps the run the same each time); it ends near the smooth
// optimum, and the cells hold one consistent point.
TEST_F(RoadLocalSolve, TheEvolutionaryEnginesLocalSearchRunsThroughTheWholeRoad) {
  RoadModel m{"Bowl", {4, -4}, L"=(X1-1)^2+(X2+2)^2+3", false, {}, {-5, -5}, {5, 5}};
  m.options[L"solver_eng"] = L"3";
  m.options[L"solver_loc"] = L"3";
  m.options[L"solver_rsd"] = L"7";
  m.options[L"solver_tim"] = L"30";
  Write(wb, m);
  const int result = Solve(wb);
  // A limit or a solution, never an error of the model, the evaluations or the derivatives.
  for (const int error : {5, 7, 8, 9, 11, 12, 13, 19, 20, 21, 999}) EXPECT_NE(result, error);
  const double x = wb.Value(L"B2"), y = wb.Value(L"C2");
  EXPECT_NEAR(x, 1, 1e-2);
  EXPECT_NEAR(y, -2, 1e-2);
  EXPECT_NEAR(wb.Value(kObjectiveCell), (x - 1) * (x - 1) + (y + 2) * (y + 2) + 3, 1e-12);
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(Point(wb, 2), m.start);
}

}  // namespace
}  // namespace roadgrg
