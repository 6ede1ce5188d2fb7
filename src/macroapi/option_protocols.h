// The bodies of the option exports: one setter and one getter protocol over the family tables,
// and the general options of SolvOptions. The exports (macro_exports.cpp) only gather their
// VARIANT arguments and call these.
#pragma once

#include <ole2.h>

#include <cstdint>

#include "macroapi/option_tables.h"

namespace Ambrel::Macro {

int32_t RunOptionSetter(const OptionFamily& family, const VARIANT* arguments);
VARIANT RunOptionGetter(const OptionFamily& family, const VARIANT& itemNumber, const VARIANT& sheetName);
// SolvOptions: 19 arguments.
int32_t RunGeneralOptions(const VARIANT* arguments);

}  // namespace Ambrel::Macro
