// The worksheet-function families against the table of cases in function_cases.tsv: the fixture
// cells go to a sheet "Data", each case formula is entered on a second sheet and its value must
// match the table's (numbers to 1e-9 relative, texts, booleans and errors exactly).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/reference.h"
#include "sheet/workbook.h"
#include "win32/text.h"

using namespace sheet;

namespace {

struct Case {
  std::string family;
  std::wstring formula;
  std::wstring expected;
  int line = 0;
};

std::wstring Wide(const std::string& s) { return win32::Utf8ToWide(s); }

// A literal of the data file as a value: number, "text", TRUE/FALSE or an error.
Value Literal(const std::wstring& t) {
  if (t.size() >= 2 && t.front() == L'"' && t.back() == L'"') return Value::Str(t.substr(1, t.size() - 2));
  if (t == L"TRUE") return Value::Bool(true);
  if (t == L"FALSE") return Value::Bool(false);
  if (auto e = ErrorFromText(t)) return Value::Err(*e);
  return Value::Num(std::stod(t));
}

std::wstring Show(const Value& v) {
  if (v.IsText()) return L"\"" + v.text() + L"\"";
  return ValueToText(v);
}

bool Same(const Value& got, const Value& want) {
  if (want.IsNumber() && got.IsNumber()) {
    const double tol = 1e-9 * std::max(1.0, std::fabs(want.number()));
    return std::fabs(got.number() - want.number()) <= tol;
  }
  return got == want;
}

class FunctionCases : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(SHEET_FUNCTION_CASES);
    ASSERT_TRUE(in) << "cannot read " << SHEET_FUNCTION_CASES;
    book = &app.AddWorkbook(L"Cases");
    cases = &book->sheet(0);
    ASSERT_TRUE(cases->Rename(L"Cases").ok);
    data = &book->AddSheet(L"Data");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> cols;
      std::stringstream ss(line);
      std::string col;
      while (std::getline(ss, col, '\t')) cols.push_back(col);
      ASSERT_EQ(cols.size(), 3u) << "line " << number;
      if (cols[0] == "cell") {
        RefArea ref;
        ASSERT_TRUE(ReadA1Area(Wide(cols[1]), 0, ref)) << cols[1];
        const std::wstring value = Wide(cols[2]);
        if (value[0] == L'=') ASSERT_TRUE(data->SetFormula(ref.area.row1, ref.area.col1, value).ok) << cols[2];
        else data->SetValue(ref.area.row1, ref.area.col1, Literal(value));
      } else {
        table.push_back({cols[0], Wide(cols[1]), Wide(cols[2]), number});
      }
    }
  }

  // Checks every case of a family; each failure names the line of the data file.
  void CheckFamily(const std::string& family) {
    int checked = 0;
    for (const Case& c : table) {
      if (c.family != family) continue;
      ++checked;
      EditResult r = cases->SetFormula(0, 0, L"=" + c.formula);
      ASSERT_TRUE(r.ok) << "line " << c.line << ": " << win32::WideToUtf8(c.formula) << ": "
                        << win32::WideToUtf8(r.reason);
      const Value got = cases->GetValue(0, 0);
      const Value want = Literal(c.expected);
      EXPECT_TRUE(Same(got, want)) << "line " << c.line << ": =" << win32::WideToUtf8(c.formula) << " gives "
                                   << win32::WideToUtf8(Show(got)) << ", the table has "
                                   << win32::WideToUtf8(Show(want));
    }
    EXPECT_GT(checked, 0) << "no cases of family " << family;
  }

  Application app;
  Workbook* book = nullptr;
  Sheet* cases = nullptr;
  Sheet* data = nullptr;
  std::vector<Case> table;
};

TEST_F(FunctionCases, MathAndTrigonometry) { CheckFamily("math"); }
TEST_F(FunctionCases, DateAndTime) { CheckFamily("date"); }
TEST_F(FunctionCases, Text) { CheckFamily("text"); }
TEST_F(FunctionCases, Information) { CheckFamily("info"); }
TEST_F(FunctionCases, Logical) { CheckFamily("logical"); }
TEST_F(FunctionCases, LookupAndReference) { CheckFamily("lookup"); }
TEST_F(FunctionCases, Database) { CheckFamily("database"); }

}  // namespace
