// The host's dispatcher: checks each call's records, finds the handler of its function number and
// runs it; the process-wide wiring that offers it on an entry road; sheet ids; the break key.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "capi/host_call.h"
#include "capi/host_registration.h"
#include "capi/host_state.h"
#include "om/idle.h"
#include "sheet/capi/host.h"
#include "sheet/capi/records.h"
#include "sheet/xll.h"

namespace sheet::capi {
namespace host {
namespace {

// Call::Arg returns a reference, so the record it answers for an absent argument has to outlive
// the call.
const XLOPER12 kMissing = [] {
  XLOPER12 r{};
  r.xltype = xltypeMissing;
  return r;
}();

// The handler of a function number: every family's entries in one table sorted by number, built
// once (the first family that names a number answers it).
const HandlerEntry* FindHandler(int xlfn) {
  static const std::vector<HandlerEntry> table = [] {
    std::vector<HandlerEntry> t;
    // The order of the families decides who answers a number that two of them list: the stable
    // sort keeps this order among equal numbers, and unique then keeps the first.
    for (auto family : {ServiceHandlers(), NameHandlers(), CellHandlers(), WorkspaceHandlers(),
                        RegistrationHandlers(), WorksheetFunctionHandlers()})
      t.insert(t.end(), family.begin(), family.end());
    const auto byNumber = [](const HandlerEntry& a, const HandlerEntry& b) { return a.xlfn < b.xlfn; };
    std::stable_sort(t.begin(), t.end(), byNumber);
    const auto sameNumber = [](const HandlerEntry& a, const HandlerEntry& b) { return a.xlfn == b.xlfn; };
    t.erase(std::unique(t.begin(), t.end(), sameNumber), t.end());
    return t;
  }();
  const auto it = std::lower_bound(table.begin(), table.end(), xlfn,
                                   [](const HandlerEntry& e, int number) { return e.xlfn < number; });
  // lower_bound stops at the first number that is not smaller, which may be a different one, hence
  // the comparison. The pointer stays valid because the table is static and does not change once
  // built.
  return it != table.end() && it->xlfn == xlfn ? &*it : nullptr;
}

// Ties the installed dispatcher to one application. It holds only a reference, so it must be
// uninstalled before that application goes away; Withdraw does this.
class HostDispatcher : public Dispatcher {
 public:
  explicit HostDispatcher(Application& app) : app_(app) {}
  int Call12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) override {
    return CallHost(app_, xlfn, std::span<XLOPER12* const>(args, static_cast<std::size_t>(count)), result);
  }

 private:
  Application& app_;
};

// Sheet ids are handed out once per sheet and never reused.
struct SheetIds {
  std::mutex mutex;
  // The two maps mirror each other and are filled together under the mutex. The sheet pointers
  // serve as identities and own nothing.
  std::unordered_map<const Sheet*, IDSHEET> ids;
  std::unordered_map<IDSHEET, const Sheet*> sheets;
  // Starts at 1, so 0 is not handed out as an id.
  IDSHEET next = 1;
};
SheetIds& Ids() {
  static SheetIds ids;
  return ids;
}

}  // namespace

// Lets a handler read an optional argument without checking the count: past the end it sees a
// missing record.
const XLOPER12& Call::Arg(std::size_t i) const { return i < args.size() ? *args[i] : kMissing; }

// Takes over the record in either case: its contents pass to the caller or are freed here. A
// handler must not release or reuse them afterwards.
int Call::Return(XLOPER12 record) const {
  if (result != nullptr) *result = record;
  else FreeContents(record);
  return xlretSuccess;
}

FormulaDialect Call::Dialect(RefStyle style) const {
  return intl ? FormulaDialect::English(style) : app.international.LocalDialect(style);
}

bool IsEnglishForm(const FormulaDialect& d) {
  const FormulaDialect english = FormulaDialect::English(d.style);
  // One difference is enough to require a translation, for instance a semicolon as list separator
  // with English function names.
  return d.listSeparator == english.listSeparator && d.decimal == english.decimal &&
         d.arrayColSeparator == english.arrayColSeparator && d.arrayRowSeparator == english.arrayRowSeparator &&
         d.letters.row == english.letters.row && d.letters.col == english.letters.col && d.IsEnglishNames();
}

int RequireAreas(Call& call, std::size_t index, std::vector<RangeRef>& areas) {
  auto found = AreasOf(call.app, call.Arg(index));
  if (!found) return xlretInvXloper;
  areas = std::move(*found);
  return xlretSuccess;
}

std::wstring BookSheetName(const Sheet& sheet) { return L"[" + sheet.workbook().name() + L"]" + sheet.name(); }

Sheet* SheetByText(Application& app, std::wstring_view text) {
  std::wstring book, sheet;
  if (!text.empty() && text.front() == L'[') {
    const std::size_t close = text.rfind(L']');  // a book's name may hold brackets, a sheet's never
    if (close == std::wstring_view::npos) return nullptr;
    // In "[Book1]Sheet1" the closing bracket is at index 6, so the book is the 5 characters from
    // index 1 and the sheet starts at index 7.
    book = std::wstring(text.substr(1, close - 1));
    sheet = std::wstring(text.substr(close + 1));
  } else {
    sheet = std::wstring(text);
  }
  if (book.empty()) {
    Workbook* active = app.activeWorkbook();
    if (active == nullptr) return nullptr;
    // A sheet of the active workbook wins over an open workbook of the same name.
    if (Sheet* s = active->FindSheet(sheet)) return s;
    Workbook* named = app.FindWorkbook(sheet);  // a workbook's name: its active sheet
    return named != nullptr ? named->activeSheet() : nullptr;
  }
  Workbook* wb = app.FindWorkbook(book);
  if (wb == nullptr) return nullptr;
  // "[Book1]" with nothing after the bracket means that workbook's active sheet.
  return sheet.empty() ? wb->activeSheet() : wb->FindSheet(sheet);
}

}  // namespace host

int CallHost(Application& app, int xlfn, std::span<XLOPER12* const> args, XLOPER12* result) {
  // A call that raises events (xlSet, a recalculation) ends with the idle pass they owe.
  om::ActionScope action;
  try {
    // All the records are checked before a handler is looked up, so handlers can rely on non-null,
    // well-formed arguments.
    for (XLOPER12* a : args)
      if (a == nullptr || !IsWellFormed(*a)) return xlretInvXloper;
    // The tables list numbers without the international bit; it is cut off for the search and
    // passed on as Call::intl.
    const int base = xlfn & ~xlIntl;
    const host::HandlerEntry* found = host::FindHandler(base);
    if (found == nullptr) return xlretInvXlfn;
    const host::HandlerEntry& entry = *found;
    if (static_cast<int>(args.size()) < entry.minArgs || static_cast<int>(args.size()) > entry.maxArgs)
      return xlretInvCount;
    // Dispatch tests commands as well, but it does not know the macroOnly flag, and CallHost can
    // be called without passing through an entry.
    if ((entry.macroOnly || IsCommand(base)) && !InMacroContext()) return xlretFailed;
    host::Call call{app, base, (xlfn & xlIntl) != 0, args, result};
    return entry.handler(call);
  } catch (...) {
    return xlretFailed;
  }
}

void OfferCApi(Application& app, EntryRoad road, std::wstring_view programPath,
               std::span<const WIN32_EXPORT> programExports) {
  host::HostState& state = host::StateOf(app);
  // Made once for each application and reused, so offering the API again on another road keeps the
  // same dispatcher.
  if (!state.dispatcher) state.dispatcher = std::make_unique<host::HostDispatcher>(app);
  // Installed before the road is opened, so that an add-in that finds an entry also finds a
  // dispatcher behind it.
  InstallDispatcher(state.dispatcher.get());
  InstallEntryRoad(road, programPath, programExports);
}

namespace host {

void Withdraw(HostState& state) {
  Application& app = *state.app;
  // Add-ins are unloaded while the dispatcher is still installed, so calls they make on the way
  // out can still be answered.
  for (const std::wstring& path : LoadedXlls(app)) UnloadXll(app, path);
  // Another application may have installed its own dispatcher since; in that case neither it nor
  // the road is touched.
  if (state.dispatcher && InstalledDispatcher() == state.dispatcher.get()) {
    InstallDispatcher(nullptr);
    UninstallEntryRoad();
  }
  // Functions registered outside an XLL's xlAutoOpen (by CALL, say) hold their modules too.
  while (!state.registrations.empty()) RemoveRegistration(state, state.registrations.size() - 1);
  // Comes last, after the registrations that hold these modules are gone.
  ReleaseCallModules(state);
}

}  // namespace host

void WithdrawCApi(Application& app) {
  // An application that has no state has nothing to withdraw, so none is looked up through StateOf
  // here.
  host::HostState* state = host::FindState(app);
  if (state == nullptr) return;
  host::Withdraw(*state);
  // Dropping the state destroys the dispatcher it owns, so this has to follow Withdraw, which
  // uninstalls it.
  host::DropState(app);
}

void PressBreakKey(Application& app) { host::StateOf(app).breakPending = true; }
bool BreakPending(Application& app) {
  host::HostState& state = host::StateOf(app);
  // A hit by the poll is stored, so the break stays pending in later calls even when the poll no
  // longer reports the key.
  if (state.breakPoll != nullptr && state.breakPoll()) state.breakPending = true;
  return state.breakPending;
}
void SetBreakKeyPoll(Application& app, bool (*poll)()) { host::StateOf(app).breakPoll = poll; }

IDSHEET SheetIdOf(const Sheet& sheet) {
  host::SheetIds& ids = host::Ids();
  std::lock_guard lock(ids.mutex);
  auto found = ids.ids.find(&sheet);
  // Asking again for the same sheet gives the same id.
  if (found != ids.ids.end()) return found->second;
  const IDSHEET id = ids.next++;
  ids.ids.emplace(&sheet, id);
  ids.sheets.emplace(id, &sheet);
  return id;
}

Sheet* SheetFromId(Application& app, IDSHEET id) {
  // Only compared by address and not dereferenced, since the sheet may have been deleted after its
  // id was handed out.
  const Sheet* candidate = nullptr;
  {
    host::SheetIds& ids = host::Ids();
    std::lock_guard lock(ids.mutex);
    auto found = ids.sheets.find(id);
    if (found == ids.sheets.end()) return nullptr;
    candidate = found->second;
  }
  // Only a sheet that still belongs to one of the application's workbooks is answered.
  for (std::size_t b = 0; b < app.WorkbookCount(); ++b) {
    Workbook& wb = app.workbook(b);
    for (std::size_t s = 0; s < wb.SheetCount(); ++s)
      if (&wb.sheet(s) == candidate) return &wb.sheet(s);
  }
  return nullptr;
}

}  // namespace sheet::capi
