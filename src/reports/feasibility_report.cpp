/*
 * Lists the constraints that the report record marks and, on request, the variable bounds, each
 * with its formula, status and slack. WriteFeasibilityReport runs one FeasibilityWriter, whose
 * Write can first start the analysis and only then takes the record. Collect picks the marked
 * items and has AssessFeasibilityRow judge them, and WriteEntry puts each one on the sheet through
 * the shared cursor. Entries of one constraint stay together, so that a constraint listed in full
 * can be outlined as a block.
 */
#include "reports/feasibility_report.h"

#include <cmath>
#include <optional>
#include <vector>

#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/solve_snapshot.h"
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

constexpr int32_t kKeepAction = 1;
constexpr int32_t kFilterWithBounds = 4, kFilterRowsOnly = 5;
// Filter results that leave nothing to list: stopped by the user, linearity conditions not met,
// problem too large.
constexpr int32_t kStopped = 6, kNotLinear = 7, kTooLarge = 8;
// Used when the model sheet has no solver_pre name.
constexpr double kDefaultPrecision = 1e-6;

// One listed constraint or bound with its status.
struct Entry {
  // Points into the record's item arrays, so an entry must not outlive the record.
  const ResultItem* item = nullptr;
  FeasibilityRowStatus status;
};

// The status bar shows the writer's text while it works and is given back however it ends.
class StatusText {
 public:
  explicit StatusText(const CString& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.GetString());
    Excel::g_excelApp.PutStatusBar(v);
    // The variant owns the string allocated above, and clearing it frees the string.
    VariantClear(&v);
  }
  ~StatusText() {
    try {
      VARIANT off;
      VariantInit(&off);
      off.vt = VT_BOOL;
      // Excel takes back its status bar when the property is set to False; an empty text would
      // leave the bar blank instead.
      off.boolVal = VARIANT_FALSE;
      Excel::g_excelApp.PutStatusBar(off);
    } catch (...) {
    }
  }
  // A copy would give the status bar back a second time, while the first object is still at work.
  StatusText(const StatusText&) = delete;
  StatusText& operator=(const StatusText&) = delete;
};

class FeasibilityWriter : RowReportState {
 public:
  FeasibilityWriter(bool outline, bool withBounds) : RowReportState(outline), m_withBounds(withBounds) {}
  bool Write(bool runAnalysis);

 private:
  using Block = ModelRows::Block;
  std::vector<Entry> Collect(double precision) const;
  // How many items of the record carry constraint number `number` (its block's cells).
  int32_t BlockSize(uint16_t number) const;
  void WriteEntry(const Entry& e, Block* block);

  bool m_withBounds;
};

std::vector<Entry> FeasibilityWriter::Collect(double precision) const {
  const ReportRecord& r = *m_record;
  std::vector<Entry> entries;
  for (int32_t j = 0; j < m_view.rows; ++j) {
    // A row is listed only when its extra value, cut to an integer, is 1. Without the extra array
    // no row is listed.
    if (!r.rowExtra || static_cast<int32_t>(r.rowExtra[j]) != 1) continue;
    const ResultItem& item = r.rowItems[j];
    entries.push_back({&item, AssessFeasibilityRow(item.kind, r.rowValues[j], r.rowLower[j], r.rowUpper[j], precision)});
  }
  if (!m_withBounds) return entries;
  for (int32_t k = 0; k < m_view.bounds; ++k) {
    const ResultItem& item = r.boundItems[k];
    const int32_t v = item.variable;
    if (v < 0 || v >= r.n || !r.variableValues) continue;
    // For a bound, the variable's value in the record serves as the bound kind, and the relation
    // decides which kinds count.
    if (!FeasibilityBoundListed(item.kind, static_cast<int32_t>(r.variableValues[v]))) continue;
    entries.push_back({&item, AssessFeasibilityRow(item.kind, r.point[v], r.lower[v], r.upper[v], precision)});
  }
  return entries;
}

int32_t FeasibilityWriter::BlockSize(uint16_t number) const {
  int32_t count = 0;
  // Each comparison adds 1 or 0. Rows and bounds are both searched, even when the report leaves
  // bounds out, so a constraint with unlisted bound cells does not count as complete.
  for (int32_t j = 0; j < m_view.rows; ++j) count += m_record->rowItems[j].number == number;
  for (int32_t k = 0; k < m_view.bounds; ++k) count += m_record->boundItems[k].number == number;
  return count;
}

void FeasibilityWriter::WriteEntry(const Entry& e, Block* block) {
  TableCursor& cursor = *m_cursor;
  const ResultItem& item = *e.item;
  const CString ref = m_rows.CellRef(item);
  const CString shown = GetReferenceText(ref, CString());
  CString rhsShown, rhsRef;
  if (item.kind >= 1 && item.kind <= 3) rhsRef = m_rows.RightSide(item, rhsShown);
  // A null block means plain rows. Otherwise the first entry opens the block and each entry moves
  // its end on, so the last one leaves the full range for closing.
  if (block) {
    if (!block->open) {
      m_rows.OpenBlock(*block, item.number, item.sheet, cursor);
      block->firstRef = ref;
      block->firstRhs = rhsRef;
      block->rhsIsReference = rhsRef != rhsShown || rhsRef.Find(L'!') >= 0;
      block->relation = e.status.relation;
    }
    block->lastRef = ref;
    block->lastRhs = rhsRef;
  }
  // Read after OpenBlock, which may have moved the cursor past a title row.
  const int32_t h = cursor.Row();
  m_cache.SetText(h, cursor.Column(2), shown.GetString());
  m_cache.SetText(h, cursor.Column(3), GetCellCaption(m_rowLabels, m_columnLabels, ref).c_str());
  VARIANT value = Excel::g_excelApp.GetRange(ref.GetString()).GetValue2();
  m_cache.SetValue(h, cursor.Column(4), value);
  VariantClear(&value);
  m_rows.NumberFormatFrom(ref, h, cursor.Column(4));
  const FeasibilityRowStatus& status = e.status;
  m_cache.SetText(h, cursor.Column(5), (shown + status.relation + rhsShown).GetString());
  // The exact comparison with 0 works because AssessFeasibilityRow sets a slack within the
  // precision to 0.
  m_cache.SetText(h, cursor.Column(6), ReportString(status.violated ? 2126 : status.slack == 0 ? 2127 : 2128).GetString());
  m_cache.SetNumber(h, cursor.Column(7), status.slack);
  cursor.NextRow();
}

bool FeasibilityWriter::Write(bool runAnalysis) {
  StatusText status(ReportString(2122));
  Excel::CExcelWorksheet model = Excel::g_excelApp.GetActiveSheet();
  // The filter's solves change the variable cells and the solve context: both are put back.
  std::optional<SolveStateSnapshot> snapshot;
  if (runAnalysis) {
    snapshot.emplace(model, std::initializer_list<const wchar_t*>{});
    RunInExcel(kKeepAction);
    const int32_t result = RunInExcel(m_withBounds ? kFilterWithBounds : kFilterRowsOnly);
    if (result == kStopped || result == kNotLinear || result == kTooLarge) return false;
  }
  m_view = TakeReportRecord();
  m_record = m_view.record;
  // Rows without their extra values cannot be sorted into listed and unlisted, so this counts as
  // having no report data.
  if (!m_record || (m_view.rows > 0 && !m_record->rowExtra)) {
    ShowReportError(ReportString(kNoReportDataText).GetString());
    return false;
  }
  m_rows.SetRecord(m_record);
  m_frame.Open(1804, 2123, L"$A$1:$A$3", &m_cache);
  const double precision = GetNameNumber(L"solver_pre", m_frame.ModelSheet(), kDefaultPrecision);
  const std::vector<Entry> entries = Collect(precision);

  // Runs of entries of one constraint; a run is outlined under a title row only when it lists every
  // cell of its constraint (a partly listed block shows plain rows).
  struct Run {
    size_t first, end;
    bool outlined;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < entries.size();) {
    size_t end = i + 1;
    while (end < entries.size() && entries[end].item->number == entries[i].item->number) ++end;
    // If the entries carry the numbers 2, 2, 5, and constraint 2 has three cells but constraint 5
    // one, the runs are 0 to 2 as plain rows and 2 to 3 outlined.
    runs.push_back({i, end, m_outline && static_cast<int32_t>(end - i) == BlockSize(entries[i].item->number)});
    i = end;
  }
  int64_t rowsNeeded = 8 + static_cast<int64_t>(entries.size());
  // An outlined run needs two rows besides its entries. If the sum reaches the sheet's limit, all
  // runs lose their outline.
  for (const Run& run : runs) rowsNeeded += run.outlined ? 2 : 0;
  if (rowsNeeded >= m_frame.RowLimit())
    for (Run& run : runs) run.outlined = false;

  // The table starts at row 6 and the format below names row 7 outright, so the two must be
  // changed together.
  TableCursor table(m_cache, m_frame.RowLimit(), 6);
  m_cursor = &table;
  std::vector<CString> headings;
  for (UINT id : {2112u, 2113u, 2120u, 2121u, 2057u, 2058u}) headings.push_back(ReportString(id));
  table.BeginTable(ReportString(m_withBounds ? 2124 : 2125), headings, 0);
  VARIANT format = ListFormat();
  m_cache.AddAutoFormat(L"$B$7:$G$7", format);
  for (const Run& run : runs) {
    Block block;
    for (size_t i = run.first; i < run.end; ++i) WriteEntry(entries[i], run.outlined ? &block : nullptr);
    if (run.outlined) m_rows.CloseConstraintBlock(block, table);
  }
  m_frame.Close(&m_cache, L"B:K");
  return true;
}

}  // namespace

FeasibilityRowStatus AssessFeasibilityRow(int32_t relation, double value, double lower, double upper,
                                          double precision) {
  // With an upper limit of 10, a value of 12 gives slack -2 and is violated, while 7 gives slack 3
  // and is not. An equality is violated on either side: 4 against 5 leaves slack 1, which is
  // beyond the precision.
  FeasibilityRowStatus s;
  switch (relation) {
    case 1: s.relation = L"<="; s.slack = upper - value; break;
    case 2: s.relation = L"="; s.slack = upper - value; break;
    case 3: s.relation = L">="; s.slack = value - lower; break;
    default: return s;
  }
  if (std::fabs(s.slack) < precision) s.slack = 0;
  else s.violated = relation == 2 || s.slack < 0;
  return s;
}

// Kind 2 is listed for both relation 1 and relation 3, kinds 1 and 3 for one of them each. Any
// other relation lists every kind but 0.
bool FeasibilityBoundListed(int32_t relation, int32_t boundKind) {
  switch (relation) {
    case 1: return boundKind == 1 || boundKind == 2;
    case 3: return boundKind == 3 || boundKind == 2;
    default: return boundKind != 0;
  }
}

bool WriteFeasibilityReport(bool outline, bool withBounds, bool runAnalysis) {
  // The first argument is true because the record is not taken yet at this point; Write looks for
  // it after the analysis and reports its absence itself.
  return RunReportWriter(true, [&] { return FeasibilityWriter(outline, withBounds).Write(runAnalysis); });
}

}  // namespace Ambrel::Reports
