// Index sort and the dense matrix kernels against hand-computed results and against each other
// (Gauss-Jordan, LU and Cholesky solve the same systems).
#include "interp/functions/kernels/dense_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace interp;

namespace {

// A 1-based n x n matrix filled from row-major values.
MatrixOwner Make(int n, std::initializer_list<double> values) {
  MatrixOwner m(n, n);
  // The iterator moves on n * n times with no check against its end, so the list must hold at
  // least n * n values; row i, column j takes value (i - 1) * n + j, counting from 1.
  auto it = values.begin();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[i][j] = *it++;
  return m;
}

// True when index[1..n] holds each of 1..n once and reading v through it never goes down. Equal
// neighbours pass, so no order among duplicates is required; slot 0 is ignored, and n = 0 gives
// true.
bool SortedPermutation(int n, const std::vector<double>& v, const std::vector<int>& index) {
  std::vector<int> seen(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    // The range tests come first so that seen is never read out of bounds; the post-increment
    // yields nonzero the second time an index turns up.
    if (index[i] < 1 || index[i] > n || seen[index[i]]++) return false;
    if (i > 1 && v[index[i - 1]] > v[index[i]]) return false;
  }
  return true;
}

}  // namespace

TEST(IndexSort, SortsSizesAroundTheInsertionLimitAndLargeArrays) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 7, 8, 9, 50, 1000, 100000}) {
    // With 3 distinct values (-1, 0 and 1) the large arrays are almost all duplicates; with
    // 1000000 they run from -500000 to 499999.
    for (int distinct : {3, 1000000}) {
      std::vector<double> v(n + 1, -999);
      for (int i = 1; i <= n; ++i) v[i] = static_cast<double>(rng() % distinct) - distinct / 2;
      std::vector<int> index(n + 1, -1);
      ASSERT_TRUE(IndexSort(n, v.data(), index.data())) << n;
      EXPECT_TRUE(SortedPermutation(n, v, index)) << n << " " << distinct;
      // Slot 0 still has its fill value, so the sort writes to positions 1..n only.
      EXPECT_EQ(index[0], -1);
    }
  }
}

TEST(IndexSort, AdversarialOrdersStayWithinTheStack) {
  const int n = 200000;
  std::vector<double> up(n + 1), down(n + 1), organ(n + 1);
  for (int i = 1; i <= n; ++i) {
    up[i] = i;
    down[i] = -i;
    // Rises to the middle and falls again, so each value occurs twice: positions 1 and 200000 both
    // hold 1, and 100000 and 100001 hold the peak.
    organ[i] = std::min(i, n + 1 - i);
  }
  for (auto* v : {&up, &down, &organ}) {
    std::vector<int> index(n + 1);
    ASSERT_TRUE(IndexSort(n, v->data(), index.data()));
    EXPECT_TRUE(SortedPermutation(n, *v, index));
  }
}

TEST(IndexSort, NaNValuesGiveAPermutationWithoutOverrun) {
  std::vector<double> v = {0, 3, NAN, 1, NAN, 9, 2, NAN, 5, 4, 8, 7, NAN, 6};
  const int n = static_cast<int>(v.size()) - 1;
  std::vector<int> index(n + 1);
  // NaN compares false with everything, so no sorted order is checked here, only that each index
  // occurs once; at() throws on an index past the end.
  IndexSort(n, v.data(), index.data());
  std::vector<int> seen(n + 1, 0);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(seen.at(index[i])++, 0);
}

TEST(AllocMatrix, RefusesNegativeSizesAndFreeClearsThePointer) {
  // Starts non-null, so the null check below proves that the refused call itself cleared the
  // pointer.
  Matrix m = reinterpret_cast<Matrix>(1);
  EXPECT_FALSE(AllocMatrix(-1, 3, &m));
  EXPECT_EQ(m, nullptr);
  ASSERT_TRUE(AllocMatrix(3, 5, &m));
  m[3][5] = 1;
  FreeMatrix(3, 5, &m);
  EXPECT_EQ(m, nullptr);
  FreeMatrix(3, 5, &m);  // null: nothing happens
}

TEST(GaussJordan, InvertsAndSolves) {
  auto a = Make(3, {2, 1, 1, 1, 3, 2, 1, 0, 0});
  double b[4] = {0, 4, 5, 6};
  ASSERT_TRUE(GaussJordan(a.get(), 3, b));
  // Solution of the system, by hand: x = (6, 15, -23).
  EXPECT_NEAR(b[1], 6, 1e-12);
  EXPECT_NEAR(b[2], 15, 1e-12);
  EXPECT_NEAR(b[3], -23, 1e-12);
  // The call leaves the inverse in a and the solution in b. Row 2 times the right side confirms
  // both: -2 * 4 + 1 * 5 + 3 * 6 = 15.
  const double inverse[3][3] = {{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a[i][j], inverse[i - 1][j - 1], 1e-12);
}

TEST(GaussJordan, IdentityIsKeptAndSingularFails) {
  auto id = Make(2, {1, 0, 0, 1});
  double b[3] = {0, 3, 4};
  ASSERT_TRUE(GaussJordan(id.get(), 2, b));
  EXPECT_EQ(id[1][1], 1);
  EXPECT_EQ(id[1][2], 0);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 4);
  auto zeroColumn = Make(2, {1, 0, 2, 0});
  EXPECT_FALSE(GaussJordan(zeroColumn.get(), 2, b));
  auto nans = Make(2, {NAN, NAN, NAN, NAN});
  EXPECT_FALSE(GaussJordan(nans.get(), 2, b));
}

TEST(LuDecompose, SolvesLikeGaussJordanAndCountsInterchanges) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 6;
  // Both solvers overwrite their inputs, so each gets its own copy of the same matrix and right
  // side.
  MatrixOwner a(n, n), g(n, n);
  std::vector<double> b(n + 1), c(n + 1);
  for (int i = 1; i <= n; ++i) {
    b[i] = c[i] = u(rng);
    for (int j = 1; j <= n; ++j) a[i][j] = g[i][j] = u(rng);
  }
  std::vector<int> index(n + 1);
  double d = 0;
  ASSERT_TRUE(LuDecompose(a.get(), n, index.data(), &d));
  LuBackSubstitute(a.get(), n, index.data(), b.data());
  ASSERT_TRUE(GaussJordan(g.get(), n, c.data()));
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(b[i], c[i], 1e-10);

  // The zero in the first pivot position forces one row interchange, which turns the sign in d to
  // -1.
  auto swap = Make(2, {0, 1, 1, 0});
  ASSERT_TRUE(LuDecompose(swap.get(), 2, index.data(), &d));
  EXPECT_EQ(d, -1);
}

TEST(LuDecompose, ZeroRowFailsWithoutChangingTheMatrix) {
  auto a = Make(3, {4, 3, 2, 0, 0, 0, 1, 2, 3});
  std::vector<int> index(4);
  double d = 0;
  EXPECT_FALSE(LuDecompose(a.get(), 3, index.data(), &d));
  EXPECT_EQ(a[1][1], 4);
  EXPECT_EQ(a[1][2], 3);
  EXPECT_EQ(a[3][3], 3);
}

TEST(Cholesky, FactorsSolvesAndInverts) {
  auto a = Make(3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
  auto original = Make(3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
  ASSERT_TRUE(CholeskyDecompose(a.get(), 3));
  // The textbook factor: L = [[2,0,0],[6,1,0],[-8,5,3]], exact zeros above.
  const double l[3][3] = {{2, 0, 0}, {6, 1, 0}, {-8, 5, 3}};
  // Exact comparison works because each step stays in small integers: the pivots are 4, 37 - 36 =
  // 1 and 98 - 64 - 25 = 9, with roots 2, 1 and 3.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(a[i][j], l[i - 1][j - 1]);
  double b[4] = {0, 1, 2, 3};
  CholeskySolve(a.get(), 3, b);
  for (int i = 1; i <= 3; ++i) {
    // Multiplies the solution back through the untouched copy; the right side was 1, 2, 3, so row
    // i must give i.
    double s = 0;
    for (int j = 1; j <= 3; ++j) s += original[i][j] * b[j];
    EXPECT_NEAR(s, i, 1e-10);
  }
  // Inversion starts from the matrix itself, not from the factor now held in a.
  auto inverse = Make(3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
  ASSERT_TRUE(InvertByCholesky(3, inverse.get()));
  MatrixOwner product(3, 3);
  MatrixMultiply(3, original.get(), inverse.get(), product.get());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(product[i][j], i == j, 1e-10);
}

TEST(Cholesky, IndefiniteFailsAndInversionLeavesTheMatrixAlone) {
  // The second pivot is 1 - 2 * 2 = -3, which has no real root.
  auto a = Make(2, {1, 2, 2, 1});
  EXPECT_FALSE(CholeskyDecompose(a.get(), 2));
  auto b = Make(2, {1, 2, 2, 1});
  EXPECT_FALSE(InvertByCholesky(2, b.get()));
  EXPECT_EQ(b[1][1], 1);
  EXPECT_EQ(b[1][2], 2);
  EXPECT_EQ(b[2][1], 2);
  EXPECT_EQ(b[2][2], 1);
  // Singular but not indefinite: the second pivot is 1 - 1 = 0, and zero is refused as well.
  auto ones = Make(2, {1, 1, 1, 1});
  EXPECT_FALSE(CholeskyDecompose(ones.get(), 2));
}

TEST(Norms, VectorAndMatrixNorms) {
  double v[3] = {0, 3, 4};
  EXPECT_EQ(VectorNorm(2, v), 5);
  double big[3] = {0, 3e200, 4e200};
  EXPECT_DOUBLE_EQ(VectorNorm(2, big), 5e200);  // scaling keeps the squares finite
  double zero[3] = {0, 0, 0};
  // A zero or empty vector gives NaN rather than 0, so callers cannot test the norm against 0.
  EXPECT_TRUE(std::isnan(VectorNorm(2, zero)));
  EXPECT_TRUE(std::isnan(VectorNorm(0, zero)));
  NormalizeVector(2, v);
  EXPECT_DOUBLE_EQ(v[1], 0.6);
  auto negative = Make(2, {-1, -2, -3, -4});
  // Sums keep their signs: the columns add up to -4 and -6, yet the result is 0, the floor of the
  // maximum. Absolute values would give 6.
  EXPECT_EQ(MaxColumnSum(2, negative.get()), 0);
  auto m = Make(2, {1, 5, 2, 1});
  EXPECT_EQ(MaxColumnSum(2, m.get()), 6);
  // 1 + 25 + 4 + 1 = 31.
  EXPECT_DOUBLE_EQ(FrobeniusNorm(2, m.get()), std::sqrt(31.0));
}

TEST(DominantEigenvalue, ConvergesOnKnownSpectraAndFailsOnAZeroDiagonal) {
  double lambda = 0;
  auto diag = Make(2, {2, 0, 0, 1});
  EXPECT_TRUE(DominantEigenvalue(2, diag.get(), &lambda, nullptr));
  EXPECT_NEAR(lambda, 2, 1e-7);
  auto sym = Make(2, {2, 1, 1, 3});  // eigenvalues (5 +- sqrt 5) / 2
  double q[3] = {0, 0, 0};
  EXPECT_TRUE(DominantEigenvalue(2, sym.get(), &lambda, q));
  EXPECT_NEAR(lambda, (5 + std::sqrt(5.0)) / 2, 1e-6);
  // The eigenvector comes back in q[1..n] scaled to unit length; passing null, as above, skips it.
  EXPECT_NEAR(std::hypot(q[1], q[2]), 1, 1e-12);
  auto zero = Make(2, {0, 1, 1, 0});
  EXPECT_FALSE(DominantEigenvalue(2, zero.get(), &lambda, nullptr));
  // The first component's ratio repeats itself for a diagonal matrix; the answer is the largest.
  auto late = Make(2, {1.1752011936438014, 0, 0, 6});
  EXPECT_TRUE(DominantEigenvalue(2, late.get(), &lambda, nullptr));
  EXPECT_NEAR(lambda, 6, 1e-6);
}
