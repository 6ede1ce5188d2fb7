// Enclosure of the interval kinds, checked against independent values: for a table of formulas
// over boxes that are narrow, wide, touching 0, negative, across 0 and with an infinite side, every
// sampled point's value (mpmath, 50 digits: make_interval_reference.py) lies inside the value of
// the interval gradient (kind 9), the interval Hessian (kind 11), the interval tape (kind 13) and
// the interval adjoint entries (kind 10), and inside the affine form's enclosure (kind 14) with
// and without its bound; the point's gradient and Hessian from the exact
// derivative kind (kind 8) lie inside the interval gradient, the reverse sweep of the interval
// adjoint entries, the swept interval Hessian of kind 9 and the interval Hessian of kind 11; and
// the contraction keeps every sampled point that satisfies the constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interp/values/derivative_state.h"
#include "interp/values/interval_state.h"
#include "interval_expr.h"

using namespace interp;
using namespace interp_test;

namespace {

struct Sample {
  double x, y, value;
};

struct Group {
  std::string formula;
  double box[4];
  std::vector<Sample> samples;
};

std::vector<Group> ReadReference() {
  std::ifstream in(INTERP_INTERVAL_REFERENCE);
  std::vector<Group> groups;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string name, field;
    std::getline(row, name, '\t');
    double f[7];
    for (double& v : f) {
      std::getline(row, field, '\t');
      v = std::stod(field);
    }
    if (groups.empty() || groups.back().formula != name || groups.back().box[0] != f[0] ||
        groups.back().box[1] != f[1] || groups.back().box[2] != f[2] || groups.back().box[3] != f[3]) {
      groups.push_back(Group{name, {f[0], f[1], f[2], f[3]}, {}});
    }
    groups.back().samples.push_back(Sample{f[4], f[5], f[6]});
  }
  return groups;
}

// The formulas of make_interval_reference.py, written again as expression trees.
Expr Formula(const std::string& name) {
  ExprBuilder b;
  const Expr x = b.Var(1), y = b.Var(2);
  auto n = [&](double c) { return b.Num(c); };
  if (name == "sum") return x + y * n(2) - n(1);
  if (name == "product") return x * y;
  if (name == "quotient") return (x + n(1)) / y;
  if (name == "integer powers") return Pow(x, n(3)) - Pow(y, n(2)) + Pow(x, n(-2));
  if (name == "real power") return Pow(y, n(1.5)) + x * y;
  if (name == "interval power") return Pow(y, x);
  if (name == "exp and ln") return Un(kOpExp, x) + Un(kOpLn, y);
  if (name == "sqrt") return Un(kOpSqrt, x * x + y);
  if (name == "trigonometric") return Un(kOpSin, x) * Un(kOpCos, y) + Un(kOpTan, x / n(4));
  if (name == "hyperbolic") return Un(kOpSinh, x) + Un(kOpCosh, y) * Un(kOpTanh, x);
  if (name == "inverse trigonometric") return Un(kOpAtan, x * y) + Un(kOpAsin, x / n(4)) + Un(kOpAcos, y / n(5));
  if (name == "max min abs") return Max(x, y) - Min(x * y, n(1)) + Un(kOpAbs, x - y);
  if (name == "dependent") return x * (n(1) - x) + (y - y);
  ADD_FAILURE() << "unknown formula " << name;
  return x;
}

// d inside the interval up to the rounding of the point evaluation that computed d.
bool Encloses(const Interval& i, double d) {
  if (!std::isfinite(d)) return true;
  const double tol = 1e-9 * (1 + std::fabs(d));
  return i.lower - tol <= d && d <= i.upper + tol;
}

std::string Where(const Group& g, const Sample& s) {
  std::ostringstream o;
  o << g.formula << " box [" << g.box[0] << ", " << g.box[1] << "] x [" << g.box[2] << ", " << g.box[3] << "] at ("
    << s.x << ", " << s.y << ")";
  return o.str();
}

TEST(IntervalEnclosure, ValuesAndDerivativesOfSampledPoints) {
  const std::vector<Group> groups = ReadReference();
  ASSERT_GT(groups.size(), 50u);
  int32_t derivativeChecks = 0;
  for (const Group& g : groups) {
    const Expr e = Formula(g.formula);
    const std::vector<Interval> boxes{{g.box[0], g.box[1]}, {g.box[2], g.box[3]}};

    InterpreterContext ctx;
    Derivatives(&ctx).tapeCapacity = 4;
    ASSERT_TRUE(AllocateIntervalGradientTape(&ctx, 2));
    ctx.tapeRecording = 1;
    ctx.tapeLength = 0;
    IntervalGradientTraits gt{&ctx, 2, boxes};
    const IntervalGradientValue f9 = [&] {
      IntervalGradientValue v;
      v.CopyFrom(EvalKind(e, NoPoint(2), gt));
      return v;
    }();
    // A domain failure over the box (a negative power over 0) fails the whole evaluation, as the
    // evaluator reports it; the kinds then have nothing to enclose.
    if (ctx.errorCount != 0) {
      EXPECT_EQ(g.formula, "integer powers");
      continue;
    }
    std::vector<Interval> matrix(4, Interval{0, 0});
    Interval* rows[2] = {&matrix[0], &matrix[2]};
    if (f9.tapeReference >= 0) {
      ASSERT_TRUE(IntervalGradientHessianSweep(rows, true, false, &ctx));
    }
    IntervalHessianTraits ht{&ctx, 2, boxes};
    const IntervalHessianValue f11 = EvalKind(e, NoPoint(2), ht);
    Intervals(&ctx).tapeCapacity = 2;
    ASSERT_TRUE(AllocateIntervalTape(&ctx));
    ctx.tapeLength = 0;
    IntervalTapeTraits tt{&ctx, boxes};
    const IntervalTapeEntry f13 = EvalKind(e, NoPoint(2), tt);
    ASSERT_EQ(ctx.errorCount, 0);
    ASSERT_TRUE(PrepareIntervalAdjointFormula(&ctx, 2));
    IntervalAdjointTraits at{&ctx, boxes};
    const IntervalAdjointEntry f10 = EvalKind(e, NoPoint(2), at);
    std::vector<Interval> adjointGradient(2, Interval{0, 0});
    ASSERT_TRUE(IntervalAdjointSweep(adjointGradient, true, false, &ctx));
    ASSERT_EQ(ctx.errorCount, 0);

    // Affine forms in a context of their own: a domain failure there (an enclosure reaching past
    // the domain of ASIN, say) fails only that evaluation.
    InterpreterContext actx;
    ASSERT_TRUE(PrepareAffineForms(&actx, boxes));
    AffineTraits aft{&actx, 2, boxes};
    const AffineForm f14 = [&] {
      AffineForm v;
      v.CopyFrom(EvalKind(e, NoPoint(2), aft));
      return v;
    }();
    const bool affineFailed = actx.errorCount != 0;
    const Interval affine = f14.Enclosure(false), affineBounded = f14.Enclosure(true);
    if (!affineFailed) {
      // Never wider than the plain interval bound kept beside it.
      EXPECT_GE(affineBounded.lower, f14.bound.lower);
      EXPECT_LE(affineBounded.upper, f14.bound.upper);
    }

    for (const Sample& s : g.samples) {
      SCOPED_TRACE(Where(g, s));
      if (!affineFailed) {
        EXPECT_TRUE(affine.Contains(s.value)) << affine.lower << " " << affine.upper << " " << s.value;
        EXPECT_TRUE(affineBounded.Contains(s.value));
      }
      EXPECT_TRUE(f9.value.Contains(s.value)) << f9.value.lower << " " << f9.value.upper << " " << s.value;
      EXPECT_TRUE(f11.value.Contains(s.value));
      EXPECT_TRUE(f13.value.Contains(s.value));
      EXPECT_TRUE(f10.value.Contains(s.value));
      // The exact derivatives at the point, where the point lies in the smooth domain.
      InterpreterContext pc;
      HessianTraits pt{&pc, 2};
      const HessianValue h = EvalKind(e, {s.x, s.y}, pt);
      if (pc.errorCount != 0) continue;
      ++derivativeChecks;
      for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_TRUE(Encloses(f9.gradient[i], h.gradient[i])) << i;
        EXPECT_TRUE(Encloses(f11.gradient[i], h.gradient[i])) << i;
        EXPECT_TRUE(Encloses(adjointGradient[static_cast<size_t>(i - 1)], h.gradient[i])) << i;
        for (int32_t j = 1; j <= 2; ++j) {
          EXPECT_TRUE(Encloses(f11.H(i, j), h.H(i, j))) << i << j;
          EXPECT_TRUE(Encloses(rows[i - 1][j - 1], h.H(i, j))) << i << j;
        }
      }
    }
  }
  EXPECT_GT(derivativeChecks, 500);
}

TEST(IntervalEnclosure, ContractionKeepsEveryFeasibleSample) {
  for (const Group& g : ReadReference()) {
    const Expr e = Formula(g.formula);
    // The constraints f <= c and f = c, with c the value of an interior sample (a feasible point).
    const Sample& pivot = g.samples[g.samples.size() / 2];
    for (bool inequality : {true, false}) {
      InterpreterContext ctx;
      Intervals(&ctx).tapeCapacity = 8;
      ASSERT_TRUE(AllocateIntervalTape(&ctx));
      ctx.tapeLength = 0;
      std::vector<Interval> boxes{{g.box[0], g.box[1]}, {g.box[2], g.box[3]}};
      IntervalTapeTraits tt{&ctx, boxes};
      const IntervalTapeEntry f = EvalKind(e, NoPoint(2), tt);
      IntervalTapeBinaryReal(kOpSubtract, f, pivot.value);
      IntervalTapeBackwardContract(boxes.data(), true, inequality, &ctx);
      for (const Sample& s : g.samples) {
        const bool feasible = inequality ? s.value <= pivot.value : s.value == pivot.value;
        if (!feasible) continue;
        SCOPED_TRACE(Where(g, s) + (inequality ? " <=" : " ="));
        EXPECT_TRUE(boxes[0].Contains(s.x)) << boxes[0].lower << " " << boxes[0].upper;
        EXPECT_TRUE(boxes[1].Contains(s.y)) << boxes[1].lower << " " << boxes[1].upper;
      }
    }
  }
}

}  // namespace
