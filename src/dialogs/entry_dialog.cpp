// The ground of the Add Constraint and Add Variable Cells dialogs (see entry_dialog.h).
#include "dialogs/entry_dialog.h"

#include <cwchar>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"

namespace {

constexpr UINT kIdsCaption = 2001;
constexpr UINT kIdsZymCell = 2005;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";

// Falls back to a fixed caption when string 2001 comes back empty, so a message box of the checks
// is not left without a title.
CString Caption() {
  CString caption = LoadAddinString(kIdsCaption);
  return caption.IsEmpty() ? CString(L"Ambrel V7.0") : caption;
}

}  // namespace

bool ActiveSheetUsesZymStyle() {
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    if (!sheet.GetIDispatch()) return false;
    Excel::CExcelName name;
    if (!sheet.GetNames().TryGetItem(L"solver_zym", name)) return false;
    CString text = name.GetRefersToLocal();
    // A defined name's text starts with "=", which wcstod cannot read: "=1" must become "1" to
    // give 1 and so true. "=0" gives false, and so does text that does not start as a number,
    // since wcstod then returns 0.
    if (!text.IsEmpty() && text[0] == L'=') text = text.Mid(1);
    return std::wcstod(text.GetString(), nullptr) != 0;
  } catch (...) {
    return false;
  }
}

// Trims a copy, so the caller's text stays as typed. Rely on cells and areas only after true: a
// failure between the two assignments leaves just the first one set.
bool CountReferenceCells(const CString& text, long& cells, long& areas) {
  if (CString(text).Trim().IsEmpty()) return false;
  try {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(text.GetString());
    if (!range.GetIDispatch()) return false;
    cells = range.GetCount();
    areas = range.GetAreas().GetCount();
    return true;
  } catch (...) {
    return false;
  }
}

// False also stands for blank or unreadable text, so it does not prove that the cells lie in the
// active sheet's workbook. Call it next to a check that the text names a range at all.
bool ReferenceInOtherWorkbook(const CString& text) {
  if (CString(text).Trim().IsEmpty()) return false;
  try {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(text.GetString());
    if (!range.GetIDispatch()) return false;
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    return !Excel::InWorkbookOf(range, sheet);
  } catch (...) {
    return false;  // no cells at all: the other checks answer
  }
}

// Windows asks for a read-only or disabled edit's colours as CTLCOLOR_STATIC, the same kind as for
// labels, so the window class tells the two apart. The stock brush belongs to the system and must
// not be deleted.
HBRUSH WhiteStaticEditBrush(CDC* dc, CWnd* control, UINT kind) {
  if (kind != CTLCOLOR_STATIC || !control || !dc) return nullptr;
  wchar_t className[16] = {};
  ::GetClassNameW(control->GetSafeHwnd(), className, 16);
  if (CString(className).CompareNoCase(L"EDIT") != 0) return nullptr;
  dc->SetBkMode(TRANSPARENT);
  return reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

BEGIN_MESSAGE_MAP(CEntryDialog, CSolverDialog)
  ON_BN_CLICKED(CEntryDialog::kAddButton, &CEntryDialog::OnAdd)
  ON_BN_CLICKED(CEntryDialog::kHelpButton, &CEntryDialog::OnHelp)
  ON_BN_CLICKED(CEntryDialog::kZymPicker, &CEntryDialog::OnPickZymCell)
  ON_MESSAGE(WM_REFEDIT_CHECK, &CEntryDialog::OnRefEditCheck)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CEntryDialog::CEntryDialog(UINT templateId, UINT helpTopic, CWnd* parent)
    : CSolverDialog(templateId, parent), m_helpTopic(helpTopic) {
  m_zymEdit.SetMode(RefEditActiveCell);
}

void CEntryDialog::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Text(dx, CommentEditId(), comment);
  DDX_Check(dx, kReportCheck, report);
  DDX_Control(dx, kZymEdit, m_zymEdit);
  DDX_Text(dx, kZymEdit, zymCell);
  DDX_Control(dx, kZymPicker, m_zymPicker);
}

BOOL CEntryDialog::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  SetWindowText(caption.GetString());
  HWND zymEdit = ::GetDlgItem(m_hWnd, kZymEdit);
  if (!ActiveSheetUsesZymStyle()) {
    // The comment takes the hidden Zym cell's place: its label moves to the Zym edit's left edge and
    // the comment edit widens leftwards to start there.
    RECT zym{};
    if (zymEdit) {
      ::GetWindowRect(zymEdit, &zym);
      ScreenToClient(&zym);
    }
    // With keepRight the right edge stays and the control grows: a Zym edit at 20 and a comment
    // edit from 120 to 300 give a width of 280. Without it the control keeps its width and only
    // shifts.
    const auto moveLeftTo = [&](int id, bool keepRight) {
      HWND control = ::GetDlgItem(m_hWnd, id);
      if (!control || !zymEdit) return;
      RECT r;
      ::GetWindowRect(control, &r);
      ScreenToClient(&r);
      const int width = keepRight ? r.right - zym.left : r.right - r.left;
      ::MoveWindow(control, zym.left, r.top, width, r.bottom - r.top, TRUE);
    };
    moveLeftTo(kCommentLabel, false);
    moveLeftTo(CommentEditId(), true);
  } else {
    for (int id : {static_cast<int>(kZymEdit), static_cast<int>(kZymLabel), static_cast<int>(kZymPicker)})
      if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, SW_SHOW);
  }
  return TRUE;
}

// Returns false in every case, so a check can show its message and fail in one return statement.
bool CEntryDialog::Refuse(UINT stringId, int focusId) {
  ::MessageBoxW(m_hWnd, LoadAddinString(stringId).GetString(), Caption().GetString(), MB_OK | MB_ICONERROR);
  if (HWND control = ::GetDlgItem(m_hWnd, focusId)) ::SetFocus(control);
  return false;
}

bool CEntryDialog::ValidateZymCell() {
  if (zymCell.IsEmpty()) return true;
  long cells = 0, areas = 0;
  if (CountReferenceCells(zymCell, cells, areas) && cells == 1) return true;
  return Refuse(kIdsZymCell, kZymEdit);
}

// The order matters: the fields are read before Validate looks at them, and addAnother changes
// only once the checks have passed. The end goes to the base class's OnOK, because this class's
// own would come back here with another set to false.
void CEntryDialog::EndWithEntry(bool another) {
  if (!UpdateData(TRUE) || !Validate()) return;
  addAnother = another;
  OnEntryAccepted();
  CSolverDialog::OnOK();
}

void CEntryDialog::OnOK() { EndWithEntry(false); }
void CEntryDialog::OnAdd() { EndWithEntry(true); }

// The caller runs the same object again after "&Add", so a true left from the round before has to
// be cleared here.
void CEntryDialog::OnCancel() {
  addAnother = false;
  CSolverDialog::OnCancel();
}

void CEntryDialog::OnHelp() { ::WinHelpW(m_hWnd, kHelpFile, HELP_CONTEXT, m_helpTopic); }

void CEntryDialog::OnPickZymCell() {
  UpdateData(TRUE);
  m_zymEdit.PickWithDialogHidden();
}

// Answers 0, as CMainDlg does for a reference it accepts; the references of these dialogs are
// checked in EndWithEntry instead.
LRESULT CEntryDialog::OnRefEditCheck(WPARAM, LPARAM) { return 0; }

HBRUSH CEntryDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (HBRUSH white = WhiteStaticEditBrush(dc, control, kind)) return white;
  return CSolverDialog::OnCtlColor(dc, control, kind);
}
