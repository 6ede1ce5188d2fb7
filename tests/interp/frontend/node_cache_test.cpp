// Node values cached across evaluations: a node shared by several functions runs once per point
// and mode, a node that cannot change runs once per mode, and cached values (also the adjoint
// entries kept per node in the reverse mode) give the derivatives a fresh evaluation gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluator_fixture.h"

using namespace interp;

namespace frontend_test {
namespace {

// Counts the calls of ABS, by mode.
class CountingAbs : public LibraryCatalogue {
 public:
  using LibraryCatalogue::LibraryCatalogue;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override {
    if (id == 1) ++calls;
    return LibraryCatalogue::CallWithTrials(id, count, arguments, callSite, context);
  }
  int calls = 0;
};

class NodeCache : public Evaluator {
 protected:
  // D1 is shared by the three functions and calls ABS once; E1 is a constant that calls ABS once.
  void SharedModel() {
    Variables({1.5, -0.5, 2});
    Put(L"D1", L"=ABS(B1*B2-3)*B3");
    Put(L"E1", L"=ABS(-7)+2");
    Put(L"C1", L"=D1*B1+E1");
    Put(L"C2", L"=D1^2-B2");
    Put(L"C3", L"=EXP(D1/10)*B3+E1*B2");
    for (const wchar_t* c : {L"C1", L"C2", L"C3"}) AddFunction(At(c));
    ASSERT_TRUE(Build(0, &counting));  // without folding, so that E1 stays a formula
  }
  CountingAbs counting{library};
};

TEST_F(NodeCache, SharedAndConstantNodesRunOncePerPointAndMode) {
  SharedModel();
  const std::vector<double> x = {1.5, -0.5, 2};
  double value = 0;
  struct Step {
    const char* what;
    std::vector<double> point;
    int functions;
    int abs;  // ABS calls the step makes
  };
  const std::vector<Step> steps = {
      {"first point: D1 and E1 once", x, 3, 2},
      {"same point again: nothing", x, 3, 0},
      {"new point: D1 only", {1, 2, 3}, 3, 1},
      {"back to the first: D1 only", x, 3, 1},
  };
  for (const Step& s : steps) {
    const int before = counting.calls;
    for (int32_t f = 0; f < s.functions; ++f) ASSERT_TRUE(evaluator->EvalReal(f, s.point, value));
    EXPECT_EQ(counting.calls - before, s.abs) << s.what;
  }
  // Another mode makes every node of its kind once more; the real mode then starts over too.
  int before = counting.calls;
  std::vector<double> g;
  for (int32_t f = 0; f < 3; ++f) ASSERT_TRUE(evaluator->Gradient(f, x, value, g));
  EXPECT_EQ(counting.calls - before, 2);
  before = counting.calls;
  ASSERT_TRUE(evaluator->EvalReal(0, x, value));
  EXPECT_EQ(counting.calls - before, 2);
  // Cleared: everything runs again.
  evaluator->ClearCache();
  before = counting.calls;
  ASSERT_TRUE(evaluator->EvalReal(0, x, value));
  EXPECT_EQ(counting.calls - before, 2);
}

TEST_F(NodeCache, CachedValuesAreTheValuesOfAFreshEvaluation) {
  SharedModel();
  const std::vector<std::vector<double>> points = {{1.5, -0.5, 2}, {0.2, 0.1, -1}, {1.5, -0.5, 2}, {3, 3, 3}};
  for (const auto& x : points) {
    for (int32_t f = 0; f < 3; ++f) {
      double cached = 0, fresh = 0, reverseCached = 0, reverseFlat = 0;
      std::vector<double> gc, gf, rc, rf;
      ASSERT_TRUE(evaluator->EvalReal(f, x, cached));
      ASSERT_TRUE(evaluator->Gradient(f, x, cached, gc));
      ASSERT_TRUE(evaluator->ReverseGradient(f, x, reverseCached, rc)) << int(context.firstErrorCode);
      ASSERT_TRUE(evaluator->ReverseGradient(f, x, reverseFlat, rf, false));
      evaluator->ClearCache();
      ASSERT_TRUE(evaluator->Gradient(f, x, fresh, gf));
      EXPECT_EQ(cached, fresh);
      EXPECT_EQ(reverseCached, fresh);
      EXPECT_EQ(reverseFlat, fresh);
      for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(gc[j], gf[j]);
        EXPECT_NEAR(rc[j], gf[j], 1e-12 * std::max(1.0, std::fabs(gf[j]))) << "function " << f;
        EXPECT_EQ(rc[j], rf[j]) << "function " << f;
      }
    }
  }
}

TEST_F(NodeCache, ReverseModeNodesKeepTheirEntriesAcrossFunctions) {
  SharedModel();
  const std::vector<double> x = {1.5, -0.5, 2};
  double value = 0;
  std::vector<double> g;
  // The flat road measures each node's entries; from then on every function at one point runs the
  // shared node once.
  for (int32_t f = 0; f < 3; ++f) ASSERT_TRUE(evaluator->ReverseGradient(f, x, value, g));
  for (const auto& point : {std::vector<double>{0.5, 0.5, 0.5}, std::vector<double>{-1, 2, 0.25}}) {
    const int before = counting.calls;
    std::vector<std::vector<double>> cached(3);
    std::vector<double> values(3);
    for (int32_t f = 0; f < 3; ++f) {
      ASSERT_TRUE(evaluator->ReverseGradient(f, point, values[static_cast<size_t>(f)], cached[static_cast<size_t>(f)]))
          << int(context.firstErrorCode);
    }
    // D1 and E1 once each for the three functions (five times without the cache).
    EXPECT_EQ(counting.calls - before, 2);
    for (int32_t f = 0; f < 3; ++f) {
      ASSERT_TRUE(evaluator->ReverseGradient(f, point, value, g, false));
      EXPECT_EQ(cached[static_cast<size_t>(f)], g) << "function " << f;
      EXPECT_EQ(values[static_cast<size_t>(f)], value);
    }
  }
}

TEST_F(NodeCache, VolatileNodesRunAtEveryEvaluationAndTheirDependentsWithThem) {
  Put(L"D1", L"=RAND()");
  Put(L"D2", L"=D1*2");
  Model({L"=D1*2+B1", L"=D2-2*D1"});
  const std::vector<double> x = {1.5, -0.5, 2};
  double first = 0, second = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, x, first));
  ASSERT_TRUE(evaluator->EvalReal(0, x, second));
  EXPECT_NE(first, second);  // the same point, a new draw
  // D2 is made again with each draw of D1: never a stale D2 beside a new D1.
  for (int i = 0; i < 5; ++i) {
    double difference = 1;
    ASSERT_TRUE(evaluator->EvalReal(1, x, difference));
    EXPECT_EQ(difference, 0);
    ASSERT_TRUE(evaluator->EvalReal(0, x, first));
  }
}

// Records error 33 at every call of ABS.
class FailingAbs : public LibraryCatalogue {
 public:
  using LibraryCatalogue::LibraryCatalogue;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override {
    if (id != 1) return LibraryCatalogue::CallWithTrials(id, count, arguments, callSite, context);
    ++calls;
    RecordError(context, kInterpInvalidOperation, {}, context->currentCell);
    return context->Result().SetError(kSheetErrorValue);
  }
  int calls = 0;
};

TEST_F(NodeCache, ANodeThatRecordedAnErrorIsNotKept) {
  FailingAbs failing(library);
  Variables({1, 2, 3});
  Put(L"D1", L"=ABS(B1)");
  Put(L"C1", L"=D1+B2");
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build(kBridgeParserFlags, &failing));
  for (int i = 1; i <= 2; ++i) {
    double value = 0;
    EXPECT_FALSE(evaluator->EvalReal(0, {1, 2, 3}, value));
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidOperation) << "evaluation " << i;
    EXPECT_EQ(failing.calls, i);
  }
}

}  // namespace
}  // namespace frontend_test
