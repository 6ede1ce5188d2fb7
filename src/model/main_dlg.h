// CMainDlg: the Solver Parameters dialog and, at the same time, the in-memory model. Every road that
// changes a model (the dialog, the macro interface, the object model) makes one, reads the sheet's
// model into it (ReadModelNames, which also merges the model formulas of the Zym style), edits it
// and writes it back (WriteModelNames). Made without a window (macros, the object model), every
// control step is skipped. With a window (template 103) it is the Solver Parameters dialog: its
// opening, window behaviour and small commands are in dialogs/main_dlg_window.cpp, the Add, Change and
// Delete commands in dialogs/main_dlg_commands.cpp.
#pragma once

#include <afx.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogbase/num_edit.h"
#include "dialogbase/ref_edit.h"
#include "dialogbase/solver_dialog.h"
#include "hostbridge/excel_application.h"
#include "model/model_addin.h"
#include "model/var_con_info.h"

class CConstraint;
class CEngineInfo;
class CEntryDialog;

class CMainDlg : public CSolverDialog {
 public:
  // A pending option from a ZymOption or ZymModel formula.
  struct CEngineOption {
    CString name;
    double value = 0;
  };

  // Control ids of the dialog template 103.
  enum Control : int {
    kConstraintsList = 1001, kEngineCombo = 1013, kVariablesButton = 1020, kVariablesEdit = 1031,
    kVariablesList = 1037, kObjectiveEdit = 1008, kGoalMax = 1009, kGoalMin = 1010, kGoalValueOf = 1011,
    kObjectivePicker = 1039, kConstraintsLabel = 1045, kVariablesPicker = 1046, kValueEdit = 1047,
    kFormulaCellEdit = 1188, kFormulaCellPicker = 1189, kSolveButton = 1, kCloseButton = 2, kHelpButton = 1005,
    kModelButton = 1014, kOptionsButton = 1015, kChangeButton = 1017, kResetAllButton = 1018, kDeleteButton = 1019,
    kAddButton = 1021,
  };
  static constexpr UINT kTemplateId = 103;

  // Sets calculation to manual, takes the active sheet and the selection (A1 when nothing is
  // selected), and becomes the add-in's open dialog. Failures of the spreadsheet are swallowed.
  explicit CMainDlg(CWnd* parent = nullptr);
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;
  // Puts back calculation, the open-dialog pointer it replaced, the sheet and the selection.
  virtual ~CMainDlg();

  // Whether the dialog has a window with its controls; false for every hidden model.
  bool HasWindow() const { return GetSafeHwnd() != nullptr; }

  // ----- the model in hidden names -----
  // Reads the worksheet's model (and, in the Zym style, its model formulas). A missing required
  // name (solver_typ, solver_num, solver_lhs<k>, solver_rel<k>, solver_rhs<k> for relations 1 to 3)
  // throws its Excel::CComException and leaves the in-memory model as it was.
  void ReadModelNames(const Excel::CExcelWorksheet& worksheet);
  // Writes the in-memory model into the hidden names of its worksheet (and, in the Zym style, the
  // model formulas into their cells). Everything is checked first; on any failure a message box
  // says why, the names and cells stay as they were and false is returned.
  bool WriteModelNames();
  // The sheet whose names hold the constraints as last written (none after a read or a write of
  // model formulas): a write to it leaves the names of an unchanged constraint as they are.
  Excel::CExcelWorksheet m_namesSheet;

  // ----- model formulas -----
  // Merges the model formulas of the workbook into the model (only when solver_zym is set).
  bool ScanModelFormulas(Excel::CExcelApplication& application, const Excel::CExcelWorksheet& worksheet);
  // One cell found by the scan: true when it held no formula or its formula was merged.
  bool ReadModelFormulaCell(Excel::CExcelRange& cell, const Excel::CExcelWorksheet& modelSheet,
                            Excel::CExcelApplication& application, std::map<std::wstring, CString>& modelNameTable);

  // ----- the engine list box (control 1013) -----
  // Lists the engines that suit the model at `level` (0: all) and selects the model's engine;
  // the number listed.
  int FillEngineCombo(bool rebuild, int level);
  // Passes the pending engine options to the selected engine; true when there were any.
  bool ApplyEngineOptions();
  void OnEngineSelChange();
  // The item index of the engine in the list box; -1 when it is not listed.
  int FindEngineComboIndex(const CEngineInfo* engine) const;
  // The engine of the selected item; null when none is selected.
  CEngineInfo* GetComboEngine() const;
  // The selected item (-1: none), and selecting one (in the list box too when there is a window).
  int GetEngineSelection() const;
  void SelectEngineItem(int index);

  // ----- the dialog's window and small commands -----
  // Records the macro call SolverOK for the model of the add-in's open dialog (nothing while the
  // add-in suppresses recording). A Value Of text that is no number is refused with a message and
  // nothing recorded: false. Failures of the spreadsheet pass to the caller.
  bool RecordSolverOK();
  // Closes the dialog as its OK does: its position remembered, ended with IDOK.
  void CloseAsOk() { CSolverDialog::OnOK(); }
  // The new-model defaults: goal Max, the first engine, the active cell as the objective.
  void SetDefaultModel();
  // The process-wide minimum tracking size: the window size of the first dialog initialised in the
  // process; (-1, -1) until then.
  static SIZE GetMinimumTrackingSize();
  static void ResetMinimumTrackingSize();  // tests

  // ----- members (the model) -----
  LONG savedCalculation = -4105;
  std::list<CEngineOption> engineOptions;
  std::list<CEngineOption> modelOptions;
  CVarConInfoArray constraints;
  CVarConInfoArray variables;
  std::unique_ptr<CModelOptionsPanel> modelDialog;  // the Solver Model dialog; null without its layer
  std::unique_ptr<CResultsPanel> results;           // the Solver Results dialog; null without its layer
  Excel::CExcelWorksheet worksheet;
  Excel::CExcelRange selection;
  bool reopenOptions = false;
  int formulaMode = 0;
  VarConInfo objective;
  std::vector<CString> modelNames;
  CString byChanging;
  CString valueOf;
  int goalMax = 0, goalMin = 1, goalValueOf = 0;
  // The engine list box's items (item data: the engine) and its selection (-1: none); with a
  // window the list box shows them and its selection is the one that counts.
  std::vector<CEngineInfo*> engineItems;
  int engineSelection = -1;
  // The engine a ZymEngine formula of the last scan named; without a window it is what the writer
  // stores as the model's engine.
  CEngineInfo* formulaEngine = nullptr;

  // ----- controls -----
  CListBox variablesList;          // 1037, item data: the VarConInfo
  CButton variablesButton;         // 1020
  CComboBox engineCombo;           // 1013, item data: the CEngineInfo
  CListBox constraintsList;        // 1001, item data: the VarConInfo
  CRefEditButton variablesPicker;  // 1046
  CRefEditButton objectivePicker;  // 1039
  CRefEdit objectiveEdit;          // 1008, active-cell mode
  CRefEdit variablesEdit;          // 1031, areas mode
  CStatic constraintsLabel;        // 1045
  CNumEdit valueEdit;              // 1047
  CRefEdit formulaCellEdit;        // 1188, active-cell mode
  CRefEditButton formulaCellPicker;  // 1189

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnVariables();
  afx_msg void OnSolve();
  afx_msg void OnClose();
  afx_msg void OnAdd();
  afx_msg void OnChange();
  afx_msg void OnDelete();
  afx_msg void OnOptions();
  afx_msg void OnModel();
  afx_msg void OnPickObjective();
  afx_msg void OnPickVariables();
  afx_msg void OnPickFormulaCell();
  afx_msg void OnGoalMaxMin();
  afx_msg void OnGoalValueOf();
  afx_msg void OnHelp();
  afx_msg LRESULT OnSizing(WPARAM edge, LPARAM rect);
  afx_msg void OnSize(UINT type, int width, int height);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  afx_msg void OnResetAll();
  afx_msg LRESULT OnCheckReference(WPARAM edit, LPARAM text);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // The two lists of the window, refilled from the entries.
  void FillEntryLists();
  // Whether the window shows the variable blocks' list (the commands then work on blocks).
  bool ShowsVariableBlocks() const;
  // A pick button's click: the edit picks once with the dialog hidden.
  void PickInto(CRefEdit& edit);

  // The Add, Change and Delete commands (dialogs/main_dlg_commands.cpp). Each begins by taking the
  // controls into the members and writing the model; false when the controls refuse.
  bool BeginListCommand();
  void AddBlocks();
  void ChangeBlock();
  void DeleteBlocks();
  void AddConstraints();
  void ChangeConstraint();
  void DeleteConstraints();
  // A new entry from the sub-dialog, appended, listed and selected.
  VarConInfo* ListNewBlock(const CEntryDialog& dialog);
  void ListNewConstraint(CConstraint& dialog, const CString& line);
  // After an entry: the recording (blocks), the write and the controls refreshed.
  void FinishBlockEntry(const CEntryDialog& dialog);
  void FinishConstraintEntry();
  // In the Zym style a deleted entry's formula cell is emptied; failures are ignored.
  void ClearFormulaCell(const VarConInfo& entry);
  void ShowModelMessage(UINT stringId);
  void ShowExcelFailure(Excel::CComException& failure);
  // Loads an engine's settings when its item is selected (options dialog or macro workbook).
  bool LoadEngineSettings(CEngineInfo& engine);

  CMainDlg* m_replacedDialog = nullptr;  // the open dialog this one replaced
  bool m_siblingHeld = false;
};

// The engine capability filter of the engine list box: whether an engine with capability word
// `capabilities` is listed for the model type text at `level` (1 to 3; 0 lists every engine).
bool EngineSuitsModelType(int32_t capabilities, const CString& modelType, int level);
