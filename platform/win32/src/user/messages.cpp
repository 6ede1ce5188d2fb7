// Posted and sent messages, the message loop calls and the idle pump. Each thread has its own queue;
// retrieval follows the platform's order: posted messages first (oldest first), then WM_QUIT, then
// WM_TIMER of due timers (generated at retrieval, one per timer however late it is).
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "common/guard.h"
#include "time/clock.h"
#include "user/user_state.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
thread_local int interThreadSends = 0;

struct Filter {
  HWND hwnd;
  UINT min, max;
  bool Accepts(UINT message) const { return (min == 0 && max == 0) || (message >= min && message <= max); }
  bool AcceptsWindow(HWND target) const {
    if (!hwnd) return true;
    if (hwnd == kThreadMessagesOnly) return target == nullptr;
    return target == hwnd;
  }
};

bool TimerMatches(const Timer& t, const Filter& f, DWORD thread) {
  return t.thread == thread && f.AcceptsWindow(t.hwnd) && f.Accepts(WM_TIMER);
}

// The next message for this thread through the filter, removed if asked. Runs with the state locked.
std::optional<MSG> Retrieve(UserState& s, const Filter& f, bool remove, uint64_t sequenceLimit = UINT64_MAX) {
  DWORD thread = GetCurrentThreadId();
  ThreadQueue& q = s.queues[thread];
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (it->sequence >= sequenceLimit) break;
    if (f.AcceptsWindow(it->msg.hwnd) && f.Accepts(it->msg.message)) {
      MSG m = it->msg;
      if (remove) {
        q.posted.erase(it);
        TrackKeyState(s, m);
      }
      return m;
    }
  }
  if (q.quit && sequenceLimit == UINT64_MAX) {  // WM_QUIT passes every filter, as on the platform
    MSG m{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(NowTickMs()), {0, 0}};
    if (remove) q.quit = false;
    return m;
  }
  ULONGLONG now = NowTickMs();
  Timer* next = nullptr;
  for (auto& t : s.timers)
    if (TimerMatches(t, f, thread) && t.due <= now &&
        (!next || t.due < next->due || (t.due == next->due && t.order < next->order)))
      next = &t;
  if (!next) return std::nullopt;
  MSG m{next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), static_cast<DWORD>(now), {0, 0}};
  if (remove) next->due = now + next->elapse;
  return m;
}

std::optional<ULONGLONG> NextTimerDue(UserState& s, const Filter& f) {
  DWORD thread = GetCurrentThreadId();
  std::optional<ULONGLONG> due;
  for (const auto& t : s.timers)
    if (TimerMatches(t, f, thread) && (!due || t.due < *due)) due = t.due;
  return due;
}

bool ValidFilterWindow(UserState& s, HWND hwnd) {
  return !hwnd || hwnd == kThreadMessagesOnly || s.windows.Find(hwnd) != nullptr;
}

BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UserState& s = User();
  std::lock_guard lock(s.mutex);
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    thread = w->thread;
  }
  MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(NowTickMs()), {0, 0}};
  s.queues[thread].posted.push_back({m, s.nextSequence++});
  return TRUE;
}

// Sent messages go straight to the window procedure on the calling thread. A send to a window of
// another thread is still run here (one thread at a time), with InSendMessage telling it apart.
std::optional<LRESULT> Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner;
  {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return std::nullopt;
    owner = w->thread;
  }
  bool interThread = owner != GetCurrentThreadId();
  if (interThread) ++interThreadSends;
  struct Restore {
    bool active;
    ~Restore() {
      if (active) --interThreadSends;
    }
  } restore{interThread};
  return CallWindowProcedure(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace win32::detail {
void ForgetWindowMessages(UserState& s, HWND hwnd) {
  for (auto& [thread, q] : s.queues)
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const PostedMessage& p) { return p.msg.hwnd == hwnd; }),
                   q.posted.end());
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
}
}  // namespace win32::detail

WIN32_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Guarded<BOOL>(FALSE, [&] { return Post(hwnd, msg, wParam, lParam); });
}

WIN32_API BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hwnd, msg, wParam, lParam);
}

WIN32_API void PostQuitMessage(int exitCode) {
  GuardedVoid([&] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    ThreadQueue& q = s.queues[GetCurrentThreadId()];
    q.quit = true;
    q.quitCode = exitCode;
  });
}

WIN32_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    auto result = Send(hwnd, msg, wParam, lParam);
    return result ? *result : Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
  });
}

WIN32_API LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, msg, wParam, lParam);
}

WIN32_API LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/,
                                      UINT /*timeout*/, DWORD_PTR* result) {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    // The procedure runs at once on this thread, so it can neither hang nor time out.
    auto answer = Send(hwnd, msg, wParam, lParam);
    if (!answer) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (result) *result = static_cast<DWORD_PTR>(*answer);
    return 1;
  });
}

WIN32_API LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                      DWORD_PTR* result) {
  return SendMessageTimeoutW(hwnd, msg, wParam, lParam, flags, timeout, result);
}

WIN32_API BOOL InSendMessage() { return interThreadSends > 0 ? TRUE : FALSE; }

WIN32_API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!msg) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    if (!ValidFilterWindow(s, hwnd)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    auto m = Retrieve(s, {hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0);
    if (!m) return FALSE;
    *msg = *m;
    return TRUE;
  });
}

WIN32_API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return Guarded<BOOL>(-1, [&]() -> BOOL {
    if (!msg) return Fail<BOOL>(ERROR_INVALID_PARAMETER, -1);
    Filter f{hwnd, filterMin, filterMax};
    for (;;) {
      std::optional<ULONGLONG> due;
      {
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        if (!ValidFilterWindow(s, hwnd)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, -1);
        if (auto m = Retrieve(s, f, true)) {
          *msg = *m;
          return m->message == WM_QUIT ? 0 : 1;
        }
        due = NextTimerDue(s, f);
      }
      // Nothing queued: wait for the next timer; with none, nothing will ever arrive.
      if (!due) return Fail<BOOL>(ERROR_NO_MORE_ITEMS, -1);
      ULONGLONG now = NowTickMs();
      if (*due > now) {
        if (win32::ClockIsDriven()) AdvanceDrivenClock(*due - now);
        else std::this_thread::sleep_for(std::chrono::milliseconds(*due - now));
      }
    }
  });
}

WIN32_API LRESULT DispatchMessageW(const MSG* msg) {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    if (!msg) return Fail<LRESULT>(ERROR_INVALID_PARAMETER, 0);
    if (msg->message == WM_TIMER && msg->lParam != 0) {
      // Only a timer procedure that a live timer names is called: lParam is not trusted as code.
      TIMERPROC proc = nullptr;
      {
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        for (const auto& t : s.timers)
          if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
            proc = t.proc;
      }
      if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
    if (!msg->hwnd) return 0;  // a thread message has no procedure
    return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  });
}

WIN32_API BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }  // no keyboard

namespace {
win32::InputHook& InputHookSlot() {
  static win32::InputHook hook;
  return hook;
}
}  // namespace

namespace win32 {

InputHook SetInputHook(InputHook hook) { return std::exchange(InputHookSlot(), std::move(hook)); }

bool WaitForInput() {
  if (InputHook hook = InputHookSlot()) {
    if (hook()) return true;
  }
  std::optional<ULONGLONG> due;
  {
    auto& s = detail::User();
    std::lock_guard lock(s.mutex);
    due = NextTimerDue(s, {nullptr, 0, 0});
  }
  if (!due) return false;
  ULONGLONG now = NowTickMs();
  if (*due > now) {
    if (win32::ClockIsDriven()) AdvanceDrivenClock(*due - now);
    else std::this_thread::sleep_for(std::chrono::milliseconds(*due - now));
  }
  return true;
}

int PumpIdle() {
  int dispatched = 0;
  uint64_t limit;
  {
    auto& s = detail::User();
    std::lock_guard lock(s.mutex);
    limit = s.nextSequence;  // messages posted while pumping wait for the next idle moment
  }
  for (;;) {
    std::optional<MSG> m;
    {
      auto& s = detail::User();
      std::lock_guard lock(s.mutex);
      m = Retrieve(s, {nullptr, 0, 0}, true, limit);
    }
    if (!m) break;
    DispatchMessageW(&*m);
    ++dispatched;
  }
  return dispatched;
}

}  // namespace win32
