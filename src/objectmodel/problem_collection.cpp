// ProblemCollection: one Problem for each worksheet of a workbook that carries a model (a
// solver_typ name), in worksheet order; and its enumerator for For Each.
#include <afx.h>

#include <cwctype>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_workbook.h"
#include "objectmodel/om_object.h"
#include "objectmodel/problem.h"

// Putting a workbook drops the old list and scans the sheets again, binding a new Problem to each
// sheet that has the marker name. Item then finds a problem by sheet name or zero-based position,
// and For Each gets an enumerator that calls Item with a rising position. The list is a snapshot:
// sheets that gain or lose a model later show up only after Workbook is put again.
AMBREL_OM_INTERFACE(IProblemCollection, ClassId::ProblemCollection);

namespace Ambrel::COMSDK {

namespace {

// The length test also keeps b[i] in range inside the loop.
bool SameTextNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

class ProblemCollection
    : public CDispatchObject<ProblemCollection, IProblemCollection, ClassId::ProblemCollection> {
 public:
  AMBREL_OM_COM_MAP(ProblemCollection)
  virtual ~ProblemCollection() { ReleaseAll(); }

  // The type of the index picks the lookup: the text "1" looks for a sheet called 1, while the
  // number 1 takes the second problem. An empty variant converts to 0 and so gives the first
  // problem.
  HRESULT get_Item(VARIANT index, IDispatch** value) {
    if (NullOut(value)) return E_POINTER;
    return Guard([&]() -> HRESULT {
      // Script callers may pass a variable as a reference to another VARIANT; one level is
      // unwrapped so that the type test below sees the real value.
      const VARIANT& given = index.vt == (VT_BYREF | VT_VARIANT) && index.pvarVal ? *index.pvarVal : index;
      if (given.vt & VT_BSTR) {  // a text (and every type code with that bit): a sheet's name
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &given, 0, VT_BSTR))) return Error(L"Name not exist.");
        const std::wstring wanted = text.bstrVal ? text.bstrVal : L"";
        VariantClear(&text);
        for (auto it = m_problems.rbegin(); it != m_problems.rend(); ++it) {
          BSTR name = nullptr;
          // A problem that cannot give its name is passed over, so it can still be reached by
          // position.
          if (FAILED((*it)->get_Name(&name))) continue;
          const std::wstring sheetName = name ? name : L"";
          SysFreeString(name);
          // QueryInterface adds the reference that the caller will release; the list keeps its
          // own.
          if (SameTextNoCase(sheetName, wanted)) return (*it)->GetUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(value));
        }
        return Error(L"Name not exist.");
      }
      VARIANT number;
      VariantInit(&number);
      if (FAILED(VariantChangeType(&number, &given, 0, VT_I4))) return Error(L"Invalid value.");
      const LONG position = number.lVal;
      // With two problems, 0 and 1 are accepted, while -1 and 2 are out of bounds.
      if (position < 0 || position >= static_cast<LONG>(m_problems.size())) return Error(L"Out of bounds.");
      return m_problems[static_cast<size_t>(position)]->GetUnknown()->QueryInterface(IID_IDispatch,
                                                                                      reinterpret_cast<void**>(value));
    });
  }
  HRESULT get_Workbook(IDispatch** value) {
    if (NullOut(value)) return E_POINTER;
    if (m_workbook) m_workbook.CopyTo(value);
    return S_OK;
  }
  // Putting null leaves an empty collection with no workbook.
  HRESULT put_Workbook(IDispatch* workbook) {
    return Guard([&]() -> HRESULT {
      ReleaseAll();
      m_workbook = workbook;
      if (workbook != nullptr) Build();
      return S_OK;
    });
  }
  HRESULT get_Count(int32_t* value) {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<int32_t>(m_problems.size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** value);

  size_t Count() const { return m_problems.size(); }

 private:
  // Each Release pairs with the AddRef in Build. A problem that a program still holds lives on
  // outside the list.
  void ReleaseAll() {
    for (CComObject<Problem>* problem : m_problems) problem->Release();
    m_problems.clear();
    m_workbook.Release();
  }
  void Build() {
    m_workbook->AddRef();
    Excel::CExcelWorkbook book(m_workbook, TRUE);
    Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
    const LONG count = sheets.GetCount();
    // The spreadsheet counts sheets from 1, but the list counts from 0 and skips sheets without a
    // model: models on sheets 1 and 3 become items 0 and 1.
    for (LONG i = 1; i <= count; ++i) {
      Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(i));
      Excel::CExcelName typ;
      if (!sheet.GetNames().TryGetItem(L"solver_typ", typ)) continue;
      CComObject<Problem>* problem = nullptr;
      if (FAILED(CComObject<Problem>::CreateInstance(&problem))) throw CSolverException(1);
      // CreateInstance returns an object with a reference count of zero; this is the reference the
      // list owns.
      problem->AddRef();
      VARIANT argument;
      VariantInit(&argument);
      argument.vt = VT_DISPATCH;
      // The pointer is lent for the call only, so the VARIANT is not cleared afterwards.
      argument.pdispVal = sheet.GetIDispatch();
      problem->Init(argument);  // its result is not examined
      m_problems.push_back(problem);
    }
  }

  // Raw pointers that each own one reference, so removing an entry must go with a Release.
  std::vector<CComObject<Problem>*> m_problems;
  CComPtr<IDispatch> m_workbook;
};

// The collection's enumerator: it holds the collection and reads it through Item, so a For Each
// that outlives the program's own reference still walks live problems.
class ProblemCollectionEnum : public CEnumVariantBase<ProblemCollectionEnum> {
 public:
  static constexpr ClassId kClassId = ClassId::ProblemCollectionEnum;
  CComPtr<IDispatch> collection;
  // A copy takes its own counted reference to the same collection; the problems are not
  // duplicated.
  void ShareStorage(ProblemCollectionEnum& copy) const { copy.collection = collection; }

  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (count == 0) return S_OK;
    if (items == nullptr || !collection) return E_POINTER;
    auto* owner = dynamic_cast<ProblemCollection*>(static_cast<IDispatch*>(collection));
    const ULONG total = owner ? static_cast<ULONG>(owner->Count()) : 0;
    // Testing position before subtracting keeps the unsigned difference from wrapping when the
    // list has shrunk. With three problems, position 2 and count 2, n is 1 and the result is
    // S_FALSE, which ends a For Each.
    const ULONG n = std::min<ULONG>(count, position < total ? total - position : 0);
    // Slots beyond n are handed back as empty variants.
    for (ULONG i = 0; i < count; ++i) VariantInit(&items[i]);
    for (ULONG i = 0; i < n; ++i) {
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = static_cast<LONG>(position);
      IDispatch* problem = nullptr;
      const HRESULT hr = owner->get_Item(index, &problem);
      if (FAILED(hr)) return hr;
      items[i].vt = VT_DISPATCH;
      items[i].pdispVal = problem;
      ++position;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
};

// Defined here because it needs the complete enumerator class.
HRESULT ProblemCollection::get__NewEnum(IUnknown** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&]() -> HRESULT {
    CComPtr<CComObject<ProblemCollectionEnum>> made;
    const HRESULT hr = ole::atl::MakeObject(made);
    if (FAILED(hr)) return hr;
    // This reference keeps the collection alive as long as the enumerator; without it Next answers
    // E_POINTER.
    GetUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&made->collection));
    return made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(value));
  });
}

// DISPID 0 is the default member, so a program can index the collection without writing Item.
// DISPID_NEWENUM is the id For Each asks for.
const OleMemberDesc kMembers[] = {
    ole::atl::PropGet<&ProblemCollection::get_Item>(0, L"Item", L"Index"),
    ole::atl::PropGet<&ProblemCollection::get_Workbook>(1, L"Workbook"),
    ole::atl::PropPut<&ProblemCollection::put_Workbook>(1, L"Workbook"),
    ole::atl::PropGet<&ProblemCollection::get_Count>(2, L"Count"),
    ole::atl::PropGet<&ProblemCollection::get__NewEnum>(DISPID_NEWENUM, L"_NewEnum"),
};
const OleTypeDesc kInterface = AMBREL_OM_INTERFACE_DESC(ClassId::ProblemCollection, kMembers, nullptr);
// The enumerator is bound as a side effect of this constant's initialisation.
const bool kEnumBound =
    BindClass(ClassId::ProblemCollectionEnum, &ole::atl::CreateInstance<ProblemCollectionEnum>, nullptr);

}  // namespace

AMBREL_OM_CLASS(ProblemCollection, kInterface)

}  // namespace Ambrel::COMSDK
