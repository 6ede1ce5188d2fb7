// The companion macro workbook Ambrel.xla beside the module, closed and reopened at connection,
// and the help actions: a help topic (the dialogs' Help buttons and SolvExternalHelp), the example
// workbook and the two web pages. The web pages are followed through the spreadsheet's
// Workbook.FollowHyperlink, never by starting a program here.
#pragma once

#include "hostbridge/excel_workbook.h"
#include "ole2.h"

inline constexpr const wchar_t* kCompanionWorkbookName = L"Ambrel.xla";

// Whether the companion workbook is open, and which; an everyday "no", not an exception.
bool FindVbaMacroWorkbook(Excel::CExcelWorkbook& book);
bool CloseVbaMacroWorkbook();
bool OpenVbaMacroWorkbook(bool quiet, bool force);
// Opens it from the module's folder, with no setting read and nothing closed first.
bool OpenVbaMacroWorkbookFile(bool quiet);
void ShowHelpTopic(HWND owner, const wchar_t* file, UINT contextId);

// The help actions the model dialogs offer beyond the help topic; they are exported by ordinal
// only (10010 to 10012), for those dialogs and for tests. Failures are message boxes owned by
// `owner` with the caption "Ambrel V7.0".
extern "C" void WINAPI OpenExampleWorkbook(HWND owner);
extern "C" void WINAPI OpenOnlineExamples(HWND owner);
extern "C" void WINAPI OpenOnlineTutorial(HWND owner);

extern "C" int32_t WINAPI SolvExternalHelp(VARIANT helpFile, VARIANT contextId, VARIANT status, VARIANT fourth);
