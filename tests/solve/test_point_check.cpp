// The kept point's check of a row that misses its bound: the row may miss by what the rounding of
// its terms at the point explains, never by the size of a term the row takes only away from the
// point. Rows as C++ callables; one variable block with wide bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solve/point_check.h"

namespace {

constexpr double kNone = 1e30;
constexpr double kPrecision = 1e-6;

struct Case {
  std::string what;
  std::function<double(const double*)> row;
  double lower, upper;
  std::vector<double> point;
  bool meets;
};

bool Judge(const Case& c, int* evaluations = nullptr) {
  const auto n = static_cast<int32_t>(c.point.size());
  std::vector<double> lower(c.point.size(), -1e15), upper(c.point.size(), 1e15);
  int count = 0;
  const FunctionEvaluator evaluate = [&](const double* x, double* f) {
    ++count;
    f[0] = c.row(x);
    f[1] = 0;  // the objective
    return std::isfinite(f[0]);
  };
  std::vector<double> functions(2);
  evaluate(c.point.data(), functions.data());
  count = 0;
  const bool meets = PointMeetsModelMeasured(nullptr, evaluate, 1, functions, &c.lower, &c.upper, n, c.point.data(),
                                             lower.data(), upper.data(), nullptr, kPrecision, kPrecision);
  if (evaluations) *evaluations = count;
  return meets;
}

TEST(KeptPointCheck, ARowMissesByWhatItsTermsAtThePointExplainOnly) {
  const std::vector<Case> cases = {
      // Terms that vanish at the point: 1E15 (A1-1)^2 is 0 at A1 = 1, the IF's other branch is
      // not taken there, an ABS kink is 0 there.
      {"1E15 (A1-1)^2 at A1 = 1", [](const double* x) { return x[1] + 1e15 * (x[0] - 1) * (x[0] - 1); }, 50, kNone,
       {1, 49.5}, false},
      {"IF(A1>0.5,A2,1E15) at A1 = 1", [](const double* x) { return x[0] > 0.5 ? x[1] : 1e15; }, 50, kNone,
       {1, 49.5}, false},
      {"IF just beside its jump", [](const double* x) { return x[0] > 0.5 ? x[1] : 1e15; }, 50, kNone,
       {0.5 + 1e-12, 49.5}, false},
      {"1E15 ABS(A1-1) at A1 = 1", [](const double* x) { return x[1] + 1e15 * std::fabs(x[0] - 1); }, 50, kNone,
       {1, 49.5}, false},
      {"(A1-1)^2 at A1 = 1", [](const double* x) { return x[1] + (x[0] - 1) * (x[0] - 1); }, 50, kNone, {1, 49.5},
       false},
      // Terms large at the point: a linear row 1E12 times its terms' precision, whose value is 1E12
      // times the rounding of 0.1 + 0.2 - 0.3, about 5.6E-5 from 0.
      {"1E12 (0.1 A1 + 0.2 A2 - 0.3) at (1, 1)", [](const double* x) { return 1e12 * (0.1 * x[0] + 0.2 * x[1] - 0.3); },
       0, 0, {1, 1}, true},
      // A product whose terms are 1E10 at the point, off by what their rounding explains.
      {"1E10 A1 A2 - 1E10 A3 at (3, 1/3, 1)",
       [](const double* x) { return 1e10 * x[0] * x[1] - 1e10 * x[2]; }, 0, 0, {3, 1.0 / 3, 1 + 3e-16}, true},
      // A miss of 50 on terms of 1E10 is a broken row, however large the terms.
      {"A1 - A2 >= 50 at A1 = A2 = 1E10", [](const double* x) { return x[0] - x[1]; }, 50, kNone, {1e10, 1e10},
       false},
      {"A1^2/1E10 - A2 >= 50 at A1 = A2 = 1E10", [](const double* x) { return x[0] * x[0] / 1e10 - x[1]; }, 50,
       kNone, {1e10, 1e10}, false},
      // Small units: a row of 1E-6 sized terms missing by 1E-5 is broken.
      {"1E-6 A1 >= 2E-5 at A1 = 10", [](const double* x) { return 1e-6 * x[0]; }, 2e-5, kNone, {10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double value = c.row(c.point.data());
    // Each case misses its bound by more than the precision alone allows.
    ASSERT_FALSE(WithinBounds(c.lower, value, c.upper, kPrecision)) << value;
    int evaluations = 0;
    EXPECT_EQ(Judge(c, &evaluations), c.meets) << value;
    // Two moves per variable and the return to the point, at most.
    EXPECT_LE(evaluations, 2 * static_cast<int>(c.point.size()) + 1);
  }
}

// A bound at the engines' infinity holds nothing: the objective's row (bounds of 1E30) at 1E35 or
// -4E36 and a free variable beyond 1E30 break no part of the model; a finite bound still holds.
TEST(KeptPointCheck, ABoundAtTheEnginesInfinityIsNone) {
  const double rowLower[] = {-kNone, 0}, rowUpper[] = {kNone, 1e29};
  const double lower[] = {-kNone, 0}, upper[] = {kNone, 1};
  for (const double objective : {1e35, -4.41e36, 0.0}) {
    const double rows[] = {objective, 1e29};
    const double point[] = {-2e30, 1};
    EXPECT_TRUE(PointMeetsModel(2, rows, rowLower, rowUpper, 2, point, lower, upper, nullptr, kPrecision, kPrecision,
                                nullptr))
        << objective;
  }
  const double rows[] = {1e35, 1.01e29};
  const double point[] = {0, 1};
  EXPECT_FALSE(PointMeetsModel(2, rows, rowLower, rowUpper, 2, point, lower, upper, nullptr, kPrecision, kPrecision,
                               nullptr));
  const double beyond[] = {0, 1.5};
  const double inside[] = {1e35, 1e29};
  EXPECT_FALSE(PointMeetsModel(2, inside, rowLower, rowUpper, 2, beyond, lower, upper, nullptr, kPrecision, kPrecision,
                               nullptr));
}

}  // namespace
