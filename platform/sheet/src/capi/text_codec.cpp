// UTF-8 to wide and back, strict in both directions, over the platform's one codec.
#include "capi/text_codec.h"

#include "win32/text.h"

namespace sheet::capi::detail {

std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
  bool invalid = false;
  std::wstring wide = win32::Utf8ToWide(utf8, &invalid);
  if (invalid) return std::nullopt;
  return wide;
}

std::optional<std::string> WideToUtf8(std::wstring_view wide) {
  bool invalid = false;
  std::string utf8 = win32::WideToUtf8(wide, &invalid);
  if (invalid) return std::nullopt;
  return utf8;
}

}  // namespace sheet::capi::detail
