// Interval gradients (kind 9) with their tape sweep, interval Hessians (kind 11) and the interval
// contraction tape (kind 13): the hand-computed cases, the domain failures with their codes, and
// tapes that outgrow the measured capacity.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_state.h"
#include "interp/values/kind_family.h"
#include "interp/values/op_codes.h"
#include "interval_expr.h"

using namespace interp;
using namespace interp_test;

namespace {

// These tests build small expressions from interval operators and compare values, derivatives and
// narrowed boxes with intervals worked out by hand. Operands carry a variable number and a box;
// the operators compute enclosures and, while a tape is recording, append an item to the tape held
// by the context. A backward pass then reads that tape: the sweep accumulates a Hessian into
// caller-supplied rows, and the contraction narrows the boxes in place. The order therefore
// matters: allocate the tape, reset its length, run the operators, then go backward. Error counts,
// first error codes and tape length all live in the shared context, so tests that run several
// cases reset them in between.
void ExpectInterval(const Interval& v, double lower, double upper) {
  EXPECT_EQ(v.lower, lower);
  EXPECT_EQ(v.upper, upper);
}

// NaN compares unequal to itself, so ExpectInterval cannot check a failed result. Both ends must
// be NaN; one NaN bound is not accepted.
bool IsNaNEnclosure(const Interval& v) {
  return std::isnan(v.lower) && std::isnan(v.upper);
}

// The context is declared first and so destroyed last, after the operands that were constructed
// with its address.
class IntervalDerivatives : public ::testing::Test {
 protected:
  // Each operand sits in its own heap object, so the returned reference stays valid when a later
  // call makes the vector reallocate. Variable numbers j start at 1, and the size must be set
  // before the variable is.
  IntervalGradientValue& Grad(int32_t j, double lo, double hi, int32_t n = 2) {
    grads.push_back(std::make_unique<IntervalGradientValue>(&ctx));
    grads.back()->Resize(n, &ctx);
    grads.back()->SetVariable(j, Interval{lo, hi});
    return *grads.back();
  }
  IntervalHessianValue& Hess(int32_t j, double lo, double hi, int32_t n = 2) {
    hessians.push_back(std::make_unique<IntervalHessianValue>(&ctx));
    hessians.back()->Resize(n, &ctx);
    hessians.back()->SetVariable(j, Interval{lo, hi});
    return *hessians.back();
  }
  // Starts a recording of one side with the tape prepared for n variables.
  void Record(int32_t capacity, int32_t n = 2) {
    // The allocation depends on this capacity and fails with a missing counting pass if none was
    // set, so it has to come first.
    Derivatives(&ctx).tapeCapacity = capacity;
    ASSERT_TRUE(AllocateIntervalGradientTape(&ctx, n));
    ctx.tapeRecording = 1;
    ctx.tapeLength = 0;
  }
  // The rows of an n x n interval Hessian, zeroed, 0-based.
  std::vector<Interval*> Rows(int32_t n) {
    // The sweep adds to what the rows already hold, hence the zeroing. The row pointers lead into
    // the fixture's one matrix, so a new call wipes earlier results; check those first.
    matrix.assign(static_cast<size_t>(n * n), Interval{0, 0});
    std::vector<Interval*> rows;
    for (int32_t i = 0; i < n; ++i) rows.push_back(&matrix[static_cast<size_t>(i * n)]);
    return rows;
  }

  InterpreterContext ctx;
  std::vector<std::unique_ptr<IntervalGradientValue>> grads;
  std::vector<std::unique_ptr<IntervalHessianValue>> hessians;
  std::vector<Interval> matrix;
};

TEST_F(IntervalDerivatives, ProductGradientAndSweptHessian) {
  Record(4);
  IntervalGradientValue& x = Grad(1, 1, 2);
  IntervalGradientValue& y = Grad(2, 3, 4);
  const IntervalGradientValue& f = IntervalGradientBinary(kOpMultiply, x, y);
  // Both factors are positive, so the ends multiply directly: [1 * 3, 2 * 4]. The gradient is (y,
  // x), that is the two boxes swapped.
  ExpectInterval(f.value, 3, 8);
  ExpectInterval(f.gradient[1], 3, 4);
  ExpectInterval(f.gradient[2], 1, 2);
  // Tape items count from 1, so the first recorded operation has reference 1.
  EXPECT_EQ(f.tapeReference, 1);
  auto rows = Rows(2);
  ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
  // The sweep ends the recording. Whoever records again must set the flag and the length anew, as
  // the second half of this test does.
  EXPECT_EQ(ctx.tapeRecording, 0);
  ExpectInterval(rows[0][1], 1, 1);
  ExpectInterval(rows[1][0], 1, 1);
  ExpectInterval(rows[0][0], 0, 0);
  ExpectInterval(rows[1][1], 0, 0);
  // The right-hand side subtracts: the same sweep again leaves zero.
  ctx.tapeRecording = 1;
  ctx.tapeLength = 0;
  IntervalGradientBinary(kOpMultiply, x, y);
  // The rows are deliberately not renewed here: they still hold [1, 1] off the diagonal, and
  // subtracting the identical sweep must give 1 - 1 = 0 exactly.
  ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, true, &ctx));
  ExpectInterval(rows[0][1], 0, 0);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(IntervalDerivatives, SquareGradientCurvatureAndSweep) {
  Record(4, 1);
  // The curvature expectation below is made with this switch on.
  Intervals(&ctx).convexity = true;
  IntervalGradientValue& x = Grad(1, -1, 2, 1);
  const IntervalGradientValue& f = IntervalGradientUnary(kOpSquare, x);
  // The box crosses 0, so the minimum of the square is 0 and the maximum is max(1, 4) = 4.
  // Multiplying [-1, 2] by itself as two unrelated intervals would give the wider [-2, 4].
  ExpectInterval(f.value, 0, 4);
  ExpectInterval(f.gradient[1], -2, 4);
  EXPECT_EQ(f.curvature, SignClass::kPositive);
  // The same function written as x * x and as x^2 sweeps to H = [2, 2].
  for (int32_t form = 0; form < 3; ++form) {
    ctx.tapeRecording = 1;
    ctx.tapeLength = 0;
    if (form == 0) IntervalGradientUnary(kOpSquare, x);
    // Both operands are the same variable, so the mixed second derivative 1 lands on the diagonal
    // once for each order of the pair: 1 + 1 = 2.
    if (form == 1) IntervalGradientBinary(kOpMultiply, x, x);
    if (form == 2) IntervalGradientBinaryReal(kOpPower, x, 2);
    // Fresh zeros for each form; otherwise the second form would read 4 instead of 2.
    auto rows = Rows(1);
    ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
    ExpectInterval(rows[0][0], 2, 2);
  }
  // Kind 11 agrees.
  const IntervalHessianValue& h = IntervalHessianUnary(kOpSquare, Hess(1, -1, 2, 1));
  ExpectInterval(h.value, 0, 4);
  ExpectInterval(h.gradient[1], -2, 4);
  ExpectInterval(h.H(1, 1), 2, 2);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(IntervalDerivatives, SweepOfNestedFunctionsAndConstants) {
  // f = exp(x * y) / 2 - 3 * y on x in [0, 1], y in [1, 2]: d2f/dx2 = y^2 e^(xy) / 2.
  Record(8);
  IntervalGradientValue& x = Grad(1, 0, 1);
  IntervalGradientValue& y = Grad(2, 1, 2);
  IntervalGradientValue xy, e;
  // Operators can hand back a shared scratch record, so each intermediate that is needed later is
  // copied before the next operator runs.
  xy.CopyFrom(IntervalGradientBinary(kOpMultiply, x, y));
  e.CopyFrom(IntervalGradientUnary(kOpExp, xy));
  IntervalGradientValue half, t;
  half.CopyFrom(IntervalGradientBinaryReal(kOpDivide, e, 2));
  t.CopyFrom(IntervalGradientRealBinary(kOpMultiply, 3, y));
  // The returned value is ignored because the sweep starts from the last item on the tape, which
  // is this subtraction.
  IntervalGradientBinary(kOpSubtract, half, t);
  auto rows = Rows(2);
  ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
  // Every point of the box has its Hessian inside.
  for (double px : {0.0, 0.5, 1.0})
    for (double py : {1.0, 1.5, 2.0}) {
      const double ex = std::exp(px * py) / 2;
      EXPECT_TRUE(rows[0][0].Contains(py * py * ex));
      // Differentiating y * e^(xy) / 2 by y gives e^(xy) * (1 + xy) / 2. The term 3 * y is linear
      // and adds nothing to any second derivative.
      EXPECT_TRUE(rows[0][1].Contains(ex * (1 + px * py)));
      EXPECT_TRUE(rows[1][1].Contains(px * px * ex));
    }
  // Containment alone would also pass for a far too wide result. The largest true value is at x =
  // 1, y = 2: 4 * e^2 / 2, about 14.78, and only a relative 1e-12 is allowed above it.
  EXPECT_LE(rows[0][0].upper, 4 * std::exp(2.0) / 2 * (1 + 1e-12));
  EXPECT_EQ(ctx.errorCount, 0);
}

// The boxes miss the domain or hit a pole: acos has no value on [2, 3], ln none on [-1, 0], and
// x^-1 divides by 0 inside [-1, 1]. The box [-1, 0] meets the domain of sqrt only at 0, where the
// slope is infinite, and it counts as a failure too.
TEST_F(IntervalDerivatives, DomainFailuresRecordCodeAndNameAndGoOn) {
  struct Case {
    int32_t op;
    double lo, hi;
    double exponent;  // power cases: a constant exponent
    int32_t code;
  } cases[] = {
      {kOpAcos, 2, 3, 0, kInterpUnfeasibleArgument},     {kOpAsin, -3, -1.5, 0, kInterpUnfeasibleArgument},
      {kOpLn, -1, 0, 0, kInterpUnfeasibleArgument},      {kOpSqrt, -1, 0, 0, kInterpUnfeasibleArgument},
      {kOpSqrt, -2, -0.5, 0, kInterpUnfeasibleArgument}, {kOpPower, -1, 1, -1, kInterpDivisionByZero},
      {kOpPower, -1, 1, -2, kInterpDivisionByZero},      {kOpPower, -3, -1, 0.5, kInterpUnfeasibleArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op * 100 + c.lo);
    // Kind 9, recording: the failed item still counts, with its op code.
    ctx.errorCount = 0;
    // This also sets the tape length back to 0, so the failing operation of each case is item 1.
    Record(2, 1);
    IntervalGradientValue& x = Grad(1, c.lo, c.hi, 1);
    const IntervalGradientValue& r =
        c.op == kOpPower ? IntervalGradientBinaryReal(kOpPower, x, c.exponent) : IntervalGradientUnary(c.op, x);
    EXPECT_TRUE(IsNaNEnclosure(r.value));
    // Only the value turns into NaN; the derivatives of a failed operation are plain zeros.
    ExpectInterval(r.gradient[1], 0, 0);
    // The error count was zeroed for this case, so its own failure must count as the first one
    // even though an earlier case left a different code behind.
    EXPECT_EQ(ctx.firstErrorCode, c.code);
    EXPECT_EQ(ctx.tapeLength, 1);
    EXPECT_EQ(Intervals(&ctx).gradientTape.items[1]->opCode, c.op);
    // Kind 11 fails alike.
    ctx.errorCount = 0;
    ctx.firstErrorCode = 0;
    IntervalHessianValue& h = Hess(1, c.lo, c.hi, 1);
    const IntervalHessianValue& hr =
        c.op == kOpPower ? IntervalHessianBinaryReal(kOpPower, h, c.exponent) : IntervalHessianUnary(c.op, h);
    EXPECT_TRUE(IsNaNEnclosure(hr.value));
    ExpectInterval(hr.H(1, 1), 0, 0);
    EXPECT_EQ(ctx.firstErrorCode, c.code);
    // The rounding mode is state of the whole thread. If a failing path left it directed, ordinary
    // floating-point arithmetic afterwards would be skewed.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
}

TEST_F(IntervalDerivatives, ClampedDomainsGiveFiniteDerivatives) {
  // ln over [-1, 1] narrows to [2.2204460492503e-16, 1]; sqrt over [0, 4] keeps a finite slope.
  IntervalGradientValue& x = Grad(1, -1, 1, 1);
  const IntervalGradientValue& l = IntervalGradientUnary(kOpLn, x);
  EXPECT_EQ(ctx.errorCount, 0);
  EXPECT_EQ(l.value.upper, 0);
  // The narrowed lower end gives ln(2.22e-16), about -36.04, while ln(1) = 0 is exact at the other
  // end.
  EXPECT_LT(l.value.lower, -36);
  // The slope 1/x is smallest at x = 1, where it is 1, and stays finite at the other end because
  // the narrowed box excludes 0.
  EXPECT_GE(l.gradient[1].lower, 1);
  EXPECT_TRUE(std::isfinite(l.gradient[1].upper));
  IntervalGradientValue& s = Grad(1, 0, 4, 1);
  const IntervalGradientValue& r = IntervalGradientUnary(kOpSqrt, s);
  ExpectInterval(r.value, 0, 2);
  EXPECT_TRUE(std::isfinite(r.gradient[1].upper));
  // The slope 1 / (2 * sqrt(x)) falls with x, so its lower bound comes from x = 4: 1 / (2 * 2) =
  // 0.25.
  EXPECT_EQ(r.gradient[1].lower, 0.25);
  const IntervalHessianValue& hr = IntervalHessianUnary(kOpSqrt, Hess(1, 0, 4, 1));
  EXPECT_TRUE(std::isfinite(hr.gradient[1].upper));
  EXPECT_TRUE(std::isfinite(hr.H(1, 1).lower));
  // The second derivative of sqrt, -1 / (4 * x^1.5), is negative over the whole positive box, so
  // its upper bound may not exceed 0.
  EXPECT_LE(hr.H(1, 1).upper, 0);
  // x^0.5 over [-1, 4]: [0, 2] (the library power widened by its error bound).
  const IntervalGradientValue& p = IntervalGradientBinaryReal(kOpPower, Grad(1, -1, 4, 1), 0.5);
  EXPECT_EQ(p.value.lower, 0);
  EXPECT_GE(p.value.upper, 2);
  EXPECT_LE(p.value.upper, 2 + 4e-15);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(IntervalDerivatives, MaxAndMinWeights) {
  // Overlapping operands: both weights [0, 1].
  const IntervalGradientValue& m = IntervalGradientBinary(kOpMax, Grad(1, 0, 2), Grad(2, 1, 3));
  // The bounds are taken end by end: [max(0, 1), max(2, 3)]. Within the overlap either operand can
  // win, so each partial derivative may be 0 or 1.
  ExpectInterval(m.value, 1, 3);
  ExpectInterval(m.gradient[1], 0, 1);
  ExpectInterval(m.gradient[2], 0, 1);
  // Separated: the result's derivatives are the winner's.
  IntervalHessianValue& x = Hess(1, 0, 1);
  IntervalHessianValue& y = Hess(2, 2, 3);
  IntervalHessianValue y2;
  y2.CopyFrom(IntervalHessianUnary(kOpSquare, y));
  // y2 is [4, 9], wholly above x in [0, 1], so it wins everywhere and passes on its slope 2y = [4,
  // 6] and its second derivative 2.
  const IntervalHessianValue& h = IntervalHessianBinary(kOpMax, x, y2);
  ExpectInterval(h.gradient[1], 0, 0);
  ExpectInterval(h.gradient[2], 4, 6);
  ExpectInterval(h.H(2, 2), 2, 2);
  const IntervalHessianValue& mn = IntervalHessianBinary(kOpMin, x, y2);
  ExpectInterval(mn.gradient[1], 1, 1);
  ExpectInterval(mn.H(2, 2), 0, 0);
  // A constant on either side decides in the same way.
  ExpectInterval(IntervalGradientBinaryReal(kOpMax, Grad(1, 0, 1), 5).gradient[1], 0, 0);
  ExpectInterval(IntervalGradientRealBinary(kOpMin, 5, Grad(1, 0, 1)).gradient[1], 1, 1);
  // The constant 0.5 lies inside [0, 1], so neither side wins everywhere and the weight stays [0,
  // 1].
  ExpectInterval(IntervalGradientBinaryReal(kOpMin, Grad(1, 0, 1), 0.5).gradient[1], 0, 1);
}

TEST_F(IntervalDerivatives, UndecidedMaxStillPassesCurvatureInTheSweep) {
  // max(x^2, y) with x in [1, 2], y in [2, 3]: where x^2 wins, d2/dx2 = 2, so the swept Hessian
  // must hold 2 (and 0, where y wins).
  Record(4);
  IntervalGradientValue& x = Grad(1, 1, 2);
  IntervalGradientValue& y = Grad(2, 2, 3);
  IntervalGradientValue sq;
  sq.CopyFrom(IntervalGradientUnary(kOpSquare, x));
  // x^2 is [1, 4] and overlaps [2, 3], so the weight of the first operand is undecided and its
  // curvature has to enter the sweep as a possibility.
  IntervalGradientBinary(kOpMax, sq, y);
  auto rows = Rows(2);
  ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
  EXPECT_TRUE(rows[0][0].Contains(2));
  EXPECT_TRUE(rows[0][0].Contains(0));
}

TEST_F(IntervalDerivatives, KnownHessians) {
  // x * y: H12 = H21 = [1, 1], the diagonal 0.
  const IntervalHessianValue& p = IntervalHessianBinary(kOpMultiply, Hess(1, 1, 2), Hess(2, 3, 4));
  ExpectInterval(p.H(1, 2), 1, 1);
  ExpectInterval(p.H(2, 1), 1, 1);
  ExpectInterval(p.H(1, 1), 0, 0);
  ExpectInterval(p.H(2, 2), 0, 0);
  // exp over [0, 1]: value and H11 [1, e], outward.
  const IntervalHessianValue& e = IntervalHessianUnary(kOpExp, Hess(1, 0, 1, 1));
  EXPECT_EQ(e.value.lower, 1);
  EXPECT_TRUE(e.H(1, 1).Contains(std::exp(1.0)));
  EXPECT_EQ(e.H(1, 1).lower, 1);
  // At most two representable steps above the library's e are allowed, which keeps the outward
  // rounding tight.
  EXPECT_LE(e.H(1, 1).upper, std::nextafter(std::nextafter(std::exp(1.0), 4), 4));
  // An operand that is the scratch record itself: exp(exp(x)).
  IntervalHessianValue& x = Hess(1, 0, 0.5, 1);
  // The inner result is passed on without a copy, so the operator must have read what it needs
  // from its operand before overwriting the record.
  const IntervalHessianValue& ee = IntervalHessianUnary(kOpExp, IntervalHessianUnary(kOpExp, x));
  // With u = e^x, the second derivative of exp(exp(x)) is e^u * u * (u + 1), taken here at the box
  // end x = 0.5.
  const double inner = std::exp(0.5), d2 = std::exp(inner) * inner * (inner + 1);
  EXPECT_TRUE(ee.H(1, 1).Contains(d2));
}

TEST_F(IntervalDerivatives, TapeBeyondCapacityGrowsAndMissingTapeRecordsError37) {
  // Room for one item, while three operations follow, so the tape has to grow without losing the
  // items already recorded.
  Record(1);
  IntervalGradientValue& x = Grad(1, 1, 2);
  IntervalGradientValue& y = Grad(2, 3, 4);
  IntervalGradientValue a, b;
  a.CopyFrom(IntervalGradientBinary(kOpMultiply, x, y));
  b.CopyFrom(IntervalGradientUnary(kOpSquare, a));
  IntervalGradientBinary(kOpAdd, b, x);
  EXPECT_EQ(ctx.tapeLength, 3);
  EXPECT_EQ(ctx.errorCount, 0);
  auto rows = Rows(2);
  ASSERT_TRUE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
  // (xy)^2 + x: d2/dxdy = 4xy.
  EXPECT_TRUE(rows[0][1].Contains(4 * 1.5 * 3.5));

  InterpreterContext fresh;
  IntervalGradientValue v(&fresh);
  v.Resize(1, &fresh);
  v.SetVariable(1, Interval{0, 1});
  // Recording is switched on by hand with no tape allocated; the first operator must report this
  // instead of writing an item.
  fresh.tapeRecording = 1;
  IntervalGradientUnary(kOpExp, v);
  EXPECT_EQ(fresh.firstErrorCode, kInterpMissingCountingPass);
  // No capacity measured: the allocation itself fails with 37.
  InterpreterContext unmeasured;
  EXPECT_FALSE(AllocateIntervalGradientTape(&unmeasured, 2));
  EXPECT_EQ(unmeasured.firstErrorCode, kInterpMissingCountingPass);
  EXPECT_FALSE(AllocateIntervalTape(&unmeasured));
}

TEST_F(IntervalDerivatives, SweepRejectsBadOpCode) {
  Record(2);
  IntervalGradientUnary(kOpExp, Grad(1, 0, 1));
  // A valid item is altered after recording, so the sweep meets an unknown operation. It must
  // return false and record the error.
  Intervals(&ctx).gradientTape.items[1]->opCode = 99;
  auto rows = Rows(2);
  EXPECT_FALSE(IntervalGradientHessianSweep(rows.data(), true, false, &ctx));
  EXPECT_EQ(ctx.firstErrorCode, kInterpInvalidOperation);
}

// Kind 13: contraction.
class Contraction : public ::testing::Test {
 protected:
  Contraction() {
    Intervals(&ctx).tapeCapacity = 2;  // small: the recordings below grow the tape
    // EXPECT is used because the ASSERT macros contain a return statement, which a constructor
    // does not allow.
    EXPECT_TRUE(AllocateIntervalTape(&ctx));
    ctx.tapeLength = 0;
  }
  // The variable takes its box as it stands at the time of the call, so boxes must be filled, with
  // at least j entries, before this is used.
  IntervalTapeEntry Var(int32_t j) {
    IntervalTapeEntry v;
    v.Resize(0, &ctx);
    v.SetVariable(j, boxes[static_cast<size_t>(j - 1)]);
    return v;
  }
  InterpreterContext ctx;
  std::vector<Interval> boxes;
};

TEST_F(Contraction, LinearEqualityAndInequality) {
  for (bool inequality : {false, true}) {
    boxes = {{0, 10}, {0, 10}};
    ctx.tapeLength = 0;
    const IntervalTapeEntry sum = IntervalTapeBinary(kOpAdd, Var(1), Var(2));
    const IntervalTapeEntry g = IntervalTapeBinaryReal(kOpSubtract, sum, 5);
    ExpectInterval(g.value, -5, 15);
    EXPECT_EQ(ctx.tapeLength, 2);
    // Equality sets the difference to [0, 0], so the sum becomes [5, 5] and x is cut to [5, 5] -
    // [0, 10] = [-5, 5], within its box [0, 5]. For the inequality the difference is [-5, 0], the
    // sum [0, 5], and x again ends at [0, 5].
    IntervalTapeBackwardContract(boxes.data(), true, inequality, &ctx);
    if (inequality) {
      ExpectInterval(Intervals(&ctx).tape[2].value, -5, 0);
    } else {
      ExpectInterval(Intervals(&ctx).tape[2].value, 0, 0);
      ExpectInterval(Intervals(&ctx).tape[1].value, 5, 5);
    }
    ExpectInterval(boxes[0], 0, 5);
    ExpectInterval(boxes[1], 0, 5);
  }
  // A difference that cannot be 0 is left alone, and the boxes with it.
  boxes = {{6, 10}, {0, 10}};
  ctx.tapeLength = 0;
  // x + x is [12, 20] and the difference [7, 15], which excludes 0.
  IntervalTapeBinaryReal(kOpSubtract, IntervalTapeBinary(kOpAdd, Var(1), Var(1)), 5);
  IntervalTapeBackwardContract(boxes.data(), true, false, &ctx);
  ExpectInterval(boxes[0], 6, 10);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(Contraction, SquaresPowersAndExp) {
  struct Case {
    double lo, hi;
    bool power, inequality;
    double wantLo, wantHi;
  } cases[] = {
      {-3, 3, false, false, -2, 2},                               // square: both roots
      {1, 3, false, false, 2, 2},   {-3, 3, true, false, -2, 2},  // power 2: both roots as well (no feasible point
                                                                  // lost)
      {-3, 3, true, true, -2, 2},   {1, 3, true, false, 2, 2},   {-3, -1, true, false, -2, -2},
  };
  for (const Case& c : cases) {
    boxes = {{c.lo, c.hi}};
    ctx.tapeLength = 0;
    const IntervalTapeEntry sq =
        c.power ? IntervalTapeBinaryReal(kOpPower, Var(1), 2) : IntervalTapeUnary(kOpSquare, Var(1));
    IntervalTapeBinaryReal(kOpSubtract, sq, 4);
    IntervalTapeBackwardContract(boxes.data(), true, c.inequality, &ctx);
    EXPECT_NEAR(boxes[0].lower, c.wantLo, 1e-15) << c.lo << " " << c.power;
    EXPECT_NEAR(boxes[0].upper, c.wantHi, 1e-15) << c.lo << " " << c.power;
    // The tolerance above works in both directions, so these two checks add that rounding may only
    // widen the box. A bound just inside 2 would cut off the true solution.
    EXPECT_LE(boxes[0].lower, c.wantLo);
    EXPECT_GE(boxes[0].upper, c.wantHi);
  }
  // exp(x) <= 1 on [-2, 2]: [-2, 0].
  boxes = {{-2, 2}};
  ctx.tapeLength = 0;
  IntervalTapeBinaryReal(kOpSubtract, IntervalTapeUnary(kOpExp, Var(1)), 1);
  IntervalTapeBackwardContract(boxes.data(), true, true, &ctx);
  EXPECT_EQ(boxes[0].lower, -2);
  EXPECT_GE(boxes[0].upper, 0);
  EXPECT_LE(boxes[0].upper, 1e-15);
  // The intermediate entry is narrowed as well: exp(x) - 1 <= 0 limits item 1 to at most 1, and
  // its logarithm then gives the bound 0 for x.
  EXPECT_LE(Intervals(&ctx).tape[1].value.upper, 1);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(Contraction, ProjectionsThatLeaveTheOperand) {
  // The backward step for these operations does not narrow the operands, although a constraint
  // such as tanh(x) = 0.5 would allow it. For cosh the difference is at least 1 - 0.5, so it
  // cannot reach 0 in the first place.
  for (int32_t op : {kOpMax, kOpMin, kOpSign, kOpCosh, kOpSinh, kOpTanh}) {
    boxes = {{-1, 3}, {0, 2}};
    ctx.tapeLength = 0;
    const IntervalTapeEntry r =
        op == kOpMax || op == kOpMin ? IntervalTapeBinary(op, Var(1), Var(2)) : IntervalTapeUnary(op, Var(1));
    IntervalTapeBinaryReal(kOpSubtract, r, 0.5);
    IntervalTapeBackwardContract(boxes.data(), true, false, &ctx);
    ExpectInterval(boxes[0], -1, 3);
    ExpectInterval(boxes[1], 0, 2);
  }
}

TEST_F(Contraction, FailedEntryIsSkippedAndCounted) {
  boxes = {{2, 3}};
  ctx.tapeLength = 0;
  const IntervalTapeEntry a = IntervalTapeUnary(kOpAcos, Var(1));
  EXPECT_TRUE(IsNaNEnclosure(a.value));
  // Unlike the gradient tape, which keeps the operation's code on failure, a failed entry here
  // carries code 0. It still takes up its place, so the length is 1.
  EXPECT_EQ(a.opCode, 0);
  EXPECT_EQ(ctx.tapeLength, 1);
  EXPECT_EQ(ctx.firstErrorCode, kInterpUnfeasibleArgument);
  IntervalTapeBinaryReal(kOpSubtract, a, 1);
  // The last entry is computed from a NaN operand; going backward over it must leave the box as it
  // was.
  IntervalTapeBackwardContract(boxes.data(), true, false, &ctx);
  ExpectInterval(boxes[0], 2, 3);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace

// Through the value layer: variables read in the interval modes and the operators.
namespace {

class IntervalModes : public ::testing::TestWithParam<int32_t> {};

TEST_P(IntervalModes, VariablesAndOperatorsOfTheMode) {
  InterpreterContext ctx;
  // The mode decides which kind of payload the variables get, so it is set before they are read.
  ctx.mode = GetParam();
  ctx.derivativeLength = 2;
  // The gradient and Hessian kinds need no tape here, since no recording is started; the
  // contraction kind appends an entry for each operator.
  if (ctx.mode == kKindIntervalTape) {
    Intervals(&ctx).tapeCapacity = 4;
    ASSERT_TRUE(AllocateIntervalTape(&ctx));
  }
  TypedValue x(&ctx), y(&ctx), p(&ctx);
  ASSERT_TRUE(x.SetVariable(1, 1.5, 1, 2));
  ASSERT_TRUE(y.SetVariable(2, 3.5, 3, 4));
  EXPECT_EQ(x.kind(), ctx.mode);
  p.Assign(MulValueValue(x, y));
  ASSERT_EQ(p.kind(), ctx.mode);
  const KindFamily* family = FamilyFor(ctx.mode);
  ASSERT_NE(family, nullptr);
  // The family lookup gives access to the value interval whatever the payload type, so one check
  // serves all three kinds.
  ExpectInterval(*family->LeadingInterval(*p.payload()), 3, 8);
  if (ctx.mode == kKindIntervalGradient) ExpectInterval(p.PayloadAs<IntervalGradientValue>().gradient[2], 1, 2);
  if (ctx.mode == kKindIntervalHessian) ExpectInterval(p.PayloadAs<IntervalHessianValue>().H(1, 2), 1, 1);
  // A divisor that holds 0 stops with error 30; one that does not divides outward.
  const TypedValue& q = DivValueReal(p, 4);
  // [3, 8] / 4 is exact in binary, so outward rounding must not widen it.
  ExpectInterval(*FamilyFor(q.kind())->LeadingInterval(*q.payload()), 0.75, 2);
  TypedValue z(&ctx);
  ASSERT_TRUE(z.SetVariable(1, 0, -1, 1));
  DivValueValue(p, z);
  EXPECT_EQ(ctx.firstErrorCode, kInterpDivisionByZero);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntervalModes,
                         ::testing::Values(kKindIntervalGradient, kKindIntervalHessian, kKindIntervalTape));

}  // namespace
