// The fixture of the object model's tests: the stand-in spreadsheet with a workbook, Ambrel32.xll
// registered (in the test's own registry) and connected as the spreadsheet starts it, and objects
// made by ProgID and driven late bound, as a macro drives them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ole/atl.h>
#include <sheet/xll.h>
#include <win32/testing.h>

#include "support/live_excel.h"

namespace omtest {

// A VARIANT the holder clears.
struct Var {
  Var() { VariantInit(&v); }
  explicit Var(double x) : Var() {
    v.vt = VT_R8;
    v.dblVal = x;
  }
  explicit Var(int x) : Var() {
    v.vt = VT_I4;
    v.lVal = x;
  }
  explicit Var(const wchar_t* text) : Var() {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
  }
  explicit Var(IDispatch* object) : Var() {
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    if (object) object->AddRef();
  }
  Var(const Var& other) : Var() { VariantCopy(&v, &other.v); }
  Var& operator=(const Var& other) {
    if (this != &other) VariantCopy(&v, &other.v);
    return *this;
  }
  ~Var() { VariantClear(&v); }
  VARIANT v;
};

// What a late-bound call gave: its HRESULT, value and the error information.
struct Call {
  HRESULT hr = S_OK;
  Var value;
  std::wstring source;
  std::wstring description;
  SCODE scode = 0;  // the member's own HRESULT when it failed through DISP_E_EXCEPTION
  IDispatch* Object() const { return value.v.vt == VT_DISPATCH ? value.v.pdispVal : nullptr; }
};

// Calls `name` on `object` through GetIDsOfNames and Invoke; arguments in written order.
Call Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Var> args = {});
inline Call Get(IDispatch* object, const wchar_t* name, std::vector<Var> args = {}) {
  return Invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
}
inline Call Put(IDispatch* object, const wchar_t* name, Var value) {
  return Invoke(object, name, DISPATCH_PROPERTYPUT, {std::move(value)});
}
inline Call Do(IDispatch* object, const wchar_t* name, std::vector<Var> args = {}) {
  return Invoke(object, name, DISPATCH_METHOD, std::move(args));
}
// An omitted optional argument.
Var Missing();

class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new object by ProgID (CLSIDFromProgID, CoCreateInstance), as CreateObject makes it.
  CComPtr<IDispatch> Create(const wchar_t* progId, HRESULT* hr = nullptr);
  std::wstring NameText(const std::wstring& sheet, const std::wstring& name);

  testsupport::LiveExcel excel;
  HMODULE addin = nullptr;
  win32::MessageBoxHook previousHook;
};

}  // namespace omtest
