// RunInExcel: every caller of the add-in reaches Solve this way, as a CALL of the add-in's export
// that the spreadsheet evaluates in its macro context, so that Solve may use the C API.
#pragma once

#include <cstdint>

namespace Ambrel {

// The result code of Solve for the action. Throws the host's COM exception when the macro cannot
// be run or its value is not a number; screen updating and calculation are back by then.
int32_t RunInExcel(int32_t action);

}  // namespace Ambrel
