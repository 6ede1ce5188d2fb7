// One pivot of the condensed tableau, checked against the Gauss-Jordan step written out entry by
// entry, and the dual and primal weights it grows against plain sums of squares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engines/simplex/simplex_primal.h"

namespace simplex_test {
namespace {

using simplex::kTiny;
using simplex::SimplexEngine;

// An engine whose tableau has m rows and n columns of random entries: model variables 1..n on
// their lower bound 0 label the columns, the rows' slacks label the rows. `pivotRowEntries`
// columns of row r are non-zero (all when 0); every third other row has a zero in column q.
SimplexEngine RandomTableau(unsigned seed, int m, int n, int r, int q, int pivotRowEntries) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pick(-4, 4);
  SimplexEngine e;
  e.n = n;
  e.m = e.m0 = e.rowCapacity = m;
  e.tableau.assign(m + 2, simplex::Vector(n + 1, 0.0));
  for (int i = 0; i <= m; ++i)
    for (int j = 0; j <= n; ++j) e.tableau[i][j] = pick(rng);
  if (pivotRowEntries > 0) {
    for (int j = 1; j <= n; ++j)
      if (j != q) e.tableau[r][j] = 0;
    for (int c = 1; c < pivotRowEntries; ++c) e.tableau[r][1 + (c * 7) % n] = pick(rng);
  }
  e.tableau[r][q] = 2.5;
  for (int i = 1; i <= m; ++i)
    if (i != r && i % 3 == 0) e.tableau[i][q] = 0;
  e.columnHeading.assign(n + 1, 0);
  e.columnStatus.assign(n + 1, simplex::kAtLower);
  for (int j = 1; j <= n; ++j) e.columnHeading[j] = j;
  e.rowHeading.assign(m + 2, 0);
  for (int i = 1; i <= m; ++i) e.rowHeading[i] = n + i;
  e.lower.assign(n + 1, 0.0);
  e.upper.assign(n + 1, 10.0);
  e.point.assign(n + 1, 0.0);
  e.rowRange.assign(m + 2, simplex::kInf);
  e.dualWeights.assign(m + 2, 0.0);
  for (int i = 1; i <= m; ++i) e.dualWeights[i] = i;
  e.primalWeights.assign(n + 1, 0.0);
  e.kinds.assign(m + 2, simplex::RowKind{});
  e.artificial.assign(m + 2, 0);
  e.leavingBound = simplex::kAtLower;
  return e;
}

// Rows of 8, 4, 2 and 1 go through different blocks of the weight sums; a pivot row with few
// entries is applied entry by entry, one with many over the whole row.
TEST(SimplexPivotTest, MatchesTheGaussJordanStepAndTheDualWeightsSumInColumnOrder) {
  struct Case {
    unsigned seed;
    int m, n, r, q, pivotRowEntries;
  };
  const Case cases[] = {
      {1, 16, 24, 5, 7, 0},  {2, 12, 30, 1, 30, 0}, {3, 23, 40, 23, 1, 0}, {4, 15, 60, 8, 9, 6},
      {5, 3, 5, 2, 3, 0},    {6, 1, 4, 1, 2, 0},    {7, 10, 151, 4, 100, 20}, {8, 45, 86, 30, 44, 0},
  };
  for (const Case& c : cases) {
    const std::string what = "seed " + std::to_string(c.seed);
    SimplexEngine e = RandomTableau(c.seed, c.m, c.n, c.r, c.q, c.pivotRowEntries);
    const simplex::Matrix before = e.tableau;
    const simplex::Vector weightsBefore = e.dualWeights;
    simplex::SimplexPivot(e, e.m, c.r, c.q, 2, false);

    const double p = 1.0 / before[c.r][c.q];
    std::vector<double> pivotRow(c.n + 1);
    for (int j = 0; j <= c.n; ++j) {
      pivotRow[j] = before[c.r][j] * p;
      if (std::fabs(pivotRow[j]) <= kTiny) pivotRow[j] = 0;
    }
    for (int i = 0; i <= c.m; ++i) {
      for (int j = 0; j <= c.n; ++j) {
        double expected;
        if (i == c.r) expected = j == c.q ? p : pivotRow[j];
        else if (std::fabs(before[i][c.q]) <= kTiny) expected = before[i][j];
        else expected = j == c.q ? -before[i][c.q] * p : before[i][j] - before[i][c.q] * pivotRow[j];
        ASSERT_NEAR(e.tableau[i][j], expected, 1e-12 * (1 + std::fabs(expected)))
            << what << " row " << i << " column " << j;
      }
    }
    EXPECT_EQ(e.rowHeading[c.r], c.q);
    EXPECT_EQ(e.columnHeading[c.q], c.n + c.r);

    // The weighted columns: the pivot row's entries whose new reduced cost is below the tolerance.
    std::vector<int> weighted;
    for (int j = 1; j <= c.n; ++j)
      if (j != c.q && pivotRow[j] != 0 && e.tableau[0][j] < -e.reducedCostTol) weighted.push_back(j);
    ASSERT_FALSE(weighted.empty()) << what;
    for (int i = 1; i <= c.m; ++i) {
      double w = weightsBefore[i];
      if (i != c.r && std::fabs(before[i][c.q]) > kTiny)
        for (int j : weighted) w += e.tableau[i][j] * e.tableau[i][j];
      EXPECT_EQ(e.dualWeights[i], w) << what << " row " << i;
    }
  }
}

// The primal weights grow by each updated row's squares in the weighted columns, row by row, and
// stay as they were elsewhere, an infinite entry outside them included; many weighted columns are
// summed over the whole row under a mask, few through their list.
TEST(SimplexPivotTest, PrimalWeightsGrowOnlyInTheWeightedColumnsRowByRow) {
  struct Case {
    unsigned seed;
    int m, n, r, q, pivotRowEntries;
  };
  const Case cases[] = {
      {11, 16, 24, 5, 7, 0}, {12, 45, 86, 30, 44, 0}, {13, 15, 60, 8, 9, 6},
      {14, 10, 151, 4, 100, 20}, {15, 20, 30, 3, 2, 25}, {16, 9, 7, 9, 1, 0},
  };
  bool dense = false, sparse = false;
  for (const Case& c : cases) {
    const std::string what = "seed " + std::to_string(c.seed);
    SimplexEngine e = RandomTableau(c.seed, c.m, c.n, c.r, c.q, c.pivotRowEntries);
    for (int j = 0; j <= c.n; ++j) e.primalWeights[j] = 0.25 * j;
    // An infinite entry in a column the pivot row does not touch, in a row that is updated.
    int infiniteColumn = 0;
    for (int j = 1; j <= c.n && !infiniteColumn; ++j)
      if (j != c.q && e.tableau[c.r][j] == 0) infiniteColumn = j;
    const int updatedRow = c.r == 1 ? 2 : 1;
    if (infiniteColumn) e.tableau[updatedRow][infiniteColumn] = std::numeric_limits<double>::infinity();
    const simplex::Matrix before = e.tableau;
    const simplex::Vector weightsBefore = e.primalWeights;
    simplex::SimplexPivot(e, e.m, c.r, c.q, 1, false);

    std::vector<bool> weighted(c.n + 1, false);
    int count = 0;
    for (int j = 1; j <= c.n; ++j) {
      weighted[j] = j != c.q && std::fabs(before[c.r][j] / before[c.r][c.q]) > kTiny &&
                    e.tableau[0][j] < -e.reducedCostTol;
      count += weighted[j];
    }
    ASSERT_GT(count, 0) << what;
    (3 * count > c.n ? dense : sparse) = true;
    for (int j = 0; j <= c.n; ++j) {
      double w = weightsBefore[j];
      if (weighted[j])
        for (int i = 1; i <= c.m; ++i)
          if (i != c.r && std::fabs(before[i][c.q]) > kTiny) w += e.tableau[i][j] * e.tableau[i][j];
      EXPECT_EQ(e.primalWeights[j], w) << what << " column " << j;
    }
  }
  EXPECT_TRUE(dense && sparse) << "the cases cover both ways of summing";
}

}  // namespace
}  // namespace simplex_test
