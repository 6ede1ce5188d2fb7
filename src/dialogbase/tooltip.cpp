// The tooltip window: measured with its own font, filled and outlined, then placed at its anchor.
#include "dialogbase/tooltip.h"

// Shows text in a popup that is resized to fit it. ShowAt records the anchor and calls Draw, which
// measures, paints, places and shows the box; OnPaint runs Draw again with the same text and
// anchor. Create must come first, because Draw does nothing without a window.
LPCWSTR CWndToolTip::s_className = nullptr;

BEGIN_MESSAGE_MAP(CWndToolTip, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CWndToolTip::CWndToolTip() {
  // Both styles invalidate the whole window when its size changes, so a resize in Draw leads to a
  // full repaint.
  if (!s_className) s_className = AfxRegisterWndClass(0x0001 | 0x0002);  // CS_VREDRAW | CS_HREDRAW
}

BOOL CWndToolTip::Create() {
  if (!m_font.m_hObject)
    m_font.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  return CreateEx(WS_EX_TOPMOST, s_className, L"", WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 1, 1, nullptr, nullptr);
}

void CWndToolTip::SetText(const CString& text) {
  m_text = text;
  m_text.TrimRight();
}

BOOL CWndToolTip::ShowAt(POINT point) {
  if (m_text.IsEmpty()) return FALSE;
  m_anchor = point;
  Draw();
  return TRUE;
}

void CWndToolTip::Draw() {
  if (!m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  // The font must be selected before measuring, or the box would be sized for the default font.
  HGDIOBJ oldFont = ::SelectObject(dc, m_font.m_hObject);
  SIZE extent{0, 0};
  ::GetTextExtentPoint32W(dc, m_text, m_text.GetLength(), &extent);
  // Text starts at (3, 1), so an 80 by 13 extent gives an 87 by 15 box.
  int width = extent.cx + 7, height = extent.cy + 2;
  ::SetBkMode(dc, TRANSPARENT);
  HBRUSH fill = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
  HGDIOBJ pen = ::CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  // The old objects are kept because a pen or brush must be deselected before it is deleted.
  HGDIOBJ oldBrush = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(fill));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Rectangle(dc, 0, 0, width, height);
  ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
  ::SetTextAlign(dc, TA_LEFT);
  ::TextOutW(dc, 3, 1, m_text, m_text.GetLength());
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_anchor.x + 1, m_anchor.y + 1, width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldFont);
  ::DeleteObject(pen);
  ::DeleteObject(reinterpret_cast<HGDIOBJ>(fill));
  ::ReleaseDC(m_hWnd, dc);
}

// Draw uses GetDC, which leaves the update region as it is; without ValidateRect, WM_PAINT would
// keep coming.
void CWndToolTip::OnPaint() {
  ::ValidateRect(m_hWnd, nullptr);
  Draw();
}
