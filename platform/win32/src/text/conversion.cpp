// MultiByteToWideChar / WideCharToMultiByte: the ANSI code page is UTF-8, wide text is UTF-32.
#include <cstring>
#include <cwchar>

#include "common/guard.h"
#include "text/utf.h"

using namespace win32::detail;

namespace {

bool IsUtf8CodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Copies `text` to the caller's buffer by the platform's rules: size 0 asks for the length, a buffer
// that is too small fails (nothing partial is promised).
template <class C>
int Deliver(const std::basic_string<C>& text, C* dst, int dstLen) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER, 0);
  int needed = static_cast<int>(text.size());
  if (dstLen == 0) return needed;
  if (needed > dstLen) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  std::copy(text.begin(), text.end(), dst);
  return needed;
}

}  // namespace

WIN32_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  return Guarded(0, [&]() -> int {
    if (!IsUtf8CodePage(codePage)) return Fail(ERROR_INVALID_PARAMETER, 0);
    if ((flags & ~(MB_ERR_INVALID_CHARS | 0x1u /* MB_PRECOMPOSED */)) != 0) return Fail(ERROR_INVALID_FLAGS, 0);
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!dst && dstLen != 0))
      return Fail(ERROR_INVALID_PARAMETER, 0);
    size_t length = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    bool invalid = false;
    std::wstring wide = Utf8ToWide(std::string_view(src, length), &invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    return Deliver(wide, dst, dstLen);
  });
}

WIN32_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                                  LPCSTR defaultChar, LPBOOL usedDefault) {
  return Guarded(0, [&]() -> int {
    if (!IsUtf8CodePage(codePage)) return Fail(ERROR_INVALID_PARAMETER, 0);
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS, 0);
    // UTF-8 represents every character: a default character makes no sense, as on the platform.
    if (defaultChar || usedDefault) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!dst && dstLen != 0))
      return Fail(ERROR_INVALID_PARAMETER, 0);
    size_t length = srcLen == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLen);
    bool invalid = false;
    std::string narrow = WideToUtf8(std::wstring_view(src, length), &invalid);
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    return Deliver(narrow, dst, dstLen);
  });
}
