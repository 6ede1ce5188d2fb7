// The spreadsheet's own side of the C API: the dispatcher that answers every function number an
// add-in uses for one Application, and the process-wide wiring a host program calls to offer the
// C API on one of the entry roads.
//
// Sheet ids: a sheet is known to add-ins by a small number that stays the sheet's for the life of
// the process; an id whose sheet is gone answers nothing.
#pragma once

#include <span>
#include <string_view>

#include "sheet/capi/dispatcher.h"
#include "sheet/capi/entry_roads.h"
#include "win32/module.h"
#include "xlcall.h"

namespace sheet {
class Application;
class Sheet;
}  // namespace sheet

namespace sheet::capi {

// Installs the dispatcher of `app` for the process and the chosen entry road (see entry_roads.h
// for `programPath` and `programExports`). Offering again switches the application or the road.
void OfferCApi(Application& app, EntryRoad road, std::wstring_view programPath,
               std::span<const WIN32_EXPORT> programExports = {});
// Removes the dispatcher (when it is `app`'s) and the library "XLCall32.dll"; loaded XLLs of `app`
// are closed first. Closing the Application does the same.
void WithdrawCApi(Application& app);

// One call of the C API for `app`, without an entry road: what the dispatcher does, also used by
// the macro-sheet functions of macro text. The result (when the code is xlretSuccess) is
// host-built: release it with FreeContents. Never throws.
int CallHost(Application& app, int xlfn, std::span<XLOPER12* const> args, XLOPER12* result);

// The break key, as a user presses it during a long macro; xlAbort reports and clears it.
void PressBreakKey(Application& app);
bool BreakPending(Application& app);
// A host whose user presses the break key outside the library's view (a terminal's Ctrl+C) gives
// a poll that answers true once per press; xlAbort asks it. Null removes it.
void SetBreakKeyPoll(Application& app, bool (*poll)());

// The id of a sheet as the C API hands it out, and back (null when the sheet is gone).
IDSHEET SheetIdOf(const Sheet& sheet);
Sheet* SheetFromId(Application& app, IDSHEET id);

}  // namespace sheet::capi
