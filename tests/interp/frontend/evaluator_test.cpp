// The evaluator's entry points on stand-in workbooks: gradients and Hessians against central finite
// differences, intervals against sampled values, dependency classes against the differences they
// imply, the fall-back to finite differences, and the faults an evaluation records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "evaluator_fixture.h"
#include "interp/values/interval_arithmetic.h"

using namespace interp;

namespace frontend_test {
namespace {

const std::vector<std::wstring> kSmoothFormulas = {
    L"=B1^2*B2+EXP(B3)*B1-LN(B2^2+1)",
    L"=SQRT(B1^2+B2^2+1)/(B3^2+1)",
    L"=SUMPRODUCT(B1:B3,B1:B3)*B1",
    L"=(B1-B2)^3+B2*B3/4",
    L"=SUM(B1:B3)^2-B1*B2*B3",
    L"=2*B1+3*B2-B3%",
    L"=POWER(B2,B1)+ABS(B3-5)",
};

TEST_F(Evaluator, GradientsAgreeWithCentralDifferences) {
  Model(kSmoothFormulas);
  for (const auto& x : RandomPoints(6)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kSmoothFormulas.size()); ++f) {
      double value = 0;
      std::vector<double> g;
      ASSERT_TRUE(evaluator->Gradient(f, x, value, g));
      EXPECT_NEAR(value, Value(f, x), 1e-12 * std::max(1.0, std::fabs(value)));
      const auto fd = CentralGradient(f, x);
      for (size_t j = 0; j < x.size(); ++j)
        EXPECT_NEAR(g[j], fd[j], 1e-6 * std::max(1.0, std::fabs(fd[j]))) << "function " << f << " variable " << j;
      EXPECT_TRUE(functions.functions[static_cast<size_t>(f)].automaticDerivatives);
    }
  }
}

TEST_F(Evaluator, ReverseGradientsAgreeWithForwardGradients) {
  Model(kSmoothFormulas);
  Put(L"D1", L"=B3*B3+1");
  functions.functions[0].rightRange = At(L"D1");
  ASSERT_TRUE(Build());
  for (const auto& x : RandomPoints(5)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kSmoothFormulas.size()); ++f) {
      double forward = 0, reverse = 0;
      std::vector<double> gf, gr;
      ASSERT_TRUE(evaluator->Gradient(f, x, forward, gf));
      ASSERT_TRUE(evaluator->ReverseGradient(f, x, reverse, gr)) << "function " << f << " error "
                                                                 << int(context.firstErrorCode);
      EXPECT_NEAR(reverse, forward, 1e-12 * std::max(1.0, std::fabs(forward)));
      for (size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(gr[j], gf[j], 1e-10 * std::max(1.0, std::fabs(gf[j]))) << "function " << f << " variable " << j;
    }
  }
  // The objective through the reverse road of Gradient.
  evaluator->preferReverse = true;
  double value = 0;
  std::vector<double> g;
  ASSERT_TRUE(evaluator->Gradient(0, {1, 2, 3}, value, g));
  EXPECT_TRUE(functions.functions[0].automaticDerivatives);
  const auto fd = CentralGradient(0, {1, 2, 3});
  for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(g[j], fd[j], 1e-6 * std::max(1.0, std::fabs(fd[j])));
}

TEST_F(Evaluator, HessiansAgreeWithDifferencesOfGradients) {
  Model(kSmoothFormulas);
  const double h = 1e-6;
  for (const auto& x : RandomPoints(4)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kSmoothFormulas.size()); ++f) {
      double value = 0;
      std::vector<double> g, hessian;
      ASSERT_TRUE(evaluator->Hessian(f, x, value, g, hessian));
      std::vector<double> gradient;
      double ignored = 0;
      ASSERT_TRUE(evaluator->Gradient(f, x, ignored, gradient));
      for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(g[j], gradient[j], 1e-10 * std::max(1.0, std::fabs(g[j])));
      for (size_t k = 0; k < 3; ++k) {
        std::vector<double> up = x, down = x, gu, gd;
        up[k] += h;
        down[k] -= h;
        ASSERT_TRUE(evaluator->Gradient(f, up, ignored, gu));
        ASSERT_TRUE(evaluator->Gradient(f, down, ignored, gd));
        for (size_t i = 0; i < 3; ++i) {
          const double fd = (gu[i] - gd[i]) / (2 * h);
          EXPECT_NEAR(hessian[i * 3 + k], fd, 1e-5 * std::max(1.0, std::fabs(fd)))
              << "function " << f << " entry " << i << "," << k;
        }
      }
    }
  }
}

TEST_F(Evaluator, ConstraintsSubtractTheirRightHandSide) {
  Model({L"=B1*B2"});
  Put(L"D1", L"=B3^2+1");
  functions.functions[0].rightRange = At(L"D1");
  functions.functions[0].kind = kFunctionLessEqual;
  ASSERT_TRUE(Build());
  const std::vector<double> x = {2, 3, 0.5};
  EXPECT_DOUBLE_EQ(Value(0, x), 6 - 1.25);
  double value = 0;
  std::vector<double> g;
  ASSERT_TRUE(evaluator->Gradient(0, x, value, g));
  EXPECT_DOUBLE_EQ(g[0], 3);
  EXPECT_DOUBLE_EQ(g[1], 2);
  EXPECT_DOUBLE_EQ(g[2], -1);
  // A constant right-hand side.
  functions.functions[0].rightRange = CellRange{};
  functions.functions[0].rightRoot = nullptr;
  functions.functions[0].rightConstant = 4;
  EXPECT_DOUBLE_EQ(Value(0, x), 2);
}

TEST_F(Evaluator, IntervalsEncloseSampledValues) {
  Model(kSmoothFormulas);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (const auto& x : RandomPoints(5)) {
    std::vector<double> lower = x, upper = x;
    for (size_t j = 0; j < x.size(); ++j) upper[j] += 0.5;
    for (int32_t f = 0; f < static_cast<int32_t>(kSmoothFormulas.size()); ++f) {
      Interval range;
      ASSERT_TRUE(evaluator->IntervalValue(f, lower, upper, range)) << "function " << f;
      for (int s = 0; s < 40; ++s) {
        std::vector<double> p(x.size());
        for (size_t j = 0; j < x.size(); ++j) p[j] = s == 0 ? lower[j] : s == 1 ? upper[j] : lower[j] + 0.5 * u(random);
        const double v = Value(f, p);
        EXPECT_LE(range.lower, v) << "function " << f;
        EXPECT_GE(range.upper, v) << "function " << f;
      }
    }
  }
}

TEST_F(Evaluator, IntervalGradientsEnclosePointGradients) {
  // Operators and SUMPRODUCT here; the elementary functions and powers in tape_modes_test.
  const std::vector<std::wstring> formulas = {L"=(B1+B2)*(B3-B1)/(B2*B2+1)", L"=SUMPRODUCT(B1:B3,B1:B3)*B1",
                                              L"=B1*B2*B3+B2/4", L"=2*B1+3*B2-B3%", L"=B1*B1-B3*B2*B2"};
  Model(formulas);
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> u(0, 1);
  for (const auto& x : RandomPoints(4)) {
    std::vector<double> lower = x, upper = x;
    for (size_t j = 0; j < x.size(); ++j) upper[j] += 0.25;
    for (int32_t f = 0; f < static_cast<int32_t>(formulas.size()); ++f) {
      Interval value;
      std::vector<Interval> g;
      ASSERT_TRUE(evaluator->IntervalGradient(f, lower, upper, value, g))
          << "function " << f << " error " << int(context.firstErrorCode);
      for (int s = 0; s < 20; ++s) {
        std::vector<double> p(x.size());
        for (size_t j = 0; j < x.size(); ++j) p[j] = lower[j] + 0.25 * u(random);
        double v = 0;
        std::vector<double> point;
        ASSERT_TRUE(evaluator->Gradient(f, p, v, point));
        EXPECT_TRUE(value.lower <= v && v <= value.upper) << "function " << f;
        for (size_t j = 0; j < x.size(); ++j)
          EXPECT_TRUE(g[j].lower <= point[j] && point[j] <= g[j].upper) << "function " << f << " variable " << j;
      }
    }
  }
}

TEST_F(Evaluator, DependencyAndLinearityClassesAgreeWithEachOtherAndWithDifferences) {
  const std::vector<std::wstring> formulas = {L"=2*B1+B2-7", L"=B1*B2+B3", L"=EXP(B1)+B2^2", L"=B1^3+B3",
                                              L"=5+0*B1", L"=B2", L"=(B1+B3)/4"};
  const std::vector<std::vector<int32_t>> expected = {{1, 1, 0}, {2, 2, 1}, {3, 2, 0}, {3, 0, 1},
                                                      {0, 0, 0}, {0, 1, 0}, {1, 0, 1}};
  Model(formulas);
  for (int32_t f = 0; f < static_cast<int32_t>(formulas.size()); ++f) {
    std::vector<int32_t> classes, linearity;
    ASSERT_TRUE(evaluator->ClassVectorsOf(f, Point(), classes));
    EXPECT_EQ(classes, expected[static_cast<size_t>(f)]) << "function " << f;
    // The linearity tape gives the same classes by its own road.
    ASSERT_TRUE(evaluator->LinearityClassesOf(f, Point(), linearity)) << "error " << int(context.firstErrorCode);
    EXPECT_EQ(linearity, classes) << "function " << f;
    // Class 0: no change; class 1: the same slope at two points; class 2: the same curvature.
    const auto points = RandomPoints(2);
    const auto g0 = CentralGradient(f, points[0]), g1 = CentralGradient(f, points[1]);
    for (size_t j = 0; j < 3; ++j) {
      if (classes[j] == 0) {
        EXPECT_NEAR(g0[j], 0, 1e-8);
      } else if (classes[j] == 1) {
        EXPECT_NEAR(g0[j], g1[j], 1e-6);
      } else {
        EXPECT_GT(std::fabs(g0[j] - g1[j]), 1e-6) << "function " << f << " variable " << j;
      }
    }
  }
}

// Classes by hand, from the rules of each operation: a sum keeps its terms' classes; a product of
// two factors that are at most linear is quadratic in each variable, and smooth in every variable
// once a factor is not linear; a square likewise; other powers, quotients and smooth functions are
// smooth; ABS, ROUND and comparisons are nonsmooth; IF's condition is nonsmooth and switches its
// branches on and off, so a branch's variables are smooth (its coefficient jumps between 1 and 0).
// The diagnosis reads them from the linearity tape; the class vectors must agree.
TEST_F(Evaluator, TheTapeAndTheClassVectorsGiveTheHandClasses) {
  struct Case {
    const wchar_t* formula;
    std::vector<int32_t> classes;  // of B1, B2, B3 (start 1.3, 0.7, -0.4)
  } cases[] = {
      // linear
      {L"=2*B1+B2-7", {1, 1, 0}},
      {L"=(B1+B3)/4", {1, 0, 1}},
      {L"=5+0*B1", {0, 0, 0}},
      {L"=SUMPRODUCT(B1:B3,{1;2;3})", {1, 1, 1}},
      // bilinear and quadratic
      {L"=B1*B2+B3", {2, 2, 1}},
      {L"=2*B1*3*B2", {2, 2, 0}},
      {L"=(B1+B2)^2", {2, 2, 0}},
      {L"=SUMPRODUCT(B1:B3,B1:B3)", {2, 2, 2}},
      // IF on a variable condition
      {L"=IF(B1>0,B2,B3)", {4, 3, 3}},
      {L"=IF(B1>0,B2)", {4, 3, 0}},
      {L"=IF(B2>B3,B2*B3,2*B3)", {0, 4, 4}},
      // products of three factors
      {L"=B1*B2*B3", {3, 3, 3}},
      {L"=B1*B1*B2", {3, 3, 0}},
      {L"=PRODUCT(B1:B3)", {3, 3, 3}},
      {L"=(B1*B2+B3)^2", {3, 3, 3}},
      {L"=ABS(B1)*B2", {4, 3, 0}},
      // division
      {L"=B1/B2", {3, 3, 0}},
      {L"=B1/2+B3", {1, 0, 1}},
      {L"=1/B1", {3, 0, 0}},
      {L"=B1*B2/B3", {3, 3, 3}},
      // powers
      {L"=B1^2", {2, 0, 0}},
      {L"=B1^3", {3, 0, 0}},
      {L"=2^B1", {3, 0, 0}},
      {L"=B1^B2", {3, 3, 0}},
      {L"=POWER(B1,2)*B2", {3, 3, 0}},
      {L"=EXP(B1)^2", {3, 0, 0}},
      // functions of one variable
      {L"=EXP(B1)+B2", {3, 1, 0}},
      {L"=LN(B1)*LN(B2)", {3, 3, 0}},
      {L"=SQRT(B1)*B2", {3, 3, 0}},
      {L"=ROUND(B1,0)+B2", {4, 1, 0}},
      {L"=ABS(B1*B2)", {4, 4, 0}},
      // an argument the result does not use
      {L"=CHOOSE(2,B1*B1,B2)", {0, 1, 0}},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Model(formulas);
  context.nonsmoothComparisonsAllowed = 0;  // as the diagnosis reads them
  for (int32_t f = 0; f < static_cast<int32_t>(formulas.size()); ++f) {
    const std::string name(formulas[static_cast<size_t>(f)].begin(), formulas[static_cast<size_t>(f)].end());
    ASSERT_TRUE(functions.functions[static_cast<size_t>(f)].tapeAllowed) << name;
    std::vector<int32_t> tape, vectors, chosen;
    ASSERT_TRUE(evaluator->LinearityClassesOf(f, Point(), tape)) << name << " error " << int(context.firstErrorCode);
    ASSERT_TRUE(evaluator->ClassVectorsOf(f, Point(), vectors)) << name;
    ASSERT_TRUE(evaluator->DependencyClassesOf(f, Point(), chosen)) << name;
    EXPECT_EQ(tape, cases[f].classes) << name;
    EXPECT_EQ(vectors, cases[f].classes) << name;
    EXPECT_EQ(chosen, cases[f].classes) << name;
  }
}

// A catalogue that refuses ABS in the gradient mode, as a function without derivatives would.
class NoGradientAbs : public LibraryCatalogue {
 public:
  using LibraryCatalogue::LibraryCatalogue;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override {
    if (id == 1 && context->mode == kModeGradient) {
      ++refusals;
      RecordError(context, kInterpInvalidOperation, {}, context->currentCell);
      return context->Result().SetError(kSheetErrorValue);
    }
    return LibraryCatalogue::CallWithTrials(id, count, arguments, callSite, context);
  }
  int refusals = 0;
};

TEST_F(Evaluator, AFailedAutomaticDerivativeSwitchesToDifferencesForGood) {
  NoGradientAbs refusing(library);
  Put(L"B1", L"2");
  Put(L"B2", L"3");
  AddVariable(L"B1");
  AddVariable(L"B2");
  Put(L"C1", L"=ABS(B1)*B2");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build(kBridgeParserFlags, &refusing));
  double value = 0;
  std::vector<double> g;
  ASSERT_TRUE(evaluator->Gradient(0, {2, 3}, value, g));
  EXPECT_EQ(value, 6);
  EXPECT_NEAR(g[0], 3, 1e-6);
  EXPECT_NEAR(g[1], 2, 1e-6);
  EXPECT_FALSE(functions.functions[0].automaticDerivatives);
  ASSERT_TRUE(evaluator->Gradient(0, {-1, 4}, value, g));
  EXPECT_NEAR(g[0], -4, 1e-6);
  // ABS is refused in the gradient mode even at plain values, so it cannot be differenced alone:
  // the call and its one plain retry, then never again.
  EXPECT_EQ(refusing.refusals, 2);
  EXPECT_EQ(evaluator->differencedCalls, 0);
  EXPECT_EQ(evaluator->differencedFunctions, 1);
}

// Functions the library has no exact derivative of, mixed with smooth terms in one formula: the
// refused call alone is differenced (the chain rule through the rest of the formula stays exact)
// and the row keeps its automatic derivatives, on the forward and on the reverse road. Hand
// gradients: NORMSDIST' is the normal density; MEDIAN(0.3, 2, -0.5) moves with its middle value.
TEST_F(Evaluator, ARefusedFunctionIsDifferencedAloneInsideItsRow) {
  const double pi = std::acos(-1.0);
  const std::vector<double> x{0.3, 2, -0.5};
  const double cdf = 0.5 * std::erfc(-x[0] / std::sqrt(2.0)), pdf = std::exp(-x[0] * x[0] / 2) / std::sqrt(2 * pi);
  struct Case {
    std::wstring formula;
    double value;
    std::vector<double> gradient;
  };
  const std::vector<Case> cases = {
      {L"=NORMSDIST(B1)*B2+B2^2", cdf * x[1] + x[1] * x[1], {pdf * x[1], cdf + 2 * x[1], 0}},
      {L"=MEDIAN(B1:B3)*B2+B3", x[0] * x[1] + x[2], {x[1], x[0], 1}},
      {L"=EXP(B3)*NORMSDIST(2*B1+B3)", std::exp(x[2]) * 0.5 * std::erfc(-(2 * x[0] + x[2]) / std::sqrt(2.0)), {}},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Model(formulas, x);
  for (bool reverse : {false, true}) {
    evaluator->preferReverse = reverse;
    for (size_t f = 0; f < cases.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "function " << f << (reverse ? " reverse" : " forward"));
      const int64_t before = evaluator->differencedCalls;
      double value = 0;
      std::vector<double> g;
      ASSERT_TRUE(evaluator->Gradient(static_cast<int32_t>(f), x, value, g)) << int(context.firstErrorCode);
      EXPECT_NEAR(value, cases[f].value, 1e-12);
      const std::vector<double> expected =
          cases[f].gradient.empty() ? CentralGradient(static_cast<int32_t>(f), x) : cases[f].gradient;
      for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(g[j], expected[j], 1e-6) << "variable " << j;
      EXPECT_EQ(evaluator->differencedCalls, before + 1);
      EXPECT_TRUE(functions.functions[f].automaticDerivatives);
    }
  }
  EXPECT_EQ(evaluator->differencedFunctions, 0);
}

TEST_F(Evaluator, ForwardDifferences) {
  Put(L"B1", L"1");
  AddVariable(L"B1", 0, 1);
  Put(L"C1", L"=ABS(B1-1)");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build());
  functions.functions[0].automaticDerivatives = false;
  double value = 0;
  std::vector<double> g;
  // At its upper bound the variable is differenced backwards: the slope left of the kink.
  ASSERT_TRUE(evaluator->Gradient(0, {1}, value, g));
  EXPECT_NEAR(g[0], -1, 1e-6);
  ASSERT_TRUE(evaluator->Gradient(0, {0.5}, value, g));
  EXPECT_NEAR(g[0], -1, 1e-6);
  // A zero step fails.
  EXPECT_FALSE(evaluator->Gradient(0, {0.5}, value, g, 0.0));
}

TEST_F(Evaluator, FunctionsWithoutVariablesGetTheirValueAndAnEmptyGradient) {
  Put(L"C1", L"=2^10");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build());
  double value = 0;
  std::vector<double> g{9}, h{9};
  ASSERT_TRUE(evaluator->Gradient(0, {}, value, g));
  EXPECT_EQ(value, 1024);
  EXPECT_TRUE(g.empty());
  value = 0;
  ASSERT_TRUE(evaluator->Hessian(0, {}, value, g, h));
  EXPECT_EQ(value, 1024);
  EXPECT_TRUE(h.empty());
}

TEST_F(Evaluator, ErrorValuesAndOverflow) {
  Model({L"=B1:B3*2", L"=B1/(B2-B2)", L"=B1*1E+300*1E+300", L"=SQRT(B3)"});
  double value = 0;
  // Implicit intersection takes the formula's row.
  ASSERT_TRUE(evaluator->EvalReal(0, {1, 2, 3}, value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(evaluator->EvalReal(1, Point(), value));
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
  // A real product that overflows is the spreadsheet's #NUM!; in the gradient mode the value
  // overflows to infinity (error 26).
  EXPECT_FALSE(evaluator->EvalReal(2, Point(), value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(functions.functions[2].leftRoot->value.real(), kErrorNum);
  std::vector<double> g;
  EXPECT_FALSE(evaluator->Gradient(1, Point(), value, g));
  EXPECT_TRUE(std::isnan(value));
  EXPECT_TRUE(functions.functions[1].automaticDerivatives);
  EXPECT_FALSE(evaluator->Gradient(2, Point(), value, g));
  EXPECT_EQ(context.firstErrorCode, kInterpFloatOverflow);
  EXPECT_FALSE(evaluator->EvalReal(3, {1.3, 0.7, -0.4}, value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
}

TEST_F(Evaluator, ImplicitIntersectionWithoutACellIsValueError) {
  Model({L"=B1"});
  functions.functions[0].rightText = L"=B1:B3*2";
  ASSERT_TRUE(Build());
  double value = 0;
  EXPECT_FALSE(evaluator->EvalReal(0, Point(), value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
  const TypedValue& right = functions.functions[0].rightRoot->value;
  EXPECT_EQ(right.kind(), kKindError);
  EXPECT_EQ(right.real(), kErrorValue);
}

TEST_F(Evaluator, ImplicitIntersectionTakesTheCellsRowOnAnySheetThroughChooseAndIndex) {
  for (int r = 1; r <= 3; ++r) Put(L"D" + std::to_wstring(r), std::to_wstring(10 * r), 1);
  const std::wstring data = Sheet(1).name() + L"!";
  // Formulas in C1 to C4: a column of another sheet meets each in its own row; C4 meets none.
  Model({L"=B1*0+" + data + L"D1:D3", L"=B2+CHOOSE(1," + data + L"D1:D3,B1)", L"=INDEX(" + data + L"D1:D3,0)+B3",
         L"=B1+INDEX(" + data + L"D1:D3,0)"});
  EXPECT_EQ(Value(0, {1, 2, 3}), 10);
  EXPECT_EQ(Value(1, {1, 2, 3}), 22);
  EXPECT_EQ(Value(2, {1, 2, 3}), 33);
  double value = 0;
  EXPECT_FALSE(evaluator->EvalReal(3, {1, 2, 3}, value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
}

TEST_F(Evaluator, TheStackHoldsAtMost256Values) {
  std::wstring ones = L"1";
  for (int i = 1; i < 256; ++i) ones += L",1";
  // The spreadsheet itself takes at most 255 arguments; the cells hold the texts as a file would.
  ASSERT_TRUE(Sheet().SetUnparsedFormula(0, 2, L"=SUM(" + ones + L")", sheet::Value()).ok);
  ASSERT_TRUE(Sheet().SetUnparsedFormula(1, 2, L"=1+SUM(" + ones + L")", sheet::Value()).ok);
  Model({});
  AddFunction(At(L"C1"));
  AddFunction(At(L"C2"));
  ASSERT_TRUE(Build(0));  // without folding, which would keep the cells' (unrecalculated) values
  double value = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, Point(), value));
  EXPECT_EQ(value, 256);
  EXPECT_FALSE(evaluator->EvalReal(1, Point(), value));
  EXPECT_EQ(context.firstErrorCode, kInterpStackOverflow);
}

// A catalogue whose ABS answers the pending value for a given number of calls.
class PendingAbs : public LibraryCatalogue {
 public:
  using LibraryCatalogue::LibraryCatalogue;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override {
    if (id == 1 && pending > 0) {
      --pending;
      return context->Result().SetError(kSheetErrorPending);
    }
    return LibraryCatalogue::CallWithTrials(id, count, arguments, callSite, context);
  }
  int pending = 0;
};

TEST_F(Evaluator, APendingValueIsEvaluatedAgainOnce) {
  PendingAbs catalogueWithPending(library);
  Put(L"B1", L"-3");
  AddVariable(L"B1");
  Put(L"C1", L"=ABS(B1)+1");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build(kBridgeParserFlags, &catalogueWithPending));
  catalogueWithPending.pending = 1;
  double value = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, {-3}, value));
  EXPECT_EQ(value, 4);
  EXPECT_EQ(catalogueWithPending.pending, 0);
  // Pending twice: #REF!, never a third evaluation (at the same point only once the cache is cleared).
  catalogueWithPending.pending = 3;
  evaluator->ClearCache();
  EXPECT_FALSE(evaluator->EvalReal(0, {-3}, value));
  EXPECT_EQ(context.firstErrorCode, kInterpErrorValueReturned);
  EXPECT_EQ(functions.functions[0].leftRoot->value.real(), kErrorRef);
  EXPECT_EQ(catalogueWithPending.pending, 1);
}

TEST(BigM, CappedAt1e10) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(BigMFromInterval(Interval{-3, 2}), 8);
  EXPECT_EQ(BigMFromInterval(Interval{0, 0}), 2);
  EXPECT_EQ(BigMFromInterval(Interval{0, 3.4e38}), 1e10);
  EXPECT_EQ(BigMFromInterval(Interval{-inf, inf}), 1e10);
  EXPECT_EQ(BigMFromInterval(Interval{std::nan(""), 1}), 1e10);
  EXPECT_EQ(BigMFromInterval(Interval{-5e9, 0}), 1e10);
  EXPECT_EQ(BigMFromInterval(Interval{-4e9, 0}), 8e9 + 2);
}

TEST(MemoryPlan, CountsBeyond32BitsDoNotWrap) {
  // w = 100,000 variables, 50,000 live values: the forward Hessian needs about 3.7e15 KB.
  const DerivativeMemoryPlan plan = PlanDerivativeMemory(100000, 50000, 3000000);
  const long double bytes = (8.0L * 100000 * 100001 + 72) * 50000;
  EXPECT_EQ(plan.forwardHessian, static_cast<int64_t>((std::floor(bytes / 4096) + 1) * 4));
  EXPECT_GT(plan.forwardHessian, plan.forwardGradient);
  EXPECT_EQ(plan.forwardGradient, static_cast<int64_t>((std::floor((8.0L * 100000 + 80) * 50000 / 4096) + 1) * 4));
  EXPECT_EQ(plan.reverseGradient, static_cast<int64_t>((std::floor((40.0L * 3000000 + 80 * 50000) / 4096) + 1) * 4));
  EXPECT_GT(plan.reverseHessian, 0);
  // Small counts: one page for nothing.
  EXPECT_EQ(PlanDerivativeMemory(0, 0, 0).forwardGradient, 4);
}

TEST_F(Evaluator, RunsAreReproducible) {
  Model({L"=B1"});
  FormulaEvaluator other(&context, parser.get(), &functions, &variables);
  EXPECT_EQ(evaluator->random()(), other.random()());
}

}  // namespace
}  // namespace frontend_test
