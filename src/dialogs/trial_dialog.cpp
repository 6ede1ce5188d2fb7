// The Show Trial Solution dialog (see trial_dialog.h).
#include "dialogs/trial_dialog.h"

#include "dialogs/results_dialog.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"

namespace {

// Tells the user why a solve paused and turns the button pressed into the modal result. A button
// does not end the dialog directly: Answer hides it, stores the choice and starts a timer, and
// OnTimer ends the modal loop with that choice. Construction turns the host's screen updating on
// and destruction turns it off, so the object should live no longer than the pause.
constexpr UINT kIdsPauseBase = 1499;  // + reason
constexpr int kUserInterrupt = 6;     // shows the pause text of reason 1
constexpr UINT kHelpTopic = 557;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";

// Swallows every failure because the destructor calls it, and an exception leaving a destructor
// would end the process.
void PutScreenUpdating(bool on) {
  try {
    Excel::g_excelApp.PutScreenUpdating(on ? TRUE : FALSE);
  } catch (...) {
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTrialSolDlg, CSolverDialog)
  ON_BN_CLICKED(CTrialSolDlg::kContinueButton, &CTrialSolDlg::OnContinue)
  ON_BN_CLICKED(CTrialSolDlg::kStopButton, &CTrialSolDlg::OnStop)
  ON_BN_CLICKED(CTrialSolDlg::kRestartButton, &CTrialSolDlg::OnRestart)
  ON_BN_CLICKED(CTrialSolDlg::kSaveScenarioButton, &CTrialSolDlg::OnSaveScenario)
  ON_BN_CLICKED(CTrialSolDlg::kHelpButton, &CTrialSolDlg::OnHelp)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CString CTrialSolDlg::PauseMessage(int reason, bool subproblemTexts) {
  if (reason == kUserInterrupt) reason = 1;
  if (reason < 1 || reason > 5) return CString();
  // Reasons 4 and 5 have a second pair of texts two ids further on: reason 4 loads 1503 normally
  // and 1505 with subproblem texts.
  if (subproblemTexts && reason > 3) reason += 2;
  return LoadAddinString(kIdsPauseBase + static_cast<UINT>(reason));
}

CTrialSolDlg::CTrialSolDlg(int reason, bool subproblemTexts)
    : CSolverDialog(kTemplateId, nullptr), message(PauseMessage(reason, subproblemTexts)) {
  PutScreenUpdating(true);
}

CTrialSolDlg::~CTrialSolDlg() { PutScreenUpdating(false); }

void CTrialSolDlg::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Text(dx, kMessage, message);
}

void CTrialSolDlg::OnCancel() {}

void CTrialSolDlg::Answer(int choice) {
  ShowWindow(SW_HIDE);
  if (CWnd* owner = GetOwner() ? GetOwner() : GetParent()) owner->SetForegroundWindow();
  answer = choice;
  // The dialog is hidden but still modal until the timer fires, so the answer must be stored by
  // then.
  SetTimer(kEndTimer, kEndDelayMs);
}

void CTrialSolDlg::OnContinue() { Answer(kContinue); }
void CTrialSolDlg::OnStop() { Answer(kStop); }
void CTrialSolDlg::OnRestart() { Answer(kRestart); }

void CTrialSolDlg::OnTimer(UINT_PTR) {
  // A window timer repeats until it is killed, so it is stopped before the dialog closes.
  KillTimer(kEndTimer);
  CSolverDialog::OnOK();
  // Comes after the base OnOK so that the stored answer is the result DoModal returns.
  EndDialog(answer);
}

void CTrialSolDlg::OnSaveScenario() { RunSaveScenarioOver(*this); }

void CTrialSolDlg::OnHelp() { ::WinHelpW(m_hWnd, kHelpFile, HELP_CONTEXT, kHelpTopic); }
