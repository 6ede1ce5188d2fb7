// Case, CaseCollection and CaseCollectionEnum: declared by the type library, almost entirely not
// provided. A Case knows its problem; the collection is always empty.
#include "objectmodel/om_object.h"
#include "objectmodel/problem.h"

// Serves late-bound callers a Case whose one working member is Problem; the other members of Case
// and every member of CaseCollection are table entries marked not implemented. The two interface
// classes share the same pattern: a C++ class derived from CDispatchObject, a member table, a type
// description built from that table, and a binding that ties the description to its ClassId. The
// enumerator has no table and is bound by hand at the end.
AMBREL_OM_INTERFACE(ICase, ClassId::Case);
AMBREL_OM_INTERFACE(ICaseCollection, ClassId::CaseCollection);

namespace Ambrel::COMSDK {

namespace {

using ole::atl::NotImplemented;

class Case : public CDispatchObject<Case, ICase, ClassId::Case>, public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(Case)
  HRESULT get_Problem(IDispatch** value) {
    // Runs before the owner is looked up, so a null out pointer is answered with E_POINTER whether
    // or not the case has a problem.
    if (NullOut(value)) return E_POINTER;
    Problem* problem = OwnerProblem();
    if (problem == nullptr) return Error(L"Problem not defined.");
    // QueryInterface adds the reference that the caller receives and must release.
    return problem->GetUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(value));
  }
};

class CaseCollection : public CDispatchObject<CaseCollection, ICaseCollection, ClassId::CaseCollection>,
                       public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(CaseCollection)
};

// The enumerator's members all answer E_NOTIMPL.
class CaseCollectionEnum : public CComObjectRootEx<CComSingleThreadModel>, public IEnumVARIANT, public IProvideClassInfo {
 public:
  static constexpr ClassId kClassId = ClassId::CaseCollectionEnum;
  BEGIN_COM_MAP(CaseCollectionEnum)
  COM_INTERFACE_ENTRY(IEnumVARIANT)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  END_COM_MAP()
  STDMETHOD(Next)(ULONG, VARIANT*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(Skip)(ULONG) override { return E_NOTIMPL; }
  STDMETHOD(Reset)() override { return E_NOTIMPL; }
  STDMETHOD(Clone)(IEnumVARIANT**) override { return E_NOTIMPL; }
  // Unlike the four enumeration methods, this one delegates to a real lookup, keyed by kClassId.
  STDMETHOD(GetClassInfo)(ITypeInfo** info) override { return GetCoclassTypeInfo(kClassId, info); }
};

// Name takes two rows with the same id 2, one for reading and one for writing; the invoke kind
// tells them apart.
const OleMemberDesc kCaseMembers[] = {
    ole::atl::PropGet<&Case::get_Problem>(1, L"Problem"),
    NotImplemented(2, L"Name", INVOKE_PROPERTYGET, VT_BSTR),
    NotImplemented(2, L"Name", INVOKE_PROPERTYPUT),
    NotImplemented(3, L"Index", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(4, L"Model", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(5, L"Engine", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(6, L"Variables", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(7, L"Functions", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(8, L"MakeCurrent", INVOKE_FUNC),
};
// Ids 0 and -4 are the standard Automation ids for the default member and for the enumerator.
const OleMemberDesc kCollectionMembers[] = {
    NotImplemented(0, L"Item", INVOKE_PROPERTYGET, VT_DISPATCH), NotImplemented(1, L"Count", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(2, L"Add", INVOKE_FUNC),    NotImplemented(3, L"Insert", INVOKE_FUNC),
    NotImplemented(4, L"Clear", INVOKE_FUNC),  NotImplemented(5, L"Remove", INVOKE_FUNC),
    NotImplemented(-4, L"_NewEnum", INVOKE_PROPERTYGET, VT_UNKNOWN),
};
const OleTypeDesc kCase = AMBREL_OM_INTERFACE_DESC(ClassId::Case, kCaseMembers, nullptr);
const OleTypeDesc kCaseCollection = AMBREL_OM_INTERFACE_DESC(ClassId::CaseCollection, kCollectionMembers, nullptr);

}  // namespace

AMBREL_OM_CLASS(Case, kCase)
AMBREL_OM_CLASS(CaseCollection, kCaseCollection)
namespace {
// The last argument is null because an enumerator has no member table to describe.
const bool caseEnumBound = BindClass(ClassId::CaseCollectionEnum, &ole::atl::CreateInstance<CaseCollectionEnum>, nullptr);
}

}  // namespace Ambrel::COMSDK
