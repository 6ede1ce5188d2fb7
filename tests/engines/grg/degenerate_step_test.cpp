// Degenerate steps of the GRG engine: a step the ratio test cuts short is degenerate only when
// the point does not move. On a blend whose share row is written as a ratio (its derivatives
// about 1e-5, so its slack becomes basic and its direction runs to thousands), the step to the
// slack's bound is below 1e-6 while it carries the materials across hundreds of kilograms; taken
// for degenerate, the basis changes back and forth until the run ends with status 2. A vertex
// where the steps are truly of length 0 still changes the basis in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

constexpr double kCost[4] = {0.32, 0.48, 0.22, 0.70};
constexpr double kFibre[4] = {0.05, 0.07, 0.10, 0.01};
constexpr double kThirdMost = 300, kShareMost = 0.06;

// min sum c_j x_j over x >= 0 with sum x_j = B, x_3 <= 300 and sum f_j x_j / sum x_j <= 0.06,
// from B/4 each: the rows as a workbook writes them, the share a ratio of two sums.
Smooth Blend(double batch) {
  auto total = [](const double* x) { return x[0] + x[1] + x[2] + x[3]; };
  auto fibre = [](const double* x) {
    double v = 0;
    for (int j = 0; j < 4; ++j) v += kFibre[j] * x[j];
    return v;
  };
  std::vector<Row> rows;
  rows.emplace_back(total, batch, batch, [](const double*, double* g) { std::fill(g, g + 4, 1.0); });
  rows.emplace_back([](const double* x) { return x[2]; }, -kInf, kThirdMost, [](const double*, double* g) {
    std::fill(g, g + 4, 0.0);
    g[2] = 1;
  });
  rows.emplace_back([=](const double* x) { return fibre(x) / total(x); }, -kInf, kShareMost,
                    [=](const double* x, double* g) {
                      const double t = total(x), share = fibre(x) / t;
                      for (int j = 0; j < 4; ++j) g[j] = (kFibre[j] - share) / t;
                    });
  Smooth s("Blend", 4, std::vector<double>(4, batch / 4), std::vector<double>(4, 0.0), std::vector<double>(4, kInf),
           [](const double* x) {
             double v = 0;
             for (int j = 0; j < 4; ++j) v += kCost[j] * x[j];
             return v;
           },
           std::move(rows), 0);
  s.objectiveGradient = [](const double*, double* g) { std::copy(kCost, kCost + 4, g); };
  return s;
}

// The optimum, a linear program once the share row is multiplied by B. Against the share, each
// material's fibre exceeds 0.06 by e = (-0.01, 0.01, 0.04, -0.05); the second material costs more
// than the first and carries more fibre, so it is never used. Up to B = 1500 the first and third
// share the batch with the share row binding: -0.01 x1 + 0.04 x3 = 0 and x1 + x3 = B give
// (0.8 B, 0, 0.2 B, 0) at 0.3 B; the prices y = 0.30 of the batch and z = -2 of the share row
// (0.32 = y - 0.01 z, 0.22 = y + 0.04 z) leave reduced costs 0.48 - 0.30 - 0.02 z = 0.20 and
// 0.70 - 0.30 + 0.05 z = 0.30, both positive. Past 1500 the third is held at 300 and the first
// makes up the rest, whose fibre then lies under the share ((B - 300) 0.01 >= 12): (B - 300, 0,
// 300, 0) at 0.32 B - 30, with y = 0.32, z = 0, and the third's reduced cost 0.22 - 0.32 < 0 on
// its upper bound.
struct BlendOptimum {
  double cost, x[4];
};

BlendOptimum BlendOptimumOf(double batch) {
  if (batch <= 5 * kThirdMost) return {0.3 * batch, {0.8 * batch, 0, 0.2 * batch, 0}};
  return {0.32 * batch - 30, {batch - kThirdMost, 0, kThirdMost, 0}};
}

// Batches around the one where the stall began on the road (570 kg), the 1000 kg of the reported
// stall, the corner at 1500 kg where both rows bind, and batches where the bound of the third holds.
constexpr double kBatches[] = {570, 700, 1000, 1200, 1500, 2000, 2500, 5000, 10000};

// GRG on the fake host with exact derivatives (the interpreter's) or forward differences (a
// recalculation's), without automatic scaling.
auto RunGrg(const Smooth& s, bool exact, double precision) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s, exact);
  h.features = exact ? kAnalytic : 0;
  h.doubleOptions[kPrecision] = precision;
  h.doubleOptions[kConvergence] = 1e-4;
  return fakehost::RunEngine(GrgEntries());
}

TEST(GrgDegenerateStep, ABlendWithAShareWrittenAsARatioReachesItsOptimum) {
  // Exact derivatives as the interpreter gives them, and forward differences as a recalculation
  // gives them; default precision and convergence of the add-in, no automatic scaling.
  for (const bool exact : {true, false}) {
    for (double batch : kBatches) {
      SCOPED_TRACE(testing::Message() << (exact ? "exact" : "forward") << " derivatives, batch " << batch);
      const Smooth s = Blend(batch);
      const auto r = RunGrg(s, exact, 1e-6);
      const BlendOptimum best = BlendOptimumOf(batch);
      EXPECT_EQ(r.status, 0);
      ASSERT_EQ(r.point.size(), 4u);
      EXPECT_NEAR(s.objective(r.point.data()), best.cost, 1e-6 * best.cost);
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.point[j], best.x[j], 1e-5 * batch) << "material " << j + 1;
      EXPECT_LE(WorstViolation(s, r.point), 1e-6);
    }
  }
}

}  // namespace
}  // namespace grgtest

namespace grgtest {
namespace {

TEST(GrgDegenerateStep, BealesCyclingLinearProgramFromItsDegenerateVertex) {
  // min -3/4 a + 150 b - 1/50 c + 6 d with 1/4 a - 60 b - 1/25 c + 9 d <= 0,
  // 1/2 a - 90 b - 1/50 c + 3 d <= 0, c <= 1, all >= 0, from the origin where both rows bind: the
  // first steps are truly degenerate and the basis must change in place. The optimum is -1/20 at
  // (1/25, 0, 1, 0): with b = d = 0 and c = 1 the rows ask a <= 4/25 and a <= 1/25. Precision 1e-8:
  // the optimality test's tolerance is sqrt(precision) times the largest objective derivative
  // (150), which at 1e-6 would be 0.15 and pass the origin, whose reduced gradients are about -0.05.
  std::vector<Row> rows;
  rows.emplace_back([](const double* x) { return x[0] / 4 - 60 * x[1] - x[2] / 25 + 9 * x[3]; }, -kInf, 0,
                    [](const double*, double* g) { g[0] = 0.25, g[1] = -60, g[2] = -0.04, g[3] = 9; });
  rows.emplace_back([](const double* x) { return x[0] / 2 - 90 * x[1] - x[2] / 50 + 3 * x[3]; }, -kInf, 0,
                    [](const double*, double* g) { g[0] = 0.5, g[1] = -90, g[2] = -0.02, g[3] = 3; });
  Smooth s("Beale", 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {kInf, kInf, 1, kInf},
           [](const double* x) { return -0.75 * x[0] + 150 * x[1] - x[2] / 50 + 6 * x[3]; }, std::move(rows), -0.05);
  s.objectiveGradient = [](const double*, double* g) { g[0] = -0.75, g[1] = 150, g[2] = -0.02, g[3] = 6; };
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "exact derivatives" : "forward differences");
    const auto r = RunGrg(s, exact, 1e-8);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.point.size(), 4u);
    EXPECT_NEAR(s.objective(r.point.data()), -0.05, 1e-7);
    const double expected[4] = {0.04, 0, 1, 0};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.point[j], expected[j], 1e-6) << "variable " << j + 1;
    EXPECT_LE(WorstViolation(s, r.point), 1e-6);
  }
}

}  // namespace
}  // namespace grgtest
