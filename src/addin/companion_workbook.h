// The companion macro workbook Ambrel.xla beside the module, closed and reopened at connection,
// and the help actions (SolvExternalHelp).
#pragma once

#include "ole2.h"

inline constexpr const wchar_t* kCompanionWorkbookName = L"Ambrel.xla";

bool CloseVbaMacroWorkbook();
bool OpenVbaMacroWorkbook(bool quiet, bool force);
void ShowHelpTopic(HWND owner, const wchar_t* file, UINT contextId);

extern "C" int32_t WINAPI SolvExternalHelp(VARIANT helpFile, VARIANT contextId, VARIANT status, VARIANT fourth);
