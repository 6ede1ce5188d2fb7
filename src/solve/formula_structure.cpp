// The formula-structure reader: each function cell's own R1C1 formula is parsed and its
// coefficients passed to the engine's sink; a shape it does not know makes the caller fall back.
#include "solve/formula_structure.h"

#include <algorithm>
#include <cwctype>

#include "solve/cell_transfer.h"
#include "solve/engine_callbacks.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"

namespace {

struct NamedId {
  const wchar_t* name;
  int32_t id;
};
constexpr NamedId kFunctions[] = {
    {L"SUM", 4}, {L"MMULT", 165}, {L"SUMPRODUCT", 228}, {L"DOTPRODUCT", 1000}, {L"QUADPRODUCT", 1001}};

std::wstring Upper(std::wstring_view s) {
  std::wstring out;
  for (wchar_t c : s) out += static_cast<wchar_t>(std::towupper(c));
  return out;
}

std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && s.front() == L' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == L' ') s.remove_suffix(1);
  return s;
}

// One R1C1 row or column part after its letter: "[n]", "[-n]", "n" or nothing.
bool ReadPart(std::wstring_view& s, int32_t base, int32_t& out) {
  if (!s.empty() && s.front() == L'[') {
    size_t close = s.find(L']');
    if (close == std::wstring_view::npos || close < 2) return false;
    std::wstring_view n = s.substr(1, close - 1);
    bool negative = false;
    if (n.front() == L'-' || n.front() == L'+') {
      negative = n.front() == L'-';
      n.remove_prefix(1);
    }
    if (n.empty() || n.size() > 7 || !std::all_of(n.begin(), n.end(), [](wchar_t c) { return std::iswdigit(c); }))
      return false;
    const int32_t v = std::stoi(std::wstring(n));
    out = base + (negative ? -v : v);
    s.remove_prefix(close + 1);
    return true;
  }
  size_t k = 0;
  while (k < s.size() && k < 8 && std::iswdigit(s[k])) ++k;
  if (k == 0) {
    out = base;
    return true;
  }
  out = std::stoi(std::wstring(s.substr(0, k))) - 1;
  s.remove_prefix(k);
  return true;
}

bool ReadCell(std::wstring_view& s, int32_t row, int32_t column, int32_t& r, int32_t& c) {
  if (s.empty() || std::towupper(s.front()) != L'R') return false;
  s.remove_prefix(1);
  if (!ReadPart(s, row, r)) return false;
  if (s.empty() || std::towupper(s.front()) != L'C') return false;
  s.remove_prefix(1);
  return ReadPart(s, column, c) && r >= 0 && c >= 0 && r < 1048576 && c < 16384;
}

// A reference on one sheet: its areas in order.
struct RangeArg {
  IDSHEET sheet = 0;
  std::vector<XLREF12> areas;
  int32_t cells = 0;
};

std::vector<std::pair<int32_t, int32_t>> CellsOf(const RangeArg& r) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (const XLREF12& a : r.areas)
    for (int32_t k = 0; k < AreaCells(a); ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(a, k, row, col);
      cells.emplace_back(row, col);
    }
  return cells;
}

class RowPasser {
 public:
  RowPasser(SolveContext& c, void* user, EngineCoefficientSink sink, intptr_t extra)
      : c_(c), user_(user), sink_(sink), extra_(extra) {}
  bool Pass(int32_t row, int32_t column, double value) { return sink_(&c_, user_, row, column, value, extra_) != 0; }

 private:
  SolveContext& c_;
  void* user_;
  EngineCoefficientSink sink_;
  intptr_t extra_;
};

class CellReader {
 public:
  CellReader(SolveContext& c, IDSHEET sheet, int32_t row, int32_t column)
      : c_(c), sheet_(sheet), row_(row), column_(column) {}

  // The argument as a reference, or nullopt (a missing argument is an empty text).
  std::optional<RangeArg> Range(std::wstring_view text) const {
    text = Trim(text);
    while (text.size() >= 2 && text.front() == L'(' && text.back() == L')') text = Trim(text.substr(1, text.size() - 2));
    RangeArg out;
    out.sheet = sheet_;
    const size_t bang = text.rfind(L'!');
    if (bang != std::wstring_view::npos) {
      if (!QualifierNamesSheet(text.substr(0, bang), SheetNameOf(sheet_))) return std::nullopt;
      text.remove_prefix(bang + 1);
    }
    if (auto areas = ReadR1C1(text, row_, column_)) {
      out.areas = std::move(*areas);
    } else {
      // A sheet-level name.
      XlValuePtr name = NewXlText(L"!" + std::wstring(text));
      ExcelAnswer ref;
      if (!name || !ref(xlfEvaluate, name.get()) || ref.type() != xltypeRef) return std::nullopt;
      out.sheet = ref.value().val.mref.idSheet;
      for (const XLREF12& a : XlAreas(ref.value())) out.areas.push_back(a);
    }
    for (const XLREF12& a : out.areas) out.cells += AreaCells(a);
    return out;
  }

  // Every cell a variable cell: the variables' indexes in cell order.
  std::optional<std::vector<int32_t>> Variables(const RangeArg& r) const {
    std::vector<int32_t> out;
    for (auto [row, col] : CellsOf(r)) {
      const int32_t v = VariableOfCell(c_, r.sheet, row, col);
      if (v < 0) return std::nullopt;
      out.push_back(v);
    }
    return out;
  }

  // Every cell a number (blank cells 0) and no variable cell.
  std::optional<std::vector<double>> Constants(const RangeArg& r) const {
    std::vector<double> out;
    for (auto [row, col] : CellsOf(r)) {
      if (VariableOfCell(c_, r.sheet, row, col) >= 0) return std::nullopt;
      XLREF12 cell{row, row, col, col};
      XlValuePtr ref = NewXlRef(r.sheet, std::span<const XLREF12>(&cell, 1));
      ExcelAnswer value;
      if (!ref || !value(xlCoerce, ref.get())) return std::nullopt;
      if (value.type() == xltypeNum) out.push_back(value.value().val.num);
      else if (value.type() == xltypeNil) out.push_back(0);
      else return std::nullopt;
    }
    return out;
  }

 private:
  SolveContext& c_;
  IDSHEET sheet_;
  int32_t row_, column_;
};

std::optional<ParsedCall> ParseCell(IDSHEET sheet, int32_t row, int32_t column) {
  XLREF12 cell{row, row, column, column};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  ExcelAnswer formula;
  if (!ref || !formula(xlfGetFormula, ref.get()) || formula.type() != xltypeStr) return std::nullopt;
  return ParseCallFormula(XlText(formula.value()));
}

// The linear row of one function cell.
bool PassCell(SolveContext& c, RowPasser& passer, IDSHEET sheet, int32_t row, int32_t column, int32_t outRow) {
  const std::optional<ParsedCall> call = ParseCell(sheet, row, column);
  if (!call) return false;
  const CellReader reader(c, sheet, row, column);
  switch (call->id) {
    case 4: {  // SUM of variable ranges
      std::vector<int32_t> counts(static_cast<size_t>(GetVariableCount(c)));
      if (call->args.empty()) return false;
      for (const std::wstring& arg : call->args) {
        const auto range = reader.Range(arg);
        if (!range) return false;
        const auto vars = reader.Variables(*range);
        if (!vars) return false;
        for (int32_t v : *vars) ++counts[static_cast<size_t>(v)];
      }
      for (size_t v = 0; v < counts.size(); ++v)
        if (counts[v] != 0 && !passer.Pass(outRow, static_cast<int32_t>(v), counts[v])) return false;
      return true;
    }
    case 228:     // SUMPRODUCT(variables, constants) in either order
    case 1001: {  // QUADPRODUCT(variables, constants or missing) as a constraint: its linear part
      if (call->args.size() != 2 && !(call->id == 1001 && call->args.size() >= 1 && call->args.size() <= 2)) return false;
      const auto a = reader.Range(call->args[0]);
      if (!a) return false;
      if (call->id == 1001 && (call->args.size() == 1 || Trim(call->args[1]).empty())) {
        return reader.Variables(*a).has_value();
      }
      const auto b = reader.Range(call->args[1]);
      if (!b || a->cells != b->cells) return false;
      auto vars = reader.Variables(*a);
      auto consts = reader.Constants(*b);
      if ((!vars || !consts) && call->id == 228) {
        vars = reader.Variables(*b);
        consts = reader.Constants(*a);
      }
      if (!vars || !consts) return false;
      for (size_t i = 0; i < vars->size(); ++i)
        if (!passer.Pass(outRow, (*vars)[i], (*consts)[i])) return false;
      return true;
    }
    default:
      return false;
  }
}

// MMULT(matrix, variables) over a block: cell k of the block takes matrix row k.
bool PassMmultCell(SolveContext& c, RowPasser& passer, IDSHEET sheet, int32_t row, int32_t column, int32_t k,
                   int32_t outRow) {
  const std::optional<ParsedCall> call = ParseCell(sheet, row, column);
  if (!call || call->id != 165 || call->args.size() != 2) return false;
  const CellReader reader(c, sheet, row, column);
  const auto m = reader.Range(call->args[0]);
  const auto x = reader.Range(call->args[1]);
  if (!m || !x || m->areas.size() != 1 || x->cells == 0) return false;
  const auto vars = reader.Variables(*x);
  const auto matrix = reader.Constants(*m);
  if (!vars || !matrix) return false;
  const int32_t n = AreaColumns(m->areas[0]);
  if (n != x->cells || (k + 1) * n > m->cells) return false;
  for (int32_t j = 0; j < n; ++j)
    if (!passer.Pass(outRow, (*vars)[static_cast<size_t>(j)], (*matrix)[static_cast<size_t>(k * n + j)])) return false;
  return true;
}

bool PlainStructure(const SolveContext& c) { return c.mode != 2 && !c.scenarios.present && c.slack.mode == 0; }

bool IsFunctionRow(const ConstraintEntry& e) {
  return (e.flags & 0xFFF) && !(e.flags & kEntryBound) && !(e.flags & kEntryObjectiveRow);
}

bool PassEntry(SolveContext& c, RowPasser& passer, const ConstraintEntry& e, int32_t& row) {
  bool mmult = false;
  if (auto first = ParseCell(e.sheet, e.area.rwFirst, e.area.colFirst)) mmult = first->id == 165;
  for (int32_t k = 0; k < e.cells; ++k) {
    int32_t r = 0, col = 0;
    if (!CellOfIndex(e.area, k, r, col)) return false;
    const bool ok = mmult ? PassMmultCell(c, passer, e.sheet, r, col, k, row) : PassCell(c, passer, e.sheet, r, col, row);
    if (!ok) return false;
    ++row;
  }
  return true;
}

}  // namespace

int32_t StructureFunctionId(std::wstring_view name) {
  const std::wstring upper = Upper(name);
  for (const NamedId& f : kFunctions)
    if (upper == f.name) return f.id;
  return 0;
}

std::optional<ParsedCall> ParseCallFormula(std::wstring_view formula) {
  if (formula.empty() || formula.front() != L'=') return std::nullopt;
  formula.remove_prefix(1);
  size_t k = 0;
  if (formula.empty() || !std::iswalpha(formula[0])) return std::nullopt;
  while (k < formula.size() && (std::iswalnum(formula[k]) || formula[k] == L'.' || formula[k] == L'_')) ++k;
  if (k >= formula.size() || formula[k] != L'(' || formula.back() != L')') return std::nullopt;
  ParsedCall call;
  call.name = std::wstring(formula.substr(0, k));
  call.id = StructureFunctionId(call.name);
  std::wstring_view inner = formula.substr(k + 1, formula.size() - k - 2);
  int depth = 0;
  bool quoted = false;
  std::wstring current;
  for (wchar_t ch : inner) {
    if (ch == L'\'' ) quoted = !quoted;
    if (!quoted && ch == L'(') ++depth;
    if (!quoted && ch == L')' && --depth < 0) return std::nullopt;  // the call closed before the end
    if (!quoted && depth == 0 && ch == L',') {
      call.args.push_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  if (depth != 0 || quoted) return std::nullopt;
  if (!inner.empty()) call.args.push_back(current);
  return call;
}

std::optional<std::vector<XLREF12>> ReadR1C1(std::wstring_view text, int32_t row, int32_t column) {
  std::vector<XLREF12> areas;
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  while (true) {
    int32_t r1 = 0, c1 = 0;
    if (!ReadCell(text, row, column, r1, c1)) return std::nullopt;
    int32_t r2 = r1, c2 = c1;
    if (!text.empty() && text.front() == L':') {
      text.remove_prefix(1);
      if (!ReadCell(text, row, column, r2, c2)) return std::nullopt;
    }
    areas.push_back(XLREF12{std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2)});
    if (text.empty()) break;
    if (text.front() != L',') return std::nullopt;
    text.remove_prefix(1);
  }
  return areas;
}

bool QualifierNamesSheet(std::wstring_view qualifier, std::wstring_view fullSheetName) {
  qualifier = Trim(qualifier);
  std::wstring name;
  if (qualifier.size() >= 2 && qualifier.front() == L'\'' && qualifier.back() == L'\'') {
    qualifier = qualifier.substr(1, qualifier.size() - 2);
    for (size_t i = 0; i < qualifier.size(); ++i) {
      name += qualifier[i];
      if (qualifier[i] == L'\'' && i + 1 < qualifier.size() && qualifier[i + 1] == L'\'') ++i;
    }
  } else {
    name = qualifier;
  }
  if (name.empty()) return false;
  const std::wstring full = Upper(fullSheetName);
  const size_t close = full.find(L']');
  const std::wstring bare = close == std::wstring::npos ? full : full.substr(close + 1);
  const std::wstring upper = Upper(name);
  return upper == bare || upper == full;
}

int32_t CellFormulaStructure::LinearCoefficients(void* user, EngineCoefficientSink sink, intptr_t extra) {
  SolveContext& c = m_context;
  const bool interpreter = c.interpreter && c.interpreter->Built();
  if (interpreter || !sink || !PlainStructure(c) || !c.functionsRead) return 0;
  for (const ConstraintEntry& e : c.functions.entries)
    if (e.flags & kEntryRhsOnVariables) return 0;
  RowPasser passer(c, user, sink, extra);
  int32_t row = 0;
  for (const ConstraintEntry& e : c.functions.entries)
    if (IsFunctionRow(e) && !PassEntry(c, passer, e, row)) return 0;
  for (const ConstraintEntry& e : c.functions.entries)
    if ((e.flags & kEntryObjectiveRow) && !PassEntry(c, passer, e, row)) return 0;
  return row == GetRowCount(c) ? 1 : 0;
}

int32_t CellFormulaStructure::QuadraticObjective(void* user, EngineCoefficientSink sink, intptr_t extra) {
  SolveContext& c = m_context;
  const bool interpreter = c.interpreter && c.interpreter->Built();
  if (interpreter || !sink || !PlainStructure(c) || !c.functionsRead) return 0;
  const ConstraintEntry* objective = nullptr;
  for (const ConstraintEntry& e : c.functions.entries)
    if (e.flags & kEntryObjectiveRow) objective = &e;
  if (!objective || objective->cells != 1) return 0;
  const int32_t row = objective->area.rwFirst, column = objective->area.colFirst;
  const std::optional<ParsedCall> call = ParseCell(objective->sheet, row, column);
  if (!call || call->id != 1001 || call->args.empty() || call->args.size() > 3) return 0;
  const CellReader reader(c, objective->sheet, row, column);
  const auto x = reader.Range(call->args[0]);
  if (!x) return 0;
  const auto vars = reader.Variables(*x);
  if (!vars) return 0;
  const size_t n = vars->size();
  RowPasser passer(c, user, sink, extra);
  if (call->args.size() >= 2 && !Trim(call->args[1]).empty()) {
    const auto range = reader.Range(call->args[1]);
    const auto linear = range ? reader.Constants(*range) : std::nullopt;
    if (!linear || linear->size() != n) return 0;
    for (size_t i = 0; i < n; ++i)
      if ((*linear)[i] != 0 && !passer.Pass(-1, (*vars)[i], (*linear)[i])) return 0;
  }
  if (call->args.size() == 3 && !Trim(call->args[2]).empty()) {
    const auto range = reader.Range(call->args[2]);
    const auto q = range ? reader.Constants(*range) : std::nullopt;
    if (!q || q->size() != n * n) return 0;
    for (size_t i = 0; i < n * n; ++i)
      if ((*q)[i] != 0 && !passer.Pass((*vars)[i / n], (*vars)[i % n], (*q)[i])) return 0;
  }
  return 1;
}
