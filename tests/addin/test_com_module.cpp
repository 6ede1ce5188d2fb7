// The module's COM object in-process: its lock count, the global interface table it keeps, the
// registrar's common replacement and the object map that class objects and registration go through.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "addin/com_module.h"

namespace {

// The two ids differ in the last byte (8 against 9), so a map that compared less than the whole
// CLSID would take one class for the other.
constexpr CLSID kFirst{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kSecond{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

std::vector<std::string> g_calls;

HRESULT FirstClassObject(REFIID, void** object) {
  g_calls.push_back("first object");
  *object = nullptr;
  // An answer unlike CLASS_E_CLASSNOTAVAILABLE, so the test can tell a class found in the map from
  // a missing one.
  return E_NOINTERFACE;
}
HRESULT FirstRegistration(bool install) {
  g_calls.push_back(install ? "first register" : "first unregister");
  return S_OK;
}
HRESULT SecondRegistration(bool install) {
  g_calls.push_back(install ? "second register" : "second unregister");
  // Fails on install and succeeds on uninstall, so one entry shows both results passing through
  // RegisterObjectMap.
  return install ? E_ACCESSDENIED : S_OK;
}

TEST(ComModule, LockCountGoesUpAndDown) {
  CAmbrel32Module module;
  EXPECT_EQ(module.GetLockCount(), 0);
  EXPECT_EQ(module.Lock(), 1);
  EXPECT_EQ(module.Lock(), 2);
  EXPECT_EQ(module.Unlock(), 1);
  EXPECT_EQ(module.Unlock(), 0);
}

TEST(ComModule, OneGlobalInterfaceTableHandedOutWithAReferenceEachTime) {
  // The global interface table is a COM object, so the apartment has to exist before GetGITPtr,
  // and the inner scope destroys the module before CoUninitialize.
  CoInitialize(nullptr);
  {
    CAmbrel32Module module;
    EXPECT_EQ(module.GetGITPtr(nullptr), E_POINTER);
    IGlobalInterfaceTable* first = nullptr;
    IGlobalInterfaceTable* second = nullptr;
    ASSERT_EQ(module.GetGITPtr(&first), S_OK);
    ASSERT_EQ(module.GetGITPtr(&second), S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Equal pointers still carry two references, one per successful call, and the caller gives
    // both back before Term.
    first->Release();
    second->Release();
    module.Term();
  }
  CoUninitialize();
}

TEST(ComModule, TheAppIdIsTheCommonReplacement) {
  CAmbrel32Module module;
  std::map<std::wstring, std::wstring> replacements;
  module.AddCommonRGSReplacements(replacements);
  EXPECT_EQ(replacements[L"APPID"], L"{86ECC57C-4AF2-4aec-BFC4-AFADD5BC0ECC}");
}

TEST(ComModule, ClassObjectsAndRegistrationGoThroughTheObjectMap) {
  g_calls.clear();
  CAmbrel32Module module;
  // Starts non-null, so the null checked below must have been written by the failing call.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(module.GetClassObject(kFirst, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(module.RegisterObjectMap(true), S_OK) << "an empty map registers nothing";
  module.AddObjectMapEntry({kFirst, &FirstClassObject, &FirstRegistration});
  module.AddObjectMapEntry({kFirst, nullptr, nullptr});  // a class enters the map once
  module.AddObjectMapEntry({kSecond, nullptr, &SecondRegistration});
  EXPECT_EQ(module.ObjectMap().size(), 2u);
  // E_NOINTERFACE comes from FirstClassObject, so the duplicate entry with null functions did not
  // replace the first one.
  EXPECT_EQ(module.GetClassObject(kFirst, IID_IUnknown, &object), E_NOINTERFACE);
  EXPECT_EQ(module.GetClassObject(kSecond, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(module.RegisterObjectMap(true), E_ACCESSDENIED);
  EXPECT_EQ(module.RegisterObjectMap(false), S_OK);
  // Both passes run in the order of entry, and the refused null pointer call left no trace.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first object", "first register", "second register",
                                               "first unregister", "second unregister"}));
}

}  // namespace
