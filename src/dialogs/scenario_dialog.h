// CDlgScenario: the Save Scenario dialog (template 138). Its OK adds a scenario under the typed name
// holding the current values of the model's variable cells, in the model sheet's Scenarios.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "dialogbase/solver_dialog.h"
#include "hostbridge/excel_application.h"

// The sheet a scenario is saved on and the reference texts of its changing cells, as the layer
// that knows the model gives them (the open Solver Parameters dialog, else the active sheet's
// hidden names). None: no model.
struct ScenarioCells {
  Excel::CExcelWorksheet sheet;
  std::vector<CString> references;
};
using ScenarioCellsSource = std::function<std::optional<ScenarioCells>()>;
// Installs the source (empty: none) and returns the one it replaces.
ScenarioCellsSource SetScenarioCellsSource(ScenarioCellsSource source);

class CDlgScenario : public CSolverDialog {
 public:
  enum Control : int { kNameEdit = 1184, kHelpButton = 3 };
  static constexpr UINT kTemplateId = 138;
  static constexpr long kMaxChangingCells = 32;

  explicit CDlgScenario(CWnd* parent = nullptr);

  CString name;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowError(const CString& text);
};
