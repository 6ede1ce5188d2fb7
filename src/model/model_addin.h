// What the in-memory model (CMainDlg) needs of the add-in object and of the layers above the model:
// the engine list and the engines' option operations, the open-dialog pointer, the last result
// code and objective value, and the Solver Model and Solver Results dialogs. The add-in installs
// one implementation when it attaches; tests install their own. Without one, the engine list is
// empty and the pointers and codes are kept here.
#pragma once

#include <afx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modelformat/engine_params.h"

class CEngineInfo;
class CMainDlg;

// The Solver Model dialog as the in-memory model uses it (null until the dialog layer provides it).
class CModelOptionsPanel {
 public:
  virtual ~CModelOptionsPanel() = default;
  virtual void LoadFromNames() = 0;   // fields from the active sheet's hidden names
  virtual void ApplyOptions() = 0;    // the model options, written as the macro call SolverModel does
  virtual CString GetModelType() = 0; // the type text of the last model check ("LP Convex", "NLP", ...)
  // Writes the default model options as SolverModel does; false when the panel leaves that to the
  // caller (who then writes the defaults of a newly made panel itself).
  virtual bool ResetOptions() { return false; }
  // The model options whose values differ from the model parameter table's defaults, in table
  // order (a saved model in the function form writes them).
  virtual void CollectChangedParams(std::vector<CEngineParam>& list) { list.clear(); }
};

// The Solver Results dialog object a CMainDlg holds (built with the solve command; null until then).
class CResultsPanel {
 public:
  virtual ~CResultsPanel() = default;
};

class CModelAddin {
 public:
  virtual ~CModelAddin() = default;

  // CMyAddin::GetEngineList, rebuilt first when asked; entries in list order (index 1 first).
  virtual std::vector<CEngineInfo*> GetEngineList(bool rebuild = false) = 0;
  // The number of engines built into the solve core; the entries after them come with their own
  // macro workbook.
  virtual int32_t GetBuiltInEngineCount() { return static_cast<int32_t>(GetEngineList().size()); }
  // CMyAddin::FindEngine: the 0-based position of the engine of that name (trimmed, any case), or -1.
  virtual int FindEngine(const std::wstring& name) = 0;
  // The engine's options dialog: reload from the hidden names, apply, set one parameter.
  virtual void ReloadDialogOptions(CEngineInfo& engine) = 0;
  virtual void ApplyDialogOptions(CEngineInfo& engine) = 0;
  virtual bool SetParamValue(CEngineInfo& engine, const std::wstring& publicName, double value) = 0;
  // The folder of the add-in module (engine macro workbooks lie there).
  virtual CString GetAddinFolder() = 0;

  // The add-in object's fields.
  virtual CMainDlg* GetOpenDialog() = 0;
  virtual void SetOpenDialog(CMainDlg* dialog) = 0;
  virtual void SetLastResult(int32_t code) = 0;
  virtual int32_t GetLastResult() = 0;
  // Whether a solve or a check of the model has stored a last result since the add-in started:
  // before that the last result's 0 stands for no solve at all, not for a solution.
  virtual bool HasLastResult() { return true; }
  virtual void SetObjectiveValue(double value) = 0;
  // The objective cell's value taken by the last check of the model before a solve.
  virtual double GetObjectiveValue() = 0;

  // The dialogs a CMainDlg holds; null when their layer is not there.
  virtual std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg& owner) = 0;
  virtual std::unique_ptr<CResultsPanel> MakeResultsDialog(CMainDlg& owner) = 0;

  // What the Solver Parameters dialog asks of the add-in object; the defaults serve a model
  // without the add-in (tests, hidden models).
  // The suppress-recording flag: while set, the dialog records no macro text.
  virtual bool GetSuppressRecording() { return m_suppressRecording; }
  virtual void SetSuppressRecording(bool suppress) { m_suppressRecording = suppress; }
  // Opens the companion macro workbook unless that has happened since the add-in was loaded.
  virtual void LoadCompanionMacros() {}
  // Forgets the ShowRef macro name a macro call SolverSolve keeps (a solve from the dialog runs none).
  virtual void ClearShowRefMacro() {}
  // Shows a help topic; true when it opened the example workbook instead.
  virtual bool ShowHelpTopic(HWND owner, const wchar_t* file, UINT topic) {
    (void)owner, (void)file, (void)topic;
    return false;
  }

 private:
  bool m_suppressRecording = false;
};

// The installed implementation; never null (a built-in one with no engines until one is installed).
CModelAddin& GetModelAddin();
// Installs `addin` (null: the built-in one) and returns the previous installed one (null when none).
CModelAddin* SetModelAddin(CModelAddin* addin);

// Caption of the model layer's message boxes (string 2001).
CString ModelCaption();
