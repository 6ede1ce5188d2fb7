/*
 * Turns the model diagnosis in result buffer 1 into a sheet with a statistics table and, where the
 * model's class exceeds the desired one, tables of the functions that cause it. The record is only
 * read, and it must stay in its buffer until the writer is done. Cells are collected in the cache
 * first; formula cells are also remembered as links, which are added after the frame is closed.
 * Without a usable record the sheet has just its title lines.
 */
#include "reports/structure_report.h"

#include <algorithm>
#include <vector>

#include "hostbridge/excel_misc.h"
#include "hostbridge/text_helpers.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"
#include "solve/interpreter_stores.h"
#include "solve/solve_context.h"

namespace Ambrel::Reports {

namespace {

constexpr int32_t kMaxExceptions = 3;

// The local text of a sheet name without its leading equals sign, or an empty text when the name
// doesn't exist.
CString RefersTo(Excel::CExcelWorksheet& sheet, const std::wstring& name) {
  Excel::CExcelName item;
  if (!sheet.GetNames().TryGetItem(name.c_str(), item)) return CString();
  CString text = item.GetRefersToLocal();
  return text.Left(1) == L"=" ? text.Mid(1) : text;
}

// The relation and right side of the model's constraint on the cell `ref` (an external address),
// as the report shows them after the cell: "<=$C$2", ">=5"; empty when no <=, = or >= constraint
// of the model holds the cell.
CString ConstraintOfCell(Excel::CExcelWorksheet& model, const CString& ref) {
  // The search goes through the constraints by number and stops at the first that holds the cell,
  // so a cell in several constraints shows only the lowest numbered one.
  Excel::CExcelApplication& app = Excel::g_excelApp;
  const int32_t count = ReadConstraintCount(model);
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t relation = static_cast<int32_t>(GetNameNumber(ModelFormat::RelationName(k).c_str(), model, 0));
    if (relation < 1 || relation > 3) continue;
    const CString lhs = RefersTo(model, ModelFormat::LeftSideName(k));
    if (lhs.IsEmpty()) continue;
    Excel::CExcelRange cells;
    try {
      cells = app.GetRange(lhs.GetString());
    } catch (Excel::CComException&) {
      // A left side that can't be resolved to cells is passed over, so one bad constraint doesn't
      // end the report.
      continue;
    }
    const LONG n = cells.GetCount();
    for (LONG i = 1; i <= n; ++i) {
      // Both sides are external addresses, so cells with the same address on different sheets are
      // not confused.
      if (cells.GetItem(i).GetExternalAddressLocal() != ref) continue;
      // A right side of cells gives the cell of the same position; a value or formula stands as it is.
      CString rhs = RefersTo(model, ModelFormat::RightSideName(k));
      // For A1:A3 <= C1:C3 and cell A2, i is 2 and the counts agree, giving "<=$C$2"; when the
      // counts differ, as with a single right cell, its first cell is used. A right side such as 5
      // is no range: GetRange throws, rhs keeps its text and the result is "<=5".
      try {
        Excel::CExcelRange right = app.GetRange(rhs.GetString());
        rhs = GetReferenceText(right.GetItem(right.GetCount() == n ? i : 1).GetExternalAddressLocal(), CString());
      } catch (Excel::CComException&) {
      }
      return RelationText(relation) + rhs;
    }
  }
  return CString();
}

// Null when the buffer holds another kind of result or is too small for the record. The pointer is
// into the buffer, which keeps ownership.
const DiagnosisRecord* TakeDiagnosis() {
  if (GetSolveBufferKind(1) != ResultBufferKind::ModelDiagnosis || GetSolveBufferSize(1) < sizeof(DiagnosisRecord))
    return nullptr;
  return static_cast<const DiagnosisRecord*>(GetSolveBuffer(1));
}

class StructureWriter {
 public:
  StructureWriter(bool withConvexity, const DiagnosisRecord* d) : m_convexity(withConvexity), m_d(d), m_frame(false) {}
  void Write(const CString& modelTypeText);

 private:
  void WriteStatistics();
  void WriteExceptions();
  // Columns G to L of row h: function `row`'s exceptions from `first` on; M its convexity.
  void WriteExceptionCells(int32_t h, int32_t row, int32_t first);
  void WriteHeadings(int32_t s);
  CString LastColumn() const { return m_convexity ? L"M" : L"L"; }
  bool m_convexity;
  const DiagnosisRecord* m_d;
  ReportFrame m_frame;
  CWorksheetCache m_cache;
  CRowColCache m_rowLabels{0};
  CRowColCache m_columnLabels{1};
  // Formula cells: (row, column, reference) hyperlinked once the cells are written.
  struct Link {
    int32_t row, column;
    CString reference;
  };
  std::vector<Link> m_links;
};

// Fills B8:E11: headings in row 8, then all, smooth and linear counts in rows 9 to 11. The
// headings and row labels rely on consecutive string numbers.
void StructureWriter::WriteStatistics() {
  m_cache.SetText(7, 1, ReportString(2167).GetString());
  for (int32_t k = 0; k < 3; ++k) m_cache.SetText(8, 3 + k, ReportString(2168 + static_cast<UINT>(k)).GetString());
  m_cache.AddAutoFormat(L"$B$8:$E$11", ListFormat());
  for (int32_t k = 0; k < 3; ++k) m_cache.SetText(9 + k, 2, ReportString(2171 + static_cast<UINT>(k)).GetString());
  const DiagnosisRecord& d = *m_d;
  // The first operand of the dependency sum is converted to double, so adding the two counts can't
  // overflow an integer.
  const double counts[3][3] = {
      {double(d.variables), double(d.functions), double(d.constraintDependencies) + d.objectiveDependencies},
      {double(d.smoothVariables), double(d.smoothFunctions), double(d.smoothOccurrences)},
      {double(d.linearVariables), double(d.linearFunctions), double(d.linearOccurrences)}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) m_cache.SetNumber(9 + r, 3 + c, counts[r][c]);
}

void StructureWriter::WriteExceptionCells(int32_t h, int32_t row, int32_t first) {
  const DiagnosisRecord& d = *m_d;
  // At most three exceptions fit in the columns G to L, two columns each: k = 0 uses G and H, k =
  // 2 uses K and L. Further ones are not shown.
  const int32_t count = std::min(d.detailCounts[row], kMaxExceptions);
  for (int32_t k = 0; k < count; ++k) {
    // The index runs over the texts of all functions together, so first must be this function's
    // offset from WriteExceptions. A missing or empty text leaves its cell blank.
    const wchar_t* variable = d.variableTexts ? d.variableTexts[first + k] : nullptr;
    const wchar_t* formula = d.formulaTexts ? d.formulaTexts[first + k] : nullptr;
    if (variable && *variable)
      m_cache.SetText(h, 7 + 2 * k, GetReferenceText(variable, CString()).GetString());
    if (formula && *formula) {
      const CString shown = Excel::g_excelApp.FormatReference(formula, m_frame.Sheet());
      m_cache.SetText(h, 8 + 2 * k, shown.GetString());
      m_links.push_back({h, 8 + 2 * k, shown});
    }
  }
  if (m_convexity && d.convexityCodes) m_cache.SetText(h, 13, ConvexityText(d.convexityCodes[row]).GetString());
}

// Row s takes the column headings and the row above it the titles of the exception pairs, so s - 1
// must be free.
void StructureWriter::WriteHeadings(int32_t s) {
  m_cache.SetText(s, 2, ReportString(2177).GetString());
  m_cache.SetText(s, 3, ReportString(2178).GetString());
  const UINT exceptionIds[kMaxExceptions] = {2179, 1950, 1951};
  for (int32_t k = 0; k < kMaxExceptions; ++k) {
    m_cache.SetText(s - 1, 7 + 2 * k, ReportString(exceptionIds[k]).GetString());
    m_cache.SetText(s, 7 + 2 * k, ReportString(2180).GetString());
    m_cache.SetText(s, 8 + 2 * k, ReportString(2181).GetString());
  }
  if (m_convexity) m_cache.SetText(s, 13, ReportString(2182).GetString());
}

void StructureWriter::WriteExceptions() {
  const DiagnosisRecord& d = *m_d;
  const int32_t n = d.rows;
  // Running sums give each function's place in the shared text arrays. Counts of 2, 0 and 5 give
  // 0, 2, 2, 7, so the third function's texts start at index 2. The full counts are summed, not
  // the three that are shown, and a negative count adds nothing.
  std::vector<int32_t> first(static_cast<size_t>(n) + 1, 0);
  for (int32_t r = 0; r < n; ++r) first[size_t(r) + 1] = first[size_t(r)] + std::max(0, d.detailCounts[r]);
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  // An objective row outside the record becomes -1, which matches no row in the loop below.
  const int32_t objective = d.objectiveRow >= 0 && d.objectiveRow < n ? d.objectiveRow : -1;
  CString target;
  try {
    target = ReadTargetReference(model);
  } catch (Excel::CComException&) {
    target.Empty();
  }

  // The constraints' heading row: 14 when there is no objective table. That table uses rows 13 to
  // 15, and the next one then starts at 18, with its titles in row 17 and row 16 empty.
  int32_t s = 14;
  if (objective >= 0 && !target.IsEmpty() && d.detailCounts[objective] > 0) {
    const int32_t goal = static_cast<int32_t>(GetNameNumber(L"solver_typ", model, 1));
    // Goals 1 to 3 select strings 2174 to 2176; other values leave the title out.
    if (goal >= 1 && goal <= 3) m_cache.SetText(13, 1, ReportString(2173 + static_cast<UINT>(goal)).GetString());
    WriteHeadings(14);
    m_cache.AddAutoFormat((L"$B$14:$" + LastColumn() + L"$15").GetString(), ListFormat());
    m_cache.SetText(15, 2, GetReferenceText(target, CString()).GetString());
    m_cache.SetText(15, 3, GetCellCaption(m_rowLabels, m_columnLabels, target).c_str());
    WriteExceptionCells(15, objective, first[size_t(objective)]);
    s = 18;
  }

  std::vector<int32_t> rows;
  for (int32_t r = 0; r < n; ++r)
    if (r != objective && d.detailCounts[r] > 0) rows.push_back(r);
  WriteHeadings(s);
  m_cache.SetText(s, 4, ReportString(2120).GetString());
  m_cache.SetText(s, 5, ReportString(2181).GetString());
  // The height is the heading row plus one row per function: with 3 functions and s = 18 the
  // format covers rows 18 to 21.
  m_cache.AddAutoFormat(RectangleAddress(s, 2, s + static_cast<int32_t>(rows.size()), m_convexity ? 13 : 12).GetString(),
                        ListFormat());
  int32_t h = s + 1;
  for (int32_t r : rows) {
    const wchar_t* label = d.rowLabels ? d.rowLabels[r] : nullptr;
    // A function without a label still takes its row and shows its exceptions, which keeps the
    // rows in step with the formatted area.
    if (label && *label) {
      Excel::CExcelRange cell = Excel::g_excelApp.GetRange(label);
      const CString ref = cell.GetExternalAddressLocal();
      const CString text = GetReferenceText(ref, CString());
      m_cache.SetText(h, 2, text.GetString());
      m_cache.SetText(h, 3, GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
      VARIANT value = cell.GetValue2();
      m_cache.SetValue(h, 4, value);
      VariantClear(&value);
      // The cell's text followed by relation and right side, such as "$A$2<=$C$2"; just the cell
      // when no constraint is found.
      const CString formula = text + ConstraintOfCell(model, ref);
      m_cache.SetText(h, 5, formula.GetString());
    }
    WriteExceptionCells(h, r, first[size_t(r)]);
    ++h;
  }
}

void StructureWriter::Write(const CString& modelTypeText) {
  m_frame.Open(1810, 2164, L"$A$1:$A$4", &m_cache);
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  const int32_t assumed = static_cast<int32_t>(GetNameNumber(L"solver_mod", model, 5));
  m_cache.SetText(4, 1, (ReportString(2165) + modelTypeText + ReportString(2166) + GetModelClassText(assumed)).GetString());
  if (m_d) WriteStatistics();
  // Exceptions need a class above the desired one as well as details and at least one row; the
  // arrays indexed in WriteExceptions depend on these tests.
  if (m_d && m_d->modelClass > m_d->desiredType && m_d->detailsPresent && m_d->detailCounts && m_d->rows > 0)
    WriteExceptions();
  m_frame.Close(&m_cache, L"B:L");
  Excel::CExcelHyperlinks links = m_frame.Sheet().GetHyperlinks();
  // Indexing from A1 makes the stored row and column numbers, which count from 1, the sheet's own.
  Excel::CExcelRange cells = m_frame.Sheet().GetRange(L"A1");
  for (const Link& link : m_links) {
    Excel::CExcelRange anchor = cells.GetItemRC(link.row, link.column);
    links.Add(anchor.GetIDispatch(), "", NarrowString(link.reference.GetString()).GetString());
  }
}

}  // namespace

// Codes not listed, 3 among them, give an empty text.
CString ConvexityText(int32_t code) {
  switch (code) {
    case 0: return ReportString(2183);
    case 1:
    case 2: return ReportString(2184);
    case 4:
    case 5: return ReportString(2310);
    case 6: return ReportString(2185);
    case 7: return ReportString(2186);
    default: return CString();
  }
}

// True also when there was no diagnosis to report; false means a COM failure, which has then been
// shown to the user.
bool WriteStructureReport(bool withConvexity, const CString& modelTypeText) {
  try {
    StructureWriter(withConvexity, TakeDiagnosis()).Write(modelTypeText);
    return true;
  } catch (Excel::CComException& failure) {
    ShowReportError(failure);
    return false;
  }
}

}  // namespace Ambrel::Reports
