// Operators and functions over ranges where a function takes an array (SUMPRODUCT, MMULT,
// TRANSPOSE) and in array formulas: element by element, a single row or column spread over the other
// operand, unmatched elements #N/A. The expected values come from Gnumeric, computed once by
// make_array_cases.py, except where the common spreadsheet documents otherwise (the file says why).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

struct Case {
  std::wstring formula;
  bool array = false;
  std::wstring expected;
};

std::wstring Widen(const std::string& s) {
  std::wstring out;
  for (unsigned char c : s) out += wchar_t(c);
  return out;
}

std::vector<Case> ReadCases() {
  std::ifstream in(SHEET_ARRAY_CASES);
  std::vector<Case> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() >= 3) out.push_back({Widen(f[0]), f[1] == "1", Widen(f[2])});
  }
  return out;
}

std::wstring Shown(const Value& v) {
  if (v.IsNumber()) {
    double d = v.number();
    if (d == static_cast<double>(static_cast<long long>(d))) return std::to_wstring(static_cast<long long>(d));
    return std::to_wstring(d);
  }
  return ValueToText(v);
}

TEST(ArrayOperators, TableAgainstGnumericAndTheDocumentedRules) {
  const std::vector<Case> cases = ReadCases();
  ASSERT_GE(cases.size(), 20u) << "no cases read from " << SHEET_ARRAY_CASES;
  Application app;
  Sheet& sheet = app.AddWorkbook(L"Book1").sheet(0);
  const struct {
    int row, col;
    double value;
  } data[] = {{0, 0, 1}, {1, 0, -2}, {2, 0, 3}, {0, 1, 2},  {1, 1, 4},  {2, 1, 6},
              {0, 2, 1}, {0, 3, 2},  {0, 4, 3}, {7, 0, 10}, {8, 0, 20}, {9, 0, 30}};
  for (const auto& d : data) ASSERT_TRUE(sheet.SetValue(d.row, d.col, Value::Num(d.value)));
  int row = 19;
  for (const Case& c : cases) {
    const EditResult entered = c.array ? sheet.SetArrayFormula(Area::Cell(row, 7), c.formula)
                                       : sheet.SetFormula(row, 7, c.formula);
    ASSERT_TRUE(entered) << std::string(c.formula.begin(), c.formula.end());
    const std::wstring got = Shown(sheet.GetValue(row, 7));
    EXPECT_EQ(got, c.expected) << (c.array ? "{" : "") << std::string(c.formula.begin(), c.formula.end())
                               << (c.array ? "}" : "");
    ++row;
  }
}

TEST(ArrayOperators, ArrayArgumentRecomputesWithItsRangesAndKeepsItsText) {
  Application app;
  Sheet& sheet = app.AddWorkbook(L"Book1").sheet(0);
  for (int r = 0; r < 3; ++r) {
    sheet.SetValue(r, 0, Value::Num(r - 1));       // -1, 0, 1
    sheet.SetValue(r + 7, 0, Value::Num(r + 1));   // 1, 2, 3
  }
  ASSERT_TRUE(sheet.SetFormula(19, 7, L"=sumproduct((A1:A3>0)*A8:A10)+SUM(A8:A10)"));
  EXPECT_EQ(sheet.GetValue(19, 7), Value::Num(3 + 6));
  EXPECT_EQ(sheet.GetFormula(19, 7), L"=SUMPRODUCT((A1:A3>0)*A8:A10)+SUM(A8:A10)");
  sheet.SetValue(0, 0, Value::Num(5));
  EXPECT_EQ(sheet.GetValue(19, 7), Value::Num(1 + 3 + 6));
  // The array context ends with the argument: the same product outside SUMPRODUCT intersects.
  ASSERT_TRUE(sheet.SetFormula(1, 7, L"=SUMPRODUCT(A1:A3*A8:A10)+A1:A3*3"));
  EXPECT_EQ(sheet.GetValue(1, 7), Value::Num(5 * 1 + 0 * 2 + 1 * 3 + 0 * 3));
  ASSERT_TRUE(sheet.SetFormula(1, 7, L"=SUMPRODUCT(A1:A3*A8:A10)+A8:A10"));
  EXPECT_EQ(sheet.GetValue(1, 7), Value::Err(ErrorCode::Value));
}

}  // namespace

namespace {

// An array formula over a range wider than its result: each cell takes its own element, a one-row
// result repeats down the rows, and the cells past the result's columns show #N/A.
TEST(ArrayFill, ScalarFunctionsOverARangeGiveEachCellItsElement) {
  Application app;
  Sheet& s = app.AddWorkbook(L"Book1").sheet(0);
  // D6:Q6, 14 cells: numbers in D, F, H, ..., blanks between.
  for (int c = 3; c <= 16; c += 2) ASSERT_TRUE(s.SetValue(5, c, Value::Num(c)));
  ASSERT_TRUE(s.SetArrayFormula(Area{5, 34, 6, 48}, L"=ISBLANK(D6:Q6)"));   // AI6:AW7, 15 columns
  ASSERT_TRUE(s.SetArrayFormula(Area{8, 34, 8, 48}, L"=ISNUMBER(D6:Q6)"));  // AI9:AW9
  for (int row : {5, 6}) {
    for (int i = 0; i < 14; ++i) EXPECT_EQ(ValueToText(s.GetValue(row, 34 + i)), i % 2 ? L"TRUE" : L"FALSE") << i;
    EXPECT_EQ(ValueToText(s.GetValue(row, 48)), L"#N/A");
  }
  for (int i = 0; i < 14; ++i) EXPECT_EQ(ValueToText(s.GetValue(8, 34 + i)), i % 2 ? L"FALSE" : L"TRUE") << i;
  EXPECT_EQ(ValueToText(s.GetValue(8, 48)), L"#N/A");
}

}  // namespace
