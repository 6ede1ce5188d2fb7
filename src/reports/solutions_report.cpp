/*
 * Builds one sheet in one of two ways: from the solution store, matched by position to the
 * variable cells' names, or from an engine's table of texts, which brings its own names and
 * values. Write puts the common lines in rows 4 to 6 and hands over to one of the two; both ask
 * SolutionsPerBlock for a width and then feed a SolutionGrid solution by solution. Everything goes
 * into the worksheet cache that the frame receives on opening and closing. The grid keeps a
 * reference to the writer's name list, so that list must have its final content before a grid is
 * made.
 */
#include "reports/solutions_report.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "macroapi/result_messages.h"
#include "model/model_queries.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"
#include "solve/engine_list.h"
#include "solve/result_records.h"
#include "solve/solve_context.h"

namespace Ambrel::Reports {

namespace {

constexpr int32_t kFirstColumn = 3;   // solutions from column C on
constexpr int32_t kLastColumn = 16384;

// The variable cells' display texts from the report record of the last solve, up to the first
// item without a sheet; none without a record.
std::vector<CString> VariableNames() {
  std::vector<CString> names;
  // Kind and size are tested before the cast, because the buffer is untyped and may hold another
  // kind of result.
  if (GetSolveBufferKind(1) != ResultBufferKind::ReportRecord || GetSolveBufferSize(1) < sizeof(ReportRecord))
    return names;
  const auto* r = static_cast<const ReportRecord*>(GetSolveBuffer(1));
  if (!r || !r->hasFirst || !r->variableItems) return names;
  auto sheets = Excel::g_excelApp.GetActiveWorkbook().GetWorksheets();
  for (int32_t k = 0; k < r->n && r->variableItems[k].sheet != 0; ++k) {
    const ResultItem& item = r->variableItems[k];
    Excel::CExcelWorksheet sheet = sheets.GetItem(LookupSheetName(*r, item.sheet).GetString());
    // Items count rows and columns from 0 and GetItemRC from 1, so an item with row 1 and column 1
    // is cell B2.
    const CString ref = sheet.GetRange(L"A1").GetItemRC(item.row + 1, item.column + 1).GetExternalAddressLocal();
    names.push_back(GetReferenceText(ref, CString()));
  }
  return names;
}

// The engine's table of result buffer 2 when it is one of the kind this report reads: row 0 the
// kind "3" and six statistics, then the names and values.
const StringTableHeader* EngineTable() {
  if (GetSolveBufferKind(2) != ResultBufferKind::StringTable || GetSolveBufferSize(2) < sizeof(StringTableHeader))
    return nullptr;
  const auto* t = static_cast<const StringTableHeader*>(GetSolveBuffer(2));
  // Seven columns are the least that works: the statistics and the solution count are read from
  // indexes 1 to 6 of row 0 without further checks.
  if (!t || !t->strings || t->rows < 1 || t->columns < 7) return nullptr;
  return std::string(t->strings[0] ? t->strings[0] : "") == "3" ? t : nullptr;
}

CString Narrow(const char* text) { return CString(text ? text : ""); }

// The solution table: blocks of `w` solution columns under the names, each block `names` rows
// below a heading row, the next block after an empty row.
class SolutionGrid {
 public:
  // Here top is the row of the first value, not of the heading, which goes one row above it; top
  // must therefore be at least 2.
  SolutionGrid(CWorksheetCache& cache, const std::vector<CString>& names, int32_t w, int32_t top, int32_t rowLimit,
               bool outline)
      : m_cache(cache), m_names(names), m_w(w), m_top(top), m_limit(rowLimit), m_outline(outline) {}

  // The next solution's column: its heading and, through `value`, its n values.
  void Add(const CString& heading, const std::function<void(int32_t row, int32_t column, int32_t k)>& value) {
    const int32_t n = static_cast<int32_t>(m_names.size());
    // The column is back at the first one only before a block's first solution, so names and
    // format are written once per block and a grid without solutions stays empty.
    if (m_column == kFirstColumn) StartBlock();
    if (m_column <= kLastColumn) {
      m_cache.SetText(m_top - 1, m_column, heading.GetString());
      for (int32_t k = 0; k < n && m_top + k < m_limit; ++k) value(m_top + k, m_column, k);
    }
    // After w solutions the next block begins. With 5 names and top 10, the heading is in row 9,
    // the values in rows 10 to 14, row 15 stays empty, the next heading is in row 16 and top
    // becomes 17.
    if (++m_column == m_w + kFirstColumn) {
      m_column = kFirstColumn;
      m_top += n + 2;
    }
  }
  int32_t LastColumn() const { return std::min(m_w + kFirstColumn - 1, kLastColumn); }

 private:
  void StartBlock() {
    const int32_t n = static_cast<int32_t>(m_names.size());
    m_cache.SetText(m_top - 1, 2, ReportString(2198).GetString());
    for (int32_t k = 0; k < n && m_top + k < m_limit; ++k) m_cache.SetText(m_top + k, 2, m_names[k].GetString());
    const int32_t bottom = std::min(m_top + n - 1, m_limit - 1);
    m_cache.AddAutoFormat(RectangleAddress(m_top - 1, 2, bottom, LastColumn()).GetString(), ListFormat());
    // The group starts at the second name, so the heading and the first name stay visible when it
    // is collapsed; a block with a single row gets no group.
    if (m_outline && n > 1 && bottom > m_top) m_cache.AddGroup(RectangleAddress(m_top + 1, 2, bottom, 2).GetString());
  }
  CWorksheetCache& m_cache;
  const std::vector<CString>& m_names;
  int32_t m_w;
  int32_t m_top;
  int32_t m_limit;
  bool m_outline;
  int32_t m_column = kFirstColumn;
};

class SolutionsWriter {
 public:
  SolutionsWriter(bool outline) : m_outline(outline), m_frame(false) {}
  bool Write(bool engineTable);

 private:
  bool WriteStored(const SolutionStore* store, int32_t& lastColumn);
  void WriteEngineTable(int32_t& lastColumn);
  bool m_outline;
  ReportFrame m_frame;
  CWorksheetCache m_cache;
  std::vector<CString> m_names;
};

// Returns false only when the progress call asks to stop. Without solutions it returns true with
// just the label written and lastColumn unchanged, so the sheet is still finished.
bool SolutionsWriter::WriteStored(const SolutionStore* store, int32_t& lastColumn) {
  m_cache.SetText(8, 1, ReportString(2197).GetString());
  const int32_t s = store ? static_cast<int32_t>(store->entries.size()) : 0;
  // Row 10 is the first value row: the label takes row 8 and the first block's heading row 9.
  const int32_t w = SolutionsPerBlock(s, static_cast<int32_t>(m_names.size()), 10, m_frame.RowLimit());
  if (w == 0) return true;
  SolutionGrid grid(m_cache, m_names, w, 10, m_frame.RowLimit(), m_outline);
  lastColumn = grid.LastColumn();
  for (int32_t k = 1; k <= s; ++k) {
    if (!m_frame.Progress(4201, k - 1, s)) return false;
    const StoredSolution& solution = store->entries[static_cast<size_t>(k - 1)];
    CString heading;
    heading.Format(L"%ls%d (Obj = %g)", ReportString(2199).GetString(), k, solution.objective);
    grid.Add(heading, [&](int32_t row, int32_t column, int32_t v) {
      // A stored point may have fewer values than there are names; the remaining cells of its
      // column stay empty.
      if (v < static_cast<int32_t>(solution.values.size())) m_cache.SetNumber(row, column, solution.values[size_t(v)]);
    });
  }
  return true;
}

void SolutionsWriter::WriteEngineTable(int32_t& lastColumn) {
  const StringTableHeader* t = EngineTable();
  if (!t) return;
  const auto text = [t](int64_t index) { return t->strings[index]; };
  m_cache.SetText(7, 1, ReportString(2190).GetString());
  m_cache.AddHeadingCell(7, 1);
  // Each entry gives a target cell, an index into row 0 of the table and the label that follows
  // the text. Index 0 is left out because it holds the kind.
  const struct {
    int32_t row, column, index;
    UINT id;
  } statistics[] = {{8, 2, 6, 2191}, {9, 2, 1, 2192}, {10, 2, 2, 2193}, {10, 3, 3, 2194}, {11, 2, 4, 2195}, {11, 3, 5, 2196}};
  for (const auto& s : statistics)
    m_cache.SetText(s.row, s.column, (Narrow(text(s.index)) + ReportString(s.id)).GetString());
  m_cache.AddAutoFormat(L"$B$7:$C$11", ListFormat());

  // Below the statistics: the label in row 13, the first heading row 14.
  m_cache.SetText(13, 1, ReportString(2197).GetString());
  const int64_t count = int64_t(t->rows) * t->columns;
  const int64_t first = t->columns;  // row 1 on
  // The names come from row 1 of the table on, as many as the report record has variables but no
  // more than the table has entries there. The product above is taken in 64 bits so that large
  // dimensions cannot overflow.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(m_names.size(), std::max<int64_t>(count - first, 0)));
  m_names.resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) m_names[size_t(k)] = Narrow(text(first + k));
  const int32_t found = std::max(0, std::atoi(text(6) ? text(6) : ""));
  // The count the engine states is limited to the complete solutions the table has room for. With
  // 3 rows of 7 columns and 3 names, (21 - 7 - 3) / 3 gives 3, so a stated count of 5 becomes 3.
  const int64_t available = n > 0 ? (count - first - n) / n : 0;
  const int32_t m = static_cast<int32_t>(std::min<int64_t>(found, available));
  const int32_t w = SolutionsPerBlock(m, n, 15, m_frame.RowLimit());
  if (w == 0) return;
  SolutionGrid grid(m_cache, m_names, w, 15, m_frame.RowLimit(), m_outline);
  lastColumn = grid.LastColumn();
  for (int32_t k = 1; k <= m; ++k) {
    CString heading;
    heading.Format(L"%ls%d", ReportString(2199).GetString(), k);
    grid.Add(heading, [&](int32_t row, int32_t column, int32_t v) {
      // Values follow the names without gaps, regardless of the table's rows. With 7 columns and 3
      // names, solution 1 is at indexes 10 to 12 and solution 2 at 13 to 15.
      m_cache.SetTextA(row, column, text(first + n + int64_t(k - 1) * n + v));
    });
  }
}

bool SolutionsWriter::Write(bool engineTable) {
  m_frame.Open(1807, 2187, L"$A$1:$A$6", &m_cache);
  const CEngineInfo* engine = nullptr;
  // The engine's name is only informative: if it can't be found, the line is written without it
  // and the report goes on.
  try {
    engine = GetSelectedEngine();
  } catch (...) {
  }
  const SolutionStore* store = GetSolutionStore();
  m_names = VariableNames();
  CString count;
  count.Format(ReportString(4200).GetString(), store ? static_cast<int32_t>(store->entries.size()) : 0);
  m_cache.SetText(4, 1, (ReportString(2188) + Ambrel::Macro::GetSolveResultMessage()).GetString());
  m_cache.SetText(5, 1, (ReportString(2189) + (engine ? CString(engine->m_engineName.c_str()) : CString())).GetString());
  m_cache.SetText(6, 1, count.GetString());
  // Columns B to G are the least that is passed to Close, also when no grid was written.
  int32_t lastColumn = 7;
  if (engineTable) WriteEngineTable(lastColumn);
  else if (!WriteStored(store, lastColumn)) return false;
  m_frame.Close(&m_cache, (L"B:" + ColumnLetters(std::max(lastColumn, 7))).GetString());
  return true;
}

}  // namespace

int32_t SolutionsPerBlock(int32_t solutions, int32_t names, int32_t firstRow, int32_t rowLimit) {
  if (solutions <= 0) return 0;
  const auto lastRow = [&](int64_t w) {
    const int64_t blocks = (solutions + w - 1) / w;
    return firstRow + (blocks - 1) * (int64_t(names) + 2) + std::max(names, 1) - 1;
  };
  // Widening the blocks reduces their number and so the rows used. For 20 solutions of 30000 names
  // from row 10 with limit 65536, width 8 needs 3 blocks ending in row 90013; width 10 needs 2
  // ending in row 60011, so 10 is returned. If even the widest block doesn't fit, that width is
  // returned and the grid cuts off the rows at the limit.
  int32_t w = std::min(solutions, 8);
  while (w < solutions && w < kLastColumn - kFirstColumn + 1 && lastRow(w) >= rowLimit) ++w;
  return w;
}

// Looks at the buffer's kind only; EngineTable checks the content later, and a table it turns down
// leaves a report with just the common lines.
bool SolutionsFromEngineTable() { return GetSolveBufferKind(2) == ResultBufferKind::StringTable; }

bool WriteSolutionsReport(bool outline, bool engineTable) {
  try {
    return SolutionsWriter(outline).Write(engineTable);
  } catch (Excel::CComException& failure) {
    ShowReportError(failure);
    return false;
  }
}

}  // namespace Ambrel::Reports
