// CDlgSave: the Save Model dialog (template 135). It proposes a column of cells below the
// selection for the model of the sheet the Solver Parameters dialog edits, saves it there in the
// classic form or as model functions (SolvSave) and records the equivalent SolverSave call.
#pragma once

#include "dialogbase/ref_edit.h"
#include "dialogbase/solver_dialog.h"

class CDlgSave : public CSolverDialog {
 public:
  enum Control : int {
    kFormatCombo = 1179, kAreaEdit = 1180, kRangeButton = 1181, kModelNameLabel = 1191, kModelNameEdit = 1192,
    kHelpButton = 3,
  };
  enum Format : int { kClassic = 0, kFunctions = 1 };  // combo positions; the save's Format is position + 1
  static constexpr UINT kTemplateId = 135;
  static constexpr UINT_PTR kFocusTimer = 1966;

  explicit CDlgSave(CWnd* parent = nullptr);

  CString areaText;
  CString modelName;

  // The combo's position (kClassic without a window).
  int GetFormat() const;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnRangeButton();
  afx_msg void OnHelp();
  afx_msg void OnFormatSelEndOk();
  afx_msg LRESULT OnCheckReference(WPARAM edit, LPARAM text);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateLayout();

  CRefEditButton m_rangeButton;
  CRefEdit m_areaEdit;
  CComboBox m_formatCombo;
};
