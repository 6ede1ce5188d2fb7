// UTF-8 and wide text (one wchar_t per code point) for the C API's two record forms. Both
// directions refuse malformed input instead of guessing: a byte text that is not UTF-8 or a wide
// text holding a surrogate or a value beyond U+10FFFF has no faithful counterpart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sheet::capi::detail {

std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
std::optional<std::string> WideToUtf8(std::wstring_view wide);

}  // namespace sheet::capi::detail
