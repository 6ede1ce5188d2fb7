// Infeasible models are never reported as solved: every model of the feasibility table (rows that
// miss each other by 1e-3 to 1e3 at right sides from 1 to 1e9) gets GLPK's verdict, with the
// default precision and with the looser precision that users often set, with and without scaling.
#include <cmath>

#include "engine_fixture.h"
#include "feasibility_table.h"

namespace simplex_test {
namespace {

struct Setting {
  const char* name;
  double precision;  // 0: the host's default
  int scaling;
};

class FeasibilityTable : public SimplexEngineTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(FeasibilityTable, AgreesWithGlpkOnEveryModel) {
  const Setting& s = GetParam();
  const auto models = feasibility_table::Load(AMBREL_SIMPLEX_TEST_DIR "/feasibility_table.tsv");
  ASSERT_EQ(models.size(), 700u);
  int infeasible = 0;
  for (const auto& model : models) {
    fakehost::FreshHost();
    std::vector<std::vector<double>> a;
    std::vector<double> rlo, rhi;
    for (const auto& r : model.rows) {
      a.push_back(r.a);
      rlo.push_back(r.lower);
      rhi.push_back(r.upper);
    }
    host().problem = fakehost::MakeProblem(a, rlo, rhi, model.lower, model.upper, model.c, false);
    if (s.precision > 0) host().doubleOptions[0] = s.precision;
    host().intInfo[13] = s.scaling;
    auto r = Run();
    if (!model.feasible) {
      ++infeasible;
      EXPECT_EQ(r.status, 5) << model.name;
      continue;
    }
    ASSERT_EQ(r.status, 0) << model.name;
    EXPECT_NEAR(r.objective, model.objective, 1e-9 * (1 + std::fabs(model.objective))) << model.name;
  }
  EXPECT_EQ(infeasible, 350);
}

INSTANTIATE_TEST_SUITE_P(Precisions, FeasibilityTable,
                         ::testing::Values(Setting{"default", 0, 0}, Setting{"loose", 1e-6, 0},
                                           Setting{"loose_scaled", 1e-6, 1}, Setting{"tight_scaled", 1e-9, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The case users met: x = 1e8 and x <= 1e8 - 50 under a precision of 1e-6 were reported solved
// at x = 1e8, since the miss was small beside the starting infeasibility.
TEST_F(SimplexEngineTest, LargeRightSidesDoNotHideAMiss) {
  host().problem = fakehost::MakeProblem({{1}, {1}}, {1e8, -kInf}, {1e8, 1e8 - 50}, {0}, {kInf}, {1}, false);
  host().doubleOptions[0] = 1e-6;
  auto r = Run();
  EXPECT_EQ(r.status, 5);
  ASSERT_EQ(host().reports.size(), 1u);
  EXPECT_EQ(host().reports[0].code2, 5);
}

}  // namespace
}  // namespace simplex_test
