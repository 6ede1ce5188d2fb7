// The side table of per-Application host state and the thread-local calling stacks.
#include "capi/host_state.h"


#include "sheet/capi/dispatcher.h"

namespace sheet::capi::host {
namespace {

// The key of the extension.
const char kHostStateKey = 0;

struct ModuleFrame {
  std::wstring path;
  HMODULE module;
};
thread_local std::vector<ModuleFrame> moduleStack;
thread_local std::vector<CallerInfo> callerStack;
thread_local int macroTextDepth = 0;

}  // namespace

// Creates the state on first use, while FindState only looks and returns null when there is none.
HostState& StateOf(Application& app) {
  if (HostState* found = FindState(app)) return *found;
  auto made = std::make_unique<HostState>();
  made->app = &app;
  // The key's address identifies the extension; its value is not used.
  return static_cast<HostState&>(app.extensions().Set(&kHostStateKey, std::move(made)));
}

HostState* FindState(const Application& app) { return app.extensions().Find<HostState>(&kHostStateKey); }

void DropState(Application& app) { app.extensions().Take(&kHostStateKey); }

void HostState::OnOwnerClosing() { Withdraw(*this); }

// The result points into the registrations vector, so adding or erasing a registration can leave
// it dangling.
Registration* FindRegistration(HostState& state, double id) {
  for (Registration& r : state.registrations)
    if (r.id == id) return &r;
  return nullptr;
}

Registration* FindRegistration(HostState& state, std::wstring_view functionText) {
  // Entries without function text are skipped, or an empty search text would match one. The first
  // match wins among duplicates.
  for (Registration& r : state.registrations)
    if (!r.functionText.empty() && CompareTextNoCase(r.functionText, functionText) == 0) return &r;
  return nullptr;
}

// The destructor pops whatever is on top, so scopes must end in reverse order on the thread that
// opened them.
ModuleScope::ModuleScope(std::wstring path, HMODULE module) { moduleStack.push_back({std::move(path), module}); }
ModuleScope::~ModuleScope() { moduleStack.pop_back(); }
// The pointer is valid only until the stack next changes, since a nested scope may reallocate it.
const std::wstring* CurrentModulePath() { return moduleStack.empty() ? nullptr : &moduleStack.back().path; }

CallerScope::CallerScope(CallerInfo info) { callerStack.push_back(info); }
CallerScope::~CallerScope() { callerStack.pop_back(); }
const CallerInfo* CurrentCaller() { return callerStack.empty() ? nullptr : &callerStack.back(); }

// A depth, not a flag: when a nested scope ends, 2 drops to 1 and the outer one still counts.
MacroTextScope::MacroTextScope() { ++macroTextDepth; }
MacroTextScope::~MacroTextScope() { --macroTextDepth; }
bool InMacroText() { return macroTextDepth > 0; }

}  // namespace sheet::capi::host
