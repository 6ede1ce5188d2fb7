// The dialog base: position memory per template and the decimal separator of numeric exchanges.
#include "dialogbase/solver_dialog.h"

#include <map>

#include "hostbridge/excel_application.h"

namespace {

// Carries a dialog's place on screen from one opening to the next: the constructor reserves an
// entry for the template, OK and Cancel fill it, and OnInitDialog reads it back. The entries and
// the separator callback sit in function-local statics shared by the whole process. Data exchange
// sets the separator first, so a derived class must call this DoDataExchange before its own
// numeric fields.
std::map<UINT, RECT>& Positions() {
  static std::map<UINT, RECT> positions;
  return positions;
}

constexpr RECT kNoPosition{-1, -1, -1, -1};

CSolverDialog::DecimalSeparatorSource& Source() {
  static CSolverDialog::DecimalSeparatorSource source;
  return source;
}

}  // namespace

RECT GetDialogPosition(UINT templateId) {
  auto it = Positions().find(templateId);
  return it == Positions().end() ? kNoPosition : it->second;
}

void ClearDialogPositions() { Positions().clear(); }

BEGIN_MESSAGE_MAP(CSolverDialog, CDialog)
END_MESSAGE_MAP()

CSolverDialog::CSolverDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_templateId(templateId) {
  // emplace leaves an existing entry alone, so building a second dialog of a template keeps the
  // stored position.
  Positions().emplace(templateId, kNoPosition);
}

void CSolverDialog::SetDecimalSeparatorSource(DecimalSeparatorSource source) { Source() = std::move(source); }

wchar_t CSolverDialog::HostDecimalSeparator() {
  if (Source())
    if (wchar_t c = Source()()) return c;
  if (Excel::g_excelApp.GetIDispatch()) {
    try {
      VARIANT separator = Excel::g_excelApp.GetInternational(Excel::xlDecimalSeparator);
      // The character is copied out before VariantClear frees the string; an empty or non-string
      // answer gives ".".
      wchar_t c = separator.vt == VT_BSTR && separator.bstrVal && separator.bstrVal[0] ? separator.bstrVal[0] : L'.';
      VariantClear(&separator);
      return c;
    } catch (...) {
    }
  }
  return L'.';
}

void CSolverDialog::DoDataExchange(CDataExchange* dx) {
  // Numbers are converted explicitly with the host's separator; the C library's locale is never
  // changed, so nothing else in the process sees a different decimal point.
  AfxSetDecimalSeparator(HostDecimalSeparator());
  CDialog::DoDataExchange(dx);
}

BOOL CSolverDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  RECT stored = GetDialogPosition(m_templateId);
  // kNoPosition has top -1, so a template without a stored rectangle is centred.
  if (stored.top < 0) {
    CenterWindow();
  } else {
    MoveWindow(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top, TRUE);
  }
  return TRUE;
}

void CSolverDialog::StorePosition() {
  // Without a window there is no rectangle to read, and the earlier entry stays.
  if (!m_hWnd) return;
  RECT r;
  GetWindowRect(&r);
  Positions()[m_templateId] = r;
}

void CSolverDialog::OnOK() {
  StorePosition();
  CDialog::OnOK();
}

void CSolverDialog::OnCancel() {
  StorePosition();
  CDialog::OnCancel();
}
