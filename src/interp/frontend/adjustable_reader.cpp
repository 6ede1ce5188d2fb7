/*
 * Builds an optimization model from marks in a workbook: cells of the Adjustable style become
 * variables, WB( formulas become constraints, and the name WBMIN or WBMAX gives the objective
 * cell. Read runs the three steps in that order, and a step that returns false stops those after
 * it. The variables must come first, because a constant limit on variable cells is written into
 * their records as a bound instead of becoming a function. Results go straight into the tables of
 * the target, so a failed read leaves behind what was already added.
 */
#include "interp/frontend/adjustable_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interp/frontend/model_tables.h"

namespace interp {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Numbers the cells row by row from 0. In a range of three columns, index 4 is the second cell of
// the second row (4 / 3 = 1, 4 % 3 = 1).
CellRef CellAt(const CellRange& r, int32_t i) {
  const int32_t columns = r.lastColumn - r.firstColumn + 1;
  return CellRef{r.book, r.sheet, r.firstRow + i / columns, static_cast<int16_t>(r.firstColumn + i % columns)};
}

int32_t CellCount(const CellRange& r) { return (r.lastRow - r.firstRow + 1) * (r.lastColumn - r.firstColumn + 1); }

CellRange Single(const CellRef& c) { return CellRange{c.book, c.sheet, c.row, c.column, c.row, c.column}; }

// Items of a name list: up to "," outside double quotes, the quotes not copied.
std::vector<std::wstring> ListItems(std::wstring_view text) {
  // The text "a,b",c gives the two items a,b and c; an empty text gives one empty item.
  std::vector<std::wstring> items(1);
  bool quoted = false;
  for (wchar_t c : text) {
    if (c == L'"') quoted = !quoted;
    else if (c == L',' && !quoted) items.emplace_back();
    else items.back().push_back(c);
  }
  return items;
}

}  // namespace

AdjustableReader::AdjustableReader(ConventionSource& source, const ConventionTarget& target)
    : source_(source), target_(target), defaultSheet_(source.CurrentSheet()) {}

bool AdjustableReader::Reference(std::wstring_view text, CellRange& out) const {
  size_t a = 0, b = text.size();
  while (a < b && text[a] == L' ') ++a;
  while (b > a && text[b - 1] == L' ') --b;
  out = CellRange{};
  return source_.ParseReference(LowerText(text.substr(a, b - a)), defaultSheet_, out) && IsValidRange(out);
}

bool AdjustableReader::ListedRanges(std::wstring_view key, std::vector<CellRange>& out) {
  std::vector<WorkbookName> names;
  if (!source_.WorkbookNames(names)) return false;
  for (const WorkbookName& n : names) {
    // The key is matched anywhere in the lower-cased name, so it must itself be lower case: wbint
    // finds Plan_WBInt2 too. List items that are not references are passed over.
    if (LowerText(n.name).find(key) == std::wstring::npos) continue;
    std::wstring_view text = n.text;
    while (!text.empty() && (text.front() == L' ' || text.front() == L'=')) text.remove_prefix(1);
    for (const std::wstring& item : ListItems(text)) {
      CellRange r;
      if (Reference(item, r)) out.push_back(r);
    }
  }
  return true;
}

bool AdjustableReader::ReadVariables(int32_t& count) {
  VariableTable& table = *target_.variables;
  std::vector<CellRange> styled;
  if (!source_.FindStyledCells(L"Adjustable", styled)) return ReaderFailure(target_.context, L"Adjustable: search failed");
  for (const CellRange& r : styled) {
    if (!IsValidRange(r)) continue;
    for (int32_t i = 0; i < CellCount(r); ++i) {
      const CellRef cell = CellAt(r, i);
      if (table.Find(cell)) continue;  // listed twice: one variable
      table.Add(cell, source_.CellNumber(cell));
      ++count;
    }
  }
  // Binary first, then integer: a cell in both ends integer.
  for (const auto& [key, type] : {std::pair{L"wbbin", kVariableBinary}, std::pair{L"wbint", kVariableInteger}}) {
    std::vector<CellRange> listed;
    if (!ListedRanges(key, listed)) return ReaderFailure(target_.context, L"names of integer variables");
    for (const CellRange& r : listed)
      for (int32_t i = 0; i < CellCount(r); ++i)
        if (VariableRecord* v = table.Find(CellAt(r, i))) v->type = type;
  }
  for (int32_t j = 1; j <= table.count(); ++j) {
    if (table[j].generated) continue;
    // Variables not marked generated get lower bound 0 here; the wbfree names then lower it to
    // minus infinity, so that pass has to follow this loop.
    table[j].lower = 0;
    if (table[j].upper < 0) return ReaderFailure(target_.context, L"a variable's upper bound is below 0");
  }
  std::vector<CellRange> free;
  if (!ListedRanges(L"wbfree", free)) return ReaderFailure(target_.context, L"names of free variables");
  for (const CellRange& r : free)
    for (int32_t i = 0; i < CellCount(r); ++i)
      if (VariableRecord* v = table.Find(CellAt(r, i))) v->lower = -kInfinity;
  return true;
}

// For =WB(A1:A3,"<=",5) the left side is a1:a3, the skipping loop stops at <, which alone decides
// the relation, and the search for the next comma steps over the rest of the operator to reach 5.
bool AdjustableReader::ParseConstraintCall(std::wstring_view formula, Constraint& out) const {
  out = Constraint{};
  out.number = std::numeric_limits<double>::quiet_NaN();
  const std::wstring text = LowerText(formula);
  size_t at = text.find(L"wb(");
  if (at == std::wstring::npos) return false;
  at += 3;
  size_t comma = text.find(L',', at);
  if (comma == std::wstring::npos) return false;
  const std::wstring first = text.substr(at, comma - at);
  const bool lhsValid = Reference(first, out.lhs);
  if (!lhsValid) out.lhs = CellRange{};
  at = comma;
  while (at < text.size() && (text[at] == L' ' || text[at] == L'"' || text[at] == L',')) ++at;
  if (at >= text.size()) return false;
  switch (text[at]) {
    case L'=': out.relation = kFunctionEqual; break;
    // A strict relation is held as the non-strict one, as engines hold it.
    case L'<': out.relation = kFunctionLessEqual; break;
    case L'>': out.relation = kFunctionGreaterEqual; break;
    default: return false;
  }
  comma = text.find(L',', at);
  if (comma == std::wstring::npos) return false;
  at = comma + 1;
  const size_t close = text.find(L')', at);
  const std::wstring third = text.substr(at, close == std::wstring::npos ? std::wstring::npos : close - at);
  // A left side that is not a reference is folded into one text: WB(A1+B1,"<=",C1) gives c1 -
  // (a1+b1), and the invalid lhs tells ReadConstraints to use that text.
  if (!lhsValid) {
    out.text = third + L" - (" + first + L")";
    return true;
  }
  if (Reference(third, out.rhs)) return true;
  out.rhs = CellRange{};
  out.number = ParseRealStrict(third);
  if (!std::isfinite(out.number)) out.text = third;
  return true;
}

bool AdjustableReader::ReadConstraints(int32_t& count) {
  std::vector<FoundFormula> found;
  if (!source_.FindFormulaCells(L"wb(", found)) return ReaderFailure(target_.context, L"WB: search failed");
  VariableTable& variables = *target_.variables;
  auto& functions = target_.functions->functions;
  for (const FoundFormula& f : found) {
    const std::wstring lower = LowerText(f.formula);
    if (lower.empty() || lower[0] != L'=' || lower.find(L"wb(") == std::wstring::npos) continue;
    Constraint c;
    if (!ParseConstraintCall(f.formula, c)) return ReaderFailure(target_.context, L"WB: malformed call " + f.formula);
    if (!IsValidRange(c.lhs)) {
      ProblemFunction p;
      p.kind = c.relation;
      p.rightText = c.text;
      functions.push_back(std::move(p));
      ++count;
      continue;
    }
    const int32_t n = CellCount(c.lhs);
    if (IsValidRange(c.rhs)) {
      const int32_t m = CellCount(c.rhs);
      // A single cell is paired with every cell of the other side: 1 against 3 gives three
      // functions, 2 against 3 fails.
      if (n != m && n != 1 && m != 1) return ReaderFailure(target_.context, L"WB: sides of different sizes " + f.formula);
      for (int32_t i = 0; i < std::max(n, m); ++i) {
        ProblemFunction p;
        p.kind = c.relation;
        p.cell = Single(CellAt(c.lhs, n == 1 ? 0 : i));
        p.rightRange = Single(CellAt(c.rhs, m == 1 ? 0 : i));
        functions.push_back(std::move(p));
      }
      count += std::max(n, m);
      continue;
    }
    // A constant limit becomes a bound only if the whole left side consists of variables; one
    // other cell makes all of them functions.
    bool allVariables = true;
    for (int32_t i = 0; i < n; ++i) allVariables = allVariables && variables.Find(CellAt(c.lhs, i)) != nullptr;
    for (int32_t i = 0; i < n; ++i) {
      const CellRef cell = CellAt(c.lhs, i);
      // WB(A1:A3,">=",2) on three variables sets their lower bounds to 2 and adds no function. An
      // equality stays a function.
      if (std::isfinite(c.number) && allVariables && c.relation != kFunctionEqual) {
        VariableRecord* v = variables.Find(cell);
        (c.relation == kFunctionLessEqual ? v->upper : v->lower) = c.number;
        continue;
      }
      ProblemFunction p;
      p.kind = c.relation;
      p.cell = Single(cell);
      if (std::isfinite(c.number)) p.rightConstant = c.number;
      else p.rightText = c.text;
      functions.push_back(std::move(p));
    }
    // Cells turned into bounds are counted too, so `count` can exceed the number of functions
    // added.
    count += n;
  }
  return true;
}

bool AdjustableReader::ReadObjective(int32_t& sense) {
  sense = 0;
  std::wstring text;
  // WBMIN is looked up first, so WBMAX matters only without it; with neither name the read
  // succeeds with sense 0 and no objective.
  if (source_.NameText(0, L"WBMIN", text)) sense = -1;
  else if (source_.NameText(0, L"WBMAX", text)) sense = 1;
  else return true;
  std::wstring_view t = text;
  while (!t.empty() && (t.front() == L' ' || t.front() == L'=')) t.remove_prefix(1);
  CellRange r;
  if (!Reference(t, r) || CellCount(r) != 1)
    return ReaderFailure(target_.context, sense < 0 ? L"WBMIN: not a single cell" : L"WBMAX: not a single cell");
  AddCellFunction(*target_.functions, CellRef{r.book, r.sheet, r.firstRow, r.firstColumn}, kFunctionObjective);
  return true;
}

bool AdjustableReader::Read(int32_t& sense, int32_t& constraints, int32_t& variables) {
  // Zeroed up front, so after a failure the counts show how far the read came.
  sense = constraints = variables = 0;
  return ReadVariables(variables) && ReadConstraints(constraints) && ReadObjective(sense);
}

}  // namespace interp
