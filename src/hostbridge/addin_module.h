// The add-in's own module: its handle (for its resources), its file (for the CALL texts that have
// the spreadsheet call back into it) and its folder.
#pragma once

#include <afx.h>
#include <windows.h>

namespace Ambrel {

// The module this code was linked into, unless SetAddinModule named another one.
HMODULE GetAddinModule();
// For a program that links the add-in's libraries but keeps their resources in a loaded module.
void SetAddinModule(HMODULE module);
CString GetAddinModulePath();  // at most MAX_PATH characters

}  // namespace Ambrel

// The folder of the add-in's module file (cut before its last separator).
CString GetAddinDirectory();
// A string of the add-in's string table ("" when it has none of that number).
CString LoadAddinString(UINT id);
