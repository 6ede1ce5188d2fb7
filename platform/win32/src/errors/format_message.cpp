// FormatMessageW over the system message table, and the LocalAlloc'd buffers it can hand out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "common/guard.h"
#include "errors/error_texts.h"
#include "text/utf.h"

using namespace win32::detail;

namespace {

// Records each block FormatMessageW allocates, so LocalFree can refuse a pointer that did not come
// from there. The mutex guards the set.
struct LocalBlocks {
  std::mutex mutex;
  std::set<void*> live;
};

// A local static is built on first use, and the language makes that safe when several threads
// arrive together.
LocalBlocks& Blocks() {
  static LocalBlocks blocks;
  return blocks;
}

std::optional<std::wstring> SystemText(DWORD id) {
  auto find = [](DWORD code) -> const wchar_t* {
    for (const auto& e : ErrorTexts())
      if (e.code == code) return e.text;
    return nullptr;
  };
  // The exact code wins; only then is 0x80070005 looked up as 5.
  if (const wchar_t* text = find(id)) return std::wstring(text);
  // An HRESULT made from a Win32 code reads as that code.
  if ((id & 0xFFFF0000u) == 0x80070000u)
    if (const wchar_t* text = find(id & 0xFFFFu)) return std::wstring(text);
  return std::nullopt;
}

// Replaces %1..%99 from an array of wide strings, %% by %, %n by a line break; false on a missing
// argument or an insert without arguments.
bool ExpandInserts(const std::wstring& text, const wchar_t* const* args, std::wstring* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A % at the very end has nothing to introduce and is copied as it is.
    if (text[i] != L'%' || i + 1 >= text.size()) {
      out->push_back(text[i]);
      continue;
    }
    wchar_t next = text[i + 1];
    if (next == L'%' || next == L'n') {
      out->push_back(next == L'%' ? L'%' : L'\n');
      ++i;
      continue;
    }
    if (next < L'1' || next > L'9') {
      out->push_back(text[i]);
      continue;
    }
    int number = next - L'0';
    ++i;
    // Takes at most one more digit: "%12" is insert 12, while "%123" is insert 12 followed by a
    // literal 3.
    if (i + 1 < text.size() && text[i + 1] >= L'0' && text[i + 1] <= L'9') number = number * 10 + (text[++i] - L'0');
    if (!args) return false;
    // Inserts count from 1. The array carries no length, so the caller must supply an entry for
    // every number the text uses.
    const wchar_t* arg = args[number - 1];
    if (!arg) return false;
    *out += arg;
  }
  return true;
}

}  // namespace

// Returns the character count without the terminating zero, or 0 with the last error set.
WIN32_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD /*languageId*/, LPWSTR buffer,
                               DWORD size, void* arguments) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::optional<std::wstring> text;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
      if (!source) return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
      text = std::wstring(static_cast<const wchar_t*>(source));
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
      text = SystemText(messageId);
      if (!text) return Fail<DWORD>(ERROR_MR_MID_NOT_FOUND, 0);
    } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
      return Fail<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND, 0);  // modules carry no message tables here
    } else {
      return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
    }
    std::wstring result;
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
      result = *text;
    } else {
      // Without the array flag the arguments are ignored, and a text with numbered inserts then
      // fails.
      const wchar_t* const* args =
          (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? static_cast<const wchar_t* const*>(arguments) : nullptr;
      if (!ExpandInserts(*text, args, &result)) return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
    }
    if (!buffer) return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
    // In this mode buffer is really the address of an LPWSTR that receives the new block, which
    // the caller releases with LocalFree. The size argument becomes a minimum in characters.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
      size_t count = std::max<size_t>(result.size() + 1, size);
      void* block = std::calloc(count, sizeof(wchar_t));
      if (!block) return Fail<DWORD>(ERROR_NOT_ENOUGH_MEMORY, 0);
      std::memcpy(block, result.c_str(), (result.size() + 1) * sizeof(wchar_t));
      {
        std::lock_guard lock(Blocks().mutex);
        Blocks().live.insert(block);
      }
      *reinterpret_cast<LPWSTR*>(buffer) = static_cast<LPWSTR>(block);
      return static_cast<DWORD>(result.size());
    }
    // The terminating zero needs room too: a text of 5 characters takes a size of 6. Nothing is
    // written when it does not fit.
    if (result.size() + 1 > size) return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(result.size());
  });
}

WIN32_API HGLOBAL LocalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  {
    std::lock_guard lock(Blocks().mutex);
    // Erasing under the lock before freeing means that only one of two calls with the same pointer
    // reaches free. The refused call gets its pointer back, since null means success.
    if (Blocks().live.erase(mem) == 0) return Fail<HGLOBAL>(ERROR_INVALID_HANDLE, mem);
  }
  std::free(mem);
  return nullptr;
}
