// Dispatch from a static description (names, arguments, errors), type information, connection
// points advising and firing sinks, and error reporting through Invoke.
#include <gtest/gtest.h>

#include <vector>

#include "ole/atl.h"

namespace {

// Describes a small dual interface in a static table and drives it the way a script host would,
// through GetIDsOfNames, Invoke and ITypeInfo. Call packs arguments into DISPPARAMS, the table
// entry for the DISPID and call kind selects the member, and its result comes back as a VARIANT.
// Setting the count also fires an event through the connection point, and Sink records what
// arrives. Tests make their own counters, but within a test the expected totals build on the calls
// before them. The last two tests cover the variant enumerator and the module's lock count.
constexpr IID IID_ICounterAuto{0x7B2D1E4F, 0x3C50, 0x4D22, {0xAB, 0x21, 0x6F, 0x44, 0x82, 0x31, 0xBC, 0x01}};
constexpr IID DIID_CounterEvents{0x7B2D1E4F, 0x3C50, 0x4D22, {0xAB, 0x21, 0x6F, 0x44, 0x82, 0x31, 0xBC, 0x02}};
constexpr CLSID CLSID_CounterAuto{0x7B2D1E4F, 0x3C50, 0x4D22, {0xAB, 0x21, 0x6F, 0x44, 0x82, 0x31, 0xBC, 0x03}};

// The table below is built from pointers to these members, so their parameter types decide the
// conversions and the type information: LONG step appears as VT_I4, VARIANT times as VT_VARIANT.
// Taking times as a VARIANT lets Add see that it was left out.
struct ICounterAuto : IDispatch {
  STDMETHOD(get_Count)(LONG* value) PURE;
  STDMETHOD(put_Count)(LONG value) PURE;
  STDMETHOD(Add)(LONG step, VARIANT times, LONG* result) PURE;
  STDMETHOD(get_Label)(LONG index, BSTR* text) PURE;
  STDMETHOD(Fail)() PURE;
  STDMETHOD(Flag)(VARIANT_BOOL* inOut) PURE;
};
}  // namespace
// Stands at global scope, which is why the unnamed namespace is closed before it and reopened
// after it.
OLE_INTERFACE_IID(ICounterAuto, IID_ICounterAuto);
namespace {

// Row order matters, because GetFuncDesc takes an index into it: index 2 is Add. Reading and
// writing Count share one DISPID and differ by call kind. A question mark after a parameter name
// makes it optional. PropGet and MethodRet turn the last pointer into the result, while Method
// leaves it a parameter, as Flag needs for InOut.
const OleMemberDesc kCounterMembers[] = {
    ole::atl::PropGet<&ICounterAuto::get_Count>(DISPID_VALUE, L"Count"),
    ole::atl::PropPut<&ICounterAuto::put_Count>(DISPID_VALUE, L"Count", L"Value"),
    ole::atl::MethodRet<&ICounterAuto::Add>(1, L"Add", L"Step,Times?"),
    ole::atl::PropGet<&ICounterAuto::get_Label>(2, L"Label", L"Index"),
    ole::atl::Method<&ICounterAuto::Fail>(3, L"Fail"),
    ole::atl::Method<&ICounterAuto::Flag>(4, L"Flag", L"InOut"),
    ole::atl::NotImplemented(5, L"Later", INVOKE_FUNC),
};
// Counter takes the address of this description as a template argument, so it must have static
// storage. The member count comes from the array and follows when a row is added.
const OleTypeDesc kCounterType{&IID_ICounterAuto, L"ICounterAuto", TKIND_DISPATCH, TYPEFLAG_FDUAL,
                               kCounterMembers,   std::size(kCounterMembers),
                               nullptr,           0,
                               nullptr,           0,
                               L"A counter"};

// The object under test. IDispatchImpl answers Invoke from kCounterType by calling the members
// below, so direct and late-bound calls change the same m_count. The constructor adds the
// connection point that put_Count fires; without it a sink would have nothing to advise.
class Counter : public CComObjectRootEx<CComSingleThreadModel>,
                public IDispatchImpl<ICounterAuto, &kCounterType>,
                public ole::atl::CConnectionPointContainer,
                public ISupportErrorInfoImpl<&IID_ICounterAuto> {
 public:
  // QueryInterface answers from this list. An interface that is inherited but not entered here
  // could not be reached by a client.
  BEGIN_COM_MAP(Counter)
  COM_INTERFACE_ENTRY(ICounterAuto)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()

  Counter() { AddConnectionPoint(DIID_CounterEvents); }

  STDMETHOD(get_Count)(LONG* value) override {
    *value = m_count;
    return S_OK;
  }
  // Stores the value before firing, so a sink that reads the count sees the new one. The result of
  // firing becomes the result of the put, though the count has already changed by then.
  STDMETHOD(put_Count)(LONG value) override {
    m_count = value;
    // The cast selects the VT_I4 constructor; Sink reads lVal without looking at the type.
    CComVariant arg(static_cast<int>(value));
    DISPPARAMS params{&arg, nullptr, 1, 0};
    return FireEvent(DIID_CounterEvents, 7, &params);
  }
  // An optional argument left out by the caller arrives as VT_ERROR and counts as one repetition.
  STDMETHOD(Add)(LONG step, VARIANT times, LONG* result) override {
    LONG n = times.vt == VT_ERROR ? 1 : times.lVal;  // missing: once
    // For other types lVal above held nothing usable, so n is replaced by the converted value: the
    // text "3" gives 3. A failed conversion returns before m_count is touched.
    if (times.vt != VT_ERROR && times.vt != VT_I4) {
      CComVariant converted;
      if (FAILED(VariantChangeType(&converted, &times, 0, VT_I4))) return E_INVALIDARG;
      n = converted.lVal;
    }
    m_count += step * n;
    *result = m_count;
    return S_OK;
  }
  // The text is allocated for the caller, who has to free it.
  STDMETHOD(get_Label)(LONG index, BSTR* text) override {
    *text = SysAllocString(index == 1 ? L"one" : L"other");
    return S_OK;
  }
  // ReportError passes the given code back. Invoke then delivers the source and description in the
  // caller's EXCEPINFO.
  STDMETHOD(Fail)() override {
    return ole::atl::ReportError(L"Test.Counter.1", L"Counter failed.", IID_ICounterAuto, DISP_E_EXCEPTION);
  }
  // VARIANT_TRUE is -1, so the new value is picked by name; a plain ! would produce 1.
  STDMETHOD(Flag)(VARIANT_BOOL* inOut) override {
    *inOut = *inOut ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }

 private:
  LONG m_count = 0;
};

// An event sink that records the events it hears.
class Sink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  // The event interface has no methods of its own beyond IDispatch, so its ID is answered with the
  // IDispatch pointer. Without that entry Advise would refuse the sink with
  // CONNECT_E_CANNOTCONNECT.
  BEGIN_COM_MAP(Sink)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID_CounterEvents, IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Notes the event's DISPID with rgvarg[0], the last argument, which is also the only one for the
  // event used here. An event without arguments is recorded as -1.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    heard.push_back({id, params->cArgs ? params->rgvarg[0].lVal : -1});
    return S_OK;
  }
  std::vector<std::pair<DISPID, LONG>> heard;
};

// Uses EXPECT because ASSERT cannot leave a function that returns a value.
CComPtr<ICounterAuto> MakeCounter() {
  CComPtr<ICounterAuto> counter;
  EXPECT_EQ(ole::atl::CreateInstance<Counter>(nullptr, IID_ICounterAuto, reinterpret_cast<void**>(&counter)), S_OK);
  return counter;
}

// Takes arguments in reading order and reverses them as DISPPARAMS requires: {1, "3"} becomes
// rgvarg[0] = "3" and rgvarg[1] = 1. With namedPut the last argument is the new property value and
// lands at index 0, where its DISPID_PROPERTYPUT name belongs.
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<CComVariant> argsInOrder, VARIANT* result,
             UINT* argErr = nullptr, EXCEPINFO* excep = nullptr, bool namedPut = false) {
  // These are plain bitwise copies and are not cleared. argsInOrder still owns the strings, lives
  // until Invoke has returned and frees them once.
  std::vector<VARIANT> reversed(argsInOrder.rbegin(), argsInOrder.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), namedPut ? &put : nullptr, static_cast<UINT>(reversed.size()), namedPut ? 1u : 0u};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, argErr);
}

TEST(DispatchImpl, NamesAreFoundWithoutRegardToCase) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"aDD"), const_cast<LPOLESTR>(L"times"), const_cast<LPOLESTR>(L"step")};
  DISPID ids[3];
  // The first name is the member and the others are its parameters, whose IDs are their declared
  // positions. So "times" gives 1 and "step" gives 0, whatever order they are asked in.
  ASSERT_EQ(counter->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Subtract")};
  EXPECT_EQ(counter->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  LPOLESTR badParam[] = {const_cast<LPOLESTR>(L"Add"), const_cast<LPOLESTR>(L"Nope")};
  // One unknown parameter fails the call as a whole, yet the names that were found keep their IDs.
  EXPECT_EQ(counter->GetIDsOfNames(IID_NULL, badParam, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  // The interface ID is a reserved argument and has to be IID_NULL, here as in Invoke.
  EXPECT_EQ(counter->GetIDsOfNames(IID_IDispatch, names, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST(DispatchImpl, InvokeCallsMembersWithConvertedArguments) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  CComVariant result;
  // The text "41" is converted to the LONG that put_Count takes.
  ASSERT_EQ(Call(counter, DISPID_VALUE, DISPATCH_PROPERTYPUT, {CComVariant(L"41")}, nullptr, nullptr, nullptr, true), S_OK);
  // Callers that cannot tell a property read from a method call pass both flags; the getter is
  // found all the same.
  ASSERT_EQ(Call(counter, DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 41);
  result.Clear();
  ASSERT_EQ(Call(counter, 1, DISPATCH_METHOD, {CComVariant(2.5)}, &result), S_OK);  // optional Times missing
  // 41 + 2 = 43. A half goes to the even neighbour, so 2.5 does not become 3.
  EXPECT_EQ(result.lVal, 43);  // 2.5 rounds to 2
  result.Clear();
  ASSERT_EQ(Call(counter, 1, DISPATCH_METHOD, {CComVariant(1), CComVariant(L"3")}, &result), S_OK);
  // The text "3" is converted inside Add, and 43 + 1 * 3 = 46.
  EXPECT_EQ(result.lVal, 46);
  result.Clear();
  ASSERT_EQ(Call(counter, 2, DISPATCH_PROPERTYGET, {CComVariant(1)}, &result), S_OK);
  EXPECT_STREQ(result.bstrVal, L"one");
  // An in/out reference is written through.
  VARIANT_BOOL flag = VARIANT_FALSE;
  VARIANT ref;
  VariantInit(&ref);
  // VT_BYREF makes the variant point at flag instead of holding a value, so the member changes the
  // caller's variable and there is nothing to clear.
  ref.vt = VT_BYREF | VT_BOOL;
  ref.pboolVal = &flag;
  DISPPARAMS params{&ref, nullptr, 1, 0};
  ASSERT_EQ(counter->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // The same by a named argument.
  result.Clear();
  CComVariant named[2] = {CComVariant(5), CComVariant(10)};  // Times:=5 (named), Step 10 positional
  // Named arguments come first in rgvarg, so this ID belongs to named[0]; 1 is the position of
  // Times. The count goes from 46 to 46 + 10 * 5 = 96.
  DISPID ids[] = {1};
  DISPPARAMS namedParams{named, ids, 2, 1};
  ASSERT_EQ(counter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &namedParams, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 96);
}

TEST(DispatchImpl, InvokeFailuresGiveTheDocumentedCodes) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  CComVariant result;
  UINT argErr = 99;
  EXPECT_EQ(Call(counter, 99, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
  // Label exists but has only a getter, so the call kind is part of the search.
  EXPECT_EQ(Call(counter, 2, DISPATCH_PROPERTYPUT, {CComVariant(1)}, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(counter, 1, DISPATCH_METHOD, {CComVariant(1), CComVariant(2), CComVariant(3)}, &result),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(counter, 1, DISPATCH_METHOD, {}, &result), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(Call(counter, 1, DISPATCH_METHOD, {CComVariant(L"x"), CComVariant(1)}, &result, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);  // rgvarg index of the first parameter (arguments are reversed)
  // The table lists this member without a function behind it: it is found, then answers E_NOTIMPL.
  EXPECT_EQ(Call(counter, 5, DISPATCH_METHOD, {}, &result), E_NOTIMPL);
  CComVariant named(1);
  // Add has parameter positions 0 and 1 only, so 9 names none of them.
  DISPID wrong[] = {9};
  DISPPARAMS params{&named, wrong, 1, 1};
  // Set back to 99 so that the 0 expected below must have been written by Invoke.
  argErr = 99;
  EXPECT_EQ(counter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(counter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(counter->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST(DispatchImpl, MemberErrorsArriveAsExceptionInfo) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  EXCEPINFO excep{};
  EXPECT_EQ(Call(counter, 3, DISPATCH_METHOD, {}, nullptr, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, DISP_E_EXCEPTION);
  EXPECT_STREQ(excep.bstrSource, L"Test.Counter.1");
  EXPECT_STREQ(excep.bstrDescription, L"Counter failed.");
  // The strings in EXCEPINFO belong to the caller once Invoke returns; this frees them.
  DispClearExcepInfo(&excep);
  CComQIPtr<ISupportErrorInfo> support(counter.p);
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICounterAuto), S_OK);
  // The object does implement IDispatch, but only the interface named in ISupportErrorInfoImpl is
  // reported as giving error information.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST(DispatchImpl, TypeInformationDescribesTheMembers) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  CComPtr<ITypeInfo> info;
  ASSERT_EQ(counter->GetTypeInfo(0, 0, &info), S_OK);
  CComPtr<ITypeInfo> none;
  // There is a single type description, so 0 is the only valid index.
  EXPECT_EQ(counter->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == IID_ICounterAuto);
  EXPECT_EQ(attr->cFuncs, std::size(kCounterMembers));
  info->ReleaseTypeAttr(attr);
  FUNCDESC* func = nullptr;
  ASSERT_EQ(info->GetFuncDesc(2, &func), S_OK);
  EXPECT_EQ(func->memid, 1);
  // The result pointer is not counted as a parameter; its type shows up as the return type checked
  // below.
  EXPECT_EQ(func->cParams, 2);
  EXPECT_EQ(func->lprgelemdescParam[0].tdesc.vt, VT_I4);
  EXPECT_EQ(func->lprgelemdescParam[1].tdesc.vt, VT_VARIANT);
  EXPECT_TRUE(func->lprgelemdescParam[1].paramdesc.wParamFlags & PARAMFLAG_FOPT);
  EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_I4);
  info->ReleaseFuncDesc(func);
  BSTR names[3];
  UINT count = 0;
  // The member's name comes first, then its parameters in declared order, without the question
  // mark used in the table. The caller owns the strings and frees them below.
  ASSERT_EQ(info->GetNames(1, names, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(names[0], L"Add");
  EXPECT_STREQ(names[2], L"Times");
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  // ITypeInfo::Invoke on the interface pointer.
  CComVariant arg(5), result;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  // The first argument has to be a pointer to the described interface itself, hence the cast. This
  // counter is new, so 5 added once gives 5.
  ASSERT_EQ(info->Invoke(static_cast<ICounterAuto*>(counter), 1, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 5);
}

TEST(ConnectionPoints, AdviseFireAndUnadvise) {
  CComPtr<ICounterAuto> counter = MakeCounter();
  CComQIPtr<IConnectionPointContainer> container(counter.p);
  ASSERT_TRUE(container);
  CComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID_CounterEvents, &point), S_OK);
  // Holding the concrete type lets the test read heard directly; only the interface is handed to
  // Advise.
  CComPtr<CComObject<Sink>> first, second;
  ASSERT_EQ(ole::atl::MakeObject<Sink>(first), S_OK);
  ASSERT_EQ(ole::atl::MakeObject<Sink>(second), S_OK);
  DWORD cookie1 = 0, cookie2 = 0;
  ASSERT_EQ(point->Advise(first->GetUnknown(), &cookie1), S_OK);
  ASSERT_EQ(point->Advise(second->GetUnknown(), &cookie2), S_OK);
  EXPECT_NE(cookie1, cookie2);
  CComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[3];
  ULONG fetched = 0;
  // Three were requested and two exist, so S_FALSE signals a short read, not a failure. Each
  // pointer comes with a reference that the loop below gives back.
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();

  ASSERT_EQ(Call(counter, DISPID_VALUE, DISPATCH_PROPERTYPUT, {CComVariant(12)}, nullptr, nullptr, nullptr, true), S_OK);
  ASSERT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(first->heard[0], (std::pair<DISPID, LONG>{7, 12}));
  EXPECT_EQ(second->heard.size(), 1u);

  EXPECT_EQ(point->Unadvise(cookie1), S_OK);
  EXPECT_EQ(point->Unadvise(cookie1), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
  // A direct call fires as well, and now only the second sink is connected.
  counter->put_Count(13);
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(second->heard.size(), 2u);
  DWORD cookie3 = 0;
  ASSERT_EQ(point->Advise(first->GetUnknown(), &cookie3), S_OK);
  EXPECT_EQ(cookie3, cookie1);  // the first free slot is reused
  EXPECT_EQ(point->Unadvise(cookie3), S_OK);
  EXPECT_EQ(point->Unadvise(cookie2), S_OK);

  // A sink without the outgoing interface cannot connect.
  CComPtr<ICreateErrorInfo> notASink;
  CreateErrorInfo(&notASink);
  DWORD cookie = 0;
  // The error object has no entry for the event interface, so it is refused when connecting,
  // before anything is fired.
  EXPECT_EQ(point->Advise(notASink, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  // The point keeps its container alive.
  CComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  // Two interface pointers to one object may differ in value, so the objects' identity is compared
  // instead.
  EXPECT_TRUE(back.IsEqualObject(counter));
}

TEST(Enumerators, VariantEnumeratorCopiesOutAndClones) {
  CComVariant items[3] = {CComVariant(1), CComVariant(L"two"), CComVariant(3.0)};
  CComPtr<IEnumVARIANT> e;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  ASSERT_EQ((ole::atl::CreateEnumerator<IEnumVARIANT, VARIANT>(items, 3, &e)), S_OK);
  CComVariant got[2];
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_STREQ(got[1].bstrVal, L"two");
  CComPtr<IEnumVARIANT> clone;
  // The clone takes over the current position: two items are already read, so its next one is 3.0.
  ASSERT_EQ(e->Clone(&clone), S_OK);
  CComVariant last;
  // The fetched count may be null here because a single item is requested.
  EXPECT_EQ(clone->Next(1, &last, nullptr), S_OK);
  EXPECT_EQ(last.dblVal, 3.0);
  // One item is left, so skipping two runs past the end and reports S_FALSE.
  EXPECT_EQ(e->Skip(2), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
}

TEST(ObjectModule, LockCountFollowsLiveObjects) {
  // Compared with a starting value, not with zero, so that locks held elsewhere in the process do
  // not matter.
  LONG before = ole::atl::ModuleLockCount();
  {
    // The inner scope releases the counter before the count is read again.
    CComPtr<ICounterAuto> counter = MakeCounter();
    EXPECT_EQ(ole::atl::ModuleLockCount(), before + 1);
  }
  EXPECT_EQ(ole::atl::ModuleLockCount(), before);
}

}  // namespace
