// The spreadsheet's side of the C API: the one interface every entry road (MdCallBack12,
// Excel12v, Excel4v) ends in, the process's installed dispatcher, and the macro context in which
// commands are allowed.
#pragma once

#include "xlcall.h"

namespace sheet::capi {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // One call of the C API. Arguments and result are XLOPER12 records; the result, when the call
  // returns a record the host allocated, is tracked for xlFree.
  //
  // The entry roads have checked the count (0 to 255) and that every argument pointer is set;
  // `result` may be null (no result wanted) and may be one of the arguments, so read the
  // arguments before writing it. On xlretSuccess the result is written, with a payload built by
  // the builders of records.h (the entry road tracks it for xlFree); on any other code it is left
  // as it was. xlFree never reaches the dispatcher, commands reach it only inside a macro context,
  // and an exception it throws becomes xlretFailed.
  virtual int Call12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) = 0;
};

// Installs the dispatcher that the entries call (not owned; null removes it; a call without a
// dispatcher fails with xlretFailed). Returns the previous one.
Dispatcher* InstallDispatcher(Dispatcher* dispatcher);
Dispatcher* InstalledDispatcher();

// While one of these lives on the calling thread, the C API accepts commands (function numbers
// with the xlCommand bit): the spreadsheet opens one around a macro, CALL, ExecuteExcel4Macro and
// the functions registered as macro-sheet equivalents. Scopes nest.
class MacroContextScope {
 public:
  MacroContextScope() noexcept;
  ~MacroContextScope();
  MacroContextScope(const MacroContextScope&) = delete;
  MacroContextScope& operator=(const MacroContextScope&) = delete;
};

bool InMacroContext() noexcept;

// Whether a function number names a command.
constexpr bool IsCommand(int xlfn) { return (xlfn & xlCommand) != 0; }

}  // namespace sheet::capi
