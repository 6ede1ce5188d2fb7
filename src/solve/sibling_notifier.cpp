// Messages to the sibling product's hidden window.
#include "solve/sibling_notifier.h"

#include "hostbridge/excel_application.h"
#include "solve/cell_transfer.h"
#include "solve/solve_context.h"
#include "solve/xl_value.h"

namespace {

// Finds a window of a known class in this process and talks to it through timed messages that
// carry a numeric code. The opening exchange yields the window only if it agrees, and that handle
// then decides whether the area notices and the closing message are sent at all. The list of areas
// lives in the context and owns one worksheet reference per entry, so it must be emptied through
// the clearing function, not by dropping the vector.
bool Send(HWND window, WPARAM code, LPARAM lParam, DWORD_PTR& answer) {
  answer = 0;
  return SendMessageTimeoutA(window, kSiblingMessage, code, lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, kSiblingTimeoutMs,
                             &answer) != 0;
}

bool OwnedByThisProcess(HWND window) {
  DWORD process = 0;
  // The id stays 0 when the window has vanished meanwhile, which the test below treats as foreign.
  GetWindowThreadProcessId(window, &process);
  return process != 0 && process == GetCurrentProcessId();
}

}  // namespace

HWND NotifySiblingBegin() {
  HWND window = FindWindowA(kSiblingWindowClass, nullptr);
  if (!window || !OwnedByThisProcess(window)) return nullptr;
  DWORD_PTR answer = 0;
  if (!Send(window, 0, 0, answer) || answer == 0) return nullptr;
  if (!Send(window, 2, 0, answer) || answer == 0) return nullptr;
  Send(window, 4, 0, answer);
  return window;
}

void NotifySiblingEnd(HWND window) {
  if (!window) return;
  DWORD_PTR answer = 0;
  Send(window, 1, 0, answer);
}

LRESULT CKestova::SendAreaNotice(IDispatch* application, const std::vector<SiblingAreaEntry>& areas) const {
  if (!window_) return 0;
  // The record passes raw pointers, which mean something to the receiver only because its window
  // belongs to this process.
  SiblingAreaRecord record{static_cast<uint16_t>(sizeof(SiblingAreaRecord)), application, 0, 0, areas.data(),
                           static_cast<int32_t>(areas.size())};
  DWORD_PTR answer = 0;
  if (!Send(window_, 5, reinterpret_cast<LPARAM>(&record), answer)) return 1;
  return static_cast<LRESULT>(answer);
}

void ClearSiblingAreas(SolveContext& context) {
  for (SiblingAreaEntry& e : context.siblingAreas)
    if (e.worksheet) e.worksheet->Release();
  context.siblingAreas.clear();
}

bool BuildSiblingAreas(SolveContext& context, const std::vector<SheetAreas>& sheets) {
  ClearSiblingAreas(context);
  try {
    for (const SheetAreas& s : sheets) {
      if (s.areas.empty()) return false;
      XlValuePtr ref = NewXlRef(s.sheet, s.areas);
      ExcelAnswer name;
      if (!ref || !name(xlSheetNm, ref.get()) || name.type() != xltypeStr) return false;
      const BookSheet names = SplitBookSheet(XlText(name.value()));
      Excel::CExcelWorksheet worksheet =
          Excel::g_excelApp.GetWorkbooks().GetItem(names.book.c_str()).GetWorksheets().GetItem(names.sheet.c_str());
      for (const XLREF12& a : s.areas) {
        // Each area gets its own entry with its own reference, even when several share a sheet,
        // matching the single Release per entry on clearing.
        IDispatch* object = worksheet.GetIDispatch();
        if (object) object->AddRef();  // held until the list is cleared
        // Sheet references count from 0 and the entry from 1: cell B3, stored as column 1 and row
        // 2, becomes 2 and 3.
        context.siblingAreas.push_back(
            SiblingAreaEntry{0, 0, object, a.colFirst + 1, a.rwFirst + 1, a.colLast + 1, a.rwLast + 1});
      }
    }
  } catch (...) {
    ClearSiblingAreas(context);
    return false;
  }
  return !context.siblingAreas.empty();
}
