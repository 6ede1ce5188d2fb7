// Reading a block of cells into its node. With the Application a small used range is read at once
// (values, which cells hold formulas, whether any belongs to an array formula), and a block of
// constants outside it is told by one late-bound HasFormula of its range; a reader without the
// Application looks at each cell. Every block here is read by both: they must give the block the same values and the same
// formula cells, in the same order, as its precedents.
#include <memory>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/host_reader.h"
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

class BlockReadingTest : public BridgeTest {
 protected:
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

}  // namespace
}  // namespace bridgetest
