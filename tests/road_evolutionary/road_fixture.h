// The evolutionary engine's whole-road tests: a model written in hidden names on the live
// stand-in workbook and solved through RunInExcel with the real engines. Time runs on the
// stand-in's driven clock, advanced by a volatile worksheet function on every recalculation, so
// that the time without improvement is counted in recalculations and a seeded run is repeatable.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "solve_support/clock_step.h"
#include "solve_support/solve_workbook.h"

namespace evoroad {

// The engine's options as the hidden names hold them.
struct RoadOptions {
  int seed = 11;          // solver_rsd
  int localSearch = 1;    // solver_loc: 1 randomized, 2 pattern, 3 gradient, 4 automatic
  int noImprovement = 1;  // solver_mni, seconds on the driven clock
  int millisecondsPerRecalc = 1;
  int requireBounds = 1;      // solver_rbv
  int fixNonSmooth = 0;       // solver_fns: 1 lets local searches move non-smooth variables
  int population = 0;         // solver_ssz
  int scaling = 0;            // solver_scl
  double convergence = 1e-5;  // solver_cvg
  int iterations = 100000000, seconds = 100000000, subproblems = 100000000, solutions = 100000000;
};

class EvoRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // solver_adj (and solver_adj1, ... for more blocks) and the objective cell, 1 max, 2 min.
  void Variables(const std::vector<std::wstring>& blocks);
  void Objective(const std::wstring& cell, int sense);
  // Appends constraint k (1, 2, ...): relation 1 <=, 2 =, 3 >=, 4 integer, 5 binary, 6 alldifferent.
  void Constraint(const std::wstring& lhs, int relation, const std::wstring& rhs);
  void Apply(const RoadOptions& options);
  // Starts the constraint list afresh (a test that writes several models in turn).
  void NewModel() { constraints_ = 0; }
  // Solve (action 0) through RunInExcel; the recalculations it made are counted.
  int Solve();
  // Records the values of the range at every recalculation of the next Solve: the points tried.
  void Trace(const std::wstring& range);
  const std::vector<std::vector<double>>& trace() const;

  double Value(const wchar_t* cell) { return wb.Value(cell); }
  std::wstring Cell(int column, int row) const;  // column 1 is A

  long recalcs = 0;  // recalculations of the last Solve
  int messageBoxes = 0;
  solvetest::SolveWorkbook wb;

 private:
  std::unique_ptr<solvetest::ClockStep> clock_;
  int constraints_ = 0;
};

// The sum of |y - a - b t| over the points, and its minimum over the lines through two points,
// which is the least-absolute-deviation optimum.
double AbsoluteDeviation(const std::vector<double>& t, const std::vector<double>& y, double a, double b);
double LeastAbsoluteDeviation(const std::vector<double>& t, const std::vector<double>& y);

}  // namespace evoroad
