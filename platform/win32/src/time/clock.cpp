// The clock: real time by default; driven by tests, in which case time moves only when asked.
#include "time/clock.h"

#include <time.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/guard.h"
#include "win32/testing.h"

namespace win32::detail {
namespace {

// The mutex guards every field. The tick, unixMs and readStep values count only while driven is
// true.
struct Clock {
  std::mutex mutex;
  bool driven = false;
  ULONGLONG tick = 0;
  long long unixMs = 0;
  ULONGLONG readStep = 0;  // time a program's reading of a driven tick count lets pass
};

Clock& C() {
  static Clock clock;
  return clock;
}

// Moves a driven clock on; the caller holds c.mutex.
void MoveDriven(Clock& c, ULONGLONG milliseconds) {
  // Both counts move by the same amount, so elapsed time agrees whether a program uses ticks or
  // dates.
  c.tick += milliseconds;
  c.unixMs += static_cast<long long>(milliseconds);
}

// The monotonic clock does not jump when the system date is set. 12 s and 345678901 ns give 12345.
ULONGLONG RealTick() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

long long RealUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Civil date from days since 1970-01-01 (proleptic Gregorian; H. Hinnant's algorithm).
void FillSystemTime(long long unixMs, const tm* local, SYSTEMTIME* out) {
  // The remainder takes the sign of the dividend, so times before 1970 need the correction: -1
  // gives -1, then 999.
  long long ms = unixMs % 1000;
  if (ms < 0) ms += 1000;
  if (local) {
    out->wYear = static_cast<WORD>(local->tm_year + 1900);
    out->wMonth = static_cast<WORD>(local->tm_mon + 1);
    out->wDay = static_cast<WORD>(local->tm_mday);
    out->wDayOfWeek = static_cast<WORD>(local->tm_wday);
    out->wHour = static_cast<WORD>(local->tm_hour);
    out->wMinute = static_cast<WORD>(local->tm_min);
    out->wSecond = static_cast<WORD>(local->tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms);
    return;
  }
  // With ms taken off the division is exact. For -1 it gives second -1, which becomes day -1,
  // second 86399: 23:59:59.999 on 31 December 1969.
  long long seconds = (unixMs - ms) / 1000;
  long long days = seconds / 86400, secOfDay = seconds % 86400;
  if (secOfDay < 0) {
    secOfDay += 86400;
    --days;
  }
  // Counts days from 1 March of year 0, so that a leap day falls at the end of its year. Day 0
  // (1970-01-01) gives z 719468, era 4, doe 135080, yoe 369, y 1969, doy 306, mp 10, d 1, m 1.
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil one: 1969
  // becomes 1970 in the example.
  out->wYear = static_cast<WORD>(y + (m <= 2));
  out->wMonth = static_cast<WORD>(m);
  out->wDay = static_cast<WORD>(d);
  long long wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
  out->wDayOfWeek = static_cast<WORD>(wd < 0 ? wd + 7 : wd);
  out->wHour = static_cast<WORD>(secOfDay / 3600);
  out->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
  out->wSecond = static_cast<WORD>(secOfDay % 60);
  out->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

// Leaves a driven clock where it is, unlike ReadTickMs.
ULONGLONG NowTickMs() {
  Clock& c = C();
  std::lock_guard lock(c.mutex);
  return c.driven ? c.tick : RealTick();
}

long long NowUnixMs() {
  Clock& c = C();
  std::lock_guard lock(c.mutex);
  return c.driven ? c.unixMs : RealUnixMs();
}

ULONGLONG ReadTickMs() {
  Clock& c = C();
  std::lock_guard lock(c.mutex);
  if (!c.driven) return RealTick();
  // The step comes before the result: at tick 100 with a step of 5, the first read returns 105. A
  // loop that polls the tick count can thus reach its deadline.
  MoveDriven(c, c.readStep);
  return c.tick;
}

void AdvanceDrivenClock(ULONGLONG milliseconds) {
  Clock& c = C();
  std::lock_guard lock(c.mutex);
  if (!c.driven) return;
  MoveDriven(c, milliseconds);
}

}  // namespace win32::detail

namespace win32 {

// Clears the read step, so AdvanceClockOnRead has to be called after this, not before.
void UseDrivenClock(ULONGLONG startTickMs, long long startUnixMs) {
  auto& c = detail::C();
  std::lock_guard lock(c.mutex);
  c.driven = true;
  c.tick = startTickMs;
  c.unixMs = startUnixMs;
  c.readStep = 0;
}

void AdvanceClockOnRead(DWORD milliseconds) {
  auto& c = detail::C();
  std::lock_guard lock(c.mutex);
  c.readStep = milliseconds;
}

void UseRealClock() {
  auto& c = detail::C();
  std::lock_guard lock(c.mutex);
  c.driven = false;
}

bool ClockIsDriven() {
  auto& c = detail::C();
  std::lock_guard lock(c.mutex);
  return c.driven;
}

void AdvanceClock(DWORD milliseconds) { detail::AdvanceDrivenClock(milliseconds); }

}  // namespace win32

using namespace win32::detail;

WIN32_API DWORD GetTickCount() { return static_cast<DWORD>(ReadTickMs()); }  // wraps after 49.7 days, as it does
WIN32_API ULONGLONG GetTickCount64() { return ReadTickMs(); }

WIN32_API void Sleep(DWORD milliseconds) {
  GuardedVoid([&] {
    // ClockIsDriven has released the mutex before AdvanceDrivenClock takes it; std::mutex cannot
    // be locked twice by one thread. An INFINITE sleep moves the clock by nothing.
    if (win32::ClockIsDriven()) {
      AdvanceDrivenClock(milliseconds == INFINITE ? 0 : milliseconds);
      return;
    }
    if (milliseconds == INFINITE) return;  // one thread: nothing could ever wake it
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  });
}

WIN32_API void GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  FillSystemTime(NowUnixMs(), nullptr, time);
}

WIN32_API void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  long long ms = NowUnixMs();
  // Rounds down to the whole second, before 1970 too: -1 gives (-1 - 999) / 1000 = -1, where plain
  // division would give 0.
  time_t seconds = static_cast<time_t>((ms - ((ms % 1000) + 1000) % 1000) / 1000);
  tm local{};
  // If the conversion to local time fails, the UTC fields are given.
  if (localtime_r(&seconds, &local)) FillSystemTime(ms, &local, time);
  else FillSystemTime(ms, nullptr, time);
}
