// What the writers that list model cells row by row share: the cells of the report record's items
// on their sheets, right sides as the user reads them, number formats taken from the model, and the
// outline blocks (a title row above each variable area or constraint, an empty row after it).
#pragma once

#include <afx.h>

#include <cstdint>
#include <functional>
#include <map>

#include "hostbridge/excel_workbook.h"
#include "reports/label_cache.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"
#include "reports/worksheet_cache.h"
#include "solve/result_records.h"

namespace Ambrel::Reports {

class ModelRows {
 public:
  // One outline block: its title row is remembered when it opens and written when it closes.
  struct Block {
    bool open = false;
    int32_t number = 0;
    int32_t titleRow = 0;
    CString firstRef, lastRef;
    CString firstRhs, lastRhs;
    CString relation;
    bool rhsIsReference = false;
    IDSHEET sheet = 0;
  };

  ModelRows(CWorksheetCache& cache, Excel::CExcelWorksheet& modelSheet) : m_cache(cache), m_modelSheet(modelSheet) {}
  void SetRecord(const ReportRecord* record) { m_record = record; }

  // The external local address of an item's cell.
  CString CellRef(const ResultItem& item);
  // The right side's reference (external) or its text, and in `shown` how the report shows it.
  CString RightSide(const ResultItem& item, CString& shown);
  // Queues the number format of the model cell `ref` for report cell (row, column).
  void NumberFormatFrom(const CString& ref, int32_t row, int32_t column);

  // Opens a block at the cursor's row, leaving that row for the title.
  void OpenBlock(Block& block, int32_t number, IDSHEET sheet, TableCursor& cursor);
  // Writes the title of an open block (variable areas are 1-based), groups its rows and leaves an
  // empty row after them.
  void CloseVariableBlock(Block& block, TableCursor& cursor);
  // Around one variable's row of an outlined table: before it, a new area closes the open block and
  // opens its own, and the block reaches the variable's cell; after it, the block closes when the
  // next variable (null after the last) lies in another area.
  void EnterVariableRow(Block& block, const ResultItem& item, const CString& ref, TableCursor& cursor);
  void LeaveVariableRow(Block& block, const ResultItem* next, TableCursor& cursor);
  void CloseConstraintBlock(Block& block, TableCursor& cursor);

 private:
  Excel::CExcelWorksheet& SheetOf(IDSHEET id);
  void CloseBlock(Block& block, const CString& title, TableCursor& cursor);
  CWorksheetCache& m_cache;
  Excel::CExcelWorksheet& m_modelSheet;
  const ReportRecord* m_record = nullptr;
  std::map<IDSHEET, Excel::CExcelWorksheet> m_sheets;
};

// What a writer of model rows keeps for one call: its frame (guards from construction), cell
// cache, label caches, model rows, the record and the table cursor, and its progress count.
struct RowReportState {
  explicit RowReportState(bool outline) : m_outline(outline), m_frame(true) {}
  bool m_outline;
  ReportFrame m_frame;
  CWorksheetCache m_cache;
  CRowColCache m_rowLabels{0};
  CRowColCache m_columnLabels{1};
  ModelRows m_rows{m_cache, m_frame.ModelSheet()};
  const ReportRecord* m_record = nullptr;
  ReportRecordView m_view;
  TableCursor* m_cursor = nullptr;
  int32_t m_done = 0, m_total = 0;
};

// The walks over a table's items that writers of one row per item share: `tick` before each item
// (false: the user stopped, and so does the walk), the outline blocks by variable area or by
// constraint, and `row` writing the item's cells at the cursor's row h. A constraint's right side
// (codes 1 to 3) comes as the report shows it. False when the user stopped.
using VariableRowWriter = std::function<void(int32_t i, const CString& ref, int32_t h)>;
using ConstraintRowWriter = std::function<void(int32_t j, const CString& ref, const CString& rhsShown, int32_t h)>;
bool WriteVariableItems(RowReportState& s, const std::function<bool()>& tick, const VariableRowWriter& row);
bool WriteConstraintItems(RowReportState& s, const std::function<bool()>& tick, const ConstraintRowWriter& row);
// Whether the outline's title rows and empty rows fit on the sheet: the tables start at `firstRow`
// and take `fixedRows` rows of titles, headings and gaps besides one row per item.
bool OutlineFits(const RowReportState& s, int32_t firstRow, int32_t fixedRows);

// The number of outline blocks of a list: runs of items with the same block number.
int32_t CountBlocks(const ResultItem* items, int32_t count);
// "Target Cell (Max)", "(Min)", "(Value Of)" or "()" by the model's solver_typ.
CString TargetCellLine(Excel::CExcelWorksheet& modelSheet);
// The target cell's reference (solver_opt without its "="); empty without a target.
CString ReadTargetReference(Excel::CExcelWorksheet& modelSheet);
// A writer's entry: the error box when the last solve left no usable report record (`usable`
// false), else `write` with the host's failures shown in the error box. False when no report was
// written.
template <typename Write>
bool RunReportWriter(bool usable, Write&& write) {
  if (!usable) {
    ShowReportError(ReportString(kNoReportDataText).GetString());
    return false;
  }
  try {
    return write();
  } catch (Excel::CComException& failure) {
    ShowReportError(failure);
    return false;
  }
}
// A right side as the solve keeps it ("R5C4" for a cell of `sheet`, "'Data'!R5C4" for a cell of
// another sheet, else the value's or formula's text): its external reference or its text, and in
// `shown` how the report shows it (a formula in the user's reference style).
CString RightSideOnSheet(Excel::CExcelWorksheet& sheet, const CString& stored, CString& shown);
// A comment name's text: its ="..." constant without the quotes, doubled quotes made single.
CString ReadComment(Excel::CExcelWorksheet& sheet, const std::wstring& name);
// A relation code's text: "<=", "=", ">=", "=integer", "=binary", "=alldifferent", "=conic",
// "=conic-r"; empty for any other code.
CString RelationText(int32_t code);

}  // namespace Ambrel::Reports
