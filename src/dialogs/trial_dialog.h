// CTrialSolDlg: the Show Trial Solution dialog (template 127), shown while a solve is paused with
// the trial values on the sheet. It says why the run paused and answers continue (1), stop (0) or
// restart (2). The host's screen updating is on for as long as the object lives.
#pragma once

#include "dialogbase/solver_dialog.h"

class CTrialSolDlg : public CSolverDialog {
 public:
  enum Control : int {
    kContinueButton = 1, kRestartButton = 3, kMessage = 1141, kStopButton = 1142, kHelpButton = 1143,
    kSaveScenarioButton = 1130,
  };
  enum Answer : int { kStop = 0, kContinue = 1, kRestart = 2 };
  static constexpr UINT kTemplateId = 127;
  static constexpr UINT_PTR kEndTimer = 1966;
  static constexpr UINT kEndDelayMs = 100;

  // `reason`: the pause reason (1 to 6); `subproblemTexts`: the engine's feature word has bit 0x80
  // (its integer-search limits read as subproblems and feasible solutions).
  CTrialSolDlg(int reason, bool subproblemTexts);
  ~CTrialSolDlg() override;

  // The message for a pause reason; empty when there is none.
  static CString PauseMessage(int reason, bool subproblemTexts);

  int answer = kStop;
  CString message;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnCancel() override;  // Escape and the close box: the dialog stays
  afx_msg void OnContinue();
  afx_msg void OnStop();
  afx_msg void OnRestart();
  afx_msg void OnSaveScenario();
  afx_msg void OnHelp();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void Answer(int choice);
};
