// The Win32 subset the add-in and the stand-in spreadsheet call: modules, threads and time,
// windows and messages, message boxes, text conversion, resources and the registry.
// One instance per process (libxlwin32.so), shared by the host program and every module it loads.
#pragma once

#include "win32/module.h"
#include "win32/types.h"

// ---- errors --------------------------------------------------------------------------------------
WIN32_API DWORD GetLastError();
WIN32_API void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
// System texts of HRESULTs and Win32 error codes; ALLOCATE_BUFFER hands out a LocalAlloc'd buffer.
// Inserts (%1 ... %99) are replaced only from an ARGUMENT_ARRAY of wide strings; without
// IGNORE_INSERTS and without such an array, a text with inserts fails with ERROR_INVALID_PARAMETER.
WIN32_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                               DWORD size, void* arguments);
WIN32_API HGLOBAL LocalFree(HGLOBAL mem);

// ---- modules -------------------------------------------------------------------------------------
// Paths: every call that takes a path accepts '\' and '/' as separators; paths handed out are native ('/').
WIN32_API HMODULE LoadLibraryW(LPCWSTR fileName);
WIN32_API HMODULE LoadLibraryA(LPCSTR fileName);
WIN32_API BOOL FreeLibrary(HMODULE module);
// `name` is an export name or MAKEINTRESOURCEA(ordinal), looked up in the module's export table.
WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Null: the host program's module (registered by the host with Win32RegisterHostModule).
WIN32_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
WIN32_API HMODULE GetModuleHandleA(LPCSTR moduleName);
WIN32_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
WIN32_API BOOL DisableThreadLibraryCalls(HMODULE module);
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u
// FROM_ADDRESS: `moduleName` is an address inside the module (a function or a variable of it).
WIN32_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

// ---- threads, synchronisation and time -----------------------------------------------------------
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
WIN32_API DWORD TlsAlloc();
WIN32_API BOOL TlsFree(DWORD index);
WIN32_API LPVOID TlsGetValue(DWORD index);
WIN32_API BOOL TlsSetValue(DWORD index, LPVOID value);

struct CRITICAL_SECTION {
  void* impl = nullptr;  // a recursive mutex owned by the stand-in
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
WIN32_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
WIN32_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
WIN32_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
WIN32_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
WIN32_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

WIN32_API LONG InterlockedIncrement(LONG volatile* value);
WIN32_API LONG InterlockedDecrement(LONG volatile* value);

WIN32_API DWORD GetCurrentProcessId();
WIN32_API DWORD GetCurrentThreadId();

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
// All of these read one clock (see win32/testing.h to drive it).
WIN32_API DWORD GetTickCount();
WIN32_API ULONGLONG GetTickCount64();
WIN32_API void Sleep(DWORD milliseconds);
WIN32_API void GetSystemTime(LPSYSTEMTIME time);
WIN32_API void GetLocalTime(LPSYSTEMTIME time);

// ---- windows and messages ------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_TIMER 0x0113
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_EX_TOOLWINDOW 0x00000080u
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
#define USER_TIMER_MINIMUM 0x0000000Au

#define SW_HIDE 0
#define SW_SHOW 5

struct POINT {
  LONG x, y;
};
struct RECT {
  LONG left, top, right, bottom;
};
using LPRECT = RECT*;
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

WIN32_API ATOM RegisterClassW(const WNDCLASSW* wc);
WIN32_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
WIN32_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The creation parameter reaches WM_NCCREATE/WM_CREATE in CREATESTRUCTW::lpCreateParams.
WIN32_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
WIN32_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowW(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowExW(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
WIN32_API BOOL DestroyWindow(HWND hwnd);
WIN32_API BOOL IsWindow(HWND hwnd);
WIN32_API BOOL ShowWindow(HWND hwnd, int cmdShow);
WIN32_API BOOL UpdateWindow(HWND hwnd);
WIN32_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WIN32_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
WIN32_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API void PostQuitMessage(int exitCode);
WIN32_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                      DWORD_PTR* result);
WIN32_API LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                      DWORD_PTR* result);
// Filters: hwnd (null: any window of the thread) and the inclusive message range (0, 0: all).
WIN32_API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// One thread and no outside input: returns 0 on WM_QUIT; when nothing is queued it advances the
// clock to the next due timer, and with no timer either it returns -1 with ERROR_NO_MORE_ITEMS
// (nothing will ever arrive).
WIN32_API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
WIN32_API LRESULT DispatchMessageW(const MSG* msg);
WIN32_API BOOL TranslateMessage(const MSG* msg);
WIN32_API HWND FindWindowA(LPCSTR className, LPCSTR windowName);
WIN32_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
WIN32_API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
WIN32_API BOOL InSendMessage();
WIN32_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// An unknown timer gives ERROR_INVALID_PARAMETER.
WIN32_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- message boxes, cursor, memory, files --------------------------------------------------------
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define MB_CANCELTRYCONTINUE 0x00000006u

// Goes through the message-box hook (win32/testing.h); with no hook set, prints to stderr and
// answers the default button.
WIN32_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
WIN32_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
WIN32_API BOOL MessageBeep(UINT type);

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
WIN32_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
WIN32_API HCURSOR SetCursor(HCURSOR cursor);  // no screen: remembers the cursor only

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
WIN32_API void GlobalMemoryStatus(LPMEMORYSTATUS status);

struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  DWORD nFileSizeHigh, nFileSizeLow;
  DWORD dwReserved0, dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
// The pattern's last component may hold '*' and '?'.
WIN32_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
WIN32_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
WIN32_API BOOL FindClose(HANDLE find);
WIN32_API DWORD GetFileAttributesW(LPCWSTR path);

// ---- text ----------------------------------------------------------------------------------------
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u
// The ANSI code page is UTF-8 (CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all mean UTF-8; others fail with
// ERROR_INVALID_PARAMETER). Wide text is UTF-32: a surrogate code unit is invalid, as is an encoded surrogate
// in UTF-8. Invalid input becomes U+FFFD unless the ERR_INVALID_CHARS flag asks for ERROR_NO_UNICODE_TRANSLATION.
// A count of -1 includes the terminating zero; size 0 asks for the length.
WIN32_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
WIN32_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                                  LPCSTR defaultChar, LPBOOL usedDefault);

// The user's locale as the host sets it (International settings); English by default.
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_SLIST 0x0000000Cu
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_ILANGUAGE 0x00000001u
WIN32_API LCID GetUserDefaultLCID();
WIN32_API LANGID GetUserDefaultLangID();
WIN32_API int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size);

// ---- resources -----------------------------------------------------------------------------------
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
// String resources hold one string each (see win32/module.h). bufferMax 0 stores a read-only pointer
// to the text (not terminated) in *buffer and returns its length.
WIN32_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
WIN32_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
WIN32_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
WIN32_API LPVOID LockResource(HGLOBAL data);
WIN32_API DWORD SizeofResource(HMODULE module, HRSRC resource);
WIN32_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
WIN32_API BOOL DeleteObject(HGDIOBJ object);

// ---- registry ------------------------------------------------------------------------------------
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

struct SECURITY_ATTRIBUTES;
// Values of REG_SZ are wide strings; sizes count bytes, including the terminating zero.
WIN32_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                                  SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
WIN32_API LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
WIN32_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
WIN32_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD size);
WIN32_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size);
WIN32_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR cls,
                                LPDWORD clsSize, FILETIME* lastWrite);
WIN32_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD size);
// Key paths are separated by '\' only ('/' is an ordinary character of a key name, as on the platform).
// Missing keys and values give ERROR_FILE_NOT_FOUND; a handle whose key was deleted gives ERROR_KEY_DELETED.
// RegEnumKeyExW/RegEnumValueW count name sizes in characters (without the zero on output); a name buffer
// that is too small gives ERROR_MORE_DATA. Subkeys enumerate in case-insensitive name order, values in
// the order they were first set.
// Deletes a key without subkeys (as the platform does); RegDeleteTreeW removes a whole subtree
// (with a null subkey: the key's subkeys and values, the key itself stays).
WIN32_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
WIN32_API LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
WIN32_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
WIN32_API LSTATUS RegCloseKey(HKEY key);
WIN32_API LSTATUS RegFlushKey(HKEY key);

// ---- help ----------------------------------------------------------------------------------------
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_FINDER 0x000b
// No help viewer here: records the request (see win32/testing.h) and succeeds.
WIN32_API BOOL WinHelpW(HWND hwnd, LPCWSTR helpFile, UINT command, ULONG_PTR data);
