// Tab pages and the tab control that shows them.
#include "dialogs/tab_sheet.h"

#include <cwctype>

// Hosts dialog pages inside a tab control and paints them to match it. Binding the sheet to its
// control creates every page and its tab; from then on a tab index is also an index into m_pages.
// Changing tabs takes two steps: the old page is hidden while the selection still points to it,
// then the new one is sized and shown. Pages sample their background colour from the tab control,
// so they need it as their parent.
BEGIN_MESSAGE_MAP(CTabPage, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTabPage::CTabPage(UINT templateId) : CDialog(templateId, nullptr), m_templateId(templateId) {}

CTabPage::~CTabPage() = default;

BOOL CTabPage::CreatePage(CTabCtrl* tab) {
  std::wstring text;
  // The tests run left to right, so the template is loaded only for a live tab control and a page
  // that has no window yet; a second call on a created page returns FALSE.
  if (!tab || !tab->m_hWnd || m_hWnd || !LoadTemplate(text) || !CreateFromTemplate(text, tab->m_hWnd)) return FALSE;
  GetWindowText(m_title);
  ModifyStyle(WS_CAPTION, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

// Zero in m_background means not sampled yet, so a parentless call returns 0 and leaves the next
// call free to try again.
COLORREF CTabPage::GetBackgroundColor() {
  if (m_background) return m_background;
  CWnd* tab = GetParent();
  if (!tab || !tab->m_hWnd) return m_background;
  int current = static_cast<int>(tab->SendMessage(TCM_GETCURSEL));
  RECT item{0, 0, 0, 0};
  tab->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&item));
  HDC dc = ::GetDC(tab->m_hWnd);
  // Samples two pixels inside the tab's corner: an item at (2, 2) is read at (4, 4).
  COLORREF sampled = ::GetPixel(dc, item.left + 2, item.top + 2);
  ::ReleaseDC(tab->m_hWnd, dc);
  // CLR_INVALID is what GetPixel gives for a point it cannot read; storing 0 instead keeps it from
  // being cached as a colour.
  m_background = sampled == CLR_INVALID ? 0 : sampled;
  return m_background;
}

CWnd* CTabPage::GetPopupAncestor() const {
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
    if (::GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP) return CWnd::FromHandle(h);
  return nullptr;
}

BOOL CTabPage::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CBrush brush(GetBackgroundColor());
  if (dc) dc->FillRect(&client, &brush);
  return TRUE;
}

HBRUSH CTabPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  auto answer = reinterpret_cast<HBRUSH>(Default());
  if (kind != CTLCOLOR_STATIC) return answer;
  if (dc) dc->SetBkMode(TRANSPARENT);
  wchar_t className[32] = {};
  if (wnd && wnd->m_hWnd) ::GetClassNameW(wnd->m_hWnd, className, 32);
  CString name(className);
  // Read-only and disabled edit controls also ask for their colours as CTLCOLOR_STATIC, so the
  // class name is what tells them from labels; they get a white background.
  if (name.CompareNoCase(L"EDIT") == 0) return reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  // The brush is a member because Windows paints with the returned handle after this handler has
  // ended, when a local brush would already be deleted.
  if (!m_brush.m_hObject) m_brush.CreateSolidBrush(GetBackgroundColor());
  return m_brush;
}

BEGIN_MESSAGE_MAP(CTabSheet, CTabCtrl)
  ON_NOTIFY_REFLECT(TCN_SELCHANGING, &CTabSheet::OnSelChanging)
  ON_NOTIFY_REFLECT(TCN_SELCHANGE, &CTabSheet::OnSelChange)
END_MESSAGE_MAP()

void CTabSheet::PreSubclassWindow() {
  // Runs with the handle attached: the pages become children of this tab control.
  for (int i = 0; i < m_pages.GetSize(); ++i) {
    CTabPage* page = m_pages[i];
    CString title;
    // A null page or one that cannot be created still gets a tab, with an empty title, so that the
    // later tabs keep the same index as their pages.
    if (page && page->CreatePage(this)) page->GetWindowText(title);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
    item.lParam = reinterpret_cast<LPARAM>(page);
    InsertItem(i, &item);
  }
  if (m_pages.GetSize() > 0) {
    // SetCurSel sends no TCN_SELCHANGE, so the first page has to be shown explicitly.
    SetCurSel(0);
    ShowPage(0);
  }
}

void CTabSheet::ShowPage(int index) {
  if (index < 0 || index >= m_pages.GetSize()) return;
  CTabPage* page = m_pages[index];
  if (!page || !page->m_hWnd) return;
  CRect area;
  GetClientRect(&area);
  AdjustRect(FALSE, &area);
  page->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CTabSheet::OnSelChanging(NMHDR*, LRESULT* result) {
  // The selection has not moved yet, so this is the page being left. A result of 0 lets the change
  // go ahead.
  CTabPage* page = GetActivePage();
  if (page && page->m_hWnd) page->ShowWindow(SW_HIDE);
  if (result) *result = 0;
}

void CTabSheet::OnSelChange(NMHDR*, LRESULT* result) {
  ShowPage(GetCurSel());
  if (result) *result = 0;
}

CTabPage* CTabSheet::GetActivePage() const {
  int current = GetCurSel();
  return current >= 0 && current < m_pages.GetSize() ? m_pages[current] : nullptr;
}

void CTabSheet::SetActivePage(int index) {
  if (index < 0 || index >= m_pages.GetSize()) return;
  // The old page must be hidden before SetCurSel, because GetActivePage follows the current
  // selection.
  CTabPage* page = GetActivePage();
  if (page && page->m_hWnd) page->ShowWindow(SW_HIDE);
  SetCurSel(index);
  ShowPage(index);
}

BOOL CTabSheet::UpdateAllPages(BOOL save) {
  int failed = -1;
  for (int i = static_cast<int>(m_pages.GetSize()) - 1; i >= 0; --i) {
    CTabPage* page = m_pages[i];
    // Each failure overwrites the one before while the index falls, so the lowest remains: if
    // pages 3 and 1 fail, failed ends as 1. Pages without a window are skipped and count as
    // passed.
    if (page && page->m_hWnd && !page->UpdateData(save)) failed = i;
  }
  if (failed < 0) return TRUE;
  SetActivePage(failed);
  return FALSE;
}
