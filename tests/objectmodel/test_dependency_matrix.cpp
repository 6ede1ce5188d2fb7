// The compressed dependency matrix against a dense table of the same reports, whatever order the
// reports arrive in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "objectmodel/dependency_matrix.h"

namespace Ambrel::COMSDK {
namespace {

using Report = std::tuple<int32_t, int32_t, int32_t>;  // row, column, code
using Status = DependencyMatrix::Status;

// Checks DependencyMatrix, which stores reports of row, column and code by column, against a dense
// table filled from the same reports. Build follows the order the class needs: Resize,
// BeginFastUpdate, the Set calls, then EndFastUpdate, since Set is refused before the update
// begins and reads are refused until it ends. ExpectMatches compares each position and then the
// compressed arrays. The tests vary arrival order, column length and empty columns, and the last
// one covers refusals.
DependencyMatrix Build(int32_t rows, int32_t columns, const std::vector<Report>& reports) {
  DependencyMatrix m;
  m.Resize(rows, columns);
  m.BeginFastUpdate();
  for (const auto& [r, c, code] : reports) m.Set(r, c, code);
  m.EndFastUpdate();
  return m;
}

// Every position read through Value equals the dense table (the last non-zero report of a position
// wins: a report of 0 is no dependency and clears nothing),
// and the compressed arrays are consistent: starts ascending, rows ascending within a column.
void ExpectMatches(const DependencyMatrix& m, int32_t rows, int32_t columns, const std::vector<Report>& reports) {
  std::vector<std::vector<int32_t>> dense(static_cast<size_t>(rows), std::vector<int32_t>(static_cast<size_t>(columns)));
  for (const auto& [r, c, code] : reports)
    if (code != 0) dense[static_cast<size_t>(r)][static_cast<size_t>(c)] = code;
  int32_t nonzero = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      // No report here carries -1, so a Value call that answers Ok without writing the code is
      // caught.
      int32_t code = -1;
      ASSERT_EQ(m.Value(r, c, code), Status::Ok);
      EXPECT_EQ(code, dense[static_cast<size_t>(r)][static_cast<size_t>(c)]) << r << "," << c;
      nonzero += code != 0;
    }
  EXPECT_EQ(m.NumElements(), nonzero);
  int32_t total = 0;
  for (int32_t c = 0; c < columns; ++c) {
    int32_t start = -1, length = -1;
    ASSERT_EQ(m.MajorStart(c, start), Status::Ok);
    ASSERT_EQ(m.MajorLength(c, length), Status::Ok);
    // A column starts where the one before it ended, so starts are running totals: lengths 1, 1,
    // 0, 0 give 0, 1, 2, 2.
    EXPECT_EQ(start, total);
    // Rows ascend only within a column, so k + 1 must not reach the next one. The strict
    // comparison also rules out a row stored twice.
    for (int32_t k = start; k + 1 < start + length; ++k) {
      int32_t a = 0, b = 0;
      m.MinorIndex(k, a);
      m.MinorIndex(k + 1, b);
      EXPECT_LT(a, b);
    }
    total += length;
  }
  EXPECT_EQ(total, m.NumElements());
}

TEST(DependencyMatrix, AnyArrivalOrderGivesTheSameMatrix) {
  std::mt19937 random(7);
  const int32_t rows = 40, columns = 25;
  std::vector<Report> reports;
  // The fixed seed gives the same 500 reports on each run. Spread over 40 x 25 = 1000 positions
  // with codes 0 to 2, they bring in repeated positions and reports of 0.
  for (int k = 0; k < 500; ++k)
    reports.emplace_back(static_cast<int32_t>(random() % rows), static_cast<int32_t>(random() % columns),
                         static_cast<int32_t>(random() % 3));
  // Ascending (column, row) order without repeats, the same descending, and a shuffled order.
  std::vector<Report> ascending = reports;
  std::sort(ascending.begin(), ascending.end(),
            [](const Report& a, const Report& b) { return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b)); });
  // std::unique drops only neighbours, so the sort has to come first. Repeats must go because the
  // last report of a position wins, and the three orders would otherwise give different matrices.
  ascending.erase(std::unique(ascending.begin(), ascending.end(),
                              [](const Report& a, const Report& b) { return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b); }),
                  ascending.end());
  std::vector<Report> descending(ascending.rbegin(), ascending.rend());
  std::vector<Report> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), random);

  const DependencyMatrix a = Build(rows, columns, ascending);
  ExpectMatches(a, rows, columns, ascending);
  for (const auto* order : {&descending, &shuffled}) {
    const DependencyMatrix b = Build(rows, columns, *order);
    ExpectMatches(b, rows, columns, *order);
    EXPECT_EQ(b.Starts(), a.Starts());
    EXPECT_EQ(b.MinorIndices(), a.MinorIndices());
    EXPECT_EQ(b.Values(), a.Values());
  }
  // Repeated reports in arrival order: the later one stands.
  ExpectMatches(Build(rows, columns, reports), rows, columns, reports);
}

TEST(DependencyMatrix, LongColumnsAreSearchedCorrectly) {
  // Columns longer than the linear step, every other row set.
  std::vector<Report> reports;
  // Rows divisible by 4 get code 2 and the other even rows 1. Column 1 holds 100 elements, the odd
  // rows between them must read as 0, and columns 0 and 2 stay empty.
  for (int32_t r = 0; r < 200; r += 2) reports.emplace_back(r, 1, 1 + (r % 4 == 0));
  const DependencyMatrix m = Build(200, 3, reports);
  ExpectMatches(m, 200, 3, reports);
}

TEST(DependencyMatrix, EmptyColumnsAndTheLastColumn) {
  const DependencyMatrix m = Build(3, 4, {{0, 0, 1}, {2, 1, 2}});
  int32_t start = -1, length = -1;
  ASSERT_EQ(m.MajorLength(3, length), Status::Ok);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(m.MajorStart(3, start), Status::Ok);
  // The last column is empty, so its start is the element count 2, one past the last valid index.
  EXPECT_EQ(start, m.NumElements());
  EXPECT_EQ(m.Starts(), (std::vector<int32_t>{0, 1, 2, 2}));
  EXPECT_FALSE(m.IsEmpty());
  EXPECT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Columns(), 4);
}

TEST(DependencyMatrix, RefusedReadsAndReports) {
  DependencyMatrix empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.NumElements(), 0);
  int32_t x = 0;
  EXPECT_EQ(empty.Element(0, x), Status::OutOfRange);

  DependencyMatrix m;
  m.Resize(2, 2);
  EXPECT_FALSE(m.Set(0, 0, 1));  // outside a model check
  m.BeginFastUpdate();
  EXPECT_TRUE(m.Set(0, 0, 1));
  EXPECT_FALSE(m.Set(2, 0, 1));
  EXPECT_FALSE(m.Set(0, -1, 1));
  EXPECT_EQ(m.Value(0, 0, x), Status::FastUpdate);
  EXPECT_EQ(m.MajorStart(0, x), Status::FastUpdate);
  EXPECT_EQ(m.MajorLength(0, x), Status::FastUpdate);
  EXPECT_EQ(m.MinorIndex(0, x), Status::FastUpdate);
  m.EndFastUpdate();
  for (auto [r, c] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) EXPECT_EQ(m.Value(r, c, x), Status::OutOfRange);
  // Of the four Set calls only the accepted one stored anything, so Element 0 exists and Element 1
  // does not.
  EXPECT_EQ(m.Element(1, x), Status::OutOfRange);
  EXPECT_EQ(m.Element(-1, x), Status::OutOfRange);
  EXPECT_EQ(m.MinorIndex(1, x), Status::OutOfRange);
  // No start is kept past the last column: with two columns, 2 is already out of range.
  EXPECT_EQ(m.MajorStart(2, x), Status::OutOfRange);
  ASSERT_EQ(m.Element(0, x), Status::Ok);
  EXPECT_EQ(x, 1);
}

}  // namespace
}  // namespace Ambrel::COMSDK
