// What the C API host keeps per Application (registered functions, the add-in name space of
// SET.NAME, the break key, open XLLs) and per thread (which module and which cell are calling).
// It is an extension of the Application: when the Application closes, the C API is withdrawn
// from it (its XLLs closed, its dispatcher removed) while it is still whole.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/capi/dispatcher.h"
#include "sheet/capi/type_text.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "win32/types.h"

namespace sheet::capi::host {

// One function registered through xlfRegister.
struct Registration {
  double id = 0;               // the register id handed out
  std::wstring modulePath;     // as given
  HMODULE module = nullptr;    // a LoadLibrary reference, released on unregistering
  std::string procedure;       // export name
  FARPROC proc = nullptr;
  std::wstring typeText;
  TypeText type;
  std::wstring functionText;   // empty: callable only by register id
  int macroType = 1;           // 0 hidden, 1 function, 2 command
  bool inRegistry = false;     // a worksheet function of the application's registry
};

struct OpenXll {
  std::wstring path;
  HMODULE module = nullptr;
};

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return CompareTextNoCase(a, b) < 0; }
};

struct HostState : Extension {
  void OnOwnerClosing() override;

  Application* app = nullptr;
  bool breakPending = false;
  bool (*breakPoll)() = nullptr;  // the host's own break key, asked by xlAbort
  std::map<std::wstring, Value, NoCaseLess> addinNames;  // SET.NAME space, not the workbook's
  std::vector<Registration> registrations;
  double nextRegisterId = 1;
  std::vector<OpenXll> xlls;
  std::vector<OpenXll> callModules;  // modules CALL loaded
  std::unique_ptr<Dispatcher> dispatcher;
  bool macroFunctionsRegistered = false;
};

HostState& StateOf(Application& app);
HostState* FindState(const Application& app);
void DropState(Application& app);
// Closes the XLLs, removes the dispatcher when it is installed, releases every registration and
// module; the state stays (empty).
void Withdraw(HostState& state);

// Registrations are found by id, by function text or by module.
Registration* FindRegistration(HostState& state, double id);
Registration* FindRegistration(HostState& state, std::wstring_view functionText);

// ---- the calling module and cell (thread-local stacks) ----
// Set while the host calls into an add-in (xlAuto*, a registered function, CALL): xlGetName
// answers its path.
class ModuleScope {
 public:
  ModuleScope(std::wstring path, HMODULE module);
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;
};
const std::wstring* CurrentModulePath();

// Set while a registered worksheet function computes a cell: xlfCaller answers the cell, and a
// reference to the cell itself is not calculated yet.
struct CallerInfo {
  Sheet* sheet = nullptr;
  CellPos cell;
  bool macroEquivalent = false;
};
class CallerScope {
 public:
  explicit CallerScope(CallerInfo info);
  ~CallerScope();
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;
};
const CallerInfo* CurrentCaller();

// Set while macro text is evaluated: the macro-sheet functions answer only then.
class MacroTextScope {
 public:
  MacroTextScope();
  ~MacroTextScope();
  MacroTextScope(const MacroTextScope&) = delete;
  MacroTextScope& operator=(const MacroTextScope&) = delete;
};
bool InMacroText();

}  // namespace sheet::capi::host
