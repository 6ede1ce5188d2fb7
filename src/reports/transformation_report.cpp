/*
 * Puts the added variables and constraints of a model build on a report sheet as four counts and
 * two tables. Both lists must exist before the frame is opened; the cells are then gathered in one
 * cache, which the frame receives again on closing. The tables share one cursor, so the
 * constraints start on the row after the last variable, in whatever column block the cursor has
 * reached.
 */
#include "reports/transformation_report.h"

#include <vector>

#include "reports/report_frame.h"
#include "reports/table_cursor.h"
#include "solve/transformation_list.h"

namespace Ambrel::Reports {

namespace {

CString Count(UINT id, int32_t value) {
  // The number is appended directly, so any space before it has to come from the resource text.
  CString text = ReportString(id);
  text.AppendFormat(L"%d", value);
  return text;
}

// One table: its title in column B, then headings "Created", "Origin", "Type" over the rows, each
// row the created cell, its origin and its type.
void WriteTable(CWorksheetCache& cache, TableCursor& cursor, Excel::CExcelWorksheet& reportSheet, UINT titleId,
                UINT headingId, const TransformationList& list, bool constraints) {
  // Written here because BeginTable would put a title in column A. It gets an empty title below,
  // so a part continued to the right repeats the headings alone.
  cache.SetText(cursor.Row(), 2, ReportString(titleId).GetString());
  cursor.Skip(1);
  // The headings stand over their own values: created cell, origin, type.
  cursor.BeginTable(CString(), {ReportString(headingId + 2), ReportString(headingId), ReportString(headingId + 1)}, 4);
  for (int32_t k = 0; k < list.artificial; ++k) {
    const wchar_t* cell = list.cells ? list.cells[k] : nullptr;
    const int32_t h = cursor.Row();
    CString created;
    if (cell && *cell) {
      // Caught per cell: a reference that cannot be formatted appears as its raw text, and the
      // other rows are still written.
      try {
        created = Excel::g_excelApp.FormatReference(cell, reportSheet);
      } catch (Excel::CComException&) {
        created = cell;
      }
    }
    cache.SetText(h, cursor.Column(2), created.GetString());
    // A missing origins or types array is passed on as code -1.
    cache.SetText(h, cursor.Column(3), TransformationOriginText(list.origins ? list.origins[k] : -1).GetString());
    cache.SetText(h, cursor.Column(4), TransformationTypeText(list.types ? list.types[k] : -1, constraints).GetString());
    cursor.NextRow();
  }
  cursor.EndTable();
}

}  // namespace

CString TransformationOriginText(int32_t code) {
  return code >= kOriginNone && code <= kOriginBinaryProduct ? ReportString(2138 + static_cast<UINT>(code)) : CString();
}

CString TransformationTypeText(int32_t code, bool constraint) {
  if (constraint) return code == kAddedLessEqual ? ReportString(2156) : code == kAddedGreaterEqual ? ReportString(2157) : CString();
  // Codes map by position onto consecutive strings from 2149, so the order of the codes and that
  // of the strings must change together.
  return code >= kAddedBinary && code <= kAddedContinuous ? ReportString(2149 + static_cast<UINT>(code - kAddedBinary))
                                                          : CString();
}

bool WriteTransformationReport() {
  const TransformationList* variables = GetTransformationList(kAddedVariablesBuffer);
  const TransformationList* constraints = GetTransformationList(kAddedConstraintsBuffer);
  if (!variables || !constraints) return false;
  try {
    ReportFrame frame(false);
    CWorksheetCache cache;
    frame.Open(1809, 2129, L"$A$1:$A$7", &cache);
    cache.SetText(4, 1, Count(2130, variables->artificial).GetString());
    cache.SetText(5, 1, Count(2131, variables->original).GetString());
    cache.SetText(6, 1, Count(2132, constraints->artificial).GetString());
    cache.SetText(7, 1, Count(2133, constraints->original).GetString());
    TableCursor cursor(cache, frame.RowLimit(), 8);
    WriteTable(cache, cursor, frame.Sheet(), 2134, 2135, *variables, false);
    WriteTable(cache, cursor, frame.Sheet(), 2152, 2153, *constraints, true);
    frame.Close(&cache, L"B:E");
    // Reached only after Close has returned.
    return true;
  } catch (Excel::CComException& failure) {
    ShowReportError(failure);
    return false;
  }
}

}  // namespace Ambrel::Reports
