// Writing a smooth model onto the live stand-in workbook in the add-in's hidden names.
#include "road_grg/road_model.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <sstream>

#include "solve_support/cell_text.h"

namespace roadgrg {
namespace {

using solvesupport::Column;
using solvesupport::Number;

}  // namespace

// Column counts from 0 at A, so adding 1 to the 0-based j skips column A.
std::wstring VariableCell(int j) {
  return Column(j + 1) + L"2";
}
std::wstring ConstraintCell(int k) {
  return L"B" + std::to_wstring(5 + k);
}

// Copies the formula character by character and replaces each variable token. An X counts only
// when no letter or digit stands before it and a digit follows, so the X in EXP( is copied
// unchanged.
std::wstring CellsFor(const std::wstring& formula) {
  std::wstring out;
  for (size_t i = 0; i < formula.size();) {
    const bool start = formula[i] == L'X' && (i == 0 || !std::iswalnum(formula[i - 1])) && i + 1 < formula.size() &&
                       std::iswdigit(formula[i + 1]);
    if (!start) {
      out += formula[i++];
      continue;
    }
    // Takes all the digits at once, so X12 becomes $M$2 and not the cell of X1 followed by a 2.
    size_t j = i + 1;
    int index = 0;
    while (j < formula.size() && std::iswdigit(formula[j])) index = index * 10 + (formula[j++] - L'0');
    // The index in the formula counts from 1, so it goes to Column without the +1 that
    // VariableCell needs: X1 and j = 0 both mean B2.
    out += L"$" + Column(index) + L"$2";
    i = j;
  }
  return out;
}

void Write(solvetest::SolveWorkbook& wb, const RoadModel& m) {
  const int n = m.n();
  for (int j = 0; j < n; ++j) wb.Number(VariableCell(j).c_str(), m.start[static_cast<size_t>(j)]);
  if (!m.objective.empty()) wb.Formula(kObjectiveCell, CellsFor(m.objective).c_str());
  // Entry k of the three lists describes one constraint, so each push to one needs a push to the
  // other two.
  std::vector<std::wstring> lhs, rel, rhs;
  for (size_t k = 0; k < m.rows.size(); ++k) {
    const std::wstring cell = ConstraintCell(static_cast<int>(k));
    wb.Formula(cell.c_str(), CellsFor(m.rows[k].formula).c_str());
    lhs.push_back(L"=Model!$B$" + std::to_wstring(5 + k));
    rel.push_back(L"=" + std::to_wstring(m.rows[k].relation));
    rhs.push_back(L"=" + Number(m.rows[k].rhs));
  }
  auto bound = [&](const std::vector<double>& b, int relation) {
    for (int j = 0; j < static_cast<int>(b.size()); ++j) {
      // A missing bound adds no entry, which keeps the numbering below free of gaps.
      if (std::fabs(b[static_cast<size_t>(j)]) >= kNone) continue;
      lhs.push_back(L"=Model!$" + Column(j + 1) + L"$2");
      rel.push_back(L"=" + std::to_wstring(relation));
      rhs.push_back(L"=" + Number(b[static_cast<size_t>(j)]));
    }
  };
  bound(m.lower, kGe);
  bound(m.upper, kLe);
  wb.Name(L"solver_adj", L"=Model!$B$2:$" + Column(n) + L"$2");
  if (!m.objective.empty()) wb.Name(L"solver_opt", L"=Model!$B$4");
  wb.Name(L"solver_typ", m.maximise ? L"=1" : L"=2");
  wb.Name(L"solver_neg", L"=2");
  wb.Name(L"solver_eng", L"=1");
  // Rows come first, then lower bounds, then upper bounds. No rows with bounds {0, -1} and {1, 5}
  // give 4 constraints: B2 >= 0, C2 >= -1, B2 <= 1, C2 <= 5.
  wb.Name(L"solver_num", L"=" + std::to_wstring(lhs.size()));
  for (size_t k = 0; k < lhs.size(); ++k) {
    const std::wstring index = std::to_wstring(k + 1);
    wb.Name(L"solver_lhs" + index, lhs[k]);
    wb.Name(L"solver_rel" + index, rel[k]);
    wb.Name(L"solver_rhs" + index, rhs[k]);
  }
  // Written last, so that a model's option can replace a default set above, such as solver_eng.
  for (const auto& [name, value] : m.options) wb.Name(name, L"=" + value);
}

std::vector<double> Point(solvetest::SolveWorkbook& wb, int n) {
  std::vector<double> x;
  for (int j = 0; j < n; ++j) x.push_back(wb.Value(VariableCell(j).c_str()));
  return x;
}

// The result is absolute, not scaled by the right-hand side, and 0 when everything holds.
double WorstViolation(solvetest::SolveWorkbook& wb, const RoadModel& m) {
  double worst = 0;
  const std::vector<double> x = Point(wb, m.n());
  for (int j = 0; j < m.n(); ++j) {
    if (j < static_cast<int>(m.lower.size()) && m.lower[static_cast<size_t>(j)] > -kNone)
      worst = std::max(worst, m.lower[static_cast<size_t>(j)] - x[static_cast<size_t>(j)]);
    if (j < static_cast<int>(m.upper.size()) && m.upper[static_cast<size_t>(j)] < kNone)
      worst = std::max(worst, x[static_cast<size_t>(j)] - m.upper[static_cast<size_t>(j)]);
  }
  for (size_t k = 0; k < m.rows.size(); ++k) {
    const double v = wb.Value(ConstraintCell(static_cast<int>(k)).c_str()), r = m.rows[k].rhs;
    // An equality passes both tests, which together give |v - r|: v = 2.5 against r = 3 counts as
    // 0.5.
    if (m.rows[k].relation != kGe) worst = std::max(worst, v - r);
    if (m.rows[k].relation != kLe) worst = std::max(worst, r - v);
  }
  return worst;
}

int Solve(solvetest::SolveWorkbook& wb) {
  return wb.engine().RunInExcel(0);
}

}  // namespace roadgrg
