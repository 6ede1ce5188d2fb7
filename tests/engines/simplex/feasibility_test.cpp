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

// Verdicts on models spread over many decades, each worked out by hand, with and without the
// scaling option and with the structure callback and with differences: the answer must be the
// model's, never an unbounded or infeasible one that the tolerances made up.
struct WideCase {
  const char* name;
  std::vector<std::vector<double>> a;
  std::vector<double> rowLower, rowUpper, c;
  int status;
  double objective;  // for status 0
};

TEST_F(SimplexEngineTest, WideModelsGetTheirOwnVerdict) {
  const WideCase cases[] = {
      // min -x, 1e-6 x <= 1e-3: x = 1000.
      {"lone tiny row", {{1e-6}}, {-kInf}, {1e-3}, {-1}, 0, -1000},
      // min -x - 1e6 y, 1e-6 x <= 1e-3, 1e7 x + 1e-6 y <= 1e10 + 1e-4, y <= 1e-2: x = 1000, y = 0.01.
      {"money and volume", {{1e-6, 0}, {1e7, 1e-6}, {0, 1}}, {-kInf, -kInf, -kInf}, {1e-3, 1e10 + 1e-4, 1e-2},
       {-1, -1e6}, 0, -11000},
      // min -x - y, 1e-8 x - 1e-8 y <= 1e-3, 1e9 x - 2e9 y <= 5e8: x = y = t grows without limit.
      {"ray through tiny rows", {{1e-8, -1e-8}, {1e9, -2e9}}, {-kInf, -kInf}, {1e-3, 5e8}, {-1, -1}, 4, 0},
      // min x, 1e9 x + 1e9 y <= 1e-3 and 1e-8 x >= 1e-9 (x >= 0.1): 1e8 > 1e-3.
      {"tiny beside huge", {{1e9, 1e9}, {1e-8, 0}}, {-kInf, 1e-9}, {1e-3, kInf}, {1, 1}, 5, 0},
      // max 1e-8 x, 1e9 x - 1e9 y <= 1, 1e-7 y >= 1e-5: x = y + 1e-9 grows without limit.
      {"tiny cost on a huge column", {{1e9, -1e9}, {0, 1e-7}}, {-kInf, 1e-5}, {1, kInf}, {-1e-8, 0}, 4, 0},
  };
  for (const WideCase& w : cases)
    for (int scaling : {0, 1})
      for (bool structure : {true, false}) {
        SCOPED_TRACE(testing::Message() << w.name << " scaling " << scaling << " structure " << structure);
        fakehost::FreshHost();
        const size_t n = w.c.size();
        host().problem = fakehost::MakeProblem(w.a, w.rowLower, w.rowUpper, std::vector<double>(n, 0.0),
                                               std::vector<double>(n, kInf), w.c, false);
        host().intInfo[13] = scaling;
        host().offerStructure = structure;
        auto r = Run();
        EXPECT_EQ(r.status, w.status);
        if (w.status == 0 && r.status == 0) {
          EXPECT_NEAR(r.objective, w.objective, 1e-9 * std::fabs(w.objective));
        }
      }
}

}  // namespace
}  // namespace simplex_test
