// Calling an exported function by its type text: the marshaller behind CALL and behind the
// worksheet functions that an XLL registers with xlfRegister.
//
// Each argument record is turned into what its letter asks for (a number, a text in the right
// form, an array of doubles, an XLOPER or XLOPER12 record), the function is called with the
// matching native signature, and its result (or the argument it modified in place) comes back as
// a host-owned XLOPER12 (release it with FreeContents). A null pointer or a number that is not
// finite, returned by the function, gives #NUM!. A memory fault in the function, or in reading
// what its result points at, ends the call with #VALUE! rather than the process (a type text
// that does not match the function does that); a wrong number it returns cannot be told.
//
// Coercion: numbers from numbers, booleans (1/0), integers and numeric texts; booleans from
// booleans, numbers (non-zero) and the texts TRUE/FALSE; texts from texts, numbers (general
// format) and booleans; a missing argument gives 0, FALSE or "". An error value given to a letter
// other than P, Q, R, U is the call's result and the function is not called. References reach R
// and U as they are; for every other letter the `dereference` hook turns them into values.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sheet/capi/type_text.h"
#include "win32/types.h"
#include "xlcall.h"

namespace sheet::capi {

enum class CallStatus {
  ok,                // the function was called; `result` holds its result
  errorArgument,     // an argument was an error value; `result` is that error
  badTypeText,       // #VALUE!
  tooManyArguments,  // more arguments than the type text has, or more than 255: #VALUE!
  badArgument,       // an argument cannot be converted to its letter: #VALUE!
  noProcedure,       // null function address: #VALUE!
  badResult,         // the function's result cannot be read: #VALUE!
  faulted,           // the function, or the result it pointed at, met memory that is not there, as
                     // when the type text does not match the function: #VALUE!
};

struct CallOutcome {
  CallStatus status = CallStatus::ok;
  std::string message;  // why, when the status is not ok
  bool ok() const { return status == CallStatus::ok; }
};

struct CallOptions {
  // Turns a reference (Ref or SRef) into its value (a host-owned record) for letters that take
  // values; returns false when it cannot. Without a hook such an argument is refused.
  std::function<bool(const XLOPER12& reference, XLOPER12& value)> dereference;
  // The module of the function: results it marks with xlbitDLLFree go back to its xlAutoFree12
  // (Q, U) or xlAutoFree (P, R).
  HMODULE module = nullptr;
};

CallOutcome CallByTypeText(FARPROC proc, std::string_view typeText, std::span<const XLOPER12> args,
                           XLOPER12& result, const CallOptions& options = {});
// The same with a type text parsed before (as a registered function keeps it).
CallOutcome CallByType(FARPROC proc, const TypeText& type, std::span<const XLOPER12> args, XLOPER12& result,
                       const CallOptions& options = {});

}  // namespace sheet::capi
