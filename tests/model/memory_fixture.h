// The fixture of the in-memory model's tests: the stand-in spreadsheet with a workbook, the module
// that plays the model (memory_test_module.cpp) and the commands it takes, message boxes collected,
// and the sheet's solver_ names as a map for before-and-after comparisons.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sheet/xll.h>
#include <win32/testing.h>

#include "support/live_excel.h"

namespace modeltest {

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

struct Outcome {
  int32_t result = 0;
  std::wstring text;
};

class MemoryTest : public ::testing::Test {
 protected:
  using DoProc = int32_t (*)(IDispatch*, const wchar_t*, wchar_t*, int32_t);
  using ResetProc = void (*)();

  void SetUp() override {
    module = LoadLibraryW(AMBREL_MODEL_MEMORY_MODULE);
    ASSERT_NE(module, nullptr);
    run = reinterpret_cast<DoProc>(GetProcAddress(module, "Memory_Do"));
    reset = reinterpret_cast<ResetProc>(GetProcAddress(module, "Memory_Reset"));
    ASSERT_NE(run, nullptr);
    previousHook = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
    excel.Activate(L"Sheet1");
  }
  void TearDown() override {
    if (reset) reset();
    if (functionsLoaded) {
      excel.Model().ShutDown();
      sheet::UnloadXll(excel.App(), AMBREL32_XLL_PATH);
      CoFreeUnusedLibraries();
    }
    win32::SetMessageBoxHook(previousHook);
    if (module) FreeLibrary(module);
  }

  // The add-in loaded and connected, so that its worksheet functions (ZymCon and the rest) compute
  // model formulas and give their names the add-in's spelling.
  void LoadFunctions() {
    std::wstring error;
    ASSERT_TRUE(sheet::LoadXll(excel.App(), AMBREL32_XLL_PATH, &error)) << Narrow(error);
    functionsLoaded = true;
    HMODULE addin = GetModuleHandleW(AMBREL32_XLL_PATH);
    ASSERT_NE(addin, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(addin, "DllRegisterServer")));
    ASSERT_EQ(reg(), S_OK);
    ASSERT_EQ(excel.Model().ConnectComAddIn(L"Ambrelite.Addin"), S_OK);
    // The companion workbook opened in front; the user's workbook comes back.
    excel.App().Activate(excel.Book());
    excel.Activate(L"Sheet1");
  }

  Outcome Do(const std::wstring& command) {
    std::vector<wchar_t> buffer(65536);
    Outcome o;
    o.result = run(excel.Application(), command.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
    o.text = buffer.data();
    return o;
  }
  void Name(const std::wstring& name, const std::wstring& refersTo, const std::wstring& sheet = L"Sheet1") {
    excel.SetName(sheet, name, refersTo);
  }
  // Every solver_ name of the sheet with its RefersToLocal text.
  std::map<std::wstring, std::wstring> Names(const std::wstring& sheetName = L"Sheet1") {
    std::map<std::wstring, std::wstring> out;
    sheet::Sheet* scope = &excel.CoreSheet(sheetName);
    for (sheet::DefinedName* n : excel.Book().Names())
      if (n->scope() == scope && n->name().rfind(L"solver_", 0) == 0) out[n->name()] = n->RefersToLocal();
    return out;
  }
  sheet::Sheet& Sheet(const std::wstring& name = L"Sheet1") { return excel.CoreSheet(name); }
  void Formula(const std::wstring& sheetName, const std::wstring& cell, const std::wstring& formula) {
    sheet::Sheet& s = Sheet(sheetName);
    const auto areas = excel.App().ResolveReference(cell, &s);
    ASSERT_TRUE(areas && !areas->empty());
    const sheet::CellPos at = areas->front().area.TopLeft();
    ASSERT_TRUE(s.SetFormula(at.row, at.col, formula)) << std::string(formula.begin(), formula.end());
  }
  std::wstring FormulaAt(const std::wstring& sheetName, const std::wstring& cell) {
    sheet::Sheet& s = Sheet(sheetName);
    const auto areas = excel.App().ResolveReference(cell, &s);
    const sheet::CellPos at = areas->front().area.TopLeft();
    return s.GetFormula(at.row, at.col);
  }

  testsupport::LiveExcel excel;
  HMODULE module = nullptr;
  DoProc run = nullptr;
  ResetProc reset = nullptr;
  win32::MessageBoxHook previousHook;
  std::vector<std::wstring> boxes;
  bool functionsLoaded = false;
};

}  // namespace modeltest
