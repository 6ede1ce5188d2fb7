// Files written by other programs: openpyxl's (a model in hidden sheet-level names, shared and
// array formulas), one written part by part (absolute and relative targets, inline strings,
// prefixes, an unreadable formula, parts of unknown kinds), and bad files that must be refused.
#include <gtest/gtest.h>

#include "sheet/iteration.h"
#include "sheet/xlsx.h"
#include "xlsx_test_support.h"

using namespace sheet;
using namespace xlsxtest;

namespace {

class XlsxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  }
  static std::wstring Fixture(const std::string& name) { return (Fixtures() / name).wstring(); }
};

}  // namespace

TEST_F(XlsxFiles, OpenpyxlModelLoadsWithItsHiddenSheetNamesAndRecalculates) {
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("openpyxl_model.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_TRUE(r.issues.empty());
  Workbook& book = *r.book;
  Sheet& model = *book.FindSheet(L"Model");
  Sheet& other = *book.FindSheet(L"Other");

  // The values openpyxl's author expects (the file has none cached: it asks for a full calculation).
  EXPECT_EQ(model.GetValue(9, 5), Value::Num(140));                 // F10 = 1*10 + 2*20 + 3*30
  EXPECT_EQ(model.GetValue(4, 4), Value::Num(6));                   // E5:E7, one shared formula
  EXPECT_EQ(model.GetValue(5, 4), Value::Num(20));
  EXPECT_EQ(model.GetValue(6, 4), Value::Num(42));
  EXPECT_EQ(model.GetFormula(6, 4), L"=B7*C7");
  EXPECT_EQ(model.GetValue(1, 6), Value::Num(2));                   // G2:G4 array formula
  EXPECT_EQ(model.GetValue(3, 6), Value::Num(6));
  EXPECT_EQ(model.ArrayArea(2, 6), (Area{1, 6, 3, 6}));
  EXPECT_EQ(other.GetValue(1, 0), Value::Num(0.25));                // =A1*Rate
  EXPECT_EQ(model.NumberFormat(9, 5), L"0.00");
  EXPECT_EQ(model.Comment(1, 1), L"first variable");

  struct NameCase {
    const wchar_t* name;
    Sheet* scope;
    const wchar_t* refersTo;
  };
  const NameCase names[] = {
      {L"solver_opt", &model, L"=Model!$F$10"}, {L"solver_typ", &model, L"=1"},
      {L"solver_adj", &model, L"=Model!$B$2:$D$2"}, {L"solver_num", &model, L"=1"},
      {L"solver_lhs1", &model, L"=Model!$B$2:$D$2"}, {L"solver_rel1", &model, L"=1"},
      {L"solver_rhs1", &model, L"=10"}, {L"solver_eng", &model, L"=2"},
      {L"solver_neg", &model, L"=1"}, {L"solver_opt", &other, L"=Other!$A$2"},
  };
  for (const auto& n : names) {
    DefinedName* d = book.FindName(n.name, n.scope);
    ASSERT_NE(d, nullptr) << N(n.name);
    EXPECT_EQ(d->RefersTo(), n.refersTo);
    EXPECT_TRUE(d->hidden()) << N(n.name);
  }
  EXPECT_EQ(book.FindName(L"solver_opt"), nullptr);  // no workbook-level one
  ASSERT_NE(book.FindName(L"Rate"), nullptr);
  EXPECT_FALSE(book.FindName(L"Rate")->hidden());
  EXPECT_EQ(book.ResolveName(L"solver_opt", &other)->RefersToRange()->front().area, Area::Cell(1, 0));
}

TEST_F(XlsxFiles, HandmadeFileKeepsCachedValuesStringsAndFormats) {
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("handmade.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  Workbook& book = *r.book;
  ASSERT_EQ(book.SheetCount(), 2u);
  EXPECT_EQ(book.sheet(1).type(), SheetType::Chart);
  Sheet& s = book.sheet(0);
  EXPECT_EQ(app.calculation(), CalculationMode::Manual);
  ASSERT_TRUE(xlsx::FileCalcProperties(book));
  EXPECT_TRUE(xlsx::FileCalcProperties(book)->iterate);
  EXPECT_EQ(xlsx::FileCalcProperties(book)->iterateCount, 50);

  EXPECT_EQ(s.GetValue(0, 0), Value::Str(L"inline text"));
  EXPECT_EQ(s.GetValue(1, 0), Value::Str(L"line\rbreak"));          // _x000D_ decoded
  EXPECT_EQ(s.GetValue(3, 1), Value::Str(L"rich text"));            // runs joined
  EXPECT_EQ(s.GetValue(3, 0), Value::Bool(true));
  EXPECT_EQ(s.GetValue(4, 0), Value::Err(ErrorCode::Div0));
  EXPECT_EQ(s.NumberFormat(2, 0), L"0.000");
  EXPECT_EQ(s.NumberFormat(4, 1), L"0.00%");
  EXPECT_EQ(s.NumberFormat(5, 2), L"0.000");                        // a styled blank cell
  // Manual calculation: the cached values stand.
  EXPECT_EQ(s.GetFormula(0, 1), L"=IFNA(A3,0)");                    // the _xlfn. prefix removed
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(2.5));
  EXPECT_EQ(s.GetValue(2, 1), Value::Str(L"abc"));
  EXPECT_EQ(s.GetValue(1, 1), Value::Num(7));

  // The formula no engine reads: kept with its text, reported, #NAME? once recalculated.
  std::wstring text;
  EXPECT_TRUE(xlsx::IsUnparsedFormula(s, 1, 1, &text));
  EXPECT_EQ(text, L"=SUM(A3:A3");
  ASSERT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(r.issues[1].sheet, L"Data");
  EXPECT_EQ(r.issues[1].cell, (CellPos{1, 1}));
  std::wstring described = r.issues[1].Describe();
  EXPECT_NE(described.find(L"handmade.xlsx"), std::wstring::npos) << N(described);
  EXPECT_NE(described.find(L"Data!B2"), std::wstring::npos) << N(described);
  EXPECT_NE(r.issues[0].Describe().find(L"Broken"), std::wstring::npos);
  app.CalculateFull();
  EXPECT_EQ(s.GetValue(1, 1), Value::Err(ErrorCode::Name));
  EXPECT_TRUE(book.FindName(L"solver_opt", &s)->hidden());
}

TEST_F(XlsxFiles, SaveKeepsUnknownPartsElementsAndTheUnreadableFormula) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("handmade.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  Sheet& s = r.book->sheet(0);
  // The first workbook opened sets the application's iteration settings (the change's default).
  EXPECT_TRUE(Iteration(app).on);
  EXPECT_EQ(Iteration(app).maxIterations, 50);
  EXPECT_EQ(Iteration(app).maxChange, 0.001);
  s.SetValue(6, 0, Value::Num(8));                                   // an edit, to save something new
  s.SetNumberFormat(Area::Cell(6, 0), L"0.0");
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));

  auto before = Inspect(Fixtures() / "handmade.xlsx");
  auto after = Inspect(out);
  for (const char* part : {"xl/unknown/blob.bin", "xl/chartsheets/sheet1.xml", "xl/chartsheets/_rels/sheet1.xml.rels",
                           "xl/drawings/drawing1.xml"}) {
    auto a = Select(before, {"part", part}), b = Select(after, {"part", part});
    ASSERT_EQ(b.size(), 1u) << part;
    EXPECT_EQ(a, b) << part;                                          // same bytes
  }
  EXPECT_TRUE(Select(after, {"part", "xl/calcChain.xml"}).empty());
  std::string types = PartText(out, "[Content_Types].xml");
  EXPECT_NE(types.find("application/x-test-blob"), std::string::npos);
  std::string rels = PartText(out, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(rels.find("http://example.com/relationships/blob"), std::string::npos);
  std::string sheet = PartText(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"1\" width=\"30\" customWidth=\"1\"/></cols>"), std::string::npos);
  EXPECT_NE(sheet.find("<mergeCell ref=\"D1:E1\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("ht=\"30\" customHeight=\"1\""), std::string::npos);
  std::string wb = PartText(out, "xl/workbook.xml");
  EXPECT_NE(wb.find("iterate=\"1\""), std::string::npos);
  EXPECT_NE(wb.find("iterateCount=\"50\""), std::string::npos);
  EXPECT_EQ(wb.find("iterateDelta"), std::string::npos);
  EXPECT_NE(wb.find("calcMode=\"manual\""), std::string::npos);
  EXPECT_NE(wb.find("<definedName name=\"Broken\">Data!$A$1+</definedName>"), std::string::npos) << wb;

  EXPECT_EQ(Select(after, {"formula", "Data", "B2", "=SUM(A3:A3"}).size(), 1u);
  EXPECT_EQ(Select(after, {"value", "Data", "B2", "n", "7.0"}).size(), 1u);
  EXPECT_EQ(Select(after, {"formula", "Data", "B1", "=_xlfn.IFNA(A3,0)"}).size(), 1u);
  EXPECT_EQ(Select(after, {"format", "Data", "A3", "0.000"}).size(), 1u);
  EXPECT_EQ(Select(after, {"format", "Data", "A7", "0.0"}).size(), 1u);
  EXPECT_EQ(Select(after, {"value", "Data", "A7", "n", "8.0"}).size(), 1u);
  // The bold font of A3's style record is kept with it.
  std::string styles = PartText(out, "xl/styles.xml");
  EXPECT_NE(styles.find("fontId=\"1\""), std::string::npos);
  EXPECT_EQ(Select(after, {"sheet"}), Select(before, {"sheet"}));
}

TEST_F(XlsxFiles, BadFilesAreRefusedNamingFileAndPartAndLeaveNothingBehind) {
  struct Case {
    const char* file;
    const wchar_t* mentions;
  };
  const Case cases[] = {
      {"not_a_zip.xlsx", L"not a zip archive"},
      {"no_content_types.xlsx", L"[Content_Types].xml is missing"},
      {"missing_sheet.xlsx", L"xl/worksheets/sheet1.xml is missing"},
      {"malformed_sheet.xlsx", L"xl/worksheets/sheet1.xml malformed XML"},
      {"does_not_exist.xlsx", L"cannot open the file"},
  };
  Application app;
  Workbook& open = app.AddWorkbook(L"Open", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture(c.file));
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(W(c.file)), std::wstring::npos) << N(r.error);
    EXPECT_NE(r.error.find(c.mentions), std::wstring::npos) << N(r.error);
    EXPECT_EQ(app.WorkbookCount(), 1u);
    EXPECT_EQ(app.activeWorkbook(), &open);
  }
  // A workbook of the same name is open already.
  ASSERT_TRUE(xlsx::LoadWorkbook(app, Fixture("handmade.xlsx")));
  xlsx::LoadResult again = xlsx::LoadWorkbook(app, Fixture("handmade.xlsx"));
  EXPECT_FALSE(again);
  EXPECT_NE(again.error.find(L"already open"), std::wstring::npos);
}

// Tables and links to other workbooks: formulas naming table parts and another workbook's cells
// and names compute what their writer stored, follow edits, and are saved as they were read,
// with the table and link parts, so that openpyxl and the stand-in read the saved file alike.
TEST_F(XlsxFiles, TablesAndExternalLinksComputeAndSurviveASave) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("tables_links.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_TRUE(r.issues.empty()) << N(r.issues.front().Describe());
  Workbook& book = *r.book;
  const Table* sales = book.FindTable(L"sales");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->area, (Area{0, 0, 4, 2}));
  EXPECT_EQ(sales->totalsRows, 1);
  ASSERT_EQ(book.ExternalBooks().size(), 1u);
  EXPECT_EQ(book.ExternalBooks()[0].target, L"Prices.xlsx");

  Sheet& s = book.sheet(0);
  struct Cell {
    const char* at;
    Value value;
  };
  auto check = [&](std::initializer_list<Cell> cells) {
    for (const Cell& c : cells) {
      auto refs = app.ResolveReference(W(c.at), &s);
      ASSERT_TRUE(refs) << c.at;
      Value v = s.GetValue(refs->front().area.row1, refs->front().area.col1);
      EXPECT_EQ(ValueToText(v), ValueToText(c.value)) << c.at;
      EXPECT_EQ(v.type(), c.value.type()) << c.at;
    }
  };
  app.CalculateFull();
  check({{"D3", Value::Num(4)}, {"B5", Value::Num(7)}, {"C5", Value::Num(70)}, {"A7", Value::Num(77)},
         {"B7", Value::Num(70)}, {"C7", Value::Num(15)}, {"D7", Value::Num(20)}, {"A8", Value::Num(2)},
         {"B8", Value::Str(L"Top")}, {"C8", Value::Num(4)}, {"D8", Value::Num(2)}, {"E8", Value::Num(3)}});
  EXPECT_EQ(book.FindName(L"Linked")->Evaluate().number(), 2);
  EXPECT_EQ(app.Evaluate(L"=COUNT(Sales[[#Headers],[#Data],[Jan]])", &s).value.number(), 3);
  EXPECT_EQ(app.Evaluate(L"=[1]Rates!C9", &s).value.IsBlank(), true);
  EXPECT_EQ(ValueToText(app.Evaluate(L"=[2]Rates!A1", &s).value), L"#REF!");
  EXPECT_EQ(ValueToText(app.Evaluate(L"=[1]Nowhere!A1", &s).value), L"#REF!");
  EXPECT_EQ(ValueToText(app.Evaluate(L"=[1]!Missing", &s).value), L"#REF!");

  ASSERT_TRUE(s.SetValue(2, 1, Value::Num(12)));  // South's Jan: 2 -> 12
  check({{"D3", Value::Num(24)}, {"B5", Value::Num(17)}, {"A7", Value::Num(87)}});

  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(book, out.wstring()));
  auto before = Inspect(Fixtures() / "tables_links.xlsx");
  auto after = Inspect(out);
  // The same texts, but that a quoted qualifier that needs no quotes is written without them.
  auto formulas = Select(before, {"formula"});
  for (Fact& f : formulas)
    if (f[3] == "='[1]Rates'!A2") f[3] = "=[1]Rates!A2";
  EXPECT_EQ(Select(after, {"formula"}), formulas);
  EXPECT_EQ(Select(after, {"name"}), Select(before, {"name"}));
  for (const char* part : {"xl/tables/table1.xml", "xl/externalLinks/externalLink1.xml",
                           "xl/externalLinks/_rels/externalLink1.xml.rels"})
    EXPECT_EQ(Select(after, {"part", part}), Select(before, {"part", part})) << part;
  EXPECT_EQ(Select(after, {"value", "Data", "A7", "n", "87.0"}).size(), 1u);
  EXPECT_NE(PartText(out, "xl/workbook.xml").find("<externalReference r:id="), std::string::npos);
  EXPECT_NE(PartText(out, "xl/worksheets/sheet1.xml").find("<tablePart r:id="), std::string::npos);
  // The what-if table keeps its values and its definition.
  EXPECT_NE(PartText(out, "xl/worksheets/sheet1.xml")
                .find("<c r=\"G2\"><f t=\"dataTable\" ref=\"G2:G3\" dt2D=\"0\" dtr=\"0\" r1=\"B2\"/><v>11</v></c>"),
            std::string::npos);
  EXPECT_EQ(Select(after, {"value", "Data", "G3", "n", "12.0"}).size(), 1u);

  Application again;
  xlsx::LoadResult r2 = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(r2) << N(r2.error);
  EXPECT_TRUE(r2.issues.empty());
  again.CalculateFull();
  Sheet& s2 = r2.book->sheet(0);
  EXPECT_EQ(s2.GetValue(6, 0).number(), 87);   // A7
  EXPECT_EQ(s2.GetValue(7, 3).number(), 2);    // D8
  EXPECT_EQ(s2.GetFormula(1, 3), L"=Sales[[#This Row],[Jan]]*2");
}

// Hidden rows and columns: read, used by SUBTOTAL and AGGREGATE (an autofilter's rows left out by
// every SUBTOTAL, rows hidden by hand by 101-111 and AGGREGATE's odd options), changed and saved.
TEST_F(XlsxFiles, HiddenRowsAndColumnsAreReadUsedBySubtotalsAndSaved) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("hidden_rows.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  Workbook& book = *r.book;
  Sheet& s = book.sheet(0);
  EXPECT_TRUE(s.RowHidden(2) && s.RowFiltered(2));     // row 3, under the autofilter
  EXPECT_TRUE(s.RowHidden(9) && !s.RowFiltered(9));    // row 10, by hand
  EXPECT_FALSE(s.RowHidden(1) || s.RowHidden(10));
  EXPECT_TRUE(s.ColumnHidden(3));
  EXPECT_FALSE(s.ColumnHidden(2) || s.ColumnHidden(4));

  // Column F holds what the spreadsheet computes for each formula.
  app.CalculateFull();
  const wchar_t* expected[] = {L"255", L"253", L"125", L"253", L"1", L"3", L"#N/A",
                               L"125", L"255", L"125", L"7", L"64", L"1", L"3"};
  for (int32_t row = 0; row < 14; ++row)
    EXPECT_EQ(ValueToText(s.GetValue(row, 5)), expected[row]) << "F" << row + 1 << " " << N(s.GetFormula(row, 5));

  // Showing row 10 and hiding row 5 by hand.
  s.SetRowHidden(9, false);
  s.SetRowHidden(4, true);
  app.CalculateFull();
  EXPECT_EQ(s.GetValue(2, 5).number(), 255 - 2 - 8);  // SUBTOTAL(109,B2:B10)
  EXPECT_EQ(s.GetValue(1, 5).number(), 253);          // SUBTOTAL(9,B2:B10): filtered rows only
  EXPECT_EQ(s.GetValue(7, 5).number(), 255 - 2 - 8);  // AGGREGATE(9,5,B2:B10)

  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(book, out.wstring()));
  const std::string xml = PartText(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<row r=\"3\" hidden=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<row r=\"5\" hidden=\"1\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<row r=\"10\" hidden"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<autoFilter ref=\"A1:C7\">"), std::string::npos) << xml;
  // openpyxl reads the rows and the column as hidden.
  auto facts = Inspect(out);
  EXPECT_EQ(Select(facts, {"value", "Data", "F3", "n", "245.0"}).size(), 1u);
  EXPECT_EQ(Select(facts, {"hidden"}), (std::vector<Fact>{{"hidden", "Data", "row", "3"},
                                                          {"hidden", "Data", "row", "5"},
                                                          {"hidden", "Data", "column", "D"}}));

  Application again;
  xlsx::LoadResult r2 = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(r2) << N(r2.error);
  Sheet& s2 = r2.book->sheet(0);
  EXPECT_TRUE(s2.RowFiltered(2) && s2.RowFiltered(4) && !s2.RowHidden(9) && s2.ColumnHidden(3));
  again.CalculateFull();
  EXPECT_EQ(s2.GetValue(2, 5).number(), 245);
}

// Transition formula evaluation is read from the sheet's properties, computes as the file's values
// show, and is written as the sheet has it when saved, the other properties kept.
TEST_F(XlsxFiles, TransitionEvaluationIsReadComputedAndSaved) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("transition.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  Sheet& model = r.book->sheet(0);
  Sheet& plain = r.book->sheet(1);
  EXPECT_TRUE(model.transitionEvaluation());
  EXPECT_FALSE(plain.transitionEvaluation());
  app.CalculateFull();
  EXPECT_EQ(ValueToText(model.GetValue(0, 1)), L"1");
  EXPECT_EQ(ValueToText(model.GetValue(0, 2)), L"#VALUE!");
  EXPECT_EQ(ValueToText(plain.GetValue(0, 1)), L"15");
  EXPECT_EQ(ValueToText(plain.GetValue(0, 2)), L"a1");

  model.SetTransitionEvaluation(false);
  plain.SetTransitionEvaluation(true);
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  const std::string first = PartText(out, "xl/worksheets/sheet1.xml");
  const std::string second = PartText(out, "xl/worksheets/sheet2.xml");
  EXPECT_NE(first.find("<sheetPr codeName=\"Model\"><tabColor rgb=\"FF00B050\"/></sheetPr>"), std::string::npos) << first;
  EXPECT_EQ(first.find("transitionEvaluation"), std::string::npos) << first;
  EXPECT_NE(second.find("<sheetPr transitionEvaluation=\"1\"/><dimension"), std::string::npos) << second;
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_FALSE(back.book->sheet(0).transitionEvaluation());
  EXPECT_TRUE(back.book->sheet(1).transitionEvaluation());
  again.CalculateFull();
  EXPECT_EQ(ValueToText(back.book->sheet(0).GetValue(0, 1)), L"15");
  EXPECT_EQ(ValueToText(back.book->sheet(1).GetValue(0, 1)), L"1");
}

// Columns hidden and shown after loading are written as runs of column records, in order, and
// read back alike.
TEST_F(XlsxFiles, HiddenColumnsSplitAndAddColumnRecords) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Fixture("hidden_rows.xlsx"));
  ASSERT_TRUE(r) << N(r.error);
  Sheet& s = r.book->sheet(0);
  s.SetColumnHidden(1, true);   // B: no record yet
  s.SetColumnHidden(3, false);  // D: its record stays, shown
  s.SetColumnHidden(7, true);   // H and I: one new record
  s.SetColumnHidden(8, true);
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  const std::string xml = PartText(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<cols><col min=\"2\" max=\"2\" hidden=\"1\"/><col min=\"4\" max=\"4\" width=\"3\" "
                     "customWidth=\"1\"/><col min=\"8\" max=\"9\" hidden=\"1\"/></cols>"),
            std::string::npos)
      << xml;
  Application again;
  xlsx::LoadResult r2 = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(r2) << N(r2.error);
  Sheet& s2 = r2.book->sheet(0);
  for (int32_t col = 0; col < 10; ++col)
    EXPECT_EQ(s2.ColumnHidden(col), col == 1 || col == 7 || col == 8) << col;
}
