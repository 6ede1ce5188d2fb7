/*
 * Makes values in the fixture's context and checks formulas computed with derivatives or per trial
 * against the same formulas computed on plain reals. The builders return references to values
 * obtained from Make, so results of earlier calls can still be read while later ones are made.
 * Both checks drive everything through context.mode: it is set before the arguments are built,
 * because the kind a variable takes depends on it, and it is put back to 4 at their end.
 */
#include "kinds_harness.h"

#include <cmath>
#include <random>

#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/trial_vector.h"

namespace interp_test {

using namespace interp;

TypedValue& KindsHarness::Real(double x) {
  return Make().SetReal(x);
}

TypedValue& KindsHarness::Variable(int32_t j, double x) {
  TypedValue& v = Make();
  EXPECT_TRUE(v.SetVariable(j, x, -100, 100));
  return v;
}

TypedValue& KindsHarness::Column(std::vector<const TypedValue*> cells) {
  TypedValue& r = Make();
  EXPECT_TRUE(r.ResizeRange(static_cast<int32_t>(cells.size()), 1));
  // Rows and columns of Element count from 0, and the pointers in cells must not be null.
  for (size_t i = 0; i < cells.size(); ++i) r.Element(static_cast<int32_t>(i), 0).Assign(*cells[i]);
  return r;
}

TypedValue& KindsHarness::Trials(const std::vector<double>& values) {
  TrialVector t(&context);
  EXPECT_TRUE(t.Resize(static_cast<int32_t>(values.size()), &context));
  // Trials count from 1, so values[0] lands in trial 1.
  for (size_t i = 0; i < values.size(); ++i) t.at(static_cast<int32_t>(i) + 1) = values[i];
  TypedValue& v = Make();
  EXPECT_TRUE(v.SetTrialVector(t));
  return v;
}

const TypedValue& KindsHarness::Call(std::wstring_view name, std::vector<const TypedValue*> arguments) {
  FunctionInfo info;
  EXPECT_TRUE(library.Lookup(name, info));
  TypedValue& out = Make();
  library.CallWithTrials(info.id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
  return out;
}

::testing::AssertionResult Near(double got, double want, double tolerance) {
  // The allowance is relative above 1 and absolute below it: at tolerance 1e-6 a wanted 200 may be
  // off by 2e-4, a wanted 0.01 by 1e-6. A NaN on either side makes the comparison false and so
  // fails.
  if (std::fabs(got - want) <= tolerance * std::max(1.0, std::fabs(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " against " << want;
}

void KindsHarness::ExpectDerivativesAgree(const std::vector<Case>& cases, double low, double high, int points) {
  context.derivativeLength = 3;
  // The fixed seed draws the same points on each run, so a failure can be repeated.
  std::mt19937_64 random(39);
  std::uniform_real_distribution<double> uniform(low, high);
  for (const Case& c : cases) {
    for (int point = 0; point < points; ++point) {
      const double p[3] = {uniform(random), uniform(random), uniform(random)};
      auto at = [&](int32_t mode, const double* q) -> const TypedValue& {
        context.mode = mode;
        // The result is copied into a value of its own, since g, h and gu are read after further
        // evaluations have switched the mode.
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
      // With this step x*x at 3 gives (9.0000600001 - 8.9999400001) / 2e-5 = 6.
      const double step = 1e-5;
      for (int32_t j = 1; j <= 3; ++j) {
        double up[3] = {p[0], p[1], p[2]}, down[3] = {p[0], p[1], p[2]};
        up[j - 1] += step;
        down[j - 1] -= step;
        const double fd = (plain(up) - plain(down)) / (2 * step);
        EXPECT_TRUE(Near(g.PayloadAs<GradientValue>().at(j), fd, 1e-6)) << c.name << " d/dx" << j;
        // Second derivatives: central differences of the gradient.
        const TypedValue& gu = at(6, up);
        // Slot 0 is padding, so that gup[i] lines up with the variables counted from 1.
        const double gup[4] = {0, gu.PayloadAs<GradientValue>().at(1), gu.PayloadAs<GradientValue>().at(2),
                               gu.PayloadAs<GradientValue>().at(3)};
        const TypedValue& gd = at(6, down);
        for (int32_t i = 1; i <= 3; ++i) {
          // Component i of the gradient is differenced along variable j. The loops run over all
          // nine pairs, so H(1, 2) and H(2, 1) are each checked.
          const double fd2 = (gup[i] - gd.PayloadAs<GradientValue>().at(i)) / (2 * step);
          EXPECT_TRUE(Near(h.PayloadAs<HessianValue>().H(i, j), fd2, 1e-5)) << c.name << " d2/dx" << i << "dx" << j;
        }
      }
    }
  }
  context.mode = 4;
}

void KindsHarness::ExpectTrialsAgree(const std::vector<Case>& cases, const std::vector<double>& xs,
                                     const std::vector<double>& ys, const std::vector<double>& zs) {
  // The count comes from xs alone; ys and zs are indexed up to it and must be as long.
  const int32_t n = static_cast<int32_t>(xs.size());
  context.trialCount = n;
  for (const Case& c : cases) {
    context.mode = 5;
    TypedValue& out = Make();
    out.Assign(c.f(*this, Trials(xs), Trials(ys), Trials(zs)));
    ASSERT_EQ(out.kind(), kKindTrialVector) << c.name;
    const TrialVector& v = out.PayloadAs<TrialVector>();
    ASSERT_EQ(v.count(), n) << c.name;
    for (int32_t i = 0; i < n; ++i) {
      // The wanted value is computed in plain mode, while v still refers to the per-trial result
      // in out; the next case switches back to 5.
      context.mode = 4;
      const double want = c.f(*this, Real(xs[i]), Real(ys[i]), Real(zs[i])).real();
      EXPECT_TRUE(Near(v.at(i + 1), want, 1e-13)) << c.name << " trial " << i + 1;
    }
  }
  context.mode = 4;
}

}  // namespace interp_test
