// The kernels against a second method: the index sort against the standard sort, LU,
// Gauss-Jordan and Cholesky on random well-conditioned systems by their residuals, determinants
// against a cofactor expansion, the power iteration against Jacobi's eigenvalues, and Brent's
// method on equations with textbook roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/functions/kernels/root_finding.h"
#include "interp/random_orthonormal.h"

using namespace interp;

namespace {

using Dense = std::vector<std::vector<double>>;  // 0-based

// Shifts the 0-based rows into a matrix addressed from 1 to n, so a[0][0] lands in m[1][1]. The
// order comes from the row count alone, so the input must be square. The tests convert afresh for
// each solver because factorising overwrites the matrix, while the Dense original stays intact for
// the residual.
MatrixOwner ToMatrix(const Dense& a) {
  const int n = static_cast<int>(a.size());
  MatrixOwner m(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[i][j] = a[i - 1][j - 1];
  return m;
}

// A random matrix with a dominant diagonal (well conditioned); symmetric positive definite when
// spd is set.
Dense RandomSystem(int n, std::mt19937& rng, bool spd) {
  std::uniform_real_distribution<double> u(-1, 1);
  Dense a(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = u(rng);
  // Mirrors the upper triangle into the lower one. The diagonal is set afterwards, so neither this
  // step nor the first draws affect it.
  if (spd)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
  // The off-diagonal elements of a row sum to at most n - 1 in magnitude and the diagonal is at
  // least n + 1, so every row is dominant by at least 2. That rules out a singular matrix, and
  // with symmetry it gives positive definiteness.
  for (int i = 0; i < n; ++i) a[i][i] = n + 1 + std::fabs(u(rng));
  return a;
}

// Returns the largest element of |a x - b|. The matrix is 0-based, but x and b follow the kernels'
// convention with slot 0 unused, hence the + 1 on their indices. A NaN in x could be dropped by
// the max, so the tests also assert the solvers' return values.
double Residual(const Dense& a, const std::vector<double>& x, const std::vector<double>& b) {
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double r = -b[i + 1];
    for (size_t j = 0; j < a.size(); ++j) r += a[i][j] * x[j + 1];
    worst = std::max(worst, std::fabs(r));
  }
  return worst;
}

// Expands along the first row, recursing on the minors: {{1, 2}, {3, 4}} gives 1 * 4 - 2 * 3 = -2.
// The cost grows like n!, which is why the caller stops at n = 6. The matrix must have at least
// one row.
double Cofactor(const Dense& a) {
  const size_t n = a.size();
  if (n == 1) return a[0][0];
  double det = 0;
  for (size_t k = 0; k < n; ++k) {
    Dense minor;
    for (size_t i = 1; i < n; ++i) {
      std::vector<double> row;
      for (size_t j = 0; j < n; ++j)
        if (j != k) row.push_back(a[i][j]);
      minor.push_back(row);
    }
    det += (k % 2 ? -1 : 1) * a[0][k] * Cofactor(minor);
  }
  return det;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations.
std::vector<double> JacobiEigenvalues(Dense a) {
  // The matrix is taken by value because the rotations work in place until its diagonal holds the
  // eigenvalues, which come out in no particular order.
  const size_t n = a.size();
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    // The sum of squares is compared with an absolute limit, so the remaining elements are below
    // 1e-15. With large entries rounding may keep the sum above it, and then the sweep count ends
    // the loop.
    if (off < 1e-30) break;
    for (size_t p = 0; p < n; ++p) {
      for (size_t q = p + 1; q < n; ++q) {
        // An element that is already zero needs no rotation, and theta below would divide by it.
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        // This is the smaller root of t * t + 2 * theta * t - 1 = 0, so |t| <= 1 and the rotation
        // stays within 45 degrees. For {{2, 1}, {1, 2}} theta is 0 and t is 1, which leaves 1 and
        // 3 on the diagonal.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        // Columns p and q are rotated first, then the rows of that result, which together form J'
        // A J. Both old values are saved because each new one needs the pair.
        for (size_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
    }
  }
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i) out.push_back(a[i][i]);
  return out;
}

}  // namespace

TEST(SecondMethod, IndexSortOrdersLikeTheStandardSort) {
  std::mt19937 rng(7);
  for (int n : {1, 2, 6, 7, 8, 50, 1000}) {
    std::uniform_int_distribution<int> pick(0, n / 3 + 1);  // many ties
    std::vector<double> v(n + 1);
    // Multiples of 0.5 are exact in binary, so ties are true ties and the vectors can be compared
    // for equality. For n = 1000 there are 335 possible values, about three elements to each.
    for (int i = 1; i <= n; ++i) v[i] = pick(rng) * 0.5;
    std::vector<int> index(n + 1);
    ASSERT_TRUE(IndexSort(n, v.data(), index.data()));
    std::vector<double> sorted(v.begin() + 1, v.end()), got;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i <= n; ++i) got.push_back(v[index[i]]);
    EXPECT_EQ(got, sorted) << n;
    // Comparing values cannot show an index used twice among ties: for {1, 1} the index {1, 1}
    // would pass. Sorting the indices and expecting 1 to n proves a permutation.
    std::vector<int> perm(index.begin() + 1, index.end());
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(perm[i], i + 1) << n;
  }
}

TEST(SecondMethod, FactorisationsSolveRandomSystemsWithSmallResiduals) {
  // One seeded generator feeds every size in turn, so adding a size or another draw changes all
  // the systems after it.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int n = 1; n <= 12; ++n) {
    for (bool spd : {false, true}) {
      const Dense a = RandomSystem(n, rng, spd);
      std::vector<double> b(n + 1);
      for (int i = 1; i <= n; ++i) b[i] = u(rng);
      const double tol = 1e-12 * n * 20;
      {  // LU
        MatrixOwner m = ToMatrix(a);
        std::vector<int> index(n + 1);
        double d = 0;
        // The solvers replace the right-hand side with the solution, so they work on a copy and b
        // stays available for the residual.
        std::vector<double> x = b;
        ASSERT_TRUE(LuDecompose(m.get(), n, index.data(), &d));
        LuBackSubstitute(m.get(), n, index.data(), x.data());
        EXPECT_LT(Residual(a, x, b), tol) << "LU " << n;
        // The determinant is the product of the pivots with the interchange sign.
        if (n <= 6) {
          // Starts from the sign that LuDecompose left in d; the factorised matrix carries the
          // pivots on its diagonal.
          double det = d;
          for (int i = 1; i <= n; ++i) det *= m[i][i];
          EXPECT_NEAR(det, Cofactor(a), 1e-10 * std::fabs(Cofactor(a))) << n;
        }
      }
      {  // Gauss-Jordan
        MatrixOwner m = ToMatrix(a);
        std::vector<double> x = b;
        ASSERT_TRUE(GaussJordan(m.get(), n, x.data()));
        EXPECT_LT(Residual(a, x, b), tol) << "GJ " << n;
      }
      if (spd) {
        MatrixOwner m = ToMatrix(a);
        std::vector<double> x = b;
        ASSERT_TRUE(CholeskyDecompose(m.get(), n));
        CholeskySolve(m.get(), n, x.data());
        EXPECT_LT(Residual(a, x, b), tol) << "Cholesky " << n;
      }
    }
  }
  // Singular systems are refused: two equal rows, and a matrix that is not positive definite.
  const Dense singular = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
  MatrixOwner g = ToMatrix(singular);
  std::vector<double> b(4, 1.0);
  EXPECT_FALSE(GaussJordan(g.get(), 3, b.data()));
  // The eigenvalues here are 3 and -1: after the first column the second pivot would be 1 - 4 =
  // -3, which has no real square root.
  MatrixOwner c = ToMatrix({{1, 2}, {2, 1}});
  EXPECT_FALSE(CholeskyDecompose(c.get(), 2));
}

TEST(SecondMethod, DominantEigenvalueMatchesJacobi) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n = 2; n <= 8; ++n) {
    // A symmetric positive matrix with a clear gap: the largest eigenvalue is well separated.
    Dense a(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) a[i][j] = a[j][i] = u(rng);
    for (int i = 0; i < n; ++i) a[i][i] += 2.0 * n;
    // The first diagonal element becomes at least 5n. The matrix without its first row and column
    // has row sums of at most 3n - 1, which bounds the second eigenvalue. For n = 2 that is at
    // least 10 against at most 5, so a power iteration converges quickly.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i][j] += (i == 0 && j == 0) ? 3.0 * n : 0;
    const std::vector<double> eig = JacobiEigenvalues(a);
    // The comparison is by magnitude but the signed eigenvalue is returned, as the power iteration
    // is expected to do.
    const double want = *std::max_element(eig.begin(), eig.end(), [](double x, double y) { return std::fabs(x) < std::fabs(y); });
    MatrixOwner m = ToMatrix(a);
    double lambda = 0;
    ASSERT_TRUE(DominantEigenvalue(n, m.get(), &lambda, nullptr)) << n;
    EXPECT_NEAR(lambda, want, 1e-6 * std::fabs(want)) << n;
  }
}

namespace {

// Non-negative symmetric matrices of every shape the convexity tests meet as radius matrices:
// diagonal (the largest element anywhere), sparse, dense, with a zero diagonal, reducible blocks,
// a single coupled pair, and all zero.
Dense NonNegativeOfShape(int shape, int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Dense a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double x = 0;
      switch (shape) {
        // The exponent runs from -1 to 2, so the diagonal elements spread over 0.1 to 100 and the
        // largest may sit at any position.
        case 0: x = i == j ? std::pow(10.0, 3 * u(rng) - 1) : 0; break;
        case 1: x = u(rng) < 0.3 ? u(rng) : 0; break;
        case 2: x = u(rng); break;
        case 3: x = i == j ? 0 : u(rng); break;
        case 4: x = (i < n / 2) == (j < n / 2) ? u(rng) : 0; break;
        // The corner pair gives eigenvalues close to +x and -x, two of nearly equal size, which is
        // hard for a plain power iteration. For n = 1 the corner is the diagonal element itself.
        case 5: x = i == 0 && j == n - 1 ? 1 + u(rng) : (i == j ? 0.01 * u(rng) : 0); break;
        default: break;
      }
      a[i][j] = a[j][i] = x;
    }
  return a;
}

TEST(SecondMethod, SpectralRadiusBoundHoldsForNonNegativeMatricesOfEveryShape) {
  std::mt19937 rng(151);
  for (int trial = 0; trial < 700; ++trial) {
    // Trial 15, for example, has shape 1 and n = 3. Each shape is met 100 times, with n cycling
    // through 1 to 8; shape 6 falls to the default case and stays zero.
    const int shape = trial % 7, n = 1 + (trial / 7) % 8;
    const Dense a = NonNegativeOfShape(shape, n, rng);
    const std::vector<double> eig = JacobiEigenvalues(a);
    double rho = 0, norm = 0;
    for (double e : eig) rho = std::max(rho, std::fabs(e));
    // The largest column sum is the 1-norm, which no eigenvalue of the matrix can exceed in
    // magnitude. The kernel's bound must lie between the radius and this norm.
    for (int j = 0; j < n; ++j) {
      double column = 0;
      for (int i = 0; i < n; ++i) column += a[i][j];
      norm = std::max(norm, column);
    }
    MatrixOwner m = ToMatrix(a);
    const double bound = NonNegativeSpectralRadiusBound(n, m.get());
    EXPECT_GE(bound, rho * (1 - 1e-12)) << "shape " << shape << " n " << n;
    EXPECT_LE(bound, norm * (1 + 1e-12) + 1e-300) << "shape " << shape << " n " << n;
    if (shape == 0) {
      EXPECT_NEAR(bound, rho, 1e-9 * rho) << "a diagonal matrix's bound is its largest element";
    }
  }
  // The matrix on which the power iteration once stopped at its first diagonal element.
  MatrixOwner fault = ToMatrix({{1.1752011936438014, 0}, {0, 6}});
  EXPECT_GE(NonNegativeSpectralRadiusBound(2, fault.get()), 6.0);
  MatrixOwner negative = ToMatrix({{1, -1}, {-1, 1}});
  EXPECT_EQ(NonNegativeSpectralRadiusBound(2, negative.get()), INFINITY) << "not a non-negative matrix";
}

TEST(SecondMethod, SymmetricEigenvaluesEncloseAConstructedSpectrum) {
  // Q diag(lambda) Q' for a random orthonormal Q: the spectrum is known by construction, up to the
  // rounding of forming the product.
  std::mt19937 rng(7151);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 9;
    const Dense q = interp_test::RandomOrthonormal(n, rng);
    // Rounding 3u gives whole numbers from -3 to 3, so repeats are common in every third trial;
    // the others are spread over -10 to 10.
    std::vector<double> lambda(n);
    // Spread, clustered and repeated eigenvalues, some of both signs.
    for (int k = 0; k < n; ++k) lambda[k] = trial % 3 == 0 ? std::round(3 * u(rng)) : 10 * u(rng);
    Dense a(n, std::vector<double>(n, 0.0));
    double scale = 0;
    for (int k = 0; k < n; ++k) scale = std::max(scale, std::fabs(lambda[k]));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) a[i][j] += lambda[k] * q[i][k] * q[j][k];
    // The two triangles multiply the same factors in a different order and may round differently,
    // so one is copied to make the matrix exactly symmetric.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
    MatrixOwner m = ToMatrix(a);
    std::vector<double> values(n + 1);
    // A start of -1 makes the comparison below fail if the kernel does not write its error bound.
    double error = -1;
    ASSERT_TRUE(SymmetricEigenvalues(n, m.get(), values.data(), &error));
    std::vector<double> found(values.begin() + 1, values.end());
    std::sort(found.begin(), found.end());
    // Sorted eigenvalues of two symmetric matrices differ pairwise by no more than the norm of the
    // matrices' difference, so pairing by rank is the right comparison.
    std::sort(lambda.begin(), lambda.end());
    const double formed = 1e-13 * n * (scale + 1);  // the rounding of forming Q diag Q'
    for (int k = 0; k < n; ++k) EXPECT_LE(std::fabs(found[k] - lambda[k]), error + formed) << "trial " << trial;
    EXPECT_LT(error, 1e-10 * (scale + 1)) << "the bound stays useful";
  }
  MatrixOwner bad = ToMatrix({{1, NAN}, {NAN, 1}});
  double values[3], error = 0;
  EXPECT_FALSE(SymmetricEigenvalues(2, bad.get(), values, &error));
}

// Passed to the solver as its opaque parameter pointer and cast back in Evaluate, so it must
// outlive the call.
struct Equation {
  const char* what;
  std::function<double(double)> f;
  double a, b, root;  // root: a textbook value
};

int Evaluate(const void* params, double x, double* value) {
  *value = static_cast<const Equation*>(params)->f(x);
  return 0;
}

}  // namespace

TEST(SecondMethod, BrentFindsTextbookRootsToItsTolerance) {
  // The tangent bracket ends at 4.7, just below the pole at 3 pi / 2 = 4.712, so its sign change
  // is a root. The step function is never zero; there the search must close in on the jump.
  const Equation equations[] = {
      {"cos x = x (Dottie number)", [](double x) { return std::cos(x) - x; }, 0, 1, 0.7390851332151607},
      {"x^3 - 2x - 5 (Wallis)", [](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 2.0945514815423265},
      {"exp(-x) = x (omega constant)", [](double x) { return std::exp(-x) - x; }, 0, 1, 0.5671432904097838},
      {"ln x = 1", [](double x) { return std::log(x) - 1; }, 1, 5, 2.718281828459045},
      {"x^2 = 2", [](double x) { return x * x - 2; }, 0, 2, 1.4142135623730951},
      {"tan x = x, second branch", [](double x) { return std::tan(x) - x; }, 4, 4.7, 4.493409457909064},
      {"x^5 = 1e-10, a flat root", [](double x) { return std::pow(x, 5) - 1e-10; }, 0, 1, 0.01},
      {"step through zero at 0.3", [](double x) { return x < 0.3 ? -1.0 : 1.0; }, 0, 1, 0.3},
      {"wide bracket, root 1e6", [](double x) { return x - 1e6; }, -1e7, 1e7, 1e6},
  };
  for (const Equation& e : equations) {
    for (bool reversed : {false, true}) {
      double root = NAN;
      const int rc = SolveBracketed(reversed ? e.b : e.a, reversed ? e.a : e.b, &e, Evaluate, 0, &root);
      ASSERT_EQ(rc, kRootOk) << e.what;
      // The allowance is twice the solver's own tolerance: about 3.4e-8 for the root 0.3, and
      // 0.012 for the root 1e6.
      EXPECT_NEAR(root, e.root, 2 * (6e-9 * std::fabs(e.root) + 1.5e-8)) << e.what;
    }
  }
  // A target other than 0: x^2 = 9 on [0, 5].
  Equation square{"x^2", [](double x) { return x * x; }, 0, 5, 3};
  double root = 0;
  ASSERT_EQ(SolveBracketed(0, 5, &square, Evaluate, 9, &root), kRootOk);
  EXPECT_NEAR(root, 3, 1e-7);
}
