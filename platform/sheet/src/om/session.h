// The state the object model keeps beside the spreadsheet core for one Application: settings the
// core does not hold (version, remembered Find settings, protection and sharing flags), the macro
// recorder's log, the log of formatting calls that are accepted and recorded, the command bars,
// the macros the host registered, the macro runner and the add-ins.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "om/command_bar_data.h"
#include "sheet/macro_runner.h"
#include "sheet/object_model.h"
#include "sheet/workbook.h"

namespace sheet::om {

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return CompareTextNoCase(a, b) < 0; }
};

struct ComAddInState {
  std::wstring progId;
  CComPtr<IUnknown> object;  // the add-in's IDTExtensibility2, while connected
  bool connected = false;
};

struct Session {
  explicit Session(Application& a) : app(a) {}

  Application& app;
  std::wstring version = L"12.0";
  std::vector<std::wstring> recordedMacros;
  std::vector<std::wstring> formatLog;
  FindOptions rememberedFind;
  std::set<const Sheet*> protectedSheets;
  // Protected by Protect or the file it was read from (the sheet's own flag, which a save keeps), or
  // by a test.
  bool IsProtected(const Sheet& sheet) const { return sheet.protectedContents || protectedSheets.count(&sheet) > 0; }
  std::set<const Workbook*> sharedBooks;
  // The command bars, made when first asked for (a command that shows no menu never makes them).
  ControlNode& CommandBars() {
    if (!commandBars_) commandBars_ = MakeStandardCommandBars();
    return *commandBars_;
  }
  std::map<std::wstring, MacroFunction, NoCaseLess> macros;
  MacroRunner runner;
  std::vector<ComAddInState> comAddIns;
  std::map<std::wstring, std::wstring, NoCaseLess> addInTitles;  // XLL path -> title
  std::vector<std::wstring> startupMessages;
  std::function<Workbook*(Application&, const std::wstring& path, std::wstring* error)> workbookOpener;
  bool startedUp = false;

  bool IsLive(const Workbook* book) const;
  bool IsLive(const Sheet* sheet) const;
  void Log(std::wstring entry) { formatLog.push_back(std::move(entry)); }

 private:
  std::shared_ptr<ControlNode> commandBars_;
};

// The text of a failing core edit, as the spreadsheet words its refusal.
[[noreturn]] void Fail(const std::wstring& what);

}  // namespace sheet::om
