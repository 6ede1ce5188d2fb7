// Problem sizes and the engine-limit cells.
#include "solve/problem_sizes.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "engineapi/callbacks.h"
#include "modelformat/model_format.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"

// Counts a problem's variables, constraints, bounds and integer variables and stores them as one
// record in result buffer 0, and separately writes an engine's limits into a row of sixteen
// worksheet cells. The two counters return nullopt on failure, which the normal record writer
// turns into code 13; the oversize writer calls neither and uses a count already held in the
// context. The limits path shares no data with the record writers, but it too answers 0 or an
// error code.
int32_t HostGetEngineIndex(SolveContext* context);
int32_t HostGetEngineInfo(SolveContext* context, int32_t engineIndex, int32_t code);

std::optional<int32_t> CountIntegerVariables(SolveContext& context) {
  const int32_t n = GetVariableCount(context);
  std::vector<int32_t> types(static_cast<size_t>(n > 0 ? n : 1), 0);
  // The array holds at least one element even for a model without variables, and the types are
  // asked for only once the variables have been read.
  if (!context.variablesRead || !GetIntegerTypes(context, types.data())) return std::nullopt;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) count += types[static_cast<size_t>(i)] != 0;
  return count;
}

// Adds the cells of plain bound entries, then one for each variable still without a lower bound
// when kOptNeg is 1. An entry over three cells and two such variables give 5.
std::optional<int32_t> CountBounds(SolveContext& context) {
  int32_t count = 0;
  for (const ConstraintEntry& e : context.functions.entries)
    if ((e.flags & kEntryBound) && !(e.flags & (kEntryObjectiveRow | kEntryRhsOnVariables)) && e.kind != kKindInteger)
      count += e.cells;
  if (GetOptionInt(kOptNeg, 0) == 1) {
    const int32_t n = GetVariableCount(context);
    std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
    if (!GetVariableBounds(context, lower.data(), upper.data(), -1e30, 1e30)) return std::nullopt;
    for (double lo : lower) count += lo <= -1e30;
  }
  return count;
}

int32_t WriteSizeRecord(SolveContext& context) {
  const std::optional<int32_t> bounds = CountBounds(context);
  const std::optional<int32_t> integers = CountIntegerVariables(context);
  if (!bounds || !integers) return 13;
  // The row count includes the objective's row if there is one, so five rows with an objective are
  // four constraints.
  ProblemSizeRecord record{GetVariableCount(context),
                           GetRowCount(context) - (HasObjectiveRow(context) ? 1 : 0), *bounds, *integers};
  void* buffer = WriteResultBuffer(context, 0, sizeof record, ResultBufferKind::ProblemSizes);
  if (!buffer) return 11;
  *static_cast<ProblemSizeRecord*>(buffer) = record;
  return 0;
}

int32_t WriteOversizeRecord(SolveContext& context) {
  // Clamped before narrowing: 3000000000 cells are stored as 2147483647, not as a negative count.
  const int32_t variables = static_cast<int32_t>(std::min<int64_t>(context.variableCellsOver, INT32_MAX));
  ProblemSizeRecord record{variables, 0, 0, 0};
  void* buffer = WriteResultBuffer(context, 0, sizeof record, ResultBufferKind::ProblemSizes);
  if (!buffer) return 11;
  *static_cast<ProblemSizeRecord*>(buffer) = record;
  return 0;
}

int32_t WriteEngineLimits(SolveContext& context) {
  const XlValuePtr& entry = context.status.texts[kStatusLimitCells];
  if (!entry || XlBaseType(*entry) != xltypeRef || XlAreas(*entry).size() != 1) return 13;
  context.limitCells = NewXlValueCopy(entry.get());
  context.limitValues = NewXlArray(1, 16);
  if (!context.limitCells || !context.limitValues) return 13;
  const int32_t engine = HostGetEngineIndex(&context);
  constexpr int32_t kCodes[8] = {3, 4, 5, 6, 1, 2, 7, 13};
  std::span<XLOPER12> items = XlElements(*context.limitValues);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].xltype = xltypeNum;
    items[i].val.num = 0;  // the elements not filled are written as 0
  }
  for (size_t i = 0; i < 8; ++i) {
    const int32_t value = HostGetEngineInfo(&context, engine, kCodes[i]);
    // Codes 1 and 2 keep their sign; the others are widened as unsigned, so an answer of -1 is
    // written as 4294967295.
    const bool isSigned = kCodes[i] == 1 || kCodes[i] == 2;
    items[i].val.num = isSigned ? static_cast<double>(value) : static_cast<double>(static_cast<uint32_t>(value));
  }
  XLREF12 first = XlAreas(*context.limitCells)[0];
  // Columns count from 0: a start at 16368 ends exactly on 16383, while 16369 is refused.
  if (first.colFirst > 16383 - 15) return 13;  // the row of 16 cells would leave the sheet
  // Only the top left cell of the reference matters; its size does not change the sixteen cells
  // written.
  XLREF12 row{first.rwFirst, first.rwFirst, first.colFirst, first.colFirst + 15};
  XlValuePtr target = NewXlRef(context.limitCells->val.mref.idSheet, std::span<const XLREF12>(&row, 1));
  ExcelAnswer answer;
  return target && answer(xlSet, target.get(), context.limitValues.get()) ? 0 : 13;
}
