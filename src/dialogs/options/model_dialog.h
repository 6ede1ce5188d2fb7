// CModelDialog: the "Solver Model" dialog. It shows the model's size and structure (the set-up
// counts on opening, the diagnosis of "Check Model"), and holds the model options: the desired
// model type, what the check looks for, which interpreter evaluates the model, which engines the
// main dialog offers, the advanced switches and the start-up settings. The options live in the
// active sheet's hidden names: the dialog reads them back from the names and writes them only
// through the macro interface's SolvModel. Every Solver Parameters dialog owns one, with or
// without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "dialogs/options/engine_dialog.h"
#include "model/model_addin.h"
#include "modelformat/engine_params.h"

class CMainDlg;

// A page of the Solver Model dialog: option fields, and on the Original and Transformed pages the
// seventeen statistics texts (edits 1157 to 1172 and the label 1173).
class CModelPage : public COptionsPage {
 public:
  CModelPage(UINT templateId, COptionsOwner& owner, int page, bool statistics);
  static constexpr int kStatistics = 17;
  CString m_statistics[kStatistics];
  void ClearStatistics();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  bool m_hasStatistics;
};

// Where the model check's results come from: Solve run inside the spreadsheet and its result
// buffers (0 the size record, 1 the diagnosis record), and the two reports of the check.
struct ModelCheckServices {
  std::function<int32_t(int32_t action)> run;
  std::function<const int32_t*(int index)> buffer;
  std::function<void(const CString& modelType, bool convexity)> structureReport;
  std::function<void()> transformationReport;
  // The companion macro workbook, opened (quietly: no message) or closed when the user switches
  // the loading of the macros; false when the spreadsheet refused, which it then said.
  std::function<bool(bool quiet)> openMacroWorkbook;
  std::function<bool()> closeMacroWorkbook;
};
// The services the dialogs use; the defaults run the solve entry and write no report.
ModelCheckServices& GetModelCheckServices();

class CModelDialog : public CSolverDialog, public CModelOptionsPanel, public COptionsOwner {
 public:
  explicit CModelDialog(CMainDlg* owner);
  ~CModelDialog() override;

  // Fields, in order (indices into Values()).
  enum Field {
    kDesiredModel, kCheckFor, kSolveWith, kEngines, kReqSmooth, kFastSetup, kSparse, kActiveOnly,
    kShowExceptions, kSolveTransformed, kShowTransformations, kInteractive, kShowSplash, kLoadMacros, kFieldCount
  };

  // CModelOptionsPanel.
  void LoadFromNames() override;
  void ApplyOptions() override;
  CString GetModelType() override { return m_modelType; }
  bool ResetOptions() override;

  // The model options that differ from the model parameter table's defaults.
  void CollectChangedParams(std::vector<CEngineParam>& list) override;
  // Hands the main dialog's options from model formulas to the visitor (set) or reads them (get).
  void ApplyFormulaOptions(bool set);
  bool VisitParameter(int operation, int32_t* position, const std::wstring& name, double* value);
  CEngineParamCollection* GetParamCollection() override { return &m_params; }

  const std::vector<OptionField>& Fields() const override;
  std::vector<OptionValue>& Values() override { return m_values; }
  CString FieldCaption(int field) override;
  CModelPage& Page(int index);
  int RadioCode(int field) const;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;  // Close
  afx_msg void OnCheckModel();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool ExchangeFromControls();
  void ExchangeToControls();
  // SolvModel with the dialog's options; `check`: the variant Check Model writes.
  int32_t WriteModelOptions(bool check);
  void RecordClose();
  void FillStatistics(CModelPage& page, const int32_t* diagnosis, const int32_t* sizes);
  CString ModelTypeText(const int32_t* diagnosis);
  void Select(int field, int code);

  CMainDlg* m_owner;
  std::vector<OptionValue> m_values;
  CEngineParamCollection m_params;
  CTabSheet m_sheet;
  CModelPage m_original, m_transformed, m_diagnosis, m_options;
  int m_lastPage = 0;
  CString m_modelType;
};

// Makes the Solver Model dialog of a Solver Parameters dialog (the model layer's MakeModelDialog).
std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg& owner);
// Shows it modally (the main dialog's Model command).
void ShowModelDialog(CMainDlg& owner);
