// The calling thread's last-error code.
#include "win32/api.h"

namespace {
thread_local DWORD lastError = 0;
}

WIN32_API DWORD GetLastError() { return lastError; }
WIN32_API void SetLastError(DWORD code) { lastError = code; }
