// The operators against the table of cases in operator_cases.tsv: each row's formula is computed by
// the interpreter's operators, by the stand-in spreadsheet (the formula typed into a cell, in
// process) and, unless the row is marked as one where the two spreadsheets differ, held to the
// value Gnumeric computed for it. The interpreter's result kind must be the table's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/value_text.h"
#include "sheet/reference.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "stand_in_converter.h"
#include "win32/text.h"

using namespace interp;

namespace {

// Checks the interpreter's operators row by row against a tab-separated table. SetUp turns the
// table into rows and puts its cell lines both on the Data sheet and in the fixture map, so the
// two sides read the same operands. For each row the test types the formula into the Cases sheet,
// builds the operands with Operand, runs Apply and compares through Same. A row marked as
// differing must disagree with the Gnumeric column, so an outdated mark fails too.
struct Row {
  std::string left, op, right;
  std::wstring gnumeric;
  std::string kind;
  bool differs = false;
  int line = 0;
};

std::wstring Wide(const std::string& s) { return win32::Utf8ToWide(s); }
std::string Narrow(const std::wstring& s) { return win32::WideToUtf8(s); }

// Tries quoted text, booleans and error texts before numbers, because std::stod throws on text
// that does not start with a number.
sheet::Value Literal(const std::wstring& t) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (t.size() >= 2 && t.front() == L'"' && t.back() == L'"') return sheet::Value::Str(t.substr(1, t.size() - 2));
  if (t == L"TRUE") return sheet::Value::Bool(true);
  if (t == L"FALSE") return sheet::Value::Bool(false);
  if (auto e = sheet::ErrorFromText(t)) return sheet::Value::Err(*e);
  return sheet::Value::Num(std::stod(t));
}

std::string Show(const sheet::Value& v) {
  if (v.IsText()) return "\"" + Narrow(v.text()) + "\"";
  return Narrow(sheet::ValueToText(v)) + (v.IsNumber() ? " (number)" : "");
}

// Reals print with 17 significant digits, enough to tell any two different doubles apart in a
// failure message.
std::string Show(const TypedValue& v) {
  std::ostringstream s;
  s << "kind " << v.kind() << " ";
  if (v.kind() == kKindString) s << "\"" << Narrow(v.text()) << "\"";
  else if (v.kind() == kKindError) s << Narrow(std::wstring(ErrorValueText(v.real())));
  else s.precision(17), s << v.real();
  return s.str();
}

// The wanted value's type picks the rule: numbers match within a tolerance, while booleans, texts
// and errors must match exactly and in kind.
bool Same(const TypedValue& got, const sheet::Value& want) {
  switch (want.type()) {
    case sheet::Value::Type::Number: {
      // Any scalar kind will do here, so an integer 5 matches a real 5; the test checks the exact
      // kind separately against the table.
      if (!IsScalarKind(got.kind())) return false;
      // Absolute up to magnitude 1 and relative beyond: a wanted 0.5 allows 1e-12, a wanted 1000
      // allows 1e-9.
      const double tol = 1e-12 * std::max(1.0, std::fabs(want.number()));
      return std::fabs(got.real() - want.number()) <= tol;
    }
    case sheet::Value::Type::Boolean: return got.kind() == kKindBoolean && got.real() == (want.boolean() ? 1.0 : 0.0);
    case sheet::Value::Type::Text: return got.kind() == kKindString && got.text() == want.text();
    case sheet::Value::Type::Error:
      // The interpreter holds an error as a real, so the sheet's error code is converted to that
      // form before comparing.
      return got.kind() == kKindError && got.real() == ErrorValueReal(static_cast<int32_t>(want.error()));
    default: return false;
  }
}

// Spellings allowed in the table's kind column. The test looks them up with at(), which throws on
// any other name.
const std::map<std::string, int32_t> kKinds = {{"Empty", kKindEmpty},   {"Boolean", kKindBoolean},
                                               {"Integer", kKindInteger}, {"Real", kKindReal},
                                               {"String", kKindString}, {"Error", kKindError}};

const TypedValue& Apply(const std::string& op, const TypedValue& x, const TypedValue& y) {
  if (op == "+") return AddValueValue(x, y);
  if (op == "-") return SubValueValue(x, y);
  if (op == "*") return MulValueValue(x, y);
  if (op == "/") return DivValueValue(x, y);
  if (op == "&") return ConcatValues(x, y);
  if (op == "=") return CompareEqual(x, y);
  if (op == "<>") return CompareNotEqual(x, y);
  if (op == "<") return CompareLess(x, y);
  if (op == ">") return CompareGreater(x, y);
  if (op == "<=") return CompareLessEqual(x, y);
  // Reached without a test of op, so an operator added to the table needs its own branch above.
  return CompareGreaterEqual(x, y);
}

class OperatorCases : public ::testing::Test {
 protected:
  void SetUp() override {
    context.textConverter = &converter;
    book = &app.AddWorkbook(L"Cases");
    cases = &book->sheet(0);
    ASSERT_TRUE(cases->Rename(L"Cases").ok);
    data = &book->AddSheet(L"Data");
    std::ifstream in(INTERP_OPERATOR_CASES);
    ASSERT_TRUE(in) << "cannot read " << INTERP_OPERATOR_CASES;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      // Skipping empty lines also guarantees that cols[0] exists below; number has already been
      // raised, so reported line numbers match the file.
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> cols;
      std::stringstream ss(line);
      std::string col;
      while (std::getline(ss, col, '\t')) cols.push_back(col);
      if (cols[0] == "cell") {
        sheet::RefArea ref;
        ASSERT_TRUE(sheet::ReadA1Area(Wide(cols[1]), 0, ref)) << cols[1];
        data->SetValue(ref.area.row1, ref.area.col1, Literal(Wide(cols[2])));
        fixture[cols[1]] = std::stod(cols[2]);
        continue;
      }
      // Left operand, operator, right operand, Gnumeric's value and the kind are required; the
      // sixth column is the optional mark.
      ASSERT_GE(cols.size(), 5u) << "line " << number;
      rows.push_back({cols[0], cols[1], cols[2], Wide(cols[3]), cols[4], cols.size() > 5 && cols[5] == "differs",
                      number});
    }
    // With no rows the test's loop would check nothing and still pass.
    ASSERT_FALSE(rows.empty());
  }

  // An operand of the table as the interpreter reads it.
  void Operand(const std::string& text, TypedValue& out) {
    if (text == "TRUE" || text == "FALSE") {
      out.SetBool(text == "TRUE");
    } else if (text.front() == '"') {
      std::wstring s;
      const std::wstring w = Wide(text.substr(1, text.size() - 2));
      for (size_t i = 0; i < w.size(); ++i) {
        s += w[i];
        // Skips the second quote of a doubled pair, so a""b becomes a"b.
        if (w[i] == L'"') ++i;
      }
      out.SetString(s);
    } else if (text.front() == '#') {
      out.SetError(static_cast<int32_t>(*sheet::ErrorFromText(Wide(text))));
    } else if (text == "Data!Z1") {
      // The table's blank operand: out is cleared, and nothing is looked up in fixture.
      out.Destroy();
    } else if (text == "Data!B1:C1") {
      // One row by two columns, filled from the numbers the cell lines gave for B1 and C1.
      ASSERT_TRUE(out.ResizeRange(1, 2));
      out.Element(0, 0).SetReal(fixture["B1"]);
      out.Element(0, 1).SetReal(fixture["C1"]);
    } else if (text.front() == '(') {
      // A parenthesised "a op b" of two number literals.
      const std::string inner = text.substr(1, text.size() - 2);
      // Searching from position 1 leaves a leading sign with the first number: in -2+3 the
      // operator is found at 2, giving -2 and 3.
      const size_t at = inner.find_first_of("+-*/", 1);
      TypedValue a(&context), b(&context);
      Operand(inner.substr(0, at), a);
      Operand(inner.substr(at + 1), b);
      // Assign puts the result in out, since a and b end with this branch and Apply returns only a
      // reference.
      out.Assign(Apply(inner.substr(at, 1), a, b));
    } else if (text.find_first_of(".Ee") != std::string::npos) {
      // The spelling decides the kind: 2.0 and 1E3 become reals, while 2 becomes an integer in the
      // branch below.
      out.SetReal(std::stod(text));
    } else {
      out.SetScalar(kKindInteger, std::stod(text));
    }
  }

  InterpreterContext context;
  interp_test::StandInConverter converter;
  sheet::Application app;
  sheet::Workbook* book = nullptr;
  sheet::Sheet* cases = nullptr;
  sheet::Sheet* data = nullptr;
  // Keyed by the address exactly as the table writes it, such as B1.
  std::map<std::string, double> fixture;
  std::vector<Row> rows;
};

TEST_F(OperatorCases, EveryRowMatchesBothSpreadsheets) {
  int unmarked = 0;
  for (const Row& r : rows) {
    const std::string formula = r.left + r.op + r.right;
    const std::string where = "line " + std::to_string(r.line) + ": =" + formula;
    // Row 2 of column A: outside the row and the columns of Data!B1:C1.
    ASSERT_TRUE(cases->SetFormula(1, 0, L"=" + Wide(formula)).ok) << where;
    const sheet::Value standIn = cases->GetValue(1, 0);
    const sheet::Value gnumeric = Literal(r.gnumeric);

    TypedValue x(&context), y(&context);
    Operand(r.left, x);
    Operand(r.right, y);
    // Operand may itself have run an operator for a parenthesised operand; clearing here makes the
    // error count below cover only the row's own operator.
    ResetFirstError(&context);
    const TypedValue& got = Apply(r.op, x, y);

    EXPECT_TRUE(Same(got, standIn)) << where << ": the interpreter gives " << Show(got) << ", the stand-in "
                                    << Show(standIn);
    // Catches what Same lets through, such as a real where the table expects an integer.
    EXPECT_EQ(got.kind(), kKinds.at(r.kind)) << where << ": " << Show(got);
    EXPECT_EQ(context.errorCount, 0) << where;
    const bool agree = Same(got, gnumeric);
    if (!r.differs) {
      EXPECT_TRUE(agree) << where << ": the interpreter gives " << Show(got) << ", Gnumeric " << Show(gnumeric)
                         << (Same(got, standIn) ? " (the stand-in agrees with the interpreter: mark the row)" : "");
      // Adds 1 for each unmarked row that disagrees with Gnumeric and 0 otherwise.
      unmarked += !agree;
    } else {
      // A marked row must still be one where the two spreadsheets differ.
      EXPECT_FALSE(agree) << where << " is marked, but Gnumeric now agrees";
    }
  }
  EXPECT_EQ(unmarked, 0);
}

}  // namespace
