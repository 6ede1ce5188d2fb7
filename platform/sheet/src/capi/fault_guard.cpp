#include "capi/fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace sheet::capi::detail {
namespace {

struct Guard {
  sigjmp_buf resume;
  Guard* outer;
};

thread_local Guard* tGuard = nullptr;

constexpr int kSignals[] = {SIGSEGV, SIGBUS};
struct sigaction gBefore[2];

void OnFault(int signal, siginfo_t* info, void* context) {
  if (Guard* guard = tGuard) {
    tGuard = guard->outer;
    siglongjmp(guard->resume, 1);
  }
  // Not a guarded fault: the handler installed before ours (a sanitizer's, or the default action)
  // decides.
  const struct sigaction& before = gBefore[signal == SIGBUS ? 1 : 0];
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    return;
  }
  // The default action: the fault repeats on return (or the raised signal is delivered) and ends
  // the process as it would have without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &gBefore[i]);
}

}  // namespace

bool RunGuarded(void (*body)(void*), void* data) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  Guard guard;
  guard.outer = tGuard;
  if (sigsetjmp(guard.resume, 1) != 0) return false;  // the handler restored the outer guard
  tGuard = &guard;
  body(data);
  tGuard = guard.outer;
  return true;
}

void Touch(const void* p, std::size_t bytes) {
  if (bytes == 0) return;
  const auto* b = static_cast<const volatile unsigned char*>(p);
  constexpr std::size_t kPage = 4096;
  for (std::size_t i = 0; i < bytes; i += kPage) static_cast<void>(b[i]);
  static_cast<void>(b[bytes - 1]);
}

}  // namespace sheet::capi::detail
