// The evaluator's tape and box roads: the reverse Hessian against the forward Hessian and central
// differences, interval Hessians and interval adjoint gradients against point derivatives sampled
// in the box, affine forms, the contraction of a box by a constraint (hand-worked boxes), and sparse
// derivatives against the dense ones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "evaluator_fixture.h"
#include "interp/values/interval_arithmetic.h"

using namespace interp;

namespace frontend_test {
namespace {

// Every elementary function the derivative kinds carry, powers of each form, and a right-hand side.
const std::vector<std::wstring> kCurvedFormulas = {
    L"=B1^2*B2+EXP(B3)*B1-LN(B2^2+1)",
    L"=SQRT(B1^2+B2^2+1)/(B3^2+1)",
    L"=SUMPRODUCT(B1:B3,B1:B3)*B1",
    L"=(B1-B2)^3+B2*B3/4",
    L"=POWER(B2,B1)+ABS(B3-5)",
    L"=B2^B1*EXP(-B3^2)",
    L"=SIN(B1)*COS(B2*B3)+ATAN(B1*B2)",
    L"=2^B3+B1/B2-3*B1*B3",
};

// Widens both ends by a slack relative to the larger of 1 and |v|, so rounding at an endpoint does
// not fail a test: v = 1000 allows 1e-6, v = 0.01 allows 1e-9. A NaN in v gives false.
bool Encloses(const Interval& box, double v, double slack = 1e-9) {
  return box.lower - slack * std::max(1.0, std::fabs(v)) <= v && v <= box.upper + slack * std::max(1.0, std::fabs(v));
}

class TapeModes : public Evaluator {
 protected:
  // Boxes of width w from the points of RandomPoints (B2 stays positive).
  struct Box {
    std::vector<double> lower, upper;
  };
  // Each point becomes the lower corner, not the centre: with w = 0.2 a coordinate of 1.5 spans
  // [1.5, 1.7].
  std::vector<Box> Boxes(int count, double w) {
    std::vector<Box> boxes;
    for (const auto& x : RandomPoints(count)) {
      Box b{x, x};
      for (double& u : b.upper) u += w;
      boxes.push_back(b);
    }
    return boxes;
  }
  std::vector<double> Sample(const Box& b, std::mt19937_64& random) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> p(b.lower.size());
    for (size_t j = 0; j < p.size(); ++j) p[j] = b.lower[j] + (b.upper[j] - b.lower[j]) * u(random);
    return p;
  }
};

TEST_F(TapeModes, ReverseHessianAgreesWithForwardHessianAndDifferences) {
  Model(kCurvedFormulas);
  Put(L"D1", L"=B3*B1^2+1");
  // Function 1 gets a right-hand side that itself varies with B1 and B3. The model changes here
  // after Model set it up, so Build has to run again before the evaluator is used.
  functions.functions[1].rightRange = At(L"D1");
  ASSERT_TRUE(Build());
  // The difference quotient divides by 4 h^2 = 4e-10, which blows up the rounding of the values.
  // Hence the differences are held to 2e-4 only, far looser than the two automatic roads are to
  // each other.
  const double h = 1e-5;
  for (const auto& x : RandomPoints(4)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kCurvedFormulas.size()); ++f) {
      double vr = 0, vf = 0;
      std::vector<double> gr, gf, hr, hf;
      ASSERT_TRUE(evaluator->ReverseHessian(f, x, vr, gr, hr)) << "function " << f << " error "
                                                               << int(context.firstErrorCode);
      ASSERT_TRUE(evaluator->ForwardHessian(f, x, vf, gf, hf)) << "function " << f;
      EXPECT_NEAR(vr, vf, 1e-13 * std::max(1.0, std::fabs(vf)));
      for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(gr[j], gf[j], 1e-11 * std::max(1.0, std::fabs(gf[j])));
      for (size_t e = 0; e < 9; ++e)
        EXPECT_NEAR(hr[e], hf[e], 1e-10 * std::max(1.0, std::fabs(hf[e]))) << "function " << f << " entry " << e;
      // Central differences of the value, independently of both roads.
      for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k) {
          // Both shifts are added, so for i == k they land on one coordinate: at(h, h) is x + 2h
          // and at(h, -h) is x. The quotient then reads (f(x+2h) - 2f(x) + f(x-2h)) / (4h^2), and
          // the diagonal needs no branch of its own.
          auto at = [&](double di, double dk) {
            std::vector<double> p = x;
            p[i] += di;
            p[k] += dk;
            return Value(f, p);
          };
          const double fd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
          EXPECT_NEAR(hr[i * 3 + k], fd, 2e-4 * std::max(1.0, std::fabs(fd))) << "function " << f << " " << i << k;
        }
    }
  }
}

// The tape goes on after the entry that holds the result. A reverse sweep started from the last
// entry would give the derivatives of EXP(B2)*B3, whose first partial is 0 instead of 6.
TEST_F(TapeModes, AResultRecordedBeforeTheLastEntryIsSweptFromItself) {
  // C5 shows D5 by implicit intersection; D6 is evaluated (and recorded) after D5.
  Variables({1.5, 0.5, 2});
  Put(L"D4", L"=B1*B2");
  Put(L"D5", L"=B1^2*B3+B2");
  Put(L"D6", L"=EXP(B2)*B3");
  Put(L"C5", L"=D4:D6");
  AddFunction(At(L"C5"));
  ASSERT_TRUE(Build());
  const std::vector<double> x = {1.5, 0.5, 2};
  double value = 0;
  std::vector<double> g, hessian;
  ASSERT_TRUE(evaluator->ReverseHessian(0, x, value, g, hessian)) << int(context.firstErrorCode);
  EXPECT_DOUBLE_EQ(value, 1.5 * 1.5 * 2 + 0.5);
  // Gradient (2 x1 x3, 1, x1^2); Hessian [[2 x3, 0, 2 x1], 0, [2 x1, 0, 0]].
  EXPECT_DOUBLE_EQ(g[0], 6);
  EXPECT_DOUBLE_EQ(g[1], 1);
  EXPECT_DOUBLE_EQ(g[2], 2.25);
  // Row by row, entry i * 3 + k: 2 x3 = 4 at 0, and 2 x1 = 3 at 2 and 6, the mirrored places of
  // the mixed derivative by B1 and B3. B2 enters linearly, so its row and column are zero.
  const std::vector<double> expected = {4, 0, 3, 0, 0, 0, 3, 0, 0};
  for (size_t e = 0; e < 9; ++e) EXPECT_DOUBLE_EQ(hessian[e], expected[e]) << e;
  std::vector<double> reverse;
  ASSERT_TRUE(evaluator->ReverseGradient(0, x, value, reverse));
  EXPECT_EQ(reverse, g);
  Interval range;
  std::vector<Interval> ig, ih;
  // The same formula over the box [1, 2] x [0, 1] x [1, 3]. The second derivative by B2, entry 4,
  // has to be exactly [0, 0], not merely a narrow interval around zero.
  ASSERT_TRUE(evaluator->TapeIntervalHessian(0, {1, 0, 1}, {2, 1, 3}, range, ig, ih));
  EXPECT_EQ(ih[0].lower, 2);  // d2/dx1^2 = 2 x3 over [1, 3]
  EXPECT_EQ(ih[0].upper, 6);
  EXPECT_EQ(ih[4].lower, 0);
  EXPECT_EQ(ih[4].upper, 0);
}

// Containment is a one-sided check: it catches an interval that misses a true derivative, not one
// that is wider than needed. The two roads are not compared with each other, since both may be
// valid with different widths.
TEST_F(TapeModes, IntervalHessiansEnclosePointHessians) {
  Model(kCurvedFormulas);
  std::mt19937_64 random(5);
  for (const Box& b : Boxes(3, 0.2)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kCurvedFormulas.size()); ++f) {
      Interval vt, vf;
      std::vector<Interval> gt, gf, ht, hf;
      ASSERT_TRUE(evaluator->TapeIntervalHessian(f, b.lower, b.upper, vt, gt, ht))
          << "function " << f << " error " << int(context.firstErrorCode);
      ASSERT_TRUE(evaluator->ForwardIntervalHessian(f, b.lower, b.upper, vf, gf, hf))
          << "function " << f << " error " << int(context.firstErrorCode);
      for (int s = 0; s < 15; ++s) {
        const std::vector<double> p = Sample(b, random);
        double v = 0;
        std::vector<double> g, h;
        ASSERT_TRUE(evaluator->ForwardHessian(f, p, v, g, h));
        EXPECT_TRUE(Encloses(vt, v) && Encloses(vf, v)) << "function " << f;
        for (size_t j = 0; j < 3; ++j)
          EXPECT_TRUE(Encloses(gt[j], g[j]) && Encloses(gf[j], g[j])) << "function " << f << " variable " << j;
        for (size_t e = 0; e < 9; ++e)
          EXPECT_TRUE(Encloses(ht[e], h[e]) && Encloses(hf[e], h[e]))
              << "function " << f << " entry " << e << ": " << h[e] << " in [" << ht[e].lower << ", " << ht[e].upper
              << "] and [" << hf[e].lower << ", " << hf[e].upper << "]";
      }
    }
  }
}

TEST_F(TapeModes, IntervalGradientsOfEveryKindEnclosePointGradients) {
  Model(kCurvedFormulas);
  std::mt19937_64 random(9);
  for (const Box& b : Boxes(3, 0.25)) {
    for (int32_t f = 0; f < static_cast<int32_t>(kCurvedFormulas.size()); ++f) {
      Interval forward, adjoint;
      std::vector<Interval> gf, ga;
      ASSERT_TRUE(evaluator->IntervalGradient(f, b.lower, b.upper, forward, gf))
          << "function " << f << " error " << int(context.firstErrorCode);
      ASSERT_TRUE(evaluator->IntervalAdjointGradient(f, b.lower, b.upper, adjoint, ga))
          << "function " << f << " error " << int(context.firstErrorCode);
      for (int s = 0; s < 15; ++s) {
        const std::vector<double> p = Sample(b, random);
        double v = 0;
        std::vector<double> g;
        ASSERT_TRUE(evaluator->Gradient(f, p, v, g));
        EXPECT_TRUE(Encloses(forward, v) && Encloses(adjoint, v)) << "function " << f;
        for (size_t j = 0; j < 3; ++j)
          EXPECT_TRUE(Encloses(gf[j], g[j]) && Encloses(ga[j], g[j])) << "function " << f << " variable " << j;
      }
    }
  }
}

// An affine form remembers which variable each part of its spread came from, so equal parts of
// opposite sign cancel, while plain intervals add the widths. Functions 1 and 3 are checked for
// enclosure only, 0 and 2 also for their width.
TEST_F(TapeModes, AffineFormsEncloseValuesAndCancelWhereIntervalsCannot) {
  Model({L"=(B1+B2)-(B1-B2)", L"=B1*B2-B1*B3", L"=B1-B1", L"=EXP(B1)+B2^2-B3"});
  std::mt19937_64 random(3);
  for (const Box& b : Boxes(3, 0.5)) {
    for (int32_t f = 0; f < 4; ++f) {
      Interval affine, plain;
      ASSERT_TRUE(evaluator->AffineValue(f, b.lower, b.upper, affine)) << "function " << f;
      ASSERT_TRUE(evaluator->IntervalValue(f, b.lower, b.upper, plain));
      for (int s = 0; s < 20; ++s) EXPECT_TRUE(Encloses(affine, Value(f, Sample(b, random)))) << "function " << f;
      // With boxes 0.5 wide, B1+B2 and B1-B2 are each 1 wide and their interval difference is 2
      // wide. In the affine form the B1 parts cancel and 2 * 0.5 = 1 is left.
      if (f == 0) {  // 2 B2 exactly: twice the width of B2's box
        EXPECT_NEAR(affine.upper - affine.lower, 1.0, 1e-12);
        EXPECT_NEAR(plain.upper - plain.lower, 2.0, 1e-12);
      }
      if (f == 2) {
        EXPECT_NEAR(affine.upper - affine.lower, 0, 1e-12);
      }
    }
  }
}

// Contraction narrows the two corner vectors in place against the function's kind and right side,
// and gives back the range of left minus right. B3, which no formula here uses, must keep its
// bounds.
TEST_F(TapeModes, ContractionNarrowsTheBoxToWhereTheConstraintCanHold) {
  Model({L"=B1+B2", L"=B1*B2", L"=B1", L"=B1^2+B2^2"});
  struct Case {
    int32_t function;
    int32_t kind;
    double right;
    std::vector<double> lower, upper;        // the box before
    std::vector<double> wantLower, wantUpper;  // and after
  };
  // The expected bounds come from solving for one variable with the other at its most generous
  // value: B1 <= 1 - min B2 = 1, and B2 = 4 / B1 lies between 4/2 = 2 and 4/1 = 4. In the squares
  // case B2^2 >= 0 leaves B1^2 <= 1.
  const std::vector<Case> cases = {
      // B1 + B2 <= 1 over [0, 2]^2: each at most 1.
      {0, kFunctionLessEqual, 1, {0, 0, 0}, {2, 2, 1}, {0, 0, 0}, {1, 1, 1}},
      // B1 B2 = 4 with B1 in [1, 2]: B2 in [2, 4].
      {1, kFunctionEqual, 4, {1, 0, 0}, {2, 10, 1}, {1, 2, 0}, {2, 4, 1}},
      // B1 >= 3 over [0, 5]: [3, 5].
      {2, kFunctionGreaterEqual, 3, {0, 0, 0}, {5, 1, 1}, {3, 0, 0}, {5, 1, 1}},
      // B1^2 + B2^2 <= 1 over [0, 3]^2: each at most 1.
      {3, kFunctionLessEqual, 1, {0, 0, 0}, {3, 3, 1}, {0, 0, 0}, {1, 1, 1}},
      // Already satisfied everywhere: nothing moves.
      {0, kFunctionLessEqual, 10, {0, 0, 0}, {2, 2, 1}, {0, 0, 0}, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    // Kind and right side change on functions already built, with no new Build between the cases,
    // so each call has to work from the current ones.
    functions.functions[static_cast<size_t>(c.function)].kind = c.kind;
    functions.functions[static_cast<size_t>(c.function)].rightConstant = c.right;
    std::vector<double> lower = c.lower, upper = c.upper;
    Interval g;
    ASSERT_TRUE(evaluator->Contraction(c.function, lower, upper, g)) << "function " << c.function;
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(lower[j], c.wantLower[j], 1e-9) << "function " << c.function << " variable " << j;
      EXPECT_NEAR(upper[j], c.wantUpper[j], 1e-9) << "function " << c.function << " variable " << j;
    }
  }
  // g of the first row over the first box: B1 + B2 - 1 in [-1, 3].
  std::vector<double> lower = {0, 0, 0}, upper = {2, 2, 1};
  // The last case left 10 here, which would put g in [-10, -6].
  functions.functions[0].rightConstant = 1;
  Interval g;
  ASSERT_TRUE(evaluator->Contraction(0, lower, upper, g));
  // The range belongs to the box as passed in. Over the narrowed box, with B1 and B2 in [0, 1], it
  // would be [-1, 1].
  EXPECT_EQ(g.lower, -1);
  EXPECT_EQ(g.upper, 3);
}

// In sparse mode a gradient has one entry per listed variable and a Hessian is m by m over the
// same list, in list order. Each compact entry is checked against its place in the dense result.
TEST_F(TapeModes, SparseDerivativesHoldTheListedVariablesOnly) {
  Model({L"=B1*B3^2", L"=B2", L"=EXP(B3)-B1*B1", L"=7"});
  // The lists hold 1-based variable numbers in ascending order, even for EXP(B3)-B1*B1 where B3 is
  // met first. The constant 7 depends on nothing, so its gradient and Hessian have size 0.
  const std::vector<std::vector<int32_t>> lists = {{1, 3}, {2}, {1, 3}, {}};
  const std::vector<double> x = {0.5, 2, -1};
  for (int32_t f = 0; f < 4; ++f) {
    const auto* list = evaluator->DependencyList(f);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, lists[static_cast<size_t>(f)]) << "function " << f;
  }
  for (bool reverse : {false, true}) {
    evaluator->preferReverse = reverse;
    for (int32_t f = 0; f < 4; ++f) {
      double dense = 0, sparse = 0;
      std::vector<double> gd, gs, hd, hs, hr, gr;
      // Sparse mode lasts until it is changed, so it goes off for the dense reference and on again
      // before the compact calls, for each function.
      evaluator->SetSparse(false);
      ASSERT_TRUE(evaluator->Gradient(f, x, dense, gd));
      ASSERT_TRUE(evaluator->ForwardHessian(f, x, dense, gd, hd));
      evaluator->SetSparse(true);
      ASSERT_TRUE(evaluator->Gradient(f, x, sparse, gs)) << "function " << f;
      const auto& list = lists[static_cast<size_t>(f)];
      ASSERT_EQ(gs.size(), list.size());
      EXPECT_EQ(sparse, dense);
      ASSERT_TRUE(evaluator->ForwardHessian(f, x, sparse, gs, hs));
      ASSERT_TRUE(evaluator->ReverseHessian(f, x, sparse, gr, hr));
      const size_t m = list.size();
      ASSERT_EQ(hs.size(), m * m);
      for (size_t a = 0; a < m; ++a) {
        // Turns the 1-based variable number into a dense index. For function 0 with list {1, 3}, a
        // = 0 and b = 1 give ja = 0 and jb = 2, so compact entry 1 is compared with dense entry 2,
        // the mixed derivative 2 B3 = -2.
        const size_t ja = static_cast<size_t>(list[a] - 1);
        EXPECT_DOUBLE_EQ(gs[a], gd[ja]) << "function " << f;
        for (size_t b = 0; b < m; ++b) {
          const size_t jb = static_cast<size_t>(list[b] - 1);
          EXPECT_DOUBLE_EQ(hs[a * m + b], hd[ja * 3 + jb]) << "function " << f;
          EXPECT_NEAR(hr[a * m + b], hd[ja * 3 + jb], 1e-12) << "function " << f;
        }
      }
    }
  }
  // Differences over the list when the automatic road is gone.
  evaluator->SetSparse(true);
  // With this off, Gradient falls back to differences although preferReverse is still true from
  // the loop. The result stays compact, two entries for variables 1 and 3, but is held only to
  // 1e-6.
  functions.functions[0].automaticDerivatives = false;
  double v = 0;
  std::vector<double> g;
  ASSERT_TRUE(evaluator->Gradient(0, x, v, g));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[0], 1, 1e-6);    // B3^2
  EXPECT_NEAR(g[1], -1, 1e-6);   // 2 B1 B3
}

TEST_F(TapeModes, ArrayFormulasCarryDerivatives) {
  Variables({1.5, 0.5, -2});
  // One formula fills three cells, row j being Bj^2 * B2. E1 sums the whole array and E2 reads one
  // element of it, D2 = B2^3, so derivatives are tested through a range and through a single cell.
  ASSERT_TRUE(Sheet().SetArrayFormula(app.ResolveReference(L"D1:D3", &Sheet())->front().area, L"=B1:B3^2*B2").ok);
  Put(L"E1", L"=SUM(D1:D3)");
  Put(L"E2", L"=D2*B3");
  AddFunction(At(L"E1"));
  AddFunction(At(L"E2"));
  ASSERT_TRUE(Build());
  for (const auto& x : RandomPoints(3)) {
    for (int32_t f = 0; f < 2; ++f) {
      double value = 0;
      std::vector<double> g, h;
      ASSERT_TRUE(evaluator->ForwardHessian(f, x, value, g, h)) << int(context.firstErrorCode);
      EXPECT_NEAR(value, Value(f, x), 1e-13 * std::max(1.0, std::fabs(value)));
      const auto fd = CentralGradient(f, x);
      for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(g[j], fd[j], 1e-6 * std::max(1.0, std::fabs(fd[j]))) << f << " " << j;
    }
    // E1 = B2 (B1^2 + B2^2 + B3^2): d2/dB1 dB2 = 2 B1.
    double value = 0;
    std::vector<double> g, h;
    ASSERT_TRUE(evaluator->ForwardHessian(0, x, value, g, h));
    EXPECT_NEAR(h[1], 2 * x[0], 1e-12);
    // Only D2 = B2^3 is curved in B2, which gives 6 B2; the other two elements are linear in it
    // and add nothing.
    EXPECT_NEAR(h[4], 6 * x[1], 1e-12);
  }
}

// Sums over ranges of formula cells and of an element-wise array on the reverse road, each a single
// entry: the flat tape's gradient and the node blocks' one agree to the last bit, and both are the
// hand-worked gradient.
TEST_F(TapeModes, SumsOverRangesGiveExactReverseGradients) {
  Variables({1.5, 0.5, 2});
  Put(L"D1", L"=B1*B2");
  Put(L"D2", L"=B2^2");
  Put(L"D3", L"=B3");
  Put(L"E1", L"1");
  Put(L"E2", L"2");
  Put(L"E3", L"3");
  // f1 = x1^2 x2 + x2^3 + 2 x1 x2 + x2^2 + 2 x3 - x1^2; f2 = sum (xj - j)^2 + (sum x)^2 / 3.
  Put(L"C1", L"=SUMPRODUCT(D1:D3,B1:B3)+SUM(D1:D3)*2-SUMSQ(B1:B3)");
  Put(L"C2", L"=SUMPRODUCT((B1:B3-E1:E3)^2)+SUM(B1:B3)^2/3");
  AddFunction(At(L"C1"));
  AddFunction(At(L"C2"));
  ASSERT_TRUE(Build());
  struct Want {
    double value;
    std::vector<double> gradient;
  };
  const std::vector<double> x = {1.5, 0.5, 2};
  // At this point D1:D3 are 0.75, 0.25 and 2, so C1 is 5.25 + 6 - 6.5 = 4.75. For C2 the sum of
  // the variables is 4, which adds 16/3 to the value and 2 * 4 / 3 = 8/3 to each partial.
  const Want wants[] = {
      {4.75, {-0.5, 7, 2}},
      {0.25 + 2.25 + 1 + 16.0 / 3, {1 + 8.0 / 3, -3 + 8.0 / 3, -2 + 8.0 / 3}},
  };
  for (int32_t f = 0; f < 2; ++f) {
    double flatValue = 0, nodeValue = 0;
    std::vector<double> flat, node;
    ASSERT_TRUE(evaluator->ReverseGradient(f, x, flatValue, flat)) << int(context.firstErrorCode);
    ASSERT_TRUE(evaluator->ReverseGradient(f, x, nodeValue, node)) << int(context.firstErrorCode);
    EXPECT_EQ(flat, node) << "function " << f;
    EXPECT_EQ(flatValue, nodeValue) << "function " << f;
    const Want& want = wants[f];
    EXPECT_DOUBLE_EQ(flatValue, want.value) << "function " << f;
    for (size_t j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(flat[j], want.gradient[j]) << "function " << f << " partial " << j;
  }
}

// Forward gradients over twelve variables, where each operation's result lists only the variables
// its operands depend on until half of them, and is dense past that: the hand-worked gradient,
// and the reverse road's.
TEST_F(TapeModes, SparseForwardGradientsAreTheHandWorkedOnes) {
  std::vector<double> x;
  for (int j = 1; j <= 12; ++j) x.push_back(0.25 * j);
  Model({L"=B1*B2+EXP(B3)-B4/B5", L"=SUM(B1:B12)*B1-SUMPRODUCT(B2:B3,B6:B7)",
         L"=(B7-B8)^2+SQRT(B9^2+1)-MAX(B10,B11)+ABS(B12)*B12", L"=B6"},
        x);
  double sum = 0;
  for (double v : x) sum += v;
  auto unit = [](size_t j, double v) {
    std::vector<double> g(12, 0.0);
    g[j] = v;
    return g;
  };
  std::vector<std::vector<double>> want(4, std::vector<double>(12, 0.0));
  want[0][0] = x[1];
  want[0][1] = x[0];
  want[0][2] = std::exp(x[2]);
  want[0][3] = -1 / x[4];
  want[0][4] = x[3] / (x[4] * x[4]);
  // Product rule for SUM(B1:B12)*B1: every partial gets B1 = 0.25, and the first one also the sum,
  // 19.5. This function depends on all twelve variables, so it reaches the dense form.
  for (size_t j = 0; j < 12; ++j) want[1][j] = x[0];
  want[1][0] += sum;
  // The subtracted SUMPRODUCT is B2*B6 + B3*B7, so each factor's partial loses its partner: for
  // B2, 0.25 - 1.5 = -1.25.
  want[1][1] -= x[5];
  want[1][2] -= x[6];
  want[1][5] -= x[1];
  want[1][6] -= x[2];
  want[2][6] = 2 * (x[6] - x[7]);
  want[2][7] = -2 * (x[6] - x[7]);
  want[2][8] = x[8] / std::sqrt(x[8] * x[8] + 1);
  // MAX passes the derivative to the larger argument, 2.75 over 2.5, so the partial by B10 stays
  // 0.
  want[2][10] = -1;  // B11 > B10
  want[2][11] = 2 * x[11];
  want[3] = unit(5, 1);
  for (int32_t f = 0; f < 4; ++f) {
    double value = 0, reverseValue = 0;
    std::vector<double> g, reverse;
    // Set anew for each function, because the previous pass left the flag true.
    evaluator->preferReverse = false;
    ASSERT_TRUE(evaluator->Gradient(f, x, value, g)) << "function " << f << " error " << int(context.firstErrorCode);
    evaluator->preferReverse = true;
    ASSERT_TRUE(evaluator->Gradient(f, x, reverseValue, reverse)) << "function " << f;
    EXPECT_EQ(value, reverseValue) << "function " << f;
    ASSERT_EQ(g.size(), 12u);
    for (size_t j = 0; j < 12; ++j) {
      EXPECT_DOUBLE_EQ(g[j], want[static_cast<size_t>(f)][j]) << "function " << f << " partial " << j + 1;
      EXPECT_DOUBLE_EQ(g[j], reverse[j]) << "function " << f << " partial " << j + 1;
    }
  }
}

}  // namespace
}  // namespace frontend_test
