/*
 * Surrounds a report writer's tables: it checks and hands out the last solve's record, adds and
 * names the sheet, writes the header, shows progress and cleans up. ReportFrame expects Open
 * first, with Progress and Close after it; a stop makes Progress delete the sheet itself, so the
 * writer just returns. The time of the last status-bar write links these steps, as zero tells
 * Close and the destructor that no progress was shown. The free functions turn references, sheet
 * ids and codes into the texts the tables show.
 */
#include "reports/report_frame.h"

#include <cwchar>

#include <windows.h>
#include <win32/user.h>
#include <vector>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_invoke.h"
#include "solve/cell_transfer.h"
#include "solve/solve_context.h"

namespace Ambrel::Reports {

namespace {

constexpr int32_t kSheetNameAttempts = 1000;

VARIANT BoolVariant(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// The result owns a newly allocated string, so each caller must release it with VariantClear.
VARIANT TextVariant(const CString& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text.GetString());
  return v;
}

// The loaded text is itself the format, so it must take no argument other than one integer, and a
// literal percent sign in it has to be doubled.
CString Formatted(const CString& format, int32_t value) {
  wchar_t buffer[512];
  std::swprintf(buffer, 512, format.GetString(), value);
  return buffer;
}

// Whether a sheet of the active workbook carries `name` (the spreadsheet compares names without case).
bool SheetNameTaken(Excel::CExcelWorkbook& book, const CString& name) {
  Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
  const LONG count = sheets.GetCount();
  for (LONG i = 1; i <= count; ++i)
    if (sheets.GetItemByIndex(i).GetName().CompareNoCase(name) == 0) return true;
  return false;
}

}  // namespace

// Month/day/year and the time on the 12-hour clock with AM or PM, as in 11/14/2023 10:13:20 PM:
// an hour of the 24-hour clock followed by PM would read as a time that does not exist.
CString ReportTimeText(const SYSTEMTIME& t) {
  // Hours 0 and 12 both show as 12, and 22 becomes 10; AM or PM is chosen from the unconverted
  // hour.
  const unsigned hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%02u/%02u/%04u %02u:%02u:%02u %ls", unsigned(t.wMonth), unsigned(t.wDay),
                unsigned(t.wYear), hour, unsigned(t.wMinute), unsigned(t.wSecond), t.wHour < 12 ? L"AM" : L"PM");
  return buffer;
}

namespace {

CString LocalTimeText() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return ReportTimeText(t);
}

}  // namespace

CString ReportString(UINT id) { return LoadAddinString(id); }

void ThrowNamesNotWritten() {
  throw Excel::CComException(E_FAIL, ReportString(kNamesNotWrittenText).GetString(), L"", L"", 0);
}

bool ReportProgress(const wchar_t* format, int32_t percent, DWORD& lastTick) {
  const DWORD now = GetTickCount();
  // The high bit of the key state makes it negative while the key is down. Escape is tested on
  // each call, not just when the bar is due, so a stop need not wait for the next second.
  // Answering No carries on with the same call.
  if (GetKeyState(VK_ESCAPE) < 0) {
    const int answer = MessageBoxW(nullptr, ReportString(2034).GetString(), ReportString(2001).GetString(),
                                   MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) return false;
  }
  // The unsigned difference stays right when the tick counter wraps to 0: from 0xFFFFFF00 to
  // 0x00000300 it gives 0x400, or 1024 ms, and the bar is rewritten.
  if (lastTick == 0 || static_cast<DWORD>(now - lastTick) >= 1000) {
    VARIANT text = TextVariant(Formatted(format, percent));
    Excel::g_excelApp.PutStatusBar(text);
    VariantClear(&text);
    lastTick = GetTickCount();
    if (lastTick == 0) lastTick = 1;  // 0 means "never written"
  }
  return true;
}

std::wstring GetCellCaption(CRowColCache& rowLabels, CRowColCache& columnLabels, const CString& reference) {
  Excel::CExcelApplication& app = Excel::g_excelApp;
  CString ref = reference;
  // With the host in R1C1 style the reference is converted from A1 first, so that the comparison
  // below sets like against like. If the conversion fails, the reference is used as given.
  if (app.GetReferenceStyle() == -4150) {
    try {
      VARIANT converted = app.ConvertFormula(ref.GetString(), 1, -4150);
      if (converted.vt == VT_BSTR && converted.bstrVal) ref = converted.bstrVal;
      VariantClear(&converted);
    } catch (Excel::CComException&) {
    }
  }
  const CString display = app.FormatReference(ref.GetString(), Excel::CExcelWorksheet());
  // A display text that neither contains the reference nor is contained in it must be a name, and
  // it is the caption. Otherwise the labels are joined as row, space, column, or the one that
  // exists stands alone.
  if (display.Find(ref) < 0 && ref.Find(display) < 0) return std::wstring(display.GetString());
  Excel::CExcelRange range = app.GetRange(ref.GetString());
  const std::wstring column = columnLabels.GetLabel(range);
  const std::wstring row = rowLabels.GetLabel(range);
  std::wstring caption = !row.empty() && !column.empty() ? row + L" " + column : row + column;
  const size_t first = caption.find_first_not_of(L'=');
  caption.erase(0, first == std::wstring::npos ? caption.size() : first);
  return caption;
}

CString GetReferenceText(const CString& reference, const CString& sheetName) {
  CString text = reference;
  if (!sheetName.IsEmpty()) {
    CString quoted = sheetName;
    // Inside a quoted sheet name an apostrophe is written twice: Bob's with R1C1 becomes
    // 'Bob''s'!R1C1. If formatting fails, the caller gets its reference back without the sheet
    // name.
    quoted.Replace(L"'", L"''");
    text = L"'" + quoted + L"'!" + reference;
  }
  try {
    return Excel::g_excelApp.FormatReference(text.GetString(), Excel::CExcelWorksheet());
  } catch (Excel::CComException&) {
    return reference;
  }
}

CString LookupSheetName(const ReportRecord& record, IDSHEET id) {
  if (!record.sheetIds || !record.sheetNames) return CString();
  for (int32_t i = 0; i < record.sheetCount; ++i) {
    if (record.sheetIds[i] != id) continue;
    const wchar_t* stored = record.sheetNames[i];
    // The empty string is ruled out before the first character is skipped, so stored + 1 stays
    // inside the text.
    if (!stored || !*stored) return CString();
    return CString(SplitBookSheet(stored + 1).sheet.c_str());
  }
  return CString();
}

// Areas are counted from 0 across the names in order. With 2 areas in solver_adj and 3 in
// solver_adj1, area 2 is not below 2, but it is below the running total 5, so the result is 1. The
// area must exist, as the loop has no other end.
int32_t FindVariableBlock(int32_t area) {
  int32_t total = 0;
  for (int32_t i = 0;; ++i) {
    CString name = L"solver_adj";
    if (i > 0) name.AppendFormat(L"%d", i);
    total += Excel::g_excelApp.GetRange(name.GetString()).GetAreas().GetCount();
    if (area < total) return i;
  }
}

CString GetModelClassText(int32_t code) { return ReportString(code >= 1 && code <= 5 ? 2157 + code : 2163); }

// Each failed test returns the view with a null record, which callers must check before reading
// anything. Kind and size are tested before any array pointer is read.
ReportRecordView TakeReportRecord() {
  ReportRecordView view;
  if (GetSolveBufferKind(1) != ResultBufferKind::ReportRecord) return view;
  const auto* r = static_cast<const ReportRecord*>(GetSolveBuffer(1));
  if (!r || GetSolveBufferSize(1) < sizeof(ReportRecord) || !r->hasFirst) return view;
  if (r->n < 0 || r->m < 0 || r->boundCount < 0 || r->sheetCount < 0) return view;
  if ((r->n > 0 && (!r->lower || !r->point || !r->upper || !r->variableItems || !r->savedValues)) ||
      (r->m > 0 && (!r->rowLower || !r->rowValues || !r->rowUpper || !r->rowItems)) ||
      (r->boundCount > 0 && !r->boundItems))
    return view;
  // Only the leading run of items with a sheet id counts: ids 3, 3, 0, 3 give 2, and the entry
  // after the gap is ignored.
  const auto filled = [](const ResultItem* items, int32_t count) {
    int32_t k = 0;
    while (k < count && items[k].sheet != 0) ++k;
    return k;
  };
  view.record = r;
  view.variables = filled(r->variableItems, r->n);
  view.rows = filled(r->rowItems, r->m);
  view.bounds = filled(r->boundItems, r->boundCount);
  return view;
}

void ShowReportError(const wchar_t* text) {
  MessageBoxW(nullptr, text, ReportString(2001).GetString(), MB_OK | MB_ICONERROR);
}

void ShowReportError(Excel::CComException& failure) { ShowReportError(failure.GetErrorMessage()); }

ReportFrame::ReportFrame(bool alertsOff) : m_screen(&Excel::g_excelApp) {
  if (alertsOff) m_alerts.emplace(&Excel::g_excelApp);
}

ReportFrame::~ReportFrame() {
  if (m_lastTick == 0) return;
  // An exception leaving a destructor would end the process, so a failure to give the bar back is
  // swallowed.
  try {
    VARIANT off = BoolVariant(false);
    Excel::g_excelApp.PutStatusBar(off);
  } catch (Excel::CComException&) {
  }
}

void ReportFrame::Open(UINT titleId, UINT headerTitleId, const wchar_t* boldColumn, CWorksheetCache* cache) {
  Excel::CExcelApplication& app = Excel::g_excelApp;
  m_modelSheet = app.GetActiveSheet();
  Excel::CExcelWorkbook book = app.GetActiveWorkbook();
  m_sheet = book.GetWorksheets().Add();
  // Adding a sheet makes it the active one, so the gridlines go off on the report sheet. The model
  // sheet is then activated again, as writers read the model through it.
  app.GetActiveWindow().PutDisplayGridlines(FALSE);
  m_modelSheet.Activate();

  // Title Report n, n counted up while the name is taken by another sheet.
  const CString stem = ReportString(titleId) + L" " + ReportString(1900) + L" ";
  for (int32_t n = 1;; ++n) {
    CString name = stem;
    name.AppendFormat(L"%d", n);
    try {
      m_sheet.PutName(name.GetString());
      break;
    } catch (Excel::CComException&) {
      // Only a name clash moves on to the next number. Any other failure would repeat for each
      // number, so the new sheet is deleted and the exception passed on.
      if (n >= kSheetNameAttempts || !SheetNameTaken(book, name)) {
        Abandon();
        if (n >= kSheetNameAttempts) throw Excel::CComException(E_FAIL, ReportString(kNoSheetNameText).GetString(), L"", L"", 0);
        throw;
      }
    }
  }

  Excel::CExcelRange header = m_sheet.GetRange(boldColumn);
  header.PutColumnWidth(1.5);
  header.GetFont().PutBold(TRUE);
  const CString lines[3] = {
      ReportString(2036) + app.GetVersion() + ReportString(headerTitleId),
      ReportString(2038) + L" [" + book.GetName() + L"]" + m_modelSheet.GetName(),
      ReportString(2039) + LocalTimeText(),
  };
  for (int32_t i = 0; i < 3; ++i) {
    if (cache) cache->SetText(i + 1, 1, lines[i].GetString());
    else m_sheet.GetRange(L"A1").GetItemRC(i + 1, 1).PutFormulaW(lines[i].GetString());
  }
  // Version "11.0" gives 65535 and "16.0" gives 1048576.
  m_rowLimit = std::wcstod(app.GetVersion().GetString(), nullptr) < 12 ? 65535 : 1048576;
}

bool ReportFrame::Progress(UINT textId, int32_t done, int32_t total) {
  m_progressText = textId;
  // The product is taken in 64 bits because done x 100 would overflow 32 bits beyond 21,474,836
  // items. A total of zero shows 0% instead of dividing by it.
  const int32_t percent = total > 0 ? static_cast<int32_t>(int64_t(done) * 100 / total) : 0;
  if (ReportProgress(ReportString(textId).GetString(), percent, m_lastTick)) return true;
  Abandon();
  return false;
}

void ReportFrame::Abandon() {
  if (m_sheet.GetIDispatch()) {
    // Excel asks before it deletes a sheet, so alerts are off for this call even if the frame was
    // built with them on. Clearing m_sheet afterwards keeps a second call from deleting again.
    Excel::CExcelDisableAlerts quiet(&Excel::g_excelApp);
    Excel::detail::Do(m_sheet, 0x75, DISPATCH_METHOD);
    m_sheet = Excel::CExcelWorksheet();
  }
  VARIANT off = BoolVariant(false);
  Excel::g_excelApp.PutStatusBar(off);
}

void ReportFrame::Close(CWorksheetCache* cache, const wchar_t* autoFitColumns) {
  // The flush comes first because auto-fit measures what the cells hold.
  if (cache) cache->Flush(m_sheet);
  VARIANT result = m_sheet.GetRange(autoFitColumns).AutoFit();
  VariantClear(&result);
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  one.lVal = 1;
  result = m_sheet.GetOutline().ShowLevels(one);
  VariantClear(&result);
  // Progress is shown before each item, so the bar's last text would name the last item's start
  // (83% of six items): its last words tell that the report is complete before it is given back.
  if (m_lastTick != 0) {
    VARIANT done = TextVariant(Formatted(ReportString(m_progressText), 100));
    Excel::g_excelApp.PutStatusBar(done);
    VariantClear(&done);
  }
  // False as the status bar's value hands the bar back to Excel.
  VARIANT off = BoolVariant(false);
  Excel::g_excelApp.PutStatusBar(off);
}

}  // namespace Ambrel::Reports
