// Lookups resolved while formulas are compiled: which calls become a cell reference or a constant,
// which are left as written (an input that can change during a solve), and that the resolved
// model shows the stand-in spreadsheet's values and is linear where only constants were looked up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "interp/frontend/lookup_resolution.h"

using namespace interp;

namespace frontend_test {
namespace {

class Lookups : public FrontendFixture {
 protected:
  // A table: A1:A5 = 1, 3, 5, 7, 9; B1:B5 = 10 .. 50; a row 1, 2, 3 in A7:C7 over 100, 200, 300
  // in A8:C8; E1 a decision variable; F1 a formula.
  void SetUp() override {
    for (int i = 1; i <= 5; ++i) {
      Put(L"A" + std::to_wstring(i), std::to_wstring(2 * i - 1));
      Put(L"B" + std::to_wstring(i), std::to_wstring(10 * i));
    }
    for (int j = 0; j < 3; ++j) {
      const std::wstring column(1, static_cast<wchar_t>(L'A' + j));
      Put(column + L"7", std::to_wstring(j + 1));
      Put(column + L"8", std::to_wstring(100 * (j + 1)));
    }
    Put(L"E1", L"2");
    Put(L"F1", L"=E1*2");
    AddVariable(L"E1", -10, 10);
  }
  // Parses "formula" in H1 with the rewriter (lookups on unless flags say otherwise); without
  // constant folding, so that a formula free of variables keeps its code to be looked at.
  static constexpr int32_t kFlags = kBridgeParserFlags & ~kParserConstantFolding;
  bool Make(const std::wstring& formula, int32_t flags = kFlags) {
    Put(L"H1", formula);
    AddFunction(At(L"H1"));
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->makeLookupRewriter = [] { return std::make_unique<ConstantLookupRewriter>(); };
    if (!parser->PrepareModel(&functions, &variables, 0, flags) || !parser->ParseAll()) return false;
    evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
    return true;
  }
  std::vector<int32_t> Program() { return Instructions(functions.functions[0].leftRoot); }
  bool CallsRemain() {
    const std::vector<int32_t> p = Program();
    for (size_t i = 0; i < p.size(); i += HasOperand(p[i]) ? 2 : 1)
      if (p[i] == kOpCall) return true;
    return false;
  }
  // The cell's value equals the stand-in's at the start point (an error where it shows one).
  void CheckValue() {
    const TypedValue* got = evaluator->EvaluateCell(0, Point());
    ASSERT_NE(got, nullptr);
    const sheet::Value v = Sheet().GetValue(0, 7);
    if (v.IsNumber()) EXPECT_DOUBLE_EQ(got->real(), v.number());
    else EXPECT_EQ(got->kind(), kKindError) << "the spreadsheet shows an error";
  }
};

struct Resolved {
  const wchar_t* formula;
  const wchar_t* cell;  // the key of the cell it becomes, or null for a constant
  double constant;
};

class Resolves : public Lookups, public ::testing::WithParamInterface<Resolved> {};

TEST_P(Resolves, TheCallBecomesOneReferenceOrConstant) {
  const Resolved& c = GetParam();
  ASSERT_TRUE(Make(c.formula)) << "error " << int(context.firstErrorCode);
  const std::vector<int32_t> p = Program();
  ASSERT_EQ(p.size(), 2u);
  if (c.cell) {
    EXPECT_EQ(p[0], kOpReference);
    const CellNode* node = parser->nodes().Find(c.cell);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(p[1], node->id());
    EXPECT_TRUE(functions.functions[0].leftRoot->precedents.Contains(node));
  } else {
    EXPECT_EQ(p[0], kOpNumber);
    EXPECT_EQ(parser->nodes().ById(p[1])->value.real(), c.constant);
  }
  CheckValue();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resolves,
    ::testing::Values(Resolved{L"=VLOOKUP(2,{1,10;2,20;3,30},2,FALSE)", nullptr, 20},
                      Resolved{L"=VLOOKUP(6,A1:B5,2)", L"s1!b3", 0},          // approximate: 5 is the last not above 6
                      Resolved{L"=VLOOKUP(7,A1:B5,2,FALSE)", L"s1!b4", 0},
                      Resolved{L"=HLOOKUP(2,A7:C8,2,FALSE)", L"s1!b8", 0},
                      Resolved{L"=LOOKUP(9,A1:B5)", L"s1!b5", 0},             // the last column of the vector's range
                      Resolved{L"=LOOKUP(4,A1:A5,B1:B5)", L"s1!b2", 0},
                      Resolved{L"=MATCH(5,A1:A5,0)", nullptr, 3},
                      Resolved{L"=MATCH(8,A1:A5)", nullptr, 4},
                      Resolved{L"=INDEX(A1:A10,3)", L"s1!a3", 0},
                      Resolved{L"=INDEX(A7:C7,2)", L"s1!b7", 0},
                      Resolved{L"=INDEX(A1:B5,4,2)", L"s1!b4", 0},
                      Resolved{L"=INDEX(A1:B5,2,1)", L"s1!a2", 0},
                      Resolved{L"=OFFSET(A1,1,1)", L"s1!b2", 0},
                      Resolved{L"=INDEX(E1:E3,1)", L"s1!e1", 0}));  // a variable cell selected by constants

class Kept : public Lookups, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(Kept, ACallWhoseResultCanChangeIsLeftAsWritten) {
  ASSERT_TRUE(Make(GetParam())) << "error " << int(context.firstErrorCode);
  EXPECT_TRUE(CallsRemain());
  CheckValue();
}

INSTANTIATE_TEST_SUITE_P(Cases, Kept,
                         ::testing::Values(L"=INDEX(A1:B10,3)",            // two columns, no column argument
                                           L"=MATCH(F1,A1:A5,0)",          // the value is a formula
                                           L"=MATCH(E1,A1:A5,1)",          // the value is a variable
                                           L"=VLOOKUP(4,A1:B5,2,FALSE)",   // no exact match
                                           L"=VLOOKUP(20,E1:F2,1)",        // the searched column holds a variable
                                           L"=INDEX(A1:A5,E1)",            // the index is a variable
                                           L"=INDEX(A1:A5,9)",             // beyond the range
                                           L"=VLOOKUP(3,A1:B5,3,FALSE)")); // no third column

TEST_F(Lookups, ASearchedColumnWithAFormulaCellIsNotResolved) {
  // Its value at compile time need not be its value during a solve.
  Put(L"J1", L"=E1+1");
  Put(L"J2", L"5");
  ASSERT_TRUE(Make(L"=MATCH(5,J1:J2,0)"));
  EXPECT_TRUE(CallsRemain());
}

TEST_F(Lookups, AnOffsetFromAVariableIsKeptAndItsAnchorIsNoPrecedent) {
  ASSERT_TRUE(Make(L"=OFFSET(A1,E1,1)"));
  EXPECT_TRUE(CallsRemain());
  const CellNode* a1 = parser->nodes().Find(L"s1!a1");
  ASSERT_NE(a1, nullptr);
  EXPECT_FALSE(functions.functions[0].leftRoot->precedents.Contains(a1));
}

TEST_F(Lookups, ArgumentsNamedElsewhereInTheFormulaStayPrecedents) {
  ASSERT_TRUE(Make(L"=A2+INDEX(A1:A10,3)"));
  const CellNode* a2 = parser->nodes().Find(L"s1!a2");
  ASSERT_NE(a2, nullptr);
  EXPECT_TRUE(functions.functions[0].leftRoot->precedents.Contains(a2));
  EXPECT_FALSE(CallsRemain());
  CheckValue();
}

TEST_F(Lookups, WithoutTheFlagNothingIsResolved) {
  ASSERT_TRUE(Make(L"=INDEX(A1:A10,3)", kFlags & ~kParserLookupRewriting));
  EXPECT_TRUE(CallsRemain());
  CheckValue();
}

TEST_F(Lookups, AModelWhoseLookupsAreOverConstantsIsLinear) {
  ASSERT_TRUE(Make(L"=VLOOKUP(7,A1:B5,2,FALSE)*E1+INDEX(E1:E3,1)*MATCH(3,A1:A5,0)"));
  EXPECT_FALSE(CallsRemain());
  std::vector<int32_t> classes;
  ASSERT_TRUE(evaluator->DependencyClassesOf(0, Point(), classes));
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0], 1);
  CheckValue();
}

}  // namespace
}  // namespace frontend_test
