// Lays an MPS model out on a worksheet as a modeller would, with the optimisation model stored in
// the sheet's hidden solver_ names exactly as the add-in stores it, so that the add-in solves the
// workbook like any other. Used by the Netlib and MIPLIB benchmarks.
//
// Sheet "Model":
//   B1  the problem's name             B2  the objective: SUMPRODUCT(variables, costs) + constant
//   row 4  column names (from E)       row 5  the variable cells, E5 onwards (start: 0 within bounds)
//   row 6  lower bounds                row 7  upper bounds (finite ones only; blank is infinite)
//   row 8  objective coefficients      row 9  "int" over integer columns
//   rows 11 on: one per MPS row: A name, B = SUMPRODUCT(variables, coefficients of the row),
//   C lower and D upper side (finite ones only), E onwards its coefficients (zeros left blank).
// Constraints are written for runs of consecutive rows (or columns) of one kind, or one per row,
// each right side referring to the bound cells beside them; integer columns are `int` constraints.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engines/host/mps_reader.h"
#include "sheet/workbook.h"

namespace mpsbench {

struct LayoutOptions {
  // The objective's constant from the RHS entry of the objective row: GLPK's sign (the entry as
  // it stands) unless negated.
  bool negateObjectiveRhs = false;
  // Run limits written as the model's options (solver_itr, solver_tim, solver_nod, solver_mip);
  // 0 leaves an option unwritten, so that the add-in's default holds.
  double iterations = 0, seconds = 0, nodes = 0, integerSolutions = 0;
  // solver_tol: the relative integer gap at which branch and bound stops; negative: unwritten.
  double integerGap = -1;
  // One model constraint per row and per bounded column, as the add-in's dialog writes a model built
  // row by row (solver_lhs1, solver_rel1, solver_rhs1, ... one set per row), instead of one for each
  // run of consecutive rows of a kind.
  bool constraintPerRow = false;
  // Further options as hidden names, for instance {"solver_scl", 1}.
  std::vector<std::pair<std::string, double>> names;
};

struct LayoutSummary {
  int variables = 0, rows = 0, integers = 0, constraints = 0;
};

// Writes the model onto a new workbook of `app`; false with a message when the spreadsheet
// refuses a cell or a name.
bool LayOutModel(sheet::Application& app, const fakehost::MpsModel& model, const LayoutOptions& options,
                 sheet::Workbook*& book, LayoutSummary& summary, std::string& error);

}  // namespace mpsbench
