// The Evaluate event's answer rule over several sinks.
#include <gtest/gtest.h>

#include "objectmodel/evaluator_events.h"
#include "support/recording_dispatch.h"

namespace Ambrel::COMSDK {
namespace {

using testsupport::Answer;
using testsupport::RecordingDispatch;
using testsupport::Var;

// A sink answering `value` (an empty VARIANT for nothing), or failing with a description.
CComPtr<RecordingDispatch> Sink(std::optional<Var> value, const wchar_t* failure = nullptr) {
  CComPtr<RecordingDispatch> sink = RecordingDispatch::Create();
  sink->On(kEvaluateDispid, [value, failure](const testsupport::RecordedCall&) {
    if (failure) return Answer{DISP_E_EXCEPTION, Var(), failure, 0, E_FAIL, false};
    return Answer::Value(value ? *value : Var());
  });
  return sink;
}

TEST(EvaluatorEvents, LastNonZeroAnswerDecides) {
  CComPtr<RecordingDispatch> evaluator = RecordingDispatch::Create(L"evaluator");
  struct Case {
    std::vector<std::optional<Var>> answers;
    int32_t expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{Var::Long(2), Var::Long(0)}, 2},
      {{Var::Long(1), Var::Long(2)}, 2},
      {{Var::Long(2), Var::Long(1)}, 1},
      {{std::nullopt, std::nullopt}, 0},          // empty results
      {{Var::Double(1), Var::Text(L"2")}, 2},     // converted to an unsigned number
      {{Var::Long(1), Var::Text(L"no")}, 1},      // a result that does not convert counts as 0
  };
  for (const Case& c : cases) {
    std::vector<CComPtr<RecordingDispatch>> sinks;
    std::vector<IDispatch*> slots;
    for (const auto& a : c.answers) {
      sinks.push_back(Sink(a));
      slots.push_back(sinks.back());
    }
    slots.insert(slots.begin(), nullptr);  // a disconnected slot is skipped
    EXPECT_EQ(SendEvaluate(slots, evaluator), c.expected) << c.answers.size();
    for (auto& s : sinks) {
      ASSERT_EQ(s->CallsOf(kEvaluateDispid).size(), 1u);
      EXPECT_EQ(s->CallsOf(kEvaluateDispid)[0].objects[0], static_cast<IDispatch*>(evaluator.p));
      EXPECT_EQ(s->CallsOf(kEvaluateDispid)[0].flags, DISPATCH_METHOD);
    }
  }
}

TEST(EvaluatorEvents, AFailingSinkStopsAndLeavesItsError) {
  CComPtr<RecordingDispatch> evaluator = RecordingDispatch::Create(L"evaluator");
  CComPtr<RecordingDispatch> first = Sink(Var::Long(0)), failing = Sink(std::nullopt, L"handler failed"),
                             after = Sink(Var::Long(1));
  IDispatch* slots[] = {first, failing, after};
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(SendEvaluate(slots, evaluator), kEngineActionStop);
  EXPECT_TRUE(after->CallsOf(kEvaluateDispid).empty());
  IErrorInfo* error = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  ASSERT_NE(error, nullptr);
  BSTR text = nullptr;
  error->GetDescription(&text);
  EXPECT_STREQ(text, L"handler failed");
  SysFreeString(text);
  error->Release();
  // The evaluator's references are as before the event.
  EXPECT_EQ(evaluator->RefCount(), 1);
}

}  // namespace
}  // namespace Ambrel::COMSDK
