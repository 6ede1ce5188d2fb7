// The bodies of the model query exports: SolvGet and SolvOKGet (the model definition read back),
// SolvModelGet (the last model diagnosis and the model options) and SolvSizeGet (the problem
// sizes of a set-up next to the selected engine's limits).
#pragma once

#include <ole2.h>

#include <cstdint>

namespace Ambrel::Macro {

VARIANT RunSolvGet(const VARIANT& itemNumber, const VARIANT& sheetName);
VARIANT RunSolvOKGet(const VARIANT& itemNumber, const VARIANT& sheetName);
VARIANT RunSolvModelGet(const VARIANT& itemNumber, const VARIANT& sheetName);
VARIANT RunSolvSizeGet(const VARIANT& itemNumber, const VARIANT& sheetName);

// The model-type text of a diagnosis record (words 15 and 17); `conic`: the model has cone
// constraints. `button`, when given, receives the Solver Model dialog's Desired Model button of
// that type (0 Linear ... 4 Nonsmooth), the one the dialog shows in bold.
const wchar_t* ModelTypeText(const int32_t* diagnosis, bool conic, int* button = nullptr);

}  // namespace Ambrel::Macro
