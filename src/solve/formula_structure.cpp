// The formula-structure reader: each function cell's own R1C1 formula is parsed and its
// coefficients passed to the engine's sink; a shape it does not know makes the caller fall back.
#include "solve/formula_structure.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "solve/cell_transfer.h"
#include "solve/engine_callbacks.h"
#include "solve/grown_model.h"
#include "solve/model_reader.h"
#include "solve/progress.h"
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

// One function row in the making: a variable that the formula names more than once gets the sum of
// its terms, so that a sink that stores (rather than adds) still sees the whole coefficient. One
// instance serves every row of a pass: Clear forgets only the variables the last row named.
class RowTerms {
 public:
  explicit RowTerms(int32_t variables)
      : value_(static_cast<size_t>(std::max(variables, 0)), 0.0), seen_(value_.size(), 0) {}
  bool Add(int32_t variable, double coefficient) {
    if (variable < 0 || static_cast<size_t>(variable) >= value_.size()) return false;
    const size_t v = static_cast<size_t>(variable);
    if (!seen_[v]) {
      seen_[v] = 1;
      order_.push_back(variable);
    }
    value_[v] += coefficient;
    return true;
  }
  void Clear() {
    for (int32_t v : order_) {
      value_[static_cast<size_t>(v)] = 0;
      seen_[static_cast<size_t>(v)] = 0;
    }
    order_.clear();
  }
  // Passes the terms in order of first appearance; zeros only when asked.
  bool Pass(SolveContext& c, void* user, EngineCoefficientSink sink, intptr_t extra, int32_t row, bool zeros) const {
    for (int32_t v : order_) {
      const double value = value_[static_cast<size_t>(v)];
      if ((zeros || value != 0) && sink(&c, user, row, v, value, extra) == 0) return false;
    }
    return true;
  }

 private:
  std::vector<double> value_;
  std::vector<uint8_t> seen_;
  std::vector<int32_t> order_;
};

class CellReader {
 public:
  CellReader(SolveContext& c, IDSHEET sheet, int32_t row, int32_t column)
      : c_(c), sheet_(sheet), row_(row), column_(column) {}

  // The argument as a reference, or nullopt (a missing argument is an empty text).
  std::optional<RangeArg> Range(std::wstring_view text) const {
    text = Trim(text);
    while (text.size() >= 2 && text.front() == L'(' && text.back() == L')')
      text = Trim(text.substr(1, text.size() - 2));
    if (text.empty()) return std::nullopt;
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
    if (out.cells <= 0) return std::nullopt;
    return out;
  }

  // Every cell a variable cell: the variables' indexes in cell order.
  std::optional<std::vector<int32_t>> Variables(const RangeArg& r) const {
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(r.cells));
    for (const XLREF12& a : r.areas)
      if (!AppendVariablesOfArea(c_, r.sheet, a, out)) return std::nullopt;
    return out;
  }

  // Every cell a number (blank cells 0) and no variable cell; read one area at a time.
  std::optional<std::vector<double>> Constants(const RangeArg& r) const {
    for (const SheetAreas& s : c_.variables.sheets)
      if (s.sheet == r.sheet && AnyOverlap(r.areas, s.areas)) return std::nullopt;
    std::vector<double> out;
    out.reserve(static_cast<size_t>(r.cells));
    for (const XLREF12& a : r.areas) {
      XlValuePtr ref = NewXlRef(r.sheet, std::span<const XLREF12>(&a, 1));
      XlValuePtr type = NewXlInt(static_cast<int32_t>(xltypeMulti));
      ExcelAnswer value;
      if (!ref || !type || !value(xlCoerce, ref.get(), type.get())) return std::nullopt;
      if (value.type() == xltypeMulti) {
        const std::span<XLOPER12> items = XlElements(value.value());
        if (static_cast<int32_t>(items.size()) != AreaCells(a)) return std::nullopt;
        for (const XLOPER12& item : items) {
          const uint32_t t = XlBaseType(item);
          if (t == xltypeNum)
            out.push_back(item.val.num);
          else if (t == xltypeNil)
            out.push_back(0);
          else
            return std::nullopt;
        }
      } else if (AreaCells(a) == 1 && (value.type() == xltypeNum || value.type() == xltypeNil)) {
        out.push_back(value.type() == xltypeNum ? value.value().val.num : 0);
      } else {
        return std::nullopt;
      }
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

bool Missing(const ParsedCall& call, size_t k) {
  return k >= call.args.size() || Trim(call.args[k]).empty();
}

// Which results of a formula the rows take: instances `first` .. `first + rows - 1` of `count`
// (an array formula of `count` cells; 1 for a plain formula, which shows its first result).
struct Instances {
  int32_t first = 0;
  int32_t rows = 1;
  int32_t count = 1;
};

// Passes the rows of one parsed formula read at its own cell; false for a shape it does not know.
// `objective`: the objective row, whose QUADPRODUCT may carry a quadratic part (ordinal 45's).
// `terms`: the pass's buffer, cleared here.
bool PassFormula(SolveContext& c, const ParsedCall& call, const CellReader& reader, const Instances& in, int32_t outRow,
                 bool objective, RowTerms& terms, void* user, EngineCoefficientSink sink, intptr_t extra) {
  terms.Clear();
  auto sameEveryRow = [&](bool zeros) {
    for (int32_t k = 0; k < in.rows; ++k)
      if (!terms.Pass(c, user, sink, extra, outRow + k, zeros)) return false;
    return true;
  };
  // A variable range and a constant range in either order.
  auto pair = [&](const std::wstring& a, const std::wstring& b, std::vector<int32_t>& vars,
                  std::vector<double>& consts) {
    const auto ra = reader.Range(a), rb = reader.Range(b);
    if (!ra || !rb) return false;
    if (auto v = reader.Variables(*ra)) {
      if (auto k = reader.Constants(*rb)) {
        vars = std::move(*v);
        consts = std::move(*k);
        return true;
      }
    }
    if (auto v = reader.Variables(*rb)) {
      if (auto k = reader.Constants(*ra)) {
        vars = std::move(*v);
        consts = std::move(*k);
        return true;
      }
    }
    return false;
  };
  switch (call.id) {
    case 4: {  // SUM of variable ranges: each variable as often as it is named
      if (call.args.empty()) return false;
      for (const std::wstring& arg : call.args) {
        const auto range = reader.Range(arg);
        const auto vars = range ? reader.Variables(*range) : std::nullopt;
        if (!vars) return false;
        for (int32_t v : *vars)
          if (!terms.Add(v, 1)) return false;
      }
      return sameEveryRow(false);
    }
    case 228: {  // SUMPRODUCT(variables, constants) in either order, equal sizes
      std::vector<int32_t> vars;
      std::vector<double> consts;
      if (call.args.size() != 2 || !pair(call.args[0], call.args[1], vars, consts) || vars.size() != consts.size())
        return false;
      for (size_t i = 0; i < vars.size(); ++i)
        if (!terms.Add(vars[i], consts[i])) return false;
      return sameEveryRow(true);
    }
    case 1000: {  // DOTPRODUCT: the short range against consecutive slices of the long one
      std::vector<int32_t> vars;
      std::vector<double> consts;
      if (call.args.size() != 2 || !pair(call.args[0], call.args[1], vars, consts)) return false;
      const int64_t v = static_cast<int64_t>(vars.size()), k = static_cast<int64_t>(consts.size());
      const int64_t s = std::min(v, k);
      const int64_t t = v == k ? v * in.count : std::max(v, k);
      if (s <= 0 || t % s != 0 || t != s * in.count) return false;
      for (int32_t r = 0; r < in.rows; ++r) {
        terms.Clear();
        const int64_t from = static_cast<int64_t>(in.first + r) * s;
        for (int64_t i = from; i < from + s; ++i)
          if (!terms.Add(vars[static_cast<size_t>(i % v)], consts[static_cast<size_t>(i % k)])) return false;
        if (!terms.Pass(c, user, sink, extra, outRow + r, true)) return false;
      }
      return true;
    }
    case 1001: {  // QUADPRODUCT(x, c, Q): its linear part c'x
      if (call.args.empty() || call.args.size() > 3) return false;
      if (!Missing(call, 2) && !objective) return false;  // x'Qx in a constraint is not linear
      const auto x = reader.Range(call.args[0]);
      const auto vars = x ? reader.Variables(*x) : std::nullopt;
      if (!vars) return false;
      if (!Missing(call, 1)) {
        const auto range = reader.Range(call.args[1]);
        const auto consts = range ? reader.Constants(*range) : std::nullopt;
        if (!consts || consts->size() != vars->size()) return false;
        for (size_t i = 0; i < vars->size(); ++i)
          if (!terms.Add((*vars)[i], (*consts)[i])) return false;
      }
      return sameEveryRow(true);
    }
    case 165: {  // MMULT(matrix of m rows of n, a column of n variables): result k is matrix row k
      if (call.args.size() != 2) return false;
      const auto m = reader.Range(call.args[0]);
      const auto x = reader.Range(call.args[1]);
      if (!m || !x || m->areas.size() != 1 || x->areas.size() != 1) return false;
      const int32_t n = AreaColumns(m->areas[0]), rows = AreaRows(m->areas[0]);
      if (AreaColumns(x->areas[0]) != 1 || x->cells != n) return false;
      if (in.count > 1 && in.count != rows) return false;
      if (in.first + in.rows > rows) return false;
      const auto vars = reader.Variables(*x);
      const auto matrix = reader.Constants(*m);
      if (!vars || !matrix) return false;
      for (int32_t r = 0; r < in.rows; ++r) {
        terms.Clear();
        const int32_t k = in.first + r;
        for (int32_t j = 0; j < n; ++j)
          if (!terms.Add((*vars)[static_cast<size_t>(j)], (*matrix)[static_cast<size_t>(k * n + j)])) return false;
        if (!terms.Pass(c, user, sink, extra, outRow + r, true)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool Poll(SolveContext& c) {
  return HostProgress(&c, kProgressPoll, 0, 0) == 0;
}

// The rows of one function entry from its cells' formulas; `row` advances by the rows passed.
bool PassEntry(SolveContext& c, const ConstraintEntry& e, int32_t& row, RowTerms& terms, void* user,
               EngineCoefficientSink sink, intptr_t extra) {
  const bool objective = (e.flags & kEntryObjectiveRow) != 0;
  // One array formula entered over exactly the entry's cells: read once for all of them.
  ArrayPosition first;
  if (e.cells > 1 && GetArrayPosition(e.sheet, e.area.rwFirst, e.area.colFirst, first) && first.position == 0 &&
      SameAreas(std::span<const XLREF12>(&first.array, 1), std::span<const XLREF12>(&e.area, 1))) {
    const std::optional<ParsedCall> call = ParseCell(e.sheet, e.area.rwFirst, e.area.colFirst);
    const CellReader reader(c, e.sheet, e.area.rwFirst, e.area.colFirst);
    if (!call || !PassFormula(c, *call, reader, Instances{0, e.cells, e.cells}, row, objective, terms, user, sink, extra))
      return false;
    row += e.cells;
    return true;
  }
  // Otherwise every cell from its own formula, as the result of its own array formula it shows.
  for (int32_t k = 0; k < e.cells; ++k) {
    if (k > 0 && !Poll(c)) return false;
    int32_t r = 0, col = 0;
    if (!CellOfIndex(e.area, k, r, col)) return false;
    ArrayPosition where;
    const bool inArray = GetArrayPosition(e.sheet, r, col, where);
    if (inArray && where.position < 0) return false;
    // A cell of an array formula: its formula is the array's, read at the array's first cell.
    const int32_t atRow = inArray ? where.array.rwFirst : r, atColumn = inArray ? where.array.colFirst : col;
    const Instances in = inArray ? Instances{where.position, 1, AreaCells(where.array)} : Instances{};
    const std::optional<ParsedCall> call = ParseCell(e.sheet, atRow, atColumn);
    const CellReader reader(c, e.sheet, atRow, atColumn);
    if (!call || !PassFormula(c, *call, reader, in, row, objective, terms, user, sink, extra)) return false;
    ++row;
  }
  return true;
}

bool InterpreterModelBuilt(const SolveContext& c) {
  return c.interpreter && c.interpreter->Built();
}

bool IsFunctionRow(const ConstraintEntry& e) {
  return (e.flags & 0xFFF) && !(e.flags & kEntryBound) && !(e.flags & kEntryObjectiveRow);
}

// The objective written as QUADPRODUCT(x, c, Q) = c'x + x'Qx: c as row -1, Q's element i (row by
// row) at (variable of x[i / n], variable of x[i mod n]), unsymmetrised; the sink sees x'Qx with Q
// as written, so (Q + Q')/2 is the symmetric matrix of the same form. A variable named twice in x
// gets its terms summed, so every (row, column) pair is passed once.
bool PassQuadProduct(SolveContext& c, const ConstraintEntry& objective, void* user, EngineCoefficientSink sink,
                     intptr_t extra) {
  if (objective.cells != 1) return false;
  const int32_t row = objective.area.rwFirst, column = objective.area.colFirst;
  const std::optional<ParsedCall> call = ParseCell(objective.sheet, row, column);
  if (!call || call->id != 1001 || call->args.empty() || call->args.size() > 3) return false;
  const CellReader reader(c, objective.sheet, row, column);
  const auto x = reader.Range(call->args[0]);
  const auto vars = x ? reader.Variables(*x) : std::nullopt;
  if (!vars) return false;
  const size_t n = vars->size();
  std::vector<double> linear;
  std::vector<double> quadratic;
  if (!Missing(*call, 1)) {
    const auto range = reader.Range(call->args[1]);
    auto read = range ? reader.Constants(*range) : std::nullopt;
    if (!read || read->size() != n) return false;
    linear = std::move(*read);
  }
  if (!Missing(*call, 2)) {
    const auto range = reader.Range(call->args[2]);
    auto read = range ? reader.Constants(*range) : std::nullopt;
    if (!read || read->size() != n * n) return false;
    quadratic = std::move(*read);
  }
  const int32_t variables = GetVariableCount(c);
  RowTerms terms(variables);
  for (size_t i = 0; i < linear.size(); ++i)
    if (!terms.Add((*vars)[i], linear[i])) return false;
  if (!terms.Pass(c, user, sink, extra, -1, false)) return false;
  std::map<std::pair<int32_t, int32_t>, double> q;
  std::vector<std::pair<int32_t, int32_t>> order;
  for (size_t i = 0; i < quadratic.size(); ++i) {
    const std::pair<int32_t, int32_t> at{(*vars)[i / n], (*vars)[i % n]};
    auto [it, inserted] = q.emplace(at, 0.0);
    if (inserted) order.push_back(at);
    it->second += quadratic[i];
  }
  for (const auto& at : order) {
    const double value = q[at];
    if (value != 0 && sink(&c, user, at.first, at.second, value, extra) == 0) return false;
  }
  return true;
}

bool ReadsFormulas44(SolveContext& c) {
  if (!InterpreterModelBuilt(c)) return true;
  if (ModelGrew(c)) return false;  // rows the cells do not hold
  return HostGetIntInfo(&c, 23) == 0 && HostGetIntInfo(&c, 27) == 1;
}

}  // namespace

int32_t StructureFunctionId(std::wstring_view name) {
  for (const NamedId& f : kFunctions) {
    const std::wstring_view known = f.name;
    if (known.size() == name.size() && std::equal(name.begin(), name.end(), known.begin(), [](wchar_t a, wchar_t b) {
          return static_cast<wchar_t>(std::towupper(a)) == b;
        }))
      return f.id;
  }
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
  const std::wstring_view inner = formula.substr(k + 1, formula.size() - k - 2);
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    const wchar_t ch = inner[i];
    if (ch == L'\'') quoted = !quoted;
    if (quoted) continue;
    if (ch == L'(') ++depth;
    if (ch == L')' && --depth < 0) return std::nullopt;  // the call closed before the end
    if (depth == 0 && ch == L',') {
      call.args.emplace_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0 || quoted) return std::nullopt;
  if (!inner.empty()) call.args.emplace_back(inner.substr(start));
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
  const std::wstring bare = SplitBookSheet(full).sheet;
  const std::wstring upper = Upper(name);
  return upper == bare || upper == full;
}

int32_t CellFormulaStructure::LinearCoefficients(void* user, EngineCoefficientSink sink, intptr_t extra) {
  SolveContext& c = m_context;
  const bool interpreter = InterpreterModelBuilt(c);
  bool read = ReadsFormulas44(c) && sink && c.slack.mode == 0 && IsPlainStructure(c);
  for (const ConstraintEntry& e : c.functions.entries)
    if (e.flags & kEntryRhsOnVariables) read = false;
  if (read) {
    int32_t row = 0;
    bool ok = true;
    RowTerms terms(GetVariableCount(c));
    for (const ConstraintEntry& e : c.functions.entries) {
      if (!IsFunctionRow(e)) continue;
      if (!Poll(c) || !PassEntry(c, e, row, terms, user, sink, extra)) {
        ok = false;
        break;
      }
    }
    if (ok)
      for (const ConstraintEntry& e : c.functions.entries)
        if ((e.flags & kEntryObjectiveRow) && (!Poll(c) || !PassEntry(c, e, row, terms, user, sink, extra))) {
          ok = false;
          break;
        }
    if (ok && row == GetRowCount(c)) return 1;
    if (!interpreter) return 0;
    sink(&c, user, -1, -1, 0, extra);  // the engine forgets what was passed
  }
  if (!interpreter) return 0;
  return c.interpreter->JacobianFull(user, sink, extra) != 0 ? 1 : 0;
}

int32_t CellFormulaStructure::QuadraticObjective(void* user, EngineCoefficientSink sink, intptr_t extra) {
  SolveContext& c = m_context;
  const bool interpreter = InterpreterModelBuilt(c);
  const bool read = !(interpreter && HostGetIntInfo(&c, 27) == 0) && IsPlainStructure(c) && sink;
  const ConstraintEntry* objective = nullptr;
  for (const ConstraintEntry& e : c.functions.entries)
    if ((e.flags & kEntryObjective) && e.lhs) objective = &e;
  if (!read || !objective) return interpreter ? (c.interpreter->ObjectiveHessian(user, sink, extra) != 0 ? 1 : 0) : 0;
  if (PassQuadProduct(c, *objective, user, sink, extra)) return 1;
  if (!interpreter) return 0;
  sink(&c, user, -2, -2, 0, extra);  // the engine forgets what was passed
  return c.interpreter->ObjectiveHessian(user, sink, extra) != 0 ? 1 : 0;
}
