/*
 * Evaluates formula texts through the function library and checks the values against case tables.
 * Evaluate hands a text to Parse, which reads references, array constants and fractions and passes
 * function calls to Call; Call sends each argument back through Parse before it runs the library
 * function. Two sheets are shared: Data holds the fixture cells, and Cases takes formulas for the
 * spreadsheet to compute. Fixture cells have to be set before a formula reads them, and argument
 * values live in keep until the next Evaluate.
 */
#include "formula_harness.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "interp/frontend/workbook_reader.h"
#include "interp/values/error_codes.h"
#include "interp/values/value_text.h"
#include "sheet/reference.h"
#include "win32/text.h"

namespace interp_test {

using namespace interp;

namespace {

// Splits "a,b,c" at the top level (outside quotes, parentheses and braces), keeping empty parts.
std::vector<std::wstring_view> SplitTop(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring_view> parts;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t ch = text[i];
    // A doubled quote inside a text flips the flag twice, so "a"",b" stays one part.
    if (ch == L'"') quoted = !quoted;
    if (quoted) continue;
    if (ch == L'(' || ch == L'{') ++depth;
    if (ch == L')' || ch == L'}') --depth;
    if (depth == 0 && ch == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest is added even when empty, so an empty text gives one empty part, not none.
  parts.push_back(text.substr(start));
  return parts;
}

// Reads one literal; the order of the tests decides its kind. 5 becomes an Integer, while 5.0 and
// 5E0 become Reals. The error test comes before the search for a point or an E, since error names
// can contain an E.
void Scalar(std::wstring_view t, TypedValue& out) {
  if (t.empty()) {
    out.SetScalar(kKindOmitted, 0.0);
  } else if (t.front() == L'"') {
    std::wstring s;
    // Stops before the closing quote. Of a doubled quote the first is kept and the second skipped,
    // so "a""b" gives a"b.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      s += t[i];
      if (t[i] == L'"') ++i;
    }
    out.SetString(s);
  } else if (t == L"TRUE" || t == L"FALSE") {
    out.SetBool(t == L"TRUE");
  } else if (t.front() == L'#') {
    // The text must be an error name that ErrorFromText knows, because its result is dereferenced
    // directly.
    out.SetError(static_cast<int32_t>(*sheet::ErrorFromText(std::wstring(t))));
  } else if (t.find_first_of(L".Ee") != std::wstring_view::npos) {
    out.SetReal(std::wcstod(std::wstring(t).c_str(), nullptr));
  } else {
    out.SetScalar(kKindInteger, std::stod(std::wstring(t)));
  }
}

}  // namespace

bool StandInHost::ReadFormulas(const CellRange& range, std::vector<std::wstring>& texts) {
  // Sheet 2 is Data, the second sheet the harness constructor sets up; Reference stamps its ranges
  // with the same number.
  if (!data_ || range.sheet != 2) return false;
  texts.clear();
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      // CellRange counts from 1, the sheet from 0.
      if (data_->HasFormula(r - 1, c - 1)) {
        texts.push_back(data_->GetFormula(r - 1, c - 1));
      } else {
        const sheet::Value v = data_->GetValue(r - 1, c - 1);
        // A cell without a formula or text still adds an empty string, so texts keeps one entry
        // per cell, row by row.
        texts.push_back(v.IsText() ? v.text() : L"");
      }
    }
  return true;
}

// Writes the call out as formula text, lets the spreadsheet compute it in a scratch cell and
// converts the value back. Text, number and error results are passed on; another kind of result
// reports failure.
bool StandInHost::CallWorksheetFunction(std::wstring_view name, std::span<const SheetArgument> arguments,
                                        TypedValue& result) {
  // Counted before anything can fail, so refused calls are included.
  ++worksheetCalls;
  std::wstring formula = L"=" + std::wstring(name) + L"(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) formula += L",";
    const SheetArgument& a = arguments[i];
    if (a.type == SheetArgument::Type::Boolean)
      formula += a.number != 0 ? L"TRUE" : L"FALSE";
    else if (a.type == SheetArgument::Type::Number)
      formula += GeneralNumberText(a.number);
    else if (a.type == SheetArgument::Type::Text) {
      formula += L"\"";
      // Quotes are doubled so that the text survives being read back as a formula literal.
      for (wchar_t ch : a.text) formula += ch == L'"' ? std::wstring(L"\"\"") : std::wstring(1, ch);
      formula += L"\"";
    }
  }
  formula += L")";
  // Cell J10 of Cases, overwritten by each call. StandIn uses Z20, so a host call does not replace
  // the formula StandIn has placed.
  if (!scratch_ || !scratch_->SetFormula(9, 9, formula).ok) return false;
  const sheet::Value v = scratch_->GetValue(9, 9);
  if (v.IsText())
    result.SetString(v.text());
  else if (v.IsNumber())
    result.SetReal(v.number());
  else if (v.IsError())
    result.SetError(static_cast<int32_t>(v.error()));
  else
    return false;
  return true;
}

// The host was built with references to the cases and data pointers while both were still null;
// assigning them here is what lets it reach the sheets.
FormulaHarness::FormulaHarness() {
  context.textConverter = &converter;
  context.mode = 4;
  library.host = &host;
  library.references = &references;
  book = &app.AddWorkbook(L"Cases");
  cases = &book->sheet(0);
  EXPECT_TRUE(cases->Rename(L"Cases").ok);
  data = &book->AddSheet(L"Data");
}

// Each value has its own allocation, so the returned reference stays valid while nested calls make
// keep grow. It ends at the next Evaluate.
TypedValue& FormulaHarness::Make() {
  keep.push_back(std::make_unique<TypedValue>(&context));
  return *keep.back();
}

void FormulaHarness::SetCell(const std::string& address, const std::string& literal) {
  sheet::RefArea ref;
  ASSERT_TRUE(sheet::ReadA1Area(Wide(address), 0, ref)) << address;
  if (!literal.empty() && literal[0] == '=') {
    ASSERT_TRUE(data->SetFormula(ref.area.row1, ref.area.col1, Wide(literal)).ok) << literal;
  } else {
    // A range address fills just its top left cell.
    data->SetValue(ref.area.row1, ref.area.col1, Literal(Wide(literal)));
  }
}

// Cell lines are applied while the file is read, so all fixture cells are in place before the
// caller evaluates the first returned row, and a later line for the same address wins.
std::vector<std::pair<int, std::vector<std::string>>> FormulaHarness::ReadCaseTable(const std::string& path) {
  std::vector<std::pair<int, std::vector<std::string>>> rows;
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines count too, so that the number matches the line in the file.
    ++number;
    // Skipping empty lines also guarantees that cols[0] exists below.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols[0] == "cell" && cols.size() >= 3)
      SetCell(cols[1], cols[2]);
    else
      rows.emplace_back(number, std::move(cols));
  }
  return rows;
}

namespace {

// Numbers within the relative tolerance (exactly for 0); other values as the case tables compare.
bool AgreesWithOracle(const TypedValue& got, const sheet::Value& want, double tolerance) {
  // A range stands for its top left element.
  const TypedValue& g = got.kind() == kKindRange && got.Rows() > 0 && got.Columns() > 0 ? got.Element(0, 0) : got;
  if (!want.IsNumber()) return SameValue(got, want);
  // Relies on the numeric kinds lying together in the enumeration from Boolean to Real.
  if (!(g.kind() >= kKindBoolean && g.kind() <= kKindReal)) return false;
  const double w = want.number();
  // With an expected 200 and a tolerance of 1e-6 the result may be off by 2e-4; with an expected 0
  // no difference is allowed.
  return std::fabs(g.real() - w) <= tolerance * std::fabs(w) || g.real() == w;
}

}  // namespace

void FormulaHarness::ExpectOracleTable(const std::string& path) {
  int checked = 0;
  for (auto& [number, cols] : ReadCaseTable(path)) {
    // The first four columns are read without further checks; the fifth, the reason, may be left
    // out.
    ASSERT_GE(cols.size(), 4u) << path << " line " << number;
    const std::string why = cols.size() > 4 ? cols[4] : "";
    TypedValue got(&context);
    // Clears the error recorded by the row before, as the context is shared by the whole table.
    ResetFirstError(&context);
    Evaluate(Wide(cols[0]), got);
    const sheet::Value expected = Literal(Wide(cols[1]));
    EXPECT_TRUE(AgreesWithOracle(got, expected, std::stod(cols[2])))
        << "line " << number << ": =" << cols[0] << ": the library gives " << ShowValue(got) << ", " << cols[3] << " "
        << ShowValue(expected) << (why.empty() ? "" : " (" + why + ")");
    ++checked;
  }
  // Keeps a table that is empty or cannot be read from passing without a check.
  EXPECT_GT(checked, 0) << path << " holds no cases";
}

// Each call overwrites the same cell. A formula the sheet refuses comes back as a Name error, not
// as a test failure.
sheet::Value FormulaHarness::StandIn(const std::wstring& formula) {
  // Row 20 of column Z: outside the rows and columns of every fixture range.
  if (!cases->SetFormula(19, 25, L"=" + formula).ok) return sheet::Value::Err(sheet::ErrorCode::Name);
  return cases->GetValue(19, 25);
}

namespace {

// An area that ends on one of these indexes is treated by Reference as a whole column or row.
constexpr int32_t kLastRow = 1048575, kLastColumn = 16383;  // 0-based

}  // namespace

void FormulaHarness::Reference(std::wstring_view text, TypedValue& out) {
  sheet::RefArea ref;
  ASSERT_TRUE(sheet::ReadA1Area(std::wstring(text), 0, ref)) << Narrow(std::wstring(text));
  const auto& a = ref.area;
  auto cellValue = [&](int32_t r, int32_t c, TypedValue& v) {
    const sheet::Value s = data->GetValue(r, c);
    switch (s.type()) {
      case sheet::Value::Type::Number:
        // Numbers from cells arrive as Real, even whole ones, whereas Scalar makes an Integer of a
        // literal 5.
        v.SetReal(s.number());
        break;
      case sheet::Value::Type::Boolean:
        v.SetBool(s.boolean());
        break;
      case sheet::Value::Type::Text:
        v.SetString(s.text());
        break;
      case sheet::Value::Type::Error:
        v.SetError(static_cast<int32_t>(s.error()));
        break;
      default:
        v.Destroy();
        break;
    }
  };
  CellRange range;
  range.sheet = 2;
  range.firstRow = a.row1 + 1;
  range.lastRow = a.row2 + 1;
  // The highest column number, 16384, fits in 16 bits.
  range.firstColumn = static_cast<int16_t>(a.col1 + 1);
  range.lastColumn = static_cast<int16_t>(a.col2 + 1);
  // A whole column or row is held as the workbook reader holds it: to the sheet's used range and
  // the blank row (column) after it, which stands for the rest of the sheet.
  const std::optional<sheet::Area> used = data->UsedRange();
  int32_t row2 = a.row2, col2 = a.col2;
  // If the used range ends at row index 9, A:A is held to index 10, which is 11 rows. On an empty
  // sheet it is held to its first row.
  if (a.row2 == kLastRow) row2 = std::clamp(used ? used->row2 + 1 : 0, a.row1, a.row2);
  if (a.col2 == kLastColumn) col2 = std::clamp(used ? used->col2 + 1 : 0, a.col1, a.col2);
  // Compares the ends as written, not the trimmed ones, so a whole column trimmed to one row
  // remains a range.
  if (a.row1 == a.row2 && a.col1 == a.col2) {
    cellValue(a.row1, a.col1, out);
  } else {
    ASSERT_TRUE(out.ResizeRange(row2 - a.row1 + 1, col2 - a.col1 + 1));
    for (int32_t r = a.row1; r <= row2; ++r)
      for (int32_t c = a.col1; c <= col2; ++c) cellValue(r, c, out.Element(r - a.row1, c - a.col1));
    // Counts the rows and columns left out; both are 0 when nothing was trimmed.
    out.SetTail(a.row2 - row2, a.col2 - col2);
  }
  // The recorded address is the full one, not the trimmed extent.
  out.SetCellReference(range);
}

// Checks the text before calling Reference, whose assertion would otherwise fail the test where
// the resolver should merely refuse. Characters left over after the area are refused as well.
bool FormulaHarness::ReadData(std::wstring_view text, TypedValue& out) {
  sheet::RefArea ref;
  const auto end = sheet::ReadA1Area(std::wstring(text), 0, ref);
  if (!end || *end != text.size() || !ref.area.Valid()) return false;
  Reference(text, out);
  return true;
}

// The prefix is matched in lower case here, while Parse expects Data! in formula texts.
ReferenceResolver::Outcome DataReferences::ResolveText(std::wstring_view text, TypedValue& value) {
  constexpr std::wstring_view kData = L"data!";
  if (!text.starts_with(kData) || !read_(text.substr(kData.size()), value)) return Outcome::Refused;
  return Outcome::Value;
}

// Turns the range back into A1 text so that both resolver methods share one reader: rows 1 to 4 of
// columns 2 to 3 become B1:C4.
ReferenceResolver::Outcome DataReferences::ResolveRange(const CellRange& range, TypedValue& value) {
  if (range.sheet != 2) return Outcome::Refused;
  const std::wstring text = ColumnLetters(range.firstColumn) + std::to_wstring(range.firstRow) + L":" +
                            ColumnLetters(range.lastColumn) + std::to_wstring(range.lastRow);
  return read_(text, value) ? Outcome::Value : Outcome::Refused;
}

// Tries the forms in a fixed order: reference, array constant, call, fraction, then plain literal.
// Texts in quotes are kept out of the call and fraction tests, since they may contain parentheses
// or slashes.
void FormulaHarness::Parse(std::wstring_view t, TypedValue& out) {
  if (t.starts_with(L"Data!")) return Reference(t.substr(5), out);
  if (!t.empty() && t.front() == L'{') {
    const auto rows = SplitTop(t.substr(1, t.size() - 2), L';');
    const auto first = SplitTop(rows[0], L',');
    // The first row sets the width, so the other rows must not have more parts.
    ASSERT_TRUE(out.ResizeRange(static_cast<int32_t>(rows.size()), static_cast<int32_t>(first.size())));
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto cells = SplitTop(rows[r], L',');
      for (size_t c = 0; c < cells.size(); ++c)
        Scalar(cells[c], out.Element(static_cast<int32_t>(r), static_cast<int32_t>(c)));
    }
    return;
  }
  // The first parenthesis ends the name: SUM(ABS(-1),2) splits into SUM and the inner text
  // ABS(-1),2.
  if (const size_t open = t.find(L'('); open != std::wstring_view::npos && t.back() == L')' && t.front() != L'"') {
    const std::wstring_view inner = t.substr(open + 1, t.size() - open - 2);
    std::vector<std::wstring_view> arguments;
    // Without this test an empty list would count as one omitted argument, because SplitTop
    // returns one empty part for it.
    if (!inner.empty()) arguments = SplitTop(inner, L',');
    return Call(t.substr(0, open), arguments, out);
  }
  // Lets a formula text give a value such as 1/3 at full double precision. Error names are
  // excluded because #N/A and #DIV/0! contain a slash.
  if (const size_t slash = t.find(L'/'); slash != std::wstring_view::npos && t.front() != L'"' && t.front() != L'#') {
    const double n = std::stod(std::wstring(t.substr(0, slash))), d = std::stod(std::wstring(t.substr(slash + 1)));
    out.SetReal(n / d);
    return;
  }
  Scalar(t, out);
}

namespace {

// The sum range of SUMIF or AVERAGEIF in the criteria range's shape, from its first cell, as the
// front end reads the formula; the text as it is unless both are ranges of Data.
std::wstring ShapedSumRange(std::wstring_view tested, std::wstring_view summed) {
  constexpr std::wstring_view kData = L"Data!";
  sheet::RefArea t, s;
  if (!tested.starts_with(kData) || !summed.starts_with(kData) ||
      !sheet::ReadA1Area(std::wstring(tested.substr(kData.size())), 0, t) ||
      !sheet::ReadA1Area(std::wstring(summed.substr(kData.size())), 0, s))
    return std::wstring(summed);
  // Criteria in A1:A5 with sums from C2:C3 give C2:C6: the start stays and the height comes from
  // the criteria.
  const int32_t row2 = s.area.row1 + t.area.row2 - t.area.row1, col2 = s.area.col1 + t.area.col2 - t.area.col1;
  return std::wstring(kData) + ColumnLetters(s.area.col1 + 1) + std::to_wstring(s.area.row1 + 1) + L":" +
         ColumnLetters(col2 + 1) + std::to_wstring(row2 + 1);
}

}  // namespace

void FormulaHarness::Call(std::wstring_view name, const std::vector<std::wstring_view>& texts, TypedValue& out) {
  std::wstring lower(name);
  for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
  // Declared outside the block because given[2] becomes a view into it and is parsed later.
  std::wstring shaped;
  std::vector<std::wstring_view> given = texts;
  if (shapeSumRanges && (lower == L"sumif" || lower == L"averageif") && given.size() == 3) {
    shaped = ShapedSumRange(given[0], given[2]);
    given[2] = shaped;
  }
  std::vector<const TypedValue*> arguments;
  for (std::wstring_view text : given) {
    TypedValue& v = Make();
    Parse(text, v);
    arguments.push_back(&v);
  }
  FunctionInfo info;
  ASSERT_TRUE(library.Lookup(lower, info));
  // A successful lookup is not enough: the id must also be positive for the name to count as
  // known.
  ASSERT_GT(info.id, 0) << Narrow(lower) << " is not in the catalogue";
  ASSERT_TRUE(info.AcceptsCount(static_cast<int32_t>(arguments.size()))) << Narrow(lower);
  library.CallWithTrials(info.id, static_cast<int16_t>(arguments.size()), arguments.data(), 0, out);
}

// Destroys the values of the evaluation before, so out must not be one that Make returned.
void FormulaHarness::Evaluate(const std::wstring& formula, TypedValue& out) {
  keep.clear();
  Parse(formula, out);
}

sheet::Value Literal(const std::wstring& t) {
  // The length test keeps a lone quote from serving as both ends. Doubled quotes inside stay
  // doubled, unlike in Scalar.
  if (t.size() >= 2 && t.front() == L'"' && t.back() == L'"') return sheet::Value::Str(t.substr(1, t.size() - 2));
  if (t == L"TRUE") return sheet::Value::Bool(true);
  if (t == L"FALSE") return sheet::Value::Bool(false);
  if (auto e = sheet::ErrorFromText(t)) return sheet::Value::Err(*e);
  if (t == L"inf") return sheet::Value::Num(INFINITY);
  // A text that matches no form above and does not start with a number becomes 0.
  return sheet::Value::Num(std::wcstod(t.c_str(), nullptr));
}

bool SameValue(const TypedValue& got, const sheet::Value& want, double tolerance) {
  const TypedValue& g = got.kind() == kKindRange && got.Rows() > 0 && got.Columns() > 0 ? got.Element(0, 0) : got;
  switch (want.type()) {
    case sheet::Value::Type::Number: {
      if (!(g.kind() >= kKindBoolean && g.kind() <= kKindReal)) return false;
      // Infinity needs an exact match, since a tolerance scaled by it would be infinite too and
      // let finite values pass.
      if (std::isinf(want.number())) return g.real() == want.number();
      // The tolerance is absolute below 1 and relative above: by default 0.001 allows 1e-12 and
      // 1000 allows 1e-9.
      return std::fabs(g.real() - want.number()) <= tolerance * std::max(1.0, std::fabs(want.number()));
    }
    case sheet::Value::Type::Boolean:
      return g.kind() == kKindBoolean && g.real() == (want.boolean() ? 1.0 : 0.0);
    case sheet::Value::Type::Text:
      return g.kind() == kKindString && g.text() == want.text();
    case sheet::Value::Type::Error:
      // The interpreter keeps an error as a number, so the expected code is converted to that form
      // first.
      return g.kind() == kKindError && g.real() == ErrorValueReal(static_cast<int32_t>(want.error()));
    case sheet::Value::Type::Blank:
      return g.kind() == kKindEmpty;
    default:
      return false;
  }
}

std::string ShowValue(const TypedValue& v) {
  if (v.kind() == kKindRange)
    return v.Rows() > 0 && v.Columns() > 0 ? "range starting " + ShowValue(v.Element(0, 0)) : "empty range";
  if (v.kind() == kKindError) return Narrow(std::wstring(ErrorValueText(v.real())));
  if (v.kind() == kKindString) return "\"" + Narrow(v.text()) + "\"";
  char buffer[64];
  // Seventeen digits tell any two different doubles apart, and the kind separates an Integer from
  // an equal Real.
  std::snprintf(buffer, sizeof buffer, "%.17g (kind %d)", v.real(), v.kind());
  return buffer;
}

std::string ShowValue(const sheet::Value& v) {
  if (v.IsNumber()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v.number());
    return buffer;
  }
  return Narrow(sheet::ValueToText(v));
}

}  // namespace interp_test
