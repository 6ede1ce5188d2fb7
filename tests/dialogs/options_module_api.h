// The exports of options_test_module: the engine options dialogs of a module built like the add-in
// (solve entry, option setters, names updater, resources), with the built-in engines and two
// engine-list entries registered for the test ("Ospreel.DLL", "Culvane.DLL").
#pragma once

#include <ole2.h>

#include <cstdint>
#include <string>

class CEngineOptionsDialog;
class CModelOptionsPanel;

namespace optdlg {

using AttachProc = int32_t (*)(IDispatch* application);  // the number of engines listed
using DetachProc = void (*)();
using DialogProc = CEngineOptionsDialog* (*)(const wchar_t* file);
using ShowProc = int32_t (*)(const wchar_t* file);        // DoModal's answer
using SuppressProc = void (*)(int32_t on);                // the macro-recording suppression flag
using VisitProc = int32_t (*)(const wchar_t* file, int32_t operation, int32_t* position, const wchar_t* name,
                              double* value);
// The text of a field's member (kinds held as text) or its number; -1 when there is no such field.
using MemberProc = int32_t (*)(const wchar_t* file, int32_t field, wchar_t* out, int32_t size);

// The Solver Model dialog of a windowless Solver Parameters dialog over the active sheet.
using ModelPanelProc = CModelOptionsPanel* (*)();
using ModelShowProc = int32_t (*)();
using SetCheckProc = void (*)(int32_t result, const int32_t* diagnosis, const int32_t* sizes);
// 0: the changed options "name=value;"; 1: the reports written; 2: the model type; 3: Use ZYM Functions.
using ModelTextProc = int32_t (*)(int32_t what, wchar_t* out, int32_t size);
using ModelVisitProc = int32_t (*)(int32_t operation, const wchar_t* name, double* value);
// What an engine receives for an option: kind 0 limit, 1 double, 2 feature bits, 3 integer item.
using EngineReceivesProc = int32_t (*)(int32_t kind, int32_t code, double* value);
// A field of a dialog's table: hidden name, OptionKind, EmptyText and shown scale; -1: no such field.
using FieldInfoProc = int32_t (*)(const wchar_t* file, int32_t field, wchar_t* key, int32_t size, int32_t* kind,
                                 int32_t* empty, double* scale);
using ModelFormulaOptionProc = void (*)(const wchar_t* name, double value);

}  // namespace optdlg
