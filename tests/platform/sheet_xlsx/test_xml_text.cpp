// Cell names as the file writes them, against names worked out by hand at the edges of each
// count of letters and digits.
#include <gtest/gtest.h>

#include "xlsx/xml_text.h"

namespace {

TEST(XlsxCellNames, EveryColumnLetterCountAndRowDigitCountIsNamedAsTheSpreadsheetNamesIt) {
  const struct {
    int32_t row, col;
    const char* name;
  } cases[] = {
      {0, 0, "A1"},         {8, 25, "Z9"},        {9, 26, "AA10"},           {98, 51, "AZ99"},
      {99, 52, "BA100"},    {0, 701, "ZZ1"},      {0, 702, "AAA1"},          {65535, 255, "IV65536"},
      {1048575, 16383, "XFD1048576"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::xlsx::CellName({c.row, c.col}), c.name) << c.row << "," << c.col;
}

}  // namespace
