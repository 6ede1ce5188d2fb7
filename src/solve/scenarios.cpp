// Scenario value arrays in the context and in the cells.
#include "solve/scenarios.h"

#include <vector>

#include "modelformat/model_format.h"
#include "solve/cell_transfer.h"
#include "solve/evaluation.h"
#include "solve/hidden_options.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"

// Holds one value array per scenario in the context and moves those values between the hidden
// options, the change cells and a range of variable numbers. Reading fills the context; after that
// an array is exchanged with the cells as a whole, or with a caller's vector for part of the
// variables, and finally goes back to its option. The exchanges rely on the reader's check that an
// array has exactly one element per change cell. The partial copies also stop at the end of
// changeMap, so an empty map copies nothing.
void FreeScenarios(SolveContext& context) { context.scenarios = ScenarioData{}; }

int32_t ScenarioCount(const SolveContext& context) {
  return static_cast<int32_t>(context.scenarios.values.size());
}

bool ReadScenarios(SolveContext& context) {
  FreeScenarios(context);
  const int32_t count = GetOptionInt(kOptScenNum, 0);
  if (count < 0) return false;
  if (count == 0) return true;
  // Everything is collected in a local record and moved into the context only when complete, so a
  // failure at any scenario leaves the context empty instead of half read.
  ScenarioData data;
  data.changeRef = ReadOptionValue(kOptScenChange, 0);
  if (!data.changeRef || XlBaseType(*data.changeRef) != xltypeRef) return false;
  std::span<const XLREF12> areas = XlAreas(*data.changeRef);
  data.change.sheet = data.changeRef->val.mref.idSheet;
  data.change.areas.assign(areas.begin(), areas.end());
  data.changeCells = CellCount(areas);
  if (data.changeCells <= 0) return false;
  for (int32_t i = 1; i <= count; ++i) {
    XlValuePtr value = ReadOptionValue(kOptScenValue, static_cast<uint32_t>(i));
    if (!value) return false;
    const uint32_t type = XlBaseType(*value);
    // With a single change cell the option may hold a bare number. It is wrapped in a 1 by 1 array
    // so that later code can index elements in every case.
    if (type == xltypeNum && data.changeCells == 1) {
      XlValuePtr array = NewXlArray(1, 1);
      if (!array) return false;
      XlElements(*array)[0] = *value;
      value = std::move(array);
    } else if (type != xltypeMulti || static_cast<int32_t>(XlElements(*value).size()) != data.changeCells) {
      return false;
    }
    data.values.push_back(std::move(value));
  }
  data.present = true;
  context.scenarios = std::move(data);
  return true;
}

bool ApplyScenario(SolveContext& context, int32_t scenario) {
  ScenarioData& s = context.scenarios;
  if (scenario < 0 || scenario >= ScenarioCount(context)) return false;
  // The scenario's cells may be variable cells (a per-scenario variable's): they no longer hold what
  // the last point wrote.
  ForgetWrittenCells(context);
  std::span<XLOPER12> items = XlElements(*s.values[static_cast<size_t>(scenario)]);
  int32_t written = 0;
  for (const XLREF12& area : s.change.areas) {
    XlValuePtr ref = NewXlRef(s.change.sheet, std::span<const XLREF12>(&area, 1));
    XlValuePtr array = NewXlArray(AreaRows(area), AreaColumns(area));
    if (!ref || !array) return false;
    std::span<XLOPER12> target = XlElements(*array);
    for (size_t k = 0; k < target.size(); ++k) {
      const XLOPER12& item = items[static_cast<size_t>(written) + k];
      if (!CopyXlValue(target[k], item)) return false;
    }
    ExcelAnswer answer;
    // A refused write ends the loop with the total short: with areas of 3 and 2 cells, a refusal
    // of the second leaves 3 against 5 and the answer is false, although the first area already
    // shows the scenario's values.
    if (!answer(xlSet, ref.get(), array.get())) break;
    written += AreaCells(area);
  }
  return written == static_cast<int32_t>(items.size());
}

bool StoreScenario(SolveContext& context, int32_t scenario) {
  ScenarioData& s = context.scenarios;
  if (scenario < 0 || scenario >= ScenarioCount(context)) return false;
  std::vector<double> values(static_cast<size_t>(s.changeCells));
  // The cells go into a temporary first, so a short read leaves the stored array as it was.
  if (ReadAreaValues(s.change.sheet, s.change.areas, values.data()) != s.changeCells) return false;
  std::span<XLOPER12> items = XlElements(*s.values[static_cast<size_t>(scenario)]);
  for (size_t k = 0; k < items.size(); ++k) {
    FreeXlValueContents(&items[k]);
    items[k].xltype = xltypeNum;
    items[k].val.num = values[k];
  }
  return true;
}

void ReadScenarioPart(const SolveContext& context, int32_t scenario, int32_t first, int32_t count, double* values) {
  const ScenarioData& s = context.scenarios;
  if (scenario < 0 || scenario >= ScenarioCount(context)) return;
  std::span<XLOPER12> items = XlElements(*s.values[static_cast<size_t>(scenario)]);
  for (size_t k = 0; k < items.size() && k < s.changeMap.size(); ++k) {
    const int32_t number = s.changeMap[k];
    // The range test turns a variable number into an offset: with first 10 and count 3, variable
    // 11 lands in values[1] and variable 13 is skipped. Slots that no change cell maps to keep
    // what the caller put there.
    if (number < first || number >= first + count) continue;
    values[number - first] = XlBaseType(items[k]) == xltypeNum ? items[k].val.num : 0.0;
  }
}

void WriteScenarioPart(SolveContext& context, int32_t scenario, int32_t first, int32_t count, const double* values) {
  ScenarioData& s = context.scenarios;
  if (scenario < 0 || scenario >= ScenarioCount(context)) return;
  std::span<XLOPER12> items = XlElements(*s.values[static_cast<size_t>(scenario)]);
  for (size_t k = 0; k < items.size() && k < s.changeMap.size(); ++k) {
    const int32_t number = s.changeMap[k];
    if (number < first || number >= first + count) continue;
    FreeXlValueContents(&items[k]);
    items[k].xltype = xltypeNum;
    items[k].val.num = values[number - first];
  }
}

bool WriteBackScenarios(SolveContext& context) {
  bool all = true;
  // The write stands to the left of the && so that one failure does not stop the later scenarios
  // from being written. Option numbers start at 1, array positions at 0.
  for (int32_t i = 0; i < ScenarioCount(context); ++i)
    all = DefineHiddenOption(kOptScenValue, static_cast<uint32_t>(i + 1), *context.scenarios.values[static_cast<size_t>(i)]) && all;
  return all;
}
