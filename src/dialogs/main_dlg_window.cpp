// The Solver Parameters dialog's window: its message map, opening, the switch between the
// constraints and the variable blocks, range picking, the goal buttons, the check of typed
// references, Reset All, Close with its recorded SolverOK, the Model, Solve, Options and Help
// buttons, the new-model defaults, and resizing and painting.
#include <algorithm>

#include "dialogs/entry_dialog.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/scope_guards.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/number_text.h"
#include "model/recorded_macro.h"
#include "modelformat/name_reads.h"

namespace {

// String-table numbers of the dialog's texts.
constexpr UINT kIdsResetQuestion = 2022;
constexpr UINT kIdsSingleTarget = 2023;
constexpr UINT kIdsNotARange = 2026;
constexpr UINT kIdsValueNotNumber = 7002;

constexpr UINT kHelpTopic = 535;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";

// The first dialog initialised in the process fixes the smallest size the user can drag it to.
SIZE g_minimumTrackingSize{-1, -1};

// The control's rectangle in its dialog's client coordinates; false when the dialog has no such control.
bool ControlRect(CWnd& dialog, int id, RECT& rect) {
  // Goes through the window handle and not a bound member, so it also works for controls that have
  // none; the caller must not use rect after false, as it is then left unset.
  HWND control = ::GetDlgItem(dialog.m_hWnd, id);
  if (!control) return false;
  ::GetWindowRect(control, &rect);
  dialog.ScreenToClient(&rect);
  return true;
}

void MoveControl(CWnd& dialog, int id, int left, int top, int width, int height) {
  if (HWND control = ::GetDlgItem(dialog.m_hWnd, id)) ::MoveWindow(control, left, top, width, height, TRUE);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A control not yet bound to a window is passed over, so callers need no check of their own.
void ShowControl(CWnd& control, bool show) {
  if (control.GetSafeHwnd()) control.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDlg, CSolverDialog)
  ON_BN_CLICKED(CMainDlg::kVariablesButton, &CMainDlg::OnVariables)
  ON_BN_CLICKED(CMainDlg::kSolveButton, &CMainDlg::OnSolve)
  ON_BN_CLICKED(CMainDlg::kCloseButton, &CMainDlg::OnClose)
  ON_BN_CLICKED(CMainDlg::kAddButton, &CMainDlg::OnAdd)
  ON_BN_CLICKED(CMainDlg::kChangeButton, &CMainDlg::OnChange)
  ON_BN_CLICKED(CMainDlg::kDeleteButton, &CMainDlg::OnDelete)
  ON_BN_CLICKED(CMainDlg::kOptionsButton, &CMainDlg::OnOptions)
  ON_BN_CLICKED(CMainDlg::kModelButton, &CMainDlg::OnModel)
  ON_BN_CLICKED(CMainDlg::kObjectivePicker, &CMainDlg::OnPickObjective)
  ON_BN_CLICKED(CMainDlg::kVariablesPicker, &CMainDlg::OnPickVariables)
  ON_BN_CLICKED(CMainDlg::kGoalMax, &CMainDlg::OnGoalMaxMin)
  ON_BN_CLICKED(CMainDlg::kGoalMin, &CMainDlg::OnGoalMaxMin)
  ON_BN_CLICKED(CMainDlg::kGoalValueOf, &CMainDlg::OnGoalValueOf)
  ON_BN_CLICKED(CMainDlg::kHelpButton, &CMainDlg::OnHelp)
  ON_MESSAGE(WM_SIZING, &CMainDlg::OnSizing)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(CMainDlg::kResetAllButton, &CMainDlg::OnResetAll)
  ON_CBN_SELENDOK(CMainDlg::kEngineCombo, &CMainDlg::OnEngineSelChange)
  ON_MESSAGE(WM_REFEDIT_CHECK, &CMainDlg::OnCheckReference)
  ON_WM_PAINT()
  ON_BN_CLICKED(CMainDlg::kFormulaCellPicker, &CMainDlg::OnPickFormulaCell)
END_MESSAGE_MAP()

SIZE CMainDlg::GetMinimumTrackingSize() { return g_minimumTrackingSize; }
// A negative width marks the size as not measured, so the next dialog to open measures itself
// again.
void CMainDlg::ResetMinimumTrackingSize() { g_minimumTrackingSize = SIZE{-1, -1}; }

// Fills the engine list before the model is read, because both ReadModelNames and the defaults may
// need an item to select. Failures on the way do not stop the dialog from opening.
BOOL CMainDlg::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  CModelAddin& addin = GetModelAddin();
  try {
    // The dialog opens even when the companion macros cannot be loaded.
    addin.LoadCompanionMacros();
  } catch (...) {
  }
  FillEngineCombo(false, 0);
  addin.ClearShowRefMacro();
  try {
    Excel::CExcelWorksheet sheet = worksheet.GetIDispatch() ? worksheet : Excel::g_excelApp.GetActiveSheet();
    bool hasModel = false;
    GetNameNumber(L"solver_typ", sheet, 0, &hasModel);
    // A sheet without solver_typ has no stored model. Throwing sends it down the same road as a
    // model that cannot be read: both end in SetDefaultModel.
    if (!hasModel) AfxThrowInvalidArgException();
    ReadModelNames(sheet);
  } catch (...) {
    try {
      SetDefaultModel();
    } catch (...) {
    }
  }
  if (g_minimumTrackingSize.cx < 0) {
    RECT r;
    GetWindowRect(&r);
    g_minimumTrackingSize = SIZE{Width(r), Height(r)};
  }
  ShowControl(formulaCellEdit, formulaMode != 0);
  ShowControl(formulaCellPicker, formulaMode != 0);
  // Comes after the model or the defaults are in place, since goalValueOf is settled only then;
  // later clicks on the goal buttons keep the edit's state in step.
  if (valueEdit.GetSafeHwnd()) valueEdit.EnableWindow(goalValueOf != 0);
  return TRUE;
}

// Maximise, the first engine and the active cell as objective. The HasWindow checks let it run
// without an open window, when only the members are set.
void CMainDlg::SetDefaultModel() {
  goalMax = 1;
  goalMin = 0;
  goalValueOf = 0;
  if (HasWindow()) SelectEngineItem(0);
  Excel::CExcelApplication& app = Excel::g_excelApp;
  const CString active = app.GetActiveCell().GetExternalAddressLocal();
  objective.reference = app.FormatReference(active.GetString(), worksheet);
  if (HasWindow()) UpdateData(FALSE);
}

void CMainDlg::OnVariables() {
  if (!UpdateData(TRUE)) return;
  // The list's visibility is itself the record of which view is shown; there is no separate flag
  // to keep in step.
  if (variablesList.GetSafeHwnd() && variablesList.IsWindowVisible()) {
    // The edit shows only the first block, so byChanging is taken again from item 0, or emptied
    // when the list is empty. The UpdateData(FALSE) at the end puts it into the edit.
    byChanging.Empty();
    if (variablesList.GetCount() > 0) variablesList.GetText(0, byChanging);
    variablesList.ShowWindow(SW_HIDE);
    ShowControl(variablesEdit, true);
    ShowControl(variablesPicker, true);
    ShowControl(constraintsLabel, true);
    ShowControl(constraintsList, true);
    // The button names the view it leads to, not the one now shown.
    variablesButton.SetWindowText(L"&Variables");
  } else {
    ShowControl(variablesList, true);
    ShowControl(variablesEdit, false);
    ShowControl(variablesPicker, false);
    ShowControl(constraintsLabel, false);
    ShowControl(constraintsList, false);
    if (variablesButton.GetSafeHwnd()) variablesButton.SetWindowText(L"Cons&traints");
  }
  UpdateData(FALSE);
}

// Windows counts a child as visible only while its parent is visible too. Ask before hiding the
// dialog: afterwards the answer is false even in the variables view.
bool CMainDlg::ShowsVariableBlocks() const {
  return variablesList.GetSafeHwnd() && variablesList.IsWindowVisible();
}

void CMainDlg::OnResetAll() {
  Excel::CExcelDisableScreenUpdating screen(&Excel::g_excelApp);
  const CString question = LoadAddinString(kIdsResetQuestion);
  if (MessageBoxW(m_hWnd, question.GetString(), ModelCaption().GetString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // Must come before the suppress flag is set, as the reset itself is the one call meant to reach
  // the recording.
  Excel::g_excelApp.RecordMacro(RecordedMacro::ResetText().c_str());
  CModelAddin& addin = GetModelAddin();
  CMainDialogCommands& commands = GetMainDialogCommands();
  if (!commands.resetModel) return;
  // The flag keeps the reset's own macro calls out of the recording; it is cleared however the
  // reset ends, so that a failure never leaves the recorder silenced.
  addin.SetSuppressRecording(true);
  struct Restore {
    CModelAddin& addin;
    ~Restore() { addin.SetSuppressRecording(false); }
  } restore{addin};
  commands.resetModel();
}

// False means only that the "value of" text is no number and the user has been told; callers then
// keep the dialog open. While recording is suppressed it returns true, so they carry on with
// nothing recorded. A spreadsheet failure passes through as an exception.
bool CMainDlg::RecordSolverOK() {
  CModelAddin& addin = GetModelAddin();
  if (addin.GetSuppressRecording()) return true;
  // The open dialog's fields win over this object's, so a call on another CMainDlg still records
  // what the user sees.
  CMainDlg& dialog = addin.GetOpenDialog() ? *addin.GetOpenDialog() : *this;
  RecordedMacro::SolverOk call;
  call.setCell = std::wstring(dialog.objective.reference.GetString());
  // Codes the goal as 1 for maximum, 2 for minimum and 3 for a value; goalMax 0 with goalMin 1
  // gives 2. A set goalMax wins over goalMin.
  call.goal = dialog.goalMax ? 1 : dialog.goalMin ? 2 : 3;
  call.byChange = std::wstring(dialog.byChanging.GetString());
  // The text is checked whenever there is an objective and the text is not blank, whichever goal
  // is chosen, so a leftover "abc" is refused under Max as well.
  if (!call.setCell.empty() && !CString(dialog.valueOf).Trim().IsEmpty()) {
    double value = 0;
    if (!ReadLocalNumber(dialog.valueOf, value)) {
      CString text;
      text.Format(LoadAddinString(kIdsValueNotNumber).GetString(), dialog.valueOf.GetString());
      MessageBoxW(m_hWnd, text.GetString(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
      return false;
    }
    call.valueOf = FormulaNumber(value);
  }
  Excel::CExcelWorksheet sheet = dialog.worksheet.GetIDispatch() ? dialog.worksheet : Excel::g_excelApp.GetActiveSheet();
  // The engine comes from the sheet's stored name, with 1 when that name is missing, and not from
  // the combo box.
  call.engine = static_cast<int>(GetNameNumber(L"solver_eng", sheet, 1));
  Excel::g_excelApp.RecordMacro(RecordedMacro::SolverOkText(call).c_str());
  return true;
}

// Stays open when the fields cannot be read or the value is refused. A spreadsheet failure while
// recording is shown but does not hold the dialog open, unlike in OnModel, which stops there.
void CMainDlg::OnClose() {
  if (!UpdateData(TRUE)) return;
  try {
    if (!RecordSolverOK()) return;
  } catch (Excel::CComException& failure) {
    MessageBoxW(m_hWnd, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
  }
  CSolverDialog::OnCancel();
}

void CMainDlg::OnModel() {
  if (!UpdateData(TRUE)) return;
  // Kept because the model dialog receives this object and may change the mode; the comparison
  // after it decides whether the names are read again.
  const int formulaModeBefore = formulaMode;
  try {
    if (!RecordSolverOK()) return;
  } catch (Excel::CComException& failure) {
    MessageBoxW(m_hWnd, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
    return;
  }
  // The names must hold the current fields before the model dialog runs, since a change of mode
  // reloads this dialog from them and unsaved edits would be lost.
  WriteModelNames();
  CMainDialogCommands& commands = GetMainDialogCommands();
  if (!commands.showModelDialog) return;
  {
    // The inner block ends the guard's life before the focus calls below, so they act once its
    // destructor has run.
    CHideWindow hide(this, TRUE);
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    commands.showModelDialog(*this);
    if (formulaMode != formulaModeBefore) {
      try {
        ReadModelNames(worksheet);
      } catch (Excel::CComException& failure) {
        MessageBoxW(m_hWnd, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
      }
    }
    ShowControl(formulaCellEdit, formulaMode != 0);
    ShowControl(formulaCellPicker, formulaMode != 0);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  if (HasWindow()) {
    SetForegroundWindow();
    SetFocus();
  }
}

// The command is installed from outside and may be absent. Nothing is read from the controls here:
// the command gets the dialog with its members as last exchanged.
void CMainDlg::OnSolve() {
  CMainDialogCommands& commands = GetMainDialogCommands();
  if (!commands.solve) {
    MessageBoxW(m_hWnd, L"Solving from this dialog is not available yet.", ModelCaption().GetString(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  commands.solve(*this);
}

void CMainDlg::OnOptions() {
  CMainDialogCommands& commands = GetMainDialogCommands();
  if (!commands.showEngineOptions) {
    MessageBoxW(m_hWnd, L"The engine options are not available from this dialog yet.", ModelCaption().GetString(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  commands.showEngineOptions(*this);
}

// The focus moves to the objective edit only when ShowHelpTopic returns true.
void CMainDlg::OnHelp() {
  WriteModelNames();
  if (GetModelAddin().ShowHelpTopic(m_hWnd, kHelpFile, kHelpTopic) && objectiveEdit.GetSafeHwnd())
    objectiveEdit.SetFocus();
}

void CMainDlg::PickInto(CRefEdit& edit) {
  // A failed exchange stops the pick, so the dialog is not hidden with fields it could not read.
  if (!UpdateData(TRUE)) return;
  // The edit hides the dialog, starts the picking and shows the process-wide tooltip; a second
  // pick replaces that tooltip.
  edit.PickWithDialogHidden();
}

void CMainDlg::OnPickObjective() { PickInto(objectiveEdit); }
void CMainDlg::OnPickVariables() { PickInto(variablesEdit); }
void CMainDlg::OnPickFormulaCell() { PickInto(formulaCellEdit); }

void CMainDlg::OnGoalMaxMin() {
  if (valueEdit.GetSafeHwnd()) valueEdit.EnableWindow(FALSE);
}

void CMainDlg::OnGoalValueOf() {
  if (valueEdit.GetSafeHwnd()) valueEdit.EnableWindow(TRUE);
}

// Receives the edit's window and its text; 0 accepts the text, 1 refuses it after a message. Empty
// text is accepted, so a field can be cleared.
LRESULT CMainDlg::OnCheckReference(WPARAM editWindow, LPARAM textParam) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(textParam);
  if (text == nullptr || *text == 0) return 0;
  const HWND edit = reinterpret_cast<HWND>(editWindow);
  Excel::CExcelApplication& app = Excel::g_excelApp;
  try {
    Excel::CExcelRange range = app.GetRange(text);
    Excel::CExcelWorksheet modelSheet = worksheet.GetIDispatch() ? worksheet : app.GetActiveSheet();
    const bool ownBook = Excel::InWorkbookOf(range, modelSheet);
    if (edit == objectiveEdit.GetSafeHwnd()) {
      // The objective must be one cell of the model's own workbook: B2:B3 counts 2 and is refused.
      if (range.GetCount() != 1 || !ownBook) {
        MessageBoxW(m_hWnd, LoadAddinString(kIdsSingleTarget).GetString(), ModelCaption().GetString(),
                    MB_OK | MB_ICONWARNING);
        return 1;
      }
    } else if (edit == variablesEdit.GetSafeHwnd()) {
      if (!ownBook) throw Excel::CComException(E_INVALIDARG);  // told as no valid range below
      const CString shown = app.FormatReference(range.GetExternalAddressLocal().GetString(), worksheet);
      // The edit stands for the first block only. With blocks A1:A3 and C1, typing B1:B2 leaves
      // B1:B2 and C1. The record is updated in place, so its comment and report flag survive.
      if (!variables.IsEmpty()) {
        VarConInfo* first = variables[0];
        first->reference = shown;
        if (variablesList.GetSafeHwnd() && variablesList.GetCount() > 0) {
          // A list box cannot change an item's text, so the item is deleted and inserted again.
          // Its data pointer goes with the deleted item and must be set anew, as Change and Delete
          // find the record through it.
          variablesList.DeleteString(0);
          variablesList.InsertString(0, shown.GetString());
          variablesList.SetItemDataPtr(0, first);
        }
      } else {
        auto entry = std::make_unique<VarConInfo>();
        entry->reference = shown;
        // The array takes over the record and the list item keeps only the plain pointer, so the
        // record must stay in the array as long as the item is listed.
        VarConInfo* added = variables.Add(std::move(entry));
        if (variablesList.GetSafeHwnd()) {
          const int item = variablesList.AddString(shown.GetString());
          variablesList.SetItemDataPtr(item, added);
        }
      }
    }
    // An edit other than these two gets here as soon as its text names a range.
    return 0;
  } catch (...) {
    MessageBoxW(m_hWnd, LoadAddinString(kIdsNotARange).GetString(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
    return 1;
  }
}

LRESULT CMainDlg::OnSizing(WPARAM, LPARAM) {
  const LRESULT answer = Default();
  Invalidate(TRUE);
  return answer;
}

// Keeps the right-hand controls at fixed distances from the right edge and lets the edits and
// lists fill the rest. Only positions and sizes across the width change, apart from the lists'
// height. Controls that do not exist yet, as in an early WM_SIZE, are passed over.
void CMainDlg::OnSize(UINT type, int width, int height) {
  CSolverDialog::OnSize(type, width, height);
  RECT client;
  GetClientRect(&client);
  const int w = Width(client);
  const int h = Height(client);
  RECT r;
  for (int id : {kSolveButton, kCloseButton, kOptionsButton, kEngineCombo, kVariablesButton, kResetAllButton,
                 kHelpButton})
    if (ControlRect(*this, id, r)) MoveControl(*this, id, w - Width(r) - 8, r.top, Width(r), Height(r));
  RECT solve{0, 0, 0, 0};
  ControlRect(*this, kSolveButton, solve);
  // The width of the rightmost button column plus a gap of 10. With w 600 and Solve 80 wide, Solve
  // starts at 512 and a is 90; a value edit 100 wide then starts at 402 and ends at 502, 10 short
  // of Solve.
  const int a = Width(solve) + 10;
  RECT value{0, 0, 0, 0};
  if (ControlRect(*this, kValueEdit, value)) {
    const int left = w - Width(value) - a - 8;
    MoveControl(*this, kValueEdit, left, value.top, Width(value), Height(value));
    if (ControlRect(*this, kFormulaCellEdit, r)) MoveControl(*this, kFormulaCellEdit, left, r.top, Width(r), Height(r));
    if (ControlRect(*this, kFormulaCellPicker, r))
      MoveControl(*this, kFormulaCellPicker, left + Width(value) - Width(r), r.top, Width(r), Height(r));
  }
  for (int id : {kModelButton, kAddButton, kChangeButton, kDeleteButton})
    if (ControlRect(*this, id, r)) MoveControl(*this, id, w - Width(r) - a - 8, r.top, Width(r), Height(r));
  // Continuing that example, a picker 20 wide starts at 600 - 20 - 190 - 18 = 372 and ends at 392,
  // 10 before the value edit.
  for (int id : {kObjectivePicker, kVariablesPicker})
    if (ControlRect(*this, id, r)) MoveControl(*this, id, w - Width(r) - (Width(value) + a) - 18, r.top, Width(r), Height(r));
  RECT picker;
  // Read only after the pickers have moved: the edits below stretch to the picker's new left edge,
  // and its old one would leave a gap or an overlap.
  if (!ControlRect(*this, kObjectivePicker, picker)) return;
  for (int id : {kObjectiveEdit, kVariablesEdit})
    if (ControlRect(*this, id, r)) MoveControl(*this, id, r.left, r.top, picker.left - r.left, Height(r));
  RECT variablesPickerRect{0, 0, 0, 0};
  ControlRect(*this, kVariablesPicker, variablesPickerRect);
  // The lists reach to the picker's right edge and to 8 above the bottom: with h 400 and top 150
  // the height is 242.
  for (int id : {kConstraintsList, kVariablesList})
    if (ControlRect(*this, id, r))
      MoveControl(*this, id, r.left, r.top, Width(variablesPickerRect) + picker.left - r.left, h - r.top - 8);
}

void CMainDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  CSolverDialog::OnGetMinMaxInfo(info);
  // Windows can send this message before OnInitDialog has measured the dialog; the size is still
  // -1 then and the default limits stand.
  if (info && g_minimumTrackingSize.cx >= 0) info->ptMinTrackSize = POINT{g_minimumTrackingSize.cx, g_minimumTrackingSize.cy};
}

HBRUSH CMainDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (HBRUSH white = WhiteStaticEditBrush(dc, control, kind)) return white;
  return CSolverDialog::OnCtlColor(dc, control, kind);
}

// The CPaintDC is needed although nothing is drawn: creating it validates the update region, and
// without that Windows would keep sending WM_PAINT.
void CMainDlg::OnPaint() {
  // Nothing of its own to paint without a screen: the controls paint themselves.
  CPaintDC dc(this);
}
