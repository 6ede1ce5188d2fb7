// Range picking: the reference edit, the host windows' replacement procedures, the pick button and
// the scope guards that hide a dialog or disable a window.
#include "dialogbase/ref_edit.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "dialogbase/tooltip.h"

namespace {

// Runs a host call whose failure only skips its step.
template <class F>
bool Try(F&& step) {
  // An MFC exception is caught by pointer and must be deleted; other kinds are swallowed as well.
  // The result tells whether the step ran to its end, but what it assigned before failing stays
  // assigned.
  try {
    step();
    return true;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return false;
}

// The one picking session of the process. It is shared because a window procedure receives no
// context of its own and must look up the edit and the previous procedures through Pick().
// BeginRangeSelection fills it and EndRangeSelection clears it, except for startSheet,
// frameWasEnabled and the cursor, which keep their values.
struct RangePickState {
  CRefEdit* edit = nullptr;  // non-null exactly while the host's windows are subclassed
  HWND editWindow = nullptr;
  HWND workbook = nullptr;
  WNDPROC workbookPrevious = nullptr;
  HWND frame = nullptr;
  WNDPROC framePrevious = nullptr;
  std::unique_ptr<CWndToolTip> tooltip;
  // Holds just the windows this session disabled itself, so that ending it does not enable one
  // that was disabled before.
  std::vector<HWND> disabled;
  Excel::CExcelWorksheet startSheet;  // the sheet active when the picking began
  bool frameWasEnabled = false;
  HCURSOR cursor = nullptr;
  bool cursorLoaded = false;
};

RangePickState& Pick() {
  static RangePickState state;
  return state;
}

CRefEdit::WorksheetProvider& Provider() {
  static CRefEdit::WorksheetProvider provider;
  return provider;
}

// The sheet that unqualified references are relative to: the provider's answer if one is set, else
// the sheet from the start of picking, else the active one. The result can be empty when the host
// call fails, so callers test GetIDispatch() before using it.
Excel::CExcelWorksheet ModelWorksheet() {
  if (Provider()) return Provider()();
  if (Pick().startSheet.GetIDispatch()) return Pick().startSheet;
  Excel::CExcelWorksheet sheet;
  Try([&] { sheet = Excel::g_excelApp.GetActiveSheet(); });
  return sheet;
}

// Asks the host first, then the user's locale, and falls back to a comma; only the first character
// of a longer separator counts.
wchar_t ListSeparator() {
  wchar_t separator = 0;
  Try([&] {
    CString text = Excel::g_excelApp.GetListSeparator();
    if (!text.IsEmpty()) separator = text[0];
  });
  if (!separator) {
    wchar_t buffer[4] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, buffer, 4) > 0) separator = buffer[0];
  }
  return separator ? separator : L',';
}

CString WindowTitle(HWND hwnd, int size) {
  std::wstring buffer(static_cast<size_t>(size), L'\0');
  // The title as the window keeps it (a subclassed window could answer anything to WM_GETTEXT).
  int n = static_cast<int>(::DefWindowProcW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer.data())));
  return CString(buffer.c_str(), std::max(n, 0));
}

// Searches depth first and compares only the beginning of a title, so the caption "Model" finds
// "Model.xlsx:2". An empty caption would match the first child, which is why the caller rules it
// out.
HWND FindTitledDescendant(HWND parent, const CString& caption) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CString title = WindowTitle(child, 260);
    if (title.GetLength() >= caption.GetLength() && title.Left(caption.GetLength()) == caption) return child;
    if (HWND inner = FindTitledDescendant(child, caption)) return inner;
  }
  return nullptr;
}

void Descendants(HWND parent, std::vector<HWND>& out) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    out.push_back(child);
    Descendants(child, out);
  }
}

void BringForward(HWND top, HWND dialog) {
  HWND foreground = ::GetForegroundWindow();
  // Nothing happens when either window is already in front. Otherwise the dialog comes last, so it
  // ends up on top.
  if (foreground != top && foreground != dialog) {
    if (top) ::SetForegroundWindow(top);
    if (dialog) ::SetForegroundWindow(dialog);
  }
}

void DropTooltip() {
  auto& s = Pick();
  if (!s.tooltip) return;
  // Taken out of the shared state first, so messages handled while the window is being destroyed
  // find no tooltip there.
  std::unique_ptr<CWndToolTip> tooltip = std::move(s.tooltip);
  if (tooltip->m_hWnd) {
    tooltip->ShowWindow(SW_HIDE);
    tooltip->DestroyWindow();
  }
}

CString SheetName(IDispatch* sheet) {
  Excel::CExcelWorksheet wrapper(sheet, TRUE);
  return wrapper.GetName();
}

}  // namespace

// Climbs by owner first and by parent where there is no owner: from an edit to its dialog, and
// from the dialog to the host's frame. A null or dead handle gives null; a window with neither
// gives itself.
HWND TopWindowOf(HWND hwnd) {
  HWND top = nullptr;
  for (HWND h = hwnd; h && ::IsWindow(h);) {
    top = h;
    HWND next = ::GetWindow(h, GW_OWNER);
    if (!next) next = ::GetParent(h);
    h = next;
  }
  return top;
}

CRefEdit* GetPickingEdit() { return Pick().edit; }
HWND GetPickWorkbookWindow() { return Pick().workbook; }
HWND GetPickFrameWindow() { return Pick().frame; }

// May be called when nothing is being picked. The host's procedures go back before the saved
// pointers are cleared; in the other order a message arriving in between would go to
// DefWindowProcW and never reach the host's own procedure.
void EndRangeSelection() {
  auto& s = Pick();
  if (s.workbook) {
    if (::IsWindow(s.workbook) && s.workbookPrevious)
      ::SetWindowLongPtrW(s.workbook, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.workbookPrevious));
    if (::IsWindow(s.frame) && s.framePrevious)
      ::SetWindowLongPtrW(s.frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.framePrevious));
  }
  s.edit = nullptr;
  s.editWindow = nullptr;
  s.workbook = s.frame = nullptr;
  s.workbookPrevious = s.framePrevious = nullptr;
  DropTooltip();
  for (HWND h : s.disabled)
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
  s.disabled.clear();
}

// ---- the host windows' procedures while picking -------------------------------------------------

LRESULT CALLBACK RefEditFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& s = Pick();
  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOMMAND:
    case WM_SIZING:
    case WM_MOVING: return 0;
    default:
      // These are the mouse messages of the title bar and borders, through which the user could
      // move, size or close the frame.
      if (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) return 0;
      break;
  }
  WNDPROC previous = hwnd == s.frame ? s.framePrevious : nullptr;
  return previous ? ::CallWindowProcW(previous, hwnd, message, wParam, lParam) : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK RefEditWorkbookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& s = Pick();
  WNDPROC previous = hwnd == s.workbook ? s.workbookPrevious : nullptr;
  auto passOn = [&] {
    return previous ? ::CallWindowProcW(previous, hwnd, message, wParam, lParam) : ::DefWindowProcW(hwnd, message, wParam, lParam);
  };
  if (!s.edit || hwnd != s.workbook) return passOn();
  // A click or move over the sheet brings the host forward, unless the host or the dialog is
  // already in front.
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    HWND top = ::GetAncestor(hwnd, GA_ROOT);
    HWND foreground = ::GetForegroundWindow();
    HWND dialog = ::GetParent(s.editWindow);
    if (foreground != top && foreground != dialog) ::SetForegroundWindow(top);
  }
  switch (message) {
    case WM_MOUSEMOVE: {
      // The macros keep the sign of the coordinates. The point is turned into screen coordinates
      // because the tooltip is placed on the screen, 6 pixels right of and below the pointer.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ClientToScreen(hwnd, &p);
      ::SetCursor(s.cursor);
      if (s.edit->m_dialogHidden && s.tooltip && s.tooltip->m_hWnd)
        ::SetWindowPos(s.tooltip->m_hWnd, nullptr, p.x + 6, p.y + 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // These messages end here, so that while a range is picked the workbook window takes no keys,
    // opens no context menu and does not start editing a cell on a double click.
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_SIZING:
    case WM_MOVING: return 0;
    case WM_LBUTTONDOWN: {
      LRESULT result = 0;
      s.edit->HandlePick(hwnd, message, wParam, lParam, &result);
      return result;
    }
    default: return passOn();
  }
}

// ---- CRefEdit ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRefEdit, CEdit)
  ON_CONTROL_REFLECT(EN_SETFOCUS, &CRefEdit::OnSetFocusReflect)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, &CRefEdit::OnKillFocusReflect)
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_MESSAGE(WM_GETTEXT, &CRefEdit::OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, &CRefEdit::OnGetTextLength)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CRefEdit::CRefEdit() {
  auto& s = Pick();
  // The flag rather than the handle tells that loading was tried, so a failed load is not repeated
  // for each new edit.
  if (!s.cursorLoaded) {
    // The host's own pick cursor when it has one, else the add-in's.
    s.cursorLoaded = true;
    s.cursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(257));
    if (!s.cursor) s.cursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134));
  }
}

CRefEdit::~CRefEdit() {
  // Picking ends before the edit goes, so that no replaced procedure reaches a dead edit.
  if (Pick().edit == this) EndRangeSelection();
}

void CRefEdit::SetModelWorksheetProvider(WorksheetProvider provider) { Provider() = std::move(provider); }

// Asks the edit control directly, past the message map. GetWindowText would arrive at OnGetText,
// which calls AdjustedText and through it this method again, and the trailing separator would be
// lost.
CString CRefEdit::GetRawText() const {
  if (!m_hWnd) return CString();
  auto* self = const_cast<CRefEdit*>(this);
  LRESULT length = self->CWnd::DefWindowProc(WM_GETTEXTLENGTH, 0, 0);
  std::wstring buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
  LRESULT copied = self->CWnd::DefWindowProc(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str(), static_cast<int>(std::max<LRESULT>(copied, 0)));
}

// In RefEditAreas mode the text is trimmed and loses one trailing list separator: with a comma as
// separator, "A1:A3," becomes "A1:A3" and the flag is set. Trimming blanks alone leaves the flag
// false, and the other modes return the text untouched.
CString CRefEdit::AdjustedText(bool* separatorRemoved) const {
  CString text = GetRawText();
  if (separatorRemoved) *separatorRemoved = false;
  if (m_mode != RefEditAreas) return text;
  text.Trim();
  if (!text.IsEmpty() && text[text.GetLength() - 1] == ListSeparator()) {
    text.Delete(text.GetLength() - 1);
    if (separatorRemoved) *separatorRemoved = true;
  }
  return text;
}

LRESULT CRefEdit::OnGetText(WPARAM size, LPARAM buffer) {
  if (m_mode != RefEditAreas) return Default();
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out || size == 0) return 0;  // nothing is written into an empty buffer
  CString text = AdjustedText();
  // The size includes the terminating null: with size 4, "A1:A3" is copied as "A1:" and 3 is
  // returned.
  size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(size) - 1);
  std::wmemcpy(out, static_cast<LPCWSTR>(text), n);
  out[n] = L'\0';
  return static_cast<LRESULT>(n);
}

LRESULT CRefEdit::OnGetTextLength(WPARAM, LPARAM) {
  if (m_mode != RefEditAreas) return Default();
  bool removed = false;
  CString adjusted = AdjustedText(&removed);
  // "A1:A3," answers 5, matching OnGetText. If only blanks were trimmed the raw length is
  // returned, which is larger than needed but still enough for a buffer.
  return removed ? adjusted.GetLength() : Default();
}

// Asking for all keys keeps the dialog manager from handling Tab, so OnKeyDown has to move the
// focus itself.
UINT CRefEdit::OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS; }

void CRefEdit::OnKeyDown(UINT key, UINT, UINT) {
  if (key != VK_TAB) {
    Default();
    return;
  }
  HWND dialog = ::GetParent(m_hWnd);
  bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  HWND next = dialog ? ::GetNextDlgTabItem(dialog, m_hWnd, back ? TRUE : FALSE) : nullptr;
  if (next && next != m_hWnd) {
    ::SetFocus(next);
    // Selects the whole text of an edit reached by Tab, as the dialog manager would; only controls
    // that report DLGC_HASSETSEL get the message.
    if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageW(next, EM_SETSEL, 0, -1);
  }
}

// Makes the host select the range the text names. The range's sheet is activated first, because
// Excel selects only on the active sheet. A text that names no range fails inside Try and is
// ignored.
void CRefEdit::SelectNamedRange(const CString& text) {
  if (text.IsEmpty()) return;
  Try([&] {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(text);
    IDispatch* sheet = range.GetWorksheet();
    if (sheet) {
      Excel::CExcelWorksheet wrapper(sheet, TRUE);
      wrapper.Activate();
    }
    VARIANT ignored = range.Select();
    VariantClear(&ignored);
  });
}

void CRefEdit::OnChar(UINT, UINT, UINT) {
  // Whether the key changed the text is told by the edit's modified flag, not by copies of the
  // whole text before and after: each key costs the key, however long the text grows.
  const bool wasModified = ::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0) != 0;
  ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
  Default();
  if (!m_hWnd) return;
  // The flag was cleared before the key, so it now speaks for this key alone. The earlier state is
  // then merged back in, so no change is lost to a later reader of the flag.
  const bool changed = ::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0) != 0;
  ::SendMessageW(m_hWnd, EM_SETMODIFY, wasModified || changed, 0);
  // The host's selection follows what is typed, as soon as the text names a range. A text longer
  // than the spreadsheet takes for a range (255 characters) names none and is not looked up.
  constexpr LRESULT kLongestRangeText = 255;
  if (changed && CWnd::DefWindowProc(WM_GETTEXTLENGTH, 0, 0) <= kLongestRangeText) SelectNamedRange(AdjustedText());
}

void CRefEdit::BeginRangeSelection() {
  auto& s = Pick();
  // Only one edit can pick at a time, and a repeated call for the same edit, such as from
  // PickWithDialogHidden after the focus has already started it, ends here.
  if (s.edit || !m_hWnd) return;
  HWND dialog = ::GetParent(m_hWnd);
  HWND top = TopWindowOf(m_hWnd);

  CString caption;
  Try([&] {
    caption = Excel::g_excelApp.GetActiveWindow().GetCaption();
    CString name = Excel::g_excelApp.GetActiveWorkbook().GetName();
    // Cuts the caption at the workbook's extension, as the window title may or may not show it:
    // "Model.xlsx:2" becomes "Model". A name without a dot leaves the caption whole.
    int dot = name.ReverseFind(L'.');
    if (dot >= 0) {
      int at = caption.Find(name.Mid(dot));
      if (at >= 0) caption = caption.Left(at);
    }
  });
  HWND workbook = caption.IsEmpty() || !top ? nullptr : FindTitledDescendant(top, caption);
  if (workbook) {
    // The edit, its dialog, the workbook window and its ancestors must stay enabled for picking to
    // work. Scroll bars are spared below as well, so the sheet can still be scrolled.
    std::vector<HWND> chain{m_hWnd, dialog};
    for (HWND h = workbook; h; h = ::GetParent(h)) chain.push_back(h);
    std::vector<HWND> all, others;
    Descendants(top, all);
    for (HWND h : all) {
      wchar_t className[64] = {};
      ::GetClassNameW(h, className, 64);
      if (std::find(chain.begin(), chain.end(), h) == chain.end() && std::wcscmp(className, L"ScrollBar") != 0)
        others.push_back(h);
    }
    // Comes before startSheet is read, since it may activate another sheet.
    SelectNamedRange(AdjustedText());
    EndRangeSelection();
    // The edit and window handles are stored before each procedure is swapped in, because the
    // procedures compare their window with this state.
    s.edit = this;
    s.editWindow = m_hWnd;
    Try([&] { s.startSheet = Excel::g_excelApp.GetActiveSheet(); });
    s.workbook = workbook;
    s.workbookPrevious = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(workbook, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefEditWorkbookProc)));
    s.frame = top;
    s.framePrevious = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefEditFrameProc)));
    // A modal dialog leaves its owner disabled, and a disabled frame would let no click through to
    // the sheet. The old state is kept for OnKillFocusReflect to put back.
    s.frameWasEnabled = ::IsWindowEnabled(top) != FALSE;
    ::EnableWindow(top, TRUE);
    // Stays 12 when the host does not answer, so other windows are disabled only on a host known
    // to be older.
    double version = 12;
    Try([&] { version = std::wcstod(Excel::g_excelApp.GetVersion(), nullptr); });
    if (version < 12)
      for (HWND h : others)
        if (::IsWindowEnabled(h)) {
          ::EnableWindow(h, FALSE);
          s.disabled.push_back(h);
        }
  }
  BringForward(top, dialog);
  // OnKillFocusReflect compares against this text, and a rejected pick or entry returns to it. It
  // is taken even when no workbook window was found.
  m_textAtPickStart = GetWindowTextOf();
}

void CRefEdit::PickWithDialogHidden() {
  if (!m_hWnd) return;
  // RefEditWorkbookProc moves the tooltip only while this is set; HandlePick clears it and shows
  // the dialog again.
  m_dialogHidden = true;
  BeginRangeSelection();
  HWND dialog = ::GetParent(m_hWnd);
  if (dialog) ::ShowWindow(dialog, SW_HIDE);
  auto tooltip = std::make_unique<CWndToolTip>();
  if (tooltip->Create()) {
    CString text = GetRawText();
    tooltip->SetText(text.IsEmpty() ? CString(L"Select a range") : text);
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    tooltip->ShowAt(cursor);
    DropTooltip();
    Pick().tooltip = std::move(tooltip);
  }
}

// Asks the dialog whether it takes the text: 0 accepts, any other answer or a failed handler
// refuses, and an edit without a parent accepts everything.
bool CRefEdit::CheckWithDialog(const CString& text) {
  HWND dialog = ::GetParent(m_hWnd);
  if (!dialog) return true;
  AfxTakeHandlerFailure();
  LRESULT answer = ::SendMessageW(dialog, WM_REFEDIT_CHECK, reinterpret_cast<WPARAM>(m_hWnd),
                                  reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text)));
  if (AfxTakeHandlerFailure()) return false;
  return answer == 0;
}

void CRefEdit::HandlePick(HWND workbook, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto& s = Pick();
  // Copied now because the host's handling of the click can end the picking or destroy the edit.
  // The steps that change the text test the picking edit and the window again first.
  HWND self = m_hWnd;
  HWND dialog = ::GetParent(self);
  WNDPROC previous = s.workbookPrevious;

  Excel::CExcelRange previousAreas;
  bool havePrevious = false;
  // A trailing separator means the pick is added to what is there: with "A1:A3," in the field,
  // picking C1:C3 yields both areas. The raw text is needed, as AdjustedText would already have
  // dropped the separator.
  if (m_mode == RefEditAreas) {
    CString raw = GetRawText();
    raw.Trim();
    if (!raw.IsEmpty() && raw[raw.GetLength() - 1] == ListSeparator()) {
      raw.Delete(raw.GetLength() - 1);
      // Unqualified areas are on the sheet the text is written relative to, not on whichever sheet
      // is active now (the user may have clicked another sheet's tab since).
      havePrevious = Try([&] {
        Excel::CExcelWorksheet model = ModelWorksheet();
        previousAreas = raw.Find(L'!') < 0 && model.GetIDispatch() ? model.GetRange(raw) : Excel::g_excelApp.GetRange(raw);
      });
    }
  }
  // The host selects as it always does (a drag included) and returns when the button is released.
  *result = previous ? ::CallWindowProcW(previous, workbook, message, wParam, lParam) : 0;

  Excel::CExcelRange picked;
  bool havePicked = Try([&] {
    // RefEditActiveCell takes a single cell even when the user dragged over several.
    picked = m_mode == RefEditActiveCell ? Excel::g_excelApp.GetActiveCell() : Excel::g_excelApp.GetSelection();
  }) && picked.GetIDispatch();
  DropTooltip();
  if (havePicked && s.edit == this && ::IsWindow(self)) {
    Try([&] {
      // A merged selection is reduced to its first cell: merged B2:C3 counts as B2.
      if (picked.GetMergeCells()) picked = picked.GetItem(1);
    });
    if (havePrevious) {
      Try([&] {
        // Excel cannot unite ranges of different sheets, so a pick on another sheet replaces the
        // earlier areas.
        if (SheetName(previousAreas.GetWorksheet()) == SheetName(picked.GetWorksheet()))
          picked = Excel::g_excelApp.Union(picked, previousAreas);
      });
    }
    CString text;
    if (Try([&] { text = Excel::g_excelApp.FormatReference(picked.GetExternalAddressLocal(), ModelWorksheet()); })) {
      bool accepted;
      {
        // The dialog may show a message while it checks, so the frame takes no input until it has
        // answered. The block ends the guard before the text is written.
        CDisableWindow frozen(s.frame);
        accepted = CheckWithDialog(text);
      }
      if (::IsWindow(self)) {
        if (accepted) {
          SetWindowText(text);
          SetSel(text.GetLength(), text.GetLength());
          // The dialog's members are refreshed at once; a null result means no permanent window
          // object exists for the dialog.
          if (CWnd* owner = CWnd::FromHandlePermanent(dialog)) owner->UpdateData(TRUE);
          Try([&] {
            VARIANT ignored = picked.Select();
            VariantClear(&ignored);
          });
        } else {
          SetWindowText(m_textAtPickStart);
        }
      }
    }
  }
  // Runs after failed and refused picks too, or a dialog hidden by PickWithDialogHidden would stay
  // hidden.
  if (dialog && ::IsWindow(dialog)) ::ShowWindow(dialog, SW_SHOW);
  m_dialogHidden = false;
  if (::IsWindow(self)) ::SetFocus(self);
}

void CRefEdit::OnSetFocusReflect() { BeginRangeSelection(); }

void CRefEdit::OnKillFocusReflect() {
  auto& s = Pick();
  HWND focus = ::GetFocus();
  if (s.edit == this && focus && focus == s.workbook) return;  // a click on the sheet
  HWND dialog = ::GetParent(m_hWnd);
  // Goes back to the model's sheet, since the user may have picked on another one.
  Excel::CExcelWorksheet model = ModelWorksheet();
  Try([&] {
    if (model.GetIDispatch()) model.Activate();
  });
  bool wasPicking = s.edit == this;
  // Copied because EndRangeSelection clears the frame handle, which is still needed to set its
  // enabled state and to bring the windows forward.
  HWND frame = s.frame;
  bool frameWasEnabled = s.frameWasEnabled;
  if (wasPicking) {
    EndRangeSelection();
    // The owner goes back to its state from before the picking (disabled under a modal dialog),
    // unless the dialog is closing: then the dialog's end decides.
    if (frame && ::IsWindow(frame) && dialog && ::IsWindowVisible(dialog)) ::EnableWindow(frame, frameWasEnabled);
  }
  CString text = GetWindowTextOf();
  // Unchanged text is not checked again. Changed text either returns to the saved one or is
  // rewritten in the host's reference form; if formatting fails it stays as typed.
  if (text != m_textAtPickStart) {
    if (!CheckWithDialog(text)) {
      SetWindowText(m_textAtPickStart);
      if (CWnd* owner = CWnd::FromHandlePermanent(dialog)) owner->UpdateData(TRUE);
    } else {
      CString shown = text;
      Try([&] { shown = Excel::g_excelApp.FormatReference(text, model); });
      SetWindowText(shown);
    }
    BringForward(frame, dialog);
  }
}

void CRefEdit::OnDestroy() {
  // The window can go before its object, so the host's procedures must be put back here and not
  // just in the destructor.
  if (Pick().edit == this) EndRangeSelection();
  Default();
}

// ---- CRefEditButton ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRefEditButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRefEditButton::CRefEditButton() {
  if (m_bitmap.LoadBitmap(117)) {
    BITMAP info{};
    if (m_bitmap.GetBitmap(&info) && info.bmWidth >= 6) {
      // The bitmap is a strip of six frames side by side, so a width of 96 gives frames of 16
      // pixels. If loading fails, the members keep their initial sizes.
      m_frameWidth = info.bmWidth / 6;
      m_frameHeight = info.bmHeight;
    }
  }
}

void CRefEditButton::PreSubclassWindow() {
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_frameWidth, m_frameHeight, SWP_NOZORDER | SWP_NOMOVE);
}

void CRefEditButton::DrawItem(DRAWITEMSTRUCT* drawItem) {
  if (!drawItem || !m_bitmap.m_hObject) return;
  HDC memory = ::CreateCompatibleDC(drawItem->hDC);
  // The earlier bitmap is selected back before the memory context is deleted, which leaves
  // m_bitmap free for the next drawing.
  HGDIOBJ old = ::SelectObject(memory, m_bitmap.m_hObject);
  ::BitBlt(drawItem->hDC, 0, 0, m_frameWidth, m_frameHeight, memory, m_frameWidth * m_state, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

void CRefEditButton::MeasureItem(MEASUREITEMSTRUCT* measureItem) {
  if (!measureItem) return;
  measureItem->itemWidth = static_cast<UINT>(m_frameWidth);
  measureItem->itemHeight = static_cast<UINT>(m_frameHeight);
}

void CRefEditButton::SetVisualState(int state) {
  if (m_state == state) return;
  m_state = state;
  Invalidate(FALSE);
}

void CRefEditButton::OnMouseMove(UINT, CPoint point) {
  // While pressed, the look does not follow the mouse; OnLButtonUp ends that state.
  if (m_state == 2) return;
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) {
    SetVisualState(1);
    // With the capture the button also receives moves outside its area, which is how it learns
    // that the pointer has left.
    if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
  } else {
    SetVisualState(0);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
}

void CRefEditButton::OnLButtonDown(UINT, CPoint) {
  SetVisualState(2);
  Default();
}

void CRefEditButton::OnLButtonUp(UINT, CPoint) {
  SetVisualState(1);
  Default();
}

// DrawItem covers the frame itself, so erasing first would only add flicker.
BOOL CRefEditButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- scope guards --------------------------------------------------------------------------------

CHideWindow::CHideWindow(CWnd* dialog, BOOL reshow) : m_dialog(dialog ? dialog->m_hWnd : nullptr), m_reshow(reshow) {
  if (!m_dialog) return;
  HWND top = TopWindowOf(m_dialog);
  // A dialog that is its own top window has no owner to switch to.
  m_top = top != m_dialog ? top : nullptr;
  // The owner is enabled before the dialog hides, because Windows may otherwise activate another
  // application's window. It is disabled again once it is in front, so it takes no input
  // meanwhile.
  if (m_top) ::EnableWindow(m_top, TRUE);
  ::ShowWindow(m_dialog, SW_HIDE);
  if (m_top) {
    ::SetForegroundWindow(m_top);
    ::EnableWindow(m_top, FALSE);
  }
}

CHideWindow::~CHideWindow() {
  // If the dialog was destroyed in the meantime, the owner is left as it is.
  if (!m_dialog || !::IsWindow(m_dialog)) return;
  if (m_reshow) ::ShowWindow(m_dialog, SW_SHOW);
  if (m_top && ::IsWindow(m_top)) {
    ::SetForegroundWindow(m_top);
    ::EnableWindow(m_top, FALSE);
  }
  ::SetForegroundWindow(m_dialog);
  ::SetFocus(m_dialog);
}

CDisableWindow::CDisableWindow(HWND hwnd) : m_hwnd(hwnd) {
  if (!m_hwnd) return;
  // Remembering the old state lets guards nest: the inner one puts back disabled, the outer one
  // enabled.
  m_wasEnabled = ::IsWindowEnabled(m_hwnd);
  ::EnableWindow(m_hwnd, FALSE);
}

CDisableWindow::~CDisableWindow() {
  if (m_hwnd && ::IsWindow(m_hwnd)) ::EnableWindow(m_hwnd, m_wasEnabled);
}
