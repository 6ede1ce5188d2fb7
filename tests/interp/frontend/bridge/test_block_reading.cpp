// Reading a block of cells into its node. With the Application a small used range is read at once
// (values, which cells hold formulas, whether any belongs to an array formula), and a block of
// constants outside it is told by one late-bound HasFormula of its range; a reader without the
// Application looks at each cell. Every block here is read by both: they must give the block the same values and the same
// formula cells, in the same order, as its precedents.
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/host_reader.h"
#include "interp/values/error_codes.h"
#include "sheet/iteration.h"
#include "sheet/value.h"
#include "solve/xl_value.h"

namespace bridgetest {
namespace {

// One reading of the workbook: its own context, node table and reader.
struct Reading {
  explicit Reading(IDispatch* application) {
    reader.Bind(&context, &nodes);
    reader.SetApplication(application);
  }
  interp::InterpreterContext context;
  interp::NodeTable nodes{&context};
  interp::HostWorkbookReader reader;
};

// An area as the reader holds it: its text, its node's key, its whole shape and the grid read.
struct HeldArea {
  const wchar_t* text;
  const wchar_t* key;
  int32_t rows, columns;          // the whole shape
  int32_t heldRows, heldColumns;  // the grid read
};

class BlockReadingTest : public BridgeTest {
 protected:
  // A sheet whose used range is A1:E3: numbers in C1:C3 and A2, a formula in E3.
  void FillUsedRange() {
    sheet::Sheet& s = wb.sheet();
    for (int32_t i = 0; i < 3; ++i) s.SetValue(i, 2, sheet::Value::Num(i + 1));
    s.SetValue(1, 0, sheet::Value::Num(7));
    s.SetFormula(2, 4, L"=C1*2");
  }
  // The node read for the area's text, checked against its key and shapes; null (with a failure)
  // where none was read or it is no range.
  const interp::CellNode* ExpectHeld(Reading& r, const HeldArea& c) {
    const uint8_t number = r.reader.SheetNumber(sheet);
    interp::CellNode* node = r.reader.ReadCellNode(0, number, c.text);
    const std::string text(c.text, c.text + wcslen(c.text));
    EXPECT_NE(node, nullptr) << text << " error " << r.context.firstErrorCode;
    if (!node) return nullptr;
    EXPECT_EQ(node->key(), c.key);
    EXPECT_EQ(node->value.kind(), interp::kKindRange) << text;
    if (node->value.kind() != interp::kKindRange) return nullptr;
    EXPECT_EQ(node->value.Rows(), c.rows) << text;
    EXPECT_EQ(node->value.Columns(), c.columns) << text;
    EXPECT_EQ(node->value.HeldRows(), c.heldRows) << text;
    EXPECT_EQ(node->value.HeldColumns(), c.heldColumns) << text;
    return node;
  }
  void SetUp() override {
    BridgeTest::SetUp();
    ASSERT_NE(Context()->application, nullptr);
    ExcelAnswer id;
    ASSERT_TRUE(id(xlSheetId));
    ASSERT_EQ(id.type(), static_cast<uint32_t>(xltypeRef));
    sheet = id.value().val.mref.idSheet;
  }
  // The keys of the block's precedents and the kinds and numbers of its elements, as one text.
  std::wstring Describe(Reading& r, int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
    r.reader.SheetNumber(sheet);
    interp::CellNode* node = r.reader.ReadArea(sheet, row1, col1, row2, col2);
    if (!node) return L"no node, error " + std::to_wstring(r.context.firstErrorCode);
    std::wstring out;
    const interp::TypedValue& v = node->value;
    for (int32_t i = 0; i < v.Rows(); ++i)
      for (int32_t j = 0; j < v.Columns(); ++j) {
        const interp::TypedValue& e = v.Element(i, j);
        out += std::to_wstring(e.kind()) + L":" + (e.kind() == interp::kKindString ? e.text() : std::to_wstring(e.real())) + L" ";
      }
    out += L"| precedents";
    for (const interp::CellNode* p : node->precedents)
      out += L" " + p->key() + (p->formula ? L"=" + p->formula->formulaText : L"") + (p->arraySource ? L"{}" : L"");
    return out;
  }
  IDSHEET sheet = 0;
};

TEST_F(BlockReadingTest, OneCallForABlockOfConstantsGivesWhatTheLookAtEachCellGives) {
  sheet::Sheet& s = wb.sheet();
  // Row 1: constants of every kind and gaps. Row 3: formulas only. Row 5: formulas among
  // constants. Rows 7 and 8: an array formula among constants. Column L: formulas in rows 1 to 3,
  // the block going on below the used range.
  for (int32_t j = 0; j < 10; ++j)
    if (j % 3 != 2) s.SetValue(0, j, sheet::Value::Num(j * 1.5 - 2));
  s.SetValue(0, 2, sheet::Value::Str(L"coefficient"));
  s.SetValue(0, 5, sheet::Value::Bool(true));
  s.SetValue(0, 8, sheet::Value::Err(sheet::ErrorCode::NA));
  for (int32_t j = 0; j < 10; ++j) s.SetFormula(2, j, L"=A1*" + std::to_wstring(j + 1));
  for (int32_t j = 0; j < 10; ++j) {
    if (j == 4 || j == 9) s.SetFormula(4, j, L"=SUM(A1:B1)+" + std::to_wstring(j));
    else s.SetValue(4, j, sheet::Value::Num(j));
  }
  for (int32_t j = 0; j < 10; ++j) s.SetValue(6, j, sheet::Value::Num(-j));
  wb.ArrayFormula(L"C7:D8", L"=A1:B2*2");
  for (int32_t i = 0; i < 3; ++i) s.SetFormula(i, 11, L"=A1+" + std::to_wstring(i));
  struct Block {
    const char* what;
    int32_t row1, col1, row2, col2;
    size_t formulaCells;
  };
  const Block blocks[] = {
      {"constants", 0, 0, 0, 9, 0},
      {"formulas", 2, 0, 2, 9, 10},
      {"formulas among constants", 4, 0, 4, 9, 2},
      {"formulas, then cells below the used range", 0, 11, 19, 11, 3},
      {"empty cells only", 30, 0, 30, 20, 0},
      {"constants in a column", 0, 0, 9, 0, 1},
  };
  // With the Application the sheet's used range is read at once where it spans at most 128
  // columns and 1,024 rows (then again with a used range of 130 columns, which is not).
  for (const char* usedRange : {"prefetched", "too wide to prefetch"}) {
    if (usedRange[0] == 't') s.SetValue(0, 129, sheet::Value::Num(1));
    for (const Block& b : blocks) {
      Reading oneCall(Context()->application), eachCell(nullptr);
      const std::wstring read = Describe(oneCall, b.row1, b.col1, b.row2, b.col2);
      EXPECT_EQ(read, Describe(eachCell, b.row1, b.col1, b.row2, b.col2)) << b.what << ", " << usedRange;
      EXPECT_EQ(oneCall.nodes.cellList.size(), b.formulaCells) << b.what << ", " << usedRange;
      EXPECT_EQ(eachCell.nodes.cellList.size(), b.formulaCells) << b.what << ", " << usedRange;
    }
    // The cells of an array formula (their area found through the Application) among constants:
    // the block's precedents are its four cells.
    Reading withArray(Context()->application);
    const std::wstring read = Describe(withArray, 6, 0, 7, 9);
    EXPECT_NE(read.find(L"{}"), std::wstring::npos) << "array cells among the precedents, " << usedRange;
    EXPECT_EQ(withArray.nodes.cellList.size(), 4u) << usedRange;
  }
}

// The Application's settings the reading depends on: the iteration flag the workbook asks for
// (the parser then tolerates a circular reference) and the version; and the active sheet, its
// number among the reader's sheets and its index in the workbook.
TEST_F(BlockReadingTest, ApplicationSettingsAndTheActiveSheet) {
  for (bool iteration : {false, true}) {
    sheet::Iteration(wb.app()).on = iteration;
    Reading r(Context()->application);
    ASSERT_TRUE(r.reader.ReadApplicationSettings());
    EXPECT_EQ(r.reader.AllowsIteration(), iteration);
    EXPECT_GT(r.reader.version(), 0);
    ASSERT_TRUE(r.reader.ReadActiveSheet());
    EXPECT_EQ(r.reader.activeSheet(), r.reader.SheetNumber(sheet));
    EXPECT_EQ(r.reader.activeSheetIndex(), 1);
    EXPECT_EQ(r.context.errorCount, 0);
  }
  // Without the Application nothing can be read: no iteration, version 0.
  Reading none(nullptr);
  EXPECT_FALSE(none.reader.ReadApplicationSettings());
  EXPECT_FALSE(none.reader.AllowsIteration());
  EXPECT_EQ(none.reader.version(), 0);
}

// A whole column or row is held to the sheet's used range (here A1:E3, with a formula in E3) and
// one blank row or column past it, which stands for the rest of the sheet: the node is that of the
// whole area (its key, its shape), its grid holds the cells in use with their values and formula
// cells, whatever the sheet's size.
TEST_F(BlockReadingTest, WholeColumnsAndRowsAreHeldToTheUsedRange) {
  FillUsedRange();
  const HeldArea cases[] = {
      {L"c:c", L"s1!c1:c1048576", 1048576, 1, 4, 1},
      {L"$c:$d", L"s1!c1:d1048576", 1048576, 2, 4, 2},
      {L"2:2", L"s1!a2:xfd2", 1, 16384, 1, 6},
      {L"$1:$3", L"s1!a1:xfd3", 3, 16384, 3, 6},
      {L"e:e", L"s1!e1:e1048576", 1048576, 1, 4, 1},
      {L"c2:c1048576", L"s1!c2:c1048576", 1048575, 1, 3, 1},
      {L"g5:g1048576", L"s1!g5:g1048576", 1048572, 1, 1, 1},
      {L"9:9", L"s1!a9:xfd9", 1, 16384, 1, 6},
  };
  for (const HeldArea& c : cases) {
    Reading r(Context()->application);
    const interp::CellNode* node = ExpectHeld(r, c);
    if (!node) continue;
    ASSERT_NE(node->value.cellReference(), nullptr);
    EXPECT_EQ(node->value.cellReference()->lastRow - node->value.cellReference()->firstRow + 1, c.rows) << node->key();
  }
  // The formula cell of a whole column is a precedent of its node; the values are the sheet's, and
  // every row past the cells in use reads blank.
  Reading r(Context()->application);
  const uint8_t number = r.reader.SheetNumber(sheet);
  interp::CellNode* column = r.reader.ReadCellNode(0, number, L"e:e");
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->precedents.size(), 1u);
  EXPECT_EQ((*column->precedents.begin())->key(), L"s1!e3");
  EXPECT_EQ(column->value.Element(2, 0).real(), 2);
  EXPECT_EQ(column->value.Element(999999, 0).kind(), interp::kKindEmpty);
  // The same whole column named at run time (INDIRECT, OFFSET) is the same node; the cells in use
  // written out are another, of their own shape.
  EXPECT_EQ(r.reader.ReadRangeNode(interp::CellRange{0, number, 1, 5, 1048576, 5}), column);
  interp::CellNode* used = r.reader.ReadCellNode(0, number, L"e1:e3");
  ASSERT_NE(used, nullptr);
  EXPECT_NE(used, column);
  EXPECT_EQ(used->value.Rows(), 3);
  EXPECT_EQ(r.context.errorCount, 0);
}

// Any area of more than 65,536 cells is held to the used range (here A1:E3) as a whole column is,
// with one blank row and column past it standing for the rest; a smaller one is read whole. A
// variable cell past the used range belongs to the cells in use (KeepInUsedRange).
TEST_F(BlockReadingTest, LargeAreasAreHeldToTheUsedRange) {
  FillUsedRange();
  const HeldArea cases[] = {
      {L"c1:c100", L"s1!c1:c100", 100, 1, 100, 1},
      {L"c1:c65536", L"s1!c1:c65536", 65536, 1, 65536, 1},
      {L"c1:c70000", L"s1!c1:c70000", 70000, 1, 4, 1},
      {L"a1:e838860", L"s1!a1:e838860", 838860, 5, 4, 5},
      {L"b2:h600000", L"s1!b2:h600000", 599999, 7, 3, 5},
      {L"g5000:h200000", L"s1!g5000:h200000", 195001, 2, 1, 1},
      {L"a1:xfd70", L"s1!a1:xfd70", 70, 16384, 4, 6},
  };
  for (const HeldArea& c : cases) {
    Reading r(Context()->application);
    if (const interp::CellNode* node = ExpectHeld(r, c)) {
      EXPECT_EQ(r.context.errorCount, 0) << node->key();
    }
  }
  // The values are the sheet's, every cell past the cells in use blank; the formula cell is a
  // precedent.
  Reading r(Context()->application);
  const uint8_t number = r.reader.SheetNumber(sheet);
  interp::CellNode* block = r.reader.ReadCellNode(0, number, L"a1:e838860");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->value.Element(1, 0).real(), 7);
  EXPECT_EQ(block->value.Element(2, 2).real(), 3);
  EXPECT_EQ(block->value.Element(2, 4).real(), 2);
  EXPECT_EQ(block->value.Element(838859, 4).kind(), interp::kKindEmpty);
  EXPECT_EQ(block->value.CellsOfHeld(3, 4), int64_t{838857});
  ASSERT_EQ(block->precedents.size(), 1u);
  EXPECT_EQ((*block->precedents.begin())->key(), L"s1!e3");
  // A variable cell at G90000 keeps its rows in the grid: it is a cell of its own there.
  Reading kept(Context()->application);
  kept.reader.SheetNumber(sheet);
  kept.reader.KeepInUsedRange(sheet, XLREF12{89999, 89999, 6, 6});
  interp::CellNode* column = kept.reader.ReadCellNode(0, number, L"g1:g100000");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->value.HeldRows(), 90001);
  EXPECT_TRUE(column->value.HoldsOneCell(89999, 0));
}

// The cells held run to the last row and column in use: where they pass the most cells an array may
// hold (4,194,304), the area is refused as a range failure at its first cell at once, before anything
// is allocated; cells in use at A1 and Z200000 make 5,200,026 cells of A:Z, the corner XFD1048576
// the whole sheet of A1:XFD1048576.
TEST_F(BlockReadingTest, AreasWhoseCellsInUsePassTheArrayLimitAreRefused) {
  sheet::Sheet& s = wb.sheet();
  s.SetValue(0, 0, sheet::Value::Num(1));
  s.SetValue(199999, 25, sheet::Value::Num(2));
  for (const wchar_t* text : {L"a:z", L"b2:ab1048576"}) {
    Reading r(Context()->application);
    const uint8_t number = r.reader.SheetNumber(sheet);
    EXPECT_EQ(r.reader.ReadCellNode(0, number, text), nullptr);
    EXPECT_EQ(r.context.firstErrorCode, interp::kInterpRangeFailure);
  }
  s.SetValue(1048575, 16383, sheet::Value::Num(3));
  Reading r(Context()->application);
  const uint8_t number = r.reader.SheetNumber(sheet);
  EXPECT_EQ(r.reader.ReadCellNode(0, number, L"a1:xfd1048576"), nullptr);
  EXPECT_EQ(r.context.firstErrorCode, interp::kInterpRangeFailure);
}

// The formula cells of a block outside a prefetched used range (here one of 20,000 rows) are found
// by halving the parts that hold some, with the Application, and by a look at each cell without it:
// the same cells, in the same order (column by column).
TEST_F(BlockReadingTest, FormulaCellsOfALargeBlockAreFoundByHalvingItsParts) {
  sheet::Sheet& s = wb.sheet();
  s.SetValue(19999, 0, sheet::Value::Num(1));
  s.SetValue(5, 1, sheet::Value::Num(4));
  s.SetFormula(9, 0, L"=1+1");
  s.SetFormula(14999, 1, L"=A10*2");
  s.SetFormula(19998, 0, L"=B15000+1");
  s.SetFormula(0, 1, L"=B6");
  Reading halving(Context()->application), eachCell(nullptr);
  const std::wstring read = Describe(halving, 0, 0, 19999, 1);
  EXPECT_EQ(read, Describe(eachCell, 0, 0, 19999, 1));
  size_t at = read.find(L"| precedents");
  for (const wchar_t* key : {L" s1!a10=", L" s1!a19999=", L" s1!b1=", L" s1!b15000="}) {
    const size_t next = read.find(key, at);
    ASSERT_NE(next, std::wstring::npos) << "in order: " << std::string(key, key + wcslen(key));
    at = next;
  }
  EXPECT_EQ(halving.nodes.cellList.size(), 4u);
}

// Whole columns met by the intersection operator are held to the used range as one whole column is
// (here A1:E3): "b:c c:d" is the node of column C, not a read of a million rows.
TEST_F(BlockReadingTest, AnIntersectionOfWholeColumnsIsHeldToTheUsedRange) {
  sheet::Sheet& s = wb.sheet();
  for (int32_t i = 0; i < 3; ++i) s.SetValue(i, 2, sheet::Value::Num(i + 1));
  s.SetValue(1, 0, sheet::Value::Num(7));
  s.SetFormula(2, 4, L"=C1*2");
  struct Case {
    const wchar_t* text;
    const wchar_t* key;  // the area the intersection stands for
    int32_t rows, columns, heldRows;
  };
  const Case cases[] = {
      {L"b:c c:d", L"s1!c1:c1048576", 1048576, 1, 4},         {L"$c:$e d:d", L"s1!d1:d1048576", 1048576, 1, 4},
      {L"a:e c:c", L"s1!c1:c1048576", 1048576, 1, 4},         {L"b:d 2:3", L"s1!b2:d3", 2, 3, 2},
      {L"c:c c2:c1048576", L"s1!c2:c1048576", 1048575, 1, 3}, {L"c:c c5:c1048576", L"s1!c5:c1048576", 1048572, 1, 1},
  };
  for (const Case& c : cases) {
    const std::string what(c.text, c.text + wcslen(c.text));
    Reading r(Context()->application);
    const uint8_t number = r.reader.SheetNumber(sheet);
    interp::CellNode* node = r.reader.ReadCellNode(0, number, c.text);
    ASSERT_NE(node, nullptr) << what << " error " << r.context.firstErrorCode;
    EXPECT_EQ(node->key(), c.key) << what;
    ASSERT_EQ(node->value.kind(), interp::kKindRange) << what;
    EXPECT_EQ(node->value.Rows(), c.rows) << what;
    EXPECT_EQ(node->value.Columns(), c.columns) << what;
    EXPECT_EQ(node->value.HeldRows(), c.heldRows) << what;
    EXPECT_EQ(r.context.errorCount, 0) << what;
  }
  // The values are column C's: 1, 2, 3, then blank; the formula cell of a whole column is a
  // precedent.
  Reading r(Context()->application);
  const uint8_t number = r.reader.SheetNumber(sheet);
  interp::CellNode* column = r.reader.ReadCellNode(0, number, L"b:c c:d");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column, r.reader.ReadCellNode(0, number, L"c:c"));
  ASSERT_EQ(column->value.kind(), interp::kKindRange);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(column->value.Element(i, 0).real(), i + 1);
  EXPECT_EQ(column->value.Element(3, 0).kind(), interp::kKindEmpty);
  interp::CellNode* formulas = r.reader.ReadCellNode(0, number, L"d:e e:e");
  ASSERT_NE(formulas, nullptr);
  ASSERT_EQ(formulas->precedents.size(), 1u);
  EXPECT_EQ((*formulas->precedents.begin())->key(), L"s1!e3");
}

// A table reference is read as the area it names for the formula's own cell (here in the table's
// third column, C): [@Cost] on a data row
// is that row's cell, shared with the plain reference to it; outside the data rows it is #VALUE!; a
// column or table that does not exist, or a reference without a name outside every table, #REF!
// (the values the spreadsheet's cells show).
TEST_F(BlockReadingTest, TableReferencesAreReadForTheFormulasOwnRow) {
  sheet::Sheet& s = wb.sheet();
  s.SetValue(0, 0, sheet::Value::Str(L"Item"));
  s.SetValue(0, 1, sheet::Value::Str(L"Cost"));
  for (int32_t i = 1; i <= 3; ++i) {
    s.SetValue(i, 0, sheet::Value::Str(std::wstring(1, static_cast<wchar_t>(L'a' + i - 1))));
    s.SetValue(i, 1, sheet::Value::Num(10 * i));
  }
  s.SetValue(0, 2, sheet::Value::Str(L"Line"));
  ASSERT_TRUE(s.workbook().AddTable({L"Items", &s, sheet::Area{0, 0, 3, 2}, 1, 0, {L"Item", L"Cost", L"Line"}}));
  struct Case {
    int32_t row;  // the formula's row, 1-based
    const wchar_t* text;
    const wchar_t* key;
  };
  const std::wstring valueError = interp::ConstantLiteralKey(interp::kKindError, interp::kErrorValue);
  const std::wstring refError = interp::ConstantLiteralKey(interp::kKindError, interp::kErrorRef);
  const Case cases[] = {
      {3, L"[@cost]", L"s1!b3"},
      {4, L"items[@cost]", L"s1!b4"},
      {2, L"items[[#this row],[cost]]", L"s1!b2"},
      {3, L"[[#this row],[item]:[cost]]", L"s1!a3:b3"},
      {3, L"[@]", L"s1!a3:c3"},
      {3, L"items[cost]", L"s1!b2:b4"},
      {9, L"items[cost]", L"s1!b2:b4"},
      {3, L"items[#all]", L"s1!a1:c4"},
      {3, L"items[#headers]", L"s1!a1:c1"},
      {3, L"items", L"s1!a2:c4"},
      {1, L"items[@cost]", valueError.c_str()},
      {9, L"items[[#this row],[cost]]", valueError.c_str()},
      {3, L"items[nosuch]", refError.c_str()},
      {3, L"nosuch[cost]", refError.c_str()},
      {9, L"[@cost]", refError.c_str()},
  };
  for (const Case& c : cases) {
    Reading r(Context()->application);
    const uint8_t number = r.reader.SheetNumber(sheet);
    const interp::CellRef cell{0, number, c.row, 3};
    r.context.currentCell = &cell;
    interp::CellNode* node = r.reader.ReadCellNode(0, number, c.text);
    const std::string what = std::string(c.text, c.text + wcslen(c.text)) + " on row " + std::to_string(c.row);
    ASSERT_NE(node, nullptr) << what << " error " << static_cast<int>(r.context.firstErrorCode) << " " << std::string(r.context.firstErrorFunction.begin(), r.context.firstErrorFunction.end());
    EXPECT_EQ(node->key(), c.key) << what;
  }
}

}  // namespace
}  // namespace bridgetest
