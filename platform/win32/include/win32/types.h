// Fundamental types, handles and constants of the Win32 subset.
// Fixed-width where the platform publishes a width (never `long`); pointer-sized where it is a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
// The macro supplies the return type as well as the linkage, so a declaration adds only a name and
// parameters. It sets no symbol visibility, unlike WIN32_API.
#define STDAPI extern "C" HRESULT
#define STDMETHODCALLTYPE
// C linkage keeps the exported name unmangled, so it can be looked up by its plain name. The
// attribute keeps the symbol exported even in a build that hides symbols by default.
#define WIN32_API extern "C" __attribute__((visibility("default")))

using BOOL = int32_t;
using BOOLEAN = uint8_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT32 = int32_t;
using UINT32 = uint32_t;
using INT64 = int64_t;
using UINT64 = uint64_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using LCID = uint32_t;
using LANGID = uint16_t;
using ATOM = uint16_t;
using CHAR = char;
using WCHAR = wchar_t;
using TCHAR = wchar_t;
using FLOAT = float;
using DOUBLE = double;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPTSTR = wchar_t*;
using LPCTSTR = const wchar_t*;
using PCSTR = const char*;
using PCWSTR = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Gives each handle its own dummy struct, so passing an HKEY where an HWND is expected does not
// compile. The struct is only there for its type: the handle table hands out tagged numbers cast
// to these pointers, so a handle must not be dereferenced. The macro leaves the last semicolon to
// its user.
#define DECLARE_WIN32_HANDLE(name) \
  struct name##__ {                \
    int unused;                    \
  };                               \
  using name = name##__*

DECLARE_WIN32_HANDLE(HWND);
DECLARE_WIN32_HANDLE(HINSTANCE);
DECLARE_WIN32_HANDLE(HKEY);
DECLARE_WIN32_HANDLE(HRSRC);
DECLARE_WIN32_HANDLE(HBITMAP);
DECLARE_WIN32_HANDLE(HICON);
DECLARE_WIN32_HANDLE(HCURSOR);
DECLARE_WIN32_HANDLE(HMENU);
DECLARE_WIN32_HANDLE(HBRUSH);
DECLARE_WIN32_HANDLE(HDC);
DECLARE_WIN32_HANDLE(HFONT);
// This is a separate struct pointer too, so an HBITMAP, HBRUSH or HFONT needs an explicit cast to
// be passed as an HGDIOBJ.
DECLARE_WIN32_HANDLE(HGDIOBJ);
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HGLOBAL = HANDLE;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// All bits set, hence not null: a failure reported with this value slips through a plain null
// test.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

// The generic function pointer that GetProcAddress returns. `void (*)()` is the one function type that
// converts to any other without -Wcast-function-type warnings, so callers cast it straight to the
// export's real type.
using FARPROC = void (*)();
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Each argument is cut to a byte first, so MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// Cutting the low part to a WORD stops a negative value from spilling into the high half:
// MAKELONG(-1, 2) is 0x0002FFFF. The shift is done unsigned, so a high part of 0x8000 or more does
// not overflow a signed int.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 even of a 64-bit argument. The mask drops whatever lies above, including the
// copies of the sign bit in a negative LPARAM.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))

// An integer resource or export name travels in the pointer's low word, as on the real platform.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// The WORD cast drops higher bits, so 0x10001 becomes 1. The result is a number in pointer form
// and must not be read as a string.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
// True when nothing is set above the low 16 bits, so a null pointer passes too. Test this before
// treating a name as text.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// HRESULT helpers and the published values the stand-ins and the add-in use.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// The top bit is the sign of the 32-bit value, so every failure is negative. S_FALSE is positive
// and counts as success.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// MAKE_HRESULT(1, 7, 5) gives 0x80070005, which is E_ACCESSDENIED. The code is not masked, so it
// must fit in 16 bits or it alters the facility.
#define MAKE_HRESULT(sev, fac, code) \
  static_cast<HRESULT>((static_cast<uint32_t>(sev) << 31) | (static_cast<uint32_t>(fac) << 16) | static_cast<uint32_t>(code))
// Zero stays S_OK and a negative value is taken to be an HRESULT already, so converting twice
// changes nothing. ERROR_FILE_NOT_FOUND (2) becomes 0x80070002. The argument is evaluated twice,
// so it must have no side effects.
#define HRESULT_FROM_WIN32(x) \
  (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) : static_cast<HRESULT>((static_cast<uint32_t>(x) & 0x0000FFFF) | (7u << 16) | 0x80000000u))
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// The mask also removes the sign bits that shifting a negative HRESULT brings in: 0x80070005 gives
// 7.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define FACILITY_WIN32 7
#define FACILITY_ITF 4
#define FACILITY_DISPATCH 2
#define SEVERITY_ERROR 1

constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED, so a caller that must tell it from S_OK has to compare the value itself.
constexpr HRESULT S_FALSE = 1;
// The literal is too large for int32_t; the cast turns it into the negative number that FAILED
// looks for.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// From here on the high word is 0x8007 and the low word a Win32 code, so this equals
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED).
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
// The low word is 14, ERROR_OUTOFMEMORY, and not the 8 of ERROR_NOT_ENOUGH_MEMORY that Guarded
// sets for a failed allocation.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Win32 error codes (GetLastError, registry results).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG NO_ERROR = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr LONG ERROR_TIMEOUT = 1460;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
constexpr LONG ERROR_MR_MID_NOT_FOUND = 317;
constexpr LONG ERROR_INVALID_FLAGS = 1004;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr LONG ERROR_DLL_INIT_FAILED = 1114;
constexpr LONG ERROR_INTERNAL_ERROR = 1359;
constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr LONG ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr LONG ERROR_INVALID_INDEX = 1413;
constexpr LONG ERROR_RESOURCE_LANG_NOT_FOUND = 1815;
