// The evaluation road through Excel recalculation.
#include "solve/evaluation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#include "modelformat/model_format.h"
#include "solve/cell_transfer.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/scenarios.h"
#include "solve/solve_context.h"

namespace {

// Compares bit patterns instead of using ==, so 0.0 and -0.0 count as different and a NaN matches
// a NaN with the same bits. A cell is therefore skipped only when it already holds exactly the
// same double.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The cells of one area whose values differ from those last written, each run of them along a row
// with one xlSet; an area whose cells all changed with one xlSet.
bool WriteChangedCells(IDSHEET sheet, const XLREF12& area, const double* values, const double* written) {
  const int32_t rows = AreaRows(area), columns = AreaColumns(area), cells = rows * columns;
  int32_t changed = 0;
  for (int32_t k = 0; k < cells; ++k) changed += SameBits(values[k], written[k]) ? 0 : 1;
  if (changed == 0) return true;
  // Success means that the write reports as many cells as the area holds; a smaller count is a
  // failure.
  if (changed == cells) return WriteAreaValues(sheet, std::span<const XLREF12>(&area, 1), values) == cells;
  for (int32_t r = 0; r < rows; ++r) {
    const double* row = values + static_cast<ptrdiff_t>(r) * columns;
    const double* before = written + static_cast<ptrdiff_t>(r) * columns;
    for (int32_t c = 0; c < columns;) {
      if (SameBits(row[c], before[c])) {
        ++c;
        continue;
      }
      // Extends the run to the next unchanged cell. In a row of five with columns 1, 2 and 4
      // changed, the runs are 1 to 2 and 4 to 4, so two writes.
      int32_t end = c + 1;
      while (end < columns && !SameBits(row[end], before[end])) ++end;
      // XLREF12 ends are inclusive, hence end - 1, while the count compared below is end - c.
      const XLREF12 run{area.rwFirst + r, area.rwFirst + r, area.colFirst + c, area.colFirst + end - 1};
      if (WriteAreaValues(sheet, std::span<const XLREF12>(&run, 1), row + c) != end - c) return false;
      c = end;
    }
  }
  return true;
}

// Takes the values in cell order: sheet by sheet, area by area, row by row. writtenCells keeps
// that same order, so one offset serves both arrays.
bool WriteCells(SolveContext& context, const double* cellValues) {
  std::vector<double>& written = context.writtenCells;
  // The remembered values are used only if they cover the present number of variable cells. After
  // a failure part way through, the flag stays false and the next call writes every cell.
  const bool known = context.writtenCellsKnown && written.size() == static_cast<size_t>(context.variables.cellCount);
  context.writtenCellsKnown = false;  // until every cell shows the new point
  int32_t offset = 0;
  for (const SheetAreas& s : context.variables.sheets) {
    const int32_t cells = CellCount(s.areas);
    if (known) {
      for (const XLREF12& area : s.areas) {
        if (!WriteChangedCells(s.sheet, area, cellValues + offset, written.data() + offset)) return false;
        offset += AreaCells(area);
      }
      continue;
    }
    if (WriteAreaValues(s.sheet, s.areas, cellValues + offset) != cells) return false;
    offset += cells;
  }
  written.assign(cellValues, cellValues + offset);
  context.writtenCellsKnown = offset == context.variables.cellCount;
  return true;
}

// The slack part of a point becomes the slack values; each slack moves its row; the objective row
// becomes the sum of the slacks.
void ApplySlacks(SolveContext& context, double* values) {
  SlackState& slack = context.slack;
  if (slack.mode == 0) return;
  double sum = 0;
  for (int32_t k = 0; k < slack.count; ++k) {
    // Rows are numbered from 1 and carry a sign: 3 adds the slack to values[2], -3 subtracts it
    // from values[2]. A 0 moves no row, but its slack still counts in the sum.
    const int32_t row = slack.rows[static_cast<size_t>(k)];
    const double v = slack.values[static_cast<size_t>(k)];
    if (row > 0) values[row - 1] += v;
    else if (row < 0) values[-row - 1] -= v;
    sum += v;
  }
  // The objective row follows the constraint rows; slack mode adds it when the model has none.
  values[GetRowCount(context) - (HasObjectiveRow(context) ? 1 : 0)] = sum;
}

// Rows of the selected entries; false when a cell is not a number or a right side cannot be read.
bool AppendRows(SolveContext& context, bool perScenario, double* values, int32_t& written) {
  // Rows are appended in table order at the running index `written`, which the caller carries from
  // one call to the next. The scratch buffers are not sized here and must already hold e.cells
  // values.
  for (const ConstraintEntry& e : context.functions.entries) {
    if (!(e.flags & 0xFFF) || (e.flags & (kEntryObjectiveRow | kEntryBound))) continue;
    const bool scenarioDependent = (e.flags & (kEntryLhsOnScenario | kEntryRhsOnScenario)) != 0;
    // In mode 2 the two kinds of pass split the entries: false takes those free of scenario data,
    // true those that use it. In other modes a false pass takes every selected row and a true pass
    // takes none.
    if (context.mode == 2 ? perScenario != scenarioDependent : perScenario) continue;
    double* lhs = context.lhsScratch.data();
    if (!LeftSideValues(context, e, lhs)) return false;
    // With variables on the right side, the row value is left minus right. Otherwise the row is
    // the plain left side and the right side is not read.
    if (e.flags & kEntryRhsOnVariables) {
      double* rhs = context.rhsScratch.data();
      if (!RightSideValues(context, e, rhs)) return false;
      for (int32_t k = 0; k < e.cells; ++k) lhs[k] -= rhs[k];
    }
    for (int32_t k = 0; k < e.cells; ++k) values[written++] = lhs[k];
  }
  return true;
}

// The objective o and the penalty p at the current cell values.
bool ObjectiveAndPenalty(SolveContext& context, double& objective, double& penalty) {
  objective = 0;
  penalty = 0;
  for (const ConstraintEntry& e : context.functions.entries) {
    if (!(e.flags & kEntryObjectiveRow)) continue;
    double* lhs = context.lhsScratch.data();
    if (!LeftSideValues(context, e, lhs)) return false;
    // Objectives are summed in minimising form: a minimised 5 and a maximised 3 give 2.
    // EvaluateRows flips the sign at the end when the model maximises.
    if (e.kind == kKindMinimise) objective += lhs[0];
    else if (e.kind == kKindMaximise) objective -= lhs[0];
    else if (e.kind >= 1 && e.kind <= 3) {
      double* rhs = context.rhsScratch.data();
      if (e.cells <= 0 || !RightSideValues(context, e, rhs)) return false;
      for (int32_t k = 0; k < e.cells; ++k) penalty += PenaltyTerm(e.kind, lhs[k], rhs[k]);
    }
  }
  return true;
}

}  // namespace

double PenaltyTerm(int32_t kind, double l, double r) {
  // Any kind other than 1 and 3 is treated as an equality, where l equal to r still yields 0
  // through the formula below.
  const bool broken = kind == 1 ? l > r : kind == 3 ? l < r : true;
  if (!broken) return 0;
  const double v = std::fabs(l - r);
  // Below 1e-6 the penalty is quadratic: a violation of 1e-7 costs 1e-7 * 0.1 * 0.05 = 5e-10,
  // whereas a violation of 2 costs 2.
  return v < 1e-6 ? v * (v / 1e-6) * 0.05 : v;
}

bool WriteVariables(SolveContext& context, const double* point) {
  const VariableArea& v = context.variables;
  const double* cells = point;
  if (!v.cellMap.empty()) {
    context.cellOrder.resize(static_cast<size_t>(v.cellCount));
    // cellMap gives the variable behind each cell position. With the map {0, 1, 0} the point {7,
    // 9} becomes the cells 7, 9, 7.
    for (int32_t p = 0; p < v.cellCount; ++p) context.cellOrder[static_cast<size_t>(p)] = point[v.cellMap[static_cast<size_t>(p)]];
    cells = context.cellOrder.data();
  }
  if (!WriteCells(context, cells)) {
    // EvaluateAt returns 0 for a refused write and for a failed evaluation alike; this flag tells
    // the two apart.
    context.cellWriteRefused = true;
    return false;
  }
  // The point holds the common variables first, then k values for each scenario. With 4 common
  // variables and k = 2, scenario 1 starts at index 6.
  const int32_t k = GetScenarioVariableCount(context);
  if (k > 0) {
    const int32_t common = GetCommonVariableCount(context);
    for (int32_t s = 0; s < ScenarioCount(context); ++s) WriteScenarioPart(context, s, common, k, point + common + s * k);
  }
  return true;
}

// Each common variable's cell, once per problem: a difference column writes one cell, and a walk
// over the area for each made a Jacobian cost the square of the variables.
void LocateVariableCells(SolveContext& context) {
  const int32_t common = GetCommonVariableCount(context);
  context.variableCells.assign(static_cast<size_t>(std::max(common, 0)), {});
  // Counts across all sheets and areas, so that a position is also the index into writtenCells,
  // which SetVariable relies on.
  int32_t position = 0;
  for (const SheetAreas& s : context.variables.sheets)
    for (const XLREF12& a : s.areas) {
      const int32_t cells = AreaCells(a);
      for (int32_t c = 0; c < cells; ++c, ++position) {
        const int32_t var =
            context.variables.cellMap.empty() ? position : context.variables.cellMap[static_cast<size_t>(position)];
        if (var < 0 || var >= common) continue;
        SolveContext::VariableCell& cell = context.variableCells[static_cast<size_t>(var)];
        // The first cell found for a variable is kept; later ones only mark it as repeated.
        if (cell.position >= 0) {
          cell.repeated = true;
          continue;
        }
        cell.sheet = s.sheet;
        cell.position = position;
        CellOfIndex(a, c, cell.row, cell.column);
      }
    }
}

bool SetVariable(SolveContext& context, int32_t index, double value) {
  const int32_t common = GetCommonVariableCount(context);
  const int32_t k = GetScenarioVariableCount(context);
  if (index < 0 || index >= GetVariableCount(context)) return false;
  if (index >= common) {
    // With 4 common variables and k = 2, index 7 gives s = 1 and j = 1: the second variable of the
    // second scenario.
    const int32_t s = (index - common) / k;
    const int32_t j = (index - common) % k;
    WriteScenarioPart(context, s, common + j, 1, &value);
    return true;
  }
  // The cells are located on first use. Only the count is compared, so a change of layout that
  // keeps the count needs variableCells refilled elsewhere.
  if (context.variableCells.size() != static_cast<size_t>(common)) LocateVariableCells(context);
  const SolveContext::VariableCell& cell = context.variableCells[static_cast<size_t>(index)];
  if (cell.position < 0) return false;
  const bool written = SetOneCell(cell.sheet, cell.row, cell.column, value);
  // A repeated cell's other positions would keep their old values.
  if (!written || cell.repeated)
    context.writtenCellsKnown = false;
  else if (context.writtenCellsKnown)
    context.writtenCells[static_cast<size_t>(cell.position)] = value;
  return written;
}

void ForgetWrittenCells(SolveContext& context) { context.writtenCellsKnown = false; }

bool GetInitialValues(SolveContext& context, double* point) {
  ForgetWrittenCells(context);  // blank cells may be set to 0
  const VariableArea& v = context.variables;
  std::vector<double> cells(static_cast<size_t>(v.cellCount));
  auto readAll = [&] {
    int32_t offset = 0;
    for (const SheetAreas& s : v.sheets) {
      const int32_t n = ReadValuesWithBlanks(s.sheet, s.areas, cells.data() + offset);
      if (n != CellCount(s.areas)) return false;
      offset += n;
    }
    return true;
  };
  // The cells are altered only if the first read fails; they are then made numeric and read once
  // more.
  if (!readAll()) {
    for (const SheetAreas& s : v.sheets)
      if (MakeCellsNumeric(s.sheet, s.areas) != CellCount(s.areas)) return false;
    if (!readAll()) return false;
  }
  // Back from cell order to variable order. If a variable has several cells, the value of the last
  // one stays.
  for (int32_t p = 0; p < v.cellCount; ++p)
    point[v.cellMap.empty() ? p : v.cellMap[static_cast<size_t>(p)]] = cells[static_cast<size_t>(p)];
  const int32_t k = GetScenarioVariableCount(context);
  if (k > 0) {
    const int32_t common = GetCommonVariableCount(context);
    for (int32_t s = 0; s < ScenarioCount(context); ++s) ReadScenarioPart(context, s, common, k, point + common + s * k);
  }
  return true;
}

bool EvaluateRows(SolveContext& context, double* values) {
  const ConstraintTable& t = context.functions;
  if (!Recalculate(context)) return false;
  int32_t written = 0;
  // Rows without scenario data come first, then those of each scenario in turn, and the objective
  // row last. With 2 common rows, 3 scenario rows and 2 scenarios the indexes are 0 to 1, 2 to 4,
  // 5 to 7, and 8.
  if (!AppendRows(context, false, values, written)) return false;
  double row = 0;
  if (context.mode == 2 && t.scenarioCount > 0) {
    double w = 0, s1 = 0, s2 = 0, p = 0;
    for (int32_t i = 0; i < t.scenarioCount; ++i) {
      if (!ApplyScenario(context, i) || !Recalculate(context)) return false;
      if (!AppendRows(context, true, values, written)) return false;
      if (t.hasObjectiveRow) {
        // The weight option is indexed from 1 and defaults to 1.0.
        const double weight = GetOptionDoubleAt(kOptScenWeight, static_cast<uint32_t>(i + 1), 1.0);
        double o = 0, pen = 0;
        if (!ObjectiveAndPenalty(context, o, pen)) return false;
        w += weight;
        s1 += weight * o;
        s2 += weight * o * o;
        p += weight * pen;
      }
    }
    if (t.hasObjectiveRow) {
      // Written as a negation so that a NaN total is rejected along with zero and negative ones,
      // before the divisions.
      if (!(w > 0)) return false;
      const double mean = s1 / w;
      // Weights 1 and 3 with objectives 10 and 20 give w = 4, s1 = 70 and s2 = 1300: mean 17.5,
      // variance 325 - 306.25 = 18.75. Rounding can push equal objectives slightly below zero, so
      // the root is taken only of a positive variance.
      const double variance = s2 / w - mean * mean;
      const double deviation = variance > 0 ? std::sqrt(variance) : 0.0;
      const ModelCounters& c = context.counters;
      row = c.robustStd * deviation + c.robustExp * mean + c.robustPen * p / w;
    }
  } else if (t.hasObjectiveRow) {
    double o = 0, pen = 0;
    if (!ObjectiveAndPenalty(context, o, pen)) return false;
    // Without scenarios there is no deviation term, only the weighted penalty and objective.
    row = context.counters.robustPen * pen + context.counters.robustExp * o;
  }
  if (t.hasObjectiveRow) {
    if (context.counters.maximise) row = -row;
    values[written++] = row;
  }
  // A count that differs from the table fails the evaluation, though the values have already been
  // stored by then.
  return written == t.totalRows;
}

int32_t EvaluateAt(SolveContext& context, const double* point, double* values) {
  if (!WriteVariables(context, point) || !EvaluateRows(context, values)) return 0;
  // Slack variables have no cells: they are taken from the point and applied after the rows are
  // read, because ApplySlacks adjusts those rows and overwrites the objective row. In a model
  // without an objective row, that sum lands one element past the constraint rows, so values needs
  // room for it.
  if (context.slack.mode != 0) {
    for (int32_t k = 0; k < context.slack.count; ++k)
      context.slack.values[static_cast<size_t>(k)] = point[context.slack.first + k];
    ApplySlacks(context, values);
  }
  return 1;
}

// Evaluates relative to what the cells and slack values hold now, so variables not named keep
// their last values. The changes stay in place afterwards, and if the second index fails the first
// change has already been made.
int32_t EvaluateAfterTwo(SolveContext& context, double* values, int32_t i, double a, int32_t j, double b) {
  const bool slacks = context.slack.mode != 0;
  // Without slacks the limit is the variable count, so any higher index fails below.
  const int32_t first = slacks ? context.slack.first : GetVariableCount(context);
  for (auto [index, value] : {std::pair{i, a}, std::pair{j, b}}) {
    // A negative index means no change, which is how EvaluateAfterOne leaves out the second pair.
    if (index < 0) continue;
    if (index < first) {
      if (!SetVariable(context, index, value)) return 0;
    } else if (slacks && index - first < context.slack.count) {
      context.slack.values[static_cast<size_t>(index - first)] = value;
    } else {
      return 0;
    }
  }
  if (!EvaluateRows(context, values)) return 0;
  if (slacks) ApplySlacks(context, values);
  return 1;
}

int32_t EvaluateAfterOne(SolveContext& context, double* values, int32_t i, double a) {
  return EvaluateAfterTwo(context, values, i, a, -1, 0.0);
}

bool PollBreak() {
  ExcelAnswer answer;
  // A failed call counts as no break.
  if (!answer(xlAbort) || !answer.IsTrue()) return false;
  // xlAbort with FALSE clears the pending break; without it the next poll would report the same
  // key press again.
  XlValuePtr clear = NewXlBool(false);
  ExcelAnswer cleared;
  if (clear) cleared(xlAbort, clear.get());
  return true;
}
