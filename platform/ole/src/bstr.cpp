// BSTR allocation. Layout: [4 bytes padding][uint32 byte length][characters][a zero wchar_t]; the
// BSTR points at the characters, so the length is read in O(1) and embedded zeros are kept.
#include <cstdlib>
#include <cstring>

#include "ole2.h"

namespace {

constexpr size_t kHeader = 8;  // keeps the characters 8-byte aligned

uint32_t& ByteLength(BSTR bstr) { return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - 4); }
void* Block(BSTR bstr) { return reinterpret_cast<char*>(bstr) - kHeader; }

// A new BSTR of `bytes` bytes copied from `data` (zeros when null).
BSTR Allocate(const void* data, size_t bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  char* block = static_cast<char*>(std::malloc(kHeader + bytes + sizeof(wchar_t)));
  if (!block) return nullptr;
  BSTR bstr = reinterpret_cast<BSTR>(block + kHeader);
  ByteLength(bstr) = static_cast<uint32_t>(bytes);
  if (data)
    std::memcpy(block + kHeader, data, bytes);
  else
    std::memset(block + kHeader, 0, bytes);
  std::memset(block + kHeader + bytes, 0, sizeof(wchar_t));
  return bstr;
}

}  // namespace

WIN32_API BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return Allocate(text, std::wcslen(text) * sizeof(OLECHAR));
}

WIN32_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return Allocate(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

WIN32_API BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return Allocate(bytes, length); }

WIN32_API INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr) return FALSE;
  BSTR fresh = SysAllocStringLen(text, length);  // first: `text` may lie inside the old string
  if (!fresh) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}

WIN32_API INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  if (!bstr) return FALSE;
  return SysReAllocStringLen(bstr, text ? text : L"", text ? static_cast<UINT>(std::wcslen(text)) : 0);
}

WIN32_API void SysFreeString(BSTR bstr) {
  if (bstr) std::free(Block(bstr));
}

WIN32_API UINT SysStringLen(BSTR bstr) { return bstr ? ByteLength(bstr) / sizeof(OLECHAR) : 0; }

WIN32_API UINT SysStringByteLen(BSTR bstr) { return bstr ? ByteLength(bstr) : 0; }
