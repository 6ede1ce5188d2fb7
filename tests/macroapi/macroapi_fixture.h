// The fixture of the macro interface's tests: the stand-in spreadsheet with a workbook, Ambrel32.xll
// loaded and connected as the spreadsheet starts it, its Solv* exports called with VARIANTs by
// value, and the sheet's hidden names read back as text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sheet/xll.h>
#include <win32/testing.h>

#include "support/live_excel.h"

namespace macrotest {

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Argument VARIANTs: V() is an omitted argument, as the macro language passes it.
inline VARIANT V() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}
inline VARIANT V(double x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = x;
  return v;
}
inline VARIANT V(int x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = x;
  return v;
}
inline VARIANT VBool(bool on) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
inline VARIANT VNa() {  // #N/A from a cell
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = static_cast<SCODE>(0x800A07FAu);
  return v;
}

// A text argument; owns its BSTR.
class Text {
 public:
  explicit Text(const wchar_t* text) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocString(text);
  }
  ~Text() { VariantClear(&v_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator VARIANT() const { return v_; }

 private:
  VARIANT v_;
};

// A result VARIANT, cleared with the holder.
class Result {
 public:
  explicit Result(VARIANT v) : v_(v) {}
  ~Result() { VariantClear(&v_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  const VARIANT& operator*() const { return v_; }
  const VARIANT* operator->() const { return &v_; }
  std::wstring Describe() const;

 private:
  VARIANT v_;
};

// An owned VARIANT array of the values given (lower bound `lower`).
class Array {
 public:
  Array(std::vector<VARIANT> items, LONG lower = 0, VARTYPE type = VT_VARIANT) {
    VariantInit(&v_);
    SAFEARRAYBOUND bound{static_cast<ULONG>(items.size()), lower};
    v_.vt = VT_ARRAY | type;
    v_.parray = SafeArrayCreate(type, 1, &bound);
    for (size_t i = 0; i < items.size(); ++i) {
      LONG index = lower + static_cast<LONG>(i);
      if (type == VT_VARIANT) SafeArrayPutElement(v_.parray, &index, &items[i]);
      else if (type == VT_BSTR) SafeArrayPutElement(v_.parray, &index, items[i].bstrVal);
    }
  }
  ~Array() { VariantClear(&v_); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  operator VARIANT() const { return v_; }

 private:
  VARIANT v_;
};

class MacroApiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The export of that name as a function with `n` VARIANT arguments (by value).
  void* Export(const char* name);
  // A setter or editor: the arguments in order, the rest omitted.
  int32_t Set(const char* name, int count, std::vector<VARIANT> given);
  // A getter.
  VARIANT Get(const char* name, VARIANT item, VARIANT sheet);
  // Named arguments by position (1-based) of an export with `count` arguments.
  int32_t SetAt(const char* name, int count, std::map<int, VARIANT> given);

  // Every solver_ and coin_ name of the sheet with its RefersToLocal text.
  std::map<std::wstring, std::wstring> Names(const std::wstring& sheet = L"Sheet1");
  void ClearNames(const std::wstring& sheet = L"Sheet1");
  std::wstring NameText(const std::wstring& name, const std::wstring& sheet = L"Sheet1");
  void Name(const std::wstring& name, const std::wstring& refersTo, const std::wstring& sheet = L"Sheet1") {
    excel.SetName(sheet, name, refersTo);
  }

  // The product mix on Sheet1: quantities B4:D4 (10 each), profit per unit B5:D5 (20, 25, 35), wood,
  // labour and finishing per unit B8:D10 with totals E8:E10 and limits F8:F10 (200, 120, 60), profit
  // F12 (optimum 0, 15, 30 with 1425, found by hand from the two binding rows).
  void FillProductMix();
  // Its model as the macro recorder defines it: reset, F12 maximised over B4:D4 on the LP engine,
  // E8:E10 <= F8:F10, non-negative.
  void DefineProductMix();

  testsupport::LiveExcel excel;
  HMODULE addin = nullptr;
  win32::MessageBoxHook previousHook;
  std::vector<std::wstring> boxes;
};

}  // namespace macrotest
