// Ctrl+C as the spreadsheet's break key: the first press during a command is a break (the C API's
// xlAbort condition, and a macro's interrupt, read through polls), a second press ends the program.
#pragma once

namespace xlhost {

// Installs the SIGINT handler for the rest of the program.
void InstallBreakKey();
// True once for each press of the break key not yet taken (the poll the C API asks).
bool TakeBreakKey();
// True once after a press that TakeBreakKey took: the solve it broke pauses, and that pause is
// to be answered Stop.
bool TakeUnansweredBreak();
// The same for the macro runner, which sees each press on its own: a running macro stops with
// "Code execution has been interrupted" as a running solve stops.
bool TakeMacroBreakKey();

}  // namespace xlhost
