// CMapParamNameToExcelName: the public option names of the object model and the macro interface
// (Iterations, MaxTime, ...) mapped to the hidden workbook names that hold their values.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

class CMapParamNameToExcelName {
 public:
  // The one process-wide map, filled on first use.
  static const CMapParamNameToExcelName& Instance();
  // The hidden key for a public name (case and spaces do not matter); null when none.
  const wchar_t* Lookup(std::wstring_view publicName) const;

 private:
  CMapParamNameToExcelName();
  std::unordered_map<std::wstring, const wchar_t*> m_map;
};

// Lower case without spaces: the map's form of a public name.
std::wstring ParamMapKey(std::wstring_view publicName);
