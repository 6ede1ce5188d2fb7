// CDlgLoad: the Load Model dialog (template 136). It loads a model into the sheet the Solver
// Parameters dialog edits: from a saved-model range, from the model functions of a model listed by
// name (both through SolvLoad, recorded as the equivalent SolverLoad call), or by importing a What's
// Best model of the workbook. When the current model is not empty, CDlgMergeReplace (template 137)
// asks first whether the loaded model replaces it or is merged into it.
#pragma once

#include "dialogbase/ref_edit.h"
#include "dialogbase/solver_dialog.h"

class CDlgMergeReplace : public CSolverDialog {
 public:
  enum Answer : int { kMerge = 1, kCancel = 2, kReplace = 4 };
  enum Control : int { kReplaceButton = 4, kMergeButton = 1, kHelpButton = 3 };
  static constexpr UINT kTemplateId = 137;

  explicit CDlgMergeReplace(CWnd* parent = nullptr);

 protected:
  afx_msg void OnReplace();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

class CDlgLoad : public CSolverDialog {
 public:
  enum Control : int {
    kAreaEdit = 1180, kRangeButton = 1181, kModelsCombo = 1190, kModelsLabel = 1193, kAreaLabel = 1194,
    kHelpButton = 3,
  };
  // Item data of the models combo's entries.
  enum Source : int { kRange = 0, kNamedModel = 1, kWhatsBest = 2 };
  static constexpr UINT kTemplateId = 136;

  explicit CDlgLoad(CWnd* parent = nullptr);

  CString areaText;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnRangeButton();
  afx_msg void OnHelp();
  afx_msg void OnModelsSelEndOk();
  afx_msg LRESULT OnCheckReference(WPARAM edit, LPARAM text);
  DECLARE_MESSAGE_MAP()

 private:
  void ListModels();
  void UpdateLayout();
  int SelectedSource() const;

  int m_comboLeft = 0;
  int m_comboTop = 0;
  CRefEditButton m_rangeButton;
  CRefEdit m_areaEdit;
  CComboBox m_modelsCombo;
};
