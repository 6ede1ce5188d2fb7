// The per-language texts that formula text needs (function names, booleans, error texts), taken
// from the locale tables when they are built into the library, English otherwise.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/value.h"

namespace sheet {

// The local spelling of an English function name (the English name when the language has none).
std::wstring LocalFunctionFromEnglish(uint16_t language, std::wstring_view english);
// The English name of a local function name (the text itself when unknown).
std::wstring EnglishFunctionFromLocal(uint16_t language, std::wstring_view local);
std::wstring_view LocalBooleanName(uint16_t language, bool value);
std::wstring_view LocalErrorName(uint16_t language, ErrorCode code);
// R1C1 letters of a language.
wchar_t LocalRowLetter(uint16_t language);
wchar_t LocalColumnLetter(uint16_t language);

}  // namespace sheet
