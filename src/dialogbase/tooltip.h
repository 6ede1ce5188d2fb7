// CWndToolTip: a small framed box in the info colours that shows one line of text beside a point
// on the screen (the range-picking edit shows "Select a range" beside the mouse with it).
#pragma once

#include "afxwin.h"

class CWndToolTip : public CWnd {
 public:
  CWndToolTip();
  // Creates the font and the hidden popup window.
  BOOL Create();
  // Trailing white space is dropped; nothing is redrawn.
  void SetText(const CString& text);
  const CString& GetText() const { return m_text; }
  // Draws and shows the box one pixel right of and below the point; FALSE (and nothing else) when
  // the text is empty.
  BOOL ShowAt(POINT point);
  void Draw();

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_text;
  POINT m_anchor{0, 0};
  CFont m_font;
  static LPCWSTR s_className;
};
