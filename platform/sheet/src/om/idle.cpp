// Idle passes after outside calls, and after the actions that raised events.
#include "om/idle.h"

#include "win32/testing.h"

namespace sheet::om {
namespace {
thread_local int g_depth = 0;         // calls and event sinks running
thread_local int g_actionDepth = 0;   // outside actions that are not calls
thread_local bool g_pumping = false;
thread_local bool g_idleOwed = false;  // an event outside every call wants an idle pass
}  // namespace

int RunIdle() {
  if (g_pumping) return 0;
  g_pumping = true;
  g_idleOwed = false;
  int count = 0;
  try {
    count = win32::PumpIdle();
  } catch (...) {
  }
  g_pumping = false;
  return count;
}

CallScope::CallScope() { ++g_depth; }
CallScope::~CallScope() {
  // A call made while a message is handled (a dialog's code) is not a return to idle: the message
  // loop around it takes the queue; the pass is owed to the next return to idle.
  if (--g_depth == 0) {
    if (win32::InWindowProcedure()) g_idleOwed = true;
    else RunIdle();
  }
}

EventScope::EventScope() { ++g_depth; }
EventScope::~EventScope() {
  if (--g_depth == 0) g_idleOwed = true;
}

void EnterBusy() noexcept { ++g_depth; }
void LeaveBusy() noexcept {
  if (--g_depth == 0) g_idleOwed = true;
}

ActionScope::ActionScope() { ++g_actionDepth; }
ActionScope::~ActionScope() {
  if (--g_actionDepth == 0 && g_depth == 0 && g_idleOwed) RunIdle();
}

}  // namespace sheet::om
