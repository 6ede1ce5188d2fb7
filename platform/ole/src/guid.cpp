// GUIDs in their "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text form, both ways.
#include <cwctype>
#include <random>

#include "guard.h"
#include "ole2.h"

namespace {

// Converts GUIDs to and from braced hexadecimal text and generates random ones. Output uses
// uppercase digits, while parsing takes either case but insists on the exact length and
// punctuation. The class and interface parsers share one routine and set their result to GUID_NULL
// before parsing; the class parser also tries text without an opening brace as a ProgID.
constexpr wchar_t kHex[] = L"0123456789ABCDEF";

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when one is not a hex digit.
bool ReadHex(const wchar_t* text, int pos, int digits, uint64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexValue(text[pos + i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31.
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  return true;
}

// Fields are stored as they are read, so after a failure guid may hold the parts that came before
// the bad digit.
bool ParseGuid(const wchar_t* text, GUID& guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (std::char_traits<wchar_t>::length(text) != 38) return false;
  // The length check above is what makes these fixed indexes valid.
  if (text[0] != L'{' || text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-' ||
      text[37] != L'}')
    return false;
  uint64_t v = 0;
  if (!ReadHex(text, 1, 8, v)) return false;
  guid.Data1 = static_cast<uint32_t>(v);
  if (!ReadHex(text, 10, 4, v)) return false;
  guid.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, v)) return false;
  guid.Data3 = static_cast<uint16_t>(v);
  // Start of each byte's two digits; the step from 22 to 25 jumps over the hyphen at 24.
  const int positions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, positions[i], 2, v)) return false;
    guid.Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace

WIN32_API int StringFromGUID2(REFGUID guid, wchar_t* buffer, int bufferChars) {
  // The text takes 38 characters plus the terminator, and a smaller buffer is left untouched.
  if (!buffer || bufferChars < CHARS_IN_GUID) return 0;
  wchar_t* out = buffer;
  auto put = [&out](uint64_t value, int digits) {
    // Writes the highest digit first and keeps leading zeros: 0x1F with four digits becomes
    // "001F".
    for (int i = digits - 1; i >= 0; --i) *out++ = kHex[(value >> (4 * i)) & 0xF];
  };
  *out++ = L'{';
  put(guid.Data1, 8);
  *out++ = L'-';
  put(guid.Data2, 4);
  *out++ = L'-';
  put(guid.Data3, 4);
  *out++ = L'-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  *out++ = L'-';
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  *out++ = L'}';
  *out = 0;
  return CHARS_IN_GUID;
}

WIN32_API HRESULT StringFromCLSID(REFCLSID clsid, wchar_t** text) {
  return ole::Guarded([&]() -> HRESULT {
    if (!text) return E_INVALIDARG;
    *text = static_cast<wchar_t*>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(wchar_t)));
    // On success the buffer belongs to the caller, who frees it with CoTaskMemFree.
    if (!*text) return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *text, CHARS_IN_GUID);
    return S_OK;
  });
}

WIN32_API HRESULT StringFromIID(REFIID iid, wchar_t** text) { return StringFromCLSID(iid, text); }

WIN32_API HRESULT CLSIDFromString(const wchar_t* text, LPCLSID clsid) {
  return ole::Guarded([&]() -> HRESULT {
    if (!text || !clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (text[0] == L'{') return ParseGuid(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
    // Whatever the reason a ProgID lookup fails, the caller sees CO_E_CLASSSTRING.
    return SUCCEEDED(CLSIDFromProgID(text, clsid)) ? S_OK : CO_E_CLASSSTRING;
  });
}

WIN32_API HRESULT IIDFromString(const wchar_t* text, LPIID iid) {
  return ole::Guarded([&]() -> HRESULT {
    if (!text || !iid) return E_INVALIDARG;
    *iid = GUID_NULL;
    return ParseGuid(text, *iid) ? S_OK : CO_E_IIDSTRING;
  });
}

WIN32_API HRESULT CoCreateGuid(GUID* guid) {
  return ole::Guarded([&]() -> HRESULT {
    if (!guid) return E_INVALIDARG;
    // One engine per thread, seeded on first use, so concurrent callers need no lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t high = engine(), low = engine();
    guid->Data1 = static_cast<uint32_t>(high >> 32);
    guid->Data2 = static_cast<uint16_t>(high >> 16);
    // The top four bits are replaced and twelve stay random: 0xABCD becomes 0x4BCD.
    guid->Data3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000);  // version 4
    for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
    // Fixes the top two bits at binary 10, so 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3F) | 0x80);  // variant 1
    return S_OK;
  });
}
