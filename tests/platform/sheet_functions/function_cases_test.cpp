// The worksheet-function families against the tables of cases in this folder (every *_cases.tsv,
// one per group of families): each table's fixture cells go to a sheet "Data" of a workbook of its
// own, each case formula is entered on a second sheet and its value must match the table's
// (numbers to 1e-9 relative, texts, booleans and errors exactly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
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

bool Near(double got, double want) { return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)); }

// A complex number written as text ("3+4i", "-i", "2.5E-17-j"): its parts and suffix.
struct ComplexText {
  double re = 0, im = 0;
  wchar_t suffix = 0;
};

std::optional<ComplexText> ReadComplexText(const std::wstring& t) {
  static const std::wregex imaginary(LR"(^([+-]?(?:[0-9.]+(?:E[+-]?[0-9]+)?)?)([ij])$)");
  static const std::wregex full(LR"(^([+-]?[0-9.]+(?:E[+-]?[0-9]+)?)(?:([+-])([0-9.]+(?:E[+-]?[0-9]+)?)?([ij]))?$)");
  auto number = [](const std::wstring& s) {
    return s.empty() || s == L"+" ? 1.0 : s == L"-" ? -1.0 : std::stod(win32::WideToUtf8(s));
  };
  std::wsmatch m;
  if (std::regex_match(t, m, imaginary)) return ComplexText{0, number(m[1].str()), m[2].str()[0]};
  if (!std::regex_match(t, m, full)) return std::nullopt;
  ComplexText z{number(m[1].str()), 0, 0};
  if (m[4].matched) {
    z.im = number(m[3].str()) * (m[2].str() == L"-" ? -1 : 1);
    z.suffix = m[4].str()[0];
  }
  return z;
}

// Numbers to 1e-9 relative; with `complexTexts`, texts that are complex numbers part by part the
// same way (a last digit of 15 may differ between two correct computations).
bool Same(const Value& got, const Value& want, bool complexTexts) {
  if (want.IsNumber() && got.IsNumber()) return Near(got.number(), want.number());
  if (complexTexts && want.IsText() && got.IsText() && got != want) {
    auto a = ReadComplexText(got.text()), b = ReadComplexText(want.text());
    return a && b && (!a->suffix || !b->suffix || a->suffix == b->suffix) && Near(a->re, b->re) && Near(a->im, b->im);
  }
  return got == want;
}

// One table: its workbook (in the one application) with the fixture filled in, and its cases.
struct CaseTable {
  std::string file;
  Sheet* cases = nullptr;
  Sheet* data = nullptr;
  std::vector<Case> rows;
};

class FunctionCases : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SHEET_FUNCTION_CASES_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 10 && name.ends_with("_cases.tsv")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no case tables in " << SHEET_FUNCTION_CASES_DIR;
    for (const auto& path : files) ASSERT_NO_FATAL_FAILURE(Load(path));
  }

  void Load(const std::filesystem::path& path) {
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    CaseTable& t = tables.emplace_back();
    t.file = path.filename().string();
    Workbook* book = &app.AddWorkbook(Wide(path.stem().string()));
    t.cases = &book->sheet(0);
    ASSERT_TRUE(t.cases->Rename(L"Cases").ok);
    t.data = &book->AddSheet(L"Data");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> cols;
      std::stringstream ss(line);
      std::string col;
      while (std::getline(ss, col, '\t')) cols.push_back(col);
      ASSERT_EQ(cols.size(), 3u) << t.file << " line " << number;
      if (cols[0] == "cell") {
        RefArea ref;
        ASSERT_TRUE(ReadA1Area(Wide(cols[1]), 0, ref)) << cols[1];
        const std::wstring value = Wide(cols[2]);
        if (value[0] == L'=') ASSERT_TRUE(t.data->SetFormula(ref.area.row1, ref.area.col1, value).ok) << cols[2];
        else t.data->SetValue(ref.area.row1, ref.area.col1, Literal(value));
      } else {
        t.rows.push_back({cols[0], Wide(cols[1]), Wide(cols[2]), number});
      }
    }
  }

  // Checks every case of a family, in whichever tables hold it; each failure names the file and
  // line.
  void CheckFamily(const std::string& family) {
    int checked = 0;
    for (CaseTable& t : tables)
      for (const Case& c : t.rows) {
        if (c.family != family) continue;
        ++checked;
        EditResult r = t.cases->SetFormula(0, 0, L"=" + c.formula);
        ASSERT_TRUE(r.ok) << t.file << " line " << c.line << ": " << win32::WideToUtf8(c.formula) << ": "
                          << win32::WideToUtf8(r.reason);
        const Value got = t.cases->GetValue(0, 0);
        const Value want = Literal(c.expected);
        EXPECT_TRUE(Same(got, want, family == "engineering")) << t.file << " line " << c.line << ": =" << win32::WideToUtf8(c.formula)
                                     << " gives " << win32::WideToUtf8(Show(got)) << ", the table has "
                                     << win32::WideToUtf8(Show(want));
      }
    EXPECT_GT(checked, 0) << "no cases of family " << family;
  }

  Application app;
  std::vector<CaseTable> tables;
};

TEST_F(FunctionCases, MathAndTrigonometry) { CheckFamily("math"); }
TEST_F(FunctionCases, DateAndTime) { CheckFamily("date"); }
TEST_F(FunctionCases, Text) { CheckFamily("text"); }
TEST_F(FunctionCases, Information) { CheckFamily("info"); }
TEST_F(FunctionCases, Logical) { CheckFamily("logical"); }
TEST_F(FunctionCases, LookupAndReference) { CheckFamily("lookup"); }
TEST_F(FunctionCases, Database) { CheckFamily("database"); }
TEST_F(FunctionCases, Financial) { CheckFamily("financial"); }
TEST_F(FunctionCases, Securities) { CheckFamily("securities"); }
TEST_F(FunctionCases, Engineering) { CheckFamily("engineering"); }
TEST_F(FunctionCases, Statistical) { CheckFamily("statistical"); }
TEST_F(FunctionCases, Distributions) { CheckFamily("distribution"); }
TEST_F(FunctionCases, Regression) { CheckFamily("regression"); }

// The function families' tables together name each function once: a second entry would silently
// replace the first when the registry is filled.
TEST(FunctionTables, NameEachFunctionOnce) {
  std::map<std::wstring, int> seen;
  for (const sheet::BuiltinDef* definition : sheet::BuiltinFunctions()) ++seen[std::wstring(definition->name.view())];
  for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << std::string(name.begin(), name.end());
}

}  // namespace
