// The module's COM object (see com_module.h).
#include "addin/com_module.h"

// Holds the state that the module's COM server shares: a lock count, a cached global interface
// table and a list of served classes. Classes are added to the list first; GetClassObject and
// RegisterObjectMap then walk it in the order of adding. Term gives the table back and clears the
// pointer, so the destructor may call it again.
CAmbrel32Module g_module;

CAmbrel32Module::~CAmbrel32Module() { Term(); }

LONG CAmbrel32Module::Lock() { return ++m_lockCount; }
LONG CAmbrel32Module::Unlock() { return --m_lockCount; }
LONG CAmbrel32Module::GetLockCount() const { return m_lockCount.load(); }

HRESULT CAmbrel32Module::GetGITPtr(IGlobalInterfaceTable** table) {
  if (table == nullptr) return E_POINTER;
  *table = nullptr;
  if (m_git == nullptr) {
    const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_git));
    if (FAILED(hr)) {
      m_git = nullptr;
      return hr;
    }
  }
  // The module keeps its own reference for later calls, and the caller must release this extra
  // one.
  m_git->AddRef();
  *table = m_git;
  return S_OK;
}

void CAmbrel32Module::AddCommonRGSReplacements(std::map<std::wstring, std::wstring>& replacements) const {
  replacements[L"APPID"] = kAmbrelAppId;
}

void CAmbrel32Module::AddObjectMapEntry(const ComObjectMapEntry& entry) {
  for (const ComObjectMapEntry& e : m_objectMap)
    if (IsEqualCLSID(e.clsid, entry.clsid)) return;
  m_objectMap.push_back(entry);
}

HRESULT CAmbrel32Module::GetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ComObjectMapEntry& e : m_objectMap)
    if (IsEqualCLSID(e.clsid, clsid)) return e.getClassObject ? e.getClassObject(riid, object) : E_NOINTERFACE;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CAmbrel32Module::RegisterObjectMap(bool install) const {
  for (const ComObjectMapEntry& e : m_objectMap) {
    if (!e.registerClass) continue;
    const HRESULT hr = e.registerClass(install);
    // Stops at the first failure; entries already handled are not rolled back.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void CAmbrel32Module::Term() {
  if (m_git != nullptr) {
    m_git->Release();
    m_git = nullptr;
  }
}
