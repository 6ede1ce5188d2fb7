// Data exchange between dialog members and controls, and the validation helpers. Numbers are
// written and read with AfxGetDecimalSeparator and never through the C library's locale.
#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "afxwin.h"

namespace {

void Complain(LPCWSTR text) { AfxMessageBox(text, MB_ICONEXCLAMATION); }

CString ControlText(HWND control) {
  CString text;
  CWnd::FromHandle(control)->GetWindowText(text);
  return text;
}

// Prepares control text for from_chars: blanks and tabs at the ends are dropped and the decimal
// separator becomes a point. With a comma as separator, " 1,5 " becomes "1.5", while "1.5" becomes
// "\x01", which both parsers reject. Blank text gives an empty string.
std::string Trimmed(const CString& text) {
  std::wstring w(static_cast<LPCWSTR>(text), static_cast<size_t>(text.GetLength()));
  size_t a = w.find_first_not_of(L" \t");
  size_t b = w.find_last_not_of(L" \t");
  if (a == std::wstring::npos) return {};
  std::string out;
  wchar_t separator = AfxGetDecimalSeparator();
  for (wchar_t c : w.substr(a, b - a + 1)) {
    if (c == separator) out += '.';
    else if (c == L'.' || c > 0x7F) return "\x01";  // a foreign decimal point or character: not a number
    else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

CString AFXAPI AfxFormatDouble(double value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value, so
  // 0.1 stays "0.1". It ignores the locale, and the point is replaced below.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
  CString out;
  for (char c : text) out += c == '.' ? AfxGetDecimalSeparator() : static_cast<wchar_t>(c);
  return out;
}

// Sets *value only on success, so the caller's variable keeps its content when the text is
// refused.
bool AFXAPI AfxParseDouble(const CString& text, double* value) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  // from_chars accepts a leading minus but no plus, so a plus is stepped over here.
  const char* begin = s.c_str() + (s[0] == '+' ? 1 : 0);
  const char* end = s.c_str() + s.size();
  // Only plain decimal numbers: no hexadecimal, infinities or NaNs.
  for (const char* p = begin; p != end; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '-' || *p == '+')) return false;
  double v = 0;
  auto [stop, error] = std::from_chars(begin, end, v, std::chars_format::general);
  // The whole text must be used up: "1.5.2" stops at the second point and is refused. "1e999"
  // fails as out of range.
  if (error != std::errc() || stop != end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Works like AfxParseDouble, but digits must run to the end: "12" is accepted, while "12.0" stops
// at the point and is refused. Numbers beyond long long are refused too.
bool AFXAPI AfxParseInt(const CString& text, long long* value) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  const char* begin = s.c_str() + (s[0] == '+' ? 1 : 0);
  const char* end = s.c_str() + s.size();
  long long v = 0;
  auto [stop, error] = std::from_chars(begin, end, v, 10);
  if (error != std::errc() || stop != end) return false;
  *value = v;
  return true;
}

// Looks up the control and records it as the one that Fail sends the user back to. An exchange
// function therefore calls this before it reads or checks anything.
HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control) AfxThrowNotSupportedException();
  m_idLastControl = id;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  // Must follow PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return control;
}

// Does not return: it ends the exchange by throwing the user exception, so code after a call to it
// is not reached. While saving, the focus first goes to the last prepared control, and in an edit
// control the whole text is selected for retyping.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl && HasWindow()) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
    if (control) {
      ::SetFocus(control);
      if (m_bEditLastControl) ::SendMessageW(control, EM_SETSEL, 0, -1);
    }
  }
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An object that already has a window is left alone, so the control is subclassed on the first
  // exchange and later exchanges in either direction pass over it.
  if (!dx->HasWindow() || control.m_hWnd) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(hwnd)) AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = ControlText(control);
  else ::SetWindowTextW(control, value);
}

namespace {
// Shared by the integer overloads. The number is parsed as long long and compared with the limits
// of T before it is narrowed, so 3000000000 is accepted for a UINT but refused for an int instead
// of wrapping.
template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, long long low, long long high) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    if (!AfxParseInt(ControlText(control), &v) || v < low || v > high) {
      Complain(L"Please enter an integer.");
      // Fail throws, so the member keeps its old value after bad input.
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    ::SetWindowTextW(control, std::to_wstring(value).c_str());
  }
}

template <class T>
void ExchangeReal(CDataExchange* dx, int id, T& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    // The limit is tested before the cast because a double too large for T cannot be converted:
    // 1e39 is refused for a float, whose largest value is about 3.4e38.
    if (!AfxParseDouble(ControlText(control), &v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
      Complain(L"Please enter a number.");
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    ::SetWindowTextW(control, AfxFormatDouble(static_cast<double>(value)));
  }
}
}  // namespace

void AFXAPI DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value, INT32_MIN, INT32_MAX); }
void AFXAPI DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value, 0, UINT32_MAX); }
void AFXAPI DDX_Text(CDataExchange* dx, int id, long& value) {
  ExchangeInteger(dx, id, value, std::numeric_limits<long>::min(), std::numeric_limits<long>::max());
}
void AFXAPI DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value); }
void AFXAPI DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value); }

void AFXAPI DDX_Check(CDataExchange* dx, int id, int& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  // The member holds the button state itself: 0 unchecked, 1 checked, 2 indeterminate.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  else ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// Maps a group of radio buttons to a zero-based number; id names the first button. With three
// buttons in a row and the second checked, saving gives 1. If none is checked the result is -1,
// and loading -1 clears them all.
void AFXAPI DDX_Radio(CDataExchange* dx, int id, int& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  // The group runs from this button to the next control that starts a group.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = control; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
    // The first button normally carries WS_GROUP itself, so it is exempt from the test that ends
    // the group.
    if (h != control && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
    if (!(::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// Loading selects the first entry that begins with the value, ignoring case, so "Red" can select
// "Reddish". DDX_CBStringExact asks for the whole text instead.
void AFXAPI DDX_CBString(CDataExchange* dx, int id, CString& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
  } else if (::SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(value))) == CB_ERR) {
    // Not in the list: an editable combo box shows the text as it is.
    if ((::GetWindowLongPtrW(control, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST) ::SetWindowTextW(control, value);
  }
}

void AFXAPI DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
    return;
  }
  // A start of -1 makes the search begin at the top of the list. Finding does not select, hence
  // the second message.
  LRESULT index = ::SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(value)));
  if (index != CB_ERR) ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  else if ((::GetWindowLongPtrW(control, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST) ::SetWindowTextW(control, value);
}

void AFXAPI DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  // With nothing selected the control answers CB_ERR, so the member becomes -1; loading -1 clears
  // the selection again.
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_LBString(CDataExchange* dx, int id, CString& value) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    int index = static_cast<int>(::SendMessageW(control, LB_GETCURSEL, 0, 0));
    // Emptied first, so that a list without a selection saves an empty string and not the previous
    // value.
    value.Empty();
    if (index >= 0) {
      // An error length is negative and is raised to 0 before the conversion to size_t, which
      // would otherwise turn it into a huge size. The added 1 holds the terminator.
      std::wstring text(static_cast<size_t>(std::max<LRESULT>(::SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0), 0)) + 1, L'\0');
      ::SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
      value = text.c_str();
    }
  } else {
    ::SendMessageW(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(value)));
  }
}

void AFXAPI DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  if (!dx->HasWindow()) return;
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(control, LB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {
// Shared by the range checks; both limits are allowed values. It has to run right after the
// exchange of the same control, because Fail returns the focus to the last control prepared. For
// limits 0 and 10, a value of 11 reports "Please enter an integer between 0 and 10."
template <class T>
void CheckRange(CDataExchange* dx, T value, T low, T high, bool real) {
  if (!dx->m_bSaveAndValidate || !dx->HasWindow()) return;
  if (value >= low && value <= high) return;
  CString message;
  // Real limits go through AfxFormatDouble, so the message shows the same decimal separator that
  // the user has to type.
  CString a = real ? AfxFormatDouble(static_cast<double>(low)) : CString(std::to_wstring(low).c_str());
  CString b = real ? AfxFormatDouble(static_cast<double>(high)) : CString(std::to_wstring(high).c_str());
  message = (real ? L"Please enter a number between " : L"Please enter an integer between ") + a + L" and " + b + L".";
  Complain(message);
  dx->Fail();
}
}  // namespace

void AFXAPI DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) { CheckRange(dx, value, minValue, maxValue, false); }
void AFXAPI DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) { CheckRange(dx, value, minValue, maxValue, false); }
void AFXAPI DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) { CheckRange(dx, value, minValue, maxValue, false); }
void AFXAPI DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minValue, double maxValue) {
  CheckRange(dx, value, minValue, maxValue, true);
}
void AFXAPI DDV_MinMaxFloat(CDataExchange* dx, float const& value, float minValue, float maxValue) {
  CheckRange(dx, value, minValue, maxValue, true);
}

// Loading sets the typing limit in the control, and saving checks the length, since text set by
// the program is not bound by that limit. Like the range checks, it relies on the control prepared
// just before.
void AFXAPI DDV_MaxChars(CDataExchange* dx, CString const& value, int maxChars) {
  if (!dx->HasWindow()) return;
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_idLastControl) ::SendDlgItemMessageW(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    return;
  }
  if (value.GetLength() <= maxChars) return;
  CString message = CString(L"Enter no more than ") + std::to_wstring(maxChars).c_str() + L" characters.";
  Complain(message);
  dx->Fail();
}
