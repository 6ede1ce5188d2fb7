// Error reporting of COM classes: ISupportErrorInfo for a class's interfaces, and the helper that
// creates an error object (source, description, interface id) and installs it for the thread.
#pragma once

#include <string>

#include "ole/atl/object.h"
#include "ole/com.h"
#include "ole/errorinfo.h"

namespace ole::atl {

// Installs an error object for the current thread and returns `hr`.
inline HRESULT ReportError(const wchar_t* source, const wchar_t* description, REFGUID guid = GUID_NULL,
                           HRESULT hr = E_FAIL, const wchar_t* helpFile = nullptr, DWORD helpContext = 0) {
  CComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(&create))) return hr;
  create->SetGUID(guid);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  create->SetHelpFile(const_cast<LPOLESTR>(helpFile));
  create->SetHelpContext(helpContext);
  CComPtr<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(&info))) SetErrorInfo(0, info);
  return hr;
}

}  // namespace ole::atl

// The class's ProgID (as the registry gives it for `clsid`) becomes the source.
inline HRESULT AtlReportError(REFCLSID clsid, const wchar_t* description, REFIID iid = GUID_NULL, HRESULT hr = E_FAIL) {
  wchar_t* progId = nullptr;
  std::wstring source;
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) source = progId;
  CoTaskMemFree(progId);
  return ::ole::atl::ReportError(source.c_str(), description, iid, hr);
}

// ISupportErrorInfo answering S_OK for the listed interfaces and S_FALSE for any other.
template <const IID*... Supported>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override {
    return ((*Supported == riid) || ...) ? S_OK : S_FALSE;
  }
};
