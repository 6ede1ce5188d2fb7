// The commands of the Solver Parameters dialog that belong to layers above the model: the Solver
// Model dialog behind "Model", the engine options behind "Options", the solve behind "Solve", and
// the model reset behind "Reset All". The layer that provides one installs its hook here (the
// add-in when it attaches, tests for themselves); the dialog calls what is installed.
#pragma once

#include <cstdint>
#include <functional>

class CMainDlg;

struct CMainDialogCommands {
  // "Model": shows the Solver Model dialog modally over the hidden main dialog. Not installed: the
  // command writes the model, records SolverOK and shows nothing.
  std::function<void(CMainDlg&)> showModelDialog;
  // "Options": the selected engine's options dialog. Not installed: a message box says so.
  std::function<void(CMainDlg&)> showEngineOptions;
  // "Solve": solves the dialog's model. Not installed: a message box says so.
  std::function<void(CMainDlg&)> solve;
  // "Reset All": the macro interface's model reset (SolvReset) on the active sheet; its result code.
  // Not installed: nothing is reset.
  std::function<int32_t()> resetModel;
  // The Save Model and Load Model dialogs an engine's ShowOptions macro asks for; Load answers
  // whether a model was loaded. Not installed: nothing is shown (Load: none loaded).
  std::function<void(CMainDlg&)> showSaveModel;
  std::function<bool(CMainDlg&)> showLoadModel;
};

// The process-wide hooks (empty until installed).
CMainDialogCommands& GetMainDialogCommands();
