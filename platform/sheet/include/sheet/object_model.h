// The host's entry to the spreadsheet's object model: the Application as an IDispatch for a
// sheet::Application, add-ins at start-up and exit, command-bar clicks, the idle pass, host macros.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ole2.h"
#include "ole/atl.h"
#include "sheet/macro_runner.h"
#include "sheet/workbook.h"

namespace sheet {

// A macro the host offers to Application.Run: the arguments given (dereferenced) and the result
// to fill. A thrown std::exception becomes the spreadsheet's run-time error.
using MacroFunction = std::function<void(std::span<const VARIANT> arguments, VARIANT& result)>;

namespace om {
class ApplicationObject;
}

// The path of an OPEN value of the start-up list: `/R "C:\x\a.xll"` gives C:\x\a.xll.
std::wstring PathFromOpenValue(const std::wstring& value);

// A test's forced answer of one object-model member, as when the spreadsheet refuses a call: the
// `nth` call (1-based) of the member named `member` (on any object; names compare without case)
// fails with the spreadsheet's run-time error, or, with `value` set, answers that number without
// running. One plan at a time; it fires once and then disarms. Process-wide, for tests only.
struct MemberFault {
  std::wstring member;
  int nth = 1;
  std::optional<double> value;
};
void ArmMemberFault(MemberFault fault);
void DisarmMemberFault();
// Whether the armed plan has fired since it was armed.
bool MemberFaultFired();

class ObjectModel {
 public:
  // The stand-in's version: Application.Version and the Office folder in the registry.
  static constexpr const wchar_t* kVersion = L"12.0";

  explicit ObjectModel(Application& app);
  ~ObjectModel();  // shuts add-ins down when that has not happened
  ObjectModel(const ObjectModel&) = delete;
  ObjectModel& operator=(const ObjectModel&) = delete;

  Application& app() const;
  // The Application object (no reference added: AddRef to keep it beyond this ObjectModel).
  IDispatch* Dispatch() const;

  // Start-up as the spreadsheet does it: the XLLs listed as OPEN, OPEN1, ... (`/R "path"`) under the
  // version's Options key (HKCU, Software, Microsoft, Office, <version>, Excel, Options), then the
  // COM add-ins under the Office add-in key (HKCU, Software, Microsoft, Office, Excel, Addins,
  // <ProgID>) whose LoadBehavior has bit 2 (load at start-up) set: created by ProgID and connected
  // with OnConnection(mode 1), OnAddInsUpdate, OnStartupComplete.
  void StartUp();
  // Exit: OnBeginShutdown, then OnDisconnection(0), for every connected COM add-in; the XLLs are
  // unloaded. Idempotent.
  void ShutDown();
  // Messages of the last start-up (add-ins that could not be loaded).
  const std::vector<std::wstring>& StartupMessages() const;
  // Connects one COM add-in by ProgID now (mode 0, as from the COM Add-ins dialog); S_OK or the failure.
  HRESULT ConnectComAddIn(const std::wstring& progId);
  // Disconnects it (mode 1, the user removed it).
  HRESULT DisconnectComAddIn(const std::wstring& progId);

  // Clicks a command-bar control as the user would: the first control (depth first, bars in
  // order) whose caption matches exactly, or whose id matches. False when there is none.
  bool ClickControl(std::wstring_view caption);
  bool ClickControlById(int id);
  // Captions of every button of the command bars (menu items and toolbar buttons), bars in order.
  std::vector<std::wstring> MenuItemCaptions() const;
  // Captions of the controls of a bar's popup (for example the Tools menu, 30007).
  std::vector<std::wstring> MenuCaptions(std::wstring_view bar, int popupId) const;

  // The idle pass (queued messages and due timers); returns how many were dispatched.
  static int PumpIdle();

  // Macros for Application.Run, by workbook-qualified name ("Book1.xlsm!Macro") or plain name.
  void RegisterMacro(const std::wstring& name, MacroFunction function);
  MacroRunner& runner();
  // Loads a companion macro module for a workbook name (see macro_runner.h).
  bool LoadCompanionModule(const std::wstring& workbookName, const std::wstring& path, std::wstring* error = nullptr);

  // Opening workbook files for Workbooks.Open (an .xlsx reader, when the host has one).
  using WorkbookOpener = std::function<Workbook*(Application&, const std::wstring& path, std::wstring* error)>;
  void SetWorkbookOpener(WorkbookOpener opener);

  // What RecordMacro received, in order, and the formatting calls accepted and recorded.
  const std::vector<std::wstring>& RecordedMacros() const;
  const std::vector<std::wstring>& FormatLog() const;

  // Document states the core does not keep.
  void SetSheetProtected(const Sheet& sheet, bool protectedContents);
  void SetWorkbookShared(const Workbook& book, bool shared);
  // The Trust Center's "Trust access to the VBA project object model", kept in the registry
  // (AccessVBOM under the version's Excel\Security key): whether Workbook.VBProject answers.
  void SetProjectAccessTrusted(bool trusted);
  // The title AddIns shows for a loaded XLL (its file name without extension otherwise).
  void SetAddInTitle(const std::wstring& path, const std::wstring& title);

  om::ApplicationObject& object() const;

 private:
  CComPtr<om::ApplicationObject> app_;
};

}  // namespace sheet
