#include "reports/sensitivity_report.h"

#include <algorithm>

#include "modelformat/name_reads.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

constexpr UINT kProgressText = 2074;

class SensitivityWriter : RowReportState {
 public:
  explicit SensitivityWriter(bool outline) : RowReportState(outline) {}
  bool Write(const ReportRecordView& view);

 private:
  // The table's two heading rows: "Cell", "Name", "Final Value", then the columns of the record.
  std::vector<std::vector<CString>> Headings(UINT valueUpper, UINT valueLower, UINT rangeUpper, UINT rangeLower) const;
  int32_t Width() const { return m_ranging ? 7 : 4; }
  bool Tick() { return m_frame.Progress(kProgressText, std::min(m_done++, m_total), m_total); }
  int32_t WriteTarget();
  void WriteCommon(int32_t h, const CString& ref, const VARIANT& value, double price);
  void WriteRanging(int32_t h, double* const* arrays, int32_t count, int32_t index);
  bool WriteVariables();
  bool WriteConstraints();

  bool m_ranging = false;
};

std::vector<std::vector<CString>> SensitivityWriter::Headings(UINT valueUpper, UINT valueLower, UINT rangeUpper,
                                                              UINT rangeLower) const {
  std::vector<CString> upper{CString(), CString(), ReportString(2063), ReportString(valueUpper)};
  std::vector<CString> lower{ReportString(2047), ReportString(2048), ReportString(2064), ReportString(valueLower)};
  if (m_ranging) {
    for (UINT id : {rangeUpper, 2069u, 2071u}) upper.push_back(ReportString(id));
    for (UINT id : {rangeLower, 2070u, 2072u}) lower.push_back(ReportString(id));
  }
  return {upper, lower};
}

// Rows 5 to 7: the goal and the target cell with its value; the first row of the tables after it.
int32_t SensitivityWriter::WriteTarget() {
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  m_cache.SetText(5, 1, TargetCellLine(model).GetString());
  const CString target = ReadTargetReference(model);
  if (target.IsEmpty()) {
    m_cache.SetText(6, 2, ReportString(2046).GetString());
    return 2 + 6;
  }
  m_cache.SetText(6, 2, ReportString(2047).GetString());
  m_cache.SetText(6, 3, ReportString(2048).GetString());
  m_cache.SetText(6, 4, ReportString(2050).GetString());
  VARIANT format = ListFormat();
  m_cache.AddAutoFormat(L"$B$6:$D$7", format);
  m_cache.SetText(7, 2, GetReferenceText(target, CString()).GetString());
  m_cache.SetText(7, 3, GetCellCaption(m_rowLabels, m_columnLabels, target).c_str());
  VARIANT value = Excel::g_excelApp.GetRange(target.GetString()).GetValue2();
  m_cache.SetValue(7, 4, value);
  VariantClear(&value);
  m_rows.NumberFormatFrom(target, 7, 4);
  return 3 + 6;
}

// Columns B to E of a table row: the cell, its caption, its value and its price, the last two in
// the model cell's number format.
void SensitivityWriter::WriteCommon(int32_t h, const CString& ref, const VARIANT& value, double price) {
  TableCursor& cursor = *m_cursor;
  m_cache.SetText(h, cursor.Column(2), GetReferenceText(ref, CString()).GetString());
  m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
  m_cache.SetValue(h, cursor.Column(4), value);
  m_cache.SetNumber(h, cursor.Column(5), price);
  m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
  m_rows.NumberFormatFrom(ref, h, cursor.Column(5));
}

// Columns F to H: the coefficient or right side and its allowable increase and decrease, as the
// engine handed them over; cells past the engine's count stay empty.
void SensitivityWriter::WriteRanging(int32_t h, double* const* arrays, int32_t count, int32_t index) {
  if (!m_ranging || index >= count) return;
  for (int32_t k = 0; k < 3; ++k) m_cache.SetNumber(h, m_cursor->Column(6 + k), arrays[k][index]);
}

bool SensitivityWriter::WriteVariables() {
  TableCursor& cursor = *m_cursor;
  const bool hasSecond = m_record->hasSecond != 0;
  cursor.BeginTableRows(ReportString(2051), Headings(2065, hasSecond ? 2066 : 2073, 2067, 2068), Width());
  const bool done = WriteVariableItems(*this, [this] { return Tick(); }, [&](int32_t i, const CString& ref, int32_t h) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = m_record->point[i];
    WriteCommon(h, ref, value, m_record->variableValues[i]);
    WriteRanging(h, m_record->perVariable, m_record->p, i);
  });
  if (!done) return false;
  cursor.EndTable();
  return true;
}

bool SensitivityWriter::WriteConstraints() {
  TableCursor& cursor = *m_cursor;
  const bool hasSecond = m_record->hasSecond != 0;
  cursor.Skip(1);
  if (m_view.rows > 0)
    cursor.BeginTableRows(ReportString(2054),
                          Headings(hasSecond ? 2075 : 2079, hasSecond ? 2076 : 2080, 2077, 2078), Width());
  else
    cursor.BeginTable(ReportString(2054), m_view.variables > 0 ? std::vector<CString>{ReportString(2059)}
                                                               : std::vector<CString>{}, 0);
  const bool done =
      WriteConstraintItems(*this, [this] { return Tick(); }, [&](int32_t j, const CString& ref, const CString&, int32_t h) {
        VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
        WriteCommon(h, ref, value, m_record->rowExtra[j]);
        VariantClear(&value);
        WriteRanging(h, m_record->perRow, m_record->q, j);
      });
  if (!done) return false;
  cursor.EndTable();
  return true;
}

bool SensitivityWriter::Write(const ReportRecordView& view) {
  m_view = view;
  m_record = view.record;
  m_rows.SetRecord(m_record);
  const ReportRecord& r = *m_record;
  m_ranging = r.hasSecond != 0 && r.perVariable[0] && r.perVariable[1] && r.perVariable[2] && r.perRow[0] &&
              r.perRow[1] && r.perRow[2];
  m_frame.Open(1801, 2062, L"$A$1:$A$3", &m_cache);

  const int32_t firstRow = WriteTarget();
  m_total = view.variables + view.rows;
  // Block titles and the empty rows after blocks take rows of their own: without room for them
  // on the sheet the report is written without outline.
  if (m_outline) {
    const int64_t rowsNeeded = int64_t(firstRow) + 7 + m_total + 2 * int64_t(CountBlocks(r.variableItems, view.variables)) +
                               2 * int64_t(CountBlocks(r.rowItems, view.rows));
    if (rowsNeeded >= m_frame.RowLimit()) m_outline = false;
  }
  TableCursor tables(m_cache, m_frame.RowLimit(), firstRow);
  m_cursor = &tables;
  if (!m_frame.Progress(kProgressText, 0, m_total)) return false;
  if (!WriteVariables()) return false;
  if (!WriteConstraints()) return false;
  m_frame.Close(&m_cache, L"B:H");
  return true;
}

}  // namespace

bool WriteSensitivityReport(bool outline) {
  const ReportRecordView view = TakeReportRecord();
  // Reduced costs and prices are read for every listed item: a record without them writes nothing.
  const bool usable = view.record && !(view.variables > 0 && !view.record->variableValues) &&
                      !(view.rows > 0 && !view.record->rowExtra);
  return RunReportWriter(usable, [&] { return SensitivityWriter(outline).Write(view); });
}

}  // namespace Ambrel::Reports
