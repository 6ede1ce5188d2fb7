// The midpoint convexity tests on interval Hessians: hand cases, bad elements, and soundness
// against a second method: a test that answers "positive definite" must be right for every member
// of the interval matrix, checked on sampled symmetric members whose smallest eigenvalue is
// computed by cyclic Jacobi rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "interp/values/convexity_tests.h"

using namespace interp;

namespace {

// A 1-based n x n interval matrix.
class IntervalMatrix {
 public:
  explicit IntervalMatrix(int n) : n_(n), cells_((n + 1) * (n + 1)), rows_(n + 1) {
    for (int i = 0; i <= n; ++i) rows_[i] = &cells_[i * (n + 1)];
  }
  IntervalBounds& at(int i, int j) { return cells_[i * (n_ + 1) + j]; }
  IntervalMatrixView view() const { return rows_.data(); }
  int n() const { return n_; }

 private:
  int n_;
  std::vector<IntervalBounds> cells_;
  std::vector<const IntervalBounds*> rows_;
};

IntervalMatrix Points(const std::vector<std::vector<double>>& a) {
  IntervalMatrix h(static_cast<int>(a.size()));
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

TEST(JacobiEigenvalues, KnownSpectrum) {
  auto e = JacobiEigenvalues({{2, 1}, {1, 2}});
  std::sort(e.begin(), e.end());
  EXPECT_NEAR(e[0], 1, 1e-12);
  EXPECT_NEAR(e[1], 3, 1e-12);
}

TEST(MidpointTests, HandCases) {
  // Positive definite points: the inverse test sees it; the eigenvalue test needs a radius
  // matrix whose dominant eigenvalue its power iteration can estimate, and a zero one has none.
  IntervalMatrix diagonal = Points({{2, 0}, {0, 3}});
  EXPECT_TRUE(MidpointInverseTest(2, diagonal.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, diagonal.view()));

  IntervalMatrix box(2);
  box.at(1, 1) = {1.5, 2.5};
  box.at(2, 2) = {2.5, 3.5};
  box.at(1, 2) = box.at(2, 1) = {-0.1, 0.1};
  EXPECT_TRUE(MidpointInverseTest(2, box.view()));
  EXPECT_TRUE(MidpointEigenvalueTest(2, box.view()));

  // The Hessian of x^2 + 2xy is indefinite; so is a member of a box whose diagonal reaches below 0.
  IntervalMatrix indefinite = Points({{2, 2}, {2, 0}});
  EXPECT_FALSE(MidpointInverseTest(2, indefinite.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, indefinite.view()));
  IntervalMatrix wide(2);
  wide.at(1, 1) = {-0.5, 4.5};
  wide.at(2, 2) = {1, 3};
  wide.at(1, 2) = wide.at(2, 1) = {0, 0};
  EXPECT_FALSE(MidpointInverseTest(2, wide.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(2, wide.view()));
}

TEST(MidpointTests, ElementsThatAreNotFiniteNeverPass) {
  for (double bad : {INFINITY, -INFINITY, NAN}) {
    IntervalMatrix h = Points({{2, 0}, {0, 3}});
    h.at(1, 2) = {-bad, bad};
    EXPECT_FALSE(MidpointInverseTest(2, h.view())) << bad;
    EXPECT_FALSE(MidpointEigenvalueTest(2, h.view())) << bad;
    h = Points({{2, 0}, {0, 3}});
    h.at(2, 2).upper = bad;
    EXPECT_FALSE(MidpointInverseTest(2, h.view())) << bad;
    EXPECT_FALSE(MidpointEigenvalueTest(2, h.view())) << bad;
  }
  IntervalMatrix one = Points({{1}});
  EXPECT_FALSE(MidpointInverseTest(0, one.view()));
  EXPECT_FALSE(MidpointEigenvalueTest(0, one.view()));
}

TEST(MidpointTests, PositiveDefiniteAnswersHoldForEveryMember) {
  std::mt19937 random(424242);
  std::uniform_real_distribution<double> unit(-1, 1);
  int inversePassed = 0, eigenPassed = 0, cases = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const int n = 2 + trial % 4;
    // Midpoint Q diag(lambda) Q' with eigenvalues around 0 to 3, some slightly negative.
    std::vector<std::vector<double>> q(n, std::vector<double>(n));
    for (auto& row : q)
      for (double& x : row) x = unit(random);
    std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
    for (int k = 0; k < n; ++k) {
      const double lambda = 1.5 + 1.6 * unit(random);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m[i][j] += lambda * q[i][k] * q[j][k];
    }
    const double scale = std::pow(10.0, -2.5 + 2.5 * (unit(random) + 1) / 2);
    IntervalMatrix h(n);
    std::vector<std::vector<double>> radius(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        const double r = scale * (unit(random) + 1) / 2;
        radius[i][j] = radius[j][i] = r;
        h.at(i + 1, j + 1) = h.at(j + 1, i + 1) = {m[i][j] - r, m[i][j] + r};
      }
    const bool inverse = MidpointInverseTest(n, h.view());
    const bool eigen = MidpointEigenvalueTest(n, h.view());
    ++cases;
    inversePassed += inverse;
    eigenPassed += eigen;
    if (!inverse && !eigen) continue;
    // Members: the vertices' sign patterns at random, and random interior points.
    for (int member = 0; member < 60; ++member) {
      std::vector<std::vector<double>> a = m;
      for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
          const double u = member % 2 ? unit(random) : (unit(random) < 0 ? -1.0 : 1.0);
          a[i][j] = a[j][i] = m[i][j] + u * radius[i][j];
        }
      const auto e = JacobiEigenvalues(a);
      const double smallest = *std::min_element(e.begin(), e.end());
      EXPECT_GT(smallest, 0) << "trial " << trial << (inverse ? " inverse" : "") << (eigen ? " eigenvalue" : "");
    }
  }
  // Both tests do decide a good share of the cases, so the check above is not empty.
  EXPECT_GT(inversePassed, cases / 10);
  EXPECT_GT(eigenPassed, cases / 10);
}

}  // namespace
