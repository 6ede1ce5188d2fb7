// Macro text: one Excel 4 macro formula evaluated as the spreadsheet's ExecuteExcel4Macro does it,
// in the user's language and list separator, with R1C1 references, inside a macro context.
#pragma once

#include <string_view>

#include "sheet/value.h"

namespace sheet {

class Application;

// The value of the formula as the spreadsheet returns it to the object model: a reference gives
// the value of its cells (an array for several), and a text that cannot be read gives #VALUE!.
// CALL runs its export in the macro context and may re-enter this function.
Value ExecuteExcel4Macro(Application& app, std::wstring_view macroText);

// Makes the macro-sheet functions (CALL, GET.DEF, EVALUATE, DEFINE.NAME, ...) known to the
// application's function registry. ExecuteExcel4Macro does this itself; in worksheet cells these
// functions answer #NAME? outside macro text.
void RegisterMacroSheetFunctions(Application& app);

}  // namespace sheet
