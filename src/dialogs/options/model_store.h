// What the Save Model and Load Model dialogs share: the macro interface's save and load they call
// (SolvSave and SolvLoad once installed; tests may put their own), the counts of the model they work
// on, the running of both dialogs from an engine options dialog's General page and from the
// Solver Parameters dialog's options round, and small layout steps.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdint>
#include <functional>

#include "afxwin.h"

class CMainDlg;

struct ModelStoreCalls {
  // SolvSave(SaveArea, Format, ModelName) and SolvLoad(LoadArea, Merge, Format, ModelName): 0 done.
  std::function<int32_t(VARIANT area, VARIANT format, VARIANT modelName)> save;
  std::function<int32_t(VARIANT area, VARIANT merge, VARIANT format, VARIANT modelName)> load;
};
// The process-wide calls (empty: every save or load fails).
ModelStoreCalls& GetModelStoreCalls();

// String ids the two dialogs use.
inline constexpr UINT kIdsStoreCaption = 2001;        // "Ambrel V7.0"
inline constexpr UINT kIdsCannotLoad = 2010;          // "Cannot load model from this area."
inline constexpr UINT kIdsCannotSave = 2011;          // "Cannot save model in this area."
inline constexpr UINT kIdsAreaTooSmall = 2025;        // "Reference not large enough to hold model."
inline constexpr UINT kIdsSelectRange = 2035;         // "Select a range"
inline constexpr UINT kIdsLoadProcedure = 143;        // "SolverLoad"
inline constexpr UINT kIdsLoadAreaArgument = 144;     // "LoadArea"
inline constexpr UINT kIdsMergeArgument = 145;        // "Merge"
inline constexpr UINT kIdsFormatArgument = 146;       // "Format"
inline constexpr UINT kIdsModelNameArgument = 147;    // "ModelName"
inline constexpr UINT kIdsSaveProcedure = 148;        // "SolverSave"
inline constexpr UINT kIdsSaveAreaArgument = 149;     // "SaveArea"

// The cells a save of the open model (none: an empty one) needs in the form of `format` (1 classic).
long NeededSaveCells(CMainDlg* model, int format);

// The area text the dialogs propose: the reference as the user sees it, relative to the active sheet.
CString DisplayReference(const CString& externalLocalAddress);

// The modal dialogs from an engine options dialog's General page (`page`), hidden meanwhile.
// Save: the options are applied first; nothing is shown when they are refused. Load: a model
// loaded closes the options dialog with IDOK, its options not applied, and asks the Solver
// Parameters dialog to show the options again for the model now loaded.
void RunSaveModelFromPage(CWnd* page, CDialog& optionsDialog, const std::function<bool()>& applyOptions);
void RunLoadModelFromPage(CWnd* page, CDialog& optionsDialog);

// Installs the macro interface's SolvSave and SolvLoad as the calls, and the Solver Parameters
// dialog's save and load hooks (an engine's options macro asking for them).
void InstallModelStoreDialogs();
// Takes the hooks and the calls away again.
void RemoveModelStoreDialogs();

// A child control's rectangle in its dialog's client coordinates, and moving it there.
RECT ChildClientRect(CWnd& dialog, int id);
void MoveChildTo(CWnd& dialog, int id, const RECT& rect);
void ShowChild(CWnd& dialog, int id, bool show);
