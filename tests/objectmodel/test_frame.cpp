// The frame seen by a program: creation by ProgID, registration, dispatch by name table, error
// reporting with the class's identity, unimplemented classes and aggregation.
#include <cwchar>
#include <set>

#include "om_fixture.h"
#include "objectmodel/class_ids.h"
#include "objectmodel/type_library.h"

namespace omtest {
namespace {

using Ambrel::COMSDK::AllClasses;
using Ambrel::COMSDK::ClassClsid;

std::wstring RegDefault(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
  wchar_t value[512] = {};
  // One character is held back from the size, so the zeroed buffer still ends in a terminator when
  // the stored string has none; up to 511 characters fit.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? value : L"<none>";
}
// Tells a present key without a default value from an absent one, which RegDefault reports alike.
// The checks on Programmable and on the library's version key need only the key itself.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
// Gives the braced, hyphenated form of 38 characters plus terminator, the spelling that the
// registry keys and values are compared with.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID] = {};
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

using FrameTest = ObjectModelTest;

// Follows the registration in both directions. For Ambrel32.Problem, CurVer must name
// Ambrel32.Problem.1, both ProgIDs must lead to the same class id, and the class id's key must
// lead back to each of them.
TEST_F(FrameTest, EveryClassIsRegisteredUnderBothProgIdsWithItsTypeLibrary) {
  std::set<std::wstring> seen;
  for (const auto& info : AllClasses()) {
    const std::wstring clsid = GuidText(ClassClsid(info.id));
    const std::wstring progId = info.progId;
    // Names the class in a failure message, since the checks below are the same for each turn of
    // the loop. Narrowing character by character works for plain ASCII ProgIDs.
    SCOPED_TRACE(std::string(progId.begin(), progId.end()));
    EXPECT_TRUE(seen.insert(clsid).second) << "class ids are distinct";
    EXPECT_EQ(RegDefault(progId), std::wstring(info.name) + L" Object");
    EXPECT_EQ(RegDefault(progId + L"\\CLSID"), clsid);
    EXPECT_EQ(RegDefault(progId + L"\\CurVer"), progId + L".1");
    EXPECT_EQ(RegDefault(progId + L".1\\CLSID"), clsid);
    EXPECT_EQ(RegDefault(L"CLSID\\" + clsid + L"\\ProgID"), progId + L".1");
    EXPECT_EQ(RegDefault(L"CLSID\\" + clsid + L"\\VersionIndependentProgID"), progId);
    EXPECT_EQ(RegDefault(L"CLSID\\" + clsid + L"\\InprocServer32"), AMBREL32_XLL_PATH);
    EXPECT_EQ(RegDefault(L"CLSID\\" + clsid + L"\\TypeLib"), GuidText(Ambrel::COMSDK::kLibId));
    EXPECT_TRUE(KeyExists(L"CLSID\\" + clsid + L"\\Programmable"));
  }
  EXPECT_TRUE(KeyExists(L"TypeLib\\" + GuidText(Ambrel::COMSDK::kLibId) + L"\\7.0"));
}

// Another server's class id is planted under Ambrel32.Constants before unregistering. That value
// has to survive, while Ambrel32.Problem, still pointing at its own class, has to go together with
// its CLSID entry. Removing ProgIDs without regard to their current class id would break the first
// check.
TEST_F(FrameTest, UnregisteringLeavesAProgIdThatAnotherServerTookOver) {
  const std::wstring foreign = L"{01234567-89AB-CDEF-0123-456789ABCDEF}";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Ambrel32.Constants\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value is counted in bytes and includes the terminator, hence the added
  // one before the multiplication.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(foreign.c_str()),
                 static_cast<DWORD>((foreign.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  // Calls the module's own export, as a registration tool would. The detour through a plain
  // function pointer type avoids compiler warnings about casting between unlike signatures.
  auto unreg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(addin, "DllUnregisterServer")));
  ASSERT_EQ(unreg(), S_OK);
  EXPECT_EQ(RegDefault(L"Ambrel32.Constants\\CLSID"), foreign);
  EXPECT_EQ(RegDefault(L"Ambrel32.Problem\\CLSID"), L"<none>");
  EXPECT_EQ(RegDefault(L"CLSID\\" + GuidText(ClassClsid(Ambrel::COMSDK::ClassId::Problem))), L"<none>");
}

TEST_F(FrameTest, ConstantsThroughLateBinding) {
  CComPtr<IDispatch> constants = Create(L"Ambrel32.Constants");
  ASSERT_TRUE(constants);
  Call pinf = Get(constants, L"PINF");
  ASSERT_EQ(pinf.hr, S_OK);
  EXPECT_EQ(pinf.value.v.vt, VT_R8);
  EXPECT_EQ(pinf.value.v.dblVal, 1e30);
  // The lower-case spelling is deliberate: it has to reach the same member as MINF would.
  EXPECT_EQ(Get(constants, L"minf").value.v.dblVal, -1e30);
  EXPECT_EQ(Get(constants, L"get_PINF").value.v.dblVal, 1e30) << "accessor names are in the table";
}

TEST_F(FrameTest, NameTableLookupIsCaseBlindAndFailsWholeOnOneUnknownName) {
  CComPtr<IDispatch> problem = Create(L"Ambrel32.Problem.1");
  ASSERT_TRUE(problem);
  struct Case {
    std::vector<const wchar_t*> names;
    HRESULT hr;
    DISPID first;
  };
  const Case cases[] = {
      {{L"init"}, S_OK, 24},          {{L"INIT"}, S_OK, 24},      {{L"get_Name"}, S_OK, 2},
      {{L"put_ProblemType"}, S_OK, 1}, {{L"Nothing"}, DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    // The filler 99 shows that the lookup writes the id itself: for an unknown name it must become
    // DISPID_UNKNOWN and not stay as it was.
    std::vector<DISPID> ids(c.names.size(), 99);
    EXPECT_EQ(problem->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(c.names.data()), static_cast<UINT>(c.names.size()),
                                     0, ids.data()),
              c.hr);
    EXPECT_EQ(ids[0], c.first);
  }
}

TEST_F(FrameTest, ErrorInformationCarriesTheVersionedProgIdAndTheText) {
  CComPtr<IDispatch> problem = Create(L"Ambrel32.Problem");
  ASSERT_TRUE(problem);
  // File format 1 is refused, which makes this a short way to raise an error with full
  // information. The object was created by the unversioned ProgID, yet the source below must carry
  // the ".1".
  Call load = Do(problem, L"Load", {Var(L"A1"), Var(1)});
  EXPECT_EQ(load.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(load.source, L"Ambrel32.Problem.1");
  EXPECT_EQ(load.description, L"Not supported file format.");
  CComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(problem->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ClassIid(Ambrel::COMSDK::ClassId::Problem)), S_OK);
  // Only the class's own interface is vouched for; IDispatch gets S_FALSE, which is an answer and
  // not a failure.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(FrameTest, UnimplementedClassesAnswerNotImplementedToEveryMember) {
  for (const wchar_t* progId : {L"Ambrel32.Distribution", L"Ambrel32.DoubleMatrix"}) {
    CComPtr<IDispatch> object = Create(progId);
    ASSERT_TRUE(object);
    // One list of names serves both classes, so a name that a class does not have is passed over
    // below instead of counting as a failure.
    for (const wchar_t* member : {L"Init", L"Mean", L"Size", L"Create", L"IsPSD", L"Value"}) {
      DISPID id = 0;
      LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
      if (object->GetIDsOfNames(IID_NULL, names, 1, 0, &id) != S_OK) continue;
      DISPPARAMS none{};
      VARIANT result;
      VariantInit(&result);
      // Both the property and the method flag are set, so the same call suits either kind of
      // member.
      EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result, nullptr, nullptr),
                E_NOTIMPL);
    }
  }
}

TEST_F(FrameTest, AggregationIsRefusedAndTheOutPointerCleared) {
  CComPtr<IDispatch> outer = Create(L"Ambrel32.Constants");
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Ambrel32.Problem", &clsid), S_OK);
  // Starts as a non-null value so that the last check proves the pointer was cleared and not
  // merely left alone.
  void* object = reinterpret_cast<void*>(1);
  // COM lets an aggregating caller ask for IID_IUnknown only, so asking for that leaves the outer
  // object as the sole reason for the refusal.
  EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
}

TEST_F(FrameTest, ClassInformationAndInterfaces) {
  CComPtr<IDispatch> problem = Create(L"Ambrel32.Problem");
  CComPtr<IProvideClassInfo> provide;
  ASSERT_EQ(problem->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK);
  CComPtr<ITypeInfo> info;
  ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->guid == ClassClsid(Ambrel::COMSDK::ClassId::Problem));
  // The attribute block belongs to the type information and has to be handed back to it, after the
  // last use of attr.
  info->ReleaseTypeAttr(attr);
  void* other = nullptr;
  EXPECT_EQ(problem->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  UINT count = 0;
  EXPECT_EQ(problem->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* none = nullptr;
  // With a count of 1 the only valid index is 0, so index 1 is the first one out of range.
  EXPECT_EQ(problem->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
}

// The type library names each class's default interface "I" + the class name (enumerators serve
// IEnumVARIANT and have no interface of their own there); the coclass keeps the plain name.
TEST_F(FrameTest, TypeLibraryNamesEveryDefaultInterfaceAfterItsClass) {
  CComPtr<ITypeLib> library;
  ASSERT_EQ(Ambrel::COMSDK::GetTypeLibrary(&library), S_OK);
  auto nameOf = [&](REFGUID guid) -> std::wstring {
    CComPtr<ITypeInfo> info;
    if (library->GetTypeInfoOfGuid(guid, &info) != S_OK) return L"<none>";
    BSTR name = nullptr;
    if (info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr) != S_OK) return L"<no name>";
    std::wstring text = name != nullptr ? name : L"";
    // The caller owns the returned string, so it is freed once copied; SysFreeString accepts null.
    SysFreeString(name);
    return text;
  };
  using Ambrel::COMSDK::ClassId;
  // Spelled out by hand so that the naming rule is also checked against literals, not only against
  // the class table. The prefix is added even where the name already begins with I:
  // IIS_StatusBufferRO gives IIIS_StatusBufferRO.
  const struct {
    ClassId id;
    const wchar_t* coclass;
    const wchar_t* interface;
  } kSpelled[] = {
      {ClassId::Problem, L"Problem", L"IProblem"},
      {ClassId::IIS_StatusBufferRO, L"IIS_StatusBufferRO", L"IIIS_StatusBufferRO"},
      {ClassId::Distribution, L"Distribution", L"IDistribution"},
  };
  for (const auto& c : kSpelled) {
    EXPECT_EQ(nameOf(ClassClsid(c.id)), c.coclass);
    EXPECT_EQ(nameOf(Ambrel::COMSDK::ClassIid(c.id)), c.interface);
  }
  for (const auto& info : AllClasses()) {
    SCOPED_TRACE(std::string(info.progId, info.progId + std::wcslen(info.progId)));
    EXPECT_EQ(nameOf(ClassClsid(info.id)), info.name);
    const bool enumerator = info.style == Ambrel::COMSDK::DispatchStyle::Enumerator;
    EXPECT_EQ(nameOf(Ambrel::COMSDK::ClassIid(info.id)), enumerator ? L"<none>" : std::wstring(L"I") + info.name);
  }
}

}  // namespace
}  // namespace omtest
