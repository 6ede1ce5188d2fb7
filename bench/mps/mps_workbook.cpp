// The MPS model on a worksheet, with its hidden solver_ names (see mps_workbook.h for the layout).
#include "mps_workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "solve_support/cell_text.h"

namespace mpsbench {

namespace {

// LayOutModel writes the cells first and then the solver_ names that refer to them. Each write
// goes through Writer, which turns a refusal into the caller's error text and returns false, so
// the && chains and the ok flag skip what is left. ForRuns groups neighbouring rows or columns of
// a kind into ranges, and Writer numbers the constraints made from them, which is why solver_num
// can be written only after the last one. Row and column indices count from zero throughout.
constexpr double kInf = 1e30;
constexpr int kNameRow = 3, kVarRow = 4, kLowerRow = 5, kUpperRow = 6, kCostRow = 7, kIntRow = 8, kHeadRow = 9;
constexpr int kFirstRow = 10, kFirstCol = 4;                // E11 is the first coefficient, E5 the first variable
constexpr int kActivityCol = 1, kLowCol = 2, kHighCol = 3;  // B, C, D
// These codes are written into the solver_relK names as they stand, so they are part of the stored
// format and cannot be renumbered.
constexpr int kLe = 1, kEq = 2, kGe = 3, kInt = 4;

using solvesupport::Abs;
using solvesupport::Column;
const auto& Rel = solvesupport::Cell;
std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}
const auto& NumberText = solvesupport::Number;
// A bound of magnitude 1e30 or more counts as infinite, in either direction.
bool Finite(double v) {
  return std::fabs(v) < kInf;
}

// Holds references only, so the workbook, the sheet and the error string must outlive it. A later
// refusal would overwrite the message of an earlier one, so callers stop at the first.
class Writer {
 public:
  Writer(sheet::Workbook& book, sheet::Sheet& sheet, std::string& error) : book_(book), sheet_(sheet), error_(error) {}

  bool Value(int row, int col, const sheet::Value& v) {
    return Check(sheet_.SetValue(row, col, v), L"cell " + Rel(row, col));
  }
  bool Formula(int row, int col, const std::wstring& text) {
    return Check(sheet_.SetFormula(row, col, text), L"formula " + text + L" in " + Rel(row, col));
  }
  bool Name(const std::wstring& name, const std::wstring& refersTo) {
    return Check(book_.DefineName(name, refersTo, &sheet_, true), L"name " + name + L" = " + refersTo);
  }
  // One model constraint: solver_lhsK, solver_relK, solver_rhsK.
  bool Constraint(const std::wstring& lhs, int relation, const std::wstring& rhs) {
    // Numbering starts at 1, so the first constraint is solver_lhs1, solver_rel1, solver_rhs1. The
    // left side gets its sheet prefix here, but the right side comes complete, since it may be the
    // text "integer" and not a range.
    const std::wstring k = std::to_wstring(++count_);
    return Name(L"solver_lhs" + k, L"=Model!" + lhs) && Name(L"solver_rel" + k, L"=" + std::to_wstring(relation)) &&
           Name(L"solver_rhs" + k, L"=" + rhs);
  }
  int count() const { return count_; }

 private:
  bool Check(const sheet::EditResult& r, const std::wstring& what) {
    if (r) return true;
    const std::wstring text = L"the spreadsheet refused the " + what + L": " + r.reason;
    error_.assign(text.begin(), text.end());
    return false;
  }
  sheet::Workbook& book_;
  sheet::Sheet& sheet_;
  std::string& error_;
  int count_ = 0;
};

// Calls emit(first, last) for each maximal run of consecutive indices where `in` holds, or for
// each such index alone when `single`.
bool ForRuns(int count, const std::function<bool(int)>& in, const std::function<bool(int, int)>& emit,
             bool single) {
  // With `in` true for 0, 1, 2 and 4 out of 6, this emits (0, 2) and (4, 4), or four pairs of
  // equal indices when `single`. A false from emit ends the scan at once.
  for (int i = 0; i < count;) {
    if (!in(i)) {
      ++i;
      continue;
    }
    int last = i;
    while (!single && last + 1 < count && in(last + 1)) ++last;
    if (!emit(i, last)) return false;
    i = last + 1;
  }
  return true;
}

}  // namespace

bool LayOutModel(sheet::Application& app, const fakehost::MpsModel& m, const LayoutOptions& options,
                 sheet::Workbook*& book, LayoutSummary& summary, std::string& error) {
  const int n = static_cast<int>(m.columns.size()), rows = static_cast<int>(m.rowNames.size());
  // Without columns lastCol would fall to the left of kFirstCol and the ranges would be
  // meaningless. The test precedes AddWorkbook, so book is left untouched.
  if (n == 0) {
    error = "the model has no columns";
    return false;
  }
  const sheet::CalculationMode mode = app.calculation();
  // In automatic mode each cell written could set off a recalculation of the formulas already in
  // place.
  app.SetCalculation(sheet::CalculationMode::Manual);
  book = &app.AddWorkbook(m.name.empty() ? L"Model" : Wide(m.name), 1);
  sheet::Sheet& sheet = book->sheet(0);
  sheet.Rename(L"Model");
  Writer w(*book, sheet, error);
  const int lastCol = kFirstCol + n - 1;
  const std::wstring vars = Abs(kVarRow, kFirstCol) + L":" + Abs(kVarRow, lastCol);
  auto text = [&](int r, int c, const std::string& s) { return w.Value(r, c, sheet::Value::Str(Wide(s))); };
  auto number = [&](int r, int c, double v) { return w.Value(r, c, sheet::Value::Num(v)); };

  const double c0 = options.negateObjectiveRhs ? -m.objectiveRhs : m.objectiveRhs;
  std::wstring objective =
      L"=SUMPRODUCT(" + vars + L"," + Abs(kCostRow, kFirstCol) + L":" + Abs(kCostRow, lastCol) + L")";
  // A negative number brings its own minus sign, so only a positive constant needs a plus: 2.5
  // appends +2.5 and -2.5 appends -2.5.
  if (c0 != 0) objective += (c0 > 0 ? L"+" : L"") + NumberText(c0);
  bool ok = text(0, 0, "Problem") && text(0, 1, m.name) && text(1, 0, "Objective") && w.Formula(1, 1, objective) &&
            text(kNameRow, 0, "Column") && text(kVarRow, 0, "Value") && text(kLowerRow, 0, "Lower") &&
            text(kUpperRow, 0, "Upper") && text(kCostRow, 0, "Cost") && text(kIntRow, 0, "Integer") &&
            text(kHeadRow, 0, "Row") && text(kHeadRow, kActivityCol, "Activity") && text(kHeadRow, kLowCol, "Lower") &&
            text(kHeadRow, kHighCol, "Upper");
  bool anyFreeBelow = false;
  for (int j = 0; ok && j < n; ++j) {
    const int col = kFirstCol + j;
    const double lo = m.lower[j], hi = m.upper[j];
    // One column without a finite lower bound is enough, even if it has an upper bound, because
    // solver_neg applies to the variables as a whole.
    anyFreeBelow = anyFreeBelow || !Finite(lo);
    // The start value is 0 moved into the bounds: 2 to 5 starts at 2, -7 to -3 at -3, and a free
    // column at 0.
    ok = text(kNameRow, col, m.columnNames[j]) &&
         number(kVarRow, col, std::min(std::max(0.0, Finite(lo) ? lo : -kInf), Finite(hi) ? hi : kInf)) &&
         (!Finite(lo) || number(kLowerRow, col, lo)) && (!Finite(hi) || number(kUpperRow, col, hi)) &&
         (m.cost[j] == 0 || number(kCostRow, col, m.cost[j])) && (!m.integer[j] || text(kIntRow, col, "int"));
    // Adding to what the cell already holds sums entries repeated for one row: 2 and then 3 leave
    // 5.
    for (auto [i, v] : m.columns[j])
      if (ok && v != 0) ok = number(kFirstRow + i, col, sheet.GetValue(kFirstRow + i, col).number() + v);
  }
  for (int i = 0; ok && i < rows; ++i) {
    const int r = kFirstRow + i;
    // A side left blank here must never be a right side below, where it would read as zero; the
    // constraint predicates therefore use the same Finite test.
    ok =
        text(r, 0, m.rowNames[i]) &&
        w.Formula(r, kActivityCol, L"=SUMPRODUCT(" + vars + L"," + Rel(r, kFirstCol) + L":" + Rel(r, lastCol) + L")") &&
        (!Finite(m.rowLower[i]) || number(r, kLowCol, m.rowLower[i])) &&
        (!Finite(m.rowUpper[i]) || number(r, kHighCol, m.rowUpper[i]));
  }
  if (!ok) return false;

  // The model. Without a free column, variables are assumed non-negative and only other finite
  // lower bounds are written; else every finite lower bound is.
  const bool assumeNonNegative = !anyFreeBelow;
  // $B$2 is cell (1, 1), where the objective formula went, so the two have to move together.
  ok = w.Name(L"solver_opt", L"=Model!$B$2") && w.Name(L"solver_typ", L"=2") && w.Name(L"solver_val", L"=0") &&
       w.Name(L"solver_adj", L"=Model!" + vars) && w.Name(L"solver_eng", L"=2") && w.Name(L"solver_lin", L"=1") &&
       w.Name(L"solver_neg", assumeNonNegative ? L"=1" : L"=2") && w.Name(L"solver_ver", L"=7");
  // Takes model row indices, both inclusive: rows 0 to 2 of kActivityCol are B11 to B13.
  auto rowRange = [&](int first, int last, int col) {
    return Abs(kFirstRow + first, col) + L":" + Abs(kFirstRow + last, col);
  };
  auto colRange = [&](int row, int first, int last) {
    return Abs(row, kFirstCol + first) + L":" + Abs(row, kFirstCol + last);
  };
  // Testing one side for finiteness is enough, as equality carries it to the other. The comparison
  // is exact, so sides that differ slightly give two inequalities.
  auto fixedRow = [&](int i) { return Finite(m.rowLower[i]) && m.rowLower[i] == m.rowUpper[i]; };
  auto fixedCol = [&](int j) { return Finite(m.lower[j]) && m.lower[j] == m.upper[j]; };
  auto modelRhs = [](const std::wstring& range) { return L"Model!" + range; };
  const auto runs = [single = options.constraintPerRow](int count, const std::function<bool(int)>& in,
                                                          const std::function<bool(int, int)>& emit) {
    return ForRuns(count, in, emit, single);
  };
  // This order fixes the constraint numbers: row equalities, lower sides and upper sides, then the
  // same for columns, then integers. A row with sides 2 and 8 appears under both >= and <=, while
  // a fixed row gives a single equality.
  ok = ok &&
       runs(rows, fixedRow,
               [&](int a, int b) {
                 return w.Constraint(rowRange(a, b, kActivityCol), kEq, modelRhs(rowRange(a, b, kLowCol)));
               }) &&
       runs(
           rows, [&](int i) { return !fixedRow(i) && Finite(m.rowLower[i]); },
           [&](int a, int b) {
             return w.Constraint(rowRange(a, b, kActivityCol), kGe, modelRhs(rowRange(a, b, kLowCol)));
           }) &&
       runs(
           rows, [&](int i) { return !fixedRow(i) && Finite(m.rowUpper[i]); },
           [&](int a, int b) {
             return w.Constraint(rowRange(a, b, kActivityCol), kLe, modelRhs(rowRange(a, b, kHighCol)));
           }) &&
       runs(n, fixedCol,
               [&](int a, int b) {
                 return w.Constraint(colRange(kVarRow, a, b), kEq, modelRhs(colRange(kLowerRow, a, b)));
               }) &&
       runs(
           n, [&](int j) { return !fixedCol(j) && Finite(m.lower[j]) && !(assumeNonNegative && m.lower[j] == 0); },
           [&](int a, int b) {
             // With lower bounds 0, 2 and 0 and no free column, only the 2 is written. Add a free
             // column and all three are, since solver_neg no longer implies the zeros.
             return w.Constraint(colRange(kVarRow, a, b), kGe, modelRhs(colRange(kLowerRow, a, b)));
           }) &&
       runs(
           n, [&](int j) { return !fixedCol(j) && Finite(m.upper[j]); },
           [&](int a, int b) {
             return w.Constraint(colRange(kVarRow, a, b), kLe, modelRhs(colRange(kUpperRow, a, b)));
           }) &&
       runs(
           n, [&](int j) { return static_cast<bool>(m.integer[j]); },
           [&](int a, int b) { return w.Constraint(colRange(kVarRow, a, b), kInt, L"\"integer\""); });
  ok = ok && w.Name(L"solver_num", L"=" + std::to_wstring(w.count()));
  const std::pair<const wchar_t*, double> limits[] = {{L"solver_itr", options.iterations},
                                                      {L"solver_tim", options.seconds},
                                                      {L"solver_nod", options.nodes},
                                                      {L"solver_mip", options.integerSolutions}};
  for (auto [name, value] : limits)
    if (ok && value > 0) ok = w.Name(name, L"=" + NumberText(value));
  // A gap of 0 is a real setting, unlike a limit of 0 above, so only a negative value means
  // unwritten.
  if (ok && options.integerGap >= 0) ok = w.Name(L"solver_tol", L"=" + NumberText(options.integerGap));
  for (const auto& [name, value] : options.names)
    if (ok) ok = w.Name(Wide(name), L"=" + NumberText(value));
  if (!ok) return false;
  // The formulas were entered under manual calculation, so an explicit pass is needed to bring
  // their values up to date.
  app.SetCalculation(mode);
  app.Calculate();
  // The constraint count is of ranges, not rows: three adjacent equality rows count once unless
  // constraintPerRow is set.
  summary = {n, rows, m.IntegerCount(), w.count()};
  return true;
}

}  // namespace mpsbench
