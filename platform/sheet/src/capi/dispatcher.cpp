// The installed dispatcher and the macro-context depth of each thread.
#include "sheet/capi/dispatcher.h"

#include <atomic>

#include "om/idle.h"

namespace sheet::capi {
namespace {

std::atomic<Dispatcher*> installed{nullptr};
thread_local int macroDepth = 0;

}  // namespace

Dispatcher* InstallDispatcher(Dispatcher* dispatcher) { return installed.exchange(dispatcher); }
Dispatcher* InstalledDispatcher() { return installed.load(); }

// A macro runs away from idle: no idle pass inside it.
MacroContextScope::MacroContextScope() noexcept {
  ++macroDepth;
  om::EnterBusy();
}
MacroContextScope::~MacroContextScope() {
  om::LeaveBusy();
  --macroDepth;
}
bool InMacroContext() noexcept { return macroDepth > 0; }

}  // namespace sheet::capi
