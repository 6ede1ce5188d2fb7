/*
 * Builds a sheet with two tables, one row per variable cell and one per constraint cell, each row
 * holding a best value and four statistics. The entry function takes the last solve's record,
 * tests that the statistics are present and only then creates a writer. That writer opens the
 * frame, lets the shared item walks call back for each row, gathers header and table cells in one
 * cache and has the frame flush it at the end. A stop in either walk ends the write with false,
 * the frame having already deleted the sheet.
 */
#include "reports/population_report.h"

#include <algorithm>

#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

constexpr UINT kProgressText = 2106;
constexpr int32_t kWidth = 7;  // columns B to H

// The statistics of the record's first and second sections: best value (variables), mean,
// standard deviation, maximum and minimum.
bool HasStatistics(const ReportRecordView& view) {
  const ReportRecord* r = view.record;
  if (!r) return false;
  // Arrays are required only for a table that has items, so a model with 4 variables and no
  // constraints passes on the variable test alone. The best values in point need no test here,
  // because TakeReportRecord gives no record without them.
  if (view.variables > 0 &&
      !(r->variableValues && r->hasSecond && r->p >= view.variables && r->perVariable[0] && r->perVariable[1] &&
        r->perVariable[2]))
    return false;
  if (view.rows > 0 &&
      !(r->rowExtra && r->hasSecond && r->q >= view.rows && r->perRow[0] && r->perRow[1] && r->perRow[2]))
    return false;
  return true;
}

class PopulationWriter : RowReportState {
 public:
  explicit PopulationWriter(bool outline) : RowReportState(outline) {}
  bool Write(const ReportRecordView& view);

 private:
  // The post-increment counts the items finished before this one: the first of six shows 0%, the
  // last 5 x 100 / 6 = 83%. The cap keeps the figure from passing 100%.
  bool Tick() { return m_frame.Progress(kProgressText, std::min(m_done++, m_total), m_total); }
  static std::vector<std::vector<CString>> Headings();
  // Columns B to H of one row; `best` and the mean in the model cell's number format.
  void WriteRow(int32_t h, const CString& ref, const VARIANT& best, double mean, double* const* spread, int32_t k);
};

std::vector<std::vector<CString>> PopulationWriter::Headings() {
  std::vector<CString> upper{CString(), CString()}, lower{ReportString(2097), ReportString(2098)};
  for (UINT id : {2099u, 2101u, 2102u, 2104u, 2105u}) upper.push_back(ReportString(id));
  for (UINT id : {2100u, 2100u, 2103u, 2100u, 2100u}) lower.push_back(ReportString(id));
  return {upper, lower};
}

// k indexes the three spread arrays, which fill columns F to H, and must lie within the item count
// that HasStatistics checked. Releasing best is left to the caller.
void PopulationWriter::WriteRow(int32_t h, const CString& ref, const VARIANT& best, double mean,
                                double* const* spread, int32_t k) {
  TableCursor& cursor = *m_cursor;
  m_cache.SetText(h, cursor.Column(2), GetReferenceText(ref, CString()).GetString());
  m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
  m_cache.SetValue(h, cursor.Column(4), best);
  m_cache.SetNumber(h, cursor.Column(5), mean);
  for (int32_t a = 0; a < 3; ++a) m_cache.SetNumber(h, cursor.Column(6 + a), spread[a][k]);
  m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
  m_rows.NumberFormatFrom(ref, h, cursor.Column(5));
}

bool PopulationWriter::Write(const ReportRecordView& view) {
  m_view = view;
  m_record = view.record;
  m_rows.SetRecord(m_record);
  m_frame.Open(1806, 2096, L"$A$1:$A$3", &m_cache);
  constexpr int32_t firstRow = 6;
  m_total = view.variables + view.rows;
  // Title rows and empty rows of the outline need rows of their own: without room the report is
  // written without outline.
  if (m_outline && !OutlineFits(*this, firstRow, 8)) m_outline = false;
  // Open sets the row limit from the host's version, so the cursor must be made after it. m_cursor
  // points to this local and is valid only until Write returns.
  TableCursor cursor(m_cache, m_frame.RowLimit(), firstRow);
  m_cursor = &cursor;
  const ReportRecord& r = *m_record;

  cursor.BeginTableRows(ReportString(2051), Headings(), kWidth);
  if (!m_frame.Progress(kProgressText, 0, m_total)) return false;
  const auto tick = [this] { return Tick(); };
  const bool variablesDone = WriteVariableItems(*this, tick, [&](int32_t i, const CString& ref, int32_t h) {
    VARIANT best;
    VariantInit(&best);
    best.vt = VT_R8;
    best.dblVal = r.point[i];
    // variableValues supplies the mean, while the best value comes from point.
    WriteRow(h, ref, best, r.variableValues[i], r.perVariable, i);
  });
  if (!variablesDone) return false;
  cursor.EndTable();

  cursor.Skip(1);
  if (view.rows > 0) cursor.BeginTableRows(ReportString(2107), Headings(), kWidth);
  else cursor.BeginTable(ReportString(2107), {ReportString(2046)}, 0);
  // A constraint's best value is its cell's value now, error values included.
  const bool rowsDone = WriteConstraintItems(*this, tick, [&](int32_t j, const CString& ref, const CString&, int32_t h) {
    VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
    WriteRow(h, ref, value, r.rowExtra[j], r.perRow, j);
    VariantClear(&value);
  });
  if (!rowsDone) return false;
  cursor.EndTable();
  m_frame.Close(&m_cache, L"B:H");
  return true;
}

}  // namespace

bool WritePopulationReport(bool outline) {
  const ReportRecordView view = TakeReportRecord();
  return RunReportWriter(HasStatistics(view), [&] { return PopulationWriter(outline).Write(view); });
}

}  // namespace Ambrel::Reports
