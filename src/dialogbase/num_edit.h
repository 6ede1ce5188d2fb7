// Numeric edit fields: CNumEdit (real numbers) and CIntEdit (32-bit integers). Each refuses keys
// that cannot belong to a number and checks its value against a range when the focus leaves it:
// out of range, a message names the field by its label and the value from before the focus
// returns. Real numbers use the decimal separator of the dialog's data exchange
// (AfxGetDecimalSeparator, which CSolverDialog sets to the host's).
#pragma once

#include "afxwin.h"

class CNumEdit : public CEdit {
 public:
  CNumEdit() = default;
  // Inclusive: the bounds themselves are valid; otherwise only values strictly between them.
  void SetRange(double minimum, double maximum, BOOL inclusive = FALSE) {
    m_min = minimum;
    m_max = maximum;
    m_inclusive = inclusive != FALSE;
  }
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }
  BOOL IsInclusive() const { return m_inclusive; }
  // The longest leading part of the text that forms a number; 0 when there is none.
  double GetValue() const;
  // Shows the shortest text that reads back as the same value.
  void SetValue(double value);
  bool IsValid(double value) const;

 protected:
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

 private:
  double m_min = -1e30;
  double m_max = 1e30;
  double m_valueAtFocus = 0;
  bool m_inclusive = false;
};

class CIntEdit : public CEdit {
 public:
  CIntEdit() = default;
  void SetRange(int minimum, int maximum, BOOL inclusive = FALSE) {
    m_min = minimum;
    m_max = maximum;
    m_inclusive = inclusive != FALSE;
  }
  int GetMin() const { return m_min; }
  int GetMax() const { return m_max; }
  BOOL IsInclusive() const { return m_inclusive; }
  // The leading integer of the text (0 when none); a number beyond 32 bits reads as the nearest
  // 32-bit bound and never passes the range check.
  int GetValue() const;
  void SetValue(int value);
  bool IsValid(long long value) const;

 protected:
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

 private:
  long long ReadValue() const;  // the leading integer, unbounded by 32 bits (saturating)
  int m_min = -2147483647;
  int m_max = 2147483647;
  int m_valueAtFocus = 0;
  bool m_inclusive = false;
};

// The text of the window before `control` in its dialog (its label) without "&" and ":".
CString FieldLabel(const CWnd& control);
