// The derivative kinds at their edges: domain and divisor failures that name an operand, ties of
// MAX and MIN (the whole derivative of the left side in every mode), the Hessian sweep's
// bookkeeping (contributions, the subtract flag, empty and plain-variable recordings, bad op
// codes), tapes and node blocks that overflow the measured capacity, and the kinds on the value
// layer's road (variables set by evaluation mode, operators dispatching to the families).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "derivative_expr.h"
#include "interp/values/arithmetic.h"
#include "interp/values/error_codes.h"
#include "interp/values/kind_family.h"
#include "interp/values/operation_tape.h"
#include "values_fixture.h"

using namespace interp;
using namespace interp_test;

namespace {

class DerivativeEdges : public ::testing::Test {
 protected:
  // A gradient value of n variables: value v and the given gradient.
  GradientValue Grad(double v, std::vector<double> g, int32_t reference = 0) {
    GradientValue r;
    r.Resize(static_cast<int32_t>(g.size()), &ctx);
    r.value = v;
    for (size_t i = 0; i < g.size(); ++i) r.gradient[i + 1] = g[i];
    r.tapeReference = reference;
    return r;
  }
  GradientValue Variable(int32_t j, int32_t n, double x) {
    GradientValue r;
    r.Resize(n, &ctx);
    r.SetVariable(j, x);
    return r;
  }
  HessianValue HVariable(int32_t j, int32_t n, double x) {
    HessianValue r;
    r.Resize(n, &ctx);
    r.SetVariable(j, x);
    return r;
  }
  AdjointEntry AVariable(int32_t j, double x) {
    AdjointEntry e;
    e.context = &ctx;
    e.value = x;
    e.own = -j;
    return e;
  }
  std::vector<double> GradientOf(const GradientValue& g) {
    return std::vector<double>(g.gradient.get() + 1, g.gradient.get() + 1 + g.count);
  }
  void StartRecording(int32_t n, int32_t capacity) {
    Derivatives(&ctx).tapeCapacity = capacity;
    ASSERT_TRUE(AllocateOperationTape(&ctx, n));
    ctx.tapeRecording = 1;
    ctx.tapeLength = 0;
  }
  // The tape Hessian of the current recording, n x n from index 1.
  std::vector<std::vector<double>> Sweep(int32_t n, bool subtract = false,
                                         std::vector<std::vector<double>> start = {}) {
    if (start.empty()) start.assign(static_cast<size_t>(n) + 1, std::vector<double>(static_cast<size_t>(n) + 1, 0.0));
    std::vector<double*> rows;
    for (auto& r : start) rows.push_back(r.data());
    EXPECT_TRUE(TapeHessianSweep(rows.data(), false, subtract, &ctx));
    return start;
  }
  std::vector<double> FlatSweep(int32_t n) {
    std::vector<double> g(static_cast<size_t>(n), 0.0);
    EXPECT_TRUE(AdjointSweep(g, true, false, &ctx));
    return g;
  }
  void StartAdjoint(int32_t capacity) {
    Derivatives(&ctx).tapeCapacity = capacity;
    ASSERT_TRUE(AllocateAdjointTape(&ctx));
    ctx.tapeLength = 0;
  }

  InterpreterContext ctx;
};

// x^y at (2, 3) in every mode: gradient (12, 8 ln 2), Hessian 12, 4 + 12 ln 2, 8 (ln 2)^2.
// x^c at x = 0 with a fractional c: the value 0 is finite, and so are the derivatives, those of the
// nearest point a difference step inside the domain. The slope of x^0.62 there lies between the
// chord from 0 to that step and 0 (the function is concave), the curvature is negative; x^1.5 keeps
// its slope 0 and gets a finite positive curvature.
TEST_F(DerivativeEdges, FractionalPowersAtZeroHaveFiniteDerivatives) {
  const double step = 1.4901161193848e-8;
  for (double c : {0.62, 1.5}) {
    SCOPED_TRACE(c);
    const GradientValue& g = GradientPowReal(Variable(1, 1, 0.0), c);
    EXPECT_EQ(ctx.errorCount, 0);
    EXPECT_EQ(g.value, 0.0);
    ASSERT_TRUE(std::isfinite(g.gradient[1]));
    const HessianValue& h = HessianPowReal(HVariable(1, 1, 0.0), c);
    ASSERT_TRUE(std::isfinite(h.gradient[1]) && std::isfinite(h.H(1, 1)));
    if (c < 1) {
      EXPECT_GT(g.gradient[1], 0.0);
      EXPECT_LE(g.gradient[1], std::pow(step, c) / step);
      EXPECT_LT(h.H(1, 1), 0.0);
    } else {
      EXPECT_EQ(g.gradient[1], 0.0);
      EXPECT_GT(h.H(1, 1), 0.0);
    }
  }
  // Away from 0 the rule is the plain one: 0.62 x^-0.38 at 1E9.
  const GradientValue& far = GradientPowReal(Variable(1, 1, 1e9), 0.62);
  EXPECT_NEAR(far.gradient[1], 0.62 * std::pow(1e9, -0.38), 1e-15);
}

TEST_F(DerivativeEdges, PowerAtTwoThree) {
  const double l = std::log(2.0);
  StartRecording(2, 1);
  GradientValue x = Variable(1, 2, 2), y = Variable(2, 2, 3);
  const GradientValue& f = GradientPow(x, y);
  EXPECT_DOUBLE_EQ(f.value, 8);
  EXPECT_DOUBLE_EQ(f.gradient[1], 12);
  EXPECT_DOUBLE_EQ(f.gradient[2], 8 * l);
  const auto h = Sweep(2);
  EXPECT_DOUBLE_EQ(h[1][1], 12);
  EXPECT_DOUBLE_EQ(h[1][2], 4 + 12 * l);
  EXPECT_DOUBLE_EQ(h[2][1], 4 + 12 * l);
  EXPECT_DOUBLE_EQ(h[2][2], 8 * l * l);

  HessianValue hx = HVariable(1, 2, 2), hy = HVariable(2, 2, 3);
  const HessianValue& hf = HessianPow(hx, hy);
  EXPECT_DOUBLE_EQ(hf.gradient[1], 12);
  EXPECT_DOUBLE_EQ(hf.gradient[2], 8 * l);
  EXPECT_DOUBLE_EQ(hf.H(1, 1), 12);
  EXPECT_DOUBLE_EQ(hf.H(1, 2), 4 + 12 * l);
  EXPECT_DOUBLE_EQ(hf.H(2, 1), 4 + 12 * l);
  EXPECT_DOUBLE_EQ(hf.H(2, 2), 8 * l * l);

  StartAdjoint(1);
  AdjointPow(AVariable(1, 2), AVariable(2, 3));
  const auto g = FlatSweep(2);
  EXPECT_DOUBLE_EQ(g[0], 12);
  EXPECT_DOUBLE_EQ(g[1], 8 * l);
  EXPECT_EQ(ctx.errorCount, 0);
}

// Each failing operation records its error and answers the operand it names, in every kind.
TEST_F(DerivativeEdges, DomainAndDivisorFailuresNameAnOperand) {
  struct Row {
    const char* what;
    int32_t op;
    bool binary;  // x op y with both derivative values; else unary of x
    double x, y;
    int32_t error;
  };
  const Row rows[] = {
      {"SQRT(0)", kOpSqrt, false, 0, 0, kInterpUnfeasibleArgument},
      {"LN(0)", kOpLn, false, 0, 0, kInterpUnfeasibleArgument},
      {"LN(-1)", kOpLn, false, -1, 0, kInterpUnfeasibleArgument},
      {"ACOS(1)", kOpAcos, false, 1, 0, kInterpUnfeasibleArgument},
      {"ASIN(-1)", kOpAsin, false, -1, 0, kInterpUnfeasibleArgument},
      {"0^y", kOpPower, true, 0, 2, kInterpUnfeasibleArgument},
      {"x/0", kOpDivide, true, 3, 0, kInterpDivisionByZero},
  };
  for (const Row& r : rows) {
    ResetFirstError(&ctx);
    GradientValue x = Grad(r.x, {1, 0}), y = Grad(r.y, {0, 1});
    const GradientValue& g = r.binary ? GradientBinary(r.op, x, y) : GradientUnary(r.op, x);
    EXPECT_EQ(&g, &x) << r.what;
    EXPECT_EQ(ctx.firstErrorCode, r.error) << r.what;

    ResetFirstError(&ctx);
    HessianValue hx = HVariable(1, 2, r.x), hy = HVariable(2, 2, r.y);
    const HessianValue& h = r.binary ? HessianBinary(r.op, hx, hy) : HessianUnary(r.op, hx);
    EXPECT_EQ(&h, &hx) << r.what;
    EXPECT_EQ(ctx.firstErrorCode, r.error) << r.what;

    ResetFirstError(&ctx);
    StartAdjoint(4);
    const AdjointEntry ax = AVariable(1, r.x), ay = AVariable(2, r.y);
    const AdjointEntry a = r.binary ? AdjointBinary(r.op, ax, ay) : AdjointUnary(r.op, ax);
    EXPECT_EQ(a.own, -1) << r.what;
    EXPECT_EQ(a.value, r.x) << r.what;
    EXPECT_EQ(ctx.firstErrorCode, r.error) << r.what;
    EXPECT_EQ(ctx.tapeLength, 0) << r.what << ": a failed operation leaves no entry behind";
  }
  // c / y with y = 0 names y; x / c with c = 0 names x.
  ResetFirstError(&ctx);
  GradientValue y = Grad(0, {1, 0});
  EXPECT_EQ(&GradientRealDiv(2, y), &y);
  EXPECT_EQ(ctx.firstErrorCode, kInterpDivisionByZero);
  GradientValue x = Grad(2, {1, 0});
  EXPECT_EQ(&GradientDivReal(x, 0), &x);
}

TEST_F(DerivativeEdges, AbsAndSignAtZeroHaveZeroDerivatives) {
  HessianValue x = HVariable(1, 1, 0);
  const HessianValue& h = HessianAbs(HessianSquare(x));
  EXPECT_EQ(h.gradient[1], 0);
  GradientValue g = Variable(1, 1, 0);
  EXPECT_EQ(GradientAbs(g).gradient[1], 0);
  EXPECT_EQ(GradientSign(Grad(-2, {3})).gradient[1], 0);
  EXPECT_EQ(ctx.errorCount, 0);
}

// At a tie MAX and MIN pass the whole derivative of the left operand in every mode: MAX(x, x) has
// derivative 1, and the forward and reverse gradients of MAX(x, y) at x = y agree.
TEST_F(DerivativeEdges, TiesTakeTheLeftOperandInEveryMode) {
  for (int32_t op : {kOpMax, kOpMin}) {
    // MAX(x, x)
    StartRecording(1, 4);
    GradientValue x = Variable(1, 1, 1.5);
    EXPECT_EQ(GradientBinary(op, x, x).gradient[1], 1.0);
    EXPECT_EQ(Sweep(1)[1][1], 0.0);
    HessianValue hx = HVariable(1, 1, 1.5);
    EXPECT_EQ(HessianBinary(op, hx, hx).gradient[1], 1.0);
    StartAdjoint(4);
    const AdjointEntry ax = AVariable(1, 1.5);
    AdjointBinary(op, ax, ax);
    EXPECT_EQ(FlatSweep(1)[0], 1.0);

    // MAX(x, y) at x = y (nearly equal): (1, 0) forward, reverse and Hessian kind.
    GradientValue gx = Variable(1, 2, 2), gy = Variable(2, 2, 2 + 1e-12);
    EXPECT_EQ(GradientOf(GradientBinary(op, gx, gy)), (std::vector<double>{1, 0}));
    StartAdjoint(4);
    AdjointBinary(op, AVariable(1, 2), AVariable(2, 2 + 1e-12));
    EXPECT_EQ(FlatSweep(2), (std::vector<double>{1, 0}));
    HessianValue h1 = HVariable(1, 2, 2), h2 = HVariable(2, 2, 2 + 1e-12);
    const HessianValue& hm = HessianBinary(op, h1, h2);
    EXPECT_EQ(hm.gradient[1], 1.0);
    EXPECT_EQ(hm.gradient[2], 0.0);
  }
  // Operand gradients (1, 0) and (0.5, -2) at a tie: the left one, whole.
  EXPECT_EQ(GradientOf(GradientMax(Grad(1, {1, 0}), Grad(1, {0.5, -2}))), (std::vector<double>{1, 0}));
  // With a constant: MAX(x, 3) at x = 2 gives 0, at x = 3 + 1e-10 (tied) x's gradient.
  EXPECT_EQ(GradientMaxReal(Grad(2, {1, 4}), 3).gradient[2], 0);
  EXPECT_EQ(GradientMaxReal(Grad(3 + 1e-10, {1, 4}), 3).gradient[2], 4);
  // MIN(3, y): y = 1 gives y's partial, y = 5 gives 0.
  StartAdjoint(4);
  AdjointRealMin(3, AVariable(1, 1));
  EXPECT_EQ(FlatSweep(1)[0], 1);
  StartAdjoint(4);
  AdjointRealMin(3, AVariable(1, 5));
  EXPECT_EQ(FlatSweep(1)[0], 0);
  // The sweep compares a stored constant: MAX(x, 3) with x = 3 sweeps into x.
  StartRecording(1, 4);
  GradientValue x = Variable(1, 1, 3);
  const GradientValue& m = GradientMaxReal(x, 3);
  GradientValue kept;
  kept.CopyFrom(m);
  GradientSquare(kept);  // d2/dx2 of max(x, 3)^2 = 2 through x
  EXPECT_EQ(Sweep(1)[1][1], 2.0);
}

TEST_F(DerivativeEdges, SweepAddsAndSubtractsTheProduct) {
  StartRecording(2, 2);
  GradientValue x = Variable(1, 2, 3), y = Variable(2, 2, 5);
  GradientMul(x, y);
  auto h = Sweep(2);
  EXPECT_EQ(h[1][2], 1);
  EXPECT_EQ(h[2][1], 1);
  EXPECT_EQ(h[1][1], 0);
  EXPECT_EQ(h[2][2], 0);
  // The right-hand side swept with the subtract flag lowers the same entries.
  ctx.tapeRecording = 1;
  ctx.tapeLength = 0;
  GradientValue x2 = Variable(1, 2, 3), y2 = Variable(2, 2, 5);
  GradientMulReal(GradientMul(x2, y2), 3);
  h = Sweep(2, true, h);
  EXPECT_EQ(h[1][2], -2);
  EXPECT_EQ(h[2][1], -2);
  // The adjoint sweep: x*y adds y at x and x at y; x + x gives 2.
  StartAdjoint(2);
  AdjointMul(AVariable(1, 3), AVariable(2, 5));
  EXPECT_EQ(FlatSweep(2), (std::vector<double>{5, 3}));
  StartAdjoint(2);
  AdjointAdd(AVariable(1, 3), AVariable(1, 3));
  EXPECT_EQ(FlatSweep(1)[0], 2);
  std::vector<double> g{10, 10};
  StartAdjoint(2);
  AdjointMul(AVariable(1, 3), AVariable(2, 5));
  ASSERT_TRUE(AdjointSweep(g, true, true, &ctx));
  EXPECT_EQ(g, (std::vector<double>{5, 7}));
}

// t = x*y used by three later items: t receives every contribution before it is swept itself.
TEST_F(DerivativeEdges, SharedItemCollectsAllContributions) {
  StartRecording(2, 3);
  GradientValue x = Variable(1, 2, 0.7), y = Variable(2, 2, -1.3);
  GradientValue t, a, b;
  t.CopyFrom(GradientMul(x, y));
  a.CopyFrom(GradientSin(t));
  b.CopyFrom(GradientMul(t, t));
  GradientAdd(GradientAdd(a, b), t);  // sin(xy) + (xy)^2 + xy
  const auto h = Sweep(2);
  const double u = 0.7 * -1.3;
  const double f1 = std::cos(u) + 2 * u + 1, f2 = -std::sin(u) + 2;  // d/du, d2/du2
  EXPECT_NEAR(h[1][1], f2 * 1.3 * 1.3, 1e-14);
  EXPECT_NEAR(h[1][2], f2 * 0.7 * -1.3 + f1, 1e-14);
  EXPECT_NEAR(h[2][2], f2 * 0.7 * 0.7, 1e-14);
  EXPECT_GT(Derivatives(&ctx).tape.Capacity(), 3) << "seven items on a tape measured for three";
}

TEST_F(DerivativeEdges, EmptyAndPlainVariableRecordingsAddNothing) {
  StartRecording(2, 4);
  auto h = Sweep(2);
  for (const auto& row : h)
    for (double v : row) EXPECT_EQ(v, 0);
  // A function that is one plain variable has reference -j; the evaluator never sweeps it.
  ctx.tapeRecording = 1;
  GradientValue x = Variable(2, 2, 1.5);
  EXPECT_EQ(x.tapeReference, -2);
  EXPECT_EQ(ctx.tapeLength, 0);
}

TEST_F(DerivativeEdges, BadOpCodesRecordError33) {
  for (int32_t op : {0, 23, -1}) {
    ResetFirstError(&ctx);
    StartRecording(1, 2);
    GradientValue x = Variable(1, 1, 2);
    GradientSin(x);
    Derivatives(&ctx).tape.items[1]->opCode = op;
    std::vector<double> row(2, 0.0);
    double* rows[] = {row.data()};
    EXPECT_FALSE(TapeHessianSweep(rows, true, false, &ctx));
    EXPECT_EQ(ctx.firstErrorCode, kInterpInvalidOperation) << op;
  }
}

TEST_F(DerivativeEdges, NoMeasuredCapacityRecordsError37) {
  Derivatives(&ctx).tapeCapacity = -1;
  EXPECT_FALSE(AllocateOperationTape(&ctx, 2));
  EXPECT_EQ(ctx.firstErrorCode, kInterpMissingCountingPass);
  ResetFirstError(&ctx);
  EXPECT_FALSE(AllocateAdjointTape(&ctx));
  EXPECT_EQ(ctx.firstErrorCode, kInterpMissingCountingPass);
  // Recording without a tape: error 37, the value still computed.
  ResetFirstError(&ctx);
  ctx.tapeRecording = 1;
  GradientValue x = Variable(1, 1, 2);
  EXPECT_EQ(GradientSquare(x).value, 4);
  EXPECT_EQ(ctx.firstErrorCode, kInterpMissingCountingPass);
  ctx.tapeRecording = 0;
}

// More operations than the counting pass measured: the flat tapes grow, a node block records 37;
// nothing is written past an end (AddressSanitizer watches).
TEST_F(DerivativeEdges, RecordingsPastTheCapacity) {
  ExprBuilder b;
  Expr e = b.Var(1);
  const Expr y = b.Var(2);
  for (int k = 0; k < 60; ++k) e = Un(kOpSin, e * y) + e;
  const std::vector<double> point{0.3, 0.9};

  GradientTraits g{&ctx, 2};
  const GradientValue forward = EvalKind(e, point, g);
  StartRecording(2, 3);
  const GradientValue recorded = EvalKind(e, point, g);
  EXPECT_EQ(ctx.tapeLength, 180);
  EXPECT_EQ(GradientOf(recorded), GradientOf(forward));
  const auto tapeHessian = Sweep(2);
  HessianTraits ht{&ctx, 2};
  const HessianValue hv = EvalKind(e, point, ht);
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 1; j <= 2; ++j)
      EXPECT_NEAR(tapeHessian[static_cast<size_t>(i)][static_cast<size_t>(j)], hv.H(i, j), 1e-12 * std::fabs(hv.H(i, j)));

  StartAdjoint(3);
  AdjointTraits a{&ctx};
  EvalKind(e, point, a);
  const auto reverse = FlatSweep(2);
  EXPECT_NEAR(reverse[0], forward.gradient[1], 1e-12 * std::fabs(forward.gradient[1]));
  EXPECT_NEAR(reverse[1], forward.gradient[2], 1e-12 * std::fabs(forward.gradient[2]));
  EXPECT_EQ(ctx.errorCount, 0);

  // A node measured for one entry that appends two.
  NodeReverseStorage node;
  node.itemCount = 1;
  ASSERT_TRUE(PrepareAdjointNodeStorage(&node, &ctx));
  const AdjointEntry t = AdjointMul(AVariable(1, 2), AVariable(2, 3));
  const AdjointEntry s = AdjointSin(t);
  EXPECT_EQ(ctx.firstErrorCode, kInterpMissingCountingPass);
  EXPECT_DOUBLE_EQ(s.value, std::sin(6.0)) << "the value flows on";
  EXPECT_EQ(node.payload->length, 1);
  EndAdjointNodeEvaluation(&ctx);
}

// Node blocks: a cell of three entries that reads the entry of another cell; blocks stay on their
// nodes, are remade for a larger count or another kind, and the sweep subtracts on request.
TEST_F(DerivativeEdges, NodeBlocksAcrossCells) {
  NodeReverseStorage a, b;
  a.itemCount = 1;
  b.itemCount = 3;
  auto evaluate = [&](double x, double y) {
    EXPECT_TRUE(PrepareAdjointNodeStorage(&a, &ctx));
    const AdjointEntry t = AdjointMul(AVariable(1, x), AVariable(2, y));  // A: x*y
    EXPECT_TRUE(PrepareAdjointNodeStorage(&b, &ctx));
    AdjointAdd(AdjointExp(t), AdjointMulReal(AVariable(1, x), 2));  // B: exp(A) + 2x
    EndAdjointNodeEvaluation(&ctx);
  };
  evaluate(0.5, 2);
  const AdjointBlock* kept = a.payload.get();
  NodeReverseStorage* list[] = {&a, &b};
  std::vector<double> g(3, 0.0);  // from index 1
  ASSERT_TRUE(AdjointNodeSweep(list, g, false, false, &ctx));
  EXPECT_DOUBLE_EQ(g[1], 2 * std::exp(1.0) + 2);
  EXPECT_DOUBLE_EQ(g[2], 0.5 * std::exp(1.0));
  evaluate(1, 1);
  EXPECT_EQ(a.payload.get(), kept) << "a kind-7 block stays on its node";
  std::vector<double> h(3, 0.0);
  ASSERT_TRUE(AdjointNodeSweep(list, h, false, true, &ctx));
  EXPECT_DOUBLE_EQ(h[1], -(std::exp(1.0) + 2));
  // Another kind's payload is replaced.
  a.payloadKind = kKindIntervalAdjoint;
  ASSERT_TRUE(PrepareAdjointNodeStorage(&a, &ctx));
  EXPECT_EQ(a.payloadKind, kKindAdjoint);
  EndAdjointNodeEvaluation(&ctx);
  EXPECT_EQ(ctx.errorCount, 0);
}

// The kinds on the value layer's road: variables made by evaluation mode, the operators
// dispatching to the families, constants made like a template, #DIV/0! for a zero divisor.
class DerivativeKinds : public ValuesFixture {};

TEST_F(DerivativeKinds, OperatorsDispatchToTheFamilies) {
  context.derivativeLength = 2;
  for (int32_t mode : {kKindGradient, kKindHessian}) {
    context.mode = mode;
    TypedValue &x = Make(), &y = Make(), &p = Make();
    ASSERT_TRUE(x.SetVariable(1, 3.0, 0, 10));
    ASSERT_TRUE(y.SetVariable(2, 4.0, 0, 10));
    EXPECT_EQ(x.kind(), mode);
    p.Assign(MulValueValue(x, y));
    p.Assign(SubValueReal(p, 2.0));
    p.Assign(DivRealValue(1.0, p));  // 1 / (xy - 2)
    p.Assign(p.Negate());
    ASSERT_EQ(p.kind(), mode);
    const double q = 1.0 / (10 * 10);
    if (mode == kKindGradient) {
      const auto& g = p.PayloadAs<GradientValue>();
      EXPECT_DOUBLE_EQ(g.value, -0.1);
      EXPECT_DOUBLE_EQ(g.gradient[1], 4 * q);
      EXPECT_DOUBLE_EQ(g.gradient[2], 3 * q);
    } else {
      const auto& h = p.PayloadAs<HessianValue>();
      EXPECT_DOUBLE_EQ(h.gradient[1], 4 * q);
      // d2/dx2 of -1/(xy-2) = -2 y^2 / (xy-2)^3
      EXPECT_DOUBLE_EQ(h.H(1, 1), -2 * 16 / 1000.0);
    }
    EXPECT_TRUE(interp_test::IsError(DivValueReal(x, 0.0), kSheetErrorDiv0));
    ASSERT_TRUE(MakeConstantLike(x, 7.0, false));
    EXPECT_EQ(context.Result().kind(), mode);
    EXPECT_EQ(FamilyFor(mode)->LeadingValue(*context.Result().payload()), 7.0);
  }
  // Mode 7: variables are adjoint entries; without a tape an operation records error 37.
  context.mode = kKindAdjoint;
  TypedValue& v = Make();
  ASSERT_TRUE(v.SetVariable(2, 1.5, 0, 10));
  EXPECT_EQ(v.PayloadAs<AdjointEntry>().own, -2);
  Derivatives(&context).tapeCapacity = 4;
  ASSERT_TRUE(AllocateAdjointTape(&context));
  context.tapeLength = 0;
  TypedValue& w = Make();
  w.Assign(AddValueValue(v, v));
  w.Assign(MulValueReal(w, 3.0));
  std::vector<double> g(2, 0.0);
  ASSERT_TRUE(AdjointSweep(g, true, false, &context));
  EXPECT_EQ(g[1], 6.0);
  EXPECT_EQ(context.errorCount, 0);
  context.mode = 4;
}

}  // namespace
