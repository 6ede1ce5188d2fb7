// The Save Model dialog (see save_model_dialog.h).
#include "dialogs/options/save_model_dialog.h"

#include "dialogs/options/model_store.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_args.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_cells.h"
#include "modelformat/model_format.h"

namespace {

// Saves the open model into worksheet cells and records the matching macro call. Opening the
// dialog selects and proposes a free column; the format combo then decides the layout, the cells
// required and the Format argument. OnOK hands area, format and name to the shared save call, and
// only a result of 0 lets it go on to record and close. Spreadsheet errors while the proposals are
// prepared leave the name or area empty, and the dialog still opens.
constexpr UINT kHelpTopic = 578;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";
constexpr int kComboGap = 5;

void Warn(HWND owner, UINT text, UINT icon) {
  ::MessageBoxW(owner, LoadAddinString(text).GetString(), LoadAddinString(kIdsStoreCaption).GetString(), MB_OK | icon);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSave, CSolverDialog)
  ON_BN_CLICKED(CDlgSave::kRangeButton, &CDlgSave::OnRangeButton)
  ON_BN_CLICKED(CDlgSave::kHelpButton, &CDlgSave::OnHelp)
  ON_CBN_SELENDOK(CDlgSave::kFormatCombo, &CDlgSave::OnFormatSelEndOk)
  ON_MESSAGE(WM_REFEDIT_CHECK, &CDlgSave::OnCheckReference)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgSave::CDlgSave(CWnd* parent) : CSolverDialog(kTemplateId, parent) {
  if (CMainDlg* model = GetModelAddin().GetOpenDialog()) {
    try {
      modelName = model->worksheet.GetName();
    } catch (Excel::CComException&) {
    }
  }
}

int CDlgSave::GetFormat() const {
  if (!m_formatCombo.GetSafeHwnd()) return kClassic;
  // No selection (-1) counts as classic.
  return m_formatCombo.GetCurSel() == kFunctions ? kFunctions : kClassic;
}

void CDlgSave::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Control(dx, kRangeButton, m_rangeButton);
  DDX_Control(dx, kAreaEdit, m_areaEdit);
  DDX_Control(dx, kFormatCombo, m_formatCombo);
  DDX_Text(dx, kAreaEdit, areaText);
  DDX_Text(dx, kModelNameEdit, modelName);
}

BOOL CDlgSave::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  // The proposed area: a column holding the classic form and one cell more, clear of the sheet's
  // used cells and of its model, so that accepting it never writes over either.
  try {
    CMainDlg* model = GetModelAddin().GetOpenDialog();
    // If the classic form needs 7 cells, a column of 8 is proposed. The classic count fits because
    // that format is the one selected at first.
    const long cells = NeededSaveCells(model, 1) + 1;
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelRange area = FreeColumnArea(sheet, cells);
    area.Select();
    areaText = DisplayReference(area.GetExternalAddressLocal());
  } catch (Excel::CComException&) {
    areaText.Empty();
  }
  // The order must follow the Format enum, since the combo position is read as the format.
  m_formatCombo.AddString(L"Classic");
  m_formatCombo.AddString(L"ZYM functions");
  m_formatCombo.SetCurSel(kClassic);
  // areaText was set after the base initialisation, so it needs this exchange to reach the edit.
  // UpdateLayout must follow SetCurSel because it asks the combo for the format.
  UpdateData(FALSE);
  UpdateLayout();
  SetTimer(kFocusTimer, 100, nullptr);
  return TRUE;
}

void CDlgSave::OnTimer(UINT_PTR id) {
  if (id != kFocusTimer) {
    Default();
    return;
  }
  // The timer serves once. It moves the focus to the area edit after the dialog has opened, when
  // the default focus that returning TRUE allows has already been given.
  KillTimer(kFocusTimer);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus();
  m_areaEdit.SetFocus();
}

void CDlgSave::UpdateLayout() {
  RECT nameRect = ChildClientRect(*this, kModelNameEdit);
  RECT comboRect = ChildClientRect(*this, kFormatCombo);
  const bool functions = GetFormat() == kFunctions;
  ShowChild(*this, kModelNameEdit, functions);
  ShowChild(*this, kModelNameLabel, functions);
  // The name edit is never moved, so its rectangle, valid even while hidden, fixes both widths.
  // With the edit from 200 to 300, the combo ends at 195 for functions and at 300 for classic.
  comboRect.right = functions ? nameRect.left - kComboGap : nameRect.right;
  MoveChildTo(*this, kFormatCombo, comboRect);
}

void CDlgSave::OnFormatSelEndOk() {
  UpdateLayout();
  m_areaEdit.SetFocus();
}

void CDlgSave::OnRangeButton() {
  UpdateData(TRUE);
  m_areaEdit.PickWithDialogHidden();
}

void CDlgSave::OnHelp() { GetModelAddin().ShowHelpTopic(m_hWnd, kHelpFile, kHelpTopic); }

// Answers 0 to accept the reference and 1 to refuse it; text that yields no range is refused
// without a message. If the chosen format needs 8 cells, ranges of 1 or 8 cells pass and one of 5
// is refused with a warning.
LRESULT CDlgSave::OnCheckReference(WPARAM, LPARAM text) {
  const wchar_t* reference = reinterpret_cast<const wchar_t*>(text);
  long count = 0;
  try {
    count = Excel::g_excelApp.GetRange(reference ? reference : L"").GetCount();
  } catch (Excel::CComException&) {
    return 1;
  }
  // One cell: the save grows it into a column of its own.
  if (count == 1) return 0;
  if (count >= NeededSaveCells(GetModelAddin().GetOpenDialog(), GetFormat() + 1)) return 0;
  Warn(m_hWnd, kIdsAreaTooSmall, MB_ICONWARNING);
  return 1;
}

void CDlgSave::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Combo position 1 becomes Format 2, the numbering NeededSaveCells takes as well.
  const int format = GetFormat() + 1;
  if (CMainDlg* model = GetModelAddin().GetOpenDialog()) {
    try {
      model->worksheet.Activate();
    } catch (Excel::CComException&) {
    }
  }
  const ModelStoreCalls& calls = GetModelStoreCalls();
  // The arguments are named locals so that they outlive the save call, which receives what their
  // Get returns.
  const Excel::CArg area = Excel::CArg::Text(areaText.GetString());
  const Excel::CArg formatArg = Excel::CArg::Int(format);
  const Excel::CArg name = Excel::CArg::Text(modelName.GetString());
  // A missing save call counts as a failure. The dialog then stays open, so another area can be
  // tried.
  const int32_t result = calls.save ? calls.save(area.Get(), formatArg.Get(), name.Get()) : -1;
  if (result != 0) {
    Warn(m_hWnd, kIdsCannotSave, MB_ICONERROR);
    return;
  }
  // The call names the model in both forms, as the save received it.
  CString text;
  text.Format(L"%s %s:=%s, %s:=%d, %s:=%s", LoadAddinString(kIdsSaveProcedure).GetString(),
              LoadAddinString(kIdsSaveAreaArgument).GetString(),
              ModelFormat::Quoted(areaText.GetString()).c_str(), LoadAddinString(kIdsFormatArgument).GetString(),
              format, LoadAddinString(kIdsModelNameArgument).GetString(),
              ModelFormat::Quoted(modelName.GetString()).c_str());
  // Recorded only after the save succeeded, so a refused area leaves no line in the macro.
  if (!GetModelAddin().GetSuppressRecording()) Excel::g_excelApp.RecordMacro(text.GetString());
  CSolverDialog::OnOK();
}
