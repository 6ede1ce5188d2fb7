// The spreadsheet's idle moment: when the outermost object-model call (or xlhost command, or macro
// line) returns, queued window messages and due timers are dispatched, as the message loop would.
#pragma once

namespace sheet::om {

// Runs the idle pass now (win32::PumpIdle), unless one is already running. Returns the number of
// messages dispatched.
int RunIdle();

// Marks an outside call; the outermost one ends with RunIdle.
class CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

}  // namespace sheet::om
