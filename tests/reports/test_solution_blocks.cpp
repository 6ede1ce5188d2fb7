// The Solutions report's blocks of solution columns: eight or fewer solutions a block, more when
// the blocks would otherwise run past the sheet's last row.
#include <gtest/gtest.h>

#include <cstdint>

#include "reports/solutions_report.h"

namespace {

using Ambrel::Reports::SolutionsPerBlock;

// The row after the last value, laid out by hand: blocks of `w` solutions, each `names` rows under
// its heading row, an empty row between blocks.
int64_t EndRow(int32_t solutions, int32_t names, int32_t firstRow, int32_t w) {
  int64_t top = firstRow;
  for (int32_t done = w; done < solutions; done += w) top += names + 2;
  return top + names;
}

TEST(SolutionBlocks, WidthByCountAndRoom) {
  struct Case {
    int32_t solutions, names, firstRow, limit, width;
  } const cases[] = {
      {20, 5, 10, 1048576, 8},  // three blocks: heading rows 9, 16, 23
      {3, 5, 10, 1048576, 3},   // fewer than eight: one block of three
      {8, 1, 10, 65535, 8},
      {0, 5, 10, 65535, 0},     // no solutions: no table
      {1, 4, 10, 65535, 1},
      // Below Excel 12's last row: 9091 blocks of 11 (seven rows each) end in row 63645, where
      // blocks of 10 would need row 70008.
      {100000, 5, 10, 65535, 11},
      // One cell each, three rows a block: 21429 blocks of 14 end in row 64295 (of 13: 69239).
      {300000, 1, 10, 65535, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.solutions << " solutions of " << c.names << " cells");
    const int32_t w = SolutionsPerBlock(c.solutions, c.names, c.firstRow, c.limit);
    EXPECT_EQ(w, c.width);
    if (w == 0) continue;
    // The last value stays above the limit, and one solution fewer a block would not.
    EXPECT_LE(EndRow(c.solutions, c.names, c.firstRow, w), c.limit);
    if (w > 8) {
      EXPECT_GT(EndRow(c.solutions, c.names, c.firstRow, w - 1), c.limit);
    }
  }
}

}  // namespace
