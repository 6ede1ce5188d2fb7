// The model reader of the solve core: hidden names -> variable area and constraint table, and the
// bounds, types and groups derived from them.
#include "solve/model_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "modelformat/model_format.h"
#include "solve/cell_faults.h"
#include "solve/cell_transfer.h"
#include "solve/circular_check.h"
#include "solve/hidden_options.h"
#include "solve/option_checks.h"
#include "solve/perturbation_test.h"
#include "solve/reference_geometry.h"
#include "solve/row_texts.h"
#include "solve/scenarios.h"
#include "solve/solve_context.h"

namespace {

using CellKey = std::tuple<IDSHEET, int32_t, int32_t>;

// The most variable cells the solve core reads. Every engine of the engine table takes at most
// 200 variables, but a model somewhat over that is still read, so that the begin-of-solve check
// and the size record can report it; a model far beyond it (a whole column, a whole sheet) is
// refused as too large (result 8) before anything is allocated per cell. The cell positions of
// overlapping blocks are bounded too, so that naming the same cells many times over cannot
// exhaust memory either.
constexpr int64_t kMaxModelVariables = 65536;
constexpr int64_t kMaxVariablePositions = int64_t(1) << 20;
constexpr int32_t kResultTooLarge = 8;

// Counted in 64 bits because a whole sheet of 1048576 rows by 16384 columns has 2^34 cells, which
// would overflow int32_t before the size limits could refuse it.
int64_t CellsOf(const XLREF12& a) {
  return (int64_t(a.rwLast) - a.rwFirst + 1) * (int64_t(a.colLast) - a.colFirst + 1);
}

// Walks the cells of a list of sheet areas in position order.
template <typename Fn>
void ForEachCell(const std::vector<SheetAreas>& sheets, Fn fn) {
  // Positions run over the sheets, then their areas, then row by row. VariableOfCell and
  // AppendVariablesOfArea compute positions by the same order, so a change here must be made there
  // too.
  int32_t position = 0;
  for (const SheetAreas& s : sheets)
    for (const XLREF12& a : s.areas)
      for (int32_t r = a.rwFirst; r <= a.rwLast; ++r)
        for (int32_t c = a.colFirst; c <= a.colLast; ++c) fn(position++, s.sheet, r, c);
}

// An empty map stands for the identity, where each position is its own variable number.
int32_t VariableAt(const VariableArea& v, int32_t position) {
  return v.cellMap.empty() ? position : v.cellMap[static_cast<size_t>(position)];
}

const SheetAreas* SheetOf(const VariableArea& v, IDSHEET sheet) {
  for (const SheetAreas& s : v.sheets)
    if (s.sheet == sheet) return &s;
  return nullptr;
}

// Drops what was read of the functions, which also puts the mode back to -1. The recorded model
// fault is left alone, so the message can still use it.
bool Fail(SolveContext& context) {
  FreeFunctions(context);
  return false;
}

// A failed read whose cause is one name: the name is kept for the message.
bool FailNaming(SolveContext& context, int32_t kind, int32_t code, uint32_t instance,
                const OptionRange* range = nullptr) {
  RecordNameFault(context, kind, code, instance, range);
  return Fail(context);
}

// A right side kept as formula text whose definition points at a sheet or workbook that is gone:
// it could never be computed, so the model is refused where it is read rather than at each use.
bool RightSideFormulaRefersNowhere(const XLOPER12& rhs) {
  if (XlBaseType(rhs) != xltypeStr) return false;
  XLOPER12 key = rhs;
  ExcelAnswer answer;
  // Only a #REF! answer refuses the text. Any other error may depend on the current cell values
  // and go away later, so it is no reason to refuse the model here.
  return answer(xlfEvaluate, &key) && answer.type() == xltypeErr && answer.value().val.err == xlerrRef;
}

bool OverlapsVariables(const SolveContext& context, IDSHEET sheet, std::span<const XLREF12> areas) {
  const SheetAreas* s = SheetOf(context.variables, sheet);
  return s && AnyOverlap(s->areas, areas);
}

// Compares only what is found on the target's own sheet. A dependence that runs through another
// sheet is not seen here, which is why ReadFunctions also runs the perturbation test.
bool PrecedentsOverlap(const XLOPER12& reference, const SheetAreas* target) {
  if (!target) return false;
  XlValuePtr found = SelectSpecial(reference, 9);
  if (!found || XlBaseType(*found) != xltypeRef || found->val.mref.idSheet != target->sheet) return false;
  return AnyOverlap(XlAreas(*found), target->areas);
}

}  // namespace

// Tells whether an entry takes up rows in the common block or, with perScenario, in the block
// repeated for each scenario. Bounds and objective rows take none. Outside mode 2 every row is
// common; in mode 2 an entry goes into exactly one of the two blocks, so counting and filling rows
// with this one test keeps them in step.
bool IsRowEntry(const ConstraintEntry& e, int32_t mode, bool perScenario) {
  if (!(e.flags & 0xFFF) || (e.flags & (kEntryObjectiveRow | kEntryBound))) return false;
  const bool scenarioDependent = (e.flags & (kEntryLhsOnScenario | kEntryRhsOnScenario)) != 0;
  if (mode != 2) return !perScenario;
  return perScenario == scenarioDependent;
}

// Works through the user's selection: it selects the reference, runs the command and reads back
// what became selected. Null means that nothing was found or a step failed, and callers cannot
// tell which.
XlValuePtr SelectSpecial(const XLOPER12& reference, int32_t type, int32_t valueTypes, int32_t levels) {
  bool previous = true;
  const bool echoSet = SetScreenUpdating(false, previous);
  XlValuePtr saved = GetSelection();
  XlValuePtr result;
  if (SelectReference(reference)) {
    XlValuePtr kind = NewXlNumber(type), values = NewXlNumber(valueTypes), depth = NewXlNumber(levels);
    ExcelAnswer answer;
    if (kind && values && depth && answer(xlcSelectSpecial, kind.get(), values.get(), depth.get()) &&
        answer.IsTrue())
      result = GetSelection();
  }
  // The old selection comes back before screen updating does, so that the detour is not drawn.
  if (saved) SelectReference(*saved);
  bool ignored = false;
  if (echoSet) SetScreenUpdating(previous, ignored);
  return result;
}

// False means the cell is not known to be in an array formula. True with position -1 means that it
// is, but the array's extent could not be found; out.array is then just the cell itself.
bool GetArrayPosition(IDSHEET sheet, int32_t row, int32_t column, ArrayPosition& out) {
  const XLREF12 cell{row, row, column, column};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  XlValuePtr which = NewXlNumber(49);  // GET.CELL 49: the cell is part of an array formula
  ExcelAnswer isArray;
  if (!ref || !which || !isArray(xlfGetCell, which.get(), ref.get()) || !isArray.IsTrue()) return false;
  out = ArrayPosition{cell, -1};
  XlValuePtr found = SelectSpecial(*ref, 6);
  if (!found || XlBaseType(*found) != xltypeRef || found->val.mref.idSheet != sheet) return true;
  const std::span<const XLREF12> areas = XlAreas(*found);
  if (areas.size() != 1) return true;
  const XLREF12& a = areas[0];
  if (row < a.rwFirst || row > a.rwLast || column < a.colFirst || column > a.colLast) return true;
  out.array = a;
  // The position counts row by row: in an array over B2:C4 the cell C3 is at 1 * 2 + 1 = 3.
  out.position = (row - a.rwFirst) * AreaColumns(a) + (column - a.colFirst);
  return true;
}

// An objective row that comes from a constraint relation (9 to 11) rather than from solver_opt
// makes the structure not plain, as does mode 2 or a table that has not been read.
bool IsPlainStructure(const SolveContext& context) {
  if (!context.functionsRead || context.mode < 0 || context.mode == 2) return false;
  for (const ConstraintEntry& e : context.functions.entries)
    if ((e.flags & kEntryObjectiveRow) && !(e.flags & kEntryObjective)) return false;
  return true;
}

// The scenarios go too, because their change map holds variable numbers that mean nothing without
// this variable area.
void FreeVariables(SolveContext& context) {
  context.variables = VariableArea{};
  context.variablesRead = false;
  context.cellOrder.clear();
  context.writtenCells.clear();
  context.writtenCellsKnown = false;
  context.variableCells.clear();
  FreeScenarios(context);
}

void FreeFunctions(SolveContext& context) {
  context.functions = ConstraintTable{};
  context.functionsRead = false;
  context.mode = -1;
  context.counters = ModelCounters{};
  context.lhsScratch.clear();
  context.rhsScratch.clear();
}

// Sheets keep the order of their first block, and a later block joins its sheet's list. Blocks on
// sheets S1, S2, S1 therefore number both S1 blocks before S2, so positions need not follow the
// order of the blocks. Overlaps are kept here and resolved by the cell map.
std::vector<SheetAreas> MergeBlocksBySheet(const std::vector<XlValuePtr>& blocks) {
  std::vector<SheetAreas> sheets;
  for (const XlValuePtr& block : blocks) {
    std::span<const XLREF12> areas = XlAreas(*block);
    const IDSHEET sheet = block->val.mref.idSheet;
    auto found = std::find_if(sheets.begin(), sheets.end(), [&](const SheetAreas& s) { return s.sheet == sheet; });
    if (found == sheets.end()) {
      sheets.push_back(SheetAreas{sheet, {}});
      found = sheets.end() - 1;
    }
    found->areas.insert(found->areas.end(), areas.begin(), areas.end());
  }
  return sheets;
}

// Numbers the distinct variable cells in walk order. Mode 1 and 2 also read the scenarios, and
// mode 2 then moves the variables that are change cells to the end. On failure the context holds
// no variables, but a recorded name fault or setupResult remains to explain it.
bool ReadVariables(SolveContext& context, int32_t mode) {
  FreeVariables(context);
  if (mode < 0 || mode > 2) return false;
  std::vector<XlValuePtr> blocks;
  if (uint32_t failed = 0; !ReadVariableBlocks(blocks, &failed)) {
    // A block whose name is defined but names no range of an open sheet (an empty intersection,
    // areas on two sheets, a name defined as itself, a table column that is not there) is named;
    // a missing solver_adj is no model at all.
    if (OptionNameDefined(kOptAdj, failed)) RecordNameFault(context, kModelFaultRange, kOptAdj, failed);
    return false;
  }
  VariableArea v;
  v.sheets = MergeBlocksBySheet(blocks);
  int64_t largestArea = 0;  // past the limit, the model has at least this many distinct cells
  int64_t positions = 0;
  for (const SheetAreas& s : v.sheets)
    for (const XLREF12& a : s.areas) {
      largestArea = std::max(largestArea, CellsOf(a));
      positions += CellsOf(a);
    }
  // One area holds no cell twice, so its size alone proves too many variables. The sum over all
  // areas may count cells repeatedly and is checked only against the larger position limit. Both
  // tests come before the map below, which allocates for each cell.
  if (largestArea > kMaxModelVariables || positions > kMaxVariablePositions) {
    context.setupResult = kResultTooLarge;
    // Many overlapping blocks leave the distinct count unknown; the message then stays general.
    if (largestArea > kMaxModelVariables) context.variableCellsOver = largestArea;
    return false;
  }
  std::map<CellKey, int32_t> numbers;
  bool identity = true;
  ForEachCell(v.sheets, [&](int32_t position, IDSHEET sheet, int32_t r, int32_t c) {
    // A cell seen before keeps its first number. A1:A3 with A2:A4 gives the positions 0 to 5 the
    // numbers 0, 1, 2, 1, 2, 3: six cells, four variables, and no identity from position 3 on.
    auto [it, inserted] = numbers.emplace(CellKey{sheet, r, c}, static_cast<int32_t>(numbers.size()));
    v.cellMap.push_back(it->second);
    if (it->second != position) identity = false;
    ++v.cellCount;
  });
  if (v.cellCount == 0) return false;
  // Areas that are each within the limit can still exceed it together; here the distinct count is
  // exact, so it can be reported.
  if (static_cast<int64_t>(numbers.size()) > kMaxModelVariables) {
    context.setupResult = kResultTooLarge;
    context.variableCellsOver = static_cast<int64_t>(numbers.size());
    return false;
  }
  v.variableCount = static_cast<int32_t>(numbers.size());
  // Without overlaps the map would only repeat the positions, so it is dropped and VariableAt
  // answers directly.
  if (identity) v.cellMap.clear();
  context.variables = std::move(v);
  context.variablesRead = true;
  // The variables are already in the context when the scenarios are read, so a failure has to take
  // them out again.
  if (mode >= 1 && !ReadScenarios(context)) {
    FreeVariables(context);
    return false;
  }
  if (mode == 2 && context.scenarios.present) {
    // Variables that are also change cells become per-scenario variables and move to the end.
    VariableArea& area = context.variables;
    ScenarioData& s = context.scenarios;
    std::vector<int32_t> sharedOrder;  // old variable numbers in walk order
    std::vector<bool> shared(static_cast<size_t>(area.variableCount), false);
    // For each change cell the variable it is, or -1 for a change cell that is no variable.
    s.changeMap.assign(static_cast<size_t>(s.changeCells), -1);
    std::vector<SheetAreas> change{s.change};
    ForEachCell(change, [&](int32_t position, IDSHEET sheet, int32_t r, int32_t c) {
      auto it = numbers.find(CellKey{sheet, r, c});
      if (it == numbers.end()) return;
      // A change cell listed twice must enter the order once, or the renumbering below would hand
      // out more numbers than there are variables.
      if (!shared[static_cast<size_t>(it->second)]) {
        shared[static_cast<size_t>(it->second)] = true;
        sharedOrder.push_back(it->second);
      }
      s.changeMap[static_cast<size_t>(position)] = it->second;
    });
    const int32_t k = static_cast<int32_t>(sharedOrder.size());
    // Common variables close up in their old order, then the shared ones follow in the order of
    // the change cells. With five variables of which 3 and then 1 are change cells, the old
    // numbers 0, 2, 4, 3, 1 become 0, 1, 2, 3, 4.
    std::vector<int32_t> renumber(static_cast<size_t>(area.variableCount));
    int32_t next = 0;
    for (int32_t old = 0; old < area.variableCount; ++old)
      if (!shared[static_cast<size_t>(old)]) renumber[static_cast<size_t>(old)] = next++;
    for (int32_t j = 0; j < k; ++j) renumber[static_cast<size_t>(sharedOrder[static_cast<size_t>(j)])] = next++;
    // A dropped identity map has to be written out first, because after the renumbering positions
    // and variable numbers differ.
    if (area.cellMap.empty())
      for (int32_t p = 0; p < area.cellCount; ++p) area.cellMap.push_back(p);
    for (int32_t& number : area.cellMap) number = renumber[static_cast<size_t>(number)];
    for (int32_t& number : s.changeMap)
      if (number >= 0) number = renumber[static_cast<size_t>(number)];
    // Set last: from here on the final k numbers count as per-scenario variables in the counts
    // below.
    area.perScenario = k;
  }
  return true;
}

int32_t GetScenarioVariableCount(const SolveContext& context) { return std::max(0, context.variables.perScenario); }
int32_t GetCommonVariableCount(const SolveContext& context) {
  return context.variables.variableCount - GetScenarioVariableCount(context);
}
// The engine's variable count, with the per-scenario variables repeated for each scenario. Five
// variable cells with two per scenario and ten scenarios give 3 + 10 * 2 = 23, while
// GetVariableCellCount stays 5. Arrays indexed by cell variable and by engine variable must not be
// mixed up.
int32_t GetVariableCount(const SolveContext& context) {
  const int32_t scenarios = context.variables.perScenario > 0 ? ScenarioCount(context) : 0;
  return GetCommonVariableCount(context) + scenarios * GetScenarioVariableCount(context);
}
int32_t GetVariableCellCount(const SolveContext& context) { return context.variables.variableCount; }
int32_t GetRowCount(const SolveContext& context) { return context.functions.totalRows; }
bool HasObjectiveRow(const SolveContext& context) { return context.functions.hasObjectiveRow; }
bool IsMaximize(const SolveContext& context) { return context.counters.maximise; }
// Differs from HasObjectiveRow: a goal of reaching a target value has an objective cell, but its
// entry is an equality without the objective row flag.
bool HasObjective(const SolveContext& context) {
  for (const ConstraintEntry& e : context.functions.entries)
    if ((e.flags & kEntryObjective) && e.lhs) return true;
  return false;
}

// Returns the cell's variable number, not its position, or -1 when it is no variable cell. With
// overlapping areas the first one that holds the cell answers, and the map gives the same number
// for the others.
int32_t VariableOfCell(const SolveContext& context, IDSHEET sheet, int32_t row, int32_t column) {
  int32_t position = 0;
  for (const SheetAreas& s : context.variables.sheets)
    for (const XLREF12& a : s.areas) {
      if (s.sheet == sheet && row >= a.rwFirst && row <= a.rwLast && column >= a.colFirst && column <= a.colLast)
        return VariableAt(context.variables, position + (row - a.rwFirst) * AreaColumns(a) + (column - a.colFirst));
      position += AreaCells(a);
    }
  return -1;
}

// Appends the variables of the area row by row. At the first cell that is no variable it returns
// false, and what was appended before that stays in out, so a caller must not use out after a
// failure.
bool AppendVariablesOfArea(const SolveContext& context, IDSHEET sheet, const XLREF12& area, std::vector<int32_t>& out) {
  for (int32_t row = area.rwFirst; row <= area.rwLast; ++row)
    for (int32_t column = area.colFirst; column <= area.colLast;) {
      // The first variable area holding the cell gives the run of the row that it covers: a cell
      // that two areas name is one variable whichever position it is reached by.
      int32_t position = 0;
      const XLREF12* holder = nullptr;
      for (const SheetAreas& s : context.variables.sheets) {
        for (const XLREF12& a : s.areas) {
          if (s.sheet == sheet && row >= a.rwFirst && row <= a.rwLast && column >= a.colFirst && column <= a.colLast) {
            holder = &a;
            break;
          }
          position += AreaCells(a);
        }
        if (holder) break;
      }
      if (!holder) return false;
      // The run ends at the edge of the holder or of the area, whichever comes first. For A1:F1
      // over variable areas A1:C1 and D1:F1 this gives two runs of three cells instead of six
      // searches.
      const int32_t last = std::min(area.colLast, holder->colLast);
      const int32_t first = position + (row - holder->rwFirst) * AreaColumns(*holder) + (column - holder->colFirst);
      for (int32_t k = 0; k <= last - column; ++k) out.push_back(VariableAt(context.variables, first + k));
      column = last + 1;
    }
  return true;
}

// Needs the variables, and for scenario models the scenarios, to be in the context already, since
// dependence is judged against them. The table is built in a local and moved into the context only
// at the end, so a failed read never leaves half a table behind.
bool ReadFunctions(SolveContext& context, int32_t mode) {
  FreeFunctions(context);
  if (mode < 0 || mode > 2) return false;
  context.mode = mode;
  ConstraintTable table;
  ModelCounters counters;
  double countValue = 0;
  // Only an invalid count fails; in other states the read goes on with the value at hand. The
  // relation below is stricter and must be valid for each constraint.
  if (ReadCheckedNumber(kOptNum, 0, kConstraintCountRange, countValue) == OptionState::kInvalid)
    return FailNaming(context, kModelFaultWhole, kOptNum, 0, &kConstraintCountRange);
  const int32_t count = static_cast<int32_t>(countValue);
  for (int32_t n = 1; n <= count; ++n) {
    const auto instance = static_cast<uint32_t>(n);
    ConstraintEntry e;
    e.number = static_cast<uint16_t>(n);
    e.lhs = ReadOptionValue(kOptLhs, instance);
    if (!e.lhs || XlBaseType(*e.lhs) != xltypeRef) return FailNaming(context, kModelFaultRange, kOptLhs, instance);
    double relationValue = 0;
    if (ReadCheckedNumber(kOptRel, instance, kRelationRange, relationValue) != OptionState::kValid)
      return FailNaming(context, kModelFaultWhole, kOptRel, instance, &kRelationRange);
    const auto relation = static_cast<int32_t>(relationValue);
    e.rhs = ReadOptionValue(kOptRhs, instance);
    const int32_t lhsCells = CellCount(XlAreas(*e.lhs));
    // Relations 1 to 3 are the kinds themselves, and 9 to 11 are the same three on an objective
    // row, so relation 10 becomes kind 2.
    switch (relation) {
      case 1: case 2: case 3: e.kind = relation; break;
      case 4: e.kind = kKindInteger; break;
      case 5: e.kind = kKindInteger; e.flags |= kEntryBinary; break;
      case 6:
        e.kind = kKindInteger; e.flags |= kEntryAllDifferent;
        ++counters.allDifferentGroups; counters.allDifferentCells += lhsCells;
        break;
      case 7: case 8:
        // Cones reuse the binary and alldifferent flags to tell their two sorts apart, so code
        // that reads these flags has to look at the kind first.
        e.kind = kKindCone; e.flags |= relation == 7 ? kEntryBinary : kEntryAllDifferent;
        ++counters.cones; counters.coneCells += lhsCells;
        break;
      case 9: case 10: case 11: e.kind = relation - 8; e.flags |= kEntryObjectiveRow; break;
      default: return Fail(context);
    }
    // Integer kinds and cones take no right side (it becomes 0 below).
    if (e.kind != kKindInteger && e.kind != kKindCone && (!e.rhs || RightSideFormulaRefersNowhere(*e.rhs)))
      return FailNaming(context, kModelFaultRightSide, kOptRhs, instance);
    table.entries.push_back(std::move(e));
  }
  // A model without solver_opt has no objective; a solver_opt that names no single cell of an
  // open sheet (a deleted sheet, #REF!, a closed workbook, several cells) is an error of the model.
  XlValuePtr objective = ReadOptionValue(kOptOpt, 0);
  if (objective && (XlBaseType(*objective) != xltypeRef || !IsOneCell(XlAreas(*objective))))
    return FailNaming(context, kModelFaultCell, kOptOpt, 0);
  if (!objective && OptionNameDefined(kOptOpt, 0)) return FailNaming(context, kModelFaultCell, kOptOpt, 0);
  if (objective) {
    ConstraintEntry e;
    e.flags = kEntryObjective;
    e.lhs = std::move(objective);
    double goal = 0;
    if (ReadCheckedNumber(kOptTyp, 0, kGoalRange, goal) != OptionState::kValid)
      return FailNaming(context, kModelFaultWhole, kOptTyp, 0, &kGoalRange);
    switch (static_cast<int32_t>(goal)) {
      // Maximising and minimising have no right side of their own; the zero lets the shape and
      // dependence checks below treat them like other entries.
      case 1: e.kind = kKindMaximise; e.flags |= kEntryObjectiveRow; e.rhs = NewXlZero(); break;
      case 2: e.kind = kKindMinimise; e.flags |= kEntryObjectiveRow; e.rhs = NewXlZero(); break;
      default: {
        // A target value turns the objective into an equality with a constant right side. Without
        // the objective row flag it can count as a row, or as a bound when the objective cell is
        // itself a variable.
        e.kind = kKindEqual;
        double target = 0;
        if (ReadCheckedNumber(kOptVal, 0, kTargetRange, target) != OptionState::kValid)
          return FailNaming(context, kModelFaultNumber, kOptVal, 0, &kTargetRange);
        e.rhs = NewXlNumber(target);
        break;
      }
    }
    table.entries.push_back(std::move(e));
  }
  // Shapes.
  for (ConstraintEntry& e : table.entries) {
    // Replaces whatever the right side name held, so these kinds have a plain number there and can
    // never be found to depend on the variables.
    if (e.kind == kKindInteger || e.kind == kKindCone) e.rhs = NewXlZero();
    if (!e.rhs) return Fail(context);
    std::span<const XLREF12> areas = XlAreas(*e.lhs);
    // A left side must be one rectangle, because the entry's rows are numbered by the cell index
    // within that single area.
    if (areas.size() != 1 || AreaCells(areas[0]) < 1)
      return FailNaming(context, kModelFaultRange, kOptLhs, e.number);
    e.sheet = e.lhs->val.mref.idSheet;
    e.area = areas[0];
    e.cells = AreaCells(areas[0]);
    const uint32_t type = XlBaseType(*e.rhs);
    if (type == xltypeNum || type == xltypeStr) e.rhsCells = 1;
    else if (type == xltypeRef) e.rhsCells = CellCount(XlAreas(*e.rhs));
    else return Fail(context);
    // Only the cell counts are compared, not the shapes: three cells in a column may be matched
    // with three in a row, cell by cell. A single cell or number serves all the cells of the left
    // side.
    if (e.rhsCells != 1 && e.rhsCells != e.cells) return Fail(context);
    if (e.rhsCells > 1) e.flags |= kEntryElementwise;
    e.flags |= kEntryComplete;
  }
  // The perturbation test, once for every right-side reference on its left side's sheet.
  std::vector<int32_t> perturbed(table.entries.size(), 0);
  {
    std::vector<AreaListEntry> variableList, functionList;
    // The test list leaves out entries that the next step marks as dependent anyway, so owner
    // leads each answer back to its entry. If only entries 1 and 3 are tested, flags[1] belongs to
    // entry 3.
    std::vector<size_t> owner;
    for (const SheetAreas& s : context.variables.sheets) variableList.push_back(AreaListEntry{SheetNameOf(s.sheet), s.areas});
    for (size_t i = 0; i < table.entries.size(); ++i) {
      const ConstraintEntry& e = table.entries[i];
      if (XlBaseType(*e.rhs) != xltypeRef || e.rhs->val.mref.idSheet != e.sheet) continue;
      if (OverlapsVariables(context, e.sheet, XlAreas(*e.rhs))) continue;
      std::span<const XLREF12> areas = XlAreas(*e.rhs);
      functionList.push_back(AreaListEntry{SheetNameOf(e.sheet), std::vector<XLREF12>(areas.begin(), areas.end())});
      owner.push_back(i);
    }
    if (!functionList.empty()) {
      std::vector<int32_t> flags(functionList.size(), 0);
      // Without the test a right side that follows the variables through another sheet would pass
      // for a constant bound: a test that cannot run fails the read.
      if (!BuildRangesFromAreaLists(variableList, functionList, flags)) return Fail(context);
      for (size_t k = 0; k < flags.size(); ++k) perturbed[owner[k]] = flags[k];
    }
  }
  // Dependence on the variables.
  for (size_t i = 0; i < table.entries.size(); ++i) {
    ConstraintEntry& e = table.entries[i];
    const uint32_t type = XlBaseType(*e.rhs);
    // Formula text is taken as dependent without looking into it; at worst a constant then becomes
    // a row instead of a bound.
    if (type == xltypeStr) {
      e.flags |= kEntryRhsOnVariables;
    } else if (type == xltypeRef) {
      const IDSHEET rhsSheet = e.rhs->val.mref.idSheet;
      // The cheap tests come first, since PrecedentsOverlap has to move the selection and runs
      // only when the others found nothing. Any right side on another sheet counts as dependent.
      if (rhsSheet != e.sheet || OverlapsVariables(context, rhsSheet, XlAreas(*e.rhs)) || perturbed[i] ||
          PrecedentsOverlap(*e.rhs, SheetOf(context.variables, rhsSheet)))
        e.flags |= kEntryRhsOnVariables;
    }
    // A bound needs both a left side wholly within the variables and a right side that stays
    // constant. With A1 and B1 as variables, A1 <= 5 is a bound and takes no row, while A1 <= B1
    // stays a row.
    if (!(e.flags & kEntryRhsOnVariables)) {
      const SheetAreas* s = SheetOf(context.variables, e.sheet);
      if (s && ContainsAreas(s->areas, std::span<const XLREF12>(&e.area, 1))) e.flags |= kEntryBound;
    }
    if (e.kind == kKindInteger && (!(e.flags & kEntryBound) || (e.flags & kEntryRhsOnVariables))) {
      // Integrality is a property of variables only: the first cell that is none is named.
      for (int32_t k = 0; k < e.cells; ++k) {
        int32_t row = 0, column = 0;
        CellOfIndex(e.area, k, row, column);
        if (VariableOfCell(context, e.sheet, row, column) >= 0) continue;
        context.modelFault = ModelFault{kModelFaultIntegerCell, CellText(e.sheet, row, column, true).value_or(L"")};
        break;
      }
      return Fail(context);
    }
  }
  // An objective or constraint cell over a circular chain keeps a stale value unless the
  // spreadsheet iterates the chain: the model cannot be read then (the variable cells that bounds
  // name hold no formulas worth asking about).
  std::vector<const ConstraintEntry*> formulaCells;
  // These pointers lead into table.entries, so the table must not grow or be moved before the
  // search is over.
  for (const ConstraintEntry& e : table.entries)
    if (!(e.flags & kEntryBound)) formulaCells.push_back(&e);
  if (CircularCell chain; !CircularChainsIterate() && FindCircularCell(formulaCells, chain)) {
    context.modelFault = ModelFault{kModelFaultCircular, CellText(chain.sheet, chain.row, chain.column, true).value_or(L"")};
    return Fail(context);
  }
  // Dependence on the scenario change cells.
  if (context.scenarios.present) {
    // Both sides are flagged apart, and either flag makes the entry a per-scenario one in mode 2.
    // Right sides that are formula text or on another sheet are taken as dependent without a test,
    // which costs rows but misses no change.
    const SheetAreas& change = context.scenarios.change;
    for (ConstraintEntry& e : table.entries) {
      if (e.sheet == change.sheet && (AnyOverlap(std::span<const XLREF12>(&e.area, 1), change.areas) ||
                                      PrecedentsOverlap(*e.lhs, &change)))
        e.flags |= kEntryLhsOnScenario;
      const uint32_t type = XlBaseType(*e.rhs);
      if (type == xltypeStr) {
        e.flags |= kEntryRhsOnScenario;
      } else if (type == xltypeRef) {
        const IDSHEET rhsSheet = e.rhs->val.mref.idSheet;
        if (rhsSheet != e.sheet ||
            (rhsSheet == change.sheet && (AnyOverlap(XlAreas(*e.rhs), change.areas) || PrecedentsOverlap(*e.rhs, &change))))
          e.flags |= kEntryRhsOnScenario;
      }
    }
  }
  // Row sizes.
  const int32_t scenarios = mode == 2 ? ScenarioCount(context) : 0;
  // Starts at 1 so that the scratch arrays below are never empty; they must hold the longest
  // entry.
  int32_t largest = 1;
  for (const ConstraintEntry& e : table.entries) {
    largest = std::max(largest, e.cells);
    if (IsRowEntry(e, mode, false)) table.commonRows += e.cells;
    if (mode == 2 && IsRowEntry(e, mode, true)) table.perScenarioRows += e.cells;
    if (e.flags & kEntryObjectiveRow) {
      table.hasObjectiveRow = true;
      table.objectiveCells += e.cells;
    }
    // The kEntryObjective test matters here, because only the entry made from solver_opt decides
    // the direction.
    if (e.kind == kKindMaximise && (e.flags & kEntryObjective) && e.cells > 0) counters.maximise = true;
  }
  table.scenarioCount = scenarios;
  // Ten common rows, four per scenario, five scenarios and an objective give 10 + 5 * 4 + 1 = 31.
  // There is one objective row however many objective cells were counted.
  table.totalRows = table.commonRows + scenarios * table.perScenarioRows + (table.hasObjectiveRow ? 1 : 0);
  // A model that has nothing but bounds, with neither a row nor an objective, is refused.
  if (table.totalRows == 0) return Fail(context);
  counters.robustExp = GetOptionDouble(kOptRobustExp, 1.0);
  counters.robustStd = GetOptionDouble(kOptRobustStd, 0.0);
  counters.robustPen = GetOptionDouble(kOptRobustPen, 1.0);
  if (counters.robustExp < 0 || counters.robustStd < 0 || counters.robustPen < 0) return Fail(context);
  context.functions = std::move(table);
  context.counters = counters;
  context.lhsScratch.assign(static_cast<size_t>(largest), 0.0);
  context.rhsScratch.assign(static_cast<size_t>(largest), 0.0);
  context.functionsRead = true;
  return true;
}

// Looks at the left sides that are not bounds, the objective's cell included. A cell range that
// cannot be coerced is passed over here and not reported.
bool AnyModelCellBoolean(SolveContext& context) {
  for (const ConstraintEntry& e : context.functions.entries) {
    if (!e.lhs || (e.flags & kEntryBound)) continue;
    XLOPER12 ref = *e.lhs;
    ExcelAnswer value;
    if (!value(xlCoerce, &ref)) continue;
    const int32_t at = XlFirstOfType(value.value(), xltypeBool);
    if (at < 0) continue;
    // The message names the cell as for text in a model cell.
    int32_t row = 0, column = 0;
    CellOfIndex(e.area, at, row, column);
    // A fault noted earlier is kept, so the message names the first cell at fault.
    if (context.cellFault.sheet == 0) context.cellFault = CellFault{e.sheet, row, column, kCellFaultTypeMismatch};
    return true;
  }
  return false;
}

// out must have room for e.cells values. On failure the cell that could not be read is noted in
// the context for the message.
bool LeftSideValues(SolveContext& context, const ConstraintEntry& e, double* out) {
  const std::span<const XLREF12> area(&e.area, 1);
  if (ReadValuesWithBlanks(e.sheet, area, out) == e.cells) return true;
  NoteUnreadableCell(context, e.sheet, area);
  return false;
}

// Writes e.cells values in every successful case: an elementwise range goes to out directly, and
// anything else yields a single number that is spread over all of them. The values are those of
// the sheet now, so the scenario wanted must be applied first.
bool RightSideValues(SolveContext& context, const ConstraintEntry& e, double* out) {
  const uint32_t type = XlBaseType(*e.rhs);
  double single = 0;
  if (type == xltypeNum) {
    single = e.rhs->val.num;
  } else if (type == xltypeStr) {
    XlValuePtr value = EvaluateOptionName(*e.rhs);
    XlValuePtr number = CoerceXlValue(value.get(), xltypeNum);
    // A formula that yields text is refused even when the text could be converted to a number,
    // such as "5".
    if (!value || XlBaseType(*value) == xltypeStr || !number) return false;
    single = number->val.num;
  } else if (type == xltypeRef) {
    std::span<const XLREF12> areas = XlAreas(*e.rhs);
    const IDSHEET sheet = e.rhs->val.mref.idSheet;
    const bool read = (e.flags & kEntryElementwise) ? ReadValuesWithBlanks(sheet, areas, out) == e.cells
                                                    : ReadValuesWithBlanks(sheet, areas, &single) == 1;
    if (!read) {
      NoteUnreadableCell(context, sheet, areas);
      return false;
    }
    if (e.flags & kEntryElementwise) return true;
  } else {
    return false;
  }
  std::fill(out, out + e.cells, single);
  return true;
}

namespace {

// Steps 1 to 4 of the variable bounds.
bool Conflict(bool* typeConflict) {
  // Lets the caller tell contradictory bounds from a right side that could not be read, as both
  // return false.
  if (typeConflict) *typeConflict = true;
  return false;
}

// Tightens the given bounds and never resets them, so the caller fills in the defaults first. The
// arrays are indexed by cell variable.
bool ApplyBoundEntries(SolveContext& context, double* lower, double* upper, double defLower, double defUpper,
                       bool* typeConflict) {
  // Relations first, then binary, then alldifferent entries, so that their checks see every bound.
  for (int pass = 0; pass < 3; ++pass)
  for (const ConstraintEntry& e : context.functions.entries) {
    if (!(e.flags & kEntryBound) || (e.flags & (kEntryRhsOnVariables | kEntryObjectiveRow))) continue;
    // A plain integer entry gets pass -1, which matches no pass, because integrality alone sets no
    // bounds.
    const int entryPass = e.kind != kKindInteger ? 0 : (e.flags & kEntryBinary) ? 1 : (e.flags & kEntryAllDifferent) ? 2 : -1;
    if (entryPass != pass) continue;
    std::vector<double> rhs(static_cast<size_t>(e.cells));
    const bool needsRhs = e.kind >= 1 && e.kind <= 3;
    if (needsRhs && !RightSideValues(context, e, rhs.data())) return false;
    for (int32_t k = 0; k < e.cells; ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(e.area, k, row, col);
      const int32_t var = VariableOfCell(context, e.sheet, row, col);
      if (var < 0) continue;
      double& lo = lower[var];
      double& hi = upper[var];
      const double r = rhs[static_cast<size_t>(k)];
      // Several bounds on one cell combine to the tightest: with <= 10 and <= 5 the upper bound is
      // 5 in either order.
      if (e.kind == kKindLessEqual || e.kind == kKindEqual) hi = std::min(hi, r);
      if (e.kind == kKindGreaterEqual || e.kind == kKindEqual) lo = std::max(lo, r);
      if (e.kind == kKindInteger && (e.flags & kEntryBinary)) {
        // Binary conflicts only with bounds that shut out the range from 0 to 1, such as an upper
        // bound of -1. An upper bound of 5 is cut to 1, and one of 0.7 stays as it is. A bound
        // still at its default never conflicts.
        if (!((hi >= 0 || hi == defUpper) && (lo <= 1 || lo == defLower))) return Conflict(typeConflict);
        hi = std::min(hi, 1.0);
        lo = std::max(lo, 0.0);
      }
      if (e.kind == kKindInteger && (e.flags & kEntryAllDifferent)) {
        const double t = e.cells;
        // Alldifferent takes no other bounds than its own: in a group of five cells an upper bound
        // of 5 passes and one of 4 is a conflict, unless that is the default.
        if (!((hi == t || hi == defUpper) && (lo == 1 || lo == defLower))) return Conflict(typeConflict);
        hi = t;
        lo = 1;
      }
    }
  }
  return true;
}

}  // namespace

// Both arrays need GetVariableCount entries. With per-scenario variables the scenarios are applied
// to the sheet one after another, so the call changes cells and recalculates.
bool GetVariableBounds(SolveContext& context, double* lower, double* upper, double defaultLower, double defaultUpper,
                       bool* typeConflict) {
  if (typeConflict) *typeConflict = false;
  const int32_t total = GetVariableCount(context);
  const int32_t cellVars = GetVariableCellCount(context);
  std::fill(lower, lower + total, defaultLower);
  std::fill(upper, upper + total, defaultUpper);
  if (!ApplyBoundEntries(context, lower, upper, defaultLower, defaultUpper, typeConflict)) return false;
  const int32_t k = GetScenarioVariableCount(context);
  if (k > 0) {
    const int32_t common = GetCommonVariableCount(context);
    std::vector<double> lo(static_cast<size_t>(cellVars)), hi(static_cast<size_t>(cellVars));
    // Runs backwards so that the sheet is left with scenario 0 applied.
    for (int32_t s = ScenarioCount(context) - 1; s >= 0; --s) {
      if (!ApplyScenario(context, s) || !Recalculate(context)) return false;
      std::fill(lo.begin(), lo.end(), defaultLower);
      std::fill(hi.begin(), hi.end(), defaultUpper);
      if (!ApplyBoundEntries(context, lo.data(), hi.data(), defaultLower, defaultUpper, typeConflict)) return false;
      // Takes over just the per-scenario variables; the common ones keep the bounds of the first
      // reading. With three common variables and two per scenario, scenario 1 fills entries 5 and
      // 6.
      for (int32_t j = 0; j < k; ++j) {
        lower[common + s * k + j] = lo[static_cast<size_t>(common + j)];
        upper[common + s * k + j] = hi[static_cast<size_t>(common + j)];
      }
    }
  }
  return true;
}

// Fills the rows in the table's order: the common block, then one block for each scenario. An
// objective row comes last and keeps the defaults.
bool GetConstraintBounds(SolveContext& context, double* lower, double* upper, double defaultLower,
                         double defaultUpper) {
  const ConstraintTable& t = context.functions;
  std::fill(lower, lower + t.totalRows, defaultLower);
  std::fill(upper, upper + t.totalRows, defaultUpper);
  int32_t row = 0;
  auto cover = [&](bool perScenario) {
    for (const ConstraintEntry& e : t.entries) {
      if (!IsRowEntry(e, context.mode, perScenario)) continue;
      std::vector<double> rhs(static_cast<size_t>(e.cells), 0.0);
      // A right side that depends on the variables has no constant value to read, so its rows are
      // bounded by 0 instead.
      if (!(e.flags & kEntryRhsOnVariables) && e.kind >= 1 && e.kind <= 3 && !RightSideValues(context, e, rhs.data()))
        return false;
      for (int32_t k = 0; k < e.cells; ++k, ++row) {
        if (e.kind == kKindLessEqual || e.kind == kKindEqual) upper[row] = rhs[static_cast<size_t>(k)];
        if (e.kind == kKindGreaterEqual || e.kind == kKindEqual) lower[row] = rhs[static_cast<size_t>(k)];
      }
    }
    return true;
  };
  if (!cover(false)) return false;
  for (int32_t s = 0; s < t.scenarioCount; ++s) {
    // The scenario has to be applied and recalculated before its right sides are read. Unlike
    // GetVariableBounds, this ends with the last scenario on the sheet.
    if (!ApplyScenario(context, s) || !Recalculate(context) || !cover(true)) return false;
  }
  // Checks that the rows filled agree with the count ReadFunctions made; they would drift apart if
  // one side stopped using IsRowEntry.
  return row == t.totalRows - (t.hasObjectiveRow ? 1 : 0);
}

// Gives each variable 0 for continuous, 1 for integer, 2 for binary, or 3 plus its alldifferent
// group counted from 0. The passes run in that order, so the stricter type wins when a cell is in
// several entries.
bool GetIntegerTypes(SolveContext& context, int32_t* types) {
  const int32_t total = GetVariableCount(context);
  const int32_t cellVars = GetVariableCellCount(context);
  std::vector<int32_t> own(static_cast<size_t>(cellVars), 0);
  int32_t group = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (const ConstraintEntry& e : context.functions.entries) {
      if (e.kind != kKindInteger) continue;
      const bool binary = (e.flags & kEntryBinary) != 0, alldiff = (e.flags & kEntryAllDifferent) != 0;
      if ((pass == 0 && (binary || alldiff || !(e.flags & kEntryBound) || (e.flags & 0x208))) ||
          (pass == 1 && !binary) || (pass == 2 && !alldiff))
        continue;
      for (int32_t k = 0; k < e.cells; ++k) {
        int32_t row = 0, col = 0;
        CellOfIndex(e.area, k, row, col);
        const int32_t var = VariableOfCell(context, e.sheet, row, col);
        if (var < 0) {
          // A cell that is no variable fails the call for binary and alldifferent entries; for a
          // plain integer entry it only ends that entry.
          if (pass > 0) return false;
          break;
        }
        own[static_cast<size_t>(var)] = pass == 0 ? 1 : pass == 1 ? 2 : 3 + group;
      }
      // Groups are numbered in entry order, the same order in which GetAllDifferentGroups lists
      // them, so type 3 + g belongs to its group g.
      if (pass == 2) ++group;
    }
  }
  const int32_t common = GetCommonVariableCount(context);
  const int32_t k = GetScenarioVariableCount(context);
  for (int32_t i = 0; i < common; ++i) types[i] = own[static_cast<size_t>(i)];
  // Each scenario's copy takes the type of its cell: with three common variables and two per
  // scenario, variable 5 reads own[3 + (5 - 3) % 2], which is own[3].
  for (int32_t i = common; i < total; ++i) types[i] = own[static_cast<size_t>(common + (i - common) % std::max(k, 1))];
  return true;
}

// starts needs one entry more than there are groups. Groups of three and four cells give the
// starts 0, 3, 7, so group g is members[starts[g]] up to but not including members[starts[g + 1]].
bool GetAllDifferentGroups(const SolveContext& context, int32_t* starts, int32_t* members) {
  int32_t g = 0, offset = 0;
  for (const ConstraintEntry& e : context.functions.entries) {
    if (e.kind != kKindInteger || !(e.flags & kEntryAllDifferent)) continue;
    starts[g++] = offset;
    for (int32_t k = 0; k < e.cells; ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(e.area, k, row, col);
      members[offset++] = VariableOfCell(context, e.sheet, row, col);
    }
  }
  starts[g] = offset;  // the total closes the last group
  return true;
}

// Unlike the alldifferent groups, starts gets no closing total here, so the end of the last cone
// has to come from the cone cell count in the counters. A cone cell that is no variable appears as
// -1 among the members.
bool GetCones(const SolveContext& context, int32_t* kinds, int32_t* starts, int32_t* members) {
  int32_t g = 0, offset = 0;
  for (const ConstraintEntry& e : context.functions.entries) {
    if (e.kind != kKindCone) continue;
    kinds[g] = (e.flags & kEntryAllDifferent) ? 2 : 1;
    starts[g++] = offset;
    for (int32_t k = 0; k < e.cells; ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(e.area, k, row, col);
      members[offset++] = VariableOfCell(context, e.sheet, row, col);
    }
  }
  return true;
}
