// Process and thread identities.
#include <sys/syscall.h>
#include <unistd.h>

#include "win32/api.h"

WIN32_API DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
WIN32_API DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
