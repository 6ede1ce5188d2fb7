// The readers of other add-ins' model conventions, run by PrepareModel with their bit of the mask
// on small workbooks of the stand-in spreadsheet: what each adds to the variable and function
// tables, the code it gives to cells, and that malformed input fails the build with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "interp/frontend/adjustable_reader.h"
#include "interp/frontend/cell_tag_reader.h"
#include "interp/frontend/simulation_scan.h"
#include "interp/uncertainty/uncertainty_model.h"

using namespace interp;

namespace frontend_test {
namespace {

// Both sides are lowercased first, so a search matches in any letter case. It is a plain substring
// test: a search for riskmean also finds riskmeanx, and deciding where a name ends is left to the
// caller.
bool ContainsIgnoringCase(std::wstring_view text, std::wstring_view part) {
  return LowerText(text).find(LowerText(part)) != std::wstring::npos;
}

// The model workbook as the readers see it, answered from the stand-in spreadsheet. The stand-in
// has no cell styles, and refuses names that read as cell addresses (ZF105, as a wide grid reads
// it): the cells of the style "Adjustable" and such sheet-level names are listed by the test.
class StandInConventionSource : public ConventionSource {
 public:
  // Keeps references to the application and the workbook, so both must outlive this object.
  StandInConventionSource(sheet::Application& app, sheet::Workbook& book) : app_(app), book_(book) {}

  int32_t SheetCount() const override { return static_cast<int32_t>(book_.SheetCount()); }
  int32_t CurrentSheet() const override { return book_.activeSheet() ? book_.activeSheet()->index() + 1 : 1; }
  // Hits are listed sheet by sheet, then row by row, then by column, which is the order the
  // expected function lists in the tests rely on. Matches are appended to out without clearing it.
  bool FindFormulaCells(std::wstring_view findText, std::vector<FoundFormula>& out) override {
    for (size_t s = 0; s < book_.SheetCount(); ++s) {
      sheet::Sheet& sh = book_.sheet(s);
      const auto used = sh.UsedRange();
      if (!used) continue;
      for (int32_t r = used->row1; r <= used->row2; ++r)
        for (int32_t c = used->col1; c <= used->col2; ++c) {
          if (!sh.HasFormula(r, c)) continue;
          const std::wstring f = sh.GetFormula(r, c);
          if (ContainsIgnoringCase(f, findText))
            out.push_back({CellRef{0, static_cast<uint8_t>(s + 1), r + 1, static_cast<int16_t>(c + 1)}, f});
        }
    }
    // With searchable set to false the search reports failure although out may already hold
    // matches, so a caller has to look at the result and not at the list alone.
    return searchable;
  }
  // A style other than "Adjustable" adds nothing but still counts as a successful search, so an
  // empty list and a failed search stay distinct.
  bool FindStyledCells(std::wstring_view style, std::vector<CellRange>& out) override {
    if (style == L"Adjustable") out.insert(out.end(), adjustable.begin(), adjustable.end());
    return searchable;
  }
  // Names scoped to a sheet are left out here; they can be reached through NameText, which takes a
  // sheet number.
  bool WorkbookNames(std::vector<WorkbookName>& out) override {
    for (const sheet::DefinedName* n : book_.Names())
      if (!n->scope()) out.push_back({n->name(), n->RefersTo()});
    return true;
  }
  // Looks in three places, the nearest first: the texts listed by the test for this sheet, a name
  // as seen from the sheet, then the name without a sheet. A listed text therefore hides a
  // workbook name spelled the same. A sheet number outside the workbook skips the second step.
  bool NameText(int32_t sheetNumber, std::wstring_view name, std::wstring& text) override {
    if (auto t = sheetNames.find({sheetNumber, std::wstring(name)}); t != sheetNames.end()) {
      text = t->second;
      return true;
    }
    const sheet::DefinedName* n = nullptr;
    if (sheetNumber >= 1 && static_cast<size_t>(sheetNumber) <= book_.SheetCount())
      n = book_.FindName(name, &book_.sheet(static_cast<size_t>(sheetNumber - 1)));
    if (!n) n = book_.FindName(name);
    if (!n) return false;
    text = n->RefersTo();
    return true;
  }
  // The cell must lie on a sheet of the workbook, numbered from 1. Text, empty cells and other
  // values that are not numbers read as 0.
  double CellNumber(const CellRef& cell) override {
    const sheet::Value v = book_.sheet(cell.sheet - 1u).GetValue(cell.row - 1, cell.column - 1);
    return v.IsNumber() ? v.number() : 0;
  }
  // An address without a sheet resolves against defaultSheet, numbered from 1. Text that is empty,
  // does not resolve, or covers several areas is refused and leaves out unchanged.
  bool ParseReference(std::wstring_view text, int32_t defaultSheet, CellRange& out) override {
    if (text.empty() || defaultSheet < 1 || static_cast<size_t>(defaultSheet) > book_.SheetCount()) return false;
    const auto areas = app_.ResolveReference(text, &book_.sheet(static_cast<size_t>(defaultSheet - 1)));
    if (!areas || areas->size() != 1 || !areas->front().sheet) return false;
    const auto& a = areas->front().area;
    out = CellRange{0, static_cast<uint8_t>(areas->front().sheet->index() + 1), a.row1 + 1, static_cast<int16_t>(a.col1 + 1),
                    a.row2 + 1, static_cast<int16_t>(a.col2 + 1)};
    return true;
  }

  std::vector<CellRange> adjustable;
  // The key is the sheet number, counted from 1, with the name in its exact letter case, because a
  // map lookup compares the strings as they are.
  std::map<std::pair<int32_t, std::wstring>, std::wstring> sheetNames;  // value texts as written
  // Result of both searches; a test sets it to false to play a spreadsheet whose search fails.
  bool searchable = true;

 private:
  sheet::Application& app_;
  sheet::Workbook& book_;
};

class ConventionReaders : public FrontendFixture {
 protected:
  ConventionReaders() : source(app, book) { Sheet(0); }

  // Runs PrepareModel with the mask (the family bits given to the library too).
  bool Prepare(uint32_t mask) {
    library.conventionsMask = mask & kConventionFamilyBits;
    // Every run gets a fresh parser, so conventionCounts describes the latest run alone, and nodes
    // have to be looked up again after it.
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->conventionSource = &source;
    parser->uncertainty = &uncertainty;
    return parser->PrepareModel(&functions, &variables, mask, kBridgeParserFlags & ~kParserConstantFolding);
  }
  // A name of the workbook (sheet < 0) or of sheet i, holding text as a string constant.
  void Name(const std::wstring& name, const std::wstring& text, int i = -1) {
    // A quote inside a string constant is written twice, so the text a"b is stored as ="a""b".
    std::wstring quoted = L"=\"";
    for (wchar_t c : text) quoted += c == L'"' ? std::wstring(L"\"\"") : std::wstring(1, c);
    quoted += L"\"";
    // A fatal assertion in a helper leaves the helper and not the test, so a refused name shows up
    // as this failure first and perhaps as others after it.
    ASSERT_TRUE(book.DefineName(name, quoted, i < 0 ? nullptr : &Sheet(i), true).ok) << "name refused";
  }
  void NameFormula(const std::wstring& name, const std::wstring& refersTo) {
    // Unlike Name, refersTo goes in unquoted and with its own equals sign, so it can be a
    // reference such as =Sheet1!$C$1 or an array constant.
    ASSERT_TRUE(book.DefineName(name, refersTo).ok) << "name refused";
  }
  // A formula the stand-in may not know the functions of, kept as written.
  void PutText(const std::wstring& address, const std::wstring& formula, int i = 0) {
    const CellRange r = At(address, i);
    ASSERT_TRUE(Sheet(i).SetUnparsedFormula(r.firstRow - 1, r.firstColumn - 1, formula, sheet::Value::Num(0)).ok);
  }
  // The functions as (address, kind) pairs.
  std::vector<std::pair<std::wstring, int32_t>> Functions() const {
    // A function without a cell of its own, marked by sheet 0, appears with an empty address.
    std::vector<std::pair<std::wstring, int32_t>> out;
    for (const ProblemFunction& f : functions.functions)
      out.emplace_back(f.cell.sheet ? reader.FormatRangeText(f.cell) : L"", f.kind);
    return out;
  }
  // Looks on the first sheet only, and the key is built from the address as given; callers write
  // it in lower case, such as a2.
  CellNode* NodeAt(const std::wstring& address) { return parser->nodes().Find(L"s1!" + address); }
  // The call node of a cell's code (the operand of its call instruction).
  CellNode* CalledNode(CellNode* node) {
    // Walks the code by instruction: two places when the opcode has an operand, one when it has
    // none. Stepping one place at a time could take a node id that happens to equal kOpCall for a
    // call. The first call found is returned, or null if there is none.
    const std::vector<int32_t> p = Instructions(node);
    for (size_t i = 0; i + 1 < p.size(); i += HasOperand(p[i]) ? 2 : 1)
      if (p[i] == kOpCall) return parser->nodes().ById(p[i + 1]);
    return nullptr;
  }

  StandInConventionSource source;
  UncertaintyModel uncertainty;
};

using Outputs = std::vector<std::pair<std::wstring, int32_t>>;

// ---- risk functions ----

TEST_F(ConventionReaders, RiskCallsBecomeOutputsWhereTheNameEnds) {
  Put(L"A1", L"5");
  PutText(L"B1", L"=RiskMean(A1)");
  PutText(L"B2", L"=A1+RISKOUTPUT()");
  PutText(L"B3", L"=riskmeanx(A1)");      // another name that begins the same
  PutText(L"B4", L"=RiskPercentile(A1,0.9)");
  Put(L"B5", L"=A1*2");                  // no risk call
  PutText(L"B6", L"=riskstddev2(A1)");
  ASSERT_TRUE(Prepare(kConventionRiskReader));
  // The substring search also hits B3 and B6, but there a letter or a digit follows the known
  // name, so it is a different function and the cell is dropped. RISKOUTPUT in capitals still
  // counts.
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"b2", kFunctionOutput}, {L"b4", kFunctionOutput}}));
  EXPECT_EQ(parser->conventionCounts.outputs, 3);
  for (const ProblemFunction& f : functions.functions) EXPECT_EQ(f.rightConstant, 0);
}

// B1 does match and is handed over, so this checks that the failed search outweighs the hits that
// came with it.
TEST_F(ConventionReaders, RiskSearchFailureFailsTheBuild) {
  PutText(L"B1", L"=RiskMean(A1)");
  source.searchable = false;
  EXPECT_FALSE(Prepare(kConventionRiskReader));
  EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
}

TEST_F(ConventionReaders, ReaderBitWithoutSourceOrUnknownBitIsRefused) {
  // Built by hand because Prepare would attach the source; here conventionSource stays unset and a
  // reader bit has nothing to read from.
  parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
  EXPECT_FALSE(parser->PrepareModel(&functions, &variables, kConventionRiskReader, 0));
  EXPECT_GT(context.errorCount, 0);
  EXPECT_FALSE(Prepare(kConventionRiskReader | 0x02));  // a bit with no meaning
  // Family bits alone run no reader.
  EXPECT_TRUE(Prepare(kConventionRiskNames | kConventionCbNames));
  EXPECT_TRUE(functions.functions.empty());
}

// ---- XLSIM names ----

TEST_F(ConventionReaders, XlsimSimLayoutAddsTheFirstCellOfEachOutput) {
  // After the layout word comes the count, then that many pairs of a label and a reference. With
  // count 2 the pairs give B1:B3, of which only B1 becomes an output, and C4, whose reference
  // names its sheet.
  NameFormula(L"XLSIMSIM", L"={\"Sim\",2,\"out1\",\"B1:B3\",\"out2\",\"Sheet1!C4\"}");
  ASSERT_TRUE(Prepare(kConventionXlsimReader));
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"c4", kFunctionOutput}}));
  EXPECT_EQ(parser->conventionCounts.outputs, 2);
}

TEST_F(ConventionReaders, XlsimLongLayoutCompletesACutItemFromTheContinuation) {
  NameFormula(L"XLSIMSIM", L"={\"LONG\",\"XSPART_A\",\"XSPART_B\"}");
  Name(L"XSPART_A", L"head,3,o1,B1,o2,C");  // "C" is cut at the end of this text
  // The parts are joined before they are split at commas: "...,o2,C" followed by "2,o3,D7}" reads
  // as o2 at C2 and o3 at D7, which completes the three outputs the count asks for. Splitting each
  // part by itself would leave the items C and 2.
  Name(L"XSPART_B", L"2,o3,D7}");
  ASSERT_TRUE(Prepare(kConventionXlsimReader));
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"c2", kFunctionOutput}, {L"d7", kFunctionOutput}}));
}

TEST_F(ConventionReaders, XlsimParamTargetCallsXlsimParamOfItsSource) {
  Put(L"A1", L"4");
  Put(L"A2", L"0");
  NameFormula(L"XLSIMSIM", L"={\"sim\",1,\"o\",\"B1\"}");
  // Counting from 0, item 1 is a further output, D1, item 8 is the source, A1, and item 9 is the
  // target, A2, whose code becomes a call on the source. The first word is matched in any letter
  // case.
  Name(L"XLSIMPARAM", L"param,D1,x,x,x,x,x,x,A1,A2");
  ASSERT_TRUE(Prepare(kConventionXlsimReader));
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"d1", kFunctionOutput}}));
  CellNode* target = NodeAt(L"a2");
  CellNode* source = NodeAt(L"a1");
  ASSERT_TRUE(target && source);
  const std::vector<int32_t> code = Instructions(target);
  // Two instructions with one operand each: a reference to the node of A1, then the call with its
  // call node.
  ASSERT_EQ(code.size(), 4u);
  EXPECT_EQ(code[0], kOpReference);
  EXPECT_EQ(code[1], source->id());
  EXPECT_EQ(code[2], kOpCall);
  CellNode* call = CalledNode(target);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->key(), L"xlsim_param");
  EXPECT_EQ(call->value.real(), 1150 + 65536.0);  // id and one argument
  EXPECT_TRUE(target->precedents.Contains(source));
}

TEST_F(ConventionReaders, XlsimParamThatDoesNotReadIsLeftOut) {
  Put(L"B1", L"3");
  NameFormula(L"XLSIMSIM", L"={\"Sim\",1,\"o\",\"B1\"}");
  // In turn: the source item is no cell, the list ends before the source and target, and the first
  // word is not the expected one. In contrast to a bad XLSIMSIM list, the build succeeds without
  // an error and A2 gets no code.
  for (const wchar_t* param : {L"Param,D1,x,x,x,x,x,x,not a cell,A2", L"Param,D1,x", L"Other,D1,x,x,x,x,x,x,A1,A2"}) {
    SCOPED_TRACE(std::wstring(param).c_str());
    book.DeleteName(L"XLSIMPARAM");
    Name(L"XLSIMPARAM", param);
    functions.functions.clear();
    ASSERT_TRUE(Prepare(kConventionXlsimReader));
    EXPECT_EQ(context.errorCount, 0);
    ASSERT_TRUE(parser->ParseAll());
    EXPECT_EQ(Instructions(NodeAt(L"a2")).size(), 0u);
  }
}

TEST_F(ConventionReaders, XlsimMalformedListsFailTheBuild) {
  struct Case {
    const wchar_t* list;
    const wchar_t* why;
  };
  // In the second list the count of 3 asks for three pairs of label and reference while two
  // follow, so the reader must stop at the end of the list with an error.
  const Case cases[] = {
      {L"={\"Wide\",1,\"o\",\"B1\"}", L"unknown layout"},
      {L"={\"Sim\",3,\"o\",\"B1\",\"p\",\"B2\"}", L"a list cut short"},
      {L"={\"Sim\",\"two\",\"o\",\"B1\"}", L"count is not a number"},
      {L"={\"Sim\",1,\"o\",\"not a cell\"}", L"output is no reference"},
      {L"={\"LONG\",\"NOSUCHNAME\"}", L"missing continuation name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.why).c_str());
    book.DeleteName(L"XLSIMSIM");
    NameFormula(L"XLSIMSIM", c.list);
    functions.functions.clear();
    // The context keeps the first error it meets, so without this reset a later case could pass on
    // the code left by an earlier one.
    ResetFirstError(&context);
    context.errorCount = 0;
    EXPECT_FALSE(Prepare(kConventionXlsimReader));
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
  }
}

// Setting the reader's bit makes the name XLSIMSIM mandatory; a workbook without it is an error
// and not an empty model.
TEST_F(ConventionReaders, XlsimWithoutItsNameFails) { EXPECT_FALSE(Prepare(kConventionXlsimReader)); }

// ---- Adjustable cells and WB(...) constraints ----

class AdjustableModel : public ConventionReaders {
 protected:
  // A1:A3 adjustable (values 1, 2, 3); C1 a formula over them; B1:B3 right-hand sides.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      Put(L"A" + std::to_wstring(i), std::to_wstring(i));
      Put(L"B" + std::to_wstring(i), std::to_wstring(10 * i));
    }
    // With the values 1, 2 and 3 this is 1 + 4 + 9 = 14, the number the evaluation test expects.
    Put(L"C1", L"=A1+2*A2+3*A3");
    source.adjustable.push_back(CellRange{0, 1, 1, 1, 3, 1});
  }
  // The address must belong to a cell already in the variable table, because the pointer from Find
  // is dereferenced directly.
  const VariableRecord& Var(const std::wstring& address) {
    const CellRange r = At(address);
    return *variables.Find(CellRef{0, r.sheet, r.firstRow, r.firstColumn});
  }
};

TEST_F(AdjustableModel, BoundOnVariablesOrFunctionOnFormulas) {
  struct Case {
    const wchar_t* call;
    Outputs functions;  // the functions added
    double upperA1, lowerA1;
  };
  const double big = 1e30;
  // An inequality between a variable cell and a constant moves that variable's bound and adds no
  // function, and "<" acts as "<=". An equality, a formula cell on the left or a range on the
  // right adds functions and leaves the bounds at their defaults, 0 and 1e30.
  const Case cases[] = {
      {L"=WB(A1,\"<=\",10)", {}, 10, 0},
      {L"=WB(A1,\">=\",-2)", {}, big, -2},
      {L"=WB(A1,\"<\",7)", {}, 7, 0},
      {L"=WB(C1,\"<=\",10)", {{L"c1", kFunctionLessEqual}}, big, 0},
      {L"=WB(A1,\"=\",10)", {{L"a1", kFunctionEqual}}, big, 0},
      {L"=WB(C1,\"=\",10)", {{L"c1", kFunctionEqual}}, big, 0},
      {L"=WB(A1:A3,\">=\",B1:B3)",
       {{L"a1", kFunctionGreaterEqual}, {L"a2", kFunctionGreaterEqual}, {L"a3", kFunctionGreaterEqual}}, big, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.call).c_str());
    functions.functions.clear();
    // Bounds live in the variable table, so the upper bound 10 from the first case would otherwise
    // still be there for the next one.
    variables = VariableTable();
    PutText(L"D1", c.call);
    ASSERT_TRUE(Prepare(kConventionAdjustableReader));
    EXPECT_EQ(Functions(), c.functions);
    EXPECT_EQ(variables.count(), 3);
    EXPECT_EQ(Var(L"A1").upper, c.upperA1);
    EXPECT_EQ(Var(L"A1").lower, c.lowerA1);
    // Sheet 0 in rightRange means that the right side is a constant; the cases that produce such
    // functions all use 10. Functions with a cell on the right are skipped.
    for (const ProblemFunction& f : functions.functions)
      if (f.rightRange.sheet == 0) {
        EXPECT_EQ(f.rightConstant, 10);
      }
  }
}

TEST_F(AdjustableModel, RangesPairCellByCellOrRepeatASingleCell) {
  PutText(L"D1", L"=WB(A1:A3,\"<=\",B1:B3)");
  PutText(L"D2", L"=WB(A1:A3,\">=\",B1)");
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  ASSERT_EQ(functions.functions.size(), 6u);
  // Functions 0 to 2 come from D1 and 3 to 5 from D2. The left cell is i % 3 + 1, so i = 4 is A2;
  // its right side is B1, since D2 repeats its single cell, whereas i = 1 pairs A2 with B2.
  for (int i = 0; i < 6; ++i) {
    const ProblemFunction& f = functions.functions[static_cast<size_t>(i)];
    EXPECT_EQ(f.cell, At(L"A" + std::to_wstring(i % 3 + 1)));
    EXPECT_EQ(f.rightRange, At(i < 3 ? L"B" + std::to_wstring(i + 1) : std::wstring(L"B1")));
    EXPECT_EQ(f.kind, i < 3 ? kFunctionLessEqual : kFunctionGreaterEqual);
  }
  EXPECT_EQ(parser->conventionCounts.constraints, 6);
}

TEST_F(AdjustableModel, LeftSideThatIsNoReferenceBecomesAFormulaText) {
  PutText(L"D1", L"=WB(SUM(A1:A2) ,\"<=\",10)");
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  ASSERT_EQ(functions.functions.size(), 1u);
  EXPECT_EQ(functions.functions[0].cell.sheet, 0);
  EXPECT_EQ(functions.functions[0].kind, kFunctionLessEqual);
  // With no cell on the left, the left side moves over to the right: sum <= 10 becomes 0 <= 10 -
  // (sum). For A1 = 1 and A2 = 2 the right side is 7. The text is in lower case and keeps the
  // blank before the comma, and the brackets guard the minus sign when the left side is itself a
  // sum.
  EXPECT_EQ(functions.functions[0].rightText, L"10 - (sum(a1:a2) )");
}

TEST_F(AdjustableModel, IntegerBinaryAndFreeNames) {
  NameFormula(L"wbbin_1", L"=Sheet1!$A$1:$A$2");
  NameFormula(L"wbint_1", L"=Sheet1!$A$2");
  // The marker may stand at the end of a name as well as at its start. The list holds two areas,
  // and the one that is no variable is passed over without an error or a new variable, so the
  // count below stays 3.
  NameFormula(L"my_wbfree", L"=Sheet1!$A$3,Sheet1!$Z$9");  // Z9 is no variable
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  EXPECT_EQ(Var(L"A1").type, kVariableBinary);
  EXPECT_EQ(Var(L"A2").type, kVariableInteger);  // in both lists: integer, applied last
  EXPECT_EQ(Var(L"A3").type, kVariableContinuous);
  EXPECT_EQ(Var(L"A1").lower, 0);
  EXPECT_EQ(Var(L"A3").lower, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Var(L"A2").currentLower, 2);  // start value from the cell
  EXPECT_EQ(parser->conventionCounts.variables, 3);
}

TEST_F(AdjustableModel, ObjectiveFromWbmaxOrWbminOrNone) {
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  EXPECT_EQ(parser->conventionCounts.objectiveSense, 0);
  EXPECT_TRUE(functions.functions.empty());

  NameFormula(L"WBMAX", L"=Sheet1!$C$1");
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  EXPECT_EQ(parser->conventionCounts.objectiveSense, 1);
  EXPECT_EQ(Functions(), (Outputs{{L"c1", kFunctionObjective}}));

  functions.functions.clear();
  variables = VariableTable();
  // WBMAX is still defined at this point, so the result of -1 shows that WBMIN wins when both
  // names exist.
  NameFormula(L"WBMIN", L"=Sheet1!$C$1");
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  EXPECT_EQ(parser->conventionCounts.objectiveSense, -1);

  functions.functions.clear();
  variables = VariableTable();
  book.DeleteName(L"WBMIN");
  book.DeleteName(L"WBMAX");
  // An objective has to be one cell. Both names were deleted first, so the failure comes from this
  // two-cell range and not from a leftover.
  NameFormula(L"WBMIN", L"=Sheet1!$C$1:$C$2");
  EXPECT_FALSE(Prepare(kConventionAdjustableReader));
  EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
}

// The model read this way is parsed and evaluates as the spreadsheet computes it.
TEST_F(AdjustableModel, ReadModelEvaluatesAsTheSpreadsheet) {
  PutText(L"D1", L"=WB(C1,\"<=\",20)");
  NameFormula(L"WBMAX", L"=Sheet1!$C$1");
  ASSERT_TRUE(Prepare(kConventionAdjustableReader));
  ASSERT_TRUE(parser->ParseAll());
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  // The constraint and the objective both sit on C1, so index 1 means C1 whichever of them was
  // added first. The point equals the values in A1:A3, which makes the result comparable with the
  // number the spreadsheet holds.
  const TypedValue* v = evaluator->EvaluateCell(1, {1, 2, 3});
  ASSERT_NE(v, nullptr);
  EXPECT_DOUBLE_EQ(v->real(), Sheet().GetValue(0, 2).number());
  EXPECT_DOUBLE_EQ(v->real(), 14);
}

TEST_F(AdjustableModel, MalformedCallsFail) {
  // In turn: an unknown relation, missing arguments, and three cells against two. A right side is
  // repeated only when it is a single cell, so B1:B2 cannot be matched to A1:A3.
  for (const wchar_t* call : {L"=WB(A1,\"!\",10)", L"=WB(A1)", L"=WB(A1:A3,\"<=\",B1:B2)"}) {
    SCOPED_TRACE(std::wstring(call).c_str());
    functions.functions.clear();
    variables = VariableTable();
    context.errorCount = 0;
    ResetFirstError(&context);
    PutText(L"D1", call);
    EXPECT_FALSE(Prepare(kConventionAdjustableReader));
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
  }
}

// ---- hidden cell-tag names ----

class CellTagModel : public ConventionReaders {
 protected:
  void SetUp() override {
    Put(L"A1", L"1");
    Put(L"A2", L"2");
    Put(L"B1", L"=A1*3");
    Put(L"D1", L"7");
    library.conventionsMask = kConventionCbNames;
  }
  // A hidden name of sheet 1 whose value is the text as a string constant.
  void Tag(const std::wstring& name, const std::wstring& text) { source.sheetNames[{1, name}] = L"=\"" + text + L"\""; }
  // The values of the constant arguments of a cell's code, in order (a reference gives NaN).
  std::vector<double> Arguments(CellNode* node) {
    // Steps by two, which holds for code made of numbers, references and a call, as each of these
    // carries an operand; the call itself is skipped. NaN is unequal even to itself, so a list
    // containing a reference cannot compare equal to an expected one.
    std::vector<double> out;
    const std::vector<int32_t> p = Instructions(node);
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      if (p[i] == kOpNumber) out.push_back(parser->nodes().ById(p[i + 1])->value.real());
      else if (p[i] == kOpReference) out.push_back(std::numeric_limits<double>::quiet_NaN());
    }
    return out;
  }
};

TEST_F(CellTagModel, NumberedNamesAreReadDownFromTheHighestSkippingGaps) {
  // The header gives the count and then the highest number, and its last letter picks the family,
  // here the ZF names. Counting down from 105, ZF105 gives B1, ZF104 is a gap and ZF103 gives A2,
  // at which point two have been read. The cell is the part before the first plus sign.
  Tag(L"ZA0F", L"2+105");
  Tag(L"ZF105", L"B1+x");
  Tag(L"ZF103", L"A2");
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"a2", kFunctionOutput}}));
  EXPECT_EQ(parser->conventionCounts.outputs, 2);
}

TEST_F(CellTagModel, TooFewNumberedNamesFail) {
  // The header promises two names but ZF105 is the only one, so gaps are tolerated just as long as
  // the count is reached in the end.
  Tag(L"ZA0F", L"2+105");
  Tag(L"ZF105", L"B1");
  EXPECT_FALSE(Prepare(kConventionCellTagReader));
  EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
}

TEST_F(CellTagModel, SheetWithoutHeadersContributesNothing) {
  Tag(L"ZF105", L"B1");  // no header: not read
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  EXPECT_TRUE(functions.functions.empty());
  EXPECT_EQ(variables.count(), 0);
}

TEST_F(CellTagModel, DistributionKindsFromTheSecondToken) {
  struct Case {
    const wchar_t* token;
    int32_t id;
    const wchar_t* name;
  };
  // The first letter decides, in either case, and later letters are ignored, so Aq is the same as
  // a. The letter p is the exception: the second letter chooses, pa giving 1218 and pb 1217, and p
  // alone gives 1217. Unknown or empty tokens give id 0.
  const Case cases[] = {{L"a", 1220, L"cb_normal"},     {L"Aq", 1220, L"cb_normal"},    {L"pa", 1218, L"cb_minextreme"},
                        {L"pb", 1217, L"cb_maxextreme"}, {L"p", 1217, L"cb_maxextreme"}, {L"q", 1219, L"cb_negbinomial"},
                        {L"l", 1204, L"cb_custom"},      {L"j", 1201, L"cb_beta"},       {L"z", 0, nullptr},
                        {L"", 0, nullptr}};
  for (const Case& c : cases) {
    const CellTagDistribution d = CellTagDistributionOf(c.token);
    EXPECT_EQ(d.id, c.id) << std::wstring(c.token).c_str();
    // The two id 0 cases have no expected name, and a std::wstring must not be built from a null
    // pointer.
    if (c.name) {
      EXPECT_EQ(std::wstring(d.name), c.name);
    }
  }
}

TEST_F(CellTagModel, AssumptionCellCallsItsDistribution) {
  Tag(L"ZA0A", L"2+102");
  // The parts are the cell, the distribution token, one part that is not used as an argument, and
  // then the parameters: here A1, pa, x and the values 3 and 1.5.
  Tag(L"ZA102", L"A1+pa+x+3+1.5");
  Tag(L"ZA101", L"A2+a+x+10+?+2");
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  EXPECT_EQ(parser->conventionCounts.assumptions, 2);
  CellNode* a1 = NodeAt(L"a1");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(CalledNode(a1)->key(), L"cb_minextreme");
  EXPECT_EQ(Arguments(a1), (std::vector<double>{3, 1.5}));
  CellNode* a2 = NodeAt(L"a2");
  EXPECT_EQ(Arguments(a2), (std::vector<double>{10, 2}));  // "?" left out
  // The argument count sits above the low 16 bits: 1220 + 2 * 65536 = 132292. It counts the two
  // parameters kept and not the "?" that was dropped.
  EXPECT_EQ(CalledNode(a2)->value.real(), 1220 + 2 * 65536.0);
}

TEST_F(CellTagModel, InfiniteAndSharedAndDistinctConstants) {
  Tag(L"ZA0A", L"2+101");
  // A quoted minus or plus stands for negative or positive infinity. As plus is also the
  // separator, the quoted one must not split the list.
  Tag(L"ZA101", L"A1+f+x+\"-\"+\"+\"");
  Tag(L"ZA100", L"A2+b+x+1.0000001+1.0000002+1.0000001");
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Arguments(NodeAt(L"a1")), (std::vector<double>{-inf, inf}));
  // The code is opcode and operand in turn, so places 1, 3 and 5 hold the node ids of the three
  // constants.
  const std::vector<int32_t> p = Instructions(NodeAt(L"a2"));
  ASSERT_GE(p.size(), 6u);
  EXPECT_EQ(p[1], p[5]) << "equal values share one constant node";
  EXPECT_NE(p[1], p[3]) << "values that print alike in six digits are different constants";
  EXPECT_EQ(Arguments(NodeAt(L"a2")), (std::vector<double>{1.0000001, 1.0000002, 1.0000001}));
}

TEST_F(CellTagModel, LinkedParametersReferToCellsOrTheirOwnValue) {
  Tag(L"ZA0A", L"1+101");
  // A part such as <1 takes the parameter from the name ZA101R1, and the two parts after it belong
  // to the link. Here u and v are therefore skipped, and <2 is read as the second parameter.
  Tag(L"ZA101", L"A1+a+x+<1+u+v+<2+u+v");
  Tag(L"ZA101R1", L"D1");
  Tag(L"ZA101R2", L"A1");  // the assumption cell itself: its value
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  CellNode* a1 = NodeAt(L"a1");
  const std::vector<int32_t> p = Instructions(a1);
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p[0], kOpReference);
  EXPECT_EQ(p[1], NodeAt(L"d1")->id());
  EXPECT_TRUE(a1->precedents.Contains(NodeAt(L"d1")));
  // A reference from A1 to itself would make the cell its own precedent, so the value it holds in
  // the sheet, 1, is stored as a constant.
  EXPECT_EQ(p[2], kOpNumber);
  EXPECT_EQ(parser->nodes().ById(p[3])->value.real(), 1);
}

TEST_F(CellTagModel, CorrelationsAndDecisions) {
  Tag(L"ZA0C", L"2+101");
  // The parts are the first cell, the second cell, one that is passed over, and the coefficient.
  // The second cell can be a link, as here through ZC101R1 to D1, or an address, as in ZC100.
  Tag(L"ZC101", L"A1+<1+x+0.5");
  Tag(L"ZC101R1", L"D1");
  Tag(L"ZC100", L"A2+A1+x+-0.25");
  Tag(L"ZA0D", L"1+100");
  Tag(L"ZD100", L"E1:E2");
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  ASSERT_EQ(uncertainty.namedEntries.size(), 2u);
  // Rows, columns and names are used from index 1, and the coefficient is stored on both sides of
  // the diagonal.
  const CorrelationMatrix& first = *uncertainty.namedEntries[0];
  EXPECT_EQ(first.matrix[1][2], 0.5);
  EXPECT_EQ(first.matrix[2][1], 0.5);
  EXPECT_EQ(*first.names[1], L"a1");
  EXPECT_EQ(*first.names[2], L"d1");
  EXPECT_EQ(uncertainty.namedEntries[1]->matrix[1][2], -0.25);
  // One decision name covering E1:E2 makes two variables, while the decisions count further down
  // goes by names and stays at 1.
  EXPECT_EQ(variables.count(), 2);
  EXPECT_EQ(variables[1].cell, (CellRef{0, 1, 1, 5}));
  EXPECT_EQ(variables[2].cell, (CellRef{0, 1, 2, 5}));
  EXPECT_EQ(parser->conventionCounts.correlations, 2);
  EXPECT_EQ(parser->conventionCounts.decisions, 1);
}

TEST_F(CellTagModel, ReadModelParsesAndEvaluates) {
  Tag(L"ZA0A", L"1+101");
  Tag(L"ZA101", L"A1+f+x+2+3");  // uniform on [2, 3]
  Tag(L"ZA0F", L"1+101");
  Tag(L"ZF101", L"B1");
  ASSERT_TRUE(Prepare(kConventionCellTagReader));
  ASSERT_TRUE(parser->ParseAll());
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  const TypedValue* v = evaluator->EvaluateCell(0, {});
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->kind(), kKindReal);
  // The sheet holds 1 in A1, which would give 3 here, so a value between 6 and 9 shows that the
  // draw replaced the cell's own number.
  EXPECT_GE(v->real(), 6);  // B1 = A1 * 3 with A1 drawn from [2, 3]
  EXPECT_LE(v->real(), 9);
}

TEST_F(CellTagModel, MalformedNamesFailTheBuild) {
  struct Case {
    std::vector<std::pair<const wchar_t*, const wchar_t*>> names;
    const wchar_t* why;
  };
  // In the fourth case the linked name ZA101R3 does exist, so the failure comes from the two parts
  // missing after <3, whereas the third case fails for want of the name itself.
  const Case cases[] = {
      {{{L"ZA0A", L"1+101"}, {L"ZA101", L"A1+z+x+1"}}, L"unknown distribution"},
      {{{L"ZA0A", L"1+101"}, {L"ZA101", L"A1+a+x+1+abc"}}, L"parameter not a number"},
      {{{L"ZA0A", L"1+101"}, {L"ZA101", L"A1+a+x+<3+u+v"}}, L"missing linked name"},
      {{{L"ZA0A", L"1+101"}, {L"ZA101", L"A1+a+x+<3"}, {L"ZA101R3", L"D1"}}, L"list cut short after a link"},
      {{{L"ZA0F", L"1+101"}, {L"ZF101", L"no cell"}}, L"forecast without a cell"},
      {{{L"ZA0C", L"1+101"}, {L"ZC101", L"A1+D1+x+2"}}, L"coefficient out of range"},
      {{{L"ZA0D", L"1+101"}, {L"ZD101", L""}}, L"decision without a cell"},
      {{{L"ZA0D", L"two+101"}}, L"malformed header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.why).c_str());
    // Tags from an earlier case would still be found and read, since a later case overwrites just
    // the names it defines itself.
    source.sheetNames.clear();
    for (const auto& [name, text] : c.names) Tag(name, text);
    functions.functions.clear();
    variables = VariableTable();
    context.errorCount = 0;
    ResetFirstError(&context);
    EXPECT_FALSE(Prepare(kConventionCellTagReader));
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
  }
}

// ---- simulation-model scan ----

class SimulationModel : public ConventionReaders {
 protected:
  // The scan with rewriting by default (parser flag 0x01) unless resolve is false.
  bool Scan(bool resolve = true) {
    // Prepare is not used because this reader needs other settings: the library gets the family
    // bit, PrepareModel gets the scan bit alone, and the parser flags hold either the rewriting
    // flag or nothing.
    library.conventionsMask = kConventionOwnSimulationNames;
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->conventionSource = &source;
    parser->uncertainty = &uncertainty;
    return parser->PrepareModel(&functions, &variables, kConventionSimulationScan,
                                resolve ? kParserSimulationScan : 0);
  }
  std::wstring FormulaOf(const std::wstring& address) {
    // Returns the text held by the parser's node, which shows a rewrite, and not the formula in
    // the sheet. A cell without a node or without a formula gives an empty string.
    CellNode* n = NodeAt(address);
    return n && n->HasFormulaText() ? n->formula->formulaText : L"";
  }
};

TEST_F(SimulationModel, CertifiedDistributionIsRecordedAndItsCellIsUncertain) {
  PutText(L"A1", L"=ZymCertify(\"Sales\", ZymNormal(10, 2))");
  ASSERT_TRUE(Scan());
  SimModelScanner* scanner = parser->simulationScanner();
  ASSERT_EQ(scanner->certified.size(), 1u);
  // The certified name keeps its capitals, while the text of the call is stored in lower case;
  // that text is what replaces a ZymCertified call in the rewriting test.
  EXPECT_EQ(scanner->certified[0]->name, L"Sales");
  EXPECT_EQ(scanner->certified[0]->callText, L"zymnormal(10, 2)");
  ASSERT_EQ(uncertainty.functionEntries.size(), 1u);
  EXPECT_EQ(uncertainty.functionEntries[0]->cell, (CellRef{0, 1, 1, 1}));
  EXPECT_EQ(parser->conventionCounts.assumptions, 1);
}

TEST_F(SimulationModel, CertifiedCallIsRewrittenUnlessTheOptionSaysNo) {
  struct Case {
    const wchar_t* option;  // null: none
    bool resolveByDefault;
    bool rewritten;
  };
  // An EvaluationMode option in the workbook overrides the parser flag in both directions; without
  // one the flag decides, and evaluationMode stays at 255.
  const Case cases[] = {{L"=ZymOption(\"EvaluationMode\", 1)", false, true},
                        {L"=ZymOption(\"EvaluationMode\", 0)", true, false},
                        {nullptr, true, true},
                        {nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? std::wstring(c.option) : std::wstring(L"no option"));
    // The area counts from 0 and covers A1:K11. It removes the option in C1, which would otherwise
    // still apply in the two cases that have none.
    Sheet().ClearContents(sheet::Area{0, 0, 10, 10});
    uncertainty.functionEntries.clear();
    PutText(L"A1", L"=ZymCertify(\"Sales\", ZymNormal(10, 2))");
    PutText(L"B1", L"=ZymCertified(\"Sales\")*2");
    if (c.option) PutText(L"C1", c.option);
    ASSERT_TRUE(Scan(c.resolveByDefault));
    // Only the ZymCertified call is replaced by the certified text; the rest of the formula, *2,
    // stays behind it.
    EXPECT_EQ(FormulaOf(L"b1").find(L"zymnormal(10, 2)*2") != std::wstring::npos, c.rewritten) << FormulaOf(L"b1");
    EXPECT_EQ(parser->simulationScanner()->options.evaluationMode, c.option ? (c.rewritten ? 1 : 0) : 255);
  }
}

TEST_F(SimulationModel, NamesCountOnlyWhereTheyEnd) {
  PutText(L"A1", L"=ZymBetaGen(1,2,0,1)");
  PutText(L"A2", L"=ZymPareto2(1,2)+1");
  PutText(L"A3", L"=A1+A2");
  ASSERT_TRUE(Scan());
  // A1 and A2 give one entry each. A3 has a formula but calls no distribution itself, so depending
  // on uncertain cells does not add an entry.
  EXPECT_EQ(uncertainty.functionEntries.size(), 2u);

  // Two distribution calls in one formula are refused, with an error code of their own instead of
  // the general one for invalid expressions.
  PutText(L"A4", L"=ZymNormal(0,1)+ZymNormal(1,2)");
  EXPECT_FALSE(Scan());
  EXPECT_EQ(context.firstErrorCode, kInterpMultiRandomPerFormula);
}

TEST_F(SimulationModel, OptionsByContainedName) {
  PutText(L"A1", L"=ZymOption(\"NumTrials\", 500)");
  PutText(L"A2", L"=ZymOption(\"My RandomSeed\", 42.7)");
  PutText(L"A3", L"=ZymOption(\"UseCorrelation\", 3)");
  PutText(L"A4", L"=ZymOption(\"NumSimulations\", \"x\")");  // not a number: skipped
  ASSERT_TRUE(Scan());
  // The name counts when it contains a known option, as in "My RandomSeed". The seed 42.7 loses
  // its fraction, the switch value 3 becomes 1, and the option whose value is text leaves
  // simulations at -1 without failing the scan.
  const SimulationOptions& o = parser->simulationScanner()->options;
  EXPECT_EQ(o.trials, 500);
  EXPECT_EQ(o.seed, 42);
  EXPECT_EQ(o.useCorrelation, 1);
  EXPECT_EQ(o.simulations, -1);
}

TEST_F(SimulationModel, OutputsAndSummarisedCells) {
  PutText(L"B1", L"=ZymOutput()+A1");
  PutText(L"B2", L"=ZymOutput()+A2");
  // With an argument, ZymOutput marks the cells of the range, D1 and D2, and not the cell it
  // stands in; without one, as in B1, it marks its own cell.
  PutText(L"C1", L"=ZymOutput(D1:D2)");
  PutText(L"E1", L"=ZymCorrelation(F1, G1:G2)");
  PutText(L"E2", L"=ZymMeanCI(H1)");      // not zymmean: H1 is summarised by zymmeanci
  PutText(L"E3", L"=ZymMean(B1)");         // already an output
  // Cells passed to statistics functions become outputs too, after those marked by ZymOutput. B1
  // is already in the list when ZymMean names it, so it is not added twice and the total is 8.
  ASSERT_TRUE(Scan());
  // Found cells are visited row by row: B1, C1, then B2.
  EXPECT_EQ(Functions(), (Outputs{{L"b1", kFunctionOutput}, {L"d1", kFunctionOutput}, {L"d2", kFunctionOutput},
                                  {L"b2", kFunctionOutput}, {L"f1", kFunctionOutput}, {L"g1", kFunctionOutput},
                                  {L"g2", kFunctionOutput}, {L"h1", kFunctionOutput}}));
  EXPECT_EQ(parser->conventionCounts.outputs, 8);
}

TEST_F(SimulationModel, MalformedCertificationsFail) {
  // The first formula asks for a name that was never certified and the second lacks the comma
  // between its arguments. A1 holds a valid certification both times, so the failure comes from
  // B1.
  for (const wchar_t* f : {L"=ZymCertified(\"Nobody\")", L"=ZymCertified(\"Sales\" 3)"}) {
    SCOPED_TRACE(std::wstring(f).c_str());
    PutText(L"A1", L"=ZymCertify(\"Sales\", ZymNormal(10, 2))");
    PutText(L"B1", f);
    context.errorCount = 0;
    ResetFirstError(&context);
    EXPECT_FALSE(Scan());
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidExpression);
  }
  Sheet().ClearContents(sheet::Area{0, 0, 10, 10});
  // A certification has to wrap a distribution call; a plain number is refused even though no cell
  // asks for "Sales".
  PutText(L"A1", L"=ZymCertify(\"Sales\", 5)");  // no distribution call
  EXPECT_FALSE(Scan());
}

// The scanned model parses: the rewritten cell draws from its distribution.
TEST_F(SimulationModel, RewrittenModelEvaluates) {
  PutText(L"A1", L"=ZymCertify(\"Sales\", ZymUniform(2, 3))");
  PutText(L"B1", L"=ZymCertified(\"Sales\")*2");
  PutText(L"C1", L"=ZymOutput()+B1");
  ASSERT_TRUE(Scan());
  ASSERT_TRUE(parser->ParseAll());
  evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  // Function 0 is the output C1, which reads the rewritten B1. The value is random, so the test
  // checks that it is a real number and not which one.
  const TypedValue* v = evaluator->EvaluateCell(0, {});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind(), kKindReal);
}

}  // namespace
}  // namespace frontend_test
