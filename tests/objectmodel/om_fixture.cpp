// The object model's test fixture (see om_fixture.h).
#include "om_fixture.h"

#include <algorithm>

namespace omtest {

// Drives automation objects late bound and gives each test a spreadsheet with the add-in loaded,
// registered and connected. Invoke resolves a name, passes the arguments and gathers result and
// error texts into one Call; Missing supplies the value that stands for an omitted argument. SetUp
// and TearDown bracket a test, and the message box hook saved by the first is put back by the
// second.
Var Missing() {
  Var v;
  v.v.vt = VT_ERROR;
  v.v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

Call Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Var> args) {
  Call call;
  if (object == nullptr) {
    call.hr = E_POINTER;
    return call;
  }
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  call.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(call.hr)) return call;
  std::vector<VARIANT> reversed;
  // DISPPARAMS holds arguments last first, so {index, value} goes out as {value, index}. These are
  // shallow copies of VARIANTs that args still owns, so they are not cleared here.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must name its new value DISPID_PROPERTYPUT. The name belongs to rgvarg[0],
  // which is the last written argument after the reversal.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO info{};
  call.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &call.value.v, &info, nullptr);
  call.scode = info.scode;
  if (info.bstrSource) call.source = info.bstrSource;
  if (info.bstrDescription) call.description = info.bstrDescription;
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return call;
}

void ObjectModelTest::SetUp() {
  previousHook = win32::SetMessageBoxHook([](const win32::MessageBoxRequest&) { return IDOK; });
  excel.Activate(L"Sheet1");
  std::wstring error;
  ASSERT_TRUE(sheet::LoadXll(excel.App(), AMBREL32_XLL_PATH, &error));
  addin = GetModuleHandleW(AMBREL32_XLL_PATH);
  ASSERT_NE(addin, nullptr);
  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(addin, "DllRegisterServer")));
  ASSERT_EQ(reg(), S_OK);
  ASSERT_EQ(excel.Model().ConnectComAddIn(L"Ambrelite.Addin"), S_OK);
  excel.App().Activate(excel.Book());
  excel.Activate(L"Sheet1");
}

void ObjectModelTest::TearDown() {
  excel.Model().ShutDown();
  sheet::UnloadXll(excel.App(), AMBREL32_XLL_PATH);
  CoFreeUnusedLibraries();
  win32::SetMessageBoxHook(previousHook);
}

CComPtr<IDispatch> ObjectModelTest::Create(const wchar_t* progId, HRESULT* hr) {
  CLSID clsid{};
  HRESULT result = CLSIDFromProgID(progId, &clsid);
  CComPtr<IDispatch> object;
  // A failed lookup skips the creation, so the caller gets a null object and the lookup's HRESULT.
  if (SUCCEEDED(result))
    result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (hr) *hr = result;
  return object;
}

std::wstring ObjectModelTest::NameText(const std::wstring& sheet, const std::wstring& name) {
  return excel.NameRefersTo(sheet, name).value_or(L"<none>");
}

}  // namespace omtest
