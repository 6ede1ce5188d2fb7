// The reference texts a formula may hold, read by the workbook reader into nodes: a defined name
// over cells is the node of those cells, a name over an expression keeps its formula (computed as
// an array), a name of two areas is refused, and the intersection operator gives the common cells.
#include <cmath>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/host_reader.h"
#include "interp/values/error_codes.h"
#include "sheet/value.h"
#include "solve/xl_value.h"

namespace bridgetest {
namespace {

class ReferenceFormsTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    reader.Bind(&context, &nodes);
    reader.SetApplication(Context()->application);
    ExcelAnswer id;
    ASSERT_TRUE(id(xlSheetId));
    ASSERT_EQ(id.type(), static_cast<uint32_t>(xltypeRef));
    sheetNumber = reader.SheetNumber(id.value().val.mref.idSheet);
    sheet::Sheet& s = wb.sheet();
    // B1:C2 holds 1, 2 / 3, 4.
    for (int32_t i = 0; i < 2; ++i)
      for (int32_t j = 0; j < 2; ++j) s.SetValue(i, 1 + j, sheet::Value::Num(1 + 2 * i + j));
  }
  interp::CellNode* Read(const wchar_t* text) { return reader.ReadCellNode(0, sheetNumber, text); }

  interp::InterpreterContext context;
  interp::NodeTable nodes{&context};
  interp::HostWorkbookReader reader;
  int32_t sheetNumber = 0;
};

TEST(IntersectionPartsTest, BlanksOutsideQuotesAndBracketsJoinReferences) {
  using Parts = std::vector<std::wstring_view>;
  EXPECT_EQ(interp::IntersectionParts(L"b4:d4 c3:c10"), (Parts{L"b4:d4", L"c3:c10"}));
  EXPECT_EQ(interp::IntersectionParts(L"jan  profit"), (Parts{L"jan", L"profit"}));
  EXPECT_EQ(interp::IntersectionParts(L"a1"), (Parts{L"a1"}));
  // The lexer reads 'O''Brien x'!a1 with one apostrophe inside the quotes.
  EXPECT_EQ(interp::IntersectionParts(L"'o'brien x'!a1:b2 'my sheet'!b1:b3"),
            (Parts{L"'o'brien x'!a1:b2", L"'my sheet'!b1:b3"}));
  EXPECT_EQ(interp::IntersectionParts(L"table1[[#this row],[x]]"), (Parts{L"table1[[#this row],[x]]"}));
}

TEST_F(ReferenceFormsTest, ANameOverCellsIsTheNodeOfThoseCells) {
  wb.book().DefineName(L"W", L"=Model!$B$1:$B$2");
  interp::CellNode* byName = Read(L"w");
  ASSERT_NE(byName, nullptr) << int{context.firstErrorCode};
  interp::CellNode* byAddress = Read(L"b1:b2");
  EXPECT_EQ(byName, byAddress);
  ASSERT_NE(byName->value.cellReference(), nullptr);
  EXPECT_EQ(byName->value.kind(), interp::kKindRange);
  EXPECT_EQ(byName->value.Element(1, 0).real(), 3);
  EXPECT_EQ(byName->formula, nullptr);
}

TEST_F(ReferenceFormsTest, ARelativeNameNamesTheCellsBesideTheCellUsingIt) {
  wb.book().DefineName(L"Left", L"=Model!RC[-1]", nullptr, false, sheet::RefStyle::R1C1);
  const interp::CellRef c2{0, static_cast<uint8_t>(sheetNumber), 2, 3}, c1{0, static_cast<uint8_t>(sheetNumber), 1, 3};
  context.currentCell = &c2;
  EXPECT_EQ(Read(L"left"), Read(L"b2"));
  context.currentCell = &c1;
  EXPECT_EQ(Read(L"left"), Read(L"b1"));
  EXPECT_EQ(context.errorCount, 0);
}

// Chain`prefix`0 .. (n - 1), each naming the next, the last naming `last`.
void DefineChain(sheet::Workbook& book, const std::wstring& prefix, int n, const std::wstring& last,
                 const std::wstring& step = L"") {
  for (int k = 0; k + 1 < n; ++k)
    ASSERT_TRUE(book.DefineName(prefix + std::to_wstring(k), L"=" + prefix + std::to_wstring(k + 1) + step));
  ASSERT_TRUE(book.DefineName(prefix + std::to_wstring(n - 1), last));
}

TEST_F(ReferenceFormsTest, AChainOfNamesOverCellsIsTheNodeOfThoseCellsAsDeepAsTheSpreadsheetGoes) {
  DefineChain(wb.book(), L"Chain", interp::kMaxNameDepth, L"=Model!$B$1:$B$2");
  DefineChain(wb.book(), L"Past", interp::kMaxNameDepth + 1, L"=Model!$B$1:$B$2");
  interp::CellNode* cells = Read(L"b1:b2");
  EXPECT_EQ(Read(L"chain0"), cells);
  EXPECT_EQ(reader.NamesFollowed(), interp::kMaxNameDepth);
  EXPECT_EQ(Read(L"chain5"), cells);
  EXPECT_EQ(reader.NamesFollowed(), interp::kMaxNameDepth - 5);
  EXPECT_EQ(Read(L"past1"), cells);
  // One name more is #REF!, a value of the formula as in the spreadsheet, alone and in an
  // intersection.
  for (const wchar_t* text : {L"past0", L"past0 b1:c2"}) {
    interp::CellNode* tooDeep = Read(text);
    ASSERT_NE(tooDeep, nullptr) << int{context.firstErrorCode};
    EXPECT_EQ(tooDeep->value.kind(), interp::kKindError);
    EXPECT_EQ(tooDeep->value.real(), interp::kErrorRef);
  }
  EXPECT_EQ(Read(L"chain3 b2:c2"), Read(L"b2"));
  EXPECT_EQ(reader.NamesFollowed(), interp::kMaxNameDepth - 3);
  EXPECT_EQ(Read(L"b1"), Read(L"b1"));
  EXPECT_EQ(reader.NamesFollowed(), 0);
  // Names that name each other in a circle are as deep as any depth: #REF!.
  ASSERT_TRUE(wb.book().DefineName(L"Ping", L"=Pong"));
  ASSERT_TRUE(wb.book().DefineName(L"Pong", L"=Ping"));
  interp::CellNode* circle = Read(L"ping");
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->value.real(), interp::kErrorRef);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(ReferenceFormsTest, ANameOverAnExpressionKeepsItsFormulaAndItsArray) {
  wb.book().DefineName(L"Diff", L"=Model!$C$1:$C$2-Model!$B$1:$B$2");
  interp::CellNode* node = Read(L"diff");
  ASSERT_NE(node, nullptr) << int{context.firstErrorCode};
  ASSERT_NE(node->formula, nullptr);
  EXPECT_TRUE(node->formula->definedName);
  EXPECT_EQ(node->formula->formulaText, L"=Model!$C$1:$C$2-Model!$B$1:$B$2");
}

TEST_F(ReferenceFormsTest, ANameOfTwoAreasIsRefused) {
  wb.book().DefineName(L"U", L"=Model!$B$1,Model!$C$2");
  EXPECT_EQ(Read(L"u"), nullptr);
  EXPECT_EQ(int{context.firstErrorCode}, int{interp::kInterpMultiArea});
}

TEST_F(ReferenceFormsTest, AnIntersectionIsTheNodeOfTheCommonCells) {
  wb.book().DefineName(L"Second", L"=Model!$B$2:$C$2");
  interp::CellNode* c2 = Read(L"b2:c2 c1:c2");
  ASSERT_NE(c2, nullptr) << int{context.firstErrorCode};
  EXPECT_EQ(c2, Read(L"c2"));
  EXPECT_EQ(c2->value.real(), 4);
  // A name as a part, and a column of two cells met by a block.
  EXPECT_EQ(Read(L"second b1:b2"), Read(L"b2"));
  interp::CellNode* column = Read(L"b1:c2 c1:c5");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column, Read(L"c1:c2"));
  // References that do not meet: #NULL!, a value of the formula, not a failure of the model.
  interp::CellNode* none = Read(L"b1:b2 c1:c2");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->value.kind(), interp::kKindError);
  EXPECT_EQ(none->value.real(), interp::kErrorNull);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(ReferenceFormsTest, AnIntersectionWithAnUnknownPartNamesIt) {
  EXPECT_EQ(Read(L"b1:b2 nosuchname"), nullptr);
  EXPECT_EQ(int{context.firstErrorCode}, int{interp::kInterpUndefinedIdentifier});
}

TEST_F(ReferenceFormsTest, ASheetOrBookTheReaderDoesNotKnowIsAnErrorNotTheActiveSheetsCell) {
  // Sheet numbers are the reader's: one it never gave out must not read the text on the active
  // sheet, nor must another book's number.
  struct Case {
    int32_t book, sheet;
  };
  for (const Case c : {Case{0, sheetNumber + 1}, Case{0, 255}, Case{0, -1}, Case{2, sheetNumber}}) {
    interp::ResetFirstError(&context);
    EXPECT_EQ(reader.ReadCellNode(c.book, c.sheet, L"b1"), nullptr) << c.book << " " << c.sheet;
    EXPECT_EQ(int{context.firstErrorCode}, int{interp::kInterpOleError}) << c.book << " " << c.sheet;
  }
  interp::ResetFirstError(&context);
  interp::CellNode* b1 = Read(L"b1");
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->value.real(), 1);
}

class NamedModelTest : public BridgeTest {
 protected:
  // The interpreter's rows at x once the bridge has built its model, each checked against the
  // cells' row at x (`cells`, taken before the build); empty when the build or evaluation fails.
  std::vector<double> InterpreterRows(const std::vector<double>& x, const std::vector<double>& cells) {
    if (Build() != 0) {
      ADD_FAILURE() << "the bridge did not build its model";
      return {};
    }
    std::vector<double> f(static_cast<size_t>(engine().Rows()), -99);
    if (bridge->EvalReal(x.data(), f.data()) != 1) {
      ADD_FAILURE() << "the bridge did not evaluate its rows";
      return {};
    }
    EXPECT_EQ(f.size(), cells.size());
    for (size_t i = 0; i < f.size() && i < cells.size(); ++i) EXPECT_NEAR(f[i], cells[i], 1e-9) << i;
    return f;
  }
};

// A model whose rows read names over data, over an expression of ranges and over an expression of
// the variables, and an intersection: its rows and Jacobian are the spreadsheet's.
TEST_F(NamedModelTest, RowsThroughNamesAndIntersectionsAreTheSpreadsheets) {
  sheet::Sheet& s = wb.sheet();
  for (int32_t i = 0; i < 2; ++i) {
    s.SetValue(i, 0, sheet::Value::Num(1 + i));      // A1:A2 variables
    s.SetValue(i, 1, sheet::Value::Num(3 + 2 * i));  // B1:B2 data 3, 5
    s.SetValue(i, 2, sheet::Value::Num(10 - i));     // C1:C2 data 10, 9
  }
  wb.book().DefineName(L"W", L"=Model!$B$1:$B$2");
  wb.book().DefineName(L"Diff", L"=Model!$C$1:$C$2-Model!$B$1:$B$2");
  wb.book().DefineName(L"Squares", L"=Model!$A$1:$A$2^2");
  wb.Formula(L"E1", L"=SUMPRODUCT(W,A1:A2)+INDEX(Diff,2)*A1");
  wb.Formula(L"E2", L"=SUM(Squares)+SUMPRODUCT(Diff,A1:A2)");
  wb.Formula(L"E3", L"=(B1:C1 C1:C2)*A2+MMULT(TRANSPOSE(W),A1:A2)");
  Model(L"=Model!$E$3", L"=Model!$A$1:$A$2", 2, 2);
  Constraint(1, L"=Model!$E$1", 1, L"=100");
  Constraint(2, L"=Model!$E$2", 3, L"=1");
  SetUpProblem();
  const std::vector<double> x = {1.5, -2};
  const std::vector<double> expected = CellRows(x);
  const std::vector<double> jacobian = CellJacobian(x);
  const std::vector<double> f = InterpreterRows(x, expected);
  ASSERT_FALSE(f.empty());
  const int m = static_cast<int>(f.size());
  // By hand at (1.5, -2): E1 = 3 * 1.5 + 5 * -2 + 4 * 1.5 = 0.5; E3 = 10 * -2 + 3 * 1.5 + 5 * -2 = -25.5.
  EXPECT_NEAR(f[0], 0.5, 1e-12);
  EXPECT_NEAR(f[static_cast<size_t>(m - 1)], -25.5, 1e-12);
  std::vector<Entry> entries;
  ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, x.data(), 0x100), 1);
  std::vector<double> exact(jacobian.size(), 0.0);
  for (const Entry& e : entries) {
    ASSERT_TRUE(e.row >= 0 && e.row < m && e.column >= 0 && e.column < 2);
    exact[static_cast<size_t>(e.row * 2 + e.column)] = e.value;
  }
  for (size_t k = 0; k < exact.size(); ++k) EXPECT_NEAR(exact[k], jacobian[k], 1e-5 * (1 + std::fabs(jacobian[k]))) << k;
}

// Chains of names over cells and over expressions, 32 names deep (the spreadsheet's depth) and 33:
// the interpreter's rows are the spreadsheet's, the deeper chains #REF! on both roads.
TEST_F(NamedModelTest, NamesAreFollowedAsDeepAsTheSpreadsheetFollowsThem) {
  sheet::Sheet& s = wb.sheet();
  for (int32_t i = 0; i < 2; ++i) {
    s.SetValue(i, 0, sheet::Value::Num(1 + i));      // A1:A2 variables
    s.SetValue(i, 1, sheet::Value::Num(3 + 2 * i));  // B1:B2 data 3, 5
  }
  const int deepest = interp::kMaxNameDepth;
  DefineChain(wb.book(), L"Over", deepest, L"=Model!$B$1:$B$2");
  DefineChain(wb.book(), L"Expr", deepest, L"=Model!$B$1:$B$2", L"*1");
  DefineChain(wb.book(), L"OverPast", deepest + 1, L"=Model!$B$1:$B$2");
  DefineChain(wb.book(), L"ExprPast", deepest + 1, L"=Model!$B$1:$B$2", L"*1");
  wb.Formula(L"E1", L"=SUMPRODUCT(Over0,A1:A2)+SUMPRODUCT(Expr0,A1:A2)+SUMPRODUCT(ExprPast1,A1:A2)");
  wb.Formula(L"E2", L"=A1+IFERROR(SUMPRODUCT(OverPast0,A1:A2),-1)+IFERROR(SUMPRODUCT(ExprPast0,A1:A2),-2)");
  Model(L"=Model!$E$1", L"=Model!$A$1:$A$2", 2, 1);
  Constraint(1, L"=Model!$E$2", 1, L"=100");
  SetUpProblem();
  const std::vector<double> x = {1.5, -2};
  const std::vector<double> f = InterpreterRows(x, CellRows(x));
  ASSERT_FALSE(f.empty());
  // By hand at (1.5, -2): E2 = 1.5 - 1 - 2 = -1.5; E1 = 3 * (3 * 1.5 + 5 * -2) = -16.5.
  EXPECT_NEAR(f.front(), -1.5, 1e-12);
  EXPECT_NEAR(f.back(), -16.5, 1e-12);
}

}  // namespace
}  // namespace bridgetest
