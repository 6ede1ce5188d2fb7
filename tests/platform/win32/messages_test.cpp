// Windows and messages: creation and destruction messages, window data, posted and sent messages,
// PeekMessage filters, the idle pump, timers on a driven clock, GetMessage and window lookup.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// One call of the window procedure. The defaulted comparison lets a test check a whole sequence at
// once, with windows and parameters as well as message order.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen&) const = default;
};
// Filled by Procedure for every window of the test class and emptied by SetUp. Tests clear it
// again after Make when the creation messages are not what they check.
std::vector<Seen> seen;
LPVOID createParam = nullptr;
BOOL inSendDuringCall = FALSE;

constexpr UINT kRepost = WM_APP + 7;   // the procedure posts this message again
constexpr UINT kAskSend = WM_APP + 8;  // answers InSendMessage()
// Passed as the creation parameter and compared as a number; it is never followed as a pointer.
constexpr LPARAM kRefuseCreate = 0x5EF;

// Each message is recorded before it is answered, so refused creations and messages left to
// DefWindowProcW appear in the list too.
LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  seen.push_back({hwnd, msg, wParam, lParam});
  switch (msg) {
    case WM_NCCREATE:
    case WM_CREATE: {
      auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      createParam = cs->lpCreateParams;
      // Only WM_CREATE is refused. WM_NCCREATE with the same parameter still goes to the default
      // procedure, so creation gets as far as the second message.
      if (msg == WM_CREATE && reinterpret_cast<LPARAM>(cs->lpCreateParams) == kRefuseCreate) return -1;
      break;
    }
    // The growing wParam numbers the rounds, which shows how often the message has been handled.
    case kRepost: PostMessageW(hwnd, kRepost, wParam + 1, 0); return 0;
    case kAskSend: inSendDuringCall = InSendMessage(); return 77;
    // Doubling gives senders an answer that depends on what they passed: 21 comes back as 42.
    case WM_USER: return static_cast<LRESULT>(wParam * 2);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<std::pair<UINT_PTR, DWORD>> timerCalls;
void CALLBACK TimerProcedure(HWND, UINT, UINT_PTR id, DWORD time) { timerCalls.emplace_back(id, time); }

class Messages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Procedure;
    // Room for two 8-byte values, at offsets 0 and 8; WindowDataAndExtraBytes relies on this size.
    wc.cbWndExtra = 16;
    wc.lpszClassName = L"W32TestWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  static void TearDownTestSuite() { UnregisterClassW(L"W32TestWindow", nullptr); }

  void SetUp() override {
    seen.clear();
    timerCalls.clear();
  }
  void TearDown() override {
    // Windows that a test has already destroyed are still listed; for those DestroyWindow just
    // fails. The loop after it empties the queue of messages posted to no window, which would
    // otherwise reach the next test.
    for (HWND w : windows_) DestroyWindow(w);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND Make(const wchar_t* title = L"test", HWND parent = nullptr, LPVOID param = nullptr, DWORD style = 0) {
    HWND w = CreateWindowExW(0, L"W32TestWindow", title, style, 0, 0, 10, 10, parent, nullptr, nullptr, param);
    // A refused creation gives null and is not listed for TearDown.
    if (w) windows_.push_back(w);
    return w;
  }
  std::vector<UINT> Received() const {
    std::vector<UINT> out;
    for (const auto& s : seen) out.push_back(s.message);
    return out;
  }

  // The clock starts at 5000 and moves only as the test drives it, so expected times such as 5040
  // are exact.
  w32test::DrivenClock clock_{5000};
  std::vector<HWND> windows_;
};

TEST_F(Messages, CreationParameterReachesCreateAndDestructionIsAnnounced) {
  int marker = 0;
  HWND w = Make(L"main", nullptr, &marker);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(createParam, &marker);

  HWND child = Make(L"child", w, nullptr, WS_CHILD);
  ASSERT_NE(child, nullptr);
  // Drops the creation messages of both windows, so that the list compared below holds the
  // destruction alone.
  seen.clear();
  EXPECT_TRUE(DestroyWindow(w));
  // The parent hears WM_DESTROY first, the child is destroyed whole, the parent's WM_NCDESTROY comes last.
  const std::vector<Seen> expected = {{w, WM_DESTROY, 0, 0}, {child, WM_DESTROY, 0, 0}, {child, WM_NCDESTROY, 0, 0},
                                      {w, WM_NCDESTROY, 0, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, CreateAnswerMinusOneFailsTheCreation) {
  EXPECT_EQ(Make(L"refused", nullptr, reinterpret_cast<LPVOID>(kRefuseCreate)), nullptr);
  // A window refused in WM_CREATE is still taken down with both destruction messages, so a
  // procedure can release there what it set up before refusing.
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  WNDCLASSW again{};
  again.lpfnWndProc = Procedure;
  // Class names are compared without regard to case, so this spelling collides with the class the
  // suite registered.
  again.lpszClassName = L"w32testwindow";
  EXPECT_EQ(RegisterClassW(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

TEST_F(Messages, WindowDataAndExtraBytes) {
  HWND w = Make();
  struct Case {
    int index;
    LONG_PTR value;
    DWORD error;  // 0: accepted
  };
  // The 16 extra bytes take an 8-byte value at 0 or 8. At 9 it would cover bytes 9 to 16, one past
  // the end, and at 16 it would start past it.
  const Case cases[] = {
      {GWLP_USERDATA, 0x1234, 0}, {0, -5, 0}, {8, 77, 0}, {9, 1, ERROR_INVALID_INDEX}, {16, 1, ERROR_INVALID_INDEX},
      {-100, 1, ERROR_INVALID_INDEX},
  };
  for (const auto& c : cases) {
    // Clears the error of the case before, so that the code read below comes from this index.
    SetLastError(0);
    SetWindowLongPtrW(w, c.index, c.value);
    LONG_PTR back = GetWindowLongPtrW(w, c.index);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.index;
    } else {
      EXPECT_EQ(back, c.value) << c.index;
      EXPECT_EQ(SetWindowLongPtrW(w, c.index, 0), c.value) << "returns the previous value";
    }
  }
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Procedure));
  EXPECT_EQ(GetWindowLongPtrW(nullptr, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, PostedMessagesWaitForTheIdlePumpSentOnesRunAtOnce) {
  HWND w = Make();
  seen.clear();
  EXPECT_TRUE(PostMessageW(w, WM_USER + 1, 1, 10));
  EXPECT_TRUE(PostMessageA(w, WM_USER + 2, 2, 20));
  EXPECT_TRUE(seen.empty());
  // The sent message is handled inside the call, ahead of the two already waiting: 21 x 2 = 42.
  EXPECT_EQ(SendMessageW(w, WM_USER, 21, 0), 42);
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(w, WM_USER, 5, 0, SMTO_ABORTIFHUNG, 1000, &result), 0);
  EXPECT_EQ(result, 10u);
  // Counts only the two posted messages; the sent ones have already run and never stood in the
  // queue.
  EXPECT_EQ(win32::PumpIdle(), 2);
  const std::vector<Seen> expected = {{w, WM_USER, 21, 0}, {w, WM_USER, 5, 0}, {w, WM_USER + 1, 1, 10},
                                      {w, WM_USER + 2, 2, 20}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(win32::PumpIdle(), 0);

  HWND dead = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5700ABCD));
  EXPECT_FALSE(PostMessageW(dead, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageW(dead, WM_USER, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageTimeoutW(dead, WM_USER, 1, 0, 0, 10, &result), 0);
}

TEST_F(Messages, IdlePumpLeavesMessagesPostedWhilePumpingForNextTime) {
  HWND w = Make();
  // Handling 1 posts 2, which the first pump must leave; the second pump handles 2 and posts 3. If
  // a pump also took what is posted while it runs, this message would keep it going for ever.
  PostMessageW(w, kRepost, 1, 0);
  EXPECT_EQ(win32::PumpIdle(), 1);
  EXPECT_EQ(win32::PumpIdle(), 1);
  MSG m;
  // Takes the third message straight from the queue without dispatching it, which ends the chain.
  ASSERT_TRUE(PeekMessageW(&m, w, kRepost, kRepost, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Messages, PeekMessageFiltersByRangeAndWindow) {
  HWND a = Make(L"a"), b = Make(L"b");
  struct Case {
    const char* label;
    HWND hwnd;
    UINT min, max;
    bool found;
    HWND expectedWindow;
    UINT expectedMessage;
  };
  // Each case names the first match in posting order: a gets WM_USER + 1, b gets WM_APP, a gets
  // WM_USER + 5 and WM_COMMAND, then the thread gets WM_APP + 1. A range of 0 to 0 means no range
  // filter, and the window value -1 selects messages posted to no window.
  const Case cases[] = {
      {"everything", nullptr, 0, 0, true, a, WM_USER + 1},
      {"user range", nullptr, WM_USER, WM_USER + 10, true, a, WM_USER + 1},
      {"one message", nullptr, WM_APP, WM_APP, true, b, WM_APP},
      {"later in the range", nullptr, WM_USER + 2, WM_USER + 10, true, a, WM_USER + 5},
      {"range bounds are inclusive", nullptr, WM_COMMAND, WM_COMMAND, true, a, WM_COMMAND},
      {"nothing in range", nullptr, WM_TIMER, WM_TIMER, false, nullptr, 0},
      {"window b only", b, 0, 0, true, b, WM_APP},
      {"window b, user range", b, WM_USER, WM_USER + 100, false, nullptr, 0},
      {"thread messages only", reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, true, nullptr, WM_APP + 1},
  };
  for (const auto& c : cases) {
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_APP, 0, 0);
    PostMessageW(a, WM_USER + 5, 0, 0);
    PostMessageW(a, WM_COMMAND, 0, 0);
    PostMessageW(nullptr, WM_APP + 1, 0, 0);
    MSG m{};
    // Looking without removing must leave the message in place, so the same filter finds it again
    // below.
    EXPECT_EQ(PeekMessageW(&m, c.hwnd, c.min, c.max, PM_NOREMOVE) != 0, c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(m.hwnd, c.expectedWindow) << c.label;
      EXPECT_EQ(m.message, c.expectedMessage) << c.label;
      MSG again{};
      ASSERT_TRUE(PeekMessageW(&again, c.hwnd, c.min, c.max, PM_REMOVE)) << "NOREMOVE left it: " << c.label;
      EXPECT_EQ(again.message, c.expectedMessage) << c.label;
    }
    // Takes out what the filter passed over; a leftover would be found first in the next case.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5700ABCD)), 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Messages, WindowTimerFiresOnTheDrivenClockOncePerRetrieval) {
  HWND w = Make();
  seen.clear();
  // Set at 5000 with a period of 100, so it is due at 5100: nothing at 5099, one message at 5100.
  EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
  win32::AdvanceClock(99);
  EXPECT_EQ(win32::PumpIdle(), 0);
  win32::AdvanceClock(1);
  EXPECT_EQ(win32::PumpIdle(), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(seen[0].wParam, 7u);
  // Late by ten periods: still one WM_TIMER, and the next period starts now.
  win32::AdvanceClock(1000);
  // The clock stands at 6100 and the missed periods are not made up. The next one is due at 6200,
  // which the advance by 100 reaches exactly.
  EXPECT_EQ(win32::PumpIdle(), 1);
  EXPECT_EQ(win32::PumpIdle(), 0);
  win32::AdvanceClock(100);
  EXPECT_EQ(win32::PumpIdle(), 1);
  EXPECT_TRUE(KillTimer(w, 7));
  win32::AdvanceClock(500);
  EXPECT_EQ(win32::PumpIdle(), 0);
  // The timer is already gone, so killing it a second time fails.
  EXPECT_FALSE(KillTimer(w, 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Messages, ThreadTimerCallsItsProcedureWithTheClockTime) {
  // With no window the system picks the id, so the test keeps what SetTimer returns; the 0 passed
  // in is not the timer's name.
  UINT_PTR id = SetTimer(nullptr, 0, 30, TimerProcedure);
  ASSERT_NE(id, 0u);
  UINT_PTR other = SetTimer(nullptr, 0, 50, TimerProcedure);
  EXPECT_NE(other, id);
  win32::AdvanceClock(40);
  // At 5040 only the 30 ms timer is due (5030); its next period counts from now, to 5070.
  EXPECT_EQ(win32::PumpIdle(), 1);
  win32::AdvanceClock(40);
  // At 5080 the other timer, due at 5050, goes before the first, due at 5070. Both calls get the
  // clock's time, 5080, not the time they were due.
  EXPECT_EQ(win32::PumpIdle(), 2);  // both due: the earlier one first
  const std::vector<std::pair<UINT_PTR, DWORD>> expected = {{id, 5040}, {other, 5080}, {id, 5080}};
  EXPECT_EQ(timerCalls, expected);
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_TRUE(KillTimer(nullptr, other));

  // A TIMERPROC that no live timer names is not called through DispatchMessage.
  MSG forged{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&TimerProcedure), 0, {0, 0}};
  // Both timers were killed just above, so the id no longer names one and the count stays at
  // three.
  DispatchMessageW(&forged);
  EXPECT_EQ(timerCalls.size(), 3u);
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5700ABCD)), 1, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, GetMessageWaitsForTheNextTimerAndEndsOnQuit) {
  HWND w = Make();
  SetTimer(w, 1, 250, nullptr);
  MSG m;
  // The queue is empty, so the wait itself carries the clock from 5000 to the timer's due time
  // instead of sleeping.
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(GetTickCount(), 5250u);  // the driven clock moved to the timer
  // Were the timer left running, the last GetMessageW below would wait for its next period instead
  // of finding that nothing can come.
  KillTimer(w, 1);

  PostMessageW(w, WM_USER + 3, 0, 0);
  PostQuitMessage(4);
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);  // posted messages come before WM_QUIT
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  // WM_QUIT passes any filter.
  EXPECT_EQ(GetMessageW(&m, nullptr, WM_USER, WM_USER), 0);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 4u);

  // WM_QUIT was used up by the call before; with no message, timer or quit left, the call fails
  // rather than blocking the test.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), -1);  // nothing will ever arrive
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(Messages, FindWindowByClassAndTitleAndItsThread) {
  HWND target = Make(L"Kestova32EventHook10");
  HWND child = Make(L"Child Title", target, nullptr, WS_CHILD);
  HWND messageOnly = Make(L"Hidden Title", HWND_MESSAGE);
  ASSERT_TRUE(target && child && messageOnly);
  EXPECT_EQ(FindWindowA(nullptr, "Kestova32EventHook10"), target);
  // Class and title both match without regard to case.
  EXPECT_EQ(FindWindowA("w32testwindow", "kestova32eventhook10"), target);
  // A null title matches any. The child and the message-only window share this class, but only the
  // target is top-level.
  EXPECT_EQ(FindWindowW(L"W32TestWindow", nullptr), target);
  EXPECT_EQ(FindWindowA(nullptr, "Child Title"), nullptr);   // not top-level
  EXPECT_EQ(FindWindowA(nullptr, "Hidden Title"), nullptr);  // message-only
  EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(target, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_EQ(GetWindowThreadProcessId(nullptr, &pid), 0u);
}

TEST_F(Messages, InSendMessageTellsASendFromAnotherThread) {
  HWND mine = Make();
  // A send within one thread calls the procedure directly, so InSendMessage answers no even while
  // the message is being handled.
  EXPECT_EQ(SendMessageA(mine, kAskSend, 0, 0), 77);
  EXPECT_FALSE(inSendDuringCall);
  HWND theirs = nullptr;
  // Make also adds to windows_ on the new thread; joining at once means that list and the handle
  // are written before this thread uses them.
  std::thread([&] { theirs = Make(L"other thread"); }).join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(GetWindowThreadProcessId(theirs, nullptr), GetCurrentThreadId());
  EXPECT_EQ(SendMessageW(theirs, kAskSend, 0, 0), 77);
  EXPECT_TRUE(inSendDuringCall);
  // Outside a procedure call there is no send to answer for.
  EXPECT_FALSE(InSendMessage());
}

TEST_F(Messages, DefaultProcedureClosesAndDestroyedWindowsLoseTheirMessages) {
  HWND w = Make();
  PostMessageW(w, WM_USER + 9, 0, 0);
  SetTimer(w, 3, 10, nullptr);
  // Procedure has no case for WM_CLOSE, so it falls to DefWindowProcW, which destroys the window.
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  // Moves well past the timer's due time of 5010, so a timer that outlived its window would show
  // up in the unfiltered look below, as would the message posted before the close.
  win32::AdvanceClock(100);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
