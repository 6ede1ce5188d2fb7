// Process and thread identities.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "win32/api.h"

namespace {

// The calling thread's id, asked of the kernel once per thread: message queues, timers and window
// ownership look it up on every call. Zero means "not asked yet" (no thread has id 0).
thread_local DWORD t_threadId = 0;

// A forked child's only thread has an id of its own, not the forking thread's.
void ForgetThreadIdInChild() {
  t_threadId = 0;
}
[[maybe_unused]] const int g_atForkRegistered = pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);

}  // namespace

WIN32_API DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
WIN32_API DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}
