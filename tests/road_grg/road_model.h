// A smooth model for the whole-road tests: variables X1..Xn, an objective and constraint rows as
// formulas over them, and bounds; written onto the live stand-in workbook as the add-in stores a
// model (cells plus hidden solver_ names) and solved by Solve with the GRG engine.
//
// Layout on the sheet "Model": the variables in row 2 from column B, the objective in B4, row k
// of the constraints in B(5+k). Bounds become constraints on single variable cells, which the
// solve core reads as variable bounds.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "solve_support/solve_workbook.h"

namespace roadgrg {

inline constexpr double kNone = 1e30;

enum Relation : int { kLe = 1, kEq = 2, kGe = 3 };

struct RoadRow {
  std::wstring formula;  // "=X1+X2"
  int relation = kLe;
  double rhs = 0;
};

struct RoadModel {
  RoadModel() = default;
  RoadModel(std::string name, std::vector<double> start, std::wstring objective, bool maximise = false,
            std::vector<RoadRow> rows = {}, std::vector<double> lower = {}, std::vector<double> upper = {})
      : name(std::move(name)),
        start(std::move(start)),
        objective(std::move(objective)),
        maximise(maximise),
        rows(std::move(rows)),
        lower(std::move(lower)),
        upper(std::move(upper)) {}

  std::string name;
  std::vector<double> start;
  std::wstring objective;  // empty: no objective cell (solver_opt absent)
  bool maximise = false;
  std::vector<RoadRow> rows;
  std::vector<double> lower, upper;              // empty or ±kNone: no bound
  std::map<std::wstring, std::wstring> options;  // further hidden names: {L"solver_drv", L"2"}

  int n() const { return static_cast<int>(start.size()); }
};

// "X3" -> "$D$2" throughout a formula.
std::wstring CellsFor(const std::wstring& formula);
// The cell of variable j (0-based): "B2", "C2", ...
std::wstring VariableCell(int j);
std::wstring ConstraintCell(int k);  // k from 0: "B5", "B6", ...
inline const wchar_t* kObjectiveCell = L"B4";

// Writes the model (replacing any earlier one of the same fixture) and its options.
void Write(solvetest::SolveWorkbook& wb, const RoadModel& model);
// The variable cells' values.
std::vector<double> Point(solvetest::SolveWorkbook& wb, int n);
// Largest violation of a row or bound at the cells' current values (rows read from their cells).
double WorstViolation(solvetest::SolveWorkbook& wb, const RoadModel& model);

// Solve with action 0 through RunInExcel, as every caller of the add-in solves.
int Solve(solvetest::SolveWorkbook& wb);

}  // namespace roadgrg
