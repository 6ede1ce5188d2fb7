// Classes found by ProgID in the registry and created through a test module's DllGetClassObject;
// the module unloaded by CoFreeUnusedLibraries once its DllCanUnloadNow allows it.
#include <gtest/gtest.h>

#include <string>

#include "ole/atl.h"
#include "test_server.h"
#include "win32/testing.h"

namespace {

// Follows a class from its registry keys to a live object. The fixture writes the keys of one test
// class before each test and clears the registry afterwards, so a test may add keys of its own. A
// ProgID leads to a class ID, the class ID to a module path, and the module's class object makes
// the instance. Two tests do without those keys: one registers a class object at run time, the
// other asks for the global interface table. Loaded modules outlive a single call, so objects are
// released before CoFreeUnusedLibraries is expected to unload anything.
void WriteDefault(const std::wstring& path, const std::wstring& value) {
  HKEY key = nullptr;
  // A failed ASSERT leaves only this helper; the calling test or SetUp carries on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A null name sets the key's default value. The size is in bytes and includes the terminator: 17
  // characters are stored as 18 * sizeof(wchar_t).
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Each char becomes one wchar_t with no decoding, so the text is expected to be plain ASCII.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

class ClassRegistry : public testing::Test {
 protected:
  void SetUp() override {
    win32::SetRegistryFile(L"");
    win32::ClearRegistry();
    wchar_t clsid[CHARS_IN_GUID];
    StringFromGUID2(CLSID_TestCounter, clsid, CHARS_IN_GUID);
    WriteDefault(L"OleTest.Counter\\CLSID", clsid);
    WriteDefault(std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32", Widen(OLE_TEST_SERVER_PATH));
    // The class names a versioned ProgID while the key above has none, so going from ProgID to
    // class ID and back gives a different text.
    WriteDefault(std::wstring(L"CLSID\\") + clsid + L"\\ProgID", L"OleTest.Counter.1");
  }
  void TearDown() override { win32::ClearRegistry(); }
};

TEST_F(ClassRegistry, ProgIdAndClassIdBothWays) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"OleTest.Counter", &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_TestCounter);
  EXPECT_EQ(CLSIDFromProgID(L"No.Such.Class", &clsid), CO_E_CLASSSTRING);
  // The failed lookup has overwritten the class ID found just before.
  EXPECT_TRUE(clsid == GUID_NULL);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  ASSERT_EQ(CLSIDFromString(L"OleTest.Counter", &clsid), S_OK);  // a ProgID is accepted too
  EXPECT_TRUE(clsid == CLSID_TestCounter);
  wchar_t* progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCounter, &progId), S_OK);
  EXPECT_STREQ(progId, L"OleTest.Counter.1");
  CoTaskMemFree(progId);
  EXPECT_EQ(ProgIDFromCLSID(IID_IDispatch, &progId), REGDB_E_CLASSNOTREG);
  // The pointer still held the freed text's address before the call; failure has to reset it to
  // null.
  EXPECT_EQ(progId, nullptr);
}

TEST_F(ClassRegistry, CreatedThroughTheModuleAndUnloadedWhenUnused) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated call on the same thread answers S_FALSE but still counts, hence the two
  // CoUninitialize calls at the end.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"OleTest.Counter", &clsid), S_OK);
  CComPtr<ITestCounter> counter;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, reinterpret_cast<void**>(&counter)),
            S_OK);
  LONG value = 0;
  counter->Next(&value);
  counter->Next(&value);
  EXPECT_EQ(value, 2);
  std::wstring path = Widen(OLE_TEST_SERVER_PATH);
  // GetModuleHandleW neither loads the module nor adds a reference, so asking does not affect the
  // unloading under test.
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr);
  CoFreeUnusedLibraries();  // the counter still lives: the module stays
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr);
  counter->Next(&value);
  EXPECT_EQ(value, 3);
  // Drops the only reference to the counter, so the next call can find the module unused.
  counter.Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
  CoUninitialize();
  CoUninitialize();
}

TEST_F(ClassRegistry, FailuresGiveTheDocumentedCodes) {
  // Starts as a non-null value so that the check below proves the failed call cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(IID_IDispatch, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  // The fixture registers the class under InprocServer32 only, so asking for a local server finds
  // nothing.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  CComPtr<IUnknown> outer;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&outer)), S_OK);
  // The outer object is a real one and the same class was just created without it, so the refusal
  // is about aggregation alone.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, outer, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IDispatch, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  outer.Release();
  CoFreeUnusedLibraries();
  // A registered class whose module is missing.
  wchar_t clsid[CHARS_IN_GUID];
  // An interface ID serves as the class ID here, since the fixture has written no keys for it.
  StringFromGUID2(IID_ITestCounter, clsid, CHARS_IN_GUID);
  WriteDefault(std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32", L"/no/such/module.so");
  // The key is found this time and loading fails, which gives another code than an unregistered
  // class.
  EXPECT_EQ(CoCreateInstance(IID_ITestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
}

// A class object the host registers at run time for its own class.
class HostThing : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  // The test needs the object only to be created and to answer for IDispatch, so the members just
  // return E_NOTIMPL.
  BEGIN_COM_MAP(HostThing)
  COM_INTERFACE_ENTRY(IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

TEST_F(ClassRegistry, RuntimeClassObjectsComeFirstUntilRevoked) {
  // No registry key exists for this ID, so a successful creation can only come from the class
  // object registered below.
  constexpr CLSID kHost{0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};
  CComPtr<IUnknown> factory;
  ASSERT_EQ(ole::atl::CreateClassFactory(&ole::atl::CreateInstance<HostThing>, IID_IUnknown,
                                         reinterpret_cast<void**>(&factory)),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kHost, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  CComPtr<IDispatch> thing;
  EXPECT_EQ(thing.CoCreateInstance(kHost, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  EXPECT_TRUE(thing);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  CComPtr<IDispatch> none;
  // With the registration revoked the search finds no class object and no key.
  EXPECT_EQ(none.CoCreateInstance(kHost, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassRegistry, GlobalInterfaceTable) {
  CComPtr<IGlobalInterfaceTable> table;
  ASSERT_EQ(table.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  CComPtr<ICreateErrorInfo> object;
  ASSERT_EQ(CreateErrorInfo(&object), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(object, IID_ICreateErrorInfo, &cookie), S_OK);
  CComPtr<IErrorInfo> back;
  // Registered as ICreateErrorInfo but fetched as IErrorInfo: the table returns whichever
  // interface of the object the caller asks for.
  EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IErrorInfo, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_TRUE(back);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  // The first revoke used up the cookie.
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
}

}  // namespace
