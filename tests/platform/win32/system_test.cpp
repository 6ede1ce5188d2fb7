// Threads and time, message boxes and beeps, memory status, file search, help and cursor requests.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// Exercises calls that reach outside the program's own data: threads, locks, time, user prompts,
// memory figures, folders and cursors. Several answer from settings shared between calls, such as
// the driven clock, the hooks and the memory override, so a test that changes one of these puts it
// back before it ends. Results from worker threads are read only after join, which is why the
// captured locals need no lock. Where real values differ between machines, the tests check
// relations between them instead of numbers.
TEST(ThreadLocalSlots, ValuesArePerThreadAndFreshSlotsReadNull) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  SetLastError(99);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), 0u);  // a null value is told from a failure by the last error
  int mine = 1;
  EXPECT_TRUE(TlsSetValue(slot, &mine));
  EXPECT_EQ(TlsGetValue(slot), &mine);
  LPVOID seenElsewhere = &mine;
  std::thread([&] { seenElsewhere = TlsGetValue(slot); }).join();
  EXPECT_EQ(seenElsewhere, nullptr);

  EXPECT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD again = TlsAlloc();
  EXPECT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);  // not the old value
  EXPECT_TRUE(TlsFree(again));
  EXPECT_FALSE(TlsFree(again));
  EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Synchronisation, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The owning thread may enter again, and each entry needs its own leave: two entries here, so
  // two calls to LeaveCriticalSection before another thread can get in.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Starts as TRUE, so the FALSE checked below must have been written by the thread.
  BOOL otherGotIt = TRUE;
  std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    otherGotIt = TryEnterCriticalSection(&cs);
    // Ownership belongs to the thread that entered, so the worker has to leave before it ends. The
    // section must be free again when it is deleted.
    if (otherGotIt) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGotIt);
  DeleteCriticalSection(&cs);
  EnterCriticalSection(nullptr);  // refused quietly, no crash
  LONG counter = 0;
  // Both interlocked calls return the new value, not the one before: 0 becomes 1, then 0 again.
  EXPECT_EQ(InterlockedIncrement(&counter), 1);
  EXPECT_EQ(InterlockedDecrement(&counter), 0);
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(ThreadIds, AreTheKernelsPerThreadAcrossRepeatedCallsAndForks) {
  const DWORD mine = GetCurrentThreadId();
  // Compared with the kernel's own answer, so an id that is merely unique within the process would
  // not pass.
  EXPECT_EQ(mine, static_cast<DWORD>(syscall(SYS_gettid)));
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0, otherKernel = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    otherKernel = static_cast<DWORD>(syscall(SYS_gettid));
  }).join();
  EXPECT_EQ(other, otherKernel);
  EXPECT_NE(other, mine);
  // A forked child's thread is not the parent's, though it asked before the fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code, 0 for a match, because a failed expectation in the
  // copied process would not reach the parent's results. _exit skips exit handlers and the
  // flushing of output buffers inherited from the parent. An id remembered from before the fork
  // would give 1 here.
  if (child == 0) _exit(GetCurrentThreadId() == static_cast<DWORD>(syscall(SYS_gettid)) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally, so a child killed by a signal
  // stops the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(GetCurrentThreadId(), mine);
}

TEST(Clock, DrivenClockServesTicksSleepAndCalendar) {
  struct Case {
    long long unixMs;
    SYSTEMTIME expected;  // year, month, day of week, day, hour, minute, second, ms
  };
  // Days of the week count from Sunday as 0, so 1 January 1970, a Thursday, has 4. The rows
  // include the leap day of 2000, a moment before 1970, where the division into days must round
  // down (-86,400,000 ms is exactly 31 December 1969), and the last millisecond of 28 February
  // 2100, a year that has no leap day.
  const Case cases[] = {
      {1'700'000'000'000LL, {2023, 11, 2, 14, 22, 13, 20, 0}},
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {951'782'400'123LL, {2000, 2, 2, 29, 0, 0, 0, 123}},
      {-86'400'000LL, {1969, 12, 3, 31, 0, 0, 0, 0}},
      {4'107'542'399'999LL, {2100, 2, 0, 28, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop; its destructor returns to the real clock before the next row
    // sets its own time.
    w32test::DrivenClock clock(0, c.unixMs);
    SYSTEMTIME t{};
    GetSystemTime(&t);
    EXPECT_EQ(std::make_tuple(t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds),
              std::make_tuple(c.expected.wYear, c.expected.wMonth, c.expected.wDayOfWeek, c.expected.wDay,
                              c.expected.wHour, c.expected.wMinute, c.expected.wSecond, c.expected.wMilliseconds))
        << c.unixMs;
  }
  // Starts 0x100 ticks below 2^32. After a sleep of 0x200 the 64-bit count is 0x100000100, and its
  // low 32 bits are 0x100.
  w32test::DrivenClock clock(0xFFFFFF00ull);
  EXPECT_TRUE(win32::ClockIsDriven());
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  Sleep(0x200);  // advances the driven clock; GetTickCount wraps as it does after 49.7 days
  EXPECT_EQ(GetTickCount64(), 0x100000100ull);
  EXPECT_EQ(GetTickCount(), 0x100u);
  SYSTEMTIME t{};
  GetSystemTime(&t);
  // The default start time falls on a whole second, so the 0x200 ms slept show up as 512.
  EXPECT_EQ(t.wMilliseconds, 512u);
  // Nothing to compare: a null argument only has to return without a crash.
  GetSystemTime(nullptr);
  GetLocalTime(nullptr);
}

TEST(Clock, RealClockMoves) {
  // Chosen explicitly, so the test does not depend on what ran before it.
  win32::UseRealClock();
  ULONGLONG before = GetTickCount64();
  Sleep(20);
  // There is no upper bound, since a busy machine may sleep longer than asked.
  EXPECT_GE(GetTickCount64() - before, 19u);
}

TEST(MessageBoxes, HookAnswersAndSeesTheRequest) {
  std::vector<win32::MessageBoxRequest> requests;
  // The hook holds requests by reference, so it must be replaced before that vector goes out of
  // scope.
  auto previous = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    requests.push_back(r);
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Keep the solution?", L"Ambrel", MB_YESNO | MB_ICONQUESTION), IDNO);
  // The narrow text is read as UTF-8 and reaches the hook as wide text, and a null caption becomes
  // "Error". The hook's IDNO is returned as it is, though the box has only an OK button.
  EXPECT_EQ(MessageBoxA(nullptr, "Z\xC3\xBCrich", nullptr, MB_OK), IDNO);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, L"Keep the solution?");
  EXPECT_EQ(requests[0].caption, L"Ambrel");
  EXPECT_EQ(requests[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(requests[1].text, L"Z\u00fcrich");
  EXPECT_EQ(requests[1].caption, L"Error");

  win32::SetMessageBoxHook([](const win32::MessageBoxRequest&) -> int { throw 1; });
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", MB_OK), 0);  // a failing hook fails the call, nothing escapes
  // With the earlier state back, the next box is printed to stderr as "caption: text" and answered
  // with its default button, here the second one, Cancel.
  win32::SetMessageBoxHook(previous);

  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, L"Printed", L"Caption", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Printed\n");

  std::vector<UINT> beeps;
  win32::SetMessageBeepHook([&](UINT type) { beeps.push_back(type); });
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  win32::SetMessageBeepHook(nullptr);
  // Sent after the hook is gone: the call still succeeds, but beeps keeps only the first type.
  EXPECT_TRUE(MessageBeep(MB_OK));
  EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
}

TEST(MessageBoxes, DefaultButtonOfEachType) {
  struct Case {
    UINT type;
    int button;
  };
  // MB_DEFBUTTON picks by position within the type, so the third button of Yes, No, Cancel is
  // Cancel. Icon bits must not disturb the choice, as the MB_ICONQUESTION row checks.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::DefaultMessageBoxButton(c.type), c.button) << std::hex << c.type;
}

TEST(MemoryStatus, MachineValuesOrTheOverride) {
  MEMORYSTATUS s{};
  GlobalMemoryStatus(&s);
  EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(s.dwTotalPhys, 0u);
  EXPECT_LE(s.dwAvailPhys, s.dwTotalPhys);
  EXPECT_LE(s.dwMemoryLoad, 100u);
  EXPECT_LE(s.dwAvailVirtual, s.dwTotalVirtual);

  // dwLength stays 0 here, yet the result below carries the structure's size, so the call fills
  // that field itself.
  MEMORYSTATUS scarce{};
  scarce.dwMemoryLoad = 97;
  scarce.dwTotalPhys = 1 << 20;
  scarce.dwAvailPhys = 1 << 10;
  win32::SetMemoryStatusOverride(&scarce);
  GlobalMemoryStatus(&s);
  EXPECT_EQ(s.dwMemoryLoad, 97u);
  EXPECT_EQ(s.dwAvailPhys, 1u << 10);
  EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
  win32::SetMemoryStatusOverride(nullptr);
  GlobalMemoryStatus(&s);
  EXPECT_NE(s.dwAvailPhys, 1u << 10);
  GlobalMemoryStatus(nullptr);
}

// FindFirstFileW already delivers the first match, hence the do loop. The last error is read
// before FindClose, which could change it. A search that fails at once gives an empty list, so
// callers here cannot tell why it failed.
std::vector<std::wstring> Find(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(data.cFileName);
  while (FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(FileSearch, PatternsWithEitherSeparator) {
  w32test::TempFolder folder;
  std::ofstream(folder.path() / "Model.xlsx") << "12345";
  std::ofstream(folder.path() / "notes.txt") << "";
  std::ofstream(folder.path() / "b.xlsx") << "";
  std::filesystem::create_directory(folder.path() / "sub");
  std::wstring base = folder.path().wstring();
  // The same folder in Windows spelling: /tmp/a becomes C:\tmp\a, and both forms must find the
  // same files.
  std::wstring windowsBase = L"C:" + base;
  for (auto& c : windowsBase)
    if (c == L'/') c = L'\\';

  using Names = std::vector<std::wstring>;
  struct Case {
    std::wstring pattern;
    Names names;
  };
  // Order counts, because whole vectors are compared. Names sort without regard to case, so b.xlsx
  // comes before Model.xlsx although M has the lower character code. "*.*" also matches names
  // without a dot, such as sub, and the two dot entries.
  const Case cases[] = {
      {base + L"/*.xlsx", {L"b.xlsx", L"Model.xlsx"}},
      {windowsBase + L"\\*.XLSX", {L"b.xlsx", L"Model.xlsx"}},
      {base + L"/?otes.*", {L"notes.txt"}},
      {base + L"/*.*", {L".", L"..", L"b.xlsx", L"Model.xlsx", L"notes.txt", L"sub"}},
      {windowsBase + L"\\Model.xlsx", {L"Model.xlsx"}},
      {base + L"/sub", {L"sub"}},
      {base + L"/*.doc", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.pattern), c.names);

  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((base + L"\\Model.xlsx").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileAttributesW((base + L"\\sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);

  struct Failure {
    std::wstring pattern;
    DWORD error;
  };
  // A missing last part gives FILE_NOT_FOUND, a missing folder before it PATH_NOT_FOUND. A pattern
  // ending in a separator has nothing to match and counts as a missing file.
  const Failure failures[] = {
      {base + L"/missing.txt", ERROR_FILE_NOT_FOUND},
      {base + L"/no_folder/x.txt", ERROR_PATH_NOT_FOUND},
      {base + L"/", ERROR_FILE_NOT_FOUND},
      {L"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(FindFirstFileW(f.pattern.c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), f.error);
  }
  EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW((base + L"/missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(NoScreen, HelpAndCursorRequestsAreRecorded) {
  // The request is kept as given, with the path still in its Windows spelling.
  EXPECT_TRUE(WinHelpW(nullptr, L"C:\\Help\\Ambrel.hlp", HELP_CONTEXT, 1234));
  const win32::HelpRequest* help = win32::LastHelpRequest();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->file, L"C:\\Help\\Ambrel.hlp");
  EXPECT_EQ(help->command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(help->data, 1234u);

  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(wait, arrow);
  // SetCursor returns the cursor it replaces, so putting back the earlier one yields wait.
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(win32::CurrentCursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
