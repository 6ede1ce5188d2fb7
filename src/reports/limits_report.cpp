#include "reports/limits_report.h"

#include <utility>
#include <vector>

#include "modelformat/names_updater.h"
#include "modelformat/run_in_excel.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/solve_snapshot.h"
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

constexpr UINT kProgressText = 2091;
constexpr int32_t kResolveAction = 3;     // Solve: the model as the names define it now
constexpr int32_t kStoppedByUser = 6;     // Solve's result when the user stopped it
constexpr int32_t kUnbounded = 4;         // Solve's result when the objective does not converge
constexpr UINT kNoLimitText = 2305;       // "No limit"
constexpr int32_t kGoalMax = 1, kGoalMin = 2;
constexpr int32_t kFirstDataRow = 13;

class LimitsWriter : RowReportState {
 public:
  explicit LimitsWriter(bool outline)
      : RowReportState(outline),
        m_snapshot(Excel::g_excelApp.GetActiveSheet(), {L"solver_adj", L"solver_adj1", L"solver_opt", L"solver_typ"}) {}
  bool Write(const ReportRecordView& view);

 private:
  using Block = ModelRows::Block;
  struct Place {
    int32_t row, offset;
  };
  void WriteTarget();
  void WriteVariables();
  // One limit solve of the model reduced to the cell `ref`, as its only variable and its objective.
  int32_t SolveVariableLimit(const CString& ref, bool maximise);
  // The cell's value and the target's after a limit solve, in table columns `column` and the next;
  // after an unbounded limit solve the cell has no limit that way, and the columns say so.
  void WriteLimit(const Place& place, int32_t column, const CString& ref, bool unbounded);
  void WriteCellValue(int32_t row, int32_t column, const CString& ref);

  SolveStateSnapshot m_snapshot;
  CString m_target;
  std::vector<CString> m_refs;
  std::vector<Place> m_places;
};

void LimitsWriter::WriteTarget() {
  m_cache.SetText(6, 3, ReportString(2083).GetString());
  m_cache.SetText(7, 2, ReportString(2082).GetString());
  m_cache.SetText(7, 3, ReportString(2084).GetString());
  m_cache.SetText(7, 4, ReportString(2085).GetString());
  VARIANT format = ListFormat();
  m_cache.AddAutoFormat(L"$B$6:$D$8", format);
  if (m_target.IsEmpty()) {
    m_cache.SetText(8, 2, ReportString(2059).GetString());
    return;
  }
  m_cache.SetText(8, 2, GetReferenceText(m_target, CString()).GetString());
  m_cache.SetText(8, 3, GetCellCaption(m_rowLabels, m_columnLabels, m_target).c_str());
  WriteCellValue(8, 4, m_target);
}

void LimitsWriter::WriteCellValue(int32_t row, int32_t column, const CString& ref) {
  VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
  m_cache.SetValue(row, column, value);
  VariantClear(&value);
  m_rows.NumberFormatFrom(ref, row, column);
}

// The variables' rows (cell, caption, final value), with a title row above each variable area in
// outline; each variable's place is kept for its limits.
void LimitsWriter::WriteVariables() {
  TableCursor& cursor = *m_cursor;
  std::vector<CString> upper(9), lower(9);
  upper[1] = ReportString(2086);
  upper[4] = ReportString(2087);
  upper[5] = ReportString(2083);
  upper[7] = ReportString(2090);
  upper[8] = ReportString(2083);
  lower[0] = ReportString(2082);
  lower[1] = ReportString(2084);
  lower[2] = ReportString(2085);
  lower[4] = lower[7] = ReportString(2088);
  lower[5] = lower[8] = ReportString(2089);
  cursor.SetFormatGroups({{2, 4}, {6, 7}, {9, 10}});
  cursor.BeginTableRows(CString(), {upper, lower}, 9);
  Block block;
  for (int32_t i = 0; i < m_view.variables; ++i) {
    const ResultItem& item = m_record->variableItems[i];
    const CString ref = m_rows.CellRef(item);
    if (m_outline) m_rows.EnterVariableRow(block, item, ref, cursor);
    const int32_t h = cursor.Row();
    m_cache.SetText(h, cursor.Column(2), GetReferenceText(ref, CString()).GetString());
    m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
    m_cache.SetNumber(h, cursor.Column(4), m_record->point[i]);
    m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
    m_refs.push_back(ref);
    m_places.push_back({h, cursor.Offset()});
    cursor.NextRow();
    if (m_outline)
      m_rows.LeaveVariableRow(block, i + 1 < m_view.variables ? &m_record->variableItems[i + 1] : nullptr, cursor);
  }
  cursor.EndTable();
}

int32_t LimitsWriter::SolveVariableLimit(const CString& ref, bool maximise) {
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  {
    CExcelNamesUpdater updater(model, 0);
    Excel::CExcelRange cell = Excel::g_excelApp.GetRange(ref.GetString());
    updater.AddRange(L"solver_adj", cell);
    updater.AddRange(L"solver_opt", cell);
    updater.AddInt(L"solver_typ", maximise ? kGoalMax : kGoalMin);
    Excel::CExcelName second;
    if (model.GetNames().TryGetItem(L"solver_adj1", second)) updater.QueueDeleteName(L"solver_adj1");
    if (!updater.FlushNames())
      ThrowNamesNotWritten();
  }
  model.Activate();
  const int32_t result = RunInExcel(kResolveAction);
  m_snapshot.RestoreNames();
  return result;
}

void LimitsWriter::WriteLimit(const Place& place, int32_t column, const CString& ref, bool unbounded) {
  if (unbounded) {
    m_cache.SetText(place.row, place.offset + column, ReportString(kNoLimitText).GetString());
    return;
  }
  Excel::g_excelApp.Calculate();
  WriteCellValue(place.row, place.offset + column, ref);
  if (!m_target.IsEmpty()) WriteCellValue(place.row, place.offset + column + 1, m_target);
}

bool LimitsWriter::Write(const ReportRecordView& view) {
  m_view = view;
  m_record = view.record;
  m_rows.SetRecord(m_record);
  m_frame.Open(1802, 2081, L"$A$1:$A$3", &m_cache);
  m_target = ReadTargetReference(m_frame.ModelSheet());
  WriteTarget();
  // Block titles and the empty rows after blocks take rows of their own: without room for them on
  // the sheet the report is written without outline.
  if (m_outline &&
      int64_t(kFirstDataRow) + view.variables + 2 * int64_t(CountBlocks(m_record->variableItems, view.variables)) >=
          m_frame.RowLimit())
    m_outline = false;
  TableCursor table(m_cache, m_frame.RowLimit(), kFirstDataRow - 2);  // two heading rows, no title
  m_cursor = &table;
  if (!m_frame.Progress(kProgressText, 0, view.variables)) return false;
  WriteVariables();

  for (size_t i = 0; i < m_refs.size(); ++i) {
    for (const bool maximise : {false, true}) {
      const int32_t result = SolveVariableLimit(m_refs[i], maximise);
      if (result == kStoppedByUser) {
        m_frame.Abandon();
        return false;
      }
      WriteLimit(m_places[i], maximise ? 9 : 6, m_refs[i], result == kUnbounded);
    }
    m_snapshot.RestoreValues();
  }

  m_frame.Close(&m_cache, L"B:J");
  for (const wchar_t* spacer : {L"E:E", L"H:H"}) m_frame.Sheet().GetRange(spacer).PutColumnWidth(1.5);
  return true;
}

}  // namespace

bool WriteLimitsReport(bool outline) {
  const ReportRecordView view = TakeReportRecord();
  return RunReportWriter(view.record != nullptr, [&] { return LimitsWriter(outline).Write(view); });
}

}  // namespace Ambrel::Reports
