// Numeric edits: key filters and the range check when the focus leaves the field.
#include "dialogbase/num_edit.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Reads numbers out of edit text, filters typed characters and checks the range when the focus
// leaves. On gaining the focus each edit remembers its value; on losing it the text is parsed
// again, and an out-of-range value leads to a message whose answer either puts the remembered
// value back or returns the focus. The filters see typed characters only, so text from the context
// menu's Paste reaches the parsers as it is, and these take a leading number and ignore the rest.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

CString TextOf(const CWnd& wnd) {
  CString text;
  if (wnd.m_hWnd) wnd.GetWindowText(text);
  return text;
}

// %g of the C library, with the dialog's decimal separator.
CString FormatG(double value) {
  // Six significant digits: a bound of 1234567 shows as 1.23457e+06.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  CString out;
  for (const char* p = buffer; *p; ++p) out += *p == '.' ? AfxGetDecimalSeparator() : static_cast<wchar_t>(*p);
  return out;
}

CString Caption() {
  CString caption;
  if (caption.LoadString(2001) && !caption.IsEmpty()) return caption;
  return CString(L"Ambrel V7.0");
}

// Shows the range message owned by the control: true when the user answered OK.
bool ShowRangeMessage(const CWnd& control, const CString& text) {
  // A failed call returns 0 and so counts as not answered, which sends the focus back to the
  // field.
  return ::MessageBoxW(control.m_hWnd, text, Caption(), MB_OK | MB_HELP) == IDOK;
}

}  // namespace

// The label must come directly before its edit in the dialog's window order. "&Tolerance:" gives
// "Tolerance"; with no window before the control the result is empty.
CString FieldLabel(const CWnd& control) {
  CString label;
  HWND previous = ::GetWindow(control.m_hWnd, GW_HWNDPREV);
  if (previous) CWnd::FromHandle(previous)->GetWindowText(label);
  label.Remove(L'&');
  label.Remove(L':');
  return label;
}

// ---- CNumEdit ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
END_MESSAGE_MAP()

double CNumEdit::GetValue() const {
  // The longest leading number: [blanks][sign]digits[separator digits][e[sign]digits].
  CString text = TextOf(*this);
  const wchar_t d = AfxGetDecimalSeparator();
  // Collects the number in plain ASCII with a point, because std::from_chars reads no other
  // decimal separator.
  std::string number;
  int i = 0, n = text.GetLength();
  while (i < n && (text[i] == L' ' || text[i] == L'\t')) ++i;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) number += static_cast<char>(text[i++]);
  bool digits = false;
  while (i < n && IsDigit(text[i])) number += static_cast<char>(text[i++]), digits = true;
  if (i < n && text[i] == d) {
    // The fraction is gathered aside and joined only if a digit stands on either side of the
    // separator: "5." and ".5" count, a lone separator does not.
    std::string fraction = ".";
    int j = i + 1;
    while (j < n && IsDigit(text[j])) fraction += static_cast<char>(text[j++]);
    if (digits || fraction.size() > 1) {
      number += fraction;
      digits = true;
      i = j;
    }
  }
  if (!digits) return 0;
  if (i < n && (text[i] == L'e' || text[i] == L'E')) {
    // An exponent without digits is dropped, so "2e+" reads as 2.
    std::string exponent = "e";
    int j = i + 1;
    if (j < n && (text[j] == L'+' || text[j] == L'-')) exponent += static_cast<char>(text[j++]);
    bool expDigits = false;
    while (j < n && IsDigit(text[j])) exponent += static_cast<char>(text[j++]), expDigits = true;
    if (expDigits) number += exponent;
  }
  // std::from_chars refuses a leading plus sign, so it is skipped here.
  const char* begin = number.c_str() + (number[0] == '+' ? 1 : 0);
  double value = 0;
  auto [end, error] = std::from_chars(begin, number.c_str() + number.size(), value);
  if (error == std::errc::result_out_of_range) return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  return error == std::errc() ? value : 0;
}

void CNumEdit::SetValue(double value) {
  if (m_hWnd) SetWindowText(AfxFormatDouble(value));
}

bool CNumEdit::IsValid(double v) const { return m_inclusive ? (m_min <= v && v <= m_max) : (m_min < v && v < m_max); }

void CNumEdit::OnSetFocus(CWnd*) {
  Default();
  m_valueAtFocus = GetValue();
}

void CNumEdit::OnKillFocus(CWnd*) {
  Default();
  // An empty field reads as 0 and is checked as 0.
  if (IsValid(GetValue())) return;
  CString text = FieldLabel(*this) + L" must be between " + FormatG(m_min) + L" and " + FormatG(m_max);
  if (ShowRangeMessage(*this, text)) SetValue(m_valueAtFocus);
  else if (m_hWnd) SetFocus();
}

void CNumEdit::OnChar(UINT ch, UINT, UINT) {
  const wchar_t c = static_cast<wchar_t>(ch);
  const wchar_t d = AfxGetDecimalSeparator();
  CString text = TextOf(*this);
  int start = 0, end = 0;
  GetSel(start, end);
  const int i = start;
  const CString selection = text.Mid(start, end - start);
  const bool hasSign = !text.IsEmpty() && (text[0] == L'+' || text[0] == L'-');
  const bool hasExponent = text.Find(L'e') >= 0 || text.Find(L'E') >= 0;
  const bool hasPoint = text.Find(d) >= 0;
  const bool signSelected = selection == L"+" || selection == L"-";
  bool accept = false;
  // A character reaches the edit only through Default() at the end, so whatever no branch accepts
  // is swallowed.
  if (IsDigit(c) || c == L'\b') {
    accept = true;
  } else if (c == L'+' || c == L'-') {
    if (i == 0) {
      // A second leading sign is refused unless the selection is exactly the old sign, which the
      // key then replaces.
      accept = !(hasSign && !signSelected);
    } else {
      wchar_t before = text[i - 1];
      wchar_t at = i < text.GetLength() ? text[i] : L'\0';
      // Inside the text a sign may only follow the e: in "1e5" with the caret at 2 a minus gives
      // "1e-5", but in "1e-5" the sign already there blocks another unless it is selected.
      accept = ((before == L'e' || before == L'E') && at != L'+' && at != L'-') || signSelected;
    }
  } else if (c == L'e' || c == L'E') {
    // An e needs something before it: it is refused at position 0, and at position 1 behind a
    // sign.
    accept = !(hasPoint || i == 0 || (i == 1 && hasSign) || hasExponent);
  } else if (c == d) {
    accept = !(hasPoint || hasExponent);
  }
  if (accept) Default();
}

// ---- CIntEdit ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIntEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
END_MESSAGE_MAP()

long long CIntEdit::ReadValue() const {
  CString text = TextOf(*this);
  int i = 0, n = text.GetLength();
  while (i < n && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  // Saturates far beyond 32 bits, so an overlong number stays out of every 32-bit range.
  const long long cap = 1LL << 40;
  while (i < n && IsDigit(text[i])) {
    // The value is at most 2^40 before this step, so ten times it plus 9 fits in 64 bits however
    // long the text is.
    value = value * 10 + (text[i++] - L'0');
    if (value > cap) value = cap;
  }
  return negative ? -value : value;
}

int CIntEdit::GetValue() const {
  long long v = ReadValue();
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void CIntEdit::SetValue(int value) {
  if (m_hWnd) SetWindowText(std::to_wstring(value).c_str());
}

bool CIntEdit::IsValid(long long v) const {
  return m_inclusive ? (m_min <= v && v <= m_max) : (m_min < v && v < m_max);
}

void CIntEdit::OnSetFocus(CWnd*) {
  Default();
  m_valueAtFocus = GetValue();
}

void CIntEdit::OnKillFocus(CWnd*) {
  Default();
  // Checks the unclamped value: 3000000000 would read as 2147483647 through GetValue() and pass an
  // inclusive range ending there.
  if (IsValid(ReadValue())) return;
  CString text = FieldLabel(*this) + L" must be between " + std::to_wstring(m_min).c_str() + L" and " +
                 std::to_wstring(m_max).c_str();
  if (ShowRangeMessage(*this, text)) SetValue(m_valueAtFocus);
  else if (m_hWnd) SetFocus();
}

void CIntEdit::OnChar(UINT ch, UINT, UINT) {
  const wchar_t c = static_cast<wchar_t>(ch);
  bool accept = false;
  if (IsDigit(c) || c == L'\b') {
    accept = true;
  } else if (c == L'+' || c == L'-') {
    CString text = TextOf(*this);
    int start = 0, end = 0;
    GetSel(start, end);
    // A sign is taken only at the very start and only while the text has none.
    accept = text.Find(L'+') < 0 && text.Find(L'-') < 0 && start == 0;
  }
  if (accept) Default();
}
