// The dense factorisations of the quadratic method: LDL' and the Golub-Reinsch SVD, checked by
// reconstruction, orthogonality and against the normal equations as a second method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engines/simplex/dense_factor.h"

namespace simplex_test {
namespace {

using simplex::DenseMatrix;

DenseMatrix RandomMatrix(unsigned seed, int r, int c) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pick(-5, 5);
  DenseMatrix a(r + 1, std::vector<double>(c + 1, 0.0));
  for (int i = 1; i <= r; ++i)
    for (int j = 1; j <= c; ++j) a[i][j] = pick(rng);
  return a;
}

int NoStop() { return 0; }

TEST(DenseFactor, HypotenuseAvoidsOverflowAndZero) {
  EXPECT_EQ(simplex::Hypotenuse(3, 4), 5);
  EXPECT_EQ(simplex::Hypotenuse(0, 0), 0);
  EXPECT_DOUBLE_EQ(simplex::Hypotenuse(3e200, -4e200), 5e200);
}

TEST(DenseFactor, LdlRefusesASingularMatrix) {
  DenseMatrix m{{0, 0, 0}, {0, 4, 2}, {0, 2, 1}};
  EXPECT_FALSE(simplex::LdlFactor(m, 2));
}

// Symmetric matrices V diag(lambda) V' with a random orthonormal V (from the SVD) and chosen
// eigenvalues: negative curvature is found exactly when the smallest eigenvalue lies below minus
// the tolerance, whatever the basis hides it in; singular semidefinite matrices, which the LDL'
// factorisation refuses, are semidefinite. Hand cases: zero diagonals with an off-diagonal entry.
TEST(DenseFactor, NegativeCurvatureFollowsTheSmallestEigenvalue) {
  struct Case {
    std::vector<double> eigenvalues;
    bool negative;
  };
  const Case cases[] = {
      {{3, 1, 0.5}, false},          {{2, 0, 0}, false},          {{5, 1e-12, 4, -1e-12}, false},
      {{4, 3, -0.01}, true},         {{-2, -1}, true},            {{0, 0, 0}, false},
      {{100, 50, 1, -0.5, 2}, true}, {{1e-3, 7, 0, 9, 2}, false},
  };
  for (unsigned seed = 1; seed <= 5; ++seed)
    for (const Case& c : cases) {
      const int k = static_cast<int>(c.eigenvalues.size());
      DenseMatrix u = RandomMatrix(seed, k, k), v;
      std::vector<double> w;
      ASSERT_TRUE(simplex::SvdDecompose(NoStop, u, k, k, w, v));
      DenseMatrix m(k + 1, std::vector<double>(k + 1, 0.0));
      for (int i = 1; i <= k; ++i)
        for (int j = 1; j <= k; ++j)
          for (int l = 1; l <= k; ++l) m[i][j] += v[i][l] * c.eigenvalues[l - 1] * v[j][l];
      EXPECT_EQ(simplex::HasNegativeCurvature(m, k, 1e-9), c.negative)
          << "seed " << seed << ", smallest eigenvalue "
          << *std::min_element(c.eigenvalues.begin(), c.eigenvalues.end());
    }
  DenseMatrix saddle{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // x*y: eigenvalues 1 and -1
  EXPECT_TRUE(simplex::HasNegativeCurvature(saddle, 2, 1e-9));
  EXPECT_FALSE(simplex::HasNegativeCurvature(saddle, 2, 2)) << "within the tolerance";
  DenseMatrix singular{{0, 0, 0}, {0, 4, 2}, {0, 2, 1}};
  EXPECT_FALSE(simplex::HasNegativeCurvature(singular, 2, 1e-9));
  EXPECT_FALSE(simplex::HasNegativeCurvature(singular, 0, 1e-9)) << "an empty matrix";
}

// Entries known only within their errors, by hand: a curvature the errors cannot explain is found
// beside entries whose errors are large (a large curvature's noisy coupling), and one they can
// explain is not.
TEST(DenseFactor, NegativeCurvatureBeyondEachEntrysError) {
  struct Case {
    const char* name;
    DenseMatrix m, error;
    bool negative;
  };
  const Case cases[] = {
      // -1 beside 1e12 with a coupling of 0.5 known within 0.8: the Schur complement is -1 within 1e-12.
      {"large beside small", {{0, 0, 0}, {0, 1e12, 0.5}, {0, 0.5, -1}}, {{0, 0, 0}, {0, 1e-2, 0.8}, {0, 0.8, 1e-6}}, true},
      // The same -1 within an error of 2: it may be 0.
      {"within its error", {{0, 0, 0}, {0, 1e12, 0.5}, {0, 0.5, -1}}, {{0, 0, 0}, {0, 1e-2, 0.8}, {0, 0.8, 2}}, false},
      // Noise of a flat direction (0 within 200, a coupling within 100) beside a curvature of 1.
      {"noisy flat direction", {{0, 0, 0}, {0, -150, 80}, {0, 80, 1}}, {{0, 0, 0}, {0, 200, 100}, {0, 100, 1e-6}}, false},
      // A coupling of 10 known within 1 between two flat directions: the minor is -100 at least.
      {"coupled flat directions", {{0, 0, 0}, {0, 0, 10}, {0, 10, 0}}, {{0, 0, 0}, {0, 1e-3, 1}, {0, 1, 1e-3}}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(simplex::HasNegativeCurvature(c.m, c.error, 2, 1e-8), c.negative) << c.name;
}

// A = U diag(w) V' with orthonormal U and V and non-negative w, for tall, square and rank-deficient
// matrices and for matrices with zero rows and columns.
TEST(DenseFactor, SvdReconstructsTheMatrix) {
  struct Case {
    unsigned seed;
    int r, c;
    int copyColumn;  // > 0: column c is a copy of this column (rank deficient)
    bool zeroRow;
  };
  for (const Case& t : {Case{1, 6, 4, 0, false}, Case{2, 5, 5, 0, false}, Case{3, 7, 3, 1, false},
                        Case{4, 4, 4, 2, true}, Case{5, 1, 1, 0, false}, Case{6, 9, 6, 3, false}}) {
    SCOPED_TRACE(t.seed);
    DenseMatrix a = RandomMatrix(t.seed, t.r, t.c);
    if (t.copyColumn)
      for (int i = 1; i <= t.r; ++i) a[i][t.c] = a[i][t.copyColumn];
    if (t.zeroRow)
      for (int j = 1; j <= t.c; ++j) a[1][j] = 0;
    DenseMatrix u = a, v;
    std::vector<double> w;
    ASSERT_TRUE(simplex::SvdDecompose(NoStop, u, t.r, t.c, w, v));
    for (int j = 1; j <= t.c; ++j) EXPECT_GE(w[j], 0);
    for (int i = 1; i <= t.r; ++i)
      for (int j = 1; j <= t.c; ++j) {
        double s = 0;
        for (int k = 1; k <= t.c; ++k) s += u[i][k] * w[k] * v[j][k];
        EXPECT_NEAR(s, a[i][j], 1e-12) << i << "," << j;
      }
    for (int p = 1; p <= t.c; ++p)
      for (int q = 1; q <= t.c; ++q) {
        double vv = 0, uu = 0;
        for (int k = 1; k <= t.c; ++k) vv += v[k][p] * v[k][q];
        for (int k = 1; k <= t.r; ++k) uu += u[k][p] * u[k][q];
        EXPECT_NEAR(vv, p == q ? 1 : 0, 1e-12);
        if (w[p] > 1e-9 && w[q] > 1e-9) {
          EXPECT_NEAR(uu, p == q ? 1 : 0, 1e-12);
        }
      }
    if (t.copyColumn) {
      double smallest = w[1];
      for (int j = 2; j <= t.c; ++j) smallest = std::min(smallest, w[j]);
      EXPECT_LT(smallest, 1e-12);
    }
  }
}

// Full rank: the least-squares solution equals that of the normal equations A'A y = A'b.
TEST(DenseFactor, SvdSolveMatchesTheNormalEquations) {
  const int r = 7, c = 4;
  DenseMatrix a = RandomMatrix(11, r, c), u = a, v;
  std::vector<double> b(r + 1, 0.0), w, y;
  for (int i = 1; i <= r; ++i) b[i] = std::sin(i);
  ASSERT_TRUE(simplex::SvdDecompose(NoStop, u, r, c, w, v));
  simplex::SvdSolve(u, w, v, r, c, b, y);
  DenseMatrix n(c + 1, std::vector<double>(c + 1, 0.0));
  std::vector<double> rhs(c + 1, 0.0);
  for (int p = 1; p <= c; ++p) {
    for (int q = 1; q <= c; ++q)
      for (int i = 1; i <= r; ++i) n[p][q] += a[i][p] * a[i][q];
    for (int i = 1; i <= r; ++i) rhs[p] += a[i][p] * b[i];
  }
  ASSERT_TRUE(simplex::LdlFactor(n, c));
  simplex::LdlSolve(n, c, rhs);
  for (int j = 1; j <= c; ++j) EXPECT_NEAR(y[j], rhs[j], 1e-10);
}

// Rank deficient: the minimum-norm solution. Columns (1, 2) repeated: y1 + 2 y2 = -1 has the
// minimum-norm solution (-0.2, -0.4).
TEST(DenseFactor, SvdSolveGivesTheMinimumNormSolution) {
  DenseMatrix a{{0, 0, 0}, {0, 1, 2}, {0, 1, 2}}, v;
  std::vector<double> b{0, -1, -1}, w, y;
  ASSERT_TRUE(simplex::SvdDecompose(NoStop, a, 2, 2, w, v));
  simplex::SvdSolve(a, w, v, 2, 2, b, y);
  EXPECT_NEAR(y[1], -0.2, 1e-14);
  EXPECT_NEAR(y[2], -0.4, 1e-14);
}

// One poll per column of the reduction and one per singular value; an answer stops it there.
TEST(DenseFactor, SvdPollsAndStops) {
  const int r = 6, c = 4;
  int polls = 0;
  DenseMatrix u = RandomMatrix(21, r, c), v;
  std::vector<double> w;
  ASSERT_TRUE(simplex::SvdDecompose([&] { return ++polls, 0; }, u, r, c, w, v));
  EXPECT_EQ(polls, 2 * c);
  for (int stopAt : {1, c, c + 1, 2 * c}) {
    polls = 0;
    u = RandomMatrix(21, r, c);
    EXPECT_FALSE(simplex::SvdDecompose([&] { return ++polls == stopAt ? 3 : 0; }, u, r, c, w, v));
    EXPECT_EQ(polls, stopAt);
  }
  DenseMatrix wide = RandomMatrix(1, 2, 3);
  EXPECT_FALSE(simplex::SvdDecompose(NoStop, wide, 2, 3, w, v));
}

}  // namespace
}  // namespace simplex_test
