// The statistical functions that compute through the value arithmetic, on the derivative and
// per-trial kinds: gradients and Hessians against central differences of the plain value at random
// points, per-trial vectors against the plain value of each trial, and the per-trial domain checks
// that record error 42.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "formula_harness.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;
using interp_test::Narrow;

class StatisticsKinds : public FormulaHarness {
 public:
  using FormulaHarness::Make;
  TypedValue& Real(double x) { return Make().SetReal(x); }
  TypedValue& Variable(int32_t j, double x) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.SetVariable(j, x, -100, 100));
    return v;
  }
  TypedValue& Column(std::vector<const TypedValue*> cells) {
    TypedValue& r = Make();
    EXPECT_TRUE(r.ResizeRange(static_cast<int32_t>(cells.size()), 1));
    for (size_t i = 0; i < cells.size(); ++i) r.Element(static_cast<int32_t>(i), 0).Assign(*cells[i]);
    return r;
  }
  TypedValue& Trials(const std::vector<double>& values) {
    TrialVector t(&context);
    EXPECT_TRUE(t.Resize(static_cast<int32_t>(values.size()), &context));
    for (size_t i = 0; i < values.size(); ++i) t.at(static_cast<int32_t>(i) + 1) = values[i];
    TypedValue& v = Make();
    EXPECT_TRUE(v.SetTrialVector(t));
    return v;
  }
  const TypedValue& Call(std::wstring_view name, std::vector<const TypedValue*> arguments) {
    FunctionInfo info;
    EXPECT_TRUE(library.Lookup(name, info));
    TypedValue& out = Make();
    library.CallWithTrials(info.id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
    return out;
  }
};

// A formula of three values, each written as a worksheet call.
using Formula =
    std::function<const TypedValue&(StatisticsKinds&, const TypedValue&, const TypedValue&, const TypedValue&)>;

struct Case {
  const char* name;
  Formula f;
};

#define CASE(text, body)                                                                                               \
  Case {                                                                                                               \
    text, [](StatisticsKinds& t, [[maybe_unused]] const TypedValue& x, [[maybe_unused]] const TypedValue& y,       \
             [[maybe_unused]] const TypedValue& z) -> const TypedValue& {                                          \
      return body;                                                                                                     \
    }                                                                                                                  \
  }

std::vector<Case> Cases() {
  return {
      CASE("AVERAGE(x,y,z)", t.Call(L"average", {&x, &y, &z})),
      CASE("VAR(x,y,z)", t.Call(L"var", {&x, &y, &z})),
      CASE("STDEV(x,y,z)", t.Call(L"stdev", {&x, &y, &z})),
      CASE("VARP(x,y,z,2)", t.Call(L"varp", {&x, &y, &z, &t.Real(2)})),
      CASE("STDEVP(x,y,z)", t.Call(L"stdevp", {&x, &y, &z})),
      CASE("STDEVA(x,y,z)", t.Call(L"stdeva", {&x, &y, &z})),
      CASE("DEVSQ(x,y,z)", t.Call(L"devsq", {&x, &y, &z})),
      CASE("AVEDEV(x,y,z)", t.Call(L"avedev", {&x, &y, &z})),
      CASE("GEOMEAN(x,y,z)", t.Call(L"geomean", {&x, &y, &z})),
      CASE("HARMEAN(x,y,z)", t.Call(L"harmean", {&x, &y, &z})),
      CASE("KURT(x,y,z,1.1)", t.Call(L"kurt", {&x, &y, &z, &t.Real(1.1)})),
      CASE("SKEW(x,y,z)", t.Call(L"skew", {&x, &y, &z})),
      CASE("MAX(x,y,z)", t.Call(L"max", {&x, &y, &z})),
      CASE("MIN(x,y,z)", t.Call(L"min", {&x, &y, &z})),
      CASE("CORREL({x;y;z},{1;2;4})",
           t.Call(L"correl", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("SLOPE({x;y;z},{1;2;4})",
           t.Call(L"slope", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("INTERCEPT({1;2;4},{x;y;z})",
           t.Call(L"intercept", {&t.Column({&t.Real(1), &t.Real(2), &t.Real(4)}), &t.Column({&x, &y, &z})})),
      CASE("FORECAST(x,{y;z;1},{1;2;4})",
           t.Call(L"forecast", {&x, &t.Column({&y, &z, &t.Real(1)}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("STEYX({x;y;z;1},{1;2;4;3})",
           t.Call(L"steyx",
                  {&t.Column({&x, &y, &z, &t.Real(1)}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4), &t.Real(3)})})),
      CASE("COVAR({x;y;z},{z;x;y})", t.Call(L"covar", {&t.Column({&x, &y, &z}), &t.Column({&z, &x, &y})})),
      CASE("RSQ({x;y;z},{1;2;4})",
           t.Call(L"rsq", {&t.Column({&x, &y, &z}), &t.Column({&t.Real(1), &t.Real(2), &t.Real(4)})})),
      CASE("EXPONDIST(x,y,TRUE)", t.Call(L"expondist", {&x, &y, &t.Real(1)})),
      CASE("EXPONDIST(x,y,FALSE)", t.Call(L"expondist", {&x, &y, &t.Real(0)})),
      CASE("FISHER(x/10)", t.Call(L"fisher", {&t.Make().Assign(DivValueReal(x, 10))})),
      CASE("FISHERINV(x-y)", t.Call(L"fisherinv", {&t.Make().Assign(SubValueValue(x, y))})),
      CASE("NEGBINOMDIST(3,2,x/4)",
           t.Call(L"negbinomdist", {&t.Real(3), &t.Real(2), &t.Make().Assign(DivValueReal(x, 4))})),
      CASE("POISSON(3,y,FALSE)", t.Call(L"poisson", {&t.Real(3), &y, &t.Real(0)})),
      CASE("POISSON(3,y,TRUE)", t.Call(L"poisson", {&t.Real(3), &y, &t.Real(1)})),
      CASE("WEIBULL(x,y,z,TRUE)", t.Call(L"weibull", {&x, &y, &z, &t.Real(1)})),
      CASE("WEIBULL(x,y,z,FALSE)", t.Call(L"weibull", {&x, &y, &z, &t.Real(0)})),
      CASE("LOGINV(0.3,x,y)", t.Call(L"loginv", {&t.Real(0.3), &x, &y})),
      CASE("STANDARDIZE(x,y,z)", t.Call(L"standardize", {&x, &y, &z})),
  };
}

// Within the relative tolerance, or absolutely near 0.
::testing::AssertionResult Near(double got, double want, double tolerance) {
  if (std::fabs(got - want) <= tolerance * std::max(1.0, std::fabs(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " against " << want;
}

TEST_F(StatisticsKinds, GradientsAndHessiansAgreeWithCentralDifferences) {
  context.derivativeLength = 3;
  std::mt19937_64 random(39);
  std::uniform_real_distribution<double> uniform(0.5, 3.0);
  for (const Case& c : Cases()) {
    for (int point = 0; point < 4; ++point) {
      const double p[3] = {uniform(random), uniform(random), uniform(random)};
      auto at = [&](int32_t mode, const double* q) -> const TypedValue& {
        context.mode = mode;
        TypedValue& out = Make();
        out.Assign(c.f(*this, Variable(1, q[0]), Variable(2, q[1]), Variable(3, q[2])));
        return out;
      };
      auto plain = [&](const double* q) { return at(4, q).real(); };
      const TypedValue& g = at(6, p);
      const TypedValue& h = at(8, p);
      ASSERT_EQ(g.kind(), kKindGradient) << c.name;
      ASSERT_EQ(h.kind(), kKindHessian) << c.name;
      EXPECT_TRUE(Near(g.PayloadAs<GradientValue>().value, plain(p), 1e-13)) << c.name;
      const double step = 1e-5;
      for (int32_t j = 1; j <= 3; ++j) {
        double up[3] = {p[0], p[1], p[2]}, down[3] = {p[0], p[1], p[2]};
        up[j - 1] += step;
        down[j - 1] -= step;
        const double fd = (plain(up) - plain(down)) / (2 * step);
        EXPECT_TRUE(Near(g.PayloadAs<GradientValue>().at(j), fd, 1e-6)) << c.name << " d/dx" << j;
        // Second derivatives: central differences of the gradient.
        const TypedValue& gu = at(6, up);
        const double gup[4] = {0, gu.PayloadAs<GradientValue>().at(1), gu.PayloadAs<GradientValue>().at(2),
                               gu.PayloadAs<GradientValue>().at(3)};
        const TypedValue& gd = at(6, down);
        for (int32_t i = 1; i <= 3; ++i) {
          const double fd2 = (gup[i] - gd.PayloadAs<GradientValue>().at(i)) / (2 * step);
          EXPECT_TRUE(Near(h.PayloadAs<HessianValue>().H(i, j), fd2, 1e-5)) << c.name << " d2/dx" << i << "dx" << j;
        }
      }
    }
  }
  context.mode = 4;
}

TEST_F(StatisticsKinds, PerTrialVectorsGiveEachTrialsPlainValue) {
  const std::vector<double> xs = {0.7, 1.9, 2.6}, ys = {1.2, 0.8, 2.2}, zs = {2.5, 1.1, 0.9};
  context.trialCount = 3;
  for (const Case& c : Cases()) {
    context.mode = 5;
    TypedValue& out = Make();
    out.Assign(c.f(*this, Trials(xs), Trials(ys), Trials(zs)));
    ASSERT_EQ(out.kind(), kKindTrialVector) << c.name;
    const TrialVector& v = out.PayloadAs<TrialVector>();
    ASSERT_EQ(v.count(), 3) << c.name;
    for (int32_t i = 0; i < 3; ++i) {
      context.mode = 4;
      const double want = c.f(*this, Real(xs[i]), Real(ys[i]), Real(zs[i])).real();
      EXPECT_TRUE(Near(v.at(i + 1), want, 1e-13)) << c.name << " trial " << i + 1;
    }
  }
  context.mode = 4;
}

TEST_F(StatisticsKinds, AVanishingPerTrialSpreadRecordsError42) {
  context.trialCount = 3;
  context.mode = 5;
  struct Row {
    const wchar_t* name;
    int32_t arguments;  // 3: the three trial vectors; LOGINV takes (0.3, 1, sd)
    double error;
  } rows[] = {{L"skew", 3, kErrorDiv0},
              {L"kurt", 4, kErrorDiv0},
              {L"loginv", 0, kErrorNum},
              {L"standardize", 0, kErrorNum},
              {L"weibull", -1, kErrorNum}};
  for (const Row& r : rows) {
    ResetFirstError(&context);
    context.errorCount = 0;
    // Trial 2 holds equal values (no spread), a 0 standard deviation, a 0 for WEIBULL's x.
    TypedValue& a = Trials({1, 2, 3});
    TypedValue& b = Trials({2, 2, 5});
    TypedValue& c = Trials({4, 2, 1});
    TypedValue& sd = Trials({1, 0, 2});
    const TypedValue* out = nullptr;
    if (r.arguments == 3)
      out = &Call(r.name, {&a, &b, &c});
    else if (r.arguments == 4)
      out = &Call(r.name, {&a, &b, &c, &Trials({3, 2, 0})});
    else if (r.arguments == 0)
      out = &Call(r.name, {r.name[0] == L'l' ? &Real(0.3) : &a, &Real(1), &sd});
    else
      out = &Call(r.name, {&Trials({1, 0, 2}), &Real(2), &Real(1), &Real(1)});
    EXPECT_EQ(out->kind(), kKindError) << Narrow(r.name);
    EXPECT_EQ(out->real(), r.error) << Narrow(r.name);
    EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector) << Narrow(r.name);
  }
  context.mode = 4;
}

TEST_F(StatisticsKinds, DependencyClassesOfTheStructurePass) {
  // Two decision variables x and y in the dependency pass: the class each function gives them.
  context.mode = 16;
  context.derivativeLength = 2;
  struct Row {
    const wchar_t* name;
    std::vector<int> arguments;  // 1 x, 2 y, 0 the number 0.5
    int x, y;                    // the classes of x and y (0: not a kind-16 result)
  } rows[] = {
      {L"average", {1, 2}, kDependLinear, kDependLinear},
      {L"var", {1, 2}, kDependQuadratic, kDependQuadratic},
      {L"stdev", {1, 2}, kDependSmooth, kDependSmooth},
      {L"normsdist", {1}, kDependNonsmooth, kDependNone},
      {L"median", {1, 2, 0}, kDependNonsmooth, kDependNonsmooth},
      {L"expondist", {1, 2, 0}, kDependSmooth, kDependSmooth},
      {L"poisson", {0, 2, 0}, kDependNone, kDependSmooth},
      {L"poisson", {1, 2, 0}, kDependNonsmooth, kDependSmooth},
      {L"loginv", {1, 2, 0}, kDependNonsmooth, kDependSmooth},
      {L"standardize", {1, 0, 0}, kDependLinear, kDependNone},
      {L"standardize", {1, 0, 2}, kDependSmooth, kDependSmooth},
      {L"max", {1, 2}, kDependSmooth, kDependSmooth},
  };
  for (const Row& r : rows) {
    std::vector<const TypedValue*> arguments;
    for (int a : r.arguments) arguments.push_back(a == 0 ? &Real(0.5) : &Variable(a, 1.5));
    const TypedValue& out = Call(r.name, arguments);
    ASSERT_EQ(out.kind(), kKindDependency) << Narrow(r.name);
    const DependencyClasses& c = out.PayloadAs<DependencyClasses>();
    EXPECT_EQ(c.at(1), r.x) << Narrow(r.name) << " x";
    EXPECT_EQ(c.at(2), r.y) << Narrow(r.name) << " y";
  }
  // COUNT looks at kinds only: an Integer in every pass.
  const TypedValue& count = Call(L"count", {&Variable(1, 1.5), &Variable(2, 1.5)});
  EXPECT_EQ(count.kind(), kKindInteger);
  EXPECT_EQ(count.real(), 2.0);
  context.mode = 4;
}

}  // namespace
