// The control classes' few operations that are more than one message.
#include <string>

#include "afxwin.h"

// Registers the run-time classes of the controls and wraps those operations that need a structure,
// a buffer or several messages. Text of list and combo box items goes through one shared helper,
// and owner-draw notifications are turned into calls of the button's own methods.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD a = 0, b = 0;
  // The positions come back through the two pointers, because the message's return value packs
  // them into 16 bits each.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = static_cast<int>(a);
  end = static_cast<int>(b);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  // Widening through INT_PTR keeps the sign, so a start of -1 still reaches the control as -1,
  // which removes the selection.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), end);
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}

namespace {
CString ItemText(const CWnd& control, UINT lengthMessage, UINT textMessage, int index) {
  LRESULT length = control.SendMessage(lengthMessage, static_cast<WPARAM>(index));
  // Both controls answer a bad index with a negative length, which becomes an empty string.
  if (length < 0) return CString();
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  control.SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str());
}
}  // namespace

void CListBox::GetText(int index, CString& text) const { text = ItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index); }
void CComboBox::GetLBText(int index, CString& text) const { text = ItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

LONG CTabCtrl::InsertItem(int index, LPCWSTR text) { return InsertItem(TCIF_TEXT, index, text, 0, 0); }

LONG CTabCtrl::InsertItem(UINT mask, int index, LPCWSTR text, int image, LPARAM param) {
  TCITEMW item{};
  // The mask decides which fields the control reads; the shorter overload passes TCIF_TEXT, so its
  // zero image and parameter are ignored.
  item.mask = mask;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.lParam = param;
  return InsertItem(index, &item);
}
