// The break key of xlhost (see break_key.h). The handler only counts presses; the C API's break
// poll reads the count on the main thread, and the second press ends the program from the handler
// with async-signal-safe calls only.
#include "break_key.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace xlhost {

namespace {

volatile sig_atomic_t g_presses = 0;
// Presses taken by the C API's poll (a solve) and by the macro runner, each seeing every press once.
std::atomic<int> g_taken{0};
std::atomic<int> g_takenByMacros{0};
// A press the C API's poll took that no paused solve has been answered Stop for yet.
std::atomic<bool> g_breakUnanswered{false};

bool TakeOne(std::atomic<int>& taken) {
  const int presses = g_presses;
  if (presses <= taken.load()) return false;
  taken.store(presses);
  return true;
}

void OnInterrupt(int) {
  g_presses = g_presses + 1;
  if (g_presses >= 2) {
    static const char kMessage[] = "\nxlhost: interrupted\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    _exit(130);
  }
}

}  // namespace

void InstallBreakKey() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool TakeBreakKey() {
  if (!TakeOne(g_taken)) return false;
  g_breakUnanswered = true;
  return true;
}
bool TakeUnansweredBreak() { return g_breakUnanswered.exchange(false); }
bool TakeMacroBreakKey() { return TakeOne(g_takenByMacros); }

}  // namespace xlhost
