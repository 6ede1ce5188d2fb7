// The convexity analyser: classes of functions of known curvature over their bounds, each checked
// by a second method (the eigenvalues of second differences at sampled points), and the box
// preparation: infeasibility proven only where no point can satisfy a row, never for a model with
// a known feasible point, whose point stays in the narrowed box.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "interp/frontend/convexity_analyzer.h"

using namespace interp;

namespace frontend_test {
namespace {

class Convexity : public FrontendFixture {
 protected:
  // Variables B1, B2 in [lo, hi]; the formulas go to column C, each a function of the given kind.
  bool Make(const std::vector<std::wstring>& formulas, double lo, double hi,
            const std::vector<int32_t>& kinds = {}, const std::vector<double>& rights = {}) {
    Put(L"B1", L"0");
    Put(L"B2", L"0");
    AddVariable(L"B1", lo, hi);
    AddVariable(L"B2", lo, hi);
    for (size_t i = 0; i < formulas.size(); ++i) {
      Put(L"C" + std::to_wstring(i + 1), formulas[i]);
      AddFunction(At(L"C" + std::to_wstring(i + 1)), i < kinds.size() ? kinds[i] : kFunctionObjective);
      if (i < rights.size()) functions.functions.back().rightConstant = rights[i];
    }
    if (!Build()) return false;
    analyzer = std::make_unique<ConvexityAnalyzer>(&context, evaluator.get(), &functions, &variables, 9);
    return true;
  }
  // The extreme eigenvalues of the 2 x 2 matrix of central second differences at x.
  std::pair<double, double> Eigenvalues(int32_t f, std::vector<double> x) {
    const double h = 1e-4;
    auto at = [&](double dx, double dy) {
      std::vector<double> y{x[0] + dx, x[1] + dy};
      double v = 0;
      EXPECT_TRUE(evaluator->EvalReal(f, y, v));
      return v;
    };
    const double f0 = at(0, 0);
    const double a = (at(h, 0) - 2 * f0 + at(-h, 0)) / (h * h);
    const double d = (at(0, h) - 2 * f0 + at(0, -h)) / (h * h);
    const double b = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
    const double mean = 0.5 * (a + d), radius = std::sqrt(0.25 * (a - d) * (a - d) + b * b);
    return {mean - radius, mean + radius};
  }
  std::unique_ptr<ConvexityAnalyzer> analyzer;
};

struct CurvatureCase {
  const wchar_t* formula;
  double lo, hi;
  std::set<int32_t> allowed;  // the classes the analyser may prove here
};

class Curvature : public Convexity, public ::testing::WithParamInterface<CurvatureCase> {};

TEST_P(Curvature, TheClassIsProvenAndAgreesWithSampledEigenvalues) {
  const CurvatureCase& c = GetParam();
  ASSERT_TRUE(Make({c.formula}, c.lo, c.hi)) << "error " << int(context.firstErrorCode);
  int32_t cls = -1;
  ASSERT_TRUE(analyzer->TestFunction(0, cls)) << "error " << int(context.firstErrorCode);
  EXPECT_TRUE(c.allowed.count(cls)) << "class " << cls;
  // The second method: no sampled Hessian contradicts the class.
  std::mt19937_64 random(120);
  const double margin = 1e-3 * (c.hi - c.lo);
  std::uniform_real_distribution<double> u(c.lo + margin, c.hi - margin);
  for (int t = 0; t < 40; ++t) {
    const auto [low, high] = Eigenvalues(0, {u(random), u(random)});
    const double tol = 1e-3 * (1 + std::abs(low) + std::abs(high));
    if (cls == kCurvatureConvex || cls == SignClass::kNonNegative) {
      EXPECT_GE(low, -tol);
    }
    if (cls == kCurvatureConcave || cls == SignClass::kNonPositive) {
      EXPECT_LE(high, tol);
    }
    if (cls == kCurvatureLinear) {
      EXPECT_TRUE(std::abs(low) <= tol && std::abs(high) <= tol);
    }
    if (cls == kCurvatureNeither) {
      EXPECT_TRUE(low < 0 && high > 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Known, Curvature,
    ::testing::Values(CurvatureCase{L"=B1^2+B2^2", -2, 2, {kCurvatureConvex}},
                      CurvatureCase{L"=(B1-1)^2+3*(B1+B2)^2", -2, 2, {kCurvatureConvex}},
                      CurvatureCase{L"=-(B1^2)", -2, 2, {kCurvatureConcave}},
                      CurvatureCase{L"=-B1^2", -2, 2, {kCurvatureConvex}},  // the sign binds first: (-B1)^2
                      CurvatureCase{L"=B1*B2", -2, 2, {kCurvatureNeither, kCurvatureNotDetermined}},
                      CurvatureCase{L"=B1^3", -1, 1, {kCurvatureNotDetermined}},
                      // Convex, its curvature 6 B1 reaching 0: semidefinite (class 3) by propagation.
                      CurvatureCase{L"=B1^3+B2", 0, 1, {kCurvatureConvex, SignClass::kNonNegative}},
                      CurvatureCase{L"=EXP(B1)+EXP(B2)", -1, 1, {kCurvatureConvex}},
                      CurvatureCase{L"=LN(B1)+LN(B2)", 1, 3, {kCurvatureConcave}},
                      CurvatureCase{L"=LN(EXP(B1)+EXP(B2))", -1, 1, {kCurvatureConvex, kCurvatureNotDetermined}},
                      CurvatureCase{L"=2*B1-B2+4", -5, 5, {kCurvatureLinear}},
                      // A division by an interval holding 0 proves nothing.
                      CurvatureCase{L"=1/(B1+B2)", -1, 1, {kCurvatureNotDetermined}},
                      // A nonsmooth function has no Hessian that speaks for all of it.
                      CurvatureCase{L"=ABS(B1)+B2^2", -1, 1, {kCurvatureNotDetermined}},
                      CurvatureCase{L"=B1^2-ABS(B1)", -1, 1, {kCurvatureNotDetermined}}));

TEST_F(Convexity, AModelWithoutVariablesIsNotDetermined) {
  Put(L"C1", L"=2^2");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build());
  ConvexityAnalyzer empty(&context, evaluator.get(), &functions, &variables);
  int32_t cls = -1;
  ASSERT_TRUE(empty.TestFunction(0, cls));
  EXPECT_EQ(cls, kCurvatureNotDetermined);
}

TEST_F(Convexity, ARowThatCannotHoldAnywhereInTheBoxProvesInfeasibility) {
  // B1^2 + B2^2 + 1 <= 0 over any box.
  ASSERT_TRUE(Make({L"=B1+B2", L"=B1^2+B2^2+1"}, -3, 3, {kFunctionObjective, kFunctionLessEqual}));
  bool feasible = true, touches = false;
  ASSERT_TRUE(analyzer->PrepareBox(feasible, touches));
  EXPECT_FALSE(feasible);
}

TEST_F(Convexity, TheBoxIsNarrowedAroundTheFeasiblePoints) {
  // B1 + B2 >= 5 over [-3, 3]^2 leaves B1, B2 >= 2.
  ASSERT_TRUE(Make({L"=B1*B2", L"=B1+B2"}, -3, 3, {kFunctionObjective, kFunctionGreaterEqual}, {0, 5}));
  bool feasible = false, touches = false;
  ASSERT_TRUE(analyzer->PrepareBox(feasible, touches));
  EXPECT_TRUE(feasible);
  EXPECT_NEAR(variables[1].lower, 2, 1e-9);
  EXPECT_NEAR(variables[2].lower, 2, 1e-9);
  EXPECT_EQ(variables[1].upper, 3);
  EXPECT_TRUE(touches);
}

TEST_F(Convexity, AnInfeasibleStartPointNeverCutsTheOptimumAway) {
  // Minimise B1 subject to B1 >= 1: the start -3 is infeasible; a cut at its objective value
  // (B1 <= -3) would leave nothing. The optimum B1 = 1 must stay in the box.
  ASSERT_TRUE(Make({L"=B1", L"=B1"}, -3, 3, {kFunctionObjective, kFunctionGreaterEqual}, {0, 1}));
  bool feasible = false, touches = false;
  const std::vector<double> start{-3, 0};
  ASSERT_TRUE(analyzer->PrepareBox(feasible, touches, 1, &start));
  EXPECT_TRUE(feasible);
  EXPECT_LE(variables[1].lower, 1);
  EXPECT_GE(variables[1].upper, 1);
}

TEST_F(Convexity, AFeasibleStartPointCutsTheBoxToNoWorsePoints) {
  // Minimise B1 + B2 with B2 >= 1 from the feasible start (0, 1): B2 >= 1, then the cut
  // B1 + B2 <= 1 leaves B1 <= 0.
  ASSERT_TRUE(Make({L"=B1+B2", L"=B2"}, -3, 3, {kFunctionObjective, kFunctionGreaterEqual}, {0, 1}));
  bool feasible = false, touches = false;
  const std::vector<double> start{0, 1};
  ASSERT_TRUE(analyzer->PrepareBox(feasible, touches, 1, &start));
  EXPECT_TRUE(feasible);
  EXPECT_NEAR(variables[2].lower, 1, 1e-9);
  EXPECT_LE(variables[1].upper, 1e-9);
  EXPECT_EQ(variables[1].lower, -3);
}

class KnownPoint : public Convexity, public ::testing::WithParamInterface<int> {};

TEST_P(KnownPoint, NoModelWithAKnownFeasiblePointIsReportedInfeasible) {
  // A random quadratic row built to hold at a random point (x0, y0): the box must keep the point.
  const int t = GetParam();
  std::mt19937_64 random(4 + t);
  std::uniform_real_distribution<double> u(-2, 2);
  const double x0 = u(random), y0 = u(random), a = u(random), b = u(random), c = u(random);
  const double q = a * x0 * x0 + b * x0 * y0 + c * y0 * y0 + x0 - y0;
  const std::wstring row = L"=" + std::to_wstring(a) + L"*B1^2+" + std::to_wstring(b) + L"*B1*B2+" +
                           std::to_wstring(c) + L"*B2^2+B1-B2";
  const bool less = t % 2 != 0;
  ASSERT_TRUE(Make({L"=B1+B2", row}, -3, 3, {kFunctionObjective, less ? kFunctionLessEqual : kFunctionGreaterEqual},
                   {0, q + (less ? 1e-5 : -1e-5)}));
  bool feasible = false, touches = false;
  const std::vector<double> start{x0, y0};
  // With the start given, the objective's cut is made there; without, at a drawn feasible point,
  // which may leave the known point out of the box (but never make the model infeasible).
  const int32_t sense = t % 4 == 0 ? 1 : t % 4 == 1 ? -1 : 0;
  ASSERT_TRUE(analyzer->PrepareBox(feasible, touches, sense, t % 4 == 0 ? &start : nullptr));
  EXPECT_TRUE(feasible);
  if (t % 4 == 1) return;
  EXPECT_LE(variables[1].lower, x0 + 1e-9);
  EXPECT_GE(variables[1].upper, x0 - 1e-9);
  EXPECT_LE(variables[2].lower, y0 + 1e-9);
  EXPECT_GE(variables[2].upper, y0 - 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rows, KnownPoint, ::testing::Range(0, 8));

}  // namespace
}  // namespace frontend_test
