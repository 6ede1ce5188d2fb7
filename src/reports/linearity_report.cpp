/*
 * Writes one table for the target and one each for variables and constraints, turning the
 * linearity codes of the last solve into words. WriteLinearityReport takes the record and checks
 * that it has codes, then Write opens the frame, places the target and hands row callbacks to the
 * shared item loops. Those loops work through m_record, m_view and m_cursor, so Write sets all
 * three before calling them. A false progress answer ends the writing before the frame is closed.
 */
#include "reports/linearity_report.h"

#include <algorithm>
#include <cmath>

#include "model/model_addin.h"
#include "modelformat/name_reads.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

constexpr UINT kProgressText = 2119;
constexpr UINT kYes = 2109, kNo = 2110, kUnknown = 2111;
constexpr int32_t kWidth = 5;  // columns B to F

// An array may be null when its count is 0, because no loop then reads it; a null record fails at
// once.
bool HasCodes(const ReportRecordView& view) {
  const ReportRecord* r = view.record;
  return r && !(view.variables > 0 && !r->variableValues) && !(view.rows > 0 && !r->rowExtra);
}

// The target's text: "No" when a variable occurs nonlinearly in it, "???" when a variable's test
// was undetermined, else "Yes". A "Value Of" target is a row of its own whose code the record
// does not carry: "???".
CString TargetText(const ReportRecord& r, int32_t goal) {
  if (goal == 3) return ReportString(kUnknown);
  UINT text = kYes;
  for (int32_t i = 0; i < r.n; ++i) {
    const double code = r.variableValues[i];
    if (code == 2) return ReportString(kNo);
    if (!(code == 0 || code == 1)) text = kUnknown;
  }
  return ReportString(text);
}

class LinearityWriter : RowReportState {
 public:
  explicit LinearityWriter(bool outline) : RowReportState(outline) {}
  bool Write(const ReportRecordView& view);

 private:
  // Both item loops count on the same m_done, so progress runs on from the variables to the
  // constraints instead of starting again, and the cap keeps it within the total.
  bool Tick() { return m_frame.Progress(kProgressText, std::min(m_done++, m_total), m_total); }
  // Rows 6 to 8; the row of the variables' title.
  int32_t WriteTarget();
  void WriteCode(int32_t h, int32_t column, double code);
  static std::vector<CString> Headings(UINT d, UINT e, UINT f);
};

// The first two headings are common to the tables; the five texts fill columns B to F in order,
// which is why kWidth is 5.
std::vector<CString> LinearityWriter::Headings(UINT d, UINT e, UINT f) {
  std::vector<CString> texts;
  for (UINT id : {2112u, 2113u, d, e, f}) texts.push_back(ReportString(id));
  return texts;
}

void LinearityWriter::WriteCode(int32_t h, int32_t column, double code) {
  bool bold = false;
  m_cache.SetText(h, column, LinearityText(code, &bold).GetString());
  if (bold) m_cache.AddBoldCell(h, column);
}

// Returns 10 when only the message in row 7 is written and 11 when the target fills row 8, so two
// empty rows separate it from the next title either way.
int32_t LinearityWriter::WriteTarget() {
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  m_cache.SetText(6, 1, TargetCellLine(model).GetString());
  CString target;
  // A target name that cannot be read is treated like a missing one, so the variables and
  // constraints are still reported.
  try {
    target = ReadTargetReference(model);
  } catch (Excel::CComException&) {
    target.Empty();
  }
  if (target.IsEmpty()) {
    m_cache.SetText(7, 2, ReportString(2046).GetString());
    return 2 + 8;
  }
  const std::vector<CString> headings = Headings(2114, 2115, 2116);
  for (size_t k = 0; k < headings.size(); ++k) m_cache.SetText(7, 2 + static_cast<int32_t>(k), headings[k].GetString());
  m_cache.AddAutoFormat(L"$B$7:$F$8", ListFormat());
  m_cache.SetText(8, 2, GetReferenceText(target, CString()).GetString());
  m_cache.SetText(8, 3, GetCellCaption(m_rowLabels, m_columnLabels, target).c_str());
  m_cache.SetNumber(8, 4, GetModelAddin().GetObjectiveValue());
  // This is the value in the cell now, whereas the column before it comes from the add-in's stored
  // objective value.
  VARIANT value = Excel::g_excelApp.GetRange(target.GetString()).GetValue2();
  m_cache.SetValue(8, 5, value);
  VariantClear(&value);
  const CString text = TargetText(*m_record, static_cast<int32_t>(GetNameNumber(L"solver_typ", model, 1)));
  m_cache.SetText(8, 6, text.GetString());
  if (text == ReportString(kNo)) m_cache.AddBoldCell(8, 6);
  for (int32_t column = 4; column <= 6; ++column) m_rows.NumberFormatFrom(target, 8, column);
  return 3 + 8;
}

bool LinearityWriter::Write(const ReportRecordView& view) {
  m_view = view;
  m_record = view.record;
  m_rows.SetRecord(m_record);
  m_frame.Open(1803, 2108, L"$A$1:$A$3", &m_cache);
  const int32_t firstRow = WriteTarget();
  m_total = view.variables + view.rows;
  // Decided before any table row is placed, since the item loops look at m_outline for every row
  // and a change halfway would leave a block without its title.
  if (m_outline && !OutlineFits(*this, firstRow, 5)) m_outline = false;
  // The cursor is a local that m_cursor points to, so the pointer is good only until Write
  // returns.
  TableCursor cursor(m_cache, m_frame.RowLimit(), firstRow);
  m_cursor = &cursor;
  const ReportRecord& r = *m_record;

  cursor.BeginTable(ReportString(2117), Headings(2114, 2115, 2118), kWidth);
  if (!m_frame.Progress(kProgressText, 0, m_total)) return false;
  const auto tick = [this] { return Tick(); };
  const bool variablesDone = WriteVariableItems(*this, tick, [&](int32_t i, const CString& ref, int32_t h) {
    m_cache.SetText(h, cursor.Column(2), GetReferenceText(ref, CString()).GetString());
    m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
    m_cache.SetNumber(h, cursor.Column(4), r.savedValues[i]);
    m_cache.SetNumber(h, cursor.Column(5), r.point[i]);
    WriteCode(h, cursor.Column(6), r.variableValues[i]);
    m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
    m_rows.NumberFormatFrom(ref, h, cursor.Column(5));
  });
  if (!variablesDone) return false;
  cursor.EndTable();

  cursor.Skip(1);
  // Without constraints the table holds just a message, and the loop below then has no rows and
  // returns true.
  if (view.rows > 0) cursor.BeginTable(ReportString(2107), Headings(2120, 2121, 2116), kWidth);
  else cursor.BeginTable(ReportString(2107), {ReportString(2046)}, 0);
  const bool rowsDone =
      WriteConstraintItems(*this, tick, [&](int32_t j, const CString& ref, const CString& rhsShown, int32_t h) {
        const CString text = GetReferenceText(ref, CString());
        m_cache.SetText(h, cursor.Column(2), text.GetString());
        m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
        // The record supplies the variables' values, but a constraint cell's value is read from
        // the sheet as it stands.
        VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
        m_cache.SetValue(h, cursor.Column(4), value);
        VariantClear(&value);
        const int32_t kind = r.rowItems[j].kind;
        const CString relation = RelationText(kind);
        // Kinds 1 to 3 join cell, relation and right side; from 4 on the relation text is complete
        // in itself, as in "=integer", so nothing follows it. An unknown kind leaves the column
        // empty.
        if (!relation.IsEmpty())
          m_cache.SetText(h, cursor.Column(5), (text + relation + (kind <= 3 ? rhsShown : CString())).GetString());
        WriteCode(h, cursor.Column(6), r.rowExtra[j]);
        m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
      });
  if (!rowsDone) return false;
  cursor.EndTable();
  m_frame.Close(&m_cache, L"B:K");
  return true;
}

}  // namespace

CString LinearityText(double code, bool* bold) {
  if (bold) *bold = false;
  if (code == 0) return ReportString(kYes);
  if (code == -1 || !(code > -1 && code < 3)) return ReportString(kUnknown);
  const int32_t truncated = static_cast<int32_t>(code);  // toward zero: -0.5 reads 0
  if (truncated == 0) return ReportString(kYes);
  if (bold) *bold = true;
  return ReportString(kNo);
}

bool WriteLinearityReport(bool outline) {
  // The record is taken once, so the check for codes and the writer see the same view.
  const ReportRecordView view = TakeReportRecord();
  return RunReportWriter(HasCodes(view), [&] { return LinearityWriter(outline).Write(view); });
}

}  // namespace Ambrel::Reports
