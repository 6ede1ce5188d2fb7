// The report record of a run and the items that place its variables and rows on the worksheets.
#include "solve/result_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "solve/cell_transfer.h"
#include "solve/engine_callbacks.h"
#include "solve/grown_model.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/row_texts.h"
#include "solve/solve_context.h"

namespace {

constexpr int kMaxSheets = 256;

double* CopyArrays(SolveContext& c, int buffer, int32_t count, std::initializer_list<const double*> sources,
                   std::initializer_list<double**> targets) {
  const size_t each = static_cast<size_t>(std::max(count, 0));
  auto* block =
      static_cast<double*>(WriteResultBuffer(c, buffer, std::max<size_t>(1, each * sources.size()) * sizeof(double)));
  if (!block) return nullptr;
  auto target = targets.begin();
  size_t k = 0;
  for (const double* source : sources) {
    double* out = block + k * each;
    if (source && each) std::memcpy(out, source, each * sizeof(double));
    **target = out;
    ++target;
    ++k;
  }
  return block;
}

// Texts gathered for a list of items and packed into one result buffer (wide, each ended by 0).
class TextPack {
 public:
  void Add(int32_t item, std::wstring text) { texts_.emplace_back(item, std::move(text)); }
  // Writes the buffer and hands each item its text; an empty list still writes an empty buffer.
  template <typename Fn>
  bool Place(SolveContext& c, int buffer, Fn assign) const {
    size_t chars = 0;
    for (const auto& [item, text] : texts_) chars += text.size() + 1;
    auto* block = static_cast<wchar_t*>(WriteResultBuffer(c, buffer, std::max<size_t>(chars, 1) * sizeof(wchar_t)));
    if (!block) return false;
    for (const auto& [item, text] : texts_) {
      std::wmemcpy(block, text.c_str(), text.size() + 1);
      assign(item, block);
      block += text.size() + 1;
    }
    return true;
  }

 private:
  std::vector<std::pair<int32_t, std::wstring>> texts_;
};

constexpr int32_t kPopulationReport = 10;  // the report code of the evolutionary engine's statistics

// A right side that follows the variables, lies on another sheet or is a formula is solved as the
// row "left side - right side" against 0. The record gives such a row as the user wrote it: the
// right side's value at the cells' current point is added back to the row's limits and value, to
// the engine's right side of the ranging section and to the population's row statistics.
void AddBackRightSide(SolveContext& c, ReportRecord& r, int32_t k, const RowInfo& info) {
  const ConstraintEntry* e = info.entry;
  if (!e || !(e->flags & kEntryRhsOnVariables) || (e->flags & kEntryObjectiveRow) || e->kind < 1 || e->kind > 3)
    return;
  std::vector<double> values(static_cast<size_t>(std::max(e->cells, 1)));
  if (!RightSideValues(c, *e, values.data())) return;
  const double shift = values[static_cast<size_t>(std::min(info.element, e->cells - 1))];
  auto add = [&](double* array, int32_t count) {
    if (array && k < count && std::fabs(array[k]) < 1e30) array[k] += shift;
  };
  add(r.rowLower, r.m);
  add(r.rowValues, r.m);
  add(r.rowUpper, r.m);
  if (!r.hasSecond) return;
  if (r.code1 == kPopulationReport) {
    add(r.rowExtra, r.m);  // the mean
    add(r.perRow[1], r.q);  // the maximum and minimum; the deviation keeps its value
    add(r.perRow[2], r.q);
  } else {
    add(r.perRow[0], r.q);
  }
}

}  // namespace

int32_t ResultRecordStore::StoreReportData(int32_t code1, int32_t code2, void* record, void* second) {
  SolveContext& c = m_context;
  if (c.buffers[1]) return 0;  // the first store of a call stands
  if (Store(code1, code2, record, second)) return 1;
  // A record that cannot be completed is not left half written: the reports find no record.
  for (int buffer : {1, 13, 14, 15, 16, 17, 19, 20, 21, 28}) WriteResultBuffer(c, buffer, 0);
  return 0;
}

bool ResultRecordStore::Store(int32_t code1, int32_t code2, void* record, void* second) {
  SolveContext& c = m_context;
  auto* r = static_cast<ReportRecord*>(WriteResultBuffer(c, 1, sizeof(ReportRecord), ResultBufferKind::ReportRecord));
  if (!r) return 0;
  r->code1 = code1;
  r->code2 = code2;
  r->startTime = c.startTime;
  r->storeTime = static_cast<int64_t>(std::time(nullptr));
  r->iterations = c.statistics.iterations;
  r->subproblems = c.progress.subproblemCount;
  r->integerSolutions = c.progress.solutionCount;
  r->objectiveZero = c.recordedObjective == 0 ? 1 : 0;
  const bool copy = !(HostGetIntInfo(&c, 15) == 0 && c.slack.mode == 0);
  // A problem the interpreter's build grew is reported as the user's model: its own variables, its
  // own constraint rows and the objective row; the added ones have no cell to describe.
  EngineReportRecord own{};
  EngineRangingRecord ownRanging{};
  std::vector<double> ownRows[4];
  if (ModelGrew(c)) {
    const int32_t variables = GetVariableCount(c), added = AddedRowCount(c);
    const int32_t constraints = GetRowCount(c) - (HasObjectiveRow(c) ? 1 : 0);
    if (const auto* first = static_cast<const EngineReportRecord*>(record)) {
      own = *first;
      own.variables = std::min(first->variables, variables);
      if (first->rows >= constraints + added) {
        own.rows = first->rows - added;
        double* const sources[4] = {first->rowLower, first->functionValues, first->rowUpper, first->rowValues};
        double** const targets[4] = {&own.rowLower, &own.functionValues, &own.rowUpper, &own.rowValues};
        for (int k = 0; k < 4; ++k) {
          if (!sources[k]) continue;
          ownRows[k].assign(sources[k], sources[k] + constraints);
          ownRows[k].insert(ownRows[k].end(), sources[k] + constraints + added, sources[k] + first->rows);
          *targets[k] = ownRows[k].data();
        }
      }
      record = &own;
    }
    if (const auto* ranging = static_cast<const EngineRangingRecord*>(second)) {
      ownRanging = *ranging;
      ownRanging.variables = std::min(ranging->variables, variables);
      ownRanging.rows = std::min(ranging->rows, constraints);
      second = &ownRanging;
    }
  }
  if (const auto* first = static_cast<const EngineReportRecord*>(record)) {
    r->hasFirst = 1;
    r->n = std::max(first->variables, 0);
    r->m = std::max(first->rows, 0);
    if (copy) {
      CopyArrays(c, 13, r->n, {first->lower, first->point, first->upper, first->variableValues},
                 {&r->lower, &r->point, &r->upper, &r->variableValues});
      CopyArrays(c, 14, r->m, {first->rowLower, first->functionValues, first->rowUpper, first->rowValues},
                 {&r->rowLower, &r->rowValues, &r->rowUpper, &r->rowExtra});
    }
  }
  if (const auto* ranging = static_cast<const EngineRangingRecord*>(second)) {
    r->hasSecond = 1;
    r->p = std::max(ranging->variables, 0);
    r->q = std::max(ranging->rows, 0);
    if (copy) {
      CopyArrays(
          c, 15, r->p,
          {ranging->objectiveCoefficients, ranging->costIncrease, ranging->costDecrease, ranging->lower,
           ranging->downDistance, ranging->downIndicator, ranging->upper, ranging->upIndicator, ranging->upDistance},
          {&r->perVariable[0], &r->perVariable[1], &r->perVariable[2], &r->perVariable[3], &r->perVariable[4],
           &r->perVariable[5], &r->perVariable[6], &r->perVariable[7], &r->perVariable[8]});
      CopyArrays(c, 16, r->q, {ranging->rightHandSides, ranging->rhsIncrease, ranging->rhsDecrease},
                 {&r->perRow[0], &r->perRow[1], &r->perRow[2]});
    }
  }

  // Items: variable i at its first cell, row r at its cell of the function table, and the bounds.
  const int32_t n = r->n, m = r->m;
  auto* items = static_cast<ResultItem*>(WriteResultBuffer(
      c, 17, std::max<size_t>(1, static_cast<size_t>(n) + static_cast<size_t>(m)) * sizeof(ResultItem)));
  if (!items) return 0;
  for (int32_t i = 0; i < n + m; ++i) items[i] = ResultItem{0, 0, 0, 0, nullptr, 0, -1};
  std::vector<IDSHEET> sheets;
  auto note = [&](IDSHEET s) {
    if (std::find(sheets.begin(), sheets.end(), s) == sheets.end() && sheets.size() < kMaxSheets) sheets.push_back(s);
  };
  const int32_t cellVariables = GetVariableCellCount(c);
  int32_t position = 0;
  uint16_t areaNumber = 0;
  for (const SheetAreas& s : c.variables.sheets)
    for (const XLREF12& a : s.areas) {
      ++areaNumber;
      for (int32_t k = 0; k < AreaCells(a); ++k, ++position) {
        const int32_t v = position < static_cast<int32_t>(c.variables.cellMap.size())
                              ? c.variables.cellMap[static_cast<size_t>(position)]
                              : position;
        if (v < 0 || v >= n || items[v].sheet != 0) continue;
        int32_t row = 0, col = 0;
        CellOfIndex(a, k, row, col);
        items[v] = ResultItem{row, col, s.sheet, areaNumber, nullptr, 0, -1};
        note(s.sheet);
      }
    }
  // A per-scenario variable of a later scenario block sits in the first block's cell.
  const int32_t perScenario = c.variables.perScenario;
  const int32_t common = cellVariables - perScenario;
  for (int32_t i = cellVariables; perScenario > 0 && i < n && i < GetVariableCount(c); ++i)
    items[i] = items[common + (i - common) % perScenario];

  TextPack rowTexts;
  ResultItem* rows = items + n;
  for (int32_t k = 0; k < m; ++k) {
    RowInfo info;
    if (!GetRowInfo(c, k, info)) continue;
    rows[k] = ResultItem{info.row, info.column, info.sheet, info.number, nullptr, info.kind, -1};
    rowTexts.Add(k, info.text);
    note(info.sheet);
    if (copy) AddBackRightSide(c, *r, k, info);
  }
  if (!rowTexts.Place(c, 28, [&](int32_t k, const wchar_t* text) { rows[k].text = text; })) return 0;
  r->variableItems = items;
  r->rowItems = rows;

  // Bound items: the cells of bound entries other than integer kinds, in table order.
  std::vector<ResultItem> bounds;
  TextPack boundTexts;
  for (const ConstraintEntry& e : c.functions.entries) {
    if (!(e.flags & kEntryBound) || (e.flags & (kEntryObjectiveRow | kEntryRhsOnVariables)) || e.kind == kKindInteger)
      continue;
    for (int32_t k = 0; k < e.cells; ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(e.area, k, row, col);
      const int32_t v = VariableOfCell(c, e.sheet, row, col);
      if (v < 0) return 0;  // a bound on a cell that is not a variable cell
      boundTexts.Add(static_cast<int32_t>(bounds.size()), e.rhs ? RightSideText(*e.rhs, k, e.sheet) : std::wstring());
      bounds.push_back(ResultItem{row, col, e.sheet, e.number, nullptr, e.kind, v});
      note(e.sheet);
    }
  }
  auto* boundItems =
      static_cast<ResultItem*>(WriteResultBuffer(c, 19, std::max<size_t>(1, bounds.size()) * sizeof(ResultItem)));
  if (!boundItems) return 0;
  std::copy(bounds.begin(), bounds.end(), boundItems);
  if (!boundTexts.Place(c, 20, [&](int32_t k, const wchar_t* text) { boundItems[k].text = text; })) return 0;
  r->boundCount = static_cast<int32_t>(bounds.size());
  r->boundItems = boundItems;

  // Distinct sheets: ids, then name pointers, then the names.
  std::vector<std::wstring> names;
  size_t chars = 0;
  for (IDSHEET s : sheets) {
    names.push_back(CachedSheetName(c, s));
    chars += names.back().size() + 1;
  }
  const size_t count = sheets.size();
  const size_t bytes = count * (sizeof(IDSHEET) + sizeof(wchar_t*)) + chars * sizeof(wchar_t) + 16;
  auto* block = static_cast<unsigned char*>(WriteResultBuffer(c, 21, bytes));
  if (block) {
    auto* ids = reinterpret_cast<IDSHEET*>(block);
    const size_t idBytes = (count * sizeof(IDSHEET) + alignof(wchar_t*) - 1) / alignof(wchar_t*) * alignof(wchar_t*);
    auto* pointers = reinterpret_cast<const wchar_t**>(block + idBytes);
    auto* text = reinterpret_cast<wchar_t*>(block + idBytes + count * sizeof(wchar_t*));
    for (size_t i = 0; i < count; ++i) {
      ids[i] = sheets[i];
      pointers[i] = text;
      std::wmemcpy(text, names[i].c_str(), names[i].size() + 1);
      text += names[i].size() + 1;
    }
    r->sheetCount = static_cast<int32_t>(count);
    r->sheetIds = ids;
    r->sheetNames = pointers;
  }
  r->savedValues = c.hasSavedValues ? c.savedValues.data() : nullptr;
  return 1;
}

int32_t ResultRecordStore::PutStringTable(intptr_t a, intptr_t b, intptr_t rows, int32_t columns,
                                          const char* const* strings) {
  SolveContext& c = m_context;
  // Refuse shapes that cannot be a table before touching either buffer's contents.
  constexpr int64_t kMaxStrings = 1 << 20;
  const int64_t count = static_cast<int64_t>(rows) * columns;
  if (rows < 0 || columns < 0 || rows > kMaxStrings || count > kMaxStrings || (count > 0 && !strings)) {
    WriteResultBuffer(c, 2, 0);
    WriteResultBuffer(c, 22, 0);
    return 0;
  }
  size_t chars = 0;
  for (int64_t i = 0; i < count; ++i) chars += (strings[i] ? std::strlen(strings[i]) : 0) + 1;
  auto* header = static_cast<StringTableHeader*>(WriteResultBuffer(c, 2, sizeof(StringTableHeader), ResultBufferKind::StringTable));
  auto* block = static_cast<unsigned char*>(
      WriteResultBuffer(c, 22, static_cast<size_t>(count) * sizeof(char*) + std::max<size_t>(chars, 1)));
  if (!header || !block) {
    WriteResultBuffer(c, 2, 0);
    WriteResultBuffer(c, 22, 0);
    return 0;
  }
  auto* pointers = reinterpret_cast<const char**>(block);
  char* text = reinterpret_cast<char*>(block + static_cast<size_t>(count) * sizeof(char*));
  for (int64_t i = 0; i < count; ++i) {
    const char* source = strings[i] ? strings[i] : "";
    const size_t length = std::strlen(source);
    std::memcpy(text, source, length + 1);
    pointers[i] = text;
    text += length + 1;
  }
  *header = StringTableHeader{a, b, static_cast<int32_t>(rows), columns, pointers};
  return 1;
}
