// The body of SolvLoad: a saved model put into the active sheet's hidden names, replacing the
// current model or merged into it. The classic form is read from a range; the function form is
// found by its model name among the model formulas of every worksheet of the active workbook.
// Everything is read and checked first; the current model is cleared (replace) and the loaded one
// written only when the whole read succeeded, so a failed load leaves the model as it was.
#pragma once

#include <ole2.h>

#include <cstdint>

namespace Ambrel::Macro {

// LoadArea, Merge, Format, ModelName. 0 loaded; 1 classic form without LoadArea, or any failure;
// 3 function form without a model name.
int32_t RunSolvLoad(const VARIANT* arguments);

}  // namespace Ambrel::Macro
