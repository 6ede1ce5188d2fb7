// The whole-road fixture of the evolutionary engine.
#include "road_evolutionary/road_fixture.h"

#include <cmath>
#include <cwchar>
#include <limits>

#include "win32/testing.h"

namespace evoroad {

// Builds a Solver model as hidden names in a workbook, solves it with the real engine and counts
// the recalculations. A test fills cells, calls Variables, Objective and Constraint, then Apply
// for the options, and finally Solve. The CLOCKSTEP formula in Z1 ties the driven clock to
// recalculation, so the clock object is made before the formula is written. Message boxes are
// answered with OK and counted, so none can block a run.
void EvoRoad::SetUp() {
  clock_ = std::make_unique<solvetest::ClockStep>(wb, 1000);
  win32::SetMessageBoxHook([this](const win32::MessageBoxRequest&) {
    ++messageBoxes;
    return IDOK;
  });
  ASSERT_TRUE(wb.engine().Loaded()) << win32::LastLoadError();
  wb.engine().SetPauseAnswer(-1);
  wb.Formula(L"Z1", L"=CLOCKSTEP()");
}

void EvoRoad::TearDown() {
  // The hook captures this fixture, so it must be gone before the fixture is destroyed.
  win32::SetMessageBoxHook(nullptr);
  clock_.reset();
}

std::wstring EvoRoad::Cell(int column, int row) const {
  std::wstring name;
  // Letters are base 26 without a zero digit, hence the c - 1. Column 28 gives B, then (28 - 1) /
  // 26 = 1 gives A, making "AB".
  for (int c = column; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<wchar_t>(L'A' + (c - 1) % 26));
  return name + std::to_wstring(row);
}

void EvoRoad::Variables(const std::vector<std::wstring>& blocks) {
  for (size_t k = 0; k < blocks.size(); ++k)
    wb.Name(k == 0 ? std::wstring(L"solver_adj") : L"solver_adj" + std::to_wstring(k), L"=Model!" + blocks[k]);
}

void EvoRoad::Objective(const std::wstring& cell, int sense) {
  wb.Name(L"solver_opt", L"=Model!" + cell);
  wb.Name(L"solver_typ", L"=" + std::to_wstring(sense));
}

void EvoRoad::Constraint(const std::wstring& lhs, int relation, const std::wstring& rhs) {
  const std::wstring k = std::to_wstring(++constraints_);
  wb.Name(L"solver_lhs" + k, L"=Model!" + lhs);
  wb.Name(L"solver_rel" + k, L"=" + std::to_wstring(relation));
  wb.Name(L"solver_rhs" + k, rhs);
  // Rewritten on each call so the count matches the constraints so far. After NewModel numbering
  // restarts at 1 and overwrites the earlier names.
  wb.Name(L"solver_num", L"=" + std::to_wstring(constraints_));
}

void EvoRoad::Apply(const RoadOptions& o) {
  auto number = [&](const wchar_t* name, double v) {
    wchar_t text[64];
    // Seventeen significant digits carry a double through text unchanged.
    std::swprintf(text, 64, L"=%.17g", v);
    wb.Name(name, text);
  };
  // Constraint writes the count only when called, so a model without constraints needs an explicit
  // 0, which also replaces the count of an earlier model.
  if (constraints_ == 0) number(L"solver_num", 0);
  number(L"solver_eng", 3);
  number(L"solver_neg", 2);
  number(L"solver_rsd", o.seed);
  number(L"solver_loc", o.localSearch);
  number(L"solver_mni", o.noImprovement);
  number(L"solver_rbv", o.requireBounds);
  number(L"solver_fns", o.fixNonSmooth);
  number(L"solver_ssz", o.population);
  number(L"solver_scl", o.scaling);
  number(L"solver_cvg", o.convergence);
  number(L"solver_itr", o.iterations);
  number(L"solver_tim", o.seconds);
  number(L"solver_nod", o.subproblems);
  number(L"solver_mip", o.solutions);
  clock_->SetStep(o.millisecondsPerRecalc);
}

void EvoRoad::Trace(const std::wstring& range) {
  // Replaces the plain formula from SetUp in the same cell, so there is still one clock step
  // formula.
  wb.Formula(L"Z1", (L"=CLOCKSTEP(" + range + L")").c_str());
}

const std::vector<std::vector<double>>& EvoRoad::trace() const {
  return clock_->Trace();
}

int EvoRoad::Solve() {
  // Drops the recalculations made while the model was being written.
  clock_->Reset();
  const int result = wb.engine().RunInExcel(0);
  recalcs = clock_->Recalcs();
  return result;
}

double AbsoluteDeviation(const std::vector<double>& t, const std::vector<double>& y, double a, double b) {
  double sum = 0;
  for (size_t k = 0; k < t.size(); ++k) sum += std::fabs(y[k] - a - b * t[k]);
  return sum;
}

double LeastAbsoluteDeviation(const std::vector<double>& t, const std::vector<double>& y) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < t.size(); ++i)
    for (size_t j = i + 1; j < t.size(); ++j) {
      // Equal t values would divide by zero in the slope. If no pair differs in t, the result
      // stays infinite.
      if (t[i] == t[j]) continue;
      // Points (0, 1) and (2, 5) give b = 4 / 2 = 2 and a = 1.
      const double b = (y[j] - y[i]) / (t[j] - t[i]), a = y[i] - b * t[i];
      best = std::min(best, AbsoluteDeviation(t, y, a, b));
    }
  return best;
}

}  // namespace evoroad
