// Error objects and the calling thread's current error object.
#include "guard.h"
#include "ole/atl.h"

namespace {

// Supplies error objects and keeps at most one current per thread. A new object is written through
// ICreateErrorInfo and read through IErrorInfo, two interfaces of one instance. SetErrorInfo makes
// an object current for the calling thread, and GetErrorInfo hands it over, leaving the thread
// with none.
class ErrorObject : public CComObjectRootEx<CComSingleThreadModel>, public IErrorInfo, public ICreateErrorInfo {
 public:
  BEGIN_COM_MAP(ErrorObject)
  COM_INTERFACE_ENTRY(IErrorInfo)
  COM_INTERFACE_ENTRY(ICreateErrorInfo)
  END_COM_MAP()

  STDMETHOD(GetGUID)(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  STDMETHOD(GetSource)(BSTR* source) override { return m_source.CopyTo(source); }
  STDMETHOD(GetDescription)(BSTR* description) override { return m_description.CopyTo(description); }
  STDMETHOD(GetHelpFile)(BSTR* helpFile) override { return m_helpFile.CopyTo(helpFile); }
  STDMETHOD(GetHelpContext)(DWORD* helpContext) override {
    if (!helpContext) return E_INVALIDARG;
    *helpContext = m_helpContext;
    return S_OK;
  }
  STDMETHOD(SetGUID)(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  STDMETHOD(SetSource)(LPOLESTR source) override { return Set(m_source, source); }
  STDMETHOD(SetDescription)(LPOLESTR description) override { return Set(m_description, description); }
  STDMETHOD(SetHelpFile)(LPOLESTR helpFile) override { return Set(m_helpFile, helpFile); }
  STDMETHOD(SetHelpContext)(DWORD helpContext) override {
    m_helpContext = helpContext;
    return S_OK;
  }

 private:
  static HRESULT Set(CComBSTR& field, LPOLESTR text) {
    field = text;
    // A null text is a valid way to empty the field; a null field after a non-null text means the
    // string could not be allocated.
    return (text && !field) ? E_OUTOFMEMORY : S_OK;
  }

  GUID m_guid = GUID_NULL;
  CComBSTR m_source, m_description, m_helpFile;
  DWORD m_helpContext = 0;
};

thread_local CComPtr<IErrorInfo> currentError;

}  // namespace

WIN32_API HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  return ole::Guarded([&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    return ole::atl::CreateInstance<ErrorObject>(nullptr, IID_ICreateErrorInfo, reinterpret_cast<void**>(info));
  });
}

WIN32_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  return ole::Guarded([&]() -> HRESULT {
    if (reserved != 0) return E_INVALIDARG;
    // The smart pointer takes its own reference and releases the previous object; passing null
    // just clears the current error.
    currentError = info;
    return S_OK;
  });
}

WIN32_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  return ole::Guarded([&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    *info = currentError.Detach();
    // Detach gave the thread's reference to the caller, who must release it. A second call with no
    // SetErrorInfo between returns S_FALSE and null.
    return *info ? S_OK : S_FALSE;
  });
}
