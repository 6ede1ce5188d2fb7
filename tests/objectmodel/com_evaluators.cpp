// The problem's evaluators and the event listener as a program uses them.
#include <algorithm>

#include "om_fixture.h"

namespace omtest {
namespace {

// Drives a problem's evaluator collection and the event listener through late-bound IDispatch
// calls and checks object identity, ownership by the problem and refused arguments. SetUp creates
// and initialises a fresh problem and keeps its Evaluators collection, so no evaluator carries
// over from one test to the next. Calls that should fail with a particular code go through Code,
// and questions of "the same object" go through Same.
class EvaluatorsTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    problem = Create(L"Ambrel32.Problem");
    ASSERT_TRUE(problem);
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    evaluators = Get(problem, L"Evaluators").Object();
    ASSERT_TRUE(evaluators);
  }
  void TearDown() override {
    evaluators.Release();
    problem.Release();
    ObjectModelTest::TearDown();
  }
  // The HRESULT a member answers, whether it came back directly or as the exception's code.
  static HRESULT Code(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Invoke takes its arguments last to first, so {256, evaluator} travels as {evaluator, 256}.
    std::reverse(args.begin(), args.end());
    // A property put must name its new value DISPID_PROPERTYPUT. After the reversal that value is
    // element 0, which is where the single named argument has to be.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), (flags & DISPATCH_PROPERTYPUT) ? &put : nullptr, static_cast<UINT>(args.size()),
                      (flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
    EXCEPINFO info{};
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, nullptr);
    VariantClear(&result);
    // The caller owns the EXCEPINFO strings. The struct starts zeroed and SysFreeString accepts
    // null, so this also holds when no exception was raised.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    // An exception without an scode still comes back as DISP_E_EXCEPTION, so a failure never turns
    // into success here.
    return hr == DISP_E_EXCEPTION && info.scode ? info.scode : hr;
  }
  // COM guarantees one stable pointer per object only for IUnknown, so two IDispatch pointers are
  // compared through it. A null on either side is never the same, not even as another null.
  static bool Same(IDispatch* a, IDispatch* b) {
    CComPtr<IUnknown> x, y;
    if (!a || !b) return false;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&x));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&y));
    return x == y;
  }
  CComPtr<IDispatch> problem, evaluators;
};

TEST_F(EvaluatorsTest, OneEvaluatorPerTypeBoundToTheProblem) {
  CComPtr<IDispatch> first = Get(evaluators, L"Item", {Var(4)}).Object();
  CComPtr<IDispatch> again = Get(evaluators, L"Item", {Var(4)}).Object();
  ASSERT_TRUE(first);
  EXPECT_TRUE(Same(first, again));
  EXPECT_EQ(Get(first, L"EvalType").value.v.lVal, 4);
  EXPECT_TRUE(Same(Get(first, L"Problem").Object(), problem));
  EXPECT_EQ(Put(first, L"RefUser", Var(L"mine")).hr, S_OK);
  EXPECT_STREQ(Get(first, L"RefUser").value.v.bstrVal, L"mine");

  // Removed: the next Item makes a new evaluator with no user data; the removed one has no problem.
  EXPECT_EQ(Do(evaluators, L"Remove", {Var(4)}).hr, S_OK);
  // The test's own reference keeps the removed evaluator alive, so it can still be asked for its
  // problem.
  EXPECT_EQ(Get(first, L"Problem").description, L"Problem is not defined");
  CComPtr<IDispatch> fresh = Get(evaluators, L"Item", {Var(4)}).Object();
  EXPECT_FALSE(Same(fresh, first));
  EXPECT_EQ(Get(fresh, L"RefUser").value.v.vt, VT_EMPTY);
}

TEST_F(EvaluatorsTest, ItemPutTakesOnlyTheSystemsOwnEvaluators) {
  CComPtr<IDispatch> own = Create(L"Ambrel32.Evaluator");
  ASSERT_TRUE(own);
  EXPECT_EQ(Invoke(evaluators, L"Item", DISPATCH_PROPERTYPUT, {Var(256), Var(own.p)}).hr, S_OK);
  EXPECT_EQ(Get(own, L"EvalType").value.v.lVal, 256);
  EXPECT_TRUE(Same(Get(evaluators, L"Item", {Var(256)}).Object(), own));
  // Another object of the system that is no evaluator, and no object at all, are refused and
  // change nothing.
  EXPECT_EQ(Code(evaluators, L"Item", DISPATCH_PROPERTYPUT, {Var(256).v, Var(problem.p).v}), E_INVALIDARG);
  EXPECT_EQ(Code(evaluators, L"Item", DISPATCH_PROPERTYPUT, {Var(256).v, Var(static_cast<IDispatch*>(nullptr)).v}),
            E_POINTER);
  EXPECT_TRUE(Same(Get(evaluators, L"Item", {Var(256)}).Object(), own));
}

TEST_F(EvaluatorsTest, ListenersShareTheirStateAndNothingAttaches) {
  CComPtr<IDispatch> a = Create(L"Ambrel32.EventListener"), b = Create(L"Ambrel32.EventListener");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Do(a, L"AttachEvent", {Var(static_cast<IDispatch*>(nullptr))}).hr, S_OK);
  EXPECT_EQ(Get(a, L"Attached").value.v.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Do(a, L"DetachEvent").hr, S_OK);
  EXPECT_EQ(Put(a, L"CalcQuantum", Var(250)).hr, S_OK);
  EXPECT_EQ(Get(b, L"CalcQuantum").value.v.lVal, 250);
  // The value is shared between listeners, so 250 is not left for one created later.
  Put(a, L"CalcQuantum", Var(100));
}

}  // namespace
}  // namespace omtest
