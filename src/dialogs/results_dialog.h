// CResults: the Solver Results dialog (template 126). It shows the result message of a solve and
// lets the user keep the solution or restore the values from before it, choose reports, outline
// them, save a scenario, or ask for a solve without the integer constraints. The layer that shows
// it fills the members, the finish and restore actions, then runs it modally and reads the members.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dialogbase/solver_dialog.h"

class CResults : public CSolverDialog {
 public:
  enum Control : int {
    kKeepRadio = 1001, kRestoreRadio = 1002, kRelaxedRadio = 1003, kReportList = 1044, kReturnCheck = 1128,
    kOutlineCheck = 1129, kSaveScenarioButton = 1130, kHelpButton = 1144, kMessage = 1154, kChoiceGroup = 1156,
  };
  static constexpr UINT kTemplateId = 126;

  // What OK hands to the finish: the keep-final value (1 keep, 2 restore), the chosen reports'
  // 1-based positions (empty when none or the list is disabled) and the outline flag.
  struct Finish {
    int32_t keepFinal = 1;
    std::vector<int32_t> reports;
    bool outline = false;
  };

  explicit CResults(CWnd* parent = nullptr);

  // Sets the message; shown at once when the window exists.
  void UpdateResultText(const CString& text);

  // ----- members (exchanged with the controls) -----
  int keepSolution = 1;
  int restoreValues = 0;
  int solveRelaxed = 0;
  int returnToParameters = 0;
  int outlineReports = 0;
  CString message;
  bool offerRelaxed = false;
  bool reportsEnabled = true;               // false: solver_rep is 1 on the active sheet
  std::vector<CString> reportNames;
  std::vector<int> defaultPositions;        // 0-based
  std::vector<CString> defaultNames;        // used instead of the positions when not empty
  std::vector<int32_t> chosenReports;       // after OK: what the finish was given

  // OK: the finish (SolvFinish in the add-in); none: nothing is finished here. Cancel: gives the
  // variable cells back their values from before the solve; none: nothing.
  std::function<void(const Finish&)> finish;
  std::function<void()> restore;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSaveScenario();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectDefaultReports();
  void HideRelaxedChoice();
  void CentreMessage();

  CListBox m_reportList;
};

// The Save Scenario command of the Solver Results and Show Trial Solution dialogs: the dialog
// hidden while the Save Scenario dialog runs over it, then shown again with the focus.
void RunSaveScenarioOver(CDialog& dialog);
