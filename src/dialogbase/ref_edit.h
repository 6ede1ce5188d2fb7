// The cell-reference field of the dialogs and range picking on the host's sheet.
//
// While a CRefEdit has the focus, the modal dialog's owner (the host's main window) is enabled
// again and two of the host's windows are subclassed so that only range selection gets through:
// the workbook window (where cells are clicked) and the main frame (which can then be neither
// moved, sized nor closed). Each click on the sheet reads the host's selection, has the dialog
// check the new reference (WM_REFEDIT_CHECK) and writes it into the edit. CRefEditButton beside the
// edit hides the dialog for one pick, with a tooltip following the mouse. Only one picking is
// active in the process at a time.
#pragma once

#include <functional>
#include <memory>

#include "afxwin.h"
#include "hostbridge/excel_application.h"

class CWndToolTip;

enum RefEditMode {
  RefEditSelection = 0,   // a pick takes the host's whole selection
  RefEditActiveCell = 1,  // a pick takes the active cell only
  RefEditAreas = 2,       // after a trailing list separator, a pick joins the areas already there
};

// Sent by a CRefEdit to its parent to have a new reference checked. wParam: the edit's window;
// lParam: the new text (a zero-terminated wide string). 0 accepts, anything else rejects; a
// dialog without a handler accepts; a handler that throws rejects.
#define WM_REFEDIT_CHECK (WM_USER + 1000)

class CRefEdit : public CEdit {
 public:
  CRefEdit();
  ~CRefEdit() override;

  void SetMode(int mode) { m_mode = mode & 3; }
  int GetMode() const { return m_mode; }

  // Starts picking for this edit (also on EN_SETFOCUS). Nothing happens while any picking is active.
  void BeginRangeSelection();
  // Hides the dialog and picks once, a tooltip following the mouse (the pick button's click).
  void PickWithDialogHidden();
  // The edit's own text, bypassing the adjusted text of RefEditAreas mode.
  CString GetRawText() const;
  const CString& GetTextAtPickStart() const { return m_textAtPickStart; }
  bool IsDialogHidden() const { return m_dialogHidden; }

  // The worksheet references are written relative to: the model sheet of the open main dialog.
  // Without a provider, the sheet that was active when the current picking began (else the
  // active sheet).
  using WorksheetProvider = std::function<Excel::CExcelWorksheet()>;
  static void SetModelWorksheetProvider(WorksheetProvider provider);

 protected:
  afx_msg void OnSetFocusReflect();
  afx_msg void OnKillFocusReflect();
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnGetText(WPARAM size, LPARAM buffer);
  afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The text as the dialog reads it: in RefEditAreas mode trimmed, without a trailing separator.
  CString AdjustedText(bool* separatorRemoved = nullptr) const;
  // Asks the parent to check `text`; true when accepted.
  bool CheckWithDialog(const CString& text);
  void SelectNamedRange(const CString& text);
  void HandlePick(HWND workbook, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  CString GetWindowTextOf() const {
    CString text;
    GetWindowText(text);
    return text;
  }

  int m_mode = RefEditSelection;
  CString m_textAtPickStart;
  bool m_dialogHidden = false;

  friend LRESULT CALLBACK RefEditWorkbookProc(HWND, UINT, WPARAM, LPARAM);
};

// Ends any active picking: the host's windows get their procedures back and the windows picking
// disabled are enabled again.
void EndRangeSelection();
// The edit picking now, or null.
CRefEdit* GetPickingEdit();
// The host's workbook and frame windows while picking, else null.
HWND GetPickWorkbookWindow();
HWND GetPickFrameWindow();
LRESULT CALLBACK RefEditWorkbookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RefEditFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The small owner-drawn button beside a reference edit (frames of bitmap 117: normal, hot, pressed).
class CRefEditButton : public CButton {
 public:
  CRefEditButton();
  int GetVisualState() const { return m_state; }
  void DrawItem(DRAWITEMSTRUCT* drawItem) override;
  void MeasureItem(MEASUREITEMSTRUCT* measureItem) override;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  void SetVisualState(int state);
  CBitmap m_bitmap;
  int m_frameWidth = 21;
  int m_frameHeight = 21;
  int m_state = 0;
};

// Hides a dialog while the user works in the host's window; shows it again (when asked) on leaving.
class CHideWindow {
 public:
  CHideWindow(CWnd* dialog, BOOL reshow);
  virtual ~CHideWindow();
  CHideWindow(const CHideWindow&) = delete;
  CHideWindow& operator=(const CHideWindow&) = delete;

 private:
  HWND m_top = nullptr;
  HWND m_dialog = nullptr;
  BOOL m_reshow;
};

// Disables a window for a scope and gives it back its enabled state.
class CDisableWindow {
 public:
  explicit CDisableWindow(HWND hwnd);
  virtual ~CDisableWindow();
  CDisableWindow(const CDisableWindow&) = delete;
  CDisableWindow& operator=(const CDisableWindow&) = delete;

 private:
  HWND m_hwnd;
  BOOL m_wasEnabled = FALSE;
};

// The last window of a window's owner-or-parent chain: the host's main window for a dialog.
HWND TopWindowOf(HWND hwnd);
