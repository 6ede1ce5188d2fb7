// The workbooks' own code as the object model serves it: user-defined functions for formulas,
// `Application.Run` of their procedures, and the project objects (Workbook.VBProject, its
// components and code modules) through which programs read the code.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "ole2.h"
#include "om/objects.h"
#include "sheet/module_code.h"
#include "sheet/user_functions.h"

namespace sheet::om {

// The resolver formulas use (sheet/user_functions.h); it lives as long as the Application object.
std::unique_ptr<UserFunctionResolver> MakeUserCodeResolver(ApplicationObject& app);

// Runs a procedure of the workbooks' code by the name `Application.Run` was given; false when no
// procedure has that name. A failure inside the procedure is raised as the run's error.
bool RunUserProcedure(ApplicationObject& app, const std::wstring& name, std::span<const VARIANT> arguments,
                      VARIANT* result);

// Whether programs may reach the workbooks' code: the Trust Center's "Trust access to the VBA
// project object model" (the registry value AccessVBOM = 1 under the version's Excel\Security key).
bool ProjectAccessTrusted(Session& s);
void SetProjectAccessTrusted(Session& s, bool trusted);

// Gives the macro runner a workbook's module; when it brings code, the open workbooks are
// recalculated (their formulas were computed before the code was there).
void AddCodeModule(Session& s, MacroModule module);

// Workbook.VBProject: refused unless access is trusted.
CComPtr<IDispatch> MakeProjectObject(ApplicationObject& app, Workbook& book);

}  // namespace sheet::om
