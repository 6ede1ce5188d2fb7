// The spreadsheet's idle moment: when the outermost object-model call (or xlhost command, or macro
// line) returns, queued window messages and due timers are dispatched, as the message loop would.
// Events run their sinks inside the action that raised them, so a sink's calls are never the
// outermost ones: the idle pass waits for that action to end. Macros and recalculations never
// reach idle in the middle either.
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

// Marks the running of event sinks: their calls count as inner calls. When the event came from
// outside any call (an edit of the core), the idle pass it owes is put off to the end of the
// action that raised it (an ActionScope), or else to the next idle pass.
class EventScope {
 public:
  EventScope();
  ~EventScope();
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};

// Marks work the spreadsheet does away from idle on an add-in's behalf: a macro (the C API's macro
// context) or an add-in's code called by a recalculation or by CALL. Object-model calls made inside
// are inner calls; the idle pass waits for the spreadsheet's return to idle (the end of the
// outermost outside call, xlhost command or macro line).
void EnterBusy() noexcept;
void LeaveBusy() noexcept;
class BusyScope {
 public:
  BusyScope() noexcept { EnterBusy(); }
  ~BusyScope() { LeaveBusy(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// Marks an outside action that is not an object-model call (a C API call): when the outermost one
// ends outside every call, the idle pass that events inside it put off runs, once.
class ActionScope {
 public:
  ActionScope();
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
};

}  // namespace sheet::om
