// Printed formulas read back as the same formulas: every form of reference, printed in A1, in
// R1C1 and in a local form, enters again as text that computes the same value and prints the same.
// Sheets named like references are quoted wherever they appear. Values are worked out by hand from
// the cells below.
#include <gtest/gtest.h>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

std::string Shown(const Value& v) {
  const std::wstring text = ValueToText(v);
  return std::string(text.begin(), text.end());
}

// Book1, sheets in this order:
//   Sheet1: A1 1, B1 2, A2 3, B2 4; the table Items over D5:E7 (Cost 5, 7; Qty 2, 3)
//   A1: A1 10, B1 20      R1C1: A1 100      R: A1 1000, A2 2000      C: A1 10000
//   My Sheet: A1 0.5      It's: A1 0.25     o: empty
// Names: n on o's scope = Sheet1!$A$1:$B$1 (3), k on A1's scope = 'A1'!$A$1:$B$1 (30), corner =
// Sheet1!$A$1. Book2 (open): Data!A1 40, B1 2. Formulas go to Sheet1!H10 (row 9, column 7).
class PrintedFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Book1");
    s1 = &book->sheet(0);
    Put(*s1, 0, 0, 1);
    Put(*s1, 0, 1, 2);
    Put(*s1, 1, 0, 3);
    Put(*s1, 1, 1, 4);
    s1->SetValue(4, 3, Value::Str(L"Cost"));
    s1->SetValue(4, 4, Value::Str(L"Qty"));
    Put(*s1, 5, 3, 5);
    Put(*s1, 5, 4, 2);
    Put(*s1, 6, 3, 7);
    Put(*s1, 6, 4, 3);
    ASSERT_TRUE(book->AddTable({L"Items", s1, Area{4, 3, 6, 4}, 1, 0, {L"Cost", L"Qty"}}));
    Sheet& a1 = book->AddSheet(L"A1");
    Put(a1, 0, 0, 10);
    Put(a1, 0, 1, 20);
    Put(book->AddSheet(L"R1C1"), 0, 0, 100);
    Sheet& r = book->AddSheet(L"R");
    Put(r, 0, 0, 1000);
    Put(r, 1, 0, 2000);
    Put(book->AddSheet(L"C"), 0, 0, 10000);
    Put(book->AddSheet(L"My Sheet"), 0, 0, 0.5);
    Put(book->AddSheet(L"It's"), 0, 0, 0.25);
    Sheet& o = book->AddSheet(L"o");
    ASSERT_TRUE(book->DefineName(L"n", L"=Sheet1!$A$1:$B$1", &o));
    ASSERT_TRUE(book->DefineName(L"k", L"='A1'!$A$1:$B$1", &a1));
    ASSERT_TRUE(book->DefineName(L"corner", L"=Sheet1!$A$1"));
    Workbook& other = app.AddWorkbook(L"Book2");
    ASSERT_TRUE(other.sheet(0).Rename(L"Data"));
    Put(other.sheet(0), 0, 0, 40);
    Put(other.sheet(0), 0, 1, 2);
    app.Activate(*book);
  }
  static void Put(Sheet& s, int32_t row, int32_t col, double v) { s.SetValue(row, col, Value::Num(v)); }

  Application app;
  Workbook* book = nullptr;
  Sheet* s1 = nullptr;
};

struct PrintCase {
  RefStyle style;         // the style the formula is entered in
  const wchar_t* entered;
  double value;
  const wchar_t* a1;      // as printed in A1
  const wchar_t* r1c1;    // as printed in R1C1
};

constexpr RefStyle A1 = RefStyle::A1;
constexpr RefStyle RC = RefStyle::R1C1;

TEST_F(PrintedFormulas, EveryFormOfReferencePrintsAsTextThatReadsBackTheSame) {
  const PrintCase cases[] = {
      // A range from a cell to a cell of a named sheet: the sheet after "X:" keeps its quotes,
      // else "A1:Sheet1" reads as a span of sheets.
      {A1, L"=SUM(A1:'Sheet1'!B1)", 3, L"=SUM(A1:'Sheet1'!B1)", L"=SUM(R[-9]C[-7]:Sheet1!R[-9]C[-6])"},
      {RC, L"=SUM(R1C1:Sheet1!R1C2)", 3, L"=SUM($A$1:'Sheet1'!$B$1)", L"=SUM(R1C1:'Sheet1'!R1C2)"},
      {A1, L"=SUM(Sheet1!$A$1:'Sheet1'!$B$2)", 10, L"=SUM(Sheet1!$A$1:Sheet1!$B$2)",
       L"=SUM(Sheet1!R1C1:Sheet1!R2C2)"},
      {A1, L"=SUM(corner:'Sheet1'!$B$2)", 10, L"=SUM(corner:'Sheet1'!$B$2)", L"=SUM(corner:'Sheet1'!R2C2)"},
      {A1, L"=SUM(Items[Cost]:'Sheet1'!$E$7)", 17, L"=SUM(Items[Cost]:Sheet1!$E$7)",
       L"=SUM(Items[Cost]:Sheet1!R7C5)"},
      // Sheets named like references, with blanks and with quotes.
      {A1, L"='R1C1'!A1+'R'!A1+'C'!A1", 11100, L"='R1C1'!A1+'R'!A1+'C'!A1",
       L"='R1C1'!R[-9]C[-7]+'R'!R[-9]C[-7]+'C'!R[-9]C[-7]"},
      {A1, L"=SUM('A1'!A1:B1)", 30, L"=SUM('A1'!A1:B1)", L"=SUM('A1'!R[-9]C[-7]:R[-9]C[-6])"},
      {A1, L"='My Sheet'!$A$1*'It''s'!$A$1", 0.125, L"='My Sheet'!$A$1*'It''s'!$A$1",
       L"='My Sheet'!R1C1*'It''s'!R1C1"},
      // Spans of sheets: quoted when an end needs it, ends in sheet order.
      {A1, L"=SUM('Sheet1:A1'!$A$1)", 11, L"=SUM('Sheet1:A1'!$A$1)", L"=SUM('Sheet1:A1'!R1C1)"},
      {A1, L"=SUM(Sheet1:o!$A$1)", 11111.75, L"=SUM(Sheet1:o!$A$1)", L"=SUM(Sheet1:o!R1C1)"},
      {A1, L"=SUM('C:R'!$A$1)", 11000, L"=SUM('R:C'!$A$1)", L"=SUM('R:C'!R1C1)"},
      // Another open book.
      {A1, L"=SUM([Book2]Data!$A$1:$B$1)", 42, L"=SUM([Book2]Data!$A$1:$B$1)", L"=SUM([Book2]Data!R1C1:R1C2)"},
      // Whole rows and columns.
      {A1, L"=SUM('A1'!1:1)", 30, L"=SUM('A1'!1:1)", L"=SUM('A1'!R[-9])"},
      {A1, L"=SUM('C'!$A:$A)", 10000, L"=SUM('C'!$A:$A)", L"=SUM('C'!C1)"},
      // Areas R1C1 prints as one end, before ":" and a reference: enclosed, else the two would read
      // back as one area ("R1:R2:R4" as R1:R2 and R4).
      {RC, L"=SUM(R[-9]:R[-9]:R[-9])", 3, L"=SUM(1:1:1:1)", L"=SUM((R[-9]):R[-9])"},
      {RC, L"=SUM(R1:R1:R1)", 3, L"=SUM($1:$1:$1:$1)", L"=SUM((R1):R1)"},
      {RC, L"=SUM(R1:R1:R2:R4)", 10, L"=SUM($1:$1:$2:$4)", L"=SUM((R1):R2:R4)"},
      {RC, L"=SUM(Sheet1!R1:R1:R2)", 10, L"=SUM(Sheet1!$1:$1:$2:$2)", L"=SUM((Sheet1!R1):R2)"},
      // Unions and intersections.
      {A1, L"=SUM(('R'!$A$1,'R'!$A$2))", 3000, L"=SUM(('R'!$A$1,'R'!$A$2))", L"=SUM(('R'!R1C1,'R'!R2C1))"},
      {A1, L"=SUM($A$1:$B$2 'Sheet1'!$B$1:$B$2)", 6, L"=SUM($A$1:$B$2 Sheet1!$B$1:$B$2)",
       L"=SUM(R1C1:R2C2 Sheet1!R1C2:R2C2)"},
      {A1, L"=SUM('A1'!$A:$B 'A1'!$1:$1)", 30, L"=SUM('A1'!$A:$B 'A1'!$1:$1)", L"=SUM('A1'!C1:C2 'A1'!R1)"},
      // Names on sheets; in A1 a name spelled as column letters before ":" is enclosed ("o!n:o"
      // would read as the columns N to O of o).
      {A1, L"=SUM(o!n)", 3, L"=SUM(o!n)", L"=SUM(o!n)"},
      {A1, L"=SUM('A1'!k)", 30, L"=SUM('A1'!k)", L"=SUM('A1'!k)"},
      {RC, L"=SUM(o!n:o!n)", 3, L"=SUM((o!n):o!n)", L"=SUM(o!n:o!n)"},
      {RC, L"=SUM(R1:o!n:o!n)", 3, L"=SUM($1:$1:(o!n):o!n)", L"=SUM(R1:'o'!n:o!n)"},
      // Table references.
      {A1, L"=SUM(Items[Cost])", 12, L"=SUM(Items[Cost])", L"=SUM(Items[Cost])"},
  };
  const int32_t row = 9, col = 7;
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "entered " << (c.style == A1 ? "A1 " : "R1C1 ") << c.entered);
    EditResult entered = s1->SetFormula(row, col, c.entered, c.style);
    ASSERT_TRUE(entered) << entered.reason;
    EXPECT_TRUE(s1->GetValue(row, col) == Value::Num(c.value)) << Shown(s1->GetValue(row, col));
    EXPECT_EQ(s1->GetFormula(row, col, A1), c.a1);
    EXPECT_EQ(s1->GetFormula(row, col, RC), c.r1c1);
    // Each printed text, entered again in its style, is the same formula: the same value, the same
    // text. (The other style may then show the parentheses this one needed.)
    for (RefStyle style : {A1, RC}) {
      const std::wstring printed = style == A1 ? c.a1 : c.r1c1;
      EditResult again = s1->SetFormula(row, col, printed, style);
      ASSERT_TRUE(again) << printed << ": " << again.reason;
      EXPECT_TRUE(s1->GetValue(row, col) == Value::Num(c.value)) << printed << ": " << Shown(s1->GetValue(row, col));
      EXPECT_EQ(s1->GetFormula(row, col, style), printed);
    }
    // So is the local form, with ";" between arguments and "," before decimals.
    app.international.listSeparator = L';';
    app.international.decimalSeparator = L',';
    const std::wstring local = s1->GetFormulaLocal(row, col);
    EditResult again = s1->SetFormulaLocal(row, col, local);
    ASSERT_TRUE(again) << local << ": " << again.reason;
    EXPECT_TRUE(s1->GetValue(row, col) == Value::Num(c.value)) << local << ": " << Shown(s1->GetValue(row, col));
    EXPECT_EQ(s1->GetFormulaLocal(row, col), local);
    app.international = {};
  }
}

// An unquoted word that reads as a reference is the reference, never the end of a span of sheets:
// text saved before the quotes were kept ("A1:Sheet1!B1") reads as it was meant, and a span with
// an end named like a reference is quoted. A lone sheet so named still reads unquoted (there the
// word can mean nothing else), and prints quoted.
TEST_F(PrintedFormulas, AWordThatReadsAsAReferenceIsNoEndOfASpanOfSheets) {
  ASSERT_TRUE(s1->SetFormula(9, 7, L"=SUM(A1:Sheet1!B1)"));
  EXPECT_TRUE(s1->GetValue(9, 7) == Value::Num(3)) << Shown(s1->GetValue(9, 7));
  EXPECT_EQ(s1->GetFormula(9, 7), L"=SUM(A1:'Sheet1'!B1)");
  ASSERT_TRUE(s1->SetFormula(9, 7, L"=SUM(R1C1:Sheet1!R1C2)", RC));
  EXPECT_TRUE(s1->GetValue(9, 7) == Value::Num(3)) << Shown(s1->GetValue(9, 7));
  ASSERT_TRUE(s1->SetFormula(9, 7, L"=ROWS(R[-9]:Sheet1!R[-8])", RC));
  EXPECT_TRUE(s1->GetValue(9, 7) == Value::Num(2)) << Shown(s1->GetValue(9, 7));
  ASSERT_TRUE(s1->SetFormula(9, 7, L"=R!A1+A1!B1"));
  EXPECT_TRUE(s1->GetValue(9, 7) == Value::Num(1020)) << Shown(s1->GetValue(9, 7));
  EXPECT_EQ(s1->GetFormula(9, 7), L"='R'!A1+'A1'!B1");
  // An undefined name "Sheet1" to a cell of the sheet A1, not the span Sheet1 to A1.
  ASSERT_TRUE(s1->SetFormula(9, 7, L"=SUM(Sheet1:A1!A1)"));
  EXPECT_TRUE(s1->GetValue(9, 7) == Value::Err(ErrorCode::Name)) << Shown(s1->GetValue(9, 7));
  EXPECT_EQ(s1->GetFormula(9, 7), L"=SUM(Sheet1:'A1'!A1)");
  // The columns C to R, then "!": no formula.
  EXPECT_FALSE(s1->SetFormula(9, 8, L"=SUM(C:R!A1)"));
  EXPECT_FALSE(s1->HasFormula(9, 8));
}

}  // namespace
