// Reference texts: A1 and R1C1 reading and writing, qualifiers, lists, conversion of formulas.
#include <gtest/gtest.h>

#include "sheet/formula_text.h"
#include "sheet/locale_data.h"
#include "sheet/reference.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

struct A1Case {
  const wchar_t* text;
  Area area;
  RefKind kind;
  const wchar_t* back;  // formatted again, as read
};

TEST(References, ReadAndWriteA1) {
  const A1Case cases[] = {
      {L"A1", {0, 0, 0, 0}, RefKind::Cell, L"A1"},
      {L"$B$3", {2, 1, 2, 1}, RefKind::Cell, L"$B$3"},
      {L"b$3", {2, 1, 2, 1}, RefKind::Cell, L"B$3"},
      {L"C2:A1", {0, 0, 1, 2}, RefKind::Range, L"A1:C2"},
      {L"XFD1048576", {1048575, 16383, 1048575, 16383}, RefKind::Cell, L"XFD1048576"},
      {L"A:C", {0, 0, kMaxRows - 1, 2}, RefKind::Columns, L"A:C"},
      {L"$2:$5", {1, 0, 4, kMaxCols - 1}, RefKind::Rows, L"$2:$5"},
      {L"AA10:AB11", {9, 26, 10, 27}, RefKind::Range, L"AA10:AB11"},
  };
  for (const auto& c : cases) {
    RefArea r;
    auto end = ReadA1Area(c.text, 0, r);
    ASSERT_TRUE(end) << c.text;
    EXPECT_EQ(*end, std::wstring_view(c.text).size()) << c.text;
    EXPECT_EQ(r.area, c.area) << c.text;
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(FormatArea(r, RefStyle::A1), c.back) << c.text;
  }
}

TEST(References, OutOfGridAndNonReferencesAreRefused) {
  for (const wchar_t* t : {L"XFE1", L"A1048577", L"A0", L"1A", L"AAAA1", L"A1B", L"LOG10(", L"$", L"A"}) {
    RefArea r;
    auto end = ReadA1Area(t, 0, r);
    EXPECT_FALSE(end && *end == std::wstring_view(t).size()) << t;
  }
}

struct RCCase {
  const wchar_t* text;
  CellPos base;
  Area area;
  const wchar_t* a1;  // the same area in A1 with the absolute flags read
};

TEST(References, ReadR1C1RelativeToTheBase) {
  const RCCase cases[] = {
      {L"R1C1", {5, 5}, {0, 0, 0, 0}, L"$A$1"},
      {L"RC", {4, 2}, {4, 2, 4, 2}, L"C5"},
      {L"R[-1]C[2]", {4, 2}, {3, 4, 3, 4}, L"E4"},
      {L"R2C3:R4C5", {0, 0}, {1, 2, 3, 4}, L"$C$2:$E$4"},
      {L"R3", {0, 0}, {2, 0, 2, kMaxCols - 1}, L"$3:$3"},
      {L"C[1]", {0, 0}, {0, 1, kMaxRows - 1, 1}, L"B:B"},
      {L"R[-1]C", {0, 0}, {kMaxRows - 1, 0, kMaxRows - 1, 0}, L"A1048576"},  // wraps around
  };
  for (const auto& c : cases) {
    RefArea r;
    auto end = ReadR1C1Area(c.text, 0, c.base, r);
    ASSERT_TRUE(end) << c.text;
    EXPECT_EQ(r.area, c.area) << c.text;
    EXPECT_EQ(FormatArea(r, RefStyle::A1), c.a1) << c.text;
    EXPECT_EQ(FormatArea(r, RefStyle::R1C1, c.base), c.text) << c.text;
  }
}

TEST(References, SheetNamesAreQuotedWhenNeeded) {
  EXPECT_EQ(SheetPrefix(L"", L"Sheet1"), L"Sheet1!");
  EXPECT_EQ(SheetPrefix(L"", L"My Sheet"), L"'My Sheet'!");
  EXPECT_EQ(SheetPrefix(L"", L"O'Brien"), L"'O''Brien'!");
  EXPECT_EQ(SheetPrefix(L"", L"2024"), L"'2024'!");
  EXPECT_EQ(SheetPrefix(L"", L"A1"), L"'A1'!");
  EXPECT_EQ(SheetPrefix(L"", L"R1C1"), L"'R1C1'!");
  EXPECT_EQ(SheetPrefix(L"Book1.xlsx", L"Data"), L"[Book1.xlsx]Data!");
  EXPECT_EQ(SheetPrefix(L"My Book.xlsx", L"Data"), L"'[My Book.xlsx]Data'!");
  EXPECT_EQ(SheetPrefix(L"Book1", L"a b"), L"'[Book1]a b'!");
}

struct ListCase {
  const wchar_t* text;
  wchar_t separator;
  size_t areas;
  const wchar_t* back;
};

TEST(References, ListsOfQualifiedAreas) {
  const ListCase cases[] = {
      {L"Sheet1!$A$1:$B$2", L',', 1, L"Sheet1!$A$1:$B$2"},
      {L"'My Sheet'!A1,B2", L',', 2, L"'My Sheet'!A1,B2"},
      {L"'a,b'!A1", L',', 1, L"'a,b'!A1"},
      {L"A1;Sheet2!C3:D4", L';', 2, L"A1;Sheet2!C3:D4"},
      {L"=[Book2]Data!$C$3", L',', 1, L"[Book2]Data!$C$3"},
      {L"'[My Book.xlsx]It''s'!A1 , B:B", L',', 2, L"'[My Book.xlsx]It''s'!A1,B:B"},
  };
  for (const auto& c : cases) {
    std::vector<QualifiedRef> refs;
    ASSERT_TRUE(ParseReferenceList(c.text, RefStyle::A1, {}, c.separator, refs)) << c.text;
    EXPECT_EQ(refs.size(), c.areas) << c.text;
    EXPECT_EQ(FormatReferenceList(refs, RefStyle::A1, c.separator), c.back) << c.text;
  }
  std::vector<QualifiedRef> refs;
  ASSERT_TRUE(ParseReferenceList(L"'It''s'!A1", RefStyle::A1, {}, L',', refs));
  EXPECT_EQ(refs[0].sheet, L"It's");
  RefParseError err;
  EXPECT_FALSE(ParseReferenceList(L"A1,,B2", RefStyle::A1, {}, L',', refs, &err));
  EXPECT_EQ(err.position, 3u);
  EXPECT_FALSE(ParseReferenceList(L"A1;B2", RefStyle::A1, {}, L',', refs, &err));
  EXPECT_FALSE(ParseReferenceList(L"abc", RefStyle::A1, {}, L',', refs, &err));
  EXPECT_FALSE(ParseReferenceList(L"'Open!A1", RefStyle::A1, {}, L',', refs, &err));
}

TEST(References, FindUnquoted) {
  EXPECT_EQ(FindUnquoted(L"'a!b'!A1", L'!'), 5u);
  EXPECT_EQ(FindUnquoted(L"'it''s,x'!A1,B1", L','), 12u);
  EXPECT_FALSE(FindUnquoted(L"'a,b'", L','));
}

struct ConvertCase {
  const wchar_t* from;
  RefStyle fromStyle, toStyle;
  bool absolute;
  CellPos base;
  const wchar_t* to;
};

TEST(References, ConvertFormulaBetweenStyles) {
  Application app;
  const ConvertCase cases[] = {
      {L"=SUM(A1:B2)*$C$3", RefStyle::A1, RefStyle::R1C1, false, {2, 2}, L"=SUM(R[-2]C[-2]:R[-1]C[-1])*R3C3"},
      {L"=SUM(R[-2]C[-2]:R[-1]C[-1])*R3C3", RefStyle::R1C1, RefStyle::A1, false, {2, 2}, L"=SUM(A1:B2)*$C$3"},
      {L"=A1+B$2", RefStyle::A1, RefStyle::A1, true, {0, 0}, L"=$A$1+$B$2"},
      {L"R1C1", RefStyle::R1C1, RefStyle::A1, false, {0, 0}, L"$A$1"},
      {L"=\"A1\"&Sheet2!A1", RefStyle::A1, RefStyle::R1C1, true, {0, 0}, L"=\"A1\"&Sheet2!R1C1"},
      {L"='My Sheet'!A:A", RefStyle::A1, RefStyle::R1C1, false, {0, 0}, L"='My Sheet'!C"},
      {L"=1:1", RefStyle::A1, RefStyle::R1C1, false, {0, 0}, L"=R"},
      // A number or name before a whole-row or whole-column range keeps apart from it ("4:$5:$5"
      // would read as rows 4 to 5, "RR:$AN:$AN" as columns RR to AN).
      {L"=4:R5", RefStyle::R1C1, RefStyle::A1, false, {0, 0}, L"=(4):$5:$5"},
      {L"=RR:C40", RefStyle::R1C1, RefStyle::A1, false, {0, 0}, L"=(RR):$AN:$AN"},
      {L"=A:WVC[x]", RefStyle::R1C1, RefStyle::A1, false, {0, 0}, L"=(A):WVC[x]"},
      {L"=(4):$5:$5", RefStyle::A1, RefStyle::R1C1, false, {0, 0}, L"=(4):R5"},
  };
  for (const auto& c : cases) {
    auto out = app.ConvertFormula(c.from, c.fromStyle, c.toStyle, c.absolute, c.base);
    ASSERT_TRUE(out) << c.from;
    EXPECT_EQ(*out, c.to) << c.from;
  }
  EXPECT_FALSE(app.ConvertFormula(L"=\"open", RefStyle::A1, RefStyle::R1C1, false));
}

TEST(References, TableNamedLikeACellIsRefusedInEitherStyle) {
  // Such a name would change meaning with the style the formula is printed in.
  Application app;
  Sheet& sheet = app.AddWorkbook(L"Book1").sheet(0);
  for (const wchar_t* text : {L"=VCR1[x]", L"=A1[x]", L"=RC[x]"})
    for (RefStyle style : {RefStyle::A1, RefStyle::R1C1})
      EXPECT_FALSE(sheet.SetFormula(0, 0, text, style)) << text << " " << int(style);
}

TEST(References, ResolveAndAddress) {
  Application app;
  Workbook& wb = app.AddWorkbook(L"Book1.xlsx");
  Sheet& s1 = wb.sheet(0);
  Sheet& s2 = wb.AddSheet(L"My Data");
  auto r = app.ResolveReference(L"'My Data'!$A$1:$B$2,C3", &s1);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].sheet, &s2);
  EXPECT_EQ((*r)[1].sheet, &s1);
  EXPECT_EQ((*r)[1].area, Area::Cell(2, 2));
  EXPECT_FALSE(app.ResolveReference(L"Missing!A1", &s1));
  EXPECT_FALSE(app.ResolveReference(L"abc", &s1));
  ASSERT_TRUE(wb.DefineName(L"Inputs", L"='My Data'!$B$2:$B$4"));
  auto n = app.ResolveReference(L"Inputs", &s1);
  ASSERT_TRUE(n);
  EXPECT_EQ((*n)[0].area, (Area{1, 1, 3, 1}));

  EXPECT_EQ(app.Address(*r), L"$A$1:$B$2,$C$3");
  AddressOptions ext;
  ext.external = true;
  EXPECT_EQ(app.Address(*r, ext), L"'[Book1.xlsx]My Data'!$A$1:$B$2,[Book1.xlsx]Sheet1!$C$3");
  AddressOptions rc;
  rc.style = RefStyle::R1C1;
  EXPECT_EQ(app.Address(*r, rc), L"R1C1:R2C2,R3C3");
  AddressOptions rel;
  rel.rowAbsolute = rel.columnAbsolute = false;
  EXPECT_EQ(app.Address(*r, rel), L"A1:B2,C3");
  std::vector<RangeRef> col{{&s1, {0, 3, kMaxRows - 1, 3}}};
  EXPECT_EQ(app.Address(col), L"$D:$D");

  app.international.listSeparator = L';';
  app.international.decimalSeparator = L',';
  app.international.language = kLanguageGerman;
  EXPECT_EQ(app.AddressLocal(*r), L"$A$1:$B$2;$C$3");
  EXPECT_EQ(app.AddressLocal(*r, rc), L"Z1S1:Z2S2;Z3S3");
  auto local = app.ResolveReference(L"A1;B2", &s1, RefStyle::A1, true);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->size(), 2u);
}

}  // namespace

// The functions a formula text calls, read without tokens where the text is plain enough; where
// it is not (quotes, errors, a name glued to another token), the caller tokenizes it.
TEST(CalledNames, PlainTextsGiveTheirFunctionNamesOthersAskForTokens) {
  struct Case {
    const wchar_t* text;
    bool plain;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {L"SUMPRODUCT($E$5:$DK$5,E11:DK11)", true, {L"SUMPRODUCT"}},
      {L"1+STDEV.S(A1:A2)*(2+3)", true, {L"STDEV.S"}},
      {L"IF(A1=0,IFNA(A2,0),-1)", true, {L"IF", L"IFNA"}},
      {L"(A1+B1)*2", true, {}},
      {L"A1 _xlfn.CONCAT(B1)", true, {L"_xlfn.CONCAT"}},
      {L"A1&\"IFNA(\"", false, {}},
      {L"'My sheet'!A1+SUM(B1)", false, {}},
      {L"#N/ACONCAT(A1)", false, {}},
      {L"1E5SUM(A1)", false, {}},
      {L"A1:SUM(B1)", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    std::vector<std::wstring> names;
    const bool plain = ForEachCalledName(c.text, [&](std::wstring_view n) { names.emplace_back(n); });
    EXPECT_EQ(plain, c.plain);
    if (!plain) continue;
    EXPECT_EQ(names, c.names);
    // Where the text is plain, the tokens name the same functions.
    std::vector<std::wstring> functions;
    for (const LexToken& t : Tokenize(c.text, FormulaDialect::English()).tokens)
      if (t.type == TokenType::Function) functions.push_back(t.text);
    EXPECT_EQ(functions, names);
  }
}

// In R1C1 a one-row area prints as one end; before ":" and another reference it is enclosed, so
// that the text reads back as the formula it printed rather than as one area ("R:R64").
TEST(References, AnAreaPrintedAsOneEndKeepsApartFromTheNextReference) {
  Application app;
  Sheet& sheet = app.AddWorkbook(L"Book1").sheet(0);
  ASSERT_TRUE(sheet.SetFormula(5, 2, L"=4:R64:R64:R", RefStyle::R1C1));
  const std::wstring printed = sheet.GetFormula(5, 2, RefStyle::R1C1);
  EXPECT_EQ(printed, L"=(4):(R64):R");
  ASSERT_TRUE(sheet.SetFormula(6, 2, printed, RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(6, 2, RefStyle::R1C1), printed);
  // Ends in order are enclosed too: "R1:R3" would be another formula, one area whose cells are all
  // its precedents. Areas that print both ends, and A1, are as before.
  ASSERT_TRUE(sheet.SetFormula(7, 2, L"=ROWS(R1:R1:R3)", RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(7, 2, RefStyle::R1C1), L"=ROWS((R1):R3)");
  ASSERT_TRUE(sheet.SetFormula(8, 2, L"=ROWS(R1:R2:R5)", RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(8, 2, RefStyle::R1C1), L"=ROWS(R1:R2:R5)");
  EXPECT_EQ(sheet.GetFormula(5, 2, RefStyle::A1), L"=(4):$64:$64:6:6");
  // In A1 a name spelled as column letters before ":" and a cell is enclosed: "n:C$2" would read
  // as columns N to C.
  ASSERT_TRUE(sheet.SetFormula(9, 2, L"=n:R2C", RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(9, 2, RefStyle::A1), L"=(n):C$2");
  ASSERT_TRUE(sheet.SetFormula(10, 2, L"=(n):C$2"));
  EXPECT_EQ(sheet.GetFormula(10, 2, RefStyle::A1), L"=(n):C$2");
  // An end before the same end: "R:R" would read back as the one row R, and print so.
  ASSERT_TRUE(sheet.SetFormula(11, 2, L"=R:R:R", RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(11, 2, RefStyle::R1C1), L"=(R):R");
  EXPECT_EQ(sheet.GetFormula(11, 2, RefStyle::A1), L"=12:12:12:12");
  ASSERT_TRUE(sheet.SetFormula(12, 2, L"=(R):R", RefStyle::R1C1));
  EXPECT_EQ(sheet.GetFormula(12, 2, RefStyle::R1C1), L"=(R):R");
}
