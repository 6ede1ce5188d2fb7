// Values as xlhost prints them: in the International settings' form (decimal separator, local
// TRUE/FALSE and error texts), arrays as {a,b;c,d} with the local separators.
#pragma once
#include <string>

#include "sheet/workbook.h"

namespace xlhost {

std::wstring ValueText(const sheet::Application& app, const sheet::Value& value);

}  // namespace xlhost
