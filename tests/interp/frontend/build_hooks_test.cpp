// The build's hooks: the rewriters offered each comparison and call (a data table refused until a
// rewriter expands it), the host's progress callback and status line, the count of model cells
// (hand-counted areas) and the formula's parentheses kept in derivative texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <chrono>
#include <vector>

#include "evaluator_fixture.h"
#include "interp/frontend/build_host.h"
#include "interp/frontend/parse_rewriters.h"
#include "interp/values/derivative_state.h"
#include "interp/values/derivative_text.h"
#include "interp/values/gradient_value.h"

using namespace interp;

namespace frontend_test {
namespace {

// Takes ABS and writes a unary minus in its place; records what it was offered.
class NegatingTransform : public NonsmoothTransform {
 public:
  bool Initialize(FunctionTable& f, VariableTable&) override {
    functionsAtStart = static_cast<int>(f.functions.size());
    return true;
  }
  bool TakeComparison(CellFormulaParser&, int32_t opcode, int32_t leftStart) override {
    comparisons.push_back({opcode, leftStart});
    return false;
  }
  bool TakeCall(CellFormulaParser& parser, const ParsedCall& call) override {
    calls.push_back(std::wstring(call.name));
    if (call.id != 1) return false;
    parser.code()->EmitOpcode(kOpNegate);
    return true;
  }
  bool Finish(FunctionTable&, VariableTable&) override { return ++finished, true; }
  int functionsAtStart = -1, finished = 0;
  std::vector<std::pair<int32_t, int32_t>> comparisons;
  std::vector<std::wstring> calls;
};

// Expands TABLE(a, b) into a + b, and counts the lookup calls offered.
class AddingTables : public LookupRewriter {
 public:
  bool TakeCall(CellFormulaParser&, const ParsedCall&) override { return ++offered, false; }
  bool ExpandTable(CellFormulaParser& parser, const ParsedCall& call) override {
    if (call.argumentCount != 2) return false;
    parser.code()->EmitOpcode(kOpAdd);
    return true;
  }
  int offered = 0;
};

using BuildHooks = Evaluator;

TEST_F(BuildHooks, TheNonsmoothTransformIsOfferedComparisonsAndCallsAndMayRewriteThem) {
  Put(L"B1", L"3");
  AddVariable(L"B1");
  Put(L"C1", L"=ABS(B1)+1");
  Put(L"C2", L"=(B1>2)+SQRT(B1)");
  AddFunction(At(L"C1"));
  AddFunction(At(L"C2"));
  NegatingTransform* transform = nullptr;
  auto makeParser = [&](int32_t flags) {
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->makeNonsmoothTransform = [&] {
      auto t = std::make_unique<NegatingTransform>();
      transform = t.get();
      return t;
    };
    ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, flags));
    ASSERT_TRUE(parser->ParseAll()) << int(context.firstErrorCode);
    evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  };
  // Without flag 0x08 there is no transform: ABS is ABS.
  makeParser(kBridgeParserFlags);
  EXPECT_EQ(parser->nonsmoothTransform(), nullptr);
  EXPECT_EQ(Value(0, {3}), 4);
  makeParser(kBridgeParserFlags | kParserNonsmoothTransform);
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->functionsAtStart, 2);
  EXPECT_EQ(transform->finished, 1);
  EXPECT_EQ(transform->calls, (std::vector<std::wstring>{L"abs", L"sqrt"}));
  ASSERT_EQ(transform->comparisons.size(), 1u);
  EXPECT_EQ(transform->comparisons[0].first, kOpGreater);
  EXPECT_EQ(Value(0, {3}), -2);                    // -B1 + 1
  EXPECT_NEAR(Value(1, {3}), 1 + std::sqrt(3.0), 1e-15);  // the comparison kept
}

TEST_F(BuildHooks, ADataTableIsRefusedUntilARewriterExpandsIt) {
  Put(L"B1", L"3");
  Put(L"B2", L"4");
  AddVariable(L"B1");
  AddVariable(L"B2");
  // A data table's formula cannot be typed; a file holds it.
  ASSERT_TRUE(Sheet().SetUnparsedFormula(0, 2, L"=TABLE(B1,B2)", sheet::Value::Num(0)).ok);
  AddFunction(At(L"C1"));
  EXPECT_FALSE(Build());
  EXPECT_EQ(context.firstErrorCode, kInterpTypeMismatch);
  EXPECT_EQ(context.firstErrorCell.row, 1);
  EXPECT_EQ(context.firstErrorCell.column, 3);

  AddingTables* tables = nullptr;
  ResetFirstError(&context);
  context.errorCount = 0;
  parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
  parser->makeLookupRewriter = [&] {
    auto t = std::make_unique<AddingTables>();
    tables = t.get();
    return t;
  };
  ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, kBridgeParserFlags));
  ASSERT_TRUE(parser->ParseAll()) << int(context.firstErrorCode);
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  EXPECT_EQ(Value(0, {3, 4}), 7);
  EXPECT_EQ(tables->offered, 0);  // TABLE is expanded, never offered as a lookup
}

class RecordingHost : public BuildHost {
 public:
  int32_t HostProgress(int32_t) override { return ++polls > breakAfter ? answer : 0; }
  void ShowStatusText(std::wstring_view text) override { texts.emplace_back(text); }
  int polls = 0, breakAfter = 1 << 30;
  int32_t answer = 1;
  std::vector<std::wstring> texts;
};

TEST(BuildProgress, TextsAreShownAtMostEvery750Milliseconds) {
  EXPECT_EQ(BuildProgressText(kBuildParsing, 3), L"Parsing Problem Function 3");
  EXPECT_EQ(BuildProgressText(kBuildCountCells, 50), L"Count Cells...50% Done");
  EXPECT_EQ(BuildProgressText(kBuildQuadratic, 0), L"Evaluating Quadratic Objective...");
  EXPECT_EQ(BuildProgressText(11, 0), L"");
  RecordingHost host;
  ShowBuildProgress(&host, kBuildAnalyzing, 0);
  host.lastShown = std::chrono::steady_clock::now();
  ShowBuildProgress(&host, kBuildParsing, 1);  // too soon
  ShowBuildProgress(&host, kBuildClear, 0);    // clearing is never held back
  EXPECT_EQ(host.texts, (std::vector<std::wstring>{L"Analyzing Solver Model...", L""}));
  // The clock is not waited for: the last text is made older than 750 ms.
  host.lastShown -= std::chrono::milliseconds(751);
  ShowBuildProgress(&host, kBuildParsing, 2);
  EXPECT_EQ(host.texts.back(), L"Parsing Problem Function 2");
  ShowBuildProgress(nullptr, kBuildParsing, 2);
  // A build stops at any non-zero answer, an evaluation only at one other than 0 and 1.
  host.breakAfter = 0;
  EXPECT_TRUE(BuildInterrupted(&host));
  EXPECT_FALSE(EvaluationInterrupted(&host));
  host.answer = 2;
  EXPECT_TRUE(EvaluationInterrupted(&host));
  EXPECT_FALSE(BuildInterrupted(nullptr));
}

TEST_F(BuildHooks, AUserBreakStopsTheParse) {
  Put(L"B1", L"3");
  AddVariable(L"B1");
  for (int i = 1; i <= 3; ++i) {
    Put(L"C" + std::to_wstring(i), L"=B1*" + std::to_wstring(i));
    AddFunction(At(L"C" + std::to_wstring(i)));
  }
  RecordingHost host;
  host.breakAfter = 2;  // the third poll asks to stop
  parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
  parser->buildHost = &host;
  ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, kBridgeParserFlags));
  EXPECT_FALSE(parser->ParseAll());
  EXPECT_EQ(context.firstErrorCode, kInterpInterrupt);
  EXPECT_EQ(host.texts.front(), L"Parsing Problem Function 0");
}

TEST_F(BuildHooks, ModelCellsAreCountedOnceEach) {
  Put(L"B1", L"1");
  Put(L"B2", L"2");
  Put(L"B3", L"3");
  AddVariable(L"B1");
  Put(L"C1", L"=SUM(B1:B3)");
  Put(L"C2", L"=B1*2+SUM(B2:B3)");
  ASSERT_TRUE(Sheet().SetArrayFormula(app.ResolveReference(L"D1:D2", &Sheet())->front().area, L"=B1:B2*2").ok);
  Put(L"E1", L"=D2+B1");
  for (const wchar_t* c : {L"C1", L"C2", L"E1"}) AddFunction(At(c));
  ASSERT_TRUE(Build(0));
  int64_t formulaCells = 0, coveredCells = 0;
  RecordingHost host;
  ASSERT_TRUE(parser->nodes().CountModelCells(formulaCells, coveredCells, &host));
  // C1, C2, E1 and the two cells of the array formula; B1:B3, C1:C2, D1:D2 and E1.
  EXPECT_EQ(formulaCells, 5);
  EXPECT_EQ(coveredCells, 8);
  ASSERT_FALSE(host.texts.empty());
  EXPECT_EQ(host.texts.front().rfind(L"Count Cells...", 0), 0u);
  host.breakAfter = 0;
  EXPECT_FALSE(parser->nodes().CountModelCells(formulaCells, coveredCells, &host));
  EXPECT_EQ(context.firstErrorCode, kInterpInterrupt);
}

TEST_F(BuildHooks, AUserBreakStopsAnEvaluation) {
  Model({L"=B1*B2"});
  RecordingHost host;
  parser->buildHost = &host;
  double value = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, {1, 2, 3}, value));
  // An answer of 1 stops only a build; 2 stops an evaluation.
  host.breakAfter = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, {1, 3, 3}, value));
  host.answer = 2;
  EXPECT_FALSE(evaluator->EvalReal(0, {1, 4, 3}, value));
  EXPECT_EQ(context.firstErrorCode, kInterpInterrupt);
  parser->buildHost = nullptr;
  ASSERT_TRUE(evaluator->EvalReal(0, {1, 4, 3}, value));
  EXPECT_EQ(value, 4);
}

// Names variable j "X<j>".
class NamingWriter : public CWriter {
 public:
  bool VariableText(std::wstring& out, int32_t index) override {
    out = L"0X" + std::to_wstring(index + 1);
    return true;
  }
};

TEST_F(BuildHooks, DerivativeTextsKeepTheFormulasParentheses) {
  Model({L"=(B1*B2)*B3", L"=B1*B2*B3"});
  DerivativeState& d = Derivatives(&context);
  d.writer = std::make_unique<NamingWriter>();
  d.derivativeText = true;
  context.mode = kModeGradient;
  context.derivativeLength = 3;
  std::vector<std::wstring> texts;
  for (const ProblemFunction& f : functions.functions) {
    ASSERT_TRUE(evaluator->EvaluateTree(f.leftOrder)) << int(context.firstErrorCode);
    ASSERT_EQ(f.leftRoot->value.kind(), kKindGradient);
    texts.push_back(f.leftRoot->value.PayloadAs<GradientValue>().valueText);
  }
  d.derivativeText = false;
  EXPECT_EQ(texts[0], L"2(X1*X2)*X3");
  EXPECT_EQ(texts[1], L"2X1*X2*X3");
}

}  // namespace
}  // namespace frontend_test
