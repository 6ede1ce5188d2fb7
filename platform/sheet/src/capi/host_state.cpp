// The side table of per-Application host state and the thread-local calling stacks.
#include "capi/host_state.h"

#include <mutex>
#include <unordered_map>

#include "sheet/capi/dispatcher.h"

namespace sheet::capi::host {
namespace {

std::mutex tableMutex;
std::unordered_map<const Application*, std::unique_ptr<HostState>>& Table() {
  static std::unordered_map<const Application*, std::unique_ptr<HostState>> table;
  return table;
}

struct ModuleFrame {
  std::wstring path;
  HMODULE module;
};
thread_local std::vector<ModuleFrame> moduleStack;
thread_local std::vector<CallerInfo> callerStack;
thread_local int macroTextDepth = 0;

}  // namespace

HostState& StateOf(Application& app) {
  std::lock_guard lock(tableMutex);
  auto& slot = Table()[&app];
  if (!slot) {
    slot = std::make_unique<HostState>();
    slot->app = &app;
  }
  return *slot;
}

HostState* FindState(const Application& app) {
  std::lock_guard lock(tableMutex);
  auto found = Table().find(&app);
  return found == Table().end() ? nullptr : found->second.get();
}

void DropState(Application& app) {
  std::unique_ptr<HostState> gone;
  {
    std::lock_guard lock(tableMutex);
    auto found = Table().find(&app);
    if (found == Table().end()) return;
    gone = std::move(found->second);
    Table().erase(found);
  }
}

Registration* FindRegistration(HostState& state, double id) {
  for (Registration& r : state.registrations)
    if (r.id == id) return &r;
  return nullptr;
}

Registration* FindRegistration(HostState& state, std::wstring_view functionText) {
  for (Registration& r : state.registrations)
    if (!r.functionText.empty() && CompareTextNoCase(r.functionText, functionText) == 0) return &r;
  return nullptr;
}

ModuleScope::ModuleScope(std::wstring path, HMODULE module) { moduleStack.push_back({std::move(path), module}); }
ModuleScope::~ModuleScope() { moduleStack.pop_back(); }
const std::wstring* CurrentModulePath() { return moduleStack.empty() ? nullptr : &moduleStack.back().path; }

CallerScope::CallerScope(CallerInfo info) { callerStack.push_back(info); }
CallerScope::~CallerScope() { callerStack.pop_back(); }
const CallerInfo* CurrentCaller() { return callerStack.empty() ? nullptr : &callerStack.back(); }

MacroTextScope::MacroTextScope() { ++macroTextDepth; }
MacroTextScope::~MacroTextScope() { --macroTextDepth; }
bool InMacroText() { return macroTextDepth > 0; }

}  // namespace sheet::capi::host
