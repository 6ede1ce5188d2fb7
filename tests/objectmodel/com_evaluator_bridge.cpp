// A program's evaluators during Optimize: an iteration, subproblem or new-solution evaluator hears
// Evaluate as the engine reports, and its Stop ends the solve as the user's stop does; a handler
// that asks for another solve from inside the running one is refused; a function evaluator sees
// the model's values at each trial point and its answer decides whether the evaluation succeeded.
#include <cmath>
#include <functional>
#include <memory>

#include <ole/connection.h>

#include "objectmodel/class_ids.h"
#include "om_fixture.h"

namespace omtest {
namespace {

// An IEvaluatorEvents sink: every Evaluate calls `handler`, whose result is the Engine_Action.
class Sink : public IDispatch {
 public:
  explicit Sink(std::function<int32_t(IDispatch* evaluator)> handler) : handler_(std::move(handler)) {}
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
    const int32_t answer = handler_(params->rgvarg[0].pdispVal);
    if (result) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = answer;
    }
    return S_OK;
  }
  int calls = 0;

 private:
  std::function<int32_t(IDispatch*)> handler_;
  ULONG refs_ = 1;
};

constexpr int32_t kContinue = 0, kEvaluate = 1, kStop = 2;
constexpr int kGrg = 0, kSimplex = 1;

class BridgeTest : public ObjectModelTest {
 protected:
  void TearDown() override {
    for (auto& [point, cookie] : m_connections) point->Unadvise(cookie);
    m_connections.clear();
    solver.Release();
    problem.Release();
    ObjectModelTest::TearDown();
  }
  sheet::Sheet& S() { return excel.CoreSheet(L"Sheet1"); }
  double Cell(int row, int column) { return S().GetValue(row, column).number(); }
  void Names(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> names) {
    for (const auto& [name, text] : names) excel.SetName(L"Sheet1", name, text);
  }
  // min 100 (y - x^2)^2 + (1 - x)^2 from (-1.2, 1) in B2:C2, objective D2: the GRG engine takes
  // many iterations to its optimum 0 at (1, 1).
  void Rosenbrock() {
    S().SetValue(1, 1, sheet::Value::Num(-1.2));
    S().SetValue(1, 2, sheet::Value::Num(1));
    S().SetFormula(1, 3, L"=100*(C2-B2^2)^2+(1-B2)^2");
    Names({{L"solver_adj", L"=Sheet1!$B$2:$C$2"}, {L"solver_opt", L"=Sheet1!$D$2"}, {L"solver_typ", L"=2"},
           {L"solver_num", L"=0"}, {L"solver_neg", L"=2"}, {L"solver_ver", L"=3"}});
  }
  // max 5x + 4y  s.t.  6x + 4y <= 24,  x + 2y <= 6,  x, y >= 0 integer in B2:C2: the LP optimum 21 is
  // fractional, the branch and bound ends at (4, 0) with 20.
  void IntegerModel() {
    S().SetFormula(1, 3, L"=5*B2+4*C2");
    S().SetFormula(3, 4, L"=6*B2+4*C2");
    S().SetFormula(4, 4, L"=B2+2*C2");
    S().SetValue(3, 5, sheet::Value::Num(24));
    S().SetValue(4, 5, sheet::Value::Num(6));
    Names({{L"solver_adj", L"=Sheet1!$B$2:$C$2"}, {L"solver_opt", L"=Sheet1!$D$2"}, {L"solver_typ", L"=1"},
           {L"solver_lhs1", L"=Sheet1!$E$4:$E$5"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=Sheet1!$F$4:$F$5"},
           {L"solver_lhs2", L"=Sheet1!$B$2:$C$2"}, {L"solver_rel2", L"=4"}, {L"solver_rhs2", L"=integer"},
           {L"solver_num", L"=2"}, {L"solver_neg", L"=1"}, {L"solver_ver", L"=3"}});
  }
  // The problem over Sheet1 with the engine of that index, and its solver.
  void Open(int engine) {
    problem = Create(L"Ambrel32.Problem");
    ASSERT_TRUE(problem);
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    CComPtr<IDispatch> chosen = Get(Get(problem, L"Engines").Object(), L"Item", {Var(engine)}).Object();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(Put(problem, L"Engine", Var(chosen.p)).hr, S_OK);
    solver = Get(problem, L"Solver").Object();
    ASSERT_TRUE(solver);
  }
  // A sink connected to the problem's evaluator of `type`, disconnected by the fixture.
  Sink& Connect(int32_t type, std::function<int32_t(IDispatch*)> handler) {
    m_sinks.push_back(std::make_unique<Sink>(std::move(handler)));
    Sink& sink = *m_sinks.back();
    Advise(type, sink);
    return sink;
  }
  void Advise(int32_t type, Sink& sink) {
    CComPtr<IDispatch> evaluator = Get(Get(problem, L"Evaluators").Object(), L"Item", {Var(type)}).Object();
    ASSERT_TRUE(evaluator);
    CComQIPtr<IConnectionPointContainer> container(evaluator.p);
    ASSERT_TRUE(container);
    CComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(Ambrel::COMSDK::IID_IEvaluatorEvents, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    m_connections.emplace_back(point, cookie);
  }
  // A GRG run that ended by itself: at the optimality conditions (0), converged (1), or with no
  // further improvement once Rosenbrock's last steps reach the rounding of its differences (2).
  static bool RanToItsEnd(int status) { return status == 0 || status == 1 || status == 2; }
  int Optimize() {
    EXPECT_EQ(Do(solver, L"Optimize").hr, S_OK);
    return Get(solver, L"OptimizeStatus").value.v.lVal;
  }
  // Element 0 of the objective block's current values: the engine's last reported value.
  double ReportedObjective() {
    CComPtr<IDispatch> values = Get(Get(problem, L"FcnObjective").Object(), L"Value").Object();
    return values ? Get(values, L"Item", {Var(0)}).value.v.dblVal : -1e300;
  }

  CComPtr<IDispatch> problem, solver;

 private:
  std::vector<std::pair<CComPtr<IConnectionPoint>, DWORD>> m_connections;
  std::vector<std::unique_ptr<Sink>> m_sinks;
};

TEST_F(BridgeTest, AnIterationEvaluatorHearsEveryIterationAndContinueGoesOn) {
  // Continue: every iteration report is heard with the engine's objective, down to the optimum.
  Rosenbrock();
  Open(kGrg);
  std::vector<double> heard;
  Sink& going = Connect(4, [&](IDispatch*) {
    heard.push_back(ReportedObjective());
    return kContinue;
  });
  const int status = Optimize();
  EXPECT_TRUE(RanToItsEnd(status)) << status;
  ASSERT_GT(going.calls, 3);
  EXPECT_NEAR(heard.front(), 24.2, 1e-12) << "100 (1 - 1.44)^2 + 2.2^2 at the start";
  EXPECT_NEAR(Cell(1, 1), 1, 1e-2);
  EXPECT_NEAR(Cell(1, 2), 1, 1e-2);
  EXPECT_LT(Cell(1, 3), 1e-4);
}

TEST_F(BridgeTest, StopAtAnIterationEndsTheSolveThere) {
  Rosenbrock();
  Open(kGrg);
  std::vector<double> heard;
  Sink& stopping = Connect(4, [&](IDispatch*) {
    heard.push_back(ReportedObjective());
    return heard.size() == 3 ? kStop : kContinue;
  });
  // The user's stop: status 6 (Optimize_Status_User_Abort), no report after it, and the cells keep
  // the point of the iteration where the program stopped: its objective is the one reported there.
  EXPECT_EQ(Optimize(), 6);
  EXPECT_EQ(stopping.calls, 3);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_LT(heard[2], heard[0]);
  EXPECT_DOUBLE_EQ(Cell(1, 3), heard[2]);
  EXPECT_NE(Cell(1, 1), -1.2);
  // The next Optimize starts afresh: nothing of the stop is left pending.
  stopping.calls = 0;
  heard.assign(5, 0.0);  // the handler now always continues
  const int again = Optimize();
  EXPECT_TRUE(RanToItsEnd(again)) << again;
  EXPECT_NEAR(Cell(1, 1), 1, 1e-2);
}

// Branch and bound on the integer model: a Stop from the evaluator of each type ends the search at
// its first event with the user's status; the new-solution evaluator is heard with an integer
// point, which the cells keep.
TEST_F(BridgeTest, SubproblemNewSolutionAndIterationEvaluatorsStopTheSearch) {
  struct Case {
    int32_t type;
    const char* what;
  };
  for (const Case c : {Case{2, "subproblem"}, Case{8, "new solution"}, Case{4, "iteration"}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    IntegerModel();
    Open(kSimplex);
    double reported = -1;
    Sink& going = Connect(c.type, [&](IDispatch*) { return kContinue; });
    EXPECT_EQ(Optimize(), 0);
    EXPECT_GT(going.calls, 0);
    EXPECT_NEAR(Cell(1, 1), 4, 1e-9);
    EXPECT_NEAR(Cell(1, 3), 20, 1e-9);

    S().SetValue(1, 1, sheet::Value::Num(0));
    S().SetValue(1, 2, sheet::Value::Num(0));
    ASSERT_EQ(Do(Get(problem, L"Evaluators").Object(), L"Clear").hr, S_OK);
    Sink& stopping = Connect(c.type, [&](IDispatch*) {
      reported = ReportedObjective();
      return kStop;
    });
    EXPECT_EQ(Optimize(), 6);
    EXPECT_EQ(stopping.calls, 1);
    if (c.type == 8) {
      const double x = Cell(1, 1), y = Cell(1, 2);
      EXPECT_EQ(x, std::round(x));
      EXPECT_EQ(y, std::round(y));
      EXPECT_LE(6 * x + 4 * y, 24);
      EXPECT_LE(x + 2 * y, 6);
      EXPECT_DOUBLE_EQ(Cell(1, 3), reported);
      EXPECT_LT(reported, 20) << "stopped before the optimum";
    }
  }
}

// An evaluator's handler that asks for a solve inside the running one is refused with an error;
// the running solve goes on to its optimum.
TEST_F(BridgeTest, ASolveInsideTheRunningSolveIsRefused) {
  Rosenbrock();
  Open(kGrg);
  std::vector<Call> inner;
  Connect(4, [&](IDispatch*) {
    if (inner.empty()) {
      inner.push_back(Do(solver, L"Optimize"));
      inner.push_back(Do(solver, L"IISFind"));
    }
    return kContinue;
  });
  const int status = Optimize();
  EXPECT_TRUE(RanToItsEnd(status)) << status;
  ASSERT_EQ(inner.size(), 2u);
  for (const Call& c : inner) {
    EXPECT_EQ(c.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(c.description, L"A solve is running: Optimize and IISFind wait until it ends.");
  }
  EXPECT_NEAR(Cell(1, 1), 1, 1e-2);
  EXPECT_EQ(Get(solver, L"OptimizeStatus").value.v.lVal, status);
}

// The function evaluator: at each trial point the function blocks show the model's own values
// there, and the engine gets the blocks' values, the constraints in block order and then the
// objective. Answering 1 (Evaluate) lets the solve go on to the optimum; answering 0 (Continue)
// fails the evaluation: the engine stops at once with status 9 (Optimize_Status_Float_Err) and
// the cells keep their start.
TEST_F(BridgeTest, AFunctionEvaluatorSeesTheModelsValuesAndItsAnswerDecidesTheEvaluation) {
  Rosenbrock();
  // A constraint row x + y + 7 <= 10 (6.8 at the start, the objective 24.2 there).
  S().SetFormula(3, 4, L"=B2+C2+7");
  S().SetValue(3, 5, sheet::Value::Num(10));
  Names({{L"solver_lhs1", L"=Sheet1!$E$4"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=Sheet1!$F$4"},
         {L"solver_num", L"=1"}});
  Open(kGrg);
  const auto first = [&](const wchar_t* member, IDispatch* from) {
    CComPtr<IDispatch> values = Get(Get(from, member).Object(), L"Value").Object();
    return Get(values, L"Item", {Var(0)}).value.v.dblVal;
  };
  struct Seen {
    double x, y, objective, constraint;
  };
  std::vector<Seen> seen;
  Sink& function = Connect(256, [&](IDispatch*) {
    // The trial point, in the variable block's current values, and the blocks' function values.
    CComPtr<IDispatch> block = Get(Get(problem, L"Variables").Object(), L"Item", {Var(0)}).Object();
    CComPtr<IDispatch> values = Get(block, L"Value").Object();
    seen.push_back({Get(values, L"Item", {Var(0)}).value.v.dblVal, Get(values, L"Item", {Var(1)}).value.v.dblVal,
                    ReportedObjective(), first(L"FcnConstraint", problem)});
    return kEvaluate;
  });
  const int status = Optimize();
  EXPECT_TRUE(RanToItsEnd(status)) << status;
  EXPECT_GT(function.calls, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().x, -1.2) << "the start point";
  EXPECT_EQ(seen.front().y, 1.0);
  for (const Seen& s : seen) {
    // The model at the point, by hand.
    EXPECT_NEAR(s.objective, 100 * std::pow(s.y - s.x * s.x, 2) + std::pow(1 - s.x, 2), 1e-9 * (1 + s.objective));
    EXPECT_NEAR(s.constraint, s.x + s.y + 7, 1e-12);
  }
  EXPECT_NEAR(Cell(1, 1), 1, 1e-2) << "the evaluator's values led the engine to the optimum";
  EXPECT_NEAR(Cell(1, 2), 1, 2e-2);

  ASSERT_EQ(Do(Get(problem, L"Evaluators").Object(), L"Clear").hr, S_OK);
  S().SetValue(1, 1, sheet::Value::Num(-1.2));
  S().SetValue(1, 2, sheet::Value::Num(1));
  Sink& failing = Connect(256, [&](IDispatch*) { return kContinue; });
  EXPECT_EQ(Optimize(), 9);
  EXPECT_GE(failing.calls, 1);
  EXPECT_LE(failing.calls, 2);
  EXPECT_EQ(Cell(1, 1), -1.2);
  EXPECT_EQ(Cell(1, 2), 1);
}

}  // namespace
}  // namespace omtest
