// The once-per-model passes: the counting pass (dependency lists, tape sizes), the memory planning
// that picks the derivative roads, the first evaluation's marks and the big-M pass (hand-worked M).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluator_fixture.h"
#include "interp/values/derivative_state.h"
#include "interp/values/interval_state.h"

using namespace interp;

namespace frontend_test {
namespace {

using Planning = Evaluator;

TEST_F(Planning, TheCountingPassFindsEachFunctionsVariablesAndTapeSize) {
  Model({L"=B1*B3^2", L"=B2", L"=EXP(B3)-B1*B1+B1", L"=7", L"=SUM(B1:B3)"});
  MemoryReport report;
  ASSERT_TRUE(evaluator->PlanMemory(&report)) << int(context.firstErrorCode);
  const std::vector<std::vector<int32_t>> lists = {{1, 3}, {2}, {1, 3}, {}, {1, 2, 3}};
  for (size_t f = 0; f < lists.size(); ++f) EXPECT_EQ(functions.functions[f].dependencies, lists[f]) << f;
  // The third formula records the most operations of one side; the tapes start at that size.
  EXPECT_GE(evaluator->countedTapeSize(), 4);
  EXPECT_EQ(Derivatives(&context).tapeCapacity, evaluator->countedTapeSize());
  EXPECT_GT(Intervals(&context).tapeCapacity, evaluator->countedTapeSize());
  EXPECT_GT(report.available, 1);
  EXPECT_GT(report.forwardHessian, 0);
  EXPECT_EQ(report.trialVectors, 0);
  EXPECT_TRUE(evaluator->switches.planned);
  EXPECT_TRUE(evaluator->switches.forwardGradient);
  // The planned roads give the derivatives the forward ones give.
  const std::vector<double> x = {0.3, -1.2, 0.8};
  for (int32_t f = 0; f < 5; ++f) {
    double v = 0, w = 0;
    std::vector<double> g, h, gf, hf;
    ASSERT_TRUE(evaluator->Hessian(f, x, v, g, h));
    ASSERT_TRUE(evaluator->ForwardHessian(f, x, w, gf, hf));
    for (size_t e = 0; e < h.size(); ++e) EXPECT_NEAR(h[e], hf[e], 1e-12) << f;
    EXPECT_TRUE(functions.functions[static_cast<size_t>(f)].automaticDerivatives);
  }
}

TEST_F(Planning, WhatDoesNotFitInMemoryIsNotTaken) {
  Model({L"=B1*B2*B3"});
  struct Case {
    int64_t available;
    bool gradientByDifferences;
    bool hessian;
  };
  // No memory: no automatic road, the gradient is differenced and the Hessian fails; plenty: both.
  for (const Case& c : {Case{0, true, false}, Case{int64_t{1} << 40, false, true}}) {
    functions.functions[0].automaticDerivatives = true;
    evaluator->availableMemoryOverride = c.available;
    ASSERT_TRUE(evaluator->PlanMemory());
    double v = 0;
    std::vector<double> g, h;
    ASSERT_TRUE(evaluator->Gradient(0, {1, 2, 3}, v, g));
    EXPECT_EQ(functions.functions[0].automaticDerivatives, !c.gradientByDifferences);
    EXPECT_NEAR(g[0], 6, 1e-6);
    EXPECT_EQ(evaluator->Hessian(0, {1, 2, 3}, v, g, h), c.hessian);
    if (c.hessian) {
      EXPECT_DOUBLE_EQ(h[1], 3);
    }
  }
}

TEST_F(Planning, ReverseRoadsAreTakenWhenCheaper) {
  // Thirty variables and one short product: the forward Hessian carries 30 x 31 numbers per live
  // value, the tape a few items of 30 numbers.
  std::wstring formula = L"=B1*B2";
  for (int j = 1; j <= 30; ++j) {
    Put(L"B" + std::to_wstring(j), std::to_wstring(0.1 * j));
    AddVariable(L"B" + std::to_wstring(j));
  }
  for (int j = 3; j <= 30; ++j) formula += L"+B" + std::to_wstring(j);
  Put(L"C1", formula);
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build());
  MemoryReport report;
  evaluator->availableMemoryOverride = int64_t{1} << 40;
  ASSERT_TRUE(evaluator->PlanMemory(&report));
  EXPECT_LT(report.reverseHessian, report.forwardHessian);
  EXPECT_TRUE(evaluator->switches.reverseHessian);
  std::vector<double> x(30);
  for (size_t j = 0; j < 30; ++j) x[j] = 0.1 * static_cast<double>(j + 1);
  double v = 0;
  std::vector<double> g, h;
  ASSERT_TRUE(evaluator->Hessian(0, x, v, g, h));
  EXPECT_DOUBLE_EQ(h[1], 1);
  EXPECT_DOUBLE_EQ(h[30], 1);
  EXPECT_DOUBLE_EQ(h[0], 0);
  EXPECT_DOUBLE_EQ(g[0], x[1]);
}

// A catalogue that takes ABS for a function whose references are made at run time.
class AbsResolvesReferences : public LibraryCatalogue {
 public:
  using LibraryCatalogue::LibraryCatalogue;
  bool IsIndirectOrOffset(int32_t id) const override { return id == 1 || LibraryCatalogue::IsIndirectOrOffset(id); }
};

TEST_F(Planning, TheFirstEvaluationKeepsRunTimeReferencesOffTheTape) {
  AbsResolvesReferences catalogueWithRunTimeReferences(library);
  Model({L"=B1*B2", L"=B1*ABS(B2)"});
  ASSERT_TRUE(Build(kBridgeParserFlags, &catalogueWithRunTimeReferences));
  ASSERT_TRUE(evaluator->FirstEvaluation()) << int(context.firstErrorCode);
  EXPECT_TRUE(functions.functions[0].tapeAllowed);
  EXPECT_FALSE(functions.functions[0].structural);
  EXPECT_FALSE(functions.functions[1].tapeAllowed);
  EXPECT_TRUE(functions.functions[1].structural);
  // With the tape roads planned, that function still gets its Hessian, by the forward road.
  evaluator->switches.reverseHessian = evaluator->switches.forwardHessian = true;
  double v = 0;
  std::vector<double> g, h;
  ASSERT_TRUE(evaluator->Hessian(1, {2, 3, 0}, v, g, h));
  EXPECT_DOUBLE_EQ(h[1], 1);
}

TEST_F(Planning, BigMFromTheFunctionsIntervalWithMarkedVariablesAtZero) {
  Model({L"=3*B1+2*B2", L"=B1*B2+B3", L"=B2-B3"});
  for (int32_t j = 1; j <= 3; ++j) {
    variables[j].lower = 0;
    variables[j].upper = 10;
  }
  variables[2].transformMarker = true;
  functions.functions[0].hasBigM = true;
  functions.functions[1].hasBigM = true;
  // Without a marked variable nothing happens.
  variables[2].transformMarker = false;
  EXPECT_FALSE(evaluator->BigMPass());
  EXPECT_EQ(functions.functions[0].bigM, 0);
  variables[2].transformMarker = true;
  ASSERT_TRUE(evaluator->BigMPass());
  // B2 at [0, 0]: 3 B1 in [0, 30] gives (30 + 1) 2 = 62; B3 in [0, 10] gives 22.
  EXPECT_EQ(functions.functions[0].bigM, 62);
  EXPECT_EQ(functions.functions[1].bigM, 22);
  EXPECT_EQ(functions.functions[2].bigM, 0);
  // B2 must reach every value of both functions: [0, 30], widened by one.
  EXPECT_EQ(variables[2].lower, -1);
  EXPECT_EQ(variables[2].upper, 31);
  EXPECT_EQ(variables[1].upper, 10);
  // An unbounded variable: M capped at 1e10.
  variables[1].upper = 1e30;
  ASSERT_TRUE(evaluator->BigMPass());
  EXPECT_EQ(functions.functions[0].bigM, 1e10);
}

TEST_F(Planning, TheFirstEvaluationRestartsTheRandomFunctionsFromItsSeed) {
  Put(L"D1", L"=RAND()");
  Model({L"=D1+B1"});
  auto draws = [&](int32_t seed) {
    EXPECT_TRUE(evaluator->FirstEvaluation(seed, 1));
    std::vector<double> values(4);
    for (double& v : values) EXPECT_TRUE(evaluator->EvalReal(0, {0, 0, 0}, v));
    return values;
  };
  const std::vector<double> first = draws(5);
  EXPECT_EQ(draws(5), first);
  EXPECT_NE(draws(6), first);
  EXPECT_NE(first[0], first[1]);
}

}  // namespace
}  // namespace frontend_test
