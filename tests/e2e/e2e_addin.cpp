// A small add-in module for the whole-road tests of xlhost. It is an XLL that registers nothing,
// answers regsvr32's entries by writing and removing a registry key, takes the Application object
// through SolveX, and has a Solve export that writes into the model's variable cells through the
// object model, so that a test sees it ran: 7 in every variable cell for action 0, 0 for action 2
// (restore); and the macro interface's SolvSolve, SolvFinish and SolvResultMessage over the same
// writes, which xlhost solve calls. Also exports for CALL from macro text and from a companion macro module. With
// AMBREL_E2E_REPORT_DETACH set it says on stderr when it detaches, with its file, so that a test
// sees which modules the spreadsheet releases at exit and in which order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ole2.h"
#include "windows.h"

namespace {

IDispatch* g_application = nullptr;  // not owned, as the add-in keeps it

const wchar_t kKey[] = L"Software\\AmbrelE2E";

HRESULT Invoke(IDispatch* target, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count,
                    flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return target->Invoke(id, IID_NULL, 0x0409, flags, &params, result, nullptr, nullptr);
}

// Application.Range("solver_adj").Value2 = value
bool WriteVariables(double value) {
  if (g_application == nullptr) return false;
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(L"solver_adj");
  VARIANT range;
  VariantInit(&range);
  HRESULT hr = Invoke(g_application, 0xC5, DISPATCH_PROPERTYGET, &name, 1, &range);
  VariantClear(&name);
  if (FAILED(hr) || range.vt != VT_DISPATCH) {
    VariantClear(&range);
    return false;
  }
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_R8;
  number.dblVal = value;
  hr = Invoke(range.pdispVal, 0x56C, DISPATCH_PROPERTYPUT, &number, 1, nullptr);
  VariantClear(&range);
  return SUCCEEDED(hr);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t xlAutoOpen() { return 1; }
__attribute__((visibility("default"))) int32_t xlAutoClose() { return 1; }

__attribute__((visibility("default"))) int32_t SolveX(IDispatch* application) {
  g_application = application;
  return 0;
}

// Action codes as the add-in's Solve takes them: 0 solves, 1 keeps, 2 restores; 13 when the
// model cannot be reached.
__attribute__((visibility("default"))) int32_t Solve(double* action) {
  if (action == nullptr) return 999;
  switch (static_cast<int>(*action)) {
    case 0: return WriteVariables(7) ? 0 : 13;
    case 1: return 1;
    case 2: return WriteVariables(0) ? 1 : 0;
    default: return 0;
  }
}

// The macro road of xlhost solve: SolvSolve (its arguments unread) solves, SolvFinish keeps or
// restores (KeepFinal 2), SolvResultMessage gives a text the add-in owns.
__attribute__((visibility("default"))) VARIANT SolvSolve(VARIANT, VARIANT) {
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_INT;
  result.intVal = WriteVariables(7) ? 0 : 13;
  return result;
}

__attribute__((visibility("default"))) int32_t SolvFinish(VARIANT keepFinal, VARIANT, VARIANT, VARIANT) {
  VARIANT keep;
  VariantInit(&keep);
  if (FAILED(VariantChangeType(&keep, &keepFinal, 0, VT_I4))) return 1;
  return keep.lVal == 2 && !WriteVariables(0) ? 1 : 0;
}

__attribute__((visibility("default"))) BSTR SolvResultMessage() { return SysAllocString(L"The test add-in ran."); }

__attribute__((visibility("default"))) int32_t Twice(int32_t x) { return 2 * x; }

__attribute__((visibility("default"))) double AddUp(double a, double b) { return a + b; }

// ShowRef procedures for a paused solve, each call told on stderr ("showref REASON -> ANSWER"):
// RestartOnce answers 2 (restart) at its first call in the process and 1 (go on) after that;
// AnswerText answers a text that is no number.
__attribute__((visibility("default"))) int32_t RestartOnce(int32_t reason) {
  static bool restarted = false;
  const int32_t answer = restarted ? 1 : 2;
  restarted = true;
  std::fprintf(stderr, "showref %d -> %d\n", static_cast<int>(reason), static_cast<int>(answer));
  return answer;
}

__attribute__((visibility("default"))) VARIANT AnswerText(VARIANT reason) {
  VARIANT number;
  VariantInit(&number);
  VariantChangeType(&number, &reason, 0, VT_I4);
  std::fprintf(stderr, "showref %d -> text\n", static_cast<int>(number.lVal));
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_BSTR;
  result.bstrVal = SysAllocString(L"enough");
  return result;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  const DWORD one = 1;
  const LSTATUS status = RegSetValueExW(key, L"Registered", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  return S_OK;
}
}

namespace {

BOOL Entry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && std::getenv("AMBREL_E2E_REPORT_DETACH") != nullptr) {
    char path[1024] = {};
    GetModuleFileNameA(instance, path, sizeof path);
    std::fprintf(stderr, "detached: %s\n", path);
  }
  return TRUE;
}

// Exports are found by name through the dynamic linker; the table names one so that it is not empty.
const WIN32_EXPORT kExports[] = {{0, "Twice", WIN32_PROC(Twice)}};

}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(&Entry, kExports);
