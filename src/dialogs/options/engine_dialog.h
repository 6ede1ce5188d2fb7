// CEngineDialog: an engine's options dialog, a modal tabbed view over the active sheet's hidden
// option names. It loads the names when shown, records the equivalent macro lines and writes the
// names through the macro interface's option setters on OK, restores the engine's reset defaults
// on request, and answers the parameter visitor by public name. One class serves the five engines:
// each is described by its EngineDialogTable (option_fields.h). The pages are the engine's General
// page, its Integer (or Limits) page and the shared Problem page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogbase/num_edit.h"
#include "dialogbase/solver_dialog.h"
#include "dialogs/options/option_fields.h"
#include "dialogs/options/problem_page.h"
#include "dialogs/tab_sheet.h"
#include "solve/engine_list.h"

// The value of one field as the dialog holds it.
struct OptionValue {
  int32_t check = 0;
  std::array<int32_t, 5> radio{};  // 1 for the selected button
  double number = 0;               // kDouble (as shown)
  int32_t whole = 0;               // kInt
  CString text;                    // the kinds held as text; numbers with "."
};

// What an options page needs of the dialog that holds the values.
class COptionsOwner {
 public:
  virtual ~COptionsOwner() = default;
  virtual const std::vector<OptionField>& Fields() const = 0;
  virtual std::vector<OptionValue>& Values() = 0;
  // The label a user knows a field by: a button's caption, else the text before the edit.
  virtual CString FieldCaption(int field) = 0;
};

// A page of option fields: exchanges the fields of its page number with its controls.
class COptionsPage : public CTabPage {
 public:
  COptionsPage(UINT templateId, COptionsOwner& owner, int page);
  // The field whose exchange failed last (-1: none), for the caller's message.
  int FailedField() const { return m_failedField; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // The General page's Save Model and Load Model buttons.
  afx_msg void OnSaveModel();
  afx_msg void OnLoadModel();
  DECLARE_MESSAGE_MAP()

 private:
  void ExchangeField(CDataExchange* dx, int index);
  COptionsOwner& m_owner;
  int m_page;
  int m_failedField = -1;
  std::vector<std::unique_ptr<CNumEdit>> m_numEdits;
  std::vector<std::unique_ptr<CIntEdit>> m_intEdits;
};

class CEngineDialog : public CSolverDialog, public CEngineOptionsDialog, public COptionsOwner {
 public:
  CEngineDialog(const EngineDialogTable& table, CEngineInfo& engine);
  ~CEngineDialog() override;

  CEngineParamCollection* GetParamCollection() override;
  const EngineDialogTable& Table() const { return m_table; }
  CEngineInfo& Engine() { return m_engine; }

  // CEngineOptionsDialog.
  void ReloadOptions() override { LoadOptions(); }
  void ApplyOptions() override { Apply(); }
  void SetDefaultOptions() override;
  bool GetParamValue(const std::wstring& publicName, double& value) override;
  bool SetParamValue(const std::wstring& publicName, double value) override;

  // Reads every field from the active sheet's hidden names (load defaults for missing names).
  void LoadOptions();
  // Takes the controls (when shown), records the macro lines and writes through the setters.
  // False when a field could not be taken or a setter refused a value: the user has been told
  // which, and the caller keeps the dialog open.
  bool Apply();
  // Operation 0 gets, 1 sets: the road by which an engine's parameters are read and written by
  // their public names (VisitEntries).
  bool VisitParameter(int operation, int32_t* position, const std::wstring& name, double* value);

  // The fields' values (tests and the pages read them).
  const std::vector<OptionField>& Fields() const override { return m_table.fields; }
  std::vector<OptionValue>& Values() override { return m_values; }
  // The code of a radio field: the first selected of the first n-1 buttons, else n.
  int RadioCode(int field) const;
  CString FieldCaption(int field) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool ExchangeFromControls();
  void ExchangeToControls();
  CString RecordText(const RecordLine& line);
  CString ValueText(wchar_t conversion, int field);
  void FillArgument(VARIANT& argument, int field);
  void ReportRefusal(const SetterStep& step, int32_t failure);
  void SelectCode(int field, int code);

  const EngineDialogTable& m_table;
  CEngineInfo& m_engine;
  std::vector<OptionValue> m_values;
  CTabSheet m_sheet;
  COptionsPage m_general;
  COptionsPage m_second;
  CTabProblem m_problem;
};

// The factory the add-in installs in its engine list: the dialog of a kind (null for None).
std::unique_ptr<CEngineOptionsDialog> MakeEngineOptionsDialog(EngineDialogKind kind, CEngineInfo& engine);
