// Affine forms (kind 14): the hand-computed chords and products, the shortcuts and domain
// failures with their codes, and dependent expressions that plain intervals overestimate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interp/values/affine_form.h"
#include "interp/values/arithmetic.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_state.h"
#include "interp/values/kind_family.h"
#include "interp/values/op_codes.h"

using namespace interp;

namespace {

// Within the few units of rounding the forms add to their radius.
void ExpectNearInterval(const Interval& v, double lower, double upper) {
  EXPECT_NEAR(v.lower, lower, 1e-13 * (1 + std::fabs(lower)));
  EXPECT_NEAR(v.upper, upper, 1e-13 * (1 + std::fabs(upper)));
  EXPECT_LE(v.lower, lower);
  EXPECT_GE(v.upper, upper);
}

class AffineForms : public ::testing::Test {
 protected:
  // Variables 1 and 2 over boxes, the noise radii their half widths.
  void Boxes(std::vector<Interval> b) {
    boxes = std::move(b);
    ASSERT_TRUE(PrepareAffineForms(&ctx, boxes));
  }
  AffineForm& Var(int32_t j) {
    forms.push_back(std::make_unique<AffineForm>(&ctx));
    forms.back()->Resize(static_cast<int32_t>(boxes.size()), &ctx);
    forms.back()->SetVariable(j, boxes[static_cast<size_t>(j - 1)]);
    return *forms.back();
  }
  AffineForm& Keep(const AffineForm& r) {
    forms.push_back(std::make_unique<AffineForm>(&ctx));
    forms.back()->CopyFrom(r);
    return *forms.back();
  }
  InterpreterContext ctx;
  std::vector<Interval> boxes;
  std::vector<std::unique_ptr<AffineForm>> forms;
};

TEST_F(AffineForms, DependentExpressionsAreTighterThanIntervals) {
  Boxes({{0, 1}, {2, 4}});
  AffineForm& x = Var(1);
  // x - x: exactly 0 up to rounding, where intervals give [-1, 1].
  const Interval d = AffineBinary(kOpSubtract, x, x).Enclosure(false);
  EXPECT_LE(d.upper - d.lower, 1e-15);
  EXPECT_TRUE(d.Contains(0));
  // x (1 - x) over [0, 1]: [0, 0.25], where intervals give [0, 1].
  AffineForm& oneMinus = Keep(AffineRealBinary(kOpSubtract, 1, x));
  const AffineForm& p = AffineBinary(kOpMultiply, x, oneMinus);
  ExpectNearInterval(p.Enclosure(false), 0, 0.25);
  ExpectNearInterval(p.bound, 0, 1);
  ExpectNearInterval(p.Enclosure(true), 0, 0.25);
  // x * x with x = e alone (centre 0, coefficient 1): centre and radius rho^2 / 2.
  Boxes({{-2, 2}});
  AffineForm& z = Var(1);
  const AffineForm& sq = AffineBinary(kOpMultiply, z, z);
  EXPECT_NEAR(sq.center, 2, 1e-13);
  EXPECT_NEAR(sq.radius, 2, 1e-13);
  EXPECT_EQ(sq.coefficients[1], 0);
  ExpectNearInterval(AffineUnary(kOpSquare, z).Enclosure(false), 0, 4);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(AffineForms, ChordsOfAbsAndSign) {
  Boxes({{-1, 3}});
  AffineForm& x = Var(1);
  // |x| over [-1, 3]: alpha 0.5, E [0, 1.5]; the result 0.5 x + [0, 1.5] encloses [0, 3].
  const AffineForm& a = AffineUnary(kOpAbs, x);
  EXPECT_EQ(a.coefficients[1], 0.5);
  ExpectNearInterval(a.Enclosure(false), -0.5 + 0, 3);
  ExpectNearInterval(a.Enclosure(true), 0, 3);
  // sign over [-1, 3]: alpha 0.5, E [-1, 1].
  const AffineForm& s = AffineUnary(kOpSign, Var(1));
  EXPECT_EQ(s.coefficients[1], 0.5);
  ExpectNearInterval(s.Enclosure(true), -1, 1);
  // sign over [0, 2] holds sign(0) = 0 as well as 1.
  Boxes({{0, 2}});
  const Interval s0 = AffineUnary(kOpSign, Var(1)).Enclosure(true);
  EXPECT_TRUE(s0.Contains(0));
  EXPECT_TRUE(s0.Contains(1));
  // Over [1, 2] the point 1.
  Boxes({{1, 2}});
  ExpectNearInterval(AffineUnary(kOpSign, Var(1)).Enclosure(true), 1, 1);
}

TEST_F(AffineForms, PointFormsStayPoints) {
  Boxes({{0.5, 0.5}});
  AffineForm& x = Var(1);
  const struct {
    int32_t op;
    double want;
  } cases[] = {{kOpExp, std::exp(0.5)}, {kOpLn, std::log(0.5)}, {kOpSqrt, std::sqrt(0.5)}, {kOpAtan, std::atan(0.5)}};
  for (const auto& c : cases) {
    const Interval e = AffineUnary(c.op, x).Enclosure(false);
    EXPECT_LE(e.lower, c.want);
    EXPECT_GE(e.upper, c.want);
    EXPECT_LE(e.upper - e.lower, 1e-13) << c.op;
  }
  const Interval g = AffineGexp(x, 2, 1, 3).Enclosure(false);
  EXPECT_TRUE(g.Contains((std::exp(1.0) + 1) * 3) || std::fabs(g.lower - (std::exp(1.0) + 1) * 3) < 1e-14);
  EXPECT_LE(AffinePoly3(x, 1, 2, 3, 4).Enclosure(false).upper - 3.25, 1e-13);
  EXPECT_LE(std::fabs(AffineLx(x).Enclosure(false).lower), 1e-13);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(AffineForms, ShortcutsAndDomainFailures) {
  Boxes({{-1, 2}});
  AffineForm& x = Var(1);
  // x^0 is the point 1 and x^1 a copy of x, before any domain test.
  ExpectNearInterval(AffinePowInt(x, 0).Enclosure(true), 1, 1);
  ExpectNearInterval(AffineBinaryReal(kOpPower, x, 1).Enclosure(true), -1, 2);
  EXPECT_EQ(ctx.errorCount, 0);
  struct Case {
    double lo, hi;
    int32_t op;
    double p;  // the exponent of a power
    int32_t code;
    bool nanPoint;
  } cases[] = {
      {0, 4, kOpPower, 0.5, 0, false},
      {0, 4, kOpPower, -0.5, kInterpUnfeasibleArgument, true},
      {-1, 4, kOpPower, 0.5, kInterpUnfeasibleArgument, true},
      {-1, 1, kOpPower, -1, kInterpUnfeasibleArgument, true},
      {1, 2, kOpTan, 0, kInterpUnfeasibleArgument, false},
      {-1, 1, kOpTan, 0, 0, false},
      {2.5, 3.5, kOpTan, 0, 0, false},
      {1.5, 2, kOpAcos, 0, kInterpUnfeasibleArgument, true},
      {-1, 0, kOpLn, 0, kInterpUnfeasibleArgument, true},
      {-2, -1, kOpSqrt, 0, kInterpUnfeasibleArgument, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op * 100 + c.lo);
    ctx.errorCount = 0;
    ctx.firstErrorCode = 0;
    Boxes({{c.lo, c.hi}});
    AffineForm& v = Var(1);
    const AffineForm& r = c.op == kOpPower ? AffineBinaryReal(kOpPower, v, c.p) : AffineUnary(c.op, v);
    EXPECT_EQ(ctx.firstErrorCode, c.code);
    if (c.code && c.nanPoint) {
      EXPECT_TRUE(std::isnan(r.center));
    }
    if (c.code && !c.nanPoint) {
      EXPECT_EQ(r.center, v.center);  // a copy of x
    }
    if (!c.code) {
      // The value at the ends lies inside.
      for (double t : {c.lo, c.hi}) {
        const double f = c.op == kOpPower ? std::pow(t, c.p) : std::tan(t);
        EXPECT_TRUE(r.Enclosure(true).Contains(f)) << t;
      }
    }
  }
}

TEST_F(AffineForms, DivisionByAFormHoldingZero) {
  Boxes({{1, 2}, {-1, 1}});
  AffineForm& x = Var(1);
  AffineForm& y = Var(2);
  const AffineForm& q = AffineBinary(kOpDivide, x, y);
  EXPECT_EQ(ctx.firstErrorCode, kInterpDivisionByZero);
  EXPECT_EQ(q.center, y.center);
  EXPECT_EQ(q.coefficients[2], 1);
  ctx.errorCount = 0;
  AffineRealBinary(kOpDivide, 1, y);
  EXPECT_EQ(ctx.errorCount, 1);
  ctx.errorCount = 0;
  AffineBinaryReal(kOpDivide, x, 0);
  EXPECT_EQ(ctx.errorCount, 1);
  // 1 / x over [1, 2] encloses [0.5, 1].
  ctx.errorCount = 0;
  const Interval r = AffineRealBinary(kOpDivide, 1, x).Enclosure(true);
  EXPECT_LE(r.lower, 0.5);
  EXPECT_GE(r.upper, 1);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(AffineForms, ThroughTheValueLayer) {
  // Mode 14: variables read as forms, the operators, the enclosure as the leading interval.
  ctx.mode = kKindAffineForm;
  ctx.derivativeLength = 1;
  Boxes({{0, 1}});
  TypedValue v(&ctx), w(&ctx);
  ASSERT_TRUE(v.SetVariable(1, 0.5, 0, 1));
  ASSERT_EQ(v.kind(), kKindAffineForm);
  w.Assign(SubRealValue(1, v));
  const TypedValue& p = MulValueValue(v, w);
  ASSERT_EQ(p.kind(), kKindAffineForm);
  const Interval e = *FamilyFor(kKindAffineForm)->LeadingInterval(*p.payload());
  ExpectNearInterval(e, 0, 0.25);
}

}  // namespace
