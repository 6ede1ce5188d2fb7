// A small in-process server: exports DllGetClassObject and DllCanUnloadNow by name and offers one
// class from its object map.
#include "ole/atl.h"
#include "test_server.h"

namespace {

class TestCounter : public CComObjectRootEx<CComSingleThreadModel>, public ITestCounter {
 public:
  BEGIN_COM_MAP(TestCounter)
  COM_INTERFACE_ENTRY(ITestCounter)
  END_COM_MAP()

  STDMETHOD(Next)(LONG* value) override {
    if (!value) return E_POINTER;
    *value = ++m_count;
    return S_OK;
  }

 private:
  LONG m_count = 0;
};

}  // namespace

OLE_OBJECT_ENTRY(CLSID_TestCounter, TestCounter, L"OleTest.Counter.1", L"OleTest.Counter", L"TestCounter Object")

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return ole::atl::GetClassObjectFromMap(clsid, riid, object);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ole::atl::CanUnloadNowFromModule();
}
