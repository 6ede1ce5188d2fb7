// Named styles with number formats, DeleteNumberFormat, Find over shown values and Range.Copy to a
// destination: the members the style search of the add-in drives, checked against the cells.
#include "om_support.h"

using namespace omtest;

namespace {

class StylesAndCopy : public OmTest {
 protected:
  // Members by name, as a late-bound client calls them.
  Var Member(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Var> args = {}) {
    Outcome o = Invoke(d, IdOf(d, name), flags, std::move(args));
    EXPECT_EQ(o.hr, S_OK) << std::string(name, name + wcslen(name)) << " "
                          << std::string(o.description.begin(), o.description.end());
    return o.value;
  }
  CComPtr<IDispatch> Book() { return Obj(Member(App(), L"ActiveWorkbook", DISPATCH_PROPERTYGET)); }
  CComPtr<IDispatch> Style(const wchar_t* name) {
    CComPtr<IDispatch> styles = Obj(Member(Book(), L"Styles", DISPATCH_PROPERTYGET));
    return Obj(Member(styles, L"Item", DISPATCH_METHOD, {Var::Text(name)}));
  }
  void PutMember(IDispatch* d, const wchar_t* name, Var value) {
    Outcome o = Invoke(d, IdOf(d, name), DISPATCH_PROPERTYPUT, {std::move(value)});
    EXPECT_EQ(o.hr, S_OK) << std::string(o.description.begin(), o.description.end());
  }
  std::wstring Shown(const wchar_t* reference) { return Member(Range(reference), L"Text", DISPATCH_PROPERTYGET).AsText(); }
};

TEST_F(StylesAndCopy, AStylesNumberFormatIsShownByItsCellsWithoutAFormatOfTheirOwn) {
  for (int r = 0; r < 3; ++r) Sheet1().SetValue(r, 1, sheet::Value::Num(1234.5));  // B1:B3
  Sheet1().SetValue(3, 1, sheet::Value::Str(L"label"));                           // B4
  ASSERT_EQ(Invoke(Range(L"Sheet1!B1:B4"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  Sheet1().SetNumberFormat(sheet::Area::Cell(1, 1), L"0.0");  // B2 has its own format
  CComPtr<IDispatch> style = Style(L"adjustable");            // names compare without case
  EXPECT_EQ(Member(style, L"Name", DISPATCH_PROPERTYGET).AsText(), L"Adjustable");
  EXPECT_EQ(Member(style, L"NumberFormat", DISPATCH_PROPERTYGET).AsText(), L"General");
  PutMember(style, L"NumberFormat", Var::Text(L"[$Wuvex-1] #,##0.00"));
  const struct {
    const wchar_t* cell;
    const wchar_t* shown;
  } cases[] = {{L"Sheet1!B1", L"Wuvex 1,234.50"}, {L"Sheet1!B2", L"1234.5"}, {L"Sheet1!B3", L"Wuvex 1,234.50"},
               {L"Sheet1!B4", L"label"}, {L"Sheet1!C1", L""}};
  for (const auto& c : cases) EXPECT_EQ(Shown(c.cell), c.shown) << std::string(c.cell, c.cell + wcslen(c.cell));
  EXPECT_EQ(Member(Range(L"Sheet1!B3"), L"NumberFormat", DISPATCH_PROPERTYGET).AsText(), L"[$Wuvex-1] #,##0.00");
  // Without IncludeNumber the style gives no number format.
  PutMember(style, L"IncludeNumber", Var::Bool(false));
  EXPECT_EQ(Shown(L"Sheet1!B1"), L"1234.5");
  PutMember(style, L"IncludeNumber", Var::Bool(true));
  EXPECT_EQ(Shown(L"Sheet1!B1"), L"Wuvex 1,234.50");
  // An unknown style, and a format code that does not parse, are refused.
  CComPtr<IDispatch> styles = Obj(Member(Book(), L"Styles", DISPATCH_PROPERTYGET));
  EXPECT_EQ(Invoke(styles, IdOf(styles, L"Item"), DISPATCH_METHOD, {Var::Text(L"NoSuchStyle")}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Invoke(style, IdOf(style, L"NumberFormat"), DISPATCH_PROPERTYPUT, {Var::Text(L"0.0[")}).hr,
            DISP_E_EXCEPTION);
  // Styles.Add makes a style cells can then take.
  CComPtr<IDispatch> added = Obj(Member(styles, L"Add", DISPATCH_METHOD, {Var::Text(L"Input")}));
  EXPECT_EQ(Member(added, L"NumberFormat", DISPATCH_PROPERTYGET).AsText(), L"General");
  EXPECT_EQ(Invoke(styles, IdOf(styles, L"Add"), DISPATCH_METHOD, {Var::Text(L"Input")}).hr, DISP_E_EXCEPTION);
}

TEST_F(StylesAndCopy, DeletingANumberFormatReturnsItsCellsAndStylesToGeneral) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(2));
  Sheet2().SetValue(4, 4, sheet::Value::Num(3));
  Sheet1().SetValue(1, 0, sheet::Value::Num(4));
  ASSERT_EQ(Invoke(Range(L"Sheet1!A2"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  PutMember(Style(L"Adjustable"), L"NumberFormat", Var::Text(L"0.000"));
  PutMember(Range(L"Sheet1!A1:A2"), L"NumberFormat", Var::Text(L"\"x\"0"));
  PutMember(Range(L"Sheet2!E5"), L"NumberFormat", Var::Text(L"\"x\"0"));
  EXPECT_EQ(Shown(L"Sheet1!A2"), L"x4");
  Member(Book(), L"DeleteNumberFormat", DISPATCH_METHOD, {Var::Text(L"\"x\"0")});
  EXPECT_EQ(Shown(L"Sheet1!A1"), L"2");
  EXPECT_EQ(Shown(L"Sheet2!E5"), L"3");
  EXPECT_EQ(Shown(L"Sheet1!A2"), L"4.000");  // back to its style's format
  // A built-in format cannot be deleted.
  CComPtr<IDispatch> book = Book();
  EXPECT_EQ(Invoke(book, IdOf(book, L"DeleteNumberFormat"), DISPATCH_METHOD, {Var::Text(L"0.00")}).hr,
            DISP_E_EXCEPTION);
}

TEST_F(StylesAndCopy, FindOverShownValuesFindsTheCellsOfAStyle) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) Sheet1().SetValue(r, c, sheet::Value::Num(r * 10 + c));
  ASSERT_EQ(Invoke(Range(L"Sheet1!B2:C3"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  PutMember(Style(L"Adjustable"), L"NumberFormat", Var::Text(L"[$Wuvex-1] #,##0.00"));
  CComPtr<IDispatch> used = Range(L"Sheet1!A1:C4");
  CComPtr<IDispatch> last = Range(L"Sheet1!C4");
  // What, After, LookIn (xlValues), LookAt (xlPart).
  CComPtr<IDispatch> found = Obj(Member(used, L"Find", DISPATCH_METHOD,
                                        {Var::Text(L"Wuvex"), Var::Object(last), Var::Long(-4163), Var::Long(2)}));
  std::vector<std::wstring> addresses;
  while (found && addresses.size() < 10) {
    const std::wstring a = Address(found);
    if (!addresses.empty() && a == addresses.front()) break;
    addresses.push_back(a);
    found = Obj(Member(used, L"FindNext", DISPATCH_METHOD, {Var::Object(found)}));
  }
  EXPECT_EQ(addresses, (std::vector<std::wstring>{L"$B$2", L"$C$2", L"$B$3", L"$C$3"}));
  // In formulas the marker is nowhere.
  Var none = Member(used, L"Find", DISPATCH_METHOD, {Var::Text(L"Wuvex"), Var::Object(last), Var::Long(-4123), Var::Long(2)});
  EXPECT_TRUE(none.vt == VT_EMPTY || (none.vt == VT_DISPATCH && !none.pdispVal));
}

TEST_F(StylesAndCopy, CopyCarriesFormulasValuesFormatsAndStylesToTheDestination) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(3));                  // A1
  ASSERT_TRUE(Sheet1().SetFormula(0, 1, L"=A1*2").ok);            // B1
  ASSERT_TRUE(Sheet1().SetFormula(1, 0, L"=$A$1+B1").ok);         // A2
  Sheet1().SetValue(1, 1, sheet::Value::Str(L"t"));              // B2
  ASSERT_TRUE(Sheet1().SetArrayFormula(sheet::Area{2, 0, 2, 1}, L"=A1:B1*10").ok);  // A3:B3
  Sheet1().SetNumberFormat(sheet::Area::Cell(0, 0), L"0.0");
  ASSERT_EQ(Invoke(Range(L"Sheet1!B2"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  Sheet1().SetComment(0, 1, L"note");
  Sheet2().SetValue(5, 5, sheet::Value::Num(99));  // F6 lies outside the destination D4:E6
  Sheet2().SetValue(4, 4, sheet::Value::Num(77));  // E5 lies inside the destination and is replaced
  Member(Range(L"Sheet1!A1:B3"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(L"Sheet2!D4"))});
  sheet::Sheet& s2 = Sheet2();
  EXPECT_EQ(s2.GetFormula(3, 4), L"=D4*2");      // E4: relative reference moved
  EXPECT_EQ(s2.GetFormula(4, 3), L"=$A$1+E4");   // D5: the absolute part stays
  EXPECT_EQ(s2.GetValue(3, 3).number(), 3);
  EXPECT_EQ(s2.GetValue(3, 4).number(), 6);
  EXPECT_EQ(s2.GetValue(4, 4).text(), L"t");
  ASSERT_TRUE(s2.ArrayArea(5, 3).has_value());
  EXPECT_EQ(*s2.ArrayArea(5, 3), (sheet::Area{5, 3, 5, 4}));
  EXPECT_EQ(s2.GetValue(5, 4).number(), 60);
  EXPECT_EQ(s2.NumberFormat(3, 3), L"0.0");
  EXPECT_EQ(Member(GetObj(Range(L"Sheet2!E5"), 0x104), L"Name", DISPATCH_PROPERTYGET).AsText(), L"Adjustable");
  EXPECT_EQ(s2.Comment(3, 4), L"note");
  EXPECT_EQ(s2.GetValue(5, 5).number(), 99);
  // The source is unchanged; without a destination Copy is refused.
  EXPECT_EQ(Sheet1().GetFormula(0, 1), L"=A1*2");
  CComPtr<IDispatch> r = Range(L"Sheet1!A1:B3");
  EXPECT_EQ(Invoke(r, IdOf(r, L"Copy"), DISPATCH_METHOD).hr, DISP_E_EXCEPTION);
}

// A destination a whole number of sources down and across is filled with copies, relative
// references moved for each; any other takes the source once at its top-left cell. Values by hand
// from A1:A4 = 1, 2, 3, 4 and B1 = A1*2.
TEST_F(StylesAndCopy, CopyFillsADestinationMadeOfWholeCopiesOfTheSource) {
  for (int r = 0; r < 4; ++r) Sheet1().SetValue(r, 0, sheet::Value::Num(r + 1));
  ASSERT_TRUE(Sheet1().SetFormula(0, 1, L"=A1*2").ok);
  Sheet1().SetNumberFormat(sheet::Area::Cell(0, 1), L"0.0");
  Member(Range(L"Sheet1!B1"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(L"Sheet1!B2:B4"))});
  Member(Range(L"Sheet1!A1"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(L"Sheet1!C1:C3"))});
  sheet::Sheet& s1 = Sheet1();
  for (int r = 1; r < 4; ++r) {
    EXPECT_EQ(s1.GetFormula(r, 1), L"=A" + std::to_wstring(r + 1) + L"*2");
    EXPECT_EQ(s1.GetValue(r, 1).number(), 2 * (r + 1));
    EXPECT_EQ(s1.NumberFormat(r, 1), L"0.0");
  }
  for (int r = 0; r < 3; ++r) EXPECT_EQ(s1.GetValue(r, 2).number(), 1);
  EXPECT_TRUE(s1.GetValue(3, 2).IsBlank());

  // Other shapes, onto Sheet2 where every cell first holds 9. The source A1:B2 holds 1, =A1*2
  // and 2, =A2*2.
  struct Case {
    const wchar_t* source;
    const wchar_t* destination;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> cells;  // cell, formula (9: untouched)
  } cases[] = {
      {L"Sheet1!A1:A2", L"Sheet2!A1:A4", {{L"A1", L"1"}, {L"A2", L"2"}, {L"A3", L"1"}, {L"A4", L"2"}, {L"A5", L"9"}}},
      // Three rows are no whole number of two: the source once.
      {L"Sheet1!A1:A2", L"Sheet2!B1:B3", {{L"B1", L"1"}, {L"B2", L"2"}, {L"B3", L"9"}}},
      {L"Sheet1!A1:A2", L"Sheet2!C1", {{L"C1", L"1"}, {L"C2", L"2"}, {L"C3", L"9"}}},
      // Two copies across.
      {L"Sheet1!A1:A2", L"Sheet2!D1:E2", {{L"D2", L"2"}, {L"E1", L"1"}, {L"E2", L"2"}, {L"F1", L"9"}}},
      // A wider source than the destination: the source once, over its own width.
      {L"Sheet1!A1:B1", L"Sheet2!G1:G2", {{L"G1", L"1"}, {L"H1", L"=G1*2"}, {L"G2", L"9"}, {L"H2", L"9"}}},
      // Four copies of a 2 x 2 block, each reading its own copy's cells.
      {L"Sheet1!A1:B2", L"Sheet2!A10:D13",
       {{L"B10", L"=A10*2"}, {L"C12", L"1"}, {L"D13", L"=C13*2"}, {L"D11", L"=C11*2"}, {L"E10", L"9"}, {L"A14", L"9"}}},
  };
  sheet::ValueArray nines(15, 9);
  for (sheet::Value& v : nines.items) v = sheet::Value::Num(9);
  for (const Case& c : cases) {
    sheet::Sheet& s2 = Sheet2();
    s2.SetValues(sheet::Area{0, 0, 14, 8}, nines);
    Member(Range(c.source), L"Copy", DISPATCH_METHOD, {Var::Object(Range(c.destination))});
    for (const auto& [cell, formula] : c.cells) {
      auto at = app.ResolveReference(cell, &s2);
      ASSERT_TRUE(at);
      EXPECT_EQ(s2.GetFormula(at->front().area.row1, at->front().area.col1), formula)
          << std::wstring(c.destination) << " " << cell;
    }
  }
  EXPECT_EQ(Sheet2().GetValue(12, 3).number(), 4);  // D13 = C13*2, C13 a copy of A2
}

// A formula copied to another sheet is compiled for it once and held once by all its copies, as on
// its own sheet; its unqualified references read the destination sheet.
TEST_F(StylesAndCopy, CopiesOnAnotherSheetShareOneFormulaAsOnTheSameSheet) {
  ASSERT_TRUE(Sheet1().SetFormula(0, 1, L"=A1*2+Sheet1!$C$1").ok);  // B1
  Sheet1().SetValue(0, 2, sheet::Value::Num(100));                  // C1
  for (int r = 0; r < 50; ++r) Sheet2().SetValue(r, 0, sheet::Value::Num(r));
  for (const wchar_t* destination : {L"Sheet1!E1:E50", L"Sheet2!B1:B50"}) {
    Member(Range(L"Sheet1!B1"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(destination))});
    auto at = app.ResolveReference(destination, &Sheet1());
    ASSERT_TRUE(at);
    sheet::Sheet& s = *at->front().sheet;
    const int32_t col = at->front().area.col1;
    const auto first = s.SharedFormula(0, col);
    ASSERT_TRUE(first) << std::wstring(destination);
    for (int r = 1; r < 50; ++r) EXPECT_EQ(s.SharedFormula(r, col), first) << r;
  }
  // Sheet2!B50 reads Sheet2!A50 (49) and Sheet1!C1.
  EXPECT_EQ(Sheet2().GetFormula(49, 1), L"=A50*2+Sheet1!$C$1");
  EXPECT_EQ(Sheet2().GetValue(49, 1).number(), 198);
}

// Relative references a copy moves above row 1 or left of column A become #REF!, the rest move.
TEST_F(StylesAndCopy, ARelativeReferenceCopiedOffTheSheetBecomesRef) {
  ASSERT_TRUE(Sheet1().SetFormula(2, 2, L"=B2+C1+$A$1+SUM(A1:B2)").ok);  // C3
  const struct {
    const wchar_t* destination;
    int32_t row, col;
    const wchar_t* formula;
  } cases[] = {
      {L"Sheet1!C2", 1, 2, L"=B1+#REF!+$A$1+SUM(#REF!)"},
      {L"Sheet1!A3", 2, 0, L"=#REF!+A1+$A$1+SUM(#REF!)"},
      {L"Sheet2!B1", 0, 1, L"=#REF!+#REF!+$A$1+SUM(#REF!)"},
      {L"Sheet1!D4", 3, 3, L"=C3+D2+$A$1+SUM(B2:C3)"},
  };
  for (const auto& c : cases) {
    Member(Range(L"Sheet1!C3"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(c.destination))});
    sheet::Sheet& s = std::wstring(c.destination).starts_with(L"Sheet2") ? Sheet2() : Sheet1();
    EXPECT_EQ(s.GetFormula(c.row, c.col), c.formula) << std::wstring(c.destination);
    if (std::wstring(c.formula).find(L"#REF!") != std::wstring::npos)
      EXPECT_EQ(s.GetValue(c.row, c.col), sheet::Value::Err(sheet::ErrorCode::Ref)) << std::wstring(c.destination);
  }
  // The original still reads its own cells.
  EXPECT_EQ(Sheet1().GetFormula(2, 2), L"=B2+C1+$A$1+SUM(A1:B2)");
}

// Whole columns and the whole sheet: a copy writes what the source's cells in use hold and leaves
// the rest of the destination blank; one that would fill more cells than a copy may is refused
// before anything is written. Before each case Sheet1 holds A1 = 5, A2 = A1*2 (10), D9 = 7 and
// E9 = 7, and nothing else.
TEST_F(StylesAndCopy, CopyOfWholeColumnsAndOfTheWholeSheetWritesTheCellsInUse) {
  const sheet::Area whole{0, 0, sheet::kMaxRows - 1, sheet::kMaxCols - 1};
  auto start = [&] {
    sheet::Sheet& s = Sheet1();
    s.Clear(whole);
    s.SetValue(0, 0, sheet::Value::Num(5));
    ASSERT_TRUE(s.SetFormula(1, 0, L"=A1*2").ok);
    s.SetValue(8, 3, sheet::Value::Num(7));
    s.SetValue(8, 4, sheet::Value::Num(7));
  };
  struct Cell {
    const wchar_t* at;
    const wchar_t* formula;  // "" for a blank cell
    double value;
  };
  struct Case {
    const wchar_t* source;
    const wchar_t* destination;
    std::vector<Cell> cells;
  } cases[] = {
      // A:C pasted into B:D: A1's 5 to B1, A2's formula moved to B2; D9 takes C9's blank.
      {L"Sheet1!A:C",
       L"Sheet1!B1",
       {{L"B1", L"5", 5},
        {L"B2", L"=B1*2", 10},
        {L"A1", L"5", 5},
        {L"A2", L"=A1*2", 10},
        {L"C1", L"", 0},
        {L"D9", L"", 0},
        {L"E9", L"7", 7}}},
      // The whole sheet onto itself: nothing changes.
      {L"Sheet1!A:XFD",
       L"Sheet1!A1",
       {{L"A1", L"5", 5}, {L"A2", L"=A1*2", 10}, {L"D9", L"7", 7}, {L"XFD1048576", L"", 0}}},
      // A blank cell over the whole sheet leaves it blank.
      {L"Sheet1!Z1", L"Sheet1!A:XFD", {{L"A1", L"", 0}, {L"A2", L"", 0}, {L"E9", L"", 0}}},
      // A whole column onto another sheet's cell.
      {L"Sheet1!A:A", L"Sheet2!C1", {{L"Sheet2!C1", L"5", 5}, {L"Sheet2!C2", L"=C1*2", 10}, {L"Sheet2!D2", L"", 0}}},
  };
  for (const Case& c : cases) {
    start();
    Member(Range(c.source), L"Copy", DISPATCH_METHOD, {Var::Object(Range(c.destination))});
    for (const Cell& cell : c.cells) {
      auto at = app.ResolveReference(cell.at, &Sheet1());
      ASSERT_TRUE(at);
      sheet::Sheet& s = *at->front().sheet;
      const int32_t r = at->front().area.row1, col = at->front().area.col1;
      const std::wstring what = std::wstring(c.source) + L" to " + c.destination + L": " + cell.at;
      EXPECT_EQ(s.GetFormula(r, col), cell.formula) << what;
      if (*cell.formula)
        EXPECT_EQ(s.GetValue(r, col).number(), cell.value) << what;
      else
        EXPECT_TRUE(s.GetValue(r, col).IsBlank()) << what;
    }
  }

  // Refused, naming why, with the sheet as it was.
  const struct {
    const wchar_t* source;
    const wchar_t* destination;
    const wchar_t* why;
  } refused[] = {
      // One cell over 1,048,576 x 16,384.
      {L"Sheet1!A1", L"Sheet1!A:XFD", L"the copy would fill 17,179,869,184 cells, more than the 4,194,304"},
      // Two cells in use, 524,288 copies down each of nine columns: 9,437,184.
      {L"Sheet1!A1:A2", L"Sheet1!B:J", L"the copy would fill 9,437,184 cells"},
      // Within the cells (3,145,728), but a formula in each of 1,572,864 copies.
      {L"Sheet1!A1:A2", L"Sheet1!B:D", L"the copy would write 1,572,864 formulas, more than the 524,288"},
      {L"Sheet1!A:XFD", L"Sheet1!B1", L"the destination runs off the sheet"},
  };
  for (const auto& c : refused) {
    start();
    CComPtr<IDispatch> from = Range(c.source);
    Outcome o = Invoke(from, IdOf(from, L"Copy"), DISPATCH_METHOD, {Var::Object(Range(c.destination))});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << std::wstring(c.destination);
    EXPECT_NE(o.description.find(c.why), std::wstring::npos) << o.description;
    EXPECT_EQ(Sheet1().GetFormula(1, 0), L"=A1*2");
    EXPECT_EQ(Sheet1().GetValue(8, 3).number(), 7);
    EXPECT_TRUE(Sheet1().GetValue(0, 1).IsBlank());
  }
}

// Formats, comments and styles go with the cells that have them, and the destination's own go
// where the source has none.
TEST_F(StylesAndCopy, CopyOfWholeColumnsCarriesFormatsCommentsAndStylesOfTheCellsInUse) {
  sheet::Sheet& s = Sheet1();
  s.SetNumberFormat(sheet::Area::Cell(2, 0), L"0.00");  // A3: a format alone
  s.SetComment(3, 0, L"why");                           // A4: a comment alone
  ASSERT_EQ(Invoke(Range(L"Sheet1!A5"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  s.SetNumberFormat(sheet::Area::Cell(2, 3), L"0.0");  // D3, D4, D5 lie under C3:C5, which have none
  s.SetComment(3, 3, L"old");
  ASSERT_EQ(Invoke(Range(L"Sheet1!D5"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  Member(Range(L"Sheet1!A:C"), L"Copy", DISPATCH_METHOD, {Var::Object(Range(L"Sheet1!B1"))});
  auto style = [&](const wchar_t* cell) {
    return Member(GetObj(Range(cell), 0x104), L"Name", DISPATCH_PROPERTYGET).AsText();
  };
  EXPECT_EQ(s.NumberFormat(2, 1), L"0.00");
  EXPECT_EQ(s.Comment(3, 1), L"why");
  EXPECT_EQ(style(L"Sheet1!B5"), L"Adjustable");
  EXPECT_EQ(s.NumberFormat(2, 3), L"General");
  EXPECT_EQ(s.Comment(3, 3), L"");
  EXPECT_EQ(style(L"Sheet1!D5"), L"Normal");
  // The styles are no content of the used range; the formats and comments are.
  EXPECT_EQ(s.UsedRange(), (sheet::Area{2, 0, 3, 1}));
}

TEST_F(StylesAndCopy, ADeletedSheetTakesItsCellStylesWithIt) {
  sheet::Sheet& scratch = book.AddSheet(L"Scratch");
  ASSERT_EQ(Invoke(Range(L"Scratch!A1:C3"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  ASSERT_TRUE(book.DeleteSheet(scratch));
  // No cell has the style any more, so the workbook no longer knows it.
  CComPtr<IDispatch> styles = Obj(Member(Book(), L"Styles", DISPATCH_PROPERTYGET));
  EXPECT_EQ(Member(styles, L"Count", DISPATCH_PROPERTYGET).AsDouble(), 1);
  EXPECT_EQ(Invoke(styles, IdOf(styles, L"Item"), DISPATCH_METHOD, {Var::Text(L"Adjustable")}).hr, DISP_E_EXCEPTION);
  // Sheets made afterwards (possibly at the same address) have no style.
  for (int i = 0; i < 4; ++i) {
    sheet::Sheet& fresh = book.AddSheet();
    EXPECT_EQ(Member(GetObj(GetObj(App(), 0xC5, {Var::Text(L"'" + fresh.name() + L"'!B2")}), 0x104), L"Name",
                     DISPATCH_PROPERTYGET).AsText(),
              L"Normal");
    ASSERT_TRUE(book.DeleteSheet(fresh));
  }
}

}  // namespace
