// The Solver Results dialog (see results_dialog.h).
#include "dialogs/results_dialog.h"

#include <algorithm>

#include "dialogbase/ref_edit.h"
#include "dialogs/scenario_dialog.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"

namespace {

// Ends a solve: shows its message, lets the user keep or restore values and pick reports, and
// passes the choice on through callbacks. Members set before the window opens feed OnInitDialog,
// which fills the list, marks the default reports and then adapts the layout. OnOK gathers the
// choices for `finish` and records the macro line, while OnCancel calls `restore` and records
// nothing. Either callback may be empty.
constexpr UINT kIdsFinishProcedure = 4009;  // "SolverFinish"
constexpr UINT kIdsKeepFinalArgument = 4010;  // "KeepFinal"
constexpr UINT kHelpTopic = 698;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";
constexpr int kMessageTopMargin = 4;

// The rectangle of a child control in its dialog's client coordinates.
RECT ChildRect(CWnd& dialog, int id) {
  RECT rect{};
  // A missing control leaves the rectangle all zeros, and MoveChild passes over one.
  if (CWnd* control = dialog.GetDlgItem(id)) {
    control->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  }
  return rect;
}

void MoveChild(CWnd& dialog, int id, const RECT& rect) {
  if (CWnd* control = dialog.GetDlgItem(id))
    control->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

BEGIN_MESSAGE_MAP(CResults, CSolverDialog)
  ON_BN_CLICKED(CResults::kSaveScenarioButton, &CResults::OnSaveScenario)
  ON_BN_CLICKED(CResults::kHelpButton, &CResults::OnHelp)
END_MESSAGE_MAP()

CResults::CResults(CWnd* parent) : CSolverDialog(kTemplateId, parent) {}

void CResults::UpdateResultText(const CString& text) {
  message = text;
  // Without a window the text waits in the member for the first exchange. With one, the exchange
  // also rewrites the radios and check boxes from their members.
  if (GetSafeHwnd()) UpdateData(FALSE);
}

void CResults::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  // The three radios are exchanged as separate flags, not as one index, so code that sets one must
  // clear the others itself.
  DDX_Check(dx, kKeepRadio, keepSolution);
  DDX_Check(dx, kRestoreRadio, restoreValues);
  DDX_Check(dx, kRelaxedRadio, solveRelaxed);
  DDX_Check(dx, kReturnCheck, returnToParameters);
  DDX_Check(dx, kOutlineCheck, outlineReports);
  DDX_Text(dx, kMessage, message);
  DDX_Control(dx, kReportList, m_reportList);
}

BOOL CResults::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  m_reportList.ResetContent();
  for (const CString& name : reportNames) m_reportList.AddString(name.GetString());
  SelectDefaultReports();
  m_reportList.EnableWindow(reportsEnabled ? TRUE : FALSE);
  // This must come before CentreMessage, which measures up to the top of the group that hiding the
  // choice moves.
  if (!offerRelaxed) HideRelaxedChoice();
  CentreMessage();
  return TRUE;
}

void CResults::SelectDefaultReports() {
  // Names take precedence, and the positions are then ignored. Running from last to first selects
  // the first default last, which leaves it scrolled into view.
  if (!defaultNames.empty()) {
    for (size_t i = defaultNames.size(); i-- > 0;) {
      // Searching after item 0 wraps round to it, so every item is found (without case).
      const int item = m_reportList.FindStringExact(0, defaultNames[i].GetString());
      if (item >= 0) m_reportList.SetSel(item, TRUE);
    }
    return;
  }
  // Positions count from 0; those outside the list are skipped.
  for (size_t i = defaultPositions.size(); i-- > 0;)
    if (defaultPositions[i] >= 0 && defaultPositions[i] < m_reportList.GetCount())
      m_reportList.SetSel(defaultPositions[i], TRUE);
}

void CResults::HideRelaxedChoice() {
  // With neither other choice set, the radio about to vanish may be the chosen one, so keeping the
  // solution takes its place and the exchange shows it.
  if (!keepSolution && !restoreValues) {
    keepSolution = 1;
    solveRelaxed = 0;
    UpdateData(FALSE);
  }
  solveRelaxed = 0;
  const RECT relaxed = ChildRect(*this, kRelaxedRadio);
  const int h = relaxed.bottom - relaxed.top;
  if (CWnd* radio = GetDlgItem(kRelaxedRadio)) radio->ShowWindow(SW_HIDE);
  RECT group = ChildRect(*this, kChoiceGroup);
  // The group keeps its bottom edge and gives up one radio's height at the top; the other radios
  // move down as far and the message grows by the same amount. With h 16, a group top of 100
  // becomes 116.
  group.top += h;
  MoveChild(*this, kChoiceGroup, group);
  for (int id : {kKeepRadio, kRestoreRadio}) {
    RECT radio = ChildRect(*this, id);
    radio.top += h;
    radio.bottom += h;
    MoveChild(*this, id, radio);
  }
  RECT text = ChildRect(*this, kMessage);
  text.bottom += h;
  MoveChild(*this, kMessage, text);
}

void CResults::CentreMessage() {
  CWnd* text = GetDlgItem(kMessage);
  if (!text) return;
  RECT rect = ChildRect(*this, kMessage);
  RECT measured{0, 0, rect.right - rect.left, 0};
  CDC* dc = text->GetDC();
  if (!dc) return;
  CFont* font = text->GetFont();
  // A fresh device context does not carry the control's font, so it is selected for a true
  // measurement and the earlier one put back before the release.
  CFont* previous = font ? dc->SelectObject(font) : nullptr;
  dc->DrawText(message, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (previous) dc->SelectObject(previous);
  text->ReleaseDC(dc);
  const int height = measured.bottom - measured.top;
  // With the group at 100, a text 40 high starts at (100 - 40) / 2 + 4 = 34. One 120 high would
  // start at -6 and is held at the margin of 4.
  const int top = (ChildRect(*this, kChoiceGroup).top - height) / 2 + kMessageTopMargin;
  text->MoveWindow(rect.left, top > kMessageTopMargin ? top : kMessageTopMargin, rect.right - rect.left, height);
}

void CResults::OnOK() {
  if (!UpdateData(TRUE)) return;
  Finish chosen;
  // The relaxed choice is not part of Finish; with that radio chosen keepFinal is 1.
  chosen.keepFinal = restoreValues ? 2 : 1;
  chosen.outline = outlineReports != 0;
  chosenReports.clear();
  const int count = m_reportList.GetSafeHwnd() ? m_reportList.GetSelCount() : 0;
  if (reportsEnabled && m_reportList.IsWindowEnabled() && count > 0) {
    // Hidden before `finish` runs with the reports, and the owner is brought forward so that
    // another program's window does not take the front.
    ShowWindow(SW_HIDE);
    if (CWnd* owner = GetOwner() ? GetOwner() : GetParent()) owner->SetForegroundWindow();
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    std::vector<int> items(static_cast<size_t>(count));
    // GetSelItems answers a negative number on failure, which becomes an empty list.
    items.resize(static_cast<size_t>(std::max(0, m_reportList.GetSelItems(count, items.data()))));
    std::sort(items.begin(), items.end());
    // Reports are numbered from 1 in list order: items 0 and 2 become 1 and 3.
    for (int item : items) chosenReports.push_back(item + 1);
    chosen.reports = chosenReports;
  }
  if (finish) finish(chosen);
  CString text;
  text.Format(L"%s %s:=%s", LoadAddinString(kIdsFinishProcedure).GetString(),
              LoadAddinString(kIdsKeepFinalArgument).GetString(), restoreValues ? L"2" : L"1");
  try {
    // A failure to record is swallowed, since `finish` has already run and the dialog must still
    // close.
    Excel::g_excelApp.RecordMacro(text.GetString());
  } catch (...) {
  }
  CSolverDialog::OnOK();
}

void CResults::OnCancel() {
  if (restore) restore();
  CSolverDialog::OnCancel();
}

void CResults::OnSaveScenario() { RunSaveScenarioOver(*this); }

void CResults::OnHelp() { ::WinHelpW(m_hWnd, kHelpFile, HELP_CONTEXT, kHelpTopic); }

void RunSaveScenarioOver(CDialog& dialog) {
  {
    // The inner scope ends the hiding before the dialog is brought forward and given the focus
    // again.
    CHideWindow hide(&dialog, TRUE);
    CDlgScenario scenario(&dialog);
    scenario.DoModal();
  }
  if (dialog.GetSafeHwnd()) {
    dialog.SetForegroundWindow();
    dialog.SetFocus();
  }
}
