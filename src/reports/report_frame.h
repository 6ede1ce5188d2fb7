// What the report writers share: the frame around their tables (guards, the new sheet and its name,
// header lines, progress and stop, closing), the report record of the last solve, and the helpers
// for captions, reference texts, sheet names, variable blocks and model-type texts.
#pragma once

#include <afx.h>

#include <cstdint>
#include <optional>
#include <string>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/scope_guards.h"
#include "reports/label_cache.h"
#include "reports/worksheet_cache.h"
#include "solve/result_records.h"

namespace Ambrel::Reports {

CString ReportString(UINT id);
// The writers' own failure texts: no report data from the last solve; no free sheet name.
constexpr UINT kNoReportDataText = 2300;
constexpr UINT kNoSheetNameText = 2301;
// A report that solves again could not change the model's names for its solves, or put them back.
constexpr UINT kNamesNotWrittenText = 2302;
// The failure of a names flush as the host's exception, with that text.
[[noreturn]] void ThrowNamesNotWritten();

// The header's "Report Created: " time: "%m/%d/%Y %I:%M:%S %p" of the given local time.
CString ReportTimeText(const SYSTEMTIME& time);

// The status-bar progress of one writer; false when the user chose to stop (Escape, then Yes).
// The bar is rewritten at most once a second; the first call always writes it.
bool ReportProgress(const wchar_t* format, int32_t percent, DWORD& lastTick);

// The Name column's caption of a model cell: its defined name, else its row and column labels.
std::wstring GetCellCaption(CRowColCache& rowLabels, CRowColCache& columnLabels, const CString& reference);
// The display text of a reference, on the named sheet when `sheetName` is not empty (the sheet's
// apostrophes doubled); the reference unchanged when it cannot be shown.
CString GetReferenceText(const CString& reference, const CString& sheetName);
// The sheet's name for an id of the record's sheet table (without its book); empty when unknown.
CString LookupSheetName(const ReportRecord& record, IDSHEET id);
// The number of the variable-block name (solver_adj, solver_adj1, ...) holding variable area `area`.
int32_t FindVariableBlock(int32_t area);
// "LP", "QP", "QCP", "NLP", "NSP" for codes 1 to 5, else "Unknown".
CString GetModelClassText(int32_t code);

// The report record of the last solve from result buffer 1, with the number of filled variable,
// row and bound items; null when the buffer holds no report record or the record lacks the arrays
// a report reads.
struct ReportRecordView {
  const ReportRecord* record = nullptr;
  int32_t variables = 0, rows = 0, bounds = 0;
};
ReportRecordView TakeReportRecord();

// The failure box of the report writers: the text, caption "Ambrel V7.0", error icon.
void ShowReportError(const wchar_t* text);
void ShowReportError(Excel::CComException& failure);

// The frame of one writer. Open adds and names the report sheet and writes its header; the model
// sheet stays active throughout. The guards hold from construction to destruction.
class ReportFrame {
 public:
  ReportFrame(bool alertsOff);
  // Gives the status bar back when progress was shown, however the writer ends.
  ~ReportFrame();
  ReportFrame(const ReportFrame&) = delete;
  ReportFrame& operator=(const ReportFrame&) = delete;

  // titleId: 1800-1810; headerTitleId: the header's title (" Answer Report"); boldColumn: the
  // header column ("$A$1:$A$9"); header lines go to `cache` when given, else to the cells.
  void Open(UINT titleId, UINT headerTitleId, const wchar_t* boldColumn, CWorksheetCache* cache);
  Excel::CExcelWorksheet& Sheet() { return m_sheet; }
  Excel::CExcelWorksheet& ModelSheet() { return m_modelSheet; }
  // The first row a table may not write: 65535 before version 12, else 1048576.
  int32_t RowLimit() const { return m_rowLimit; }
  // Progress with text `textId` at done x 100 / total; false when the user stopped.
  bool Progress(UINT textId, int32_t done, int32_t total);
  // Stop by the user: the report sheet is deleted and the status bar given back.
  void Abandon();
  // Flushes the cache, auto-fits the columns, folds the outline to level 1 and gives the status
  // bar back, after its progress text (if it showed one) said 100% done.
  void Close(CWorksheetCache* cache, const wchar_t* autoFitColumns);

 private:
  std::optional<Excel::CExcelDisableAlerts> m_alerts;
  Excel::CExcelDisableScreenUpdating m_screen;
  Excel::CExcelWorksheet m_sheet;
  Excel::CExcelWorksheet m_modelSheet;
  int32_t m_rowLimit = 1048576;
  DWORD m_lastTick = 0;
  UINT m_progressText = 0;  // the text of the last progress shown
};

}  // namespace Ambrel::Reports
