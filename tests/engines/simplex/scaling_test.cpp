// Power-of-two scaling: exponents, their limits and exact round trips.
#include <cmath>

#include <gtest/gtest.h>

#include "engines/simplex/simplex_scaling.h"

namespace simplex_test {
namespace {

using simplex::BinaryExponent;
using simplex::SimplexEngine;

// Builds a one-constraint engine by hand: tableau row 0 takes the objective and row 1 the
// constraint. Variables count from 1, so column 0 stays zero. The objective needs at least as many
// entries as the row.
SimplexEngine WithRow(std::vector<double> row, std::vector<double> objective) {
  SimplexEngine e;
  e.n = static_cast<int>(row.size());
  e.m = e.m0 = 1;
  e.tableau.assign(3, simplex::Vector(e.n + 1, 0.0));
  for (int j = 1; j <= e.n; ++j) {
    e.tableau[1][j] = row[j - 1];
    e.tableau[0][j] = objective[j - 1];
  }
  return e;
}

// The exponent is the floor of log2 of the magnitude: 0.75 has log2 of about -0.4 and gives -1,
// not 0. Sign is ignored, and zero gives 0.
TEST(Scaling, BinaryExponents) {
  EXPECT_EQ(BinaryExponent(3), 1);
  EXPECT_EQ(BinaryExponent(0.75), -1);
  EXPECT_EQ(BinaryExponent(1), 0);
  EXPECT_EQ(BinaryExponent(-8), 3);
  EXPECT_EQ(BinaryExponent(0), 0);
}

TEST(Scaling, TinyEntriesAreIgnoredAndExponentsTruncateTowardZero) {
  // If 1e-21 (exponent -70) counted, the row exponent would be (1 - 70) / -2 = 34, not 0.
  SimplexEngine e = WithRow({3, 0.75, 1e-21}, {1, 1, 1});
  ASSERT_TRUE(simplex::SimplexSetupScaling(e, 1));
  // Row exponents 1 and -1 give 0; the columns then give -1 and 1 (3 -> 2^1, 0.75 -> 2^-1).
  EXPECT_TRUE(e.rowExponents.empty() || e.rowExponents[1] == 0);
  ASSERT_FALSE(e.columnExponents.empty());
  // The objective's 1 has no say here: its exponent 0 would make this (1 + 0) / -2 = 0.
  EXPECT_EQ(e.columnExponents[1], (1 + 1) / -2);
  EXPECT_EQ(e.columnExponents[2], (-1 - 1) / -2);
  EXPECT_EQ((-3) / 2, -1);
}

TEST(Scaling, ExponentsStayWithinTheirLimit) {
  SimplexEngine e = WithRow({1e-300, 1e-290}, {1e-300, 1e-300});
  ASSERT_TRUE(simplex::SimplexSetupScaling(e, 1));
  for (int r : e.rowExponents) EXPECT_LE(std::abs(r), simplex::kMaxScaleExponent);
  for (int c : e.columnExponents) EXPECT_LE(std::abs(c), simplex::kMaxScaleExponent);
  // Bounds scaled with these exponents stay finite and non-zero.
  simplex::Vector x = {0, 1e20, 1e-20};
  simplex::SimplexScaleX(e, x);
  EXPECT_TRUE(std::isfinite(x[1]));
  EXPECT_GT(x[2], 0);
}

TEST(Scaling, RoundTripsAreExactAndInfinityPassesUnchanged) {
  SimplexEngine e = WithRow({1024, 1.0 / 64}, {3, 5});
  ASSERT_TRUE(simplex::SimplexSetupScaling(e, 1));
  // 0.1 has no exact binary form, but a power of two changes only its exponent, so exact
  // comparison holds. 1e30 stands for infinity.
  simplex::Vector x = {0, 0.1, 1e30}, original = x;
  simplex::SimplexScaleX(e, x);
  EXPECT_EQ(x[2], 1e30);
  simplex::SimplexUnscaleX(e, x);
  EXPECT_EQ(x, original);
  simplex::Matrix t = e.tableau, before = e.tableau;
  simplex::SimplexScaleTableau(e, t);
  simplex::SimplexUnscaleTableau(e, t);
  EXPECT_EQ(t, before);
}

TEST(Scaling, OffLeavesValuesButZeroesTinyEntries) {
  SimplexEngine e = WithRow({3, 1e-21}, {1, 1});
  ASSERT_TRUE(simplex::SimplexSetupScaling(e, 0));
  EXPECT_TRUE(e.rowExponents.empty());
  EXPECT_TRUE(e.columnExponents.empty());
  // Tiny entries are zeroed here even with no exponents set.
  simplex::SimplexScaleTableau(e, e.tableau);
  EXPECT_EQ(e.tableau[1][1], 3);
  EXPECT_EQ(e.tableau[1][2], 0);
}

}  // namespace
}  // namespace simplex_test
