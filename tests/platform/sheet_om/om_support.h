// Shared helpers of the object-model tests: a spreadsheet with its object model, and calls through
// IDispatch exactly as a client makes them (DISPID, flags, arguments in order, reversed on the wire).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole2.h"
#include "sheet/object_model.h"
#include "sheet/workbook.h"
#include "windows.h"

namespace omtest {

// Owns the values that tests exchange with the object model and wraps IDispatch calls so that a
// refused call becomes a recorded test failure. Arguments are built as Var values and go through
// Invoke, which returns an Outcome; Get, Call and Put check its HRESULT, and Obj turns an object
// result into a counted pointer. Tests that expect a refusal use Invoke directly and read the
// Outcome. Var adds no data to VARIANT, which lets Invoke view its arguments as plain VARIANTs.
struct Var : VARIANT {
  Var() { VariantInit(this); }
  Var(const Var& o) {
    VariantInit(this);
    VariantCopy(this, &o);
  }
  Var& operator=(const Var& o) {
    // Clearing first would destroy the source of a self-assignment.
    if (this != &o) {
      VariantClear(this);
      VariantCopy(this, &o);
    }
    return *this;
  }
  ~Var() { VariantClear(this); }
  static Var Text(const std::wstring& t) {
    Var v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
    return v;
  }
  static Var Long(int32_t n) {
    Var v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }
  static Var Int(int32_t n) {
    Var v;
    v.vt = VT_INT;
    v.intVal = n;
    return v;
  }
  static Var Double(double d) {
    Var v;
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
  }
  static Var Bool(bool b) {
    Var v;
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a plain 1 from a C++ bool would not compare equal to it.
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  static Var Object(IDispatch* d) {
    Var v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    // Balances the Release that VariantClear performs in the destructor; the caller keeps its own
    // reference.
    if (d) d->AddRef();
    return v;
  }
  // Automation's marker for an omitted optional argument, which differs from passing VT_NULL or
  // VT_EMPTY.
  static Var Missing() {
    Var v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }
  static Var Null() {
    Var v;
    v.vt = VT_NULL;
    return v;
  }
  std::wstring AsText() const {
    Var t;
    // Converts into a temporary, so the tested value keeps its own type.
    if (FAILED(VariantChangeType(&t, this, 0, VT_BSTR))) return L"<not text>";
    return t.bstrVal ? std::wstring(t.bstrVal, SysStringLen(t.bstrVal)) : L"";
  }
  double AsDouble() const {
    Var t;
    EXPECT_EQ(VariantChangeType(&t, this, 0, VT_R8), S_OK);
    return t.dblVal;
  }
};

// The description, scode and wCode are filled only for DISP_E_EXCEPTION. The 0xFFFF defaults show
// an untouched field, as 0 is a valid argument index.
struct Outcome {
  HRESULT hr = S_OK;
  Var value;
  std::wstring description;
  SCODE scode = 0;
  WORD wCode = 0xFFFF;
  UINT argErr = 0xFFFF;
};

// Invoke with arguments in their natural order; a put passes the last one as the named value.
inline Outcome Invoke(IDispatch* d, DISPID id, WORD flags, std::vector<Var> args = {}) {
  Outcome out;
  // Arguments (1, 2) travel as {2, 1}. For a put, the value written last in args thus lands at
  // index 0, where the named argument must stand.
  std::vector<VARIANT> wire(args.rbegin(), args.rend());  // bitwise views; `args` owns them
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{wire.empty() ? nullptr : wire.data(), nullptr, static_cast<UINT>(wire.size()), 0};
  // The one named argument claims element 0, so a put needs at least its value in args.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO info{};
  out.hr = d->Invoke(id, IID_NULL, 0x0400, flags, &params, &out.value, &info, &out.argErr);
  if (out.hr == DISP_E_EXCEPTION) {
    out.description = info.bstrDescription ? info.bstrDescription : L"";
    out.scode = info.scode;
    out.wCode = info.wCode;
  }
  DispClearExcepInfo(&info);
  return out;
}

// A failed lookup is recorded and the test goes on with the id as left, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
inline DISPID IdOf(IDispatch* d, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id), S_OK) << name;
  return id;
}

inline Var Get(IDispatch* d, DISPID id, std::vector<Var> args = {}) {
  Outcome o = Invoke(d, id, DISPATCH_PROPERTYGET, std::move(args));
  EXPECT_EQ(o.hr, S_OK) << std::hex << "DISPID 0x" << id << " " << std::string(o.description.begin(), o.description.end());
  return o.value;
}
inline Var Call(IDispatch* d, DISPID id, std::vector<Var> args = {}) {
  Outcome o = Invoke(d, id, DISPATCH_METHOD, std::move(args));
  EXPECT_EQ(o.hr, S_OK) << std::hex << "DISPID 0x" << id << " " << std::string(o.description.begin(), o.description.end());
  return o.value;
}
inline void Put(IDispatch* d, DISPID id, Var value) {
  Outcome o = Invoke(d, id, DISPATCH_PROPERTYPUT, {std::move(value)});
  EXPECT_EQ(o.hr, S_OK) << std::hex << "DISPID 0x" << id << " " << std::string(o.description.begin(), o.description.end());
}
// The returned pointer holds its own reference, so it outlives the Var. A value that is no object
// gives a null pointer besides the failure.
inline CComPtr<IDispatch> Obj(const Var& v) {
  EXPECT_EQ(v.vt, VT_DISPATCH);
  return CComPtr<IDispatch>(v.vt == VT_DISPATCH ? v.pdispVal : nullptr);
}
inline CComPtr<IDispatch> GetObj(IDispatch* d, DISPID id, std::vector<Var> args = {}) { return Obj(Get(d, id, std::move(args))); }

// A workbook "Book1" with Sheet1 and Sheet2 and the object model over it.
class OmTest : public ::testing::Test {
 protected:
  OmTest() : book(app.AddWorkbook(L"Book1", 2)), model(app) {}
  sheet::Sheet& Sheet1() { return book.sheet(0); }
  sheet::Sheet& Sheet2() { return book.sheet(1); }
  IDispatch* App() { return model.Dispatch(); }
  // Application.Range(text).
  CComPtr<IDispatch> Range(const std::wstring& text) { return GetObj(App(), 0xC5, {Var::Text(text)}); }
  // With external set the book and sheet are included, as in [Book1]Sheet1!$B$2.
  std::wstring Address(IDispatch* range, bool external = false) {
    return Get(range, 0xEC, {Var::Null(), Var::Null(), Var::Long(1), Var::Bool(external), Var::Null()}).AsText();
  }

  // Declaration order matters: book refers into app and model is built over app, so app is
  // constructed first and destroyed last.
  sheet::Application app;
  sheet::Workbook& book;
  sheet::ObjectModel model;
};

// Writes a text value under a registry key, creating the key.
inline void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  HKEY k = nullptr;
  // A failure here leaves this helper only; the calling test continues.
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // The size is in bytes and counts the terminating null: with two-byte characters, "ab" is (2 +
  // 1) * 2 = 6.
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

}  // namespace omtest
