// Textbook linear programs with hand-checked optima: each case is solved with the structure
// callback and by differencing, with and without scaling.
#include <cmath>

#include "engine_fixture.h"

namespace simplex_test {
namespace {

struct LpCase {
  const char* name;
  fakehost::Problem problem;
  int status;
  double objective;            // checked for status 0
  std::vector<double> point;   // checked for status 0 when given
};

fakehost::Problem P(std::vector<std::vector<double>> a, std::vector<double> rlo, std::vector<double> rhi,
                    std::vector<double> lo, std::vector<double> hi, std::vector<double> c, bool max) {
  return fakehost::MakeProblem(std::move(a), std::move(rlo), std::move(rhi), std::move(lo), std::move(hi),
                               std::move(c), max);
}

std::vector<LpCase> Cases() {
  std::vector<LpCase> cases;
  // Product mix: max 3x + 5y, x <= 4, 2y <= 12, 3x + 2y <= 18: (2, 6), 36.
  cases.push_back({"product_mix", P({{1, 0}, {0, 2}, {3, 2}}, {-kInf, -kInf, -kInf}, {4, 12, 18}, {0, 0},
                                    {kInf, kInf}, {3, 5}, true), 0, 36, {2, 6}});
  // Diet: min 0.6x + 0.35y, 5x + 7y >= 8, 4x + 2y >= 15, 2x + y >= 3: x = 3.75, y = 0, 2.25.
  cases.push_back({"diet", P({{5, 7}, {4, 2}, {2, 1}}, {8, 15, 3}, {kInf, kInf, kInf}, {0, 0}, {kInf, kInf},
                             {0.6, 0.35}, false), 0, 2.25, {3.75, 0}});
  // Transportation 2 x 3: supplies 20, 30 (<=), demands 10, 25, 15 (=); costs 8 6 10 / 9 12 13.
  cases.push_back({"transportation",
                   P({{1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, {1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1}},
                     {-kInf, -kInf, 10, 25, 15}, {20, 30, 10, 25, 15}, std::vector<double>(6, 0),
                     std::vector<double>(6, kInf), {8, 6, 10, 9, 12, 13}, false),
                   0, 8 * 0 + 6 * 20 + 9 * 10 + 12 * 5 + 13 * 15, {}});
  // Blending with equality: min 2a + 3b, a + b = 10, a <= 6, b >= 2: a = 6, b = 4, 24.
  cases.push_back({"equality_blend", P({{1, 1}}, {10}, {10}, {0, 2}, {6, kInf}, {2, 3}, false), 0, 24, {6, 4}});
  // Degenerate vertex: max x + y, x + y <= 1, x <= 1, y <= 1, x - y <= 1 (three rows tight at (1, 0)).
  cases.push_back({"degenerate", P({{1, 1}, {1, 0}, {0, 1}, {1, -1}}, {-kInf, -kInf, -kInf, -kInf}, {1, 1, 1, 1},
                                   {0, 0}, {kInf, kInf}, {1, 1}, true), 0, 1, {}});
  // Beale's cycling example: min -3/4 a + 20 b - 1/2 c + 6 d, 1/4 a - 8b - c + 9d <= 0,
  // 1/2 a - 12 b - 1/2 c + 3d <= 0, c <= 1. The first two rows tie at ratio 0 from the start, so
  // the ratio test's tie-breaking decides the path. Optimum (1, 0, 1, 0), -5/4: the duals
  // (0, -3/2, -5/4) leave reduced costs (0, 2, 0, 21/2) and give the same objective.
  cases.push_back({"beale_cycling",
                   P({{0.25, -8, -1, 9}, {0.5, -12, -0.5, 3}, {0, 0, 1, 0}}, {-kInf, -kInf, -kInf}, {0, 0, 1},
                     std::vector<double>(4, 0), std::vector<double>(4, kInf), {-0.75, 20, -0.5, 6}, false),
                   0, -1.25, {1, 0, 1, 0}});
  // Unbounded: max x + y, x - y <= 1.
  cases.push_back({"unbounded", P({{1, -1}}, {-kInf}, {1}, {0, 0}, {kInf, kInf}, {1, 1}, true), 4, 0, {}});
  // Infeasible: x + y <= 1, x + y >= 3.
  cases.push_back({"infeasible", P({{1, 1}, {1, 1}}, {-kInf, 3}, {1, kInf}, {0, 0}, {kInf, kInf}, {1, 1}, false), 5,
                   0, {}});
  // Free variable: min x s.t. x >= -5 as a row, x free: -5.
  cases.push_back({"free_variable", P({{1}}, {-5}, {kInf}, {-kInf}, {kInf}, {1}, false), 0, -5, {-5}});
  // Free variable in both directions: min -x + y, x - y = 2 (rows), x, y free, x <= 10 as a row: -2.
  cases.push_back({"free_pair", P({{1, -1}, {1, 0}}, {2, -kInf}, {2, 10}, {-kInf, -kInf}, {kInf, kInf}, {-1, 1},
                                  false), 0, -2, {}});
  // Ranged row: max x + 2y, 2 <= x + y <= 4, x <= 3, y <= 3: (1, 3), 7.
  cases.push_back({"ranged_row", P({{1, 1}}, {2}, {4}, {0, 0}, {3, 3}, {1, 2}, true), 0, 7, {1, 3}});
  // Ranged row active at its lower end: min x + y, 2 <= x + y <= 4: 2.
  cases.push_back({"ranged_row_lower_end", P({{1, 1}}, {2}, {4}, {0, 0}, {3, 3}, {1, 1}, false), 0, 2, {}});
  // Bounds on both sides, negative lower bounds: min x - y, -3 <= x <= 2, -1 <= y <= 4, x + y >= -2.
  cases.push_back({"negative_bounds", P({{1, 1}}, {-2}, {kInf}, {-3, -1}, {2, 4}, {1, -1}, false), 0, -7,
                   {-3, 4}});
  // Free row: a row with both bounds infinite constrains nothing: max x, x <= 5, free row x + y.
  cases.push_back({"free_row", P({{1, 0}, {1, 1}}, {-kInf, -kInf}, {5, kInf}, {0, 0}, {kInf, 1}, {1, 0}, true), 0,
                   5, {}});
  // Fixed variable: min x + y, x + y >= 3, x fixed at 2: y = 1, 3.
  cases.push_back({"fixed_variable", P({{1, 1}}, {3}, {kInf}, {2, 0}, {2, kInf}, {1, 1}, false), 0, 3, {2, 1}});
  // Right-hand side below zero with a '<' row: min x, -x <= -4: 4.
  cases.push_back({"negative_rhs", P({{-1}}, {-kInf}, {-4}, {0}, {kInf}, {1}, false), 0, 4, {4}});
  // Upper bounds flip without any row limiting: max x + y, x + y <= 10, x <= 2, y <= 3: 5.
  cases.push_back({"bound_flips", P({{1, 1}}, {-kInf}, {10}, {0, 0}, {2, 3}, {1, 1}, true), 0, 5, {2, 3}});
  // Equality infeasible against bounds: x + y = 5 with x, y in [0, 1].
  cases.push_back({"equality_infeasible", P({{1, 1}}, {5}, {5}, {0, 0}, {1, 1}, {1, 1}, false), 5, 0, {}});
  return cases;
}

struct Variant {
  const char* name;
  bool structure;
  int scaling;
};

class TextbookLp : public SimplexEngineTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(TextbookLp, ReachesHandCheckedOptimum) {
  for (const LpCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = c.problem;
    h.offerStructure = GetParam().structure;
    h.intInfo[13] = GetParam().scaling;
    auto r = Run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(h.contextMismatches, 0);
    if (c.status != 0) continue;
    EXPECT_NEAR(r.objective * (c.problem.maximise ? -1 : 1), c.objective, 1e-7 * (1 + std::fabs(c.objective)));
    ASSERT_EQ(r.point.size(), static_cast<size_t>(c.problem.n));
    EXPECT_NEAR(ObjectiveAt(r.point), c.objective, 1e-7 * (1 + std::fabs(c.objective)));
    for (size_t j = 0; j < c.point.size(); ++j) EXPECT_NEAR(r.point[j], c.point[j], 1e-7) << "variable " << j;
    // The final point is shown in the cells.
    EXPECT_EQ(h.cells, r.point);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, TextbookLp,
                         ::testing::Values(Variant{"structure", true, 0}, Variant{"differences", false, 0},
                                           Variant{"structure_scaled", true, 1},
                                           Variant{"differences_scaled", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimplexEngineTest, LoadFillsSlotAndInformationRecord) {
  host().problem = fakehost::MakeProblem({{1}}, {-kInf}, {1}, {0}, {kInf}, {1}, true);
  auto r = Run();
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.infoName, "Halvet");
  EXPECT_EQ(r.infoVersion, "70");
  EXPECT_EQ(r.slot.features, 0x4014);
  EXPECT_EQ(r.slot.capabilities, 0x2000022);
  EXPECT_EQ(r.slot.maxVariables, 200);
  EXPECT_EQ(r.slot.maxConstraints, 8192);
  EXPECT_EQ(r.slot.thirdLimit, 400);
  EXPECT_EQ(r.slot.maxIntegers, 200);
  EXPECT_EQ(r.freed, 1);
  EXPECT_EQ(r.finishResult, 1);
}

TEST_F(SimplexEngineTest, ParameterTableHasNineteenRowsThenAnEmptyOne) {
  const EngineParamEntry* t = SimplexParameterTable();
  int rows = 0;
  while (t[rows].names[0] != '\0') ++rows;
  EXPECT_EQ(rows, 19);
  EXPECT_STREQ(t[1].names, "param_itlim");
  EXPECT_STREQ(t[1].names + sizeof("param_itlim"), "Iterations");
  EXPECT_EQ(t[1].maximum, 2147483647.0);
  EXPECT_EQ(t[12].defaultValue, 1e-5);
  EXPECT_EQ(t[16].minimum, -2e30);
  EXPECT_EQ(t[18].defaultValue, 3);
}

TEST_F(SimplexEngineTest, LoadFailsWhenTheHostRefuses) {
  host().reserved25Answer = 0;
  host().problem = fakehost::MakeProblem({{1}}, {-kInf}, {1}, {0}, {kInf}, {1}, true);
  auto r = Run();
  EXPECT_EQ(r.loaded, 0);
  EXPECT_EQ(BuiltinEngineFree(&r.slot), 1);  // nothing allocated: Free still answers 1
}

}  // namespace
}  // namespace simplex_test
