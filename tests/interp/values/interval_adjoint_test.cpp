// Interval adjoint entries (kind 10): partials of the hand-computed cases, domain failures that
// still append, node blocks kept across evaluations and refused past their size, the whole-formula
// block that grows, and the reverse sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interp/values/error_codes.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_state.h"
#include "interp/values/op_codes.h"

using namespace interp;

namespace {

void ExpectInterval(const Interval& v, double lower, double upper) {
  EXPECT_EQ(v.lower, lower);
  EXPECT_EQ(v.upper, upper);
}

class IntervalAdjoints : public ::testing::Test {
 protected:
  IntervalAdjoints() { EXPECT_TRUE(PrepareIntervalAdjointFormula(&ctx, 2)); }
  IntervalAdjointEntry Var(int32_t j, double lo, double hi) {
    IntervalAdjointEntry v;
    v.Resize(0, &ctx);
    v.SetVariable(j, Interval{lo, hi});
    return v;
  }
  InterpreterContext ctx;
};

TEST_F(IntervalAdjoints, PartialsOfProductsQuotientsAndMaxima) {
  const IntervalAdjointEntry p = IntervalAdjointBinary(kOpMultiply, Var(1, 1, 2), Var(2, 3, 4));
  ExpectInterval(p.value, 3, 8);
  ExpectInterval(p.partial1, 3, 4);
  ExpectInterval(p.partial2, 1, 2);
  EXPECT_EQ(p.operand1, -1);
  EXPECT_EQ(p.operand2, -2);
  EXPECT_EQ(p.own, 1);
  // d(x/y)/dy = -x / y^2 over x in [1, 2], y in [2, 4]: [-0.5, -0.0625].
  const IntervalAdjointEntry q = IntervalAdjointBinary(kOpDivide, Var(1, 1, 2), Var(2, 2, 4));
  ExpectInterval(q.partial1, 0.25, 0.5);
  ExpectInterval(q.partial2, -0.5, -0.0625);
  const IntervalAdjointEntry m = IntervalAdjointBinary(kOpMax, Var(1, 0, 1), Var(2, 2, 3));
  ExpectInterval(m.partial1, 0, 0);
  ExpectInterval(m.partial2, 1, 1);
  const IntervalAdjointEntry u = IntervalAdjointBinary(kOpMax, Var(1, 0, 1), Var(2, 0.5, 3));
  ExpectInterval(u.partial1, 0, 1);
  ExpectInterval(u.partial2, 0, 1);
  // sqrt over [0, 4]: the partial keeps away from 0, 1 / (2 [2.2e-16, 2]).
  const IntervalAdjointEntry s = IntervalAdjointUnary(kOpSqrt, Var(1, 0, 4));
  ExpectInterval(s.value, 0, 2);
  EXPECT_EQ(s.partial1.lower, 0.25);
  EXPECT_TRUE(std::isfinite(s.partial1.upper));
  EXPECT_EQ(ctx.tapeLength, 5);
  EXPECT_EQ(ctx.errorCount, 0);
}

TEST_F(IntervalAdjoints, DomainFailuresStillAppend) {
  struct Case {
    int32_t op;
    double lo, hi, exponent;
    int32_t code;  // 0: succeeds
  } cases[] = {
      {kOpAcos, 2, 3, 0, kInterpUnfeasibleArgument},      {kOpAcos, 0.5, 3, 0, 0},
      {kOpAsin, -4, -2, 0, kInterpUnfeasibleArgument},    {kOpLn, -1, 0, 0, kInterpUnfeasibleArgument},
      {kOpPower, -1, 1, -1, kInterpDivisionByZero},       {kOpPower, -1, 1, 0.5, 0},
      {kOpPower, -2, -1, 0.5, kInterpUnfeasibleArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op * 100 + c.lo);
    ctx.errorCount = 0;
    ctx.firstErrorCode = 0;
    const int32_t before = ctx.tapeLength;
    const IntervalAdjointEntry x = Var(1, c.lo, c.hi);
    const IntervalAdjointEntry r =
        c.op == kOpPower ? IntervalAdjointBinaryReal(kOpPower, x, c.exponent) : IntervalAdjointUnary(c.op, x);
    EXPECT_EQ(ctx.tapeLength, before + 1);
    EXPECT_EQ(ctx.firstErrorCode, c.code);
    if (c.code) {
      EXPECT_TRUE(std::isnan(r.value.lower) && std::isnan(r.value.upper));
      ExpectInterval(r.partial1, 0, 0);
      ExpectInterval(r.partial2, 0, 0);
    } else {
      EXPECT_FALSE(std::isnan(r.value.lower));
    }
  }
}

TEST_F(IntervalAdjoints, SweepEnclosesTheGradient) {
  // f = x * exp(y) - x^2 over x in [1, 2], y in [0, 1]: df/dx = e^y - 2x, df/dy = x e^y.
  const IntervalAdjointEntry x = Var(1, 1, 2), y = Var(2, 0, 1);
  const IntervalAdjointEntry e = IntervalAdjointUnary(kOpExp, y);
  const IntervalAdjointEntry xe = IntervalAdjointBinary(kOpMultiply, x, e);
  const IntervalAdjointEntry x2 = IntervalAdjointUnary(kOpSquare, x);
  IntervalAdjointBinary(kOpSubtract, xe, x2);
  std::vector<Interval> g(2, Interval{0, 0});
  ASSERT_TRUE(IntervalAdjointSweep(g, true, false, &ctx));
  for (double px : {1.0, 1.5, 2.0})
    for (double py : {0.0, 0.5, 1.0}) {
      EXPECT_TRUE(g[0].Contains(std::exp(py) - 2 * px));
      EXPECT_TRUE(g[1].Contains(px * std::exp(py)));
    }
  // The formula block grew past its prepared size of 2 without an error.
  EXPECT_EQ(ctx.tapeLength, 4);
  EXPECT_EQ(ctx.errorCount, 0);
  // Subtracting the same sweep gives back zero-centred intervals.
  ASSERT_TRUE(IntervalAdjointSweep(g, true, true, &ctx));
  EXPECT_TRUE(g[0].Contains(0));
  EXPECT_TRUE(g[1].Contains(0));
}

TEST_F(IntervalAdjoints, NodeBlocksAreKeptAndRefusedPastTheirSize) {
  IntervalAdjointNodeStorage node;
  node.itemCount = 1;
  ASSERT_TRUE(PrepareIntervalAdjointNodeStorage(&node, &ctx));
  ASSERT_NE(node.payload, nullptr);
  EXPECT_EQ(node.payloadKind, kKindIntervalAdjoint);
  const IntervalAdjointBlock* block = node.payload.get();
  IntervalAdjointUnary(kOpExp, Var(1, 0, 1));
  EXPECT_EQ(ctx.errorCount, 0);
  // A second append exceeds the node's one entry: error 37, nothing written past the block.
  const IntervalAdjointEntry over = IntervalAdjointUnary(kOpExp, Var(1, 0, 1));
  EXPECT_EQ(ctx.firstErrorCode, kInterpMissingCountingPass);
  EXPECT_TRUE(std::isnan(over.value.lower));
  EXPECT_EQ(block->Capacity(), 1);
  // A block of kind 10 is kept even when the count has grown.
  node.itemCount = 5;
  ASSERT_TRUE(PrepareIntervalAdjointNodeStorage(&node, &ctx));
  EXPECT_EQ(node.payload.get(), block);
  EXPECT_EQ(ctx.tapeLength, 0);
  // No node: appends find no block.
  ctx.errorCount = 0;
  ASSERT_TRUE(PrepareIntervalAdjointNodeStorage(nullptr, &ctx));
  IntervalAdjointUnary(kOpExp, Var(1, 0, 1));
  EXPECT_EQ(ctx.errorCount, 1);
}

}  // namespace
