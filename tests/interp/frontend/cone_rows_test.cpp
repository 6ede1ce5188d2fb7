// Cone rows: the formula texts by hand for the cone and the rotated cone, the refusals, and the
// row's value at points against the cone's own definition.
#include <cmath>

#include "evaluator_fixture.h"
#include "interp/frontend/cone_rows.h"

namespace frontend_test {
namespace {

interp::CellRange Range(int32_t row1, int16_t col1, int32_t row2, int16_t col2) {
  return interp::CellRange{0, 1, row1, col1, row2, col2};
}

TEST(ConeRowText, TextsByHandAndRefusals) {
  struct PlainReader : interp::WorkbookReader {
    interp::CellNode* ReadCellNode(int32_t, int32_t, std::wstring_view) override { return nullptr; }
    interp::CellNode* ReadRangeNode(const interp::CellRange&) override { return nullptr; }
    bool IsExternalReference(std::wstring_view) override { return false; }
  } reader;
  struct Case {
    const wchar_t* sheet;
    interp::CellRange range;
    bool rotated;
    const wchar_t* text;  // null: refused
  };
  const Case cases[] = {
      {L"Sheet1", Range(1, 1, 3, 1), false, L"sumsq('Sheet1'!a1:a3) - 2 * 'Sheet1'!a1^2"},
      {L"Sheet1", Range(1, 1, 3, 1), true,
       L"sumsq('Sheet1'!a1:a3) - 'Sheet1'!a1^2 - 'Sheet1'!a2^2 - 2 * 'Sheet1'!a1 * 'Sheet1'!a2"},
      // A row, or a block: the second cell is right of the first.
      {L"Data", Range(2, 2, 2, 4), true, L"sumsq('Data'!b2:d2) - 'Data'!b2^2 - 'Data'!c2^2 - 2 * 'Data'!b2 * 'Data'!c2"},
      {L"Data", Range(2, 2, 3, 3), true, L"sumsq('Data'!b2:c3) - 'Data'!b2^2 - 'Data'!c2^2 - 2 * 'Data'!b2 * 'Data'!c2"},
      {L"O'Hara", Range(1, 1, 2, 1), false, L"sumsq('O''Hara'!a1:a2) - 2 * 'O''Hara'!a1^2"},
      {L"Sheet1", Range(1, 1, 2, 1), true, nullptr},  // a rotated cone needs three cells
      {L"Sheet1", Range(3, 1, 1, 1), false, nullptr},
      {L"Sheet1", interp::CellRange{0, 0, 1, 1, 3, 1}, false, nullptr},  // no sheet
      {L"", Range(1, 1, 3, 1), false, nullptr},
  };
  for (const Case& c : cases) {
    std::wstring text = L"left over";
    interp::FunctionTable table;
    EXPECT_EQ(interp::ConeRowText(c.sheet, reader, c.range, c.rotated, text), c.text != nullptr) << c.sheet;
    EXPECT_EQ(interp::AddConeRow(table, c.sheet, reader, c.range, c.rotated), c.text != nullptr);
    if (!c.text) {
      EXPECT_TRUE(text.empty());
      EXPECT_TRUE(table.functions.empty());
      continue;
    }
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(table.functions.size(), 1u);
    EXPECT_EQ(table.functions[0].cell.sheet, 0) << "no cell of its own";
    EXPECT_EQ(table.functions[0].kind, interp::kFunctionGreaterEqual);
    EXPECT_EQ(table.functions[0].rightText, L"=" + text);
  }
}

// Cones over the variables B1:B3 evaluated by the interpreter: the row is 0 - formula, so it is
// at least 0 exactly where the cone holds.
class ConeRows : public Evaluator {};

TEST_F(ConeRows, RowValuesFollowTheConesDefinition) {
  Variables({1, 2, 3});
  const std::wstring sheet = Sheet(0).name();
  ASSERT_TRUE(interp::AddConeRow(functions, sheet, reader, Range(1, 2, 3, 2), false));
  ASSERT_TRUE(interp::AddConeRow(functions, sheet, reader, Range(1, 2, 3, 2), true));
  ASSERT_TRUE(Build()) << "error " << int(context.firstErrorCode);
  const std::vector<std::vector<double>> points = {{5, 3, 4}, {1, 2, 3}, {3, 4, 0}, {-2, 1, 1}, {0.5, 2, 1}};
  for (const auto& x : points) {
    const double cone = x[0] * x[0] - x[1] * x[1] - x[2] * x[2];  // x1^2 - ||(x2, x3)||^2
    const double rotated = 2 * x[0] * x[1] - x[2] * x[2];
    EXPECT_NEAR(Value(0, x), cone, 1e-12) << x[0] << " " << x[1] << " " << x[2];
    EXPECT_NEAR(Value(1, x), rotated, 1e-12);
  }
  // The gradient of the rotated cone's row: (2 x2, 2 x1, -2 x3).
  const std::vector<double> x = {0.5, 2, 1};
  double value = 0;
  std::vector<double> gradient;
  ASSERT_TRUE(evaluator->Gradient(1, x, value, gradient));
  ASSERT_EQ(gradient.size(), 3u);
  EXPECT_NEAR(gradient[0], 4, 1e-9);
  EXPECT_NEAR(gradient[1], 1, 1e-9);
  EXPECT_NEAR(gradient[2], -2, 1e-9);
}

// The sign rows keep the cone's leading cells at least 0: the cone's row alone is at least 0 at the
// mirror point (-2, 1, 1) too. Texts by hand, values at points, refusals as the cone's own.
TEST_F(ConeRows, SignRowsExcludeTheMirrorImage) {
  Variables({1, 2, 3});
  const std::wstring sheet = Sheet(0).name();
  ASSERT_TRUE(interp::AddConeSignRows(functions, sheet, reader, Range(1, 2, 3, 2), false));
  ASSERT_TRUE(interp::AddConeSignRows(functions, sheet, reader, Range(1, 2, 3, 2), true));
  EXPECT_FALSE(interp::AddConeSignRows(functions, sheet, reader, Range(1, 2, 2, 2), true));
  EXPECT_FALSE(interp::AddConeSignRows(functions, L"", reader, Range(1, 2, 3, 2), false));
  ASSERT_EQ(functions.functions.size(), 3u);
  const std::wstring quoted = L"'" + sheet + L"'!";
  EXPECT_EQ(functions.functions[0].rightText, L"=-" + quoted + L"b1");
  EXPECT_EQ(functions.functions[1].rightText, L"=-" + quoted + L"b1");
  EXPECT_EQ(functions.functions[2].rightText, L"=-" + quoted + L"b2");
  for (const auto& f : functions.functions) {
    EXPECT_EQ(f.cell.sheet, 0);
    EXPECT_EQ(f.kind, interp::kFunctionGreaterEqual);
  }
  ASSERT_TRUE(Build()) << "error " << int(context.firstErrorCode);
  for (const std::vector<double>& x : std::vector<std::vector<double>>{{-2, 1, 1}, {5, -3, 4}, {0.5, 2, 1}}) {
    EXPECT_NEAR(Value(0, x), x[0], 1e-12);
    EXPECT_NEAR(Value(1, x), x[0], 1e-12);
    EXPECT_NEAR(Value(2, x), x[1], 1e-12);
  }
}

}  // namespace
}  // namespace frontend_test
