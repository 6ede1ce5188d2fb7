// SetTimer/KillTimer on the one clock. A due timer produces WM_TIMER when its thread next looks at
// its queue (GetMessage, PeekMessage, PumpIdle); the next period starts when that message is taken.
#include <algorithm>

#include "common/guard.h"
#include "time/clock.h"
#include "user/user_state.h"

using namespace win32::detail;

namespace {
uint64_t timerOrder = 0;

UINT ClampElapse(UINT elapse) {
  if (elapse < USER_TIMER_MINIMUM) return USER_TIMER_MINIMUM;
  return elapse > 0x7FFFFFFFu ? 0x7FFFFFFFu : elapse;
}
}  // namespace

WIN32_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  return Guarded<UINT_PTR>(0, [&]() -> UINT_PTR {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
      auto w = s.windows.Find(hwnd);
      if (!w) return Fail<UINT_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
      thread = w->thread;
    }
    ULONGLONG due = NowTickMs() + ClampElapse(elapse);
    auto same = [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.thread == thread; };
    auto existing = std::find_if(s.timers.begin(), s.timers.end(), same);
    if (!hwnd && (id == 0 || existing == s.timers.end())) {
      // A thread timer gets a fresh identifier unless it names one of the thread's timers.
      do {
        id = ++s.nextTimerId;
      } while (id == 0 || std::any_of(s.timers.begin(), s.timers.end(), same));
      existing = s.timers.end();
    }
    if (existing != s.timers.end()) {
      existing->elapse = ClampElapse(elapse);
      existing->proc = proc;
      existing->due = due;
    } else {
      s.timers.push_back({hwnd, id, ClampElapse(elapse), proc, due, thread, ++timerOrder});
    }
    return id ? id : 1;
  });
}

WIN32_API BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    DWORD thread = GetCurrentThreadId();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) {
      return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == thread);
    });
    if (it == s.timers.end()) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    s.timers.erase(it);
    return TRUE;
  });
}
