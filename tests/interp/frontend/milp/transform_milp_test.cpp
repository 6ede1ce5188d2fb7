// Nonsmooth models through the transformation to a mixed-integer linear model, solved by the
// simplex engine: the transformed rows are read off the interpreter (values and exact gradients,
// checked to be linear), every choice of the binaries is one LP solved through the fake engine host,
// and the best optimum must equal the optimum GLPK finds for a hand-written formulation of the same
// model (transform_glpk_optima.h, from make_transform_glpk.py). At the optimum the spreadsheet's own
// recalculation of the model's cells gives that objective and keeps every constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engines/host/fake_host_client.h"
#include "engines/simplex/simplex_engine.h"
#include "frontend_fixture.h"
#include "interp/frontend/nonsmooth_transform.h"
#include "milp/transform_glpk_optima.h"

using namespace interp;

namespace frontend_test {
namespace {

constexpr double kEngineInfinity = 1e30;

struct Decision {
  std::wstring address;
  double lower, upper;
  int32_t type;
};
struct Row {
  std::wstring address, formula;
  int32_t kind;
  double right;
};
struct MilpCase {
  const char* name;  // the GLPK optimum's name
  std::vector<Decision> variables;
  std::wstring objective;  // in D1
  bool maximise;
  std::vector<Row> rows;
};

const std::vector<MilpCase>& Cases() {
  constexpr int32_t C = kVariableContinuous, B = kVariableBinary;
  static const std::vector<MilpCase> cases = {
      // The least absolute deviations line through (0,1), (1,3), (2,2), (3,5).
      {"absolute_deviations", {{L"A1", -10, 10, C}, {L"A2", -10, 10, C}},
       L"=ABS(1-A1-0*A2)+ABS(3-A1-1*A2)+ABS(2-A1-2*A2)+ABS(5-A1-3*A2)", false, {}},
      {"minimax", {{L"A1", -5, 5, C}, {L"A2", -5, 5, C}}, L"=MAX(A1+A2-4,2*A1-A2,3-A1)", false, {}},
      {"if_on_a_binary", {{L"A1", 0, 5, C}, {L"A2", 0, 5, C}, {L"B1", 0, 1, B}}, L"=IF(B1,3*A1+1,2*A2+4)", true,
       {{L"E1", L"=A1+A2", kFunctionLessEqual, 4}}},
      {"and_or_of_binaries", {{L"B1", 0, 1, B}, {L"B2", 0, 1, B}, {L"B3", 0, 1, B}},
       L"=5*AND(B1,B2)+3*OR(B2,B3)-2*B1-2*B2-B3", true, {}},
      {"comparison_reward", {{L"A1", 0, 5, C}}, L"=10*(A1>=2)-A1", true, {}},
  };
  return cases;
}

double OptimumOf(const char* name) {
  for (const GlpkOptimum& o : kGlpkOptima)
    if (std::strcmp(o.name, name) == 0) return o.objective;
  ADD_FAILURE() << "no GLPK optimum for " << name;
  return NAN;
}

class TransformMilp : public FrontendFixture, public ::testing::WithParamInterface<MilpCase> {
 protected:
  // The linear form of function i: g(x) = constant + gradient . x, checked at random points.
  void Linear(int32_t i, double& constant, std::vector<double>& gradient) {
    const std::vector<double> zero(static_cast<size_t>(variables.count()), 0.0);
    ASSERT_TRUE(evaluator->Gradient(i, zero, constant, gradient)) << "row " << i;
    ASSERT_EQ(gradient.size(), zero.size());
    std::mt19937_64 random(i + 1);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int t = 0; t < 3; ++t) {
      std::vector<double> x(zero.size());
      double expected = constant;
      for (size_t j = 0; j < x.size(); ++j) {
        x[j] = u(random);
        expected += gradient[j] * x[j];
      }
      double value = 0;
      ASSERT_TRUE(evaluator->EvalReal(i, x, value));
      ASSERT_NEAR(value, expected, 1e-6 * (1 + std::abs(expected))) << "row " << i << " is not linear";
    }
  }
};

TEST_P(TransformMilp, TheSimplexEngineReachesGlpksOptimum) {
  const MilpCase& c = GetParam();
  for (const Decision& v : c.variables) {
    Put(v.address, L"0");
    AddVariable(v.address, v.lower, v.upper);
    variables[variables.count()].type = v.type;
  }
  const int32_t own = variables.count();
  Put(L"D1", c.objective);
  AddFunction(At(L"D1"));
  for (const Row& r : c.rows) {
    Put(r.address, r.formula);
    AddFunction(At(r.address), r.kind);
    functions.functions.back().rightConstant = r.right;
  }
  parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
  BigMTransform* transform = nullptr;
  parser->makeNonsmoothTransform = [&] {
    auto t = std::make_unique<BigMTransform>(&context);
    transform = t.get();
    return t;
  };
  ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, kBridgeParserFlags | kParserNonsmoothTransform));
  ASSERT_TRUE(parser->ParseAll()) << "error " << int(context.firstErrorCode);
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  ASSERT_TRUE(transform->SizeBigM(*evaluator));
  ASSERT_GT(variables.count(), own);

  // The LP: the objective (function 0) and every other function as a row.
  const int32_t n = variables.count();
  double objectiveConstant = 0;
  std::vector<double> cost;
  Linear(0, objectiveConstant, cost);
  std::vector<std::vector<double>> a;
  std::vector<double> rowLower, rowUpper;
  for (int32_t i = 1; i < static_cast<int32_t>(functions.functions.size()); ++i) {
    double g0 = 0;
    std::vector<double> gradient;
    Linear(i, g0, gradient);
    a.push_back(gradient);
    const int32_t kind = functions.functions[static_cast<size_t>(i)].kind;
    rowLower.push_back(kind == kFunctionLessEqual ? -kEngineInfinity : -g0);
    rowUpper.push_back(kind == kFunctionGreaterEqual ? kEngineInfinity : -g0);
  }
  std::vector<int32_t> binaries;
  std::vector<double> lower, upper;
  for (int32_t j = 1; j <= n; ++j) {
    lower.push_back(std::max(variables[j].lower, -kEngineInfinity));
    upper.push_back(std::min(variables[j].upper, kEngineInfinity));
    if (variables[j].type == kVariableBinary) binaries.push_back(j - 1);
  }
  ASSERT_LE(binaries.size(), 10u);

  // Every choice of the binaries: the best LP optimum is the model's optimum.
  bool found = false;
  double best = 0;
  std::vector<double> bestPoint;
  for (uint32_t mask = 0; mask < (1u << binaries.size()); ++mask) {
    std::vector<double> lo = lower, hi = upper;
    for (size_t k = 0; k < binaries.size(); ++k) lo[static_cast<size_t>(binaries[k])] = hi[static_cast<size_t>(binaries[k])] = (mask >> k) & 1u;
    fakehost::State& host = fakehost::FreshHost();
    host.problem = fakehost::MakeProblem(a, rowLower, rowUpper, lo, hi, cost, c.maximise);
    const fakehost::RunResult r = fakehost::RunEngine({&SimplexLoad, &SimplexSetup, &SimplexSolve, &SimplexFinish,
                                                       &BuiltinEngineFree});
    if (r.status != 0 || r.point.size() != static_cast<size_t>(n)) continue;
    double value = objectiveConstant;
    for (int32_t j = 0; j < n; ++j) value += cost[static_cast<size_t>(j)] * r.point[static_cast<size_t>(j)];
    if (!found || (c.maximise ? value > best : value < best)) {
      found = true;
      best = value;
      bestPoint = r.point;
    }
  }
  ASSERT_TRUE(found);
  EXPECT_NEAR(best, OptimumOf(c.name), 1e-6 * (1 + std::abs(best)));

  // The spreadsheet at the optimum: the objective cell shows the optimum, the rows hold.
  ASSERT_EQ(bestPoint.size(), static_cast<size_t>(n));
  std::vector<double> x(bestPoint.begin(), bestPoint.end());
  for (int32_t j = 1; j <= own; ++j) {
    const CellRef& cell = variables[j].cell;
    wchar_t text[64];
    std::swprintf(text, 64, L"%.17g", bestPoint[static_cast<size_t>(j - 1)]);
    ASSERT_TRUE(Sheet().SetFormula(cell.row - 1, cell.column - 1, text).ok);
  }
  EXPECT_NEAR(Sheet().GetValue(0, 3).number(), best, 1e-6 * (1 + std::abs(best)));
  for (const Row& r : c.rows) {
    const auto area = app.ResolveReference(r.address, &Sheet())->front().area;
    const double value = Sheet().GetValue(area.row1, area.col1).number();
    if (r.kind == kFunctionLessEqual) {
      EXPECT_LE(value, r.right + 1e-7);
    } else if (r.kind == kFunctionGreaterEqual) {
      EXPECT_GE(value, r.right - 1e-7);
    }
  }
  // The rewritten objective cell at the full point equals the spreadsheet's value: every added
  // variable holds what its construct computes.
  const TypedValue* cell = evaluator->EvaluateCell(0, x);
  ASSERT_NE(cell, nullptr);
  EXPECT_NEAR(cell->real(), Sheet().GetValue(0, 3).number(), 1e-6 * (1 + std::abs(best)));
}

INSTANTIATE_TEST_SUITE_P(Models, TransformMilp, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frontend_test
