// Cells stored in blocks that hold numbers alone until a cell of the block first needs more (a
// text, a formula, a format, a comment): each kind of content arriving in, and leaving, a block of
// numbers keeps every cell's value, formula, format and comment, and the cells that are filled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

struct Arrival {
  const char* what;
  void (*put)(Sheet& s, int32_t row, int32_t col);
  void (*check)(const Sheet& s, int32_t row, int32_t col);
};

const Arrival kArrivals[] = {
    {"a text",
     [](Sheet& s, int32_t r, int32_t c) { ASSERT_TRUE(s.SetValue(r, c, Value::Str(L"label"))); },
     [](const Sheet& s, int32_t r, int32_t c) { EXPECT_EQ(s.GetValue(r, c), Value::Str(L"label")); }},
    {"a formula",
     [](Sheet& s, int32_t r, int32_t c) { ASSERT_TRUE(s.SetFormula(r, c, L"=A1+B2")); },
     [](const Sheet& s, int32_t r, int32_t c) {
       EXPECT_EQ(s.GetFormula(r, c), L"=A1+B2");
       EXPECT_EQ(s.GetValue(r, c), Value::Num(1 + 5));
     }},
    {"a number format",
     [](Sheet& s, int32_t r, int32_t c) {
       ASSERT_TRUE(s.SetValue(r, c, Value::Num(0.5)));
       s.SetNumberFormat(Area::Cell({r, c}), L"0%");
     },
     [](const Sheet& s, int32_t r, int32_t c) {
       EXPECT_EQ(s.NumberFormat(r, c), L"0%");
       EXPECT_EQ(s.GetText(r, c), L"50%");
     }},
    {"a comment",
     [](Sheet& s, int32_t r, int32_t c) { s.SetComment(r, c, L"why"); },
     [](const Sheet& s, int32_t r, int32_t c) { EXPECT_EQ(s.Comment(r, c), L"why"); }},
};

TEST(CellStorage, ContentBeyondNumbersArrivingInABlockOfNumbersAndLeavingItKeepsEveryCell) {
  // Cells in the first block, in its last row and column, and in a block far away.
  const CellPos places[] = {{2, 3}, {31, 31}, {1000, 200}};
  for (const Arrival& a : kArrivals)
    for (CellPos at : places) {
      SCOPED_TRACE(std::string(a.what) + " at row " + std::to_string(at.row) + ", column " + std::to_string(at.col));
      Application app;
      Sheet& s = app.AddWorkbook(L"Book1").sheet(0);
      // Numbers around it first: the block holds numbers alone.
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) ASSERT_TRUE(s.SetValue(r, c, Value::Num(r * 3 + c + 1)));
      ASSERT_TRUE(s.SetValue(at.row + 1, at.col, Value::Num(7)));
      a.put(s, at.row, at.col);
      a.check(s, at.row, at.col);
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(s.GetValue(r, c), Value::Num(r * 3 + c + 1));
      EXPECT_EQ(s.GetValue(at.row + 1, at.col), Value::Num(7));
      const std::vector<CellPos> filled = s.FilledCells(Area{at.row, at.col, at.row + 1, at.col});
      const bool holdsAValue = std::string(a.what) != "a comment";
      EXPECT_EQ(filled.size(), holdsAValue ? 2u : 1u);

      // Gone again: the cell reads blank and the numbers stay.
      s.Clear(Area::Cell(at));
      EXPECT_EQ(s.GetValue(at.row, at.col), Value());
      EXPECT_EQ(s.GetFormula(at.row, at.col), L"");
      EXPECT_EQ(s.Comment(at.row, at.col), L"");
      EXPECT_EQ(s.NumberFormat(at.row, at.col), L"General");
      EXPECT_EQ(s.GetValue(at.row + 1, at.col), Value::Num(7));
      EXPECT_EQ(s.FilledCells(Area{at.row, at.col, at.row + 1, at.col}).size(), 1u);
      // And back: the block takes it again.
      a.put(s, at.row, at.col);
      a.check(s, at.row, at.col);
    }
}

}  // namespace
