// A program's evaluator during Optimize: an iteration evaluator hears Evaluate as the engine
// reports its iterations, and its Stop answer leaves the engine to its own stop rules.
#include <ole/connection.h>

#include "objectmodel/class_ids.h"
#include "om_fixture.h"

namespace omtest {
namespace {

// An IEvaluatorEvents sink that counts Evaluate and answers a fixed Engine_Action.
class Sink : public IDispatch {
 public:
  explicit Sink(int32_t answer) : answer_(answer) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != Ambrel::COMSDK::IID_IEvaluatorEvents)
      return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override { return --refs_; }  // lives on the test's stack
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1 || !params || params->cArgs != 1 || params->rgvarg[0].vt != VT_DISPATCH) return DISP_E_MEMBERNOTFOUND;
    ++calls;
    if (result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = answer_;
    }
    return S_OK;
  }
  int calls = 0;

 private:
  int32_t answer_;
  ULONG refs_ = 1;
};

using BridgeTest = ObjectModelTest;

TEST_F(BridgeTest, AnIterationEvaluatorHearsTheSolve) {
  sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
  s.SetFormula(1, 3, L"=3*B2+2*C2");
  s.SetFormula(3, 4, L"=B2+C2");
  s.SetFormula(4, 4, L"=B2+3*C2");
  s.SetValue(3, 5, sheet::Value::Num(4));
  s.SetValue(4, 5, sheet::Value::Num(6));
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"solver_adj", L"=Sheet1!$B$2:$C$2"}, {L"solver_opt", L"=Sheet1!$D$2"}, {L"solver_typ", L"=1"},
      {L"solver_lhs1", L"=Sheet1!$E$4:$E$5"}, {L"solver_rel1", L"=1"},  {L"solver_rhs1", L"=Sheet1!$F$4:$F$5"},
      {L"solver_num", L"=1"},                 {L"solver_neg", L"=1"},   {L"solver_ver", L"=3"},
  };
  for (const auto& [name, text] : names) excel.SetName(L"Sheet1", name, text);
  Sink sink(2);  // Stop: the engine keeps to its own rules
  {
    CComPtr<IDispatch> problem = Create(L"Ambrel32.Problem");
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    CComPtr<IDispatch> evaluator = Get(Get(problem, L"Evaluators").Object(), L"Item", {Var(4)}).Object();
    ASSERT_TRUE(evaluator);
    CComQIPtr<IConnectionPointContainer> container(evaluator.p);
    ASSERT_TRUE(container);
    CComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(Ambrel::COMSDK::IID_IEvaluatorEvents, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    CComPtr<IDispatch> solver = Get(problem, L"Solver").Object();
    ASSERT_EQ(Do(solver, L"Optimize").hr, S_OK);
    EXPECT_EQ(Get(solver, L"OptimizeStatus").value.v.lVal, 0);
    EXPECT_GT(sink.calls, 0);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
  }
  // x + y <= 4, x + 3y <= 6: the optimum 12 at x = 4, y = 0.
  EXPECT_NEAR(s.GetValue(1, 3).number(), 12, 1e-9);
}

}  // namespace
}  // namespace omtest
