// The fixture of the options dialogs' tests: the stand-in spreadsheet with its windows, message
// boxes collected and answered OK, the options test module loaded and attached to the spreadsheet,
// the sheets' hidden option names as maps, and the controls of the dialog in front.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sheet/host_windows.h>
#include <sheet/workbook.h>
#include <win32/testing.h>

#include "options_module_api.h"
#include "support/dialog_script.h"
#include "support/live_excel.h"

namespace optdlg {

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class OptionsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::UseDrivenClock();
    previousHook = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
    excel.Activate(L"Sheet1");
    host = std::make_unique<sheet::HostWindows>(excel.App());
    module = LoadLibraryW(AMBREL_OPTIONS_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    detach = Proc<DetachProc>("OptDlg_Detach");
    engines = Proc<AttachProc>("OptDlg_Attach")(excel.Application());
  }
  void TearDown() override {
    if (detach) detach();
    host.reset();
    if (module) FreeLibrary(module);
    win32::SetMessageBoxHook(previousHook);
    win32::UseRealClock();
  }
  template <class P>
  P Proc(const char* name) {
    auto p = reinterpret_cast<P>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    EXPECT_NE(p, nullptr) << name;
    return p;
  }

  // Every solver_ and coin_ name of a sheet with its RefersToLocal text.
  std::map<std::wstring, std::wstring> Names(const std::wstring& sheetName = L"Sheet1") {
    std::map<std::wstring, std::wstring> out;
    sheet::Sheet* scope = &excel.CoreSheet(sheetName);
    for (sheet::DefinedName* n : excel.Book().Names())
      if (n->scope() == scope && (n->name().rfind(L"solver_", 0) == 0 || n->name().rfind(L"coin_", 0) == 0))
        out[n->name()] = n->RefersToLocal();
    return out;
  }
  void Name(const std::wstring& name, const std::wstring& refersTo) { excel.SetName(L"Sheet1", name, refersTo); }

  // A control of the dialog in front: its text, and whether a button is checked.
  static std::wstring ControlText(const std::wstring& control) {
    wchar_t text[256] = {};
    ::GetWindowTextW(testsupport::DialogScript::Find(control), text, 256);
    return text;
  }
  static bool Checked(const std::wstring& control) {
    return ::SendMessageW(testsupport::DialogScript::Find(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  testsupport::LiveExcel excel;
  std::unique_ptr<sheet::HostWindows> host;
  HMODULE module = nullptr;
  DetachProc detach = nullptr;
  int32_t engines = 0;  // the engines the module's list holds
  win32::MessageBoxHook previousHook;
  std::vector<std::wstring> boxes;
};

}  // namespace optdlg
