/*
 * Turns the record of a finished solve into a sheet with a heading, a target table, a variable
 * table and a constraint table. WriteAnswerReport takes the record and runs AnswerWriter::Write,
 * which opens the frame, fills the fixed rows at the top and then passes one TableCursor through
 * the table methods, so that each table starts where the one before it ended. Cell contents are
 * put in a cache that is handed to the frame on closing. A stop by the user travels back as false
 * through the table methods, and Write then returns without closing the frame.
 */
#include "reports/answer_report.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>

#include "macroapi/result_messages.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/table_cursor.h"
#include "solve/engine_list.h"

namespace Ambrel::Reports {

namespace {

// The string resource is itself the format, so it must hold exactly one placeholder for a 32-bit
// integer.
CString RecordText(UINT id, int32_t value) {
  CString text;
  text.Format(ReportString(id).GetString(), value);
  return text;
}

// The solve's duration with the largest unit it reaches; hours are counted whole, beyond a day too.
CString DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // For 3725 seconds this gives 1 hour, 62 % 60 = 2 minutes and 5 seconds with text 1329. For 90
  // seconds the hours are 0 and 90 / 60 is 1, so text 1330 is used; below 60 seconds it is 1331.
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  CString format = ReportString(hours != 0 ? 1329 : seconds / 60 != 0 ? 1330 : 1331);
  // The hours are written without padding and the minutes and seconds with two digits, so 3725
  // seconds supplies 1, 02 and 05. A placeholder that the chosen text does not contain is left out
  // without effect.
  format.Replace(L"%H", [&] { CString t; t.Format(L"%lld", static_cast<long long>(hours)); return t; }());
  format.Replace(L"%M", [&] { CString t; t.Format(L"%02lld", static_cast<long long>(minutes)); return t; }());
  format.Replace(L"%S", [&] { CString t; t.Format(L"%02lld", static_cast<long long>(rest)); return t; }());
  return format;
}

// The number a bound's right side names: the value of its cell, or its number text. None when it
// names no number.
std::optional<double> RightSideNumber(const CString& rhsRef, const CString& rhsShown) {
  if (rhsRef.IsEmpty()) return std::nullopt;
  // A right side that differs from its shown text, or that holds a sheet mark, is taken as a cell
  // reference and read from Excel. Otherwise the text itself is the number.
  if (rhsRef != rhsShown || rhsRef.Find(L'!') >= 0) {
    VARIANT value = Excel::g_excelApp.GetRange(rhsRef.GetString()).GetValue2();
    std::optional<double> number;
    // Value2 gives numbers, dates and currency as VT_R8, so a cell with text, an error or nothing
    // in it yields no number.
    if (value.vt == VT_R8) number = value.dblVal;
    VariantClear(&value);
    return number;
  }
  wchar_t* end = nullptr;
  const double number = std::wcstod(rhsRef.GetString(), &end);
  // The whole text must be used up: 12 is accepted, while 12abc stops at the a and gives none.
  if (end == rhsRef.GetString() || *end != 0) return std::nullopt;
  return number;
}

// How far a value lies from the nearest integer, or from 0 or 1 for a binary cell.
double TypeGap(int32_t relation, double value) {
  // A binary value of 0.98 gives min(0.98, 0.02) = 0.02, while an integer value of 2.75 gives
  // |2.75 - 3| = 0.25.
  if (relation == 5) return std::min(std::fabs(value), std::fabs(value - 1));
  return std::fabs(value - std::round(value));
}

// The working state, such as the record, the frame, the cell cache and the cursor, comes from
// RowReportState. Write has to set it up before any of the other methods runs.
class AnswerWriter : RowReportState {
 public:
  explicit AnswerWriter(bool outline) : RowReportState(outline) {}
  bool Write(const ReportRecordView& view);

 private:
  using Block = ModelRows::Block;
  bool Tick();
  void WriteTarget(int32_t& firstTableRow);
  bool WriteVariables(TableCursor& cursor);
  bool WriteConstraints(TableCursor& cursor);
  bool WriteTypeConstraints(TableCursor& cursor);
};

// The total leaves out the rows of WriteTypeConstraints, which also count here, so the minimum
// keeps the progress from passing the total.
bool AnswerWriter::Tick() { return m_frame.Progress(2053, std::min(m_done++, m_total), m_total); }

void AnswerWriter::WriteTarget(int32_t& firstTableRow) {
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  m_cache.SetText(12, 1, TargetCellLine(model).GetString());
  const CString target = ReadTargetReference(model);
  // Without a target one line of text takes the table's place and the next table starts at row 16
  // instead of 17.
  if (target.IsEmpty()) {
    m_cache.SetText(13, 2, ReportString(2046).GetString());
    firstTableRow = 2 + 14;
    return;
  }
  for (int32_t i = 0; i < 4; ++i) m_cache.SetText(13, 2 + i, ReportString(2047 + static_cast<UINT>(i)).GetString());
  VARIANT format = ListFormat();
  m_cache.AddAutoFormat(L"$B$13:$E$14", format);
  m_cache.SetText(14, 2, GetReferenceText(target, CString()).GetString());
  m_cache.SetText(14, 3, GetCellCaption(m_rowLabels, m_columnLabels, target).c_str());
  // Column 4 takes the objective value the add-in holds, and column 5 the value the target cell
  // has now.
  m_cache.SetNumber(14, 4, GetModelAddin().GetObjectiveValue());
  VARIANT value = Excel::g_excelApp.GetRange(target.GetString()).GetValue2();
  m_cache.SetValue(14, 5, value);
  VariantClear(&value);
  m_rows.NumberFormatFrom(target, 14, 4);
  m_rows.NumberFormatFrom(target, 14, 5);
  firstTableRow = 3 + 14;
}

bool AnswerWriter::WriteVariables(TableCursor& cursor) {
  std::vector<CString> headings;
  // These are the same four texts that head the target table.
  for (UINT id : {2047u, 2048u, 2049u, 2050u}) headings.push_back(ReportString(id));
  cursor.BeginTable(ReportString(2051), headings, 4);
  Block block;
  for (int32_t i = 0; i < m_view.variables; ++i) {
    if (!Tick()) return false;
    const ResultItem& item = m_record->variableItems[i];
    const CString ref = m_rows.CellRef(item);
    const CString text = GetReferenceText(ref, CString());
    if (m_outline) m_rows.EnterVariableRow(block, item, ref, *m_cursor);
    // The row is read only after the outline step, which may write a block title and move the
    // cursor on.
    const int32_t h = cursor.Row();
    m_cache.SetText(h, cursor.Column(2), text.GetString());
    m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
    m_cache.SetNumber(h, cursor.Column(4), m_record->savedValues[i]);
    m_cache.SetNumber(h, cursor.Column(5), m_record->point[i]);
    m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
    m_rows.NumberFormatFrom(ref, h, cursor.Column(5));
    cursor.NextRow();
    // The next item, or null after the last one, lets the outline code see whether the block ends
    // here.
    if (m_outline)
      m_rows.LeaveVariableRow(block, i + 1 < m_view.variables ? &m_record->variableItems[i + 1] : nullptr, *m_cursor);
  }
  cursor.EndTable();
  return true;
}

bool AnswerWriter::WriteConstraints(TableCursor& cursor) {
  const double tolerance = GetNameNumber(L"solver_pre", m_frame.ModelSheet(), 1e-6);
  cursor.Skip(1);
  std::vector<CString> headings;
  // The six headings are used when there is a row, a bound or an integer constraint to list. With
  // variables but no constraints a single text stands instead, and with neither there is no
  // heading.
  if (m_view.rows + m_view.bounds > 0 || HasIntegerConstraints())
    for (UINT id : {2047u, 2048u, 2055u, 2056u, 2057u, 2058u}) headings.push_back(ReportString(id));
  else if (m_view.variables > 0)
    headings.push_back(ReportString(2046));
  cursor.BeginTable(ReportString(2054), headings, headings.size() > 1 ? 6 : 0);

  // Writes the status and slack cells of row h and returns the operator for the formula column. An
  // unknown relation returns an empty string and writes nothing.
  const auto status = [&](int32_t h, int32_t relation, double value, double lower, double upper) {
    const wchar_t* op = nullptr;
    bool binding = true;
    double slack = 0;
    switch (relation) {
      case 1:
      case 3: {
        op = relation == 1 ? L"<=" : L">=";
        const double gap = std::fabs(value - (relation == 1 ? upper : lower));
        // With an upper limit of 100 and a tolerance of 1e-6, a value of 97 is not binding and has
        // slack 3, while a gap of 1e-7 counts as binding with slack 0. The test for 0 keeps an
        // exact hit binding even when the tolerance is 0.
        if (!(tolerance > gap) && gap != 0) binding = false, slack = gap;
        break;
      }
      // Equalities and the relations below keep the starting values, binding with slack 0.
      case 2: op = L"="; break;
      case 4: op = L"=integer"; break;
      case 5: op = L"=binary"; break;
      case 6: op = L"=alldifferent"; break;
      case 7: op = L"=conic"; break;
      case 8: op = L"=conic-r"; break;
      default: return CString();
    }
    m_cache.SetText(h, cursor.Column(6), ReportString(binding ? 2060 : 2061).GetString());
    m_cache.SetNumber(h, cursor.Column(7), slack);
    return CString(op);
  };

  // Writes one constraint cell's row and, with an outline, opens and closes the block around it.
  // False means only that the user stopped the report.
  const auto writeItem = [&](const ResultItem& item, Block& block, bool isBound, bool lastOfBlock) -> bool {
    if (!Tick()) return false;
    const CString ref = m_rows.CellRef(item);
    const CString lhs = GetReferenceText(ref, CString());
    CString rhsShown, rhsRef;
    // Only kinds below 4 have a right side; for the others both strings stay empty.
    if (item.kind < 4) rhsRef = m_rows.RightSide(item, rhsShown);
    if (m_outline) {
      // The cells of one constraint share its number, so a new number starts a new block.
      if (!block.open || block.number != item.number) {
        m_rows.OpenBlock(block, item.number, item.sheet, *m_cursor);
        block.firstRef = ref;
        block.firstRhs = rhsRef;
        block.rhsIsReference = rhsRef != rhsShown || rhsRef.Find(L'!') >= 0;
      }
      block.lastRef = ref;
      block.lastRhs = rhsRef;
    }
    const int32_t h = cursor.Row();
    m_cache.SetText(h, cursor.Column(2), lhs.GetString());
    m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
    double value = 0, lower = 0, upper = 0;
    if (isBound) {
      const int32_t v = item.variable;
      // An item whose variable index lies outside the record is still listed, with 0 as its value.
      const bool known = v >= 0 && v < m_record->n;
      value = known ? m_record->point[v] : 0;
      lower = known ? m_record->lower[v] : 0;
      upper = known ? m_record->upper[v] : 0;
      // The slack is measured from the bound the user set: the record's variable bounds are those
      // of the run's last subproblem, which branching may have moved onto the final value.
      if (const std::optional<double> bound = RightSideNumber(rhsRef, rhsShown)) lower = upper = *bound;
      m_cache.SetNumber(h, cursor.Column(4), value);
    } else {
      // The row's index is worked out from the item's address, so callers must pass a reference
      // into rowItems and not a copy.
      const int32_t k = static_cast<int32_t>(&item - m_record->rowItems);
      value = m_record->rowValues[k];
      lower = m_record->rowLower[k];
      upper = m_record->rowUpper[k];
      // The value column shows what the cell holds now, while status and slack are worked out from
      // the record's row value.
      VARIANT cell = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
      m_cache.SetValue(h, cursor.Column(4), cell);
      VariantClear(&cell);
    }
    m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
    // Bound items above kind 3 get no formula or status here.
    const CString op = isBound && item.kind > 3 ? CString() : status(h, item.kind, value, lower, upper);
    if (!op.IsEmpty()) {
      m_cache.SetText(h, cursor.Column(5), (lhs + op + rhsShown).GetString());
      if (m_outline) block.relation = op;
    }
    cursor.NextRow();
    if (m_outline && lastOfBlock) m_rows.CloseConstraintBlock(block, *m_cursor);
    return true;
  };

  Block block;
  for (int32_t j = 0; j < m_view.rows; ++j) {
    // An item is the last of its block when the next has another number or there is none. Numbers
    // 1, 1, 2 close a block after the second and the third item.
    const bool last = j + 1 == m_view.rows || m_record->rowItems[j + 1].number != m_record->rowItems[j].number;
    if (!writeItem(m_record->rowItems[j], block, false, last)) return false;
  }
  for (int32_t k = 0; k < m_view.bounds; ++k) {
    const bool last = k + 1 == m_view.bounds || m_record->boundItems[k + 1].number != m_record->boundItems[k].number;
    if (!writeItem(m_record->boundItems[k], block, true, last)) return false;
  }
  // These rows belong to the same table, so they must be written before it is ended.
  if (!WriteTypeConstraints(cursor)) return false;
  cursor.EndTable();
  return true;
}

// The integer, binary and alldifferent constraints: the report record keeps no item for them (they
// are neither rows nor bounds), so they are read from the model's names, one row per cell.
bool AnswerWriter::WriteTypeConstraints(TableCursor& cursor) {
  Excel::CExcelWorksheet& model = m_frame.ModelSheet();
  const double tolerance = GetNameNumber(L"solver_pre", model, 1e-6);
  const int32_t count = ReadConstraintCount(model);
  for (int32_t i = 1; i <= count; ++i) {
    // A missing name reads as 0, which the range test on the next line passes over.
    const int32_t relation = static_cast<int32_t>(GetNameNumber(ModelFormat::RelationName(i).c_str(), model, 0));
    if (relation < 4 || relation > 6) continue;
    Excel::CExcelName lhsName;
    if (!model.GetNames().TryGetItem(ModelFormat::LeftSideName(i).c_str(), lhsName)) continue;
    CString lhsText = lhsName.GetRefersToLocal();
    // The name's text starts with an equals sign, which is not part of the address that GetRange
    // takes.
    if (lhsText.Left(1) == L"=") lhsText = lhsText.Mid(1);
    Excel::CExcelRange cells = Excel::g_excelApp.GetRange(lhsText.GetString());
    const LONG n = cells.GetCount();
    const CString op = relation == 4 ? L"=integer" : relation == 5 ? L"=binary" : L"=alldifferent";
    Block block;
    // Excel counts the cells of a range from 1.
    for (LONG k = 1; k <= n; ++k) {
      if (!Tick()) return false;
      const CString ref = cells.GetItem(k).GetExternalAddressLocal();
      if (m_outline && !block.open) {
        m_rows.OpenBlock(block, i, 0, *m_cursor);
        block.firstRef = ref;
        block.relation = op;
      }
      block.lastRef = ref;
      const CString lhs = GetReferenceText(ref, CString());
      const int32_t h = cursor.Row();
      m_cache.SetText(h, cursor.Column(2), lhs.GetString());
      m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
      VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
      m_cache.SetValue(h, cursor.Column(4), value);
      // The final value meets the constraint when it is whole (0 or 1 for binary) to the precision.
      double gap = 0;
      // A cell that holds no number gets an infinite gap and so fails the test. Relation 6 is not
      // tested cell by cell, and its gap stays 0.
      if (relation != 6) gap = value.vt == VT_R8 ? TypeGap(relation, value.dblVal) : HUGE_VAL;
      VariantClear(&value);
      m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
      m_cache.SetText(h, cursor.Column(5), (lhs + op).GetString());
      const bool met = gap <= tolerance;
      m_cache.SetText(h, cursor.Column(6), ReportString(met ? 2060 : 2061).GetString());
      // An infinite gap is no usable slack, so the cell shows 0 although the status says unmet. An
      // integer cell at 2.75 shows 0.25, and one that is off by 2e-7 at a precision of 1e-6 is met
      // and shows 0.
      if (met || !std::isfinite(gap)) m_cache.SetNumber(h, cursor.Column(7), 0);
      else m_cache.SetNumber(h, cursor.Column(7), gap);
      cursor.NextRow();
    }
    if (m_outline) m_rows.CloseConstraintBlock(block, *m_cursor);
  }
  return true;
}

bool AnswerWriter::Write(const ReportRecordView& view) {
  m_view = view;
  m_record = view.record;
  m_rows.SetRecord(m_record);
  m_frame.Open(1800, 2037, L"$A$1:$A$9", &m_cache);

  const ReportRecord& r = *m_record;
  const CEngineInfo* engine = nullptr;
  // The engine's name is only a heading, so a failed lookup leaves the line with its label alone
  // and the report goes on.
  try {
    engine = GetSelectedEngine();
  } catch (...) {
  }
  m_cache.SetText(4, 1, (ReportString(2040) + Ambrel::Macro::GetSolveResultMessage()).GetString());
  m_cache.SetText(5, 1, (ReportString(2041) + (engine ? CString(engine->m_engineName.c_str()) : CString())).GetString());
  m_cache.SetText(6, 1, DurationText(r.storeTime - r.startTime).GetString());
  m_cache.SetText(7, 1, RecordText(1332, r.iterations).GetString());
  m_cache.SetText(8, 1, RecordText(1333, r.subproblems).GetString());
  m_cache.SetText(9, 1, RecordText(1334, r.integerSolutions).GetString());

  int32_t firstRow = 0;
  WriteTarget(firstRow);
  m_total = view.variables + view.rows + view.bounds;
  // Block titles and the empty rows after blocks take rows of their own: without room for them
  // on the sheet the report is written without outline.
  if (m_outline) {
    // Each block costs a title row and an empty row. With the first table at row 17, 10 items, 2
    // variable blocks and 1 row block, the need is 17 + 8 + 10 + 4 + 2 = 41. The sum is kept in 64
    // bits so that large counts cannot overflow it.
    const int64_t rowsNeeded = int64_t(firstRow) + 8 + m_total + 2 * int64_t(CountBlocks(r.variableItems, view.variables)) +
                               2 * int64_t(CountBlocks(r.rowItems, view.rows)) +
                               2 * int64_t(CountBlocks(r.boundItems, view.bounds));
    if (rowsNeeded >= m_frame.RowLimit()) m_outline = false;
  }
  TableCursor tables(m_cache, m_frame.RowLimit(), firstRow);
  // The shared pointer refers to a local cursor, so it is valid only until Write returns.
  m_cursor = &tables;
  if (!m_frame.Progress(2053, 0, m_total)) return false;
  if (!WriteVariables(tables)) return false;
  if (!WriteConstraints(tables)) return false;
  m_frame.Close(&m_cache, L"B:K");
  return true;
}

}  // namespace

bool WriteAnswerReport(bool outline) {
  const ReportRecordView view = TakeReportRecord();
  // The first argument tells whether there is a record at all, since Write reads through the
  // pointer without a test of its own.
  return RunReportWriter(view.record != nullptr, [&] { return AnswerWriter(outline).Write(view); });
}

}  // namespace Ambrel::Reports
