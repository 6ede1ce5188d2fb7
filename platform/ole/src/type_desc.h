// Internal helpers over the static type descriptions: parameter names and member lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ole2.h"

namespace ole {

struct ParamName {
  std::wstring name;
  bool optional;
};
// "Index,Value?" -> {"Index", false}, {"Value", true}.
std::vector<ParamName> ParamNames(const OleMemberDesc& member);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace ole
