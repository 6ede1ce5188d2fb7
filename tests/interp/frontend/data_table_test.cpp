// The TABLE call of a data table, expanded while formulas are compiled: the table's inputs, its
// corner formula and the cells above and left of the block are recorded and become precedents of
// the block; what cannot be expanded fails the build with error 19. The stand-in spreadsheet holds
// no data table of its own (a file's data table keeps only its values), so the block is written as
// the formula a data table's cells show, =TABLE(...) over the block, kept as written.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "interp/frontend/lookup_resolution.h"

using namespace interp;

namespace frontend_test {
namespace {

class DataTables : public FrontendFixture {
 protected:
  // B1 and B2 the inputs; around the block C5:E6: B4 the corner formula, C4:E4 the row above,
  // B5:B6 formulas in the column left of it.
  void SetUp() override {
    Put(L"B1", L"2");
    Put(L"B2", L"3");
    Put(L"B4", L"=B1*B2");
    for (const wchar_t* c : {L"C4", L"D4", L"E4"}) Put(c, L"1");
    Put(L"B5", L"=B1+1");
    Put(L"B6", L"=B1+2");
  }
  // The block C5:E6 showing =TABLE(text); the function at G1 sums it.
  void Block(const std::wstring& table, const std::wstring& area = L"C5:E6") {
    const auto areas = app.ResolveReference(area, &Sheet());
    ASSERT_TRUE(Sheet().SetUnparsedArrayFormula(areas->front().area, L"=TABLE(" + table + L")", sheet::Value::Num(0)).ok);
    Put(L"G1", L"=SUM(" + area + L")");
    AddFunction(At(L"G1"));
  }
  bool Parse(int32_t flags = kBridgeParserFlags & ~kParserConstantFolding) {
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->makeLookupRewriter = [] { return std::make_unique<ConstantLookupRewriter>(); };
    return parser->PrepareModel(&functions, &variables, 0, flags) && parser->ParseAll();
  }
  const std::vector<std::unique_ptr<DataTable>>& Tables() {
    return static_cast<ConstantLookupRewriter*>(parser->lookupRewriter())->dataTables();
  }
  CellNode* Node(const wchar_t* address) { return parser->nodes().Find(std::wstring(L"s1!") + address); }
  static std::vector<std::wstring> Keys(const std::vector<CellNode*>& nodes) {
    std::vector<std::wstring> out;
    for (const CellNode* n : nodes) out.push_back(n ? n->key() : L"<null>");
    return out;
  }
};

TEST_F(DataTables, TwoInputsRecordTheCornerFormulaAndTheValuesAroundTheBlock) {
  Block(L"B1,B2");
  ASSERT_TRUE(Parse()) << "error " << int(context.firstErrorCode);
  ASSERT_EQ(Tables().size(), 1u);
  const DataTable& t = *Tables().front();
  EXPECT_EQ(t.rows, 2);
  EXPECT_EQ(t.columns, 3);
  EXPECT_EQ(t.rowInput, Node(L"b1"));
  EXPECT_EQ(t.columnInput, Node(L"b2"));
  EXPECT_EQ(t.corner, Node(L"b4"));
  EXPECT_EQ(Keys(t.topRow), (std::vector<std::wstring>{L"s1!c4", L"s1!d4", L"s1!e4"}));
  EXPECT_EQ(Keys(t.leftColumn), (std::vector<std::wstring>{L"s1!b5", L"s1!b6"}));
  ASSERT_NE(t.node, nullptr);
  ASSERT_NE(t.node->formula, nullptr);
  EXPECT_EQ(t.node->formula->dataTable, &t);
  // Every cell it records is a precedent of the block, and the inputs vary while it is computed.
  for (CellNode* n : {t.corner, t.rowInput, t.columnInput, t.topRow[0], t.topRow[2], t.leftColumn[1]})
    EXPECT_TRUE(t.node->precedents.Contains(n)) << std::string(n->key().begin(), n->key().end());
  EXPECT_TRUE(t.rowInput->dependsOnVariables);
  EXPECT_TRUE(t.columnInput->dependsOnVariables);
  // The corner formula was compiled as a formula of the model; the call itself is still written.
  EXPECT_NE(t.corner->Code(), nullptr);
  const std::vector<int32_t> code = Instructions(t.node);
  ASSERT_GE(code.size(), 2u);
  EXPECT_EQ(code[code.size() - 2], kOpCall);
  // Nothing computes a data table yet: its value is refused, never taken from an input.
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  const TypedValue* value = evaluator->EvaluateCell(0, Point());
  EXPECT_TRUE(!value || value->kind() == kKindError);
  EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedSheetFunction);
  // A later preparation replaces the rewriter: the block's formula no longer points at its table.
  CellNode* block = t.node;
  ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, kBridgeParserFlags));
  EXPECT_EQ(block->formula ? block->formula->dataTable : nullptr, nullptr);
}

TEST_F(DataTables, OneInputTablesHaveNoCornerAndTheirLeftFormulasRunPerColumn) {
  struct Case {
    const wchar_t* arguments;
    const wchar_t* rowInput;
    const wchar_t* columnInput;
  };
  const Case cases[] = {{L"B1,", L"s1!b1", nullptr}, {L",B2", nullptr, L"s1!b2"}, {L"B1", L"s1!b1", nullptr}};
  for (const Case& c : cases) {
    functions.functions.clear();
    Block(c.arguments);
    ASSERT_TRUE(Parse()) << "error " << int(context.firstErrorCode);
    ASSERT_EQ(Tables().size(), 1u);
    const DataTable& t = *Tables().front();
    EXPECT_EQ(t.rowInput ? t.rowInput->key() : L"", c.rowInput ? c.rowInput : L"");
    EXPECT_EQ(t.columnInput ? t.columnInput->key() : L"", c.columnInput ? c.columnInput : L"");
    EXPECT_EQ(t.corner, nullptr);
    EXPECT_EQ(t.topRow.size(), 3u);
    ASSERT_EQ(t.leftColumn.size(), 2u);
    for (CellNode* left : t.leftColumn) {
      ASSERT_NE(left->formula, nullptr);
      EXPECT_TRUE(left->formula->isVolatile);
    }
  }
}

TEST_F(DataTables, ExpandedWithLookupRewritingOffAndWithConstantFolding) {
  Block(L"B1,B2");
  ASSERT_TRUE(Parse(kParserOpenExternalBooks)) << "error " << int(context.firstErrorCode);
  EXPECT_EQ(Tables().size(), 1u);
  functions.functions.clear();
  Block(L"B1,B2");
  ASSERT_TRUE(Parse(kBridgeParserFlags)) << "error " << int(context.firstErrorCode);
  EXPECT_EQ(Tables().size(), 1u);
}

TEST_F(DataTables, WhatCannotBeExpandedFailsTheBuildWithError19) {
  struct Case {
    const wchar_t* arguments;
    const wchar_t* area;
  };
  const Case cases[] = {
      {L"B1,B2,B3", L"C5:E6"},  // three arguments
      {L"B1+1,B2", L"C5:E6"},   // an input that is not one cell or literal
      {L"B1,B2*2", L"C5:E6"},
      {L"B1,B2", L"A5:B6"},     // no column left of the block
      {L"B1,B2", L"C1:D2"},     // no row above it
  };
  for (const Case& c : cases) {
    functions.functions.clear();
    Block(c.arguments, c.area);
    EXPECT_FALSE(Parse()) << std::string(c.arguments, c.arguments + wcslen(c.arguments));
    EXPECT_EQ(context.firstErrorCode, kInterpTypeMismatch) << std::string(c.arguments, c.arguments + wcslen(c.arguments));
  }
}

TEST_F(DataTables, WithoutTheRewriterTheTableIsRefused) {
  Block(L"B1,B2");
  parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
  ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, kBridgeParserFlags));
  EXPECT_FALSE(parser->ParseAll());
  EXPECT_EQ(context.firstErrorCode, kInterpTypeMismatch);
}

}  // namespace
}  // namespace frontend_test
