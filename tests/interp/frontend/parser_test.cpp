// The cell formula parser over stand-in workbooks: compiled programs, literal and call nodes, the
// faults it records, circular references, zero-factor folding, and bad input that builds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend_fixture.h"

using namespace interp;

namespace frontend_test {
namespace {

// Compiles formulas through the parser and checks the byte code, the node table and the first
// recorded error. Compile writes the text into A1 and registers one function, the fixture's Build
// parses it, and Program lists the code of the node that came out. The sheet, the function list
// and the context are shared within a test, so a test that calls Compile again clears
// functions.functions first. Later tests build models with several cells, for loops, folding and
// cells compiled after the build.
class Parser : public FrontendFixture {
 protected:
  double value = 0;
  // Compiles the formula in A1 of Sheet1 (constants in B1, C1, D1 when given) as the model's only
  // function; answers the first error code (0 when it built).
  // A text the stand-in does not take as a formula is compiled as a right-hand side instead.
  int32_t Compile(const std::wstring& formula, int32_t flags = 0) {
    // Empties A1 first, so that a text the sheet rejects does not leave the previous case's
    // formula standing there.
    Sheet().ClearContents(sheet::Area::Cell(0, 0));
    if (Sheet().SetUnparsedFormula(0, 0, formula, sheet::Value()).ok) {
      // The sheet counts rows and columns from 0 and the model's cell references from 1, so (0, 0)
      // above and Cell(1, 1, 1) are both A1.
      AddFunction(Cell(1, 1, 1));
    } else {
      // Such a function has no cell of its own; Program finds its code under the key s0!rhs0.
      ProblemFunction f;
      f.rightText = formula;
      functions.functions.push_back(std::move(f));
    }
    return Build(flags) ? 0 : context.firstErrorCode;
  }
  // The program of A1 as (opcode, operand key) pairs; keys of literal nodes shown by value.
  std::vector<std::wstring> Program() {
    std::vector<std::wstring> out;
    CellNode* node = parser->nodes().Find(L"s1!a1");
    if (!node) node = parser->nodes().Find(L"s0!rhs0");
    // With no node or no code the listing stays empty, without even the closing 7, so it cannot
    // equal an expected program.
    if (!node || !node->Code()) return out;
    ByteCodeBuffer& code = *node->Code();
    // Emitting and reading share one position, so the buffer must be rewound before its code is
    // read.
    code.Rewind();
    int32_t operand = 0;
    for (int32_t op = code.NextOpcode(operand); op != kOpEnd; op = code.NextOpcode(operand)) {
      std::wstring item = std::to_wstring(op);
      // Opcodes without an operand leave 0 here. Node ids start at 1, so those items are listed as
      // the bare number.
      if (CellNode* n = parser->nodes().ById(operand)) {
        const TypedValue& v = n->value;
        // The cast drops any fraction: a literal 2.5 would be listed as [2], so the cases here
        // keep to whole numbers.
        if (n->key().rfind(L"#n", 0) == 0) item += L"[" + std::to_wstring(static_cast<long long>(v.real())) + L"]";
        else item += L"[" + n->key() + L"]";
      }
      out.push_back(item);
    }
    // The loop stops on kOpEnd before listing it, so the end code is added by hand.
    out.push_back(L"7");
    return out;
  }
};

using Listing = std::vector<std::wstring>;

TEST_F(Parser, CompiledPrograms) {
  struct Case {
    std::wstring formula;
    Listing program;
  };
  // Operands come before their operator: B1+2*C1 loads B1, 2 and C1, then multiplies (15) and adds
  // (17). Negation (12) binds tighter than power (14), so -B1^2 negates first, and for literals
  // the sign goes into the number: -2^2 is (-2)^2 = 4. Powers group from the left, 2^3^2 being 64.
  // Unary plus leaves no code, and parentheses leave an 11.
  const std::vector<Case> cases = {
      {L"=B1+2*C1", {L"3[s1!b1]", L"4[2]", L"3[s1!c1]", L"15", L"17", L"7"}},
      {L"=-(B1-1)%", {L"3[s1!b1]", L"4[1]", L"18", L"11", L"12", L"13", L"7"}},
      {L"=-2^2", {L"4[-2]", L"4[2]", L"14", L"7"}},
      {L"=-B1^2", {L"3[s1!b1]", L"12", L"4[2]", L"14", L"7"}},
      {L"=--B1", {L"3[s1!b1]", L"12", L"12", L"7"}},
      {L"=--5", {L"4[5]", L"7"}},
      {L"=5%%", {L"4[5]", L"13", L"13", L"7"}},
      {L"=+-+B1", {L"3[s1!b1]", L"12", L"7"}},
      {L"=SUMPRODUCT(B1:B3,C1:C3)", {L"26", L"3[s1!b1:b3]", L"3[s1!c1:c3]", L"1[sumproduct]", L"7"}},
      {L"=IF(B1>0,,1)", {L"3[s1!b1]", L"4[0]", L"22", L"2[MisArg]", L"4[1]", L"1[if]", L"7"}},
      {L"=SUM(B1,)", {L"3[s1!b1]", L"2[MisArg]", L"1[sum]", L"7"}},
      {L"=SUM()", {L"1[sum]", L"7"}},
      {L"=(B1<C1)<D1", {L"3[s1!b1]", L"3[s1!c1]", L"21", L"11", L"3[s1!d1]", L"21", L"7"}},
      {L"=2^3^2", {L"4[2]", L"4[3]", L"14", L"4[2]", L"14", L"7"}},
      {L"=B1&\"x\"", {L"3[s1!b1]", L"5[#s:x]", L"19", L"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula.begin(), c.formula.end()));
    functions.functions.clear();
    ASSERT_EQ(Compile(c.formula), 0);
    EXPECT_EQ(Program(), c.program);
  }
}

TEST_F(Parser, RecordedFaults) {
  struct Case {
    std::wstring formula;
    int32_t error;
  };
  // A second comparison at the same level is not taken up, so B1<C1<D1 fails where the
  // parenthesised form in CompiledPrograms builds. The last formula has 8193 characters with its
  // equals sign, while ALongFormulaFitsItsCodeBuffer builds one of 8190.
  const std::vector<Case> cases = {
      {L"=B1<C1<D1", kInterpUnexpectedEnd},
      {L"=IF(B1)", kInterpWrongParameterCount},
      {L"=IF(B1,1,2,3)", kInterpWrongParameterCount},
      {L"=ABS()", kInterpWrongParameterCount},
      {L"=(B1+1", kInterpMissingClose},
      {L"=B1+1)", kInterpUnexpectedEnd},
      {L"=SUM(B1", kInterpMissingClose},
      {L"=B1+", kInterpUnexpectedEnd},
      {L"=*B1", kInterpInvalidExpression},
      {L"=\"abc", kInterpUnexpectedEnd},
      {L"=B1 ; C1", kInterpInvalidToken},
      {L"=", kInterpUnexpectedEnd},
      {L"=NoSuchName+1", kInterpUndefinedIdentifier},
      {L"=1,2", kInterpUnexpectedEnd},
      {L"=B1+[Other.xls]Sheet1!A1", kInterpExternalWorkbook},
      {L"=" + std::wstring(8192, L'1'), kInterpExpressionTooLong},
  };
  for (const Case& c : cases) {
    // The label is cut to 40 characters because the longest formula would flood the failure
    // message.
    SCOPED_TRACE(std::string(c.formula.begin(), c.formula.begin() + std::min<size_t>(c.formula.size(), 40)));
    functions.functions.clear();
    EXPECT_EQ(Compile(c.formula), c.error);
  }
}

TEST_F(Parser, CallsWithMoreThan256ArgumentsAreRefused) {
  std::wstring formula = L"=SUM(1";
  // With the leading 1 this makes 257 arguments, one more than a call may have.
  for (int i = 0; i < 256; ++i) formula += L",1";
  formula += L")";
  EXPECT_EQ(Compile(formula), kInterpWrongParameterCount);
  functions.functions.clear();
  std::wstring fits = L"=SUM(1";
  // One leading argument and 255 more make exactly 256, the largest count accepted.
  for (int i = 0; i < 255; ++i) fits += L",1";
  fits += L")";
  EXPECT_EQ(Compile(fits), 0);
}

// Both deep formulas stay under the length limit, at 7502 and 8002 characters, so it is the depth
// that is refused and not the size. A hundred parentheses must still build.
TEST_F(Parser, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::wstring formula = L"=";
  for (int i = 0; i < 1500; ++i) formula += L"SUM(";
  formula += L"1";
  for (int i = 0; i < 1500; ++i) formula += L")";
  EXPECT_EQ(Compile(formula), kInterpInvalidExpression);
  functions.functions.clear();
  EXPECT_EQ(Compile(std::wstring(L"=") + std::wstring(4000, L'(') + L"1" + std::wstring(4000, L')')),
            kInterpInvalidExpression);
  functions.functions.clear();
  EXPECT_EQ(Compile(std::wstring(L"=") + std::wstring(100, L'(') + L"1" + std::wstring(100, L')')), 0);
}

TEST_F(Parser, ALongFormulaFitsItsCodeBuffer) {
  // Every character of this text starts an operand or an operator.
  std::wstring formula = L"=1";
  while (formula.size() < 8190) formula += L"+1";
  // The text ends at 8190 characters, which gives 4095 literals and 4094 additions.
  EXPECT_EQ(Compile(formula), 0);
  functions.functions.clear();
  std::wstring calls = L"=SUM(,)";
  while (calls.size() < 8180) calls += L"+SUM(,)";
  // Here seven characters yield two empty arguments, a call and an addition, a different mix of
  // code per character than plain sums.
  EXPECT_EQ(Compile(calls), 0);
}

TEST_F(Parser, OneCharacterFormulaCompiles) {
  ASSERT_TRUE(book.DefineName(L"x", L"=3").ok);
  ASSERT_EQ(Compile(L"x"), 0);
  EXPECT_EQ(Program(), (Listing{L"3[s0!x]", L"7"}));
  // The text became the right-hand side, and a function's value is left minus right: with nothing
  // on the left, 0 - 3 = -3.
  evaluator->EvalReal(0, {}, value);
  EXPECT_EQ(value, -3);
}

TEST_F(Parser, LiteralAndCallNodesAreShared) {
  // The two large literals look alike when rounded to six digits, so their keys must carry all
  // digits. The text "12" and the number 12 must not share a node either.
  Put(L"A1", L"=1500000+1500001+1500000+\"12\"+12+SUM(B1:B3)+SUM(C1:C2)+SUM(B1,B2)");
  Put(L"A2", L"=RAND()+RAND()");
  AddFunction(At(L"A1"));
  AddFunction(At(L"A2"));
  ASSERT_TRUE(Build(kParserConstantFolding));
  NodeTable& nodes = parser->nodes();
  EXPECT_NE(nodes.Find(NumberLiteralKey(kKindInteger, 1500000)), nodes.Find(NumberLiteralKey(kKindInteger, 1500001)));
  EXPECT_NE(nodes.Find(NumberLiteralKey(kKindInteger, 12)), nullptr);
  EXPECT_NE(nodes.Find(StringLiteralKey(L"12")), nullptr);
  ASSERT_NE(nodes.Find(L"sum"), nullptr);
  // A call node's value packs two numbers: the low part is 51 for SUM, and the argument count is
  // multiplied by 65536. SUM(B1:B3) and SUM(C1:C2) share the one-argument node; SUM(B1,B2) gets 51
  // + 131072 under its own key.
  EXPECT_EQ(nodes.Find(L"sum")->value.real(), 51 + 65536.0);
  ASSERT_NE(nodes.Find(L"sum2"), nullptr);
  EXPECT_EQ(nodes.Find(L"sum2")->value.real(), 51 + 2 * 65536.0);
  EXPECT_EQ(nodes.Find(L"sum2")->displayName(), L"sum");
  ASSERT_NE(nodes.Find(L"rand"), nullptr);
  ASSERT_NE(nodes.Find(L"rand2"), nullptr);
  // Unlike SUM, two RAND calls with the same argument count do not share a node; the second is
  // numbered as call site 2.
  EXPECT_EQ(nodes.Find(L"rand2")->callSite, 2);
  // RAND makes its cell depend on the model: folding keeps its formula.
  EXPECT_NE(nodes.Find(L"s1!a2")->Code(), nullptr);
  // Every node id indexes its node.
  for (int32_t id = 1; id <= nodes.count(); ++id) EXPECT_EQ(nodes.ById(id)->id(), id);
}

TEST_F(Parser, CircularReferences) {
  Put(L"B1", L"=C1+1");
  // Calculation goes manual before the next line closes the loop between B1 and C1.
  app.SetCalculation(sheet::CalculationMode::Manual);
  Put(L"C1", L"=B1*2");
  Put(L"A1", L"=B1");
  AddFunction(At(L"A1"));
  EXPECT_FALSE(Build(0));
  EXPECT_EQ(context.firstErrorCode, kInterpCircularReference);
  // A1 is not part of the loop but reads B1, and its function is still marked circular.
  EXPECT_TRUE(functions.functions[0].circular);
  // With iteration allowed and the tolerant flag, a diagnostic instead.
  ResetFirstError(&context);
  // Counts start again from zero, so the single circular diagnostic below comes from the tolerant
  // build alone.
  context.diagnostics = DiagnosticsSummary{};
  reader.iteration = true;
  ASSERT_TRUE(Build(kParserTolerateCircular));
  EXPECT_EQ(context.diagnostics.perType[kDiagCircular - 1], 1);
  // Strict again: the self-reference is an error.
  ResetFirstError(&context);
  // Iteration is still switched on in the reader, so leaving out the flag is enough to turn the
  // loop back into an error.
  EXPECT_FALSE(Build(0));
  EXPECT_EQ(context.firstErrorCode, kInterpCircularReference);
}

TEST_F(Parser, ZeroFactorsFold) {
  Put(L"B1", L"0");
  Put(L"C1", L"5");
  AddVariable(L"C1");
  Sheet().SetUnparsedFormula(0, 0, L"=C1*B1", sheet::Value());
  AddFunction(Cell(1, 1, 1));
  // B1 is a constant 0 and C1 a variable, so the product is 0 whatever C1 becomes and the code
  // shrinks to one number.
  ASSERT_TRUE(Build(kParserConstantFolding));
  CellNode* a1 = parser->nodes().Find(L"s1!a1");
  ASSERT_NE(a1, nullptr);
  ByteCodeBuffer& code = *a1->Code();
  code.Rewind();
  int32_t operand = 0;
  EXPECT_EQ(code.NextOpcode(operand), kOpNumber);
  EXPECT_EQ(parser->nodes().ById(operand)->key(), L"0");
  EXPECT_EQ(code.NextOpcode(operand), kOpEnd);
}

TEST_F(Parser, CellsIndependentOfTheVariablesKeepTheirValue) {
  Put(L"B1", L"2");
  Put(L"C1", L"=B1*3");
  Put(L"D1", L"7");
  Put(L"A1", L"=C1+D1");
  AddVariable(L"D1");
  AddFunction(At(L"A1"));
  ASSERT_TRUE(Build(kParserConstantFolding));
  CellNode* c1 = parser->nodes().Find(L"s1!c1");
  ASSERT_NE(c1, nullptr);
  // C1 is 2*3 = 6 and never reads the variable D1, so it gives up its formula for the value and
  // leaves the evaluation order. A1 reads D1 and keeps its code.
  EXPECT_EQ(c1->formula, nullptr);
  EXPECT_EQ(c1->value.real(), 6);
  EXPECT_FALSE(functions.functions[0].leftOrder.Contains(c1));
  EXPECT_NE(parser->nodes().Find(L"s1!a1")->Code(), nullptr);
}

TEST_F(Parser, BareExternalReferenceKeepsTheCellValue) {
  // The 42 is the value stored with the formula. A reference standing alone falls back on it with
  // a diagnostic, whereas one inside a larger expression is an error, as in RecordedFaults.
  Sheet().SetUnparsedFormula(0, 0, L"=[Other.xls]Sheet1!A1", sheet::Value::Num(42.0));
  AddFunction(Cell(1, 1, 1));
  ASSERT_TRUE(Build(0));
  CellNode* a1 = parser->nodes().Find(L"s1!a1");
  EXPECT_EQ(a1->Code(), nullptr);
  EXPECT_EQ(a1->value.real(), 42);
  EXPECT_EQ(context.diagnostics.perType[kDiagExternalWorkbook - 1], 1);
}

TEST_F(Parser, VariableCellWithFormulaIsRefused) {
  Put(L"B1", L"=1+1");
  Put(L"A1", L"=B1*2");
  AddVariable(L"B1");
  AddFunction(At(L"A1"));
  EXPECT_FALSE(Build(0));
  EXPECT_EQ(context.firstErrorCode, kInterpVariableWithFormula);
  // Sheet 1, row 1, column 2 is B1: the error names the variable's cell, not the function's cell
  // A1.
  EXPECT_EQ(context.firstErrorCell, (CellRef{0, 1, 1, 2}));
}

TEST_F(Parser, ByteCodeBuffer) {
  InterpreterContext c;
  ByteCodeBuffer code(&c, 1);
  code.EmitOpcode(kOpReference);
  code.EmitOperand(-2);
  code.EmitOpcode(kOpConstant);
  // Four different bytes, so an operand stored in the wrong order or cut short would read back
  // changed; the -2 above checks the sign.
  code.EmitOperand(0x01020304);
  code.EmitOpcode(kOpEnd);
  EXPECT_EQ(c.errorCount, 0);
  code.Rewind();
  int32_t operand = 0;
  EXPECT_EQ(code.NextOpcode(operand), kOpReference);
  EXPECT_EQ(operand, -2);
  EXPECT_EQ(code.NextOpcode(operand), kOpConstant);
  EXPECT_EQ(operand, 0x01020304);
  EXPECT_EQ(code.NextOpcode(operand), kOpEnd);
  EXPECT_EQ(operand, 0);
  EXPECT_EQ(code.CountBetween(0, 0), 0);
  // An opcode takes one byte and an operand four, so the three instructions start at 0, 5 and 10
  // and end at 11.
  EXPECT_EQ(code.CountBetween(0, 11), 3);
  // Filling the buffer records code overflow and writes nothing more.
  while (c.errorCount == 0) code.EmitOpcode(kOpAdd);
  EXPECT_EQ(c.firstErrorCode, kInterpCodeOverflow);
  EXPECT_EQ(code.Position(), code.capacity());
}

}  // namespace
}  // namespace frontend_test

namespace frontend_test {
namespace {

TEST_F(Parser, CellsReadAtRunTime) {
  // What INDIRECT and OFFSET do when they meet a cell the model has not read.
  Put(L"B1", L"4");
  Put(L"A1", L"=B1*2");
  // A1 does not lead to D5, so the build leaves this cell unread.
  Put(L"D5", L"=B1+C5");
  Put(L"C5", L"10");
  AddVariable(L"B1");
  AddFunction(At(L"A1"));
  ASSERT_TRUE(Build());
  CellNode* a1 = parser->nodes().Find(L"s1!a1");
  // Starts as true so that the call has to write false itself for the check to pass.
  bool compiled = true;
  CellNode* d5 = parser->GetCellNode(At(L"D5"), a1, compiled);
  ASSERT_NE(d5, nullptr);
  EXPECT_FALSE(compiled);
  // Asking for the cell on behalf of A1 also records the new dependency on A1's node.
  EXPECT_TRUE(a1->precedents.Contains(d5));
  ASSERT_TRUE(parser->ParseCellAtRunTime(d5, true));
  ASSERT_NE(d5->Code(), nullptr);
  EXPECT_EQ(parser->nodes().ById(d5->id()), d5);
  // Asked again, the node is there with its code.
  EXPECT_EQ(parser->GetCellNode(At(L"D5"), a1, compiled), d5);
  EXPECT_TRUE(compiled);
  // Sets B1 to 7 for the run below, which then gives 7 + C5 = 17; the sheet's own B1 of 4 would
  // give 14.
  evaluator->EvalReal(0, {7}, value);
  context.currentCell = d5->Cell();
  const TypedValue* result = evaluator->RunByteCode(d5);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->real(), 17);
}

}  // namespace
}  // namespace frontend_test
