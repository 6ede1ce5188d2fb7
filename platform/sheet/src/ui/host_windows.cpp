// The spreadsheet's main, desk and workbook windows, and what clicks and keys do on a workbook.
#include "sheet/host_windows.h"

#include <algorithm>
#include <mutex>

#include "sheet/reference.h"

namespace sheet {

namespace {

// Builds a window tree shaped like a spreadsheet's and turns mouse and key messages into
// selections. The frame holds the desk, the desk one window per open workbook, and each of those a
// strip of sheet tabs. Sync matches the windows to the application's workbooks; it runs at
// construction and has to run again when workbooks open or close. The window procedures are static
// and find their HostWindows through the window's user data. Input is recorded in log_, and
// positions become cells through CellAt before Select applies them.
constexpr wchar_t kFrameClass[] = L"XLMAIN";
constexpr wchar_t kDeskClass[] = L"XLDESK";
constexpr wchar_t kBookClass[] = L"EXCEL7";
constexpr wchar_t kTabsClass[] = L"EXCEL_TABS";

void RegisterClasses(WNDPROC frame, WNDPROC book, WNDPROC tabs) {
  static std::once_flag once;
  // Window classes belong to the process, so a second HostWindows must not register them again; it
  // shares the procedures given the first time.
  std::call_once(once, [&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = frame;
    wc.lpszClassName = kFrameClass;
    ::RegisterClassW(&wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = kDeskClass;
    ::RegisterClassW(&wc);
    wc.lpfnWndProc = book;
    wc.lpszClassName = kBookClass;
    ::RegisterClassW(&wc);
    wc.lpfnWndProc = tabs;
    wc.lpszClassName = kTabsClass;
    ::RegisterClassW(&wc);
  });
}

// Null while a window is still being created, as the user data is set only after CreateWindowExW
// returns, and again after the destructor has cleared it. The window procedures fall back to the
// default handling then.
HostWindows* Owner(HWND hwnd) { return reinterpret_cast<HostWindows*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Positions count from 0 and the text from 1, so row 4 is written as 5.
std::wstring CellText(CellPos p) { return ColumnName(p.col) + std::to_wstring(p.row + 1); }

std::wstring AreaText(const Area& a) {
  std::wstring text = CellText({a.row1, a.col1});
  if (!a.IsCell()) text += L":" + CellText({a.row2, a.col2});
  return text;
}

// A drag may run in any direction; the smaller row and column always come first. From row 5,
// column 3 to row 2, column 1 the area covers rows 2 to 5 and columns 1 to 3.
Area Span(CellPos a, CellPos b) {
  return {std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row), std::max(a.col, b.col)};
}

}  // namespace

HostWindows::HostWindows(Application& app) : app_(app) {
  RegisterClasses(FrameProc, WorkbookProc, TabStripProc);
  main_ = ::CreateWindowExW(0, kFrameClass, L"Spreadsheet", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0,
                            1024, 768, nullptr, nullptr, nullptr, nullptr);
  ::SetWindowLongPtrW(main_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  desk_ = ::CreateWindowExW(0, kDeskClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 60, 1024, 680, main_,
                            nullptr, nullptr, nullptr);
  ::SetForegroundWindow(main_);
  ::SetActiveWindow(main_);
  // Comes last because the workbook windows are created as children of the desk.
  Sync();
}

HostWindows::~HostWindows() {
  if (::IsWindow(main_)) {
    ::SetWindowLongPtrW(main_, GWLP_USERDATA, 0);
    // The pointers are cleared before the windows go, so that messages sent during the destruction
    // no longer reach this object. Destroying the frame then takes its child windows with it.
    for (auto& [book, window] : windows_) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(main_);
  }
}

void HostWindows::Sync() {
  // Each workbook still open moves its entry from windows_ to kept. What remains in windows_
  // afterwards belongs to workbooks that are gone.
  std::map<const Workbook*, HWND> kept;
  for (size_t i = 0; i < app_.WorkbookCount(); ++i) {
    const Workbook* book = &app_.workbook(i);
    auto it = windows_.find(book);
    // A handle whose window was destroyed from elsewhere counts as missing, and a new window is
    // made for the workbook.
    HWND window = it != windows_.end() && ::IsWindow(it->second) ? it->second : nullptr;
    if (!window) {
      window = ::CreateWindowExW(0, kBookClass, book->name().c_str(), WS_CHILD | WS_VISIBLE, 0, 0, kWindowWidth,
                                 kWindowHeight, desk_, nullptr, nullptr, nullptr);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      HWND strip = ::CreateWindowExW(0, kTabsClass, L"", WS_CHILD | WS_VISIBLE, 0, kWindowHeight - kTabStripHeight,
                                     kWindowWidth, kTabStripHeight, window, nullptr, nullptr, nullptr);
      ::SetWindowLongPtrW(strip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      tabs_[book] = strip;
    } else {
      ::DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(book->name().c_str()));
    }
    kept[book] = window;
    if (it != windows_.end()) windows_.erase(it);
  }
  for (auto& [book, window] : windows_) {
    // The workbook may already be gone, so its address serves only as a key and is not followed.
    // The tab strip is a child and disappears with its window.
    tabs_.erase(book);
    if (::IsWindow(window)) ::DestroyWindow(window);
  }
  windows_ = std::move(kept);
  if (HWND active = ActiveWorkbookWindow()) ::ShowWindow(active, SW_SHOW);
}

HWND HostWindows::WorkbookWindow(const Workbook& book) const {
  auto it = windows_.find(&book);
  return it == windows_.end() ? nullptr : it->second;
}

HWND HostWindows::TabStripWindow(const Workbook& book) const {
  auto it = tabs_.find(&book);
  return it == tabs_.end() ? nullptr : it->second;
}

HWND HostWindows::ActiveWorkbookWindow() const {
  return app_.activeWorkbook() ? WorkbookWindow(*app_.activeWorkbook()) : nullptr;
}

Workbook* HostWindows::BookOf(HWND window) const {
  // A plain search through the map, which is keyed by workbook and not by window. An unknown
  // window gives null, and the callers check for that.
  for (auto& [book, w] : windows_)
    if (w == window) return const_cast<Workbook*>(book);
  return nullptr;
}

POINT HostWindows::CellPoint(int row, int col) {
  // The middle of the cell in the workbook window's coordinates. CellAt reverses it, as its
  // integer division drops the half cell, provided the point lies above the tab strip.
  return {kRowHeaderWidth + col * kColumnWidth + kColumnWidth / 2, kColumnHeaderHeight + row * kRowHeight + kRowHeight / 2};
}

POINT HostWindows::SheetTabPoint(size_t index) {
  // Relative to the tab strip, not to the workbook window, so a click at this point has to go to
  // TabStripWindow.
  return {kRowHeaderWidth + static_cast<LONG>(index) * kTabWidth + kTabWidth / 2, kTabStripHeight / 2};
}

bool HostWindows::CellAt(POINT p, CellPos* cell) {
  // The headers and the tab strip at the bottom are no cells; cell is left untouched for them.
  if (p.x < kRowHeaderWidth || p.y < kColumnHeaderHeight || p.y >= kWindowHeight - kTabStripHeight) return false;
  cell->col = (p.x - kRowHeaderWidth) / kColumnWidth;
  cell->row = (p.y - kColumnHeaderHeight) / kRowHeight;
  return true;
}

void HostWindows::Select(Workbook& book, const Area& area, CellPos active) {
  // The workbook is activated first, so a click in a window in the background also brings its
  // workbook to the front of the object model.
  app_.Activate(book);
  if (Sheet* sheet = book.activeSheet()) sheet->Select({area}, active);
}

LRESULT CALLBACK HostWindows::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindows* self = Owner(hwnd);
  if (self) {
    if (message == WM_CLOSE) {
      self->log_.push_back(L"close");
      return 0;  // the spreadsheet stays; quitting is xlhost's business
    }
    if (message == WM_SYSCOMMAND) {
      self->log_.push_back(L"system command");
      // Returning here keeps the default handling from acting on the command, which could
      // otherwise move, minimise or close the frame.
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK HostWindows::WorkbookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindows* self = Owner(hwnd);
  if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnWorkbookMessage(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK HostWindows::TabStripProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindows* self = Owner(hwnd);
  if (!self || message != WM_LBUTTONDOWN) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  Workbook* book = self->BookOf(::GetParent(hwnd));
  int x = GET_X_LPARAM(lParam);
  // The check is needed before the division: a point slightly left of the first tab would give a
  // small negative number that divides to 0 and picks the first sheet.
  if (!book || x < kRowHeaderWidth) return 0;
  size_t index = static_cast<size_t>((x - kRowHeaderWidth) / kTabWidth);
  if (index < book->SheetCount()) {
    self->app_.Activate(*book);
    book->Activate(book->sheet(index));
    self->log_.push_back(L"sheet " + book->sheet(index).name());
  }
  return 0;
}

LRESULT HostWindows::OnWorkbookMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Workbook* book = BookOf(hwnd);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  CellPos cell;
  switch (message) {
    case WM_LBUTTONDOWN: {
      ::SetFocus(hwnd);
      if (!book || !CellAt(p, &cell)) return 0;
      // The drag: the spreadsheet follows the mouse until the button is released.
      CellPos end = cell;
      ::SetCapture(hwnd);
      MSG m;
      // PeekMessageW does not wait: the loop takes the mouse messages already queued for this
      // window and ends at the button's release or when none is left. The message range also
      // covers a further button press, which is removed without effect.
      while (::PeekMessageW(&m, hwnd, WM_MOUSEMOVE, WM_LBUTTONUP, PM_REMOVE)) {
        CellPos at;
        if ((m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) &&
            CellAt({GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}, &at))
          end = at;
        if (m.message == WM_LBUTTONUP) break;
      }
      // The capture is released only if this window still has it, as another window may have taken
      // it meanwhile.
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      Area area = Span(cell, end);
      log_.push_back((area.IsCell() ? L"click " : L"drag ") + AreaText(area));
      // The active cell is the one where the drag began, which is not always the top left corner
      // of the area.
      Select(*book, area, cell);
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (book && CellAt(p, &cell)) {
        log_.push_back(L"right click " + CellText(cell));
        Select(*book, Area::Cell(cell), cell);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (CellAt(p, &cell)) log_.push_back(L"double click " + CellText(cell));
      return 0;
    case WM_KEYDOWN: {
      // Logged before the sheet is looked up, so a key is recorded even if there is nothing to
      // move in.
      log_.push_back(L"key " + std::to_wstring(wParam));
      Sheet* sheet = book ? book->activeSheet() : nullptr;
      if (!sheet) return 0;
      CellPos at = sheet->activeCell();
      // Up and left stop at row 0 and column 0. A key that is no arrow leaves at unchanged, yet
      // the Select below still reduces a larger selection to the active cell.
      if (wParam == VK_DOWN) at.row += 1;
      if (wParam == VK_UP && at.row > 0) at.row -= 1;
      if (wParam == VK_RIGHT) at.col += 1;
      if (wParam == VK_LEFT && at.col > 0) at.col -= 1;
      Select(*book, Area::Cell(at), at);
      return 0;
    }
    case WM_CHAR: log_.push_back(std::wstring(L"char ") + static_cast<wchar_t>(wParam)); return 0;
    case WM_CLOSE: log_.push_back(L"close"); return 0;
    default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace sheet
