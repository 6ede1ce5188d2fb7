// The spreadsheet's windows: the main frame (class "XLMAIN"), the desk inside it ("XLDESK") and one
// window per open workbook ("EXCEL7", titled with the workbook's name, as its Window caption).
// A left click on a workbook window selects the cell under it, a drag (mouse moves until the button
// is released) the area; right clicks select the cell too and keys move the active cell. The
// sheet tabs are a child window of their own along the bottom ("EXCEL_TABS"), where a click
// activates that sheet. Everything that reaches the sheet is logged,
// so that tests can tell what got through. No screen: positions follow fixed metrics.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sheet/workbook.h"
#include "windows.h"
#include "win32/user.h"

namespace sheet {

class HostWindows {
 public:
  // Fixed metrics of a workbook window's client area.
  static constexpr int kRowHeaderWidth = 40;
  static constexpr int kColumnHeaderHeight = 20;
  static constexpr int kColumnWidth = 64;
  static constexpr int kRowHeight = 20;
  static constexpr int kWindowWidth = 800;
  static constexpr int kWindowHeight = 500;
  static constexpr int kTabStripHeight = 20;
  static constexpr int kTabWidth = 80;

  explicit HostWindows(Application& app);
  ~HostWindows();
  HostWindows(const HostWindows&) = delete;
  HostWindows& operator=(const HostWindows&) = delete;

  HWND Main() const { return main_; }
  // Makes the windows follow the open workbooks (new ones get a window, closed ones lose theirs,
  // titles follow names) and brings the active workbook's window to the front.
  void Sync();
  HWND WorkbookWindow(const Workbook& book) const;
  HWND ActiveWorkbookWindow() const;
  HWND TabStripWindow(const Workbook& book) const;
  Workbook* BookOf(HWND window) const;

  // The centre of a cell (0-based row and column) in the workbook window's client coordinates, and
  // of a sheet tab in the tab strip's.
  static POINT CellPoint(int row, int col);
  static POINT SheetTabPoint(size_t index);
  // The cell under a client point (false outside the grid).
  static bool CellAt(POINT point, CellPos* cell);

  // What reached the spreadsheet's windows, one line each ("click B3", "drag B3:C5", "right click
  // B3", "key 40", "char a", "double click B3", "sheet Sheet2", "close", "system command").
  const std::vector<std::wstring>& InputLog() const { return log_; }
  void ClearInputLog() { log_.clear(); }

 private:
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK WorkbookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK TabStripProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnWorkbookMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Select(Workbook& book, const Area& area, CellPos active);

  Application& app_;
  HWND main_ = nullptr;
  HWND desk_ = nullptr;
  std::map<const Workbook*, HWND> windows_;
  std::map<const Workbook*, HWND> tabs_;
  std::vector<std::wstring> log_;
};

}  // namespace sheet
