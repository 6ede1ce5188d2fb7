// The convexity tests on interval Hessians: the sign test by repeated squaring and the two midpoint
// tests. Hand cases, bad elements, and soundness against a second method: whatever a test
// claims (convex, concave, indefinite) must hold for every member of the interval matrix, checked
// on sampled symmetric members whose eigenvalues are computed by cyclic Jacobi rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "interp/random_orthonormal.h"
#include "interp/values/convexity_tests.h"

using namespace interp;

namespace {

// A 1-based n x n interval matrix.
class TestMatrix {
 public:
  explicit TestMatrix(int n) : n_(n), cells_((n + 1) * (n + 1)), rows_(n + 1), mutableRows_(n + 1) {
    for (int i = 0; i <= n; ++i) rows_[i] = mutableRows_[i] = &cells_[i * (n + 1)];
  }
  IntervalBounds& at(int i, int j) { return cells_[i * (n_ + 1) + j]; }
  IntervalMatrixView view() const { return rows_.data(); }
  IntervalBounds* const* rows() { return mutableRows_.data(); }
  int n() const { return n_; }

 private:
  int n_;
  std::vector<IntervalBounds> cells_;
  std::vector<const IntervalBounds*> rows_;
  std::vector<IntervalBounds*> mutableRows_;
};

TestMatrix Points(const std::vector<std::vector<double>>& a) {
  TestMatrix h(static_cast<int>(a.size()));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a.size(); ++j) h.at(i + 1, j + 1) = {a[i][j], a[i][j]};
  return h;
}

// The eigenvalues of a symmetric matrix (0-based, n x n) by cyclic Jacobi rotations.
std::vector<double> JacobiEigenvalues(std::vector<std::vector<double>> a) {
  const size_t n = a.size();
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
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
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = a[i][i];
  return out;
}

// Outward rounding for the tests: each bound moved one double outward, which encloses the exact
// result of the operation rounded to nearest.
IntervalBounds Widen(double lo, double hi) { return {std::nextafter(lo, -INFINITY), std::nextafter(hi, INFINITY)}; }
IntervalBounds TestAdd(IntervalBounds a, IntervalBounds b) { return Widen(a.lower + b.lower, a.upper + b.upper); }
IntervalBounds TestMultiply(IntervalBounds a, IntervalBounds b) {
  const double p[] = {a.lower * b.lower, a.lower * b.upper, a.upper * b.lower, a.upper * b.upper};
  return Widen(std::fmin(std::fmin(p[0], p[1]), std::fmin(p[2], p[3])),
               std::fmax(std::fmax(p[0], p[1]), std::fmax(p[2], p[3])));
}
IntervalBounds TestDivide(IntervalBounds a, double s) {
  if (s == 0) return {-INFINITY, INFINITY};
  return Widen(std::fmin(a.lower / s, a.upper / s), std::fmax(a.lower / s, a.upper / s));
}
int gArithmeticCalls = 0;
IntervalBounds CountedAdd(IntervalBounds a, IntervalBounds b) {
  ++gArithmeticCalls;
  return TestAdd(a, b);
}
const IntervalArithmetic kTestArithmetic{TestAdd, TestMultiply, TestDivide};
const IntervalArithmetic kCountingArithmetic{CountedAdd, TestMultiply, TestDivide};

int32_t SignOf(const TestMatrix& h) {
  int32_t result = -1;
  IntervalHessianSignTest(h.n(), h.view(), &result, kTestArithmetic);
  return result;
}

using interp_test::RandomOrthonormal;

// An interval matrix [m - radius, m + radius] around a midpoint with the given eigenvalues, with
// radii drawn from [0, scale]: every element's (dense), the diagonal's only, or about a third of
// the elements' (sparse).
enum RadiusShape { kDenseRadius, kDiagonalRadius, kSparseRadius };
struct RandomCase {
  std::vector<std::vector<double>> m, radius;
  TestMatrix h;
};
RandomCase RandomIntervalMatrix(const std::vector<double>& eigenvalues, double scale, std::mt19937& random,
                                RadiusShape shape = kDenseRadius) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = static_cast<int>(eigenvalues.size());
  const auto q = RandomOrthonormal(n, random);
  RandomCase c{std::vector<std::vector<double>>(n, std::vector<double>(n, 0.0)),
               std::vector<std::vector<double>>(n, std::vector<double>(n, 0.0)), TestMatrix(n)};
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c.m[i][j] += eigenvalues[k] * q[i][k] * q[j][k];
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double r = scale * unit(random);
      if ((shape == kDiagonalRadius && i != j) || (shape == kSparseRadius && unit(random) > 0.35)) r = 0;
      c.radius[i][j] = c.radius[j][i] = r;
      c.h.at(i + 1, j + 1) = c.h.at(j + 1, i + 1) = {c.m[i][j] - r, c.m[i][j] + r};
    }
  return c;
}

// A symmetric member of the interval matrix [m - radius, m + radius]: a vertex for an even draw,
// an inner point for an odd one.
std::vector<std::vector<double>> Member(const std::vector<std::vector<double>>& m,
                                        const std::vector<std::vector<double>>& radius, int draw,
                                        std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<std::vector<double>> a = m;
  const size_t n = m.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i; j < n; ++j) {
      const double u = draw % 2 ? unit(random) : (unit(random) < 0 ? -1.0 : 1.0);
      a[i][j] = a[j][i] = m[i][j] + u * radius[i][j];
    }
  return a;
}

TEST(JacobiEigenvalues, KnownSpectrum) {
  auto e = JacobiEigenvalues({{2, 1}, {1, 2}});
  std::sort(e.begin(), e.end());
  EXPECT_NEAR(e[0], 1, 1e-12);
  EXPECT_NEAR(e[1], 3, 1e-12);
}

TEST(IntervalHessianSignTest, TheWorkedExample) {
  // The Hessian of x^2 + 2xy: a positive diagonal and no negative one, so only convexity is tried.
  TestMatrix h = Points({{2, 2}, {2, 0}});
  EXPECT_EQ(IntervalMatrixOneNorm(2, h.view()), 4.0);
  // W = I - H / 4 has column sums 0.5 + 0.5 and 0.5 + 1.
  TestMatrix w = Points({{0.5, -0.5}, {-0.5, 1.0}});
  EXPECT_DOUBLE_EQ(IntervalMatrixOneNorm(2, w.view()), 1.5);
  TestMatrix w2(2), w4(2);
  IntervalMatrixMultiply(2, w.view(), w.view(), const_cast<interp::IntervalMatrix>(w2.rows()), kTestArithmetic);
  IntervalMatrixMultiply(2, w2.view(), w2.view(), const_cast<interp::IntervalMatrix>(w4.rows()), kTestArithmetic);
  const IntervalBounds t = IntervalMatrixTrace(2, w4.view(), kTestArithmetic);
  EXPECT_LE(t.lower, 2.9375);
  EXPECT_GE(t.upper, 2.9375);
  EXPECT_NEAR(t.lower, 2.9375, 1e-12);
  EXPECT_EQ(SignOf(h), kHessianIndefinite);
}

TEST(IntervalHessianSignTest, DiagonalAndSemidefiniteCases) {
  EXPECT_EQ(SignOf(Points({{2, 0}, {0, 3}})), kHessianConvex);
  EXPECT_EQ(SignOf(Points({{-2, 0}, {0, -3}})), kHessianConcave);
  EXPECT_EQ(SignOf(Points({{2, 1}, {1, 2}})), kHessianConvex);
  // Singular and convex: on the boundary the rounding may leave it undecided, never refuted.
  const int32_t singular = SignOf(Points({{1, 1}, {1, 1}}));
  EXPECT_TRUE(singular == kHessianConvex || singular == kHessianUndecided) << singular;
  EXPECT_EQ(SignOf(Points({{0, 1}, {1, 0}})), kHessianIndefinite);
  // Diagonal entries of both signs decide at once, before any interval arithmetic.
  TestMatrix mixed = Points({{-1, 0}, {0, 2}});
  int32_t result = -1;
  gArithmeticCalls = 0;
  IntervalHessianSignTest(2, mixed.view(), &result, kCountingArithmetic);
  EXPECT_EQ(result, kHessianIndefinite);
  EXPECT_EQ(gArithmeticCalls, 0);
}

TEST(IntervalHessianSignTest, UndecidableInputsGiveSix) {
  EXPECT_EQ(SignOf(Points({{0, 0}, {0, 0}})), kHessianUndecided);  // s = 0
  for (double bad : {INFINITY, NAN}) {
    TestMatrix h = Points({{2, 0}, {0, 3}});
    h.at(1, 2) = h.at(2, 1) = {-bad, bad};
    EXPECT_EQ(SignOf(h), kHessianUndecided) << bad;
    h = Points({{2, 0}, {0, 3}});
    h.at(1, 1) = {-bad, bad};
    EXPECT_EQ(SignOf(h), kHessianUndecided) << bad;
  }
  // An infinite bound cannot mislead the diagonal test.
  TestMatrix h = Points({{2, 0}, {0, 3}});
  h.at(2, 2) = {-INFINITY, -1};
  EXPECT_EQ(SignOf(h), kHessianIndefinite);
  // An interval diagonal straddling 0 with nothing else to go on.
  TestMatrix straddle(1);
  straddle.at(1, 1) = {-1, 1};
  EXPECT_EQ(SignOf(straddle), kHessianUndecided);
}

TEST(IntervalHessianSignTest, MatrixHelpers) {
  interp::IntervalMatrix m = nullptr;
  ASSERT_TRUE(AllocIntervalMatrix(2, 3, &m));
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 3; ++j) EXPECT_TRUE(m[i][j].lower == 0 && m[i][j].upper == 0);
  FreeIntervalMatrix(2, &m);
  EXPECT_EQ(m, nullptr);
  EXPECT_FALSE(AllocIntervalMatrix(-1, 2, &m));

  TestMatrix h(2);
  h.at(1, 1) = {-3, 1};  // magnitude 3
  h.at(2, 1) = {2, 2};
  h.at(1, 2) = {0, 0.5};
  h.at(2, 2) = {-1, -0.25};
  EXPECT_EQ(IntervalMatrixOneNorm(2, h.view()), 5.0);
  EXPECT_EQ(IntervalMatrixOneNormUpTo(2, h.view(), 1.0), 5.0);  // stops at the first column
  EXPECT_DOUBLE_EQ(IntervalMatrixFrobeniusNorm(2, h.view()), std::sqrt(9 + 4 + 0.25 + 1));
  h.at(2, 2) = {NAN, NAN};
  EXPECT_TRUE(std::isnan(IntervalMatrixOneNorm(2, h.view())));
}

// Random symmetric point and interval matrices: whatever the sign test claims holds for members.
TEST(IntervalHessianSignTest, ClaimsHoldForEveryMember) {
  std::mt19937 random(31337);
  std::uniform_real_distribution<double> unit(-1, 1);
  int decided[7] = {};
  for (int trial = 0; trial < 1000; ++trial) {
    const int n = 1 + (trial / 4) % 4;
    // Eigenvalues all positive, all negative, mixed, or all positive but one slightly negative
    // (the members a careless test calls convex).
    const int shape = trial % 4;
    std::vector<double> eigenvalues(n);
    for (int k = 0; k < n; ++k) {
      double lambda = 0.05 + 2 * (unit(random) + 1);
      if (shape == 1 || (shape == 2 && k % 2 == 1)) lambda = -lambda;
      if (shape == 3 && k == 0) lambda = -std::pow(10.0, -3 + 2.5 * (unit(random) + 1) / 2);
      eigenvalues[k] = lambda;
    }
    const double scale = trial % 5 == 0 ? 0.0 : std::pow(10.0, -3 + 3 * (unit(random) + 1) / 2);
    const RandomCase c = RandomIntervalMatrix(eigenvalues, scale, random);
    const auto& m = c.m;
    const auto& radius = c.radius;
    const TestMatrix& h = c.h;
    const int32_t result = SignOf(h);
    ASSERT_TRUE(result == 0 || result == 4 || result == 5 || result == 6) << result;
    ++decided[result];
    if (result == kHessianUndecided) continue;
    for (int member = 0; member < 40; ++member) {
      const auto e = JacobiEigenvalues(Member(m, radius, member, random));
      const double smallest = *std::min_element(e.begin(), e.end());
      const double largest = *std::max_element(e.begin(), e.end());
      const double tolerance = 1e-12 * (1 + std::fabs(smallest) + std::fabs(largest));
      if (result == kHessianConvex) {
        EXPECT_GE(smallest, -tolerance) << "trial " << trial;
      }
      if (result == kHessianConcave) {
        EXPECT_LE(largest, tolerance) << "trial " << trial;
      }
      if (result == kHessianIndefinite) {
        EXPECT_TRUE(smallest < tolerance && largest > -tolerance) << "trial " << trial;
      }
    }
  }
  // Every answer occurs, so the checks above are not empty.
  EXPECT_GT(decided[kHessianConvex], 50);
  EXPECT_GT(decided[kHessianConcave], 50);
  EXPECT_GT(decided[kHessianIndefinite], 20);
}

TEST(MidpointTests, HandCases) {
  // Positive definite points: a zero radius matrix leaves the midpoint's own eigenvalues.
  TestMatrix diagonal = Points({{2, 0}, {0, 3}});
  EXPECT_TRUE(MidpointInverseTest(2, diagonal.view()));
  EXPECT_TRUE(MidpointEigenvalueTest(2, diagonal.view()));

  TestMatrix box(2);
  box.at(1, 1) = {1.5, 2.5};
  box.at(2, 2) = {2.5, 3.5};
  box.at(1, 2) = box.at(2, 1) = {-0.1, 0.1};
  EXPECT_TRUE(MidpointInverseTest(2, box.view()));
  EXPECT_TRUE(MidpointEigenvalueTest(2, box.view()));

  // The Hessian of x^2 + 2xy is indefinite; so is a member of a box whose diagonal reaches below 0.
  TestMatrix indefinite = Points({{2, 2}, {2, 0}});
  EXPECT_FALSE(MidpointInverseTest(2, indefinite.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, indefinite.view()));
  TestMatrix wide(2);
  wide.at(1, 1) = {-0.5, 4.5};
  wide.at(2, 2) = {1, 3};
  wide.at(1, 2) = wide.at(2, 1) = {0, 0};
  EXPECT_FALSE(MidpointInverseTest(2, wide.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, wide.view()));
}

TEST(MidpointTests, ADiagonalRadiusMatrixIsBoundedByItsLargestElement) {
  // The interval Hessian of EXP(x) + y^4 + x*y over [-1, 1]^2 in both variable orders: the
  // member at the origin, [[1, 1], [1, 0]], has the eigenvalue -0.618, so no member test may
  // call it positive definite. Its radius matrix is diag(1.175, 6).
  const double e = std::exp(1.0);
  TestMatrix h(2), swapped(2);
  h.at(1, 1) = swapped.at(2, 2) = {1 / e, e};
  h.at(2, 2) = swapped.at(1, 1) = {0, 12};
  h.at(1, 2) = h.at(2, 1) = swapped.at(1, 2) = swapped.at(2, 1) = {1, 1};
  EXPECT_FALSE(MidpointEigenvalueTest(2, h.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, swapped.view()));
  EXPECT_FALSE(MidpointInverseTest(2, h.view()));
  EXPECT_FALSE(MidpointInverseTest(2, swapped.view()));
  EXPECT_NE(SignOf(h), kHessianConvex);
  EXPECT_NE(SignOf(swapped), kHessianConvex);
}

TEST(MidpointTests, ElementsThatAreNotFiniteNeverPass) {
  for (double bad : {INFINITY, -INFINITY, NAN}) {
    TestMatrix h = Points({{2, 0}, {0, 3}});
    h.at(1, 2) = {-bad, bad};
    EXPECT_FALSE(MidpointInverseTest(2, h.view())) << bad;
    EXPECT_FALSE(MidpointEigenvalueTest(2, h.view())) << bad;
    h = Points({{2, 0}, {0, 3}});
    h.at(2, 2).upper = bad;
    EXPECT_FALSE(MidpointInverseTest(2, h.view())) << bad;
    EXPECT_FALSE(MidpointEigenvalueTest(2, h.view())) << bad;
  }
  TestMatrix one = Points({{1}});
  EXPECT_FALSE(MidpointInverseTest(0, one.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(0, one.view()));
}

TEST(MidpointTests, PositiveDefiniteAnswersHoldForEveryMember) {
  std::mt19937 random(424242);
  std::uniform_real_distribution<double> unit(-1, 1);
  int inversePassed = 0, eigenPassed = 0, cases = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const int n = 2 + trial % 4;
    // Midpoint eigenvalues from -0.1 to 3.1, some slightly negative.
    std::vector<double> eigenvalues(n);
    for (double& lambda : eigenvalues) lambda = 1.5 + 1.6 * unit(random);
    const RandomCase c = RandomIntervalMatrix(eigenvalues, std::pow(10.0, -2.5 + 2.5 * (unit(random) + 1) / 2), random);
    const auto& m = c.m;
    const auto& radius = c.radius;
    const TestMatrix& h = c.h;
    const bool inverse = MidpointInverseTest(n, h.view());
    const bool eigen = MidpointEigenvalueTest(n, h.view());
    ++cases;
    inversePassed += inverse;
    eigenPassed += eigen;
    if (!inverse && !eigen) continue;
    // Members: the vertices' sign patterns at random, and random interior points.
    for (int member = 0; member < 60; ++member) {
      const auto e = JacobiEigenvalues(Member(m, radius, member, random));
      const double smallest = *std::min_element(e.begin(), e.end());
      EXPECT_GT(smallest, 0) << "trial " << trial << (inverse ? " inverse" : "") << (eigen ? " eigenvalue" : "");
    }
  }
  // Both tests do decide a good share of the cases, so the check above is not empty.
  EXPECT_GT(inversePassed, cases / 10);
  EXPECT_GT(eigenPassed, cases / 10);
}

TEST(MidpointTests, DiagonalAndSparseRadiiNeverPassAnIndefiniteMember) {
  // Radii as large as the midpoint's eigenvalues, on the diagonal only or scattered: with a
  // diagonal radius the least member is M - diag(r) exactly; otherwise members are sampled.
  std::mt19937 random(5106);
  std::uniform_real_distribution<double> unit(-1, 1);
  int passed[2] = {0, 0};
  for (int trial = 0; trial < 800; ++trial) {
    const int n = 2 + trial % 5;
    const RadiusShape shape = trial % 2 ? kDiagonalRadius : kSparseRadius;
    std::vector<double> eigenvalues(n);
    for (double& lambda : eigenvalues) lambda = 1.5 + 1.6 * unit(random);
    const RandomCase c = RandomIntervalMatrix(eigenvalues, 4 * (unit(random) + 1), random, shape);
    const bool eigen = MidpointEigenvalueTest(n, c.h.view());
    const bool inverse = MidpointInverseTest(n, c.h.view());
    passed[0] += eigen;
    passed[1] += inverse;
    if (!eigen && !inverse) continue;
    std::vector<std::vector<std::vector<double>>> members;
    if (shape == kDiagonalRadius) {
      auto least = c.m;
      for (int i = 0; i < n; ++i) least[i][i] -= c.radius[i][i];
      members.push_back(least);
    }
    for (int member = 0; member < 60; ++member) members.push_back(Member(c.m, c.radius, member, random));
    for (const auto& a : members) {
      const auto e = JacobiEigenvalues(a);
      EXPECT_GT(*std::min_element(e.begin(), e.end()), 0)
          << "trial " << trial << (shape == kDiagonalRadius ? " diagonal" : " sparse")
          << (eigen ? " eigenvalue" : "") << (inverse ? " inverse" : "");
    }
  }
  EXPECT_GT(passed[0], 40) << "the eigenvalue test decides some cases";
  EXPECT_GT(passed[1], 40) << "the inverse test decides some cases";
}

}  // namespace
