// CSolverDialog: the base of every dialog of the add-in. It remembers where each dialog template
// was last left (for as long as the add-in is loaded), reads and writes numbers with the host's
// decimal separator, and gives access to the parameter collection a dialog edits.
//
// A dialog object may live without a window (the model layer builds its dialogs so for macros and
// the object model): data exchange then does nothing and nothing here touches a window.
#pragma once

#include <functional>

#include "afxwin.h"

class CEngineParamCollection;

// The window rectangle last stored for a template; (-1, -1, -1, -1) when none is stored yet.
// One entry per template id for the whole process, made by the first dialog of that template.
RECT GetDialogPosition(UINT templateId);
// Forgets every stored position (the add-in unloading; tests).
void ClearDialogPositions();

class CSolverDialog : public CDialog {
 public:
  explicit CSolverDialog(UINT templateId, CWnd* parent = nullptr);

  UINT GetTemplateId() const { return m_templateId; }
  // The parameter collection the dialog edits; the base edits none.
  virtual CEngineParamCollection* GetParamCollection() { return nullptr; }

  // Where the host's decimal separator comes from (the add-in object sets it when its menu item is
  // clicked). Without a source, or when it answers 0, the host's International setting, else ".".
  using DecimalSeparatorSource = std::function<wchar_t()>;
  static void SetDecimalSeparatorSource(DecimalSeparatorSource source);
  static wchar_t HostDecimalSeparator();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  void StorePosition();
  UINT m_templateId;
};
