// BSTR: length-prefixed wide text. The length (in bytes) sits just before the first character, so
// SysStringLen is O(1), embedded zeros are kept and a terminating zero always follows. A null BSTR
// is the empty text everywhere.
#pragma once

#include "win32/types.h"

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

#define OLESTR(text) L##text

WIN32_API BSTR SysAllocString(const OLECHAR* text);                // null text: null BSTR
WIN32_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // null text: `length` zeros
WIN32_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
WIN32_API INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
WIN32_API INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
WIN32_API void SysFreeString(BSTR bstr);
WIN32_API UINT SysStringLen(BSTR bstr);      // in characters
WIN32_API UINT SysStringByteLen(BSTR bstr);  // in bytes
