// Round trips: a workbook built in code is saved, loaded back into another application and
// compared cell by cell and name by name; the saved file is read by openpyxl as a second reader.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/xlsx.h"
#include "xlsx_test_support.h"

using namespace sheet;
using namespace xlsxtest;

namespace {

// A workbook with every kind of content the file keeps.
Workbook& BuildSample(Application& app) {
  // Rows and columns here count from 0, so (0, 2) is C1 and (199, 30) is AE200. The returned
  // reference points into a workbook held by `app`, so the application has to outlive it.
  Workbook& book = app.AddWorkbook(L"Sample", 1);
  Sheet& s = book.sheet(0);
  s.Rename(L"Model data");
  struct Constant {
    int32_t row, col;
    Value value;
  };
  // The texts are chosen for what XML or a reader could change: outer spaces, line breaks and
  // tabs, and `_x000D_`, which a reader of this format takes for a carriage return unless the
  // writer escapes it. A12 begins with `=` and has to stay a text because it goes in through
  // SetValue.
  const Constant constants[] = {
      {0, 0, Value::Num(0.1)},
      {1, 0, Value::Num(-1234567.891)},
      {2, 0, Value::Num(1e-300)},
      {3, 0, Value::Num(6.02214076e23)},
      {4, 0, Value::Str(L"Ünïcødé € text")},
      {5, 0, Value::Str(L"  leading and trailing  ")},
      {6, 0, Value::Str(L"two\nlines\tand a tab")},
      {7, 0, Value::Str(L"looks like _x000D_ an escape")},
      {8, 0, Value::Bool(true)},
      {9, 0, Value::Bool(false)},
      {10, 0, Value::Err(ErrorCode::NA)},
      {11, 0, Value::Str(L"=not a formula")},
      {0, 1, Value::Num(3)},
      {1, 1, Value::Num(4)},
      {2, 1, Value::Num(5)},
      {199, 30, Value::Num(42)},  // far from the others
  };
  for (const auto& c : constants) EXPECT_TRUE(s.SetValue(c.row, c.col, c.value)) << c.row << "," << c.col;
  // The results follow from the constants above: C1 is 3+4+5 = 12, C2 is "yes" because A9 holds
  // true, C3 is a division error and C4 is false because 3 > 4 fails. The tests below rely on
  // these numbers.
  EXPECT_TRUE(s.SetFormula(0, 2, L"=SUM(B1:B3)"));
  EXPECT_TRUE(s.SetFormula(1, 2, L"=IF(A9,\"yes\",\"no\")"));
  EXPECT_TRUE(s.SetFormula(2, 2, L"=1/0"));
  EXPECT_TRUE(s.SetFormula(3, 2, L"=B1>B2"));
  // `Rate` and 'Second sheet' do not exist until further down, so these two calls also require
  // SetFormula to accept a reference that has no target yet. Once both exist, C5 is 0.25*12 = 3
  // and C6 is 10+1 = 11.
  EXPECT_TRUE(s.SetFormula(4, 2, L"=Rate*C1"));
  EXPECT_TRUE(s.SetFormula(5, 2, L"='Second sheet'!A1+1"));
  // The area is first row, first column, last row, last column: D1:D3, holding 6, 8 and 10 from
  // one shared formula.
  EXPECT_TRUE(s.SetArrayFormula({0, 3, 2, 3}, L"=B1:B3*2"));
  s.SetNumberFormat(Area::Cell(0, 2), L"0.00");
  s.SetNumberFormat(Area::Cell(1, 1), L"#,##0.000;[Red]-#,##0.000");
  s.SetNumberFormat(Area::Cell(5, 5), L"0%");  // a formatted blank cell
  s.SetComment(0, 1, L"the first\nnumber");
  Sheet& second = book.AddSheet(L"Second sheet");
  second.SetValue(0, 0, Value::Num(10));
  second.visible = false;
  book.AddSheet(L"Chart1", SheetType::Chart);
  EXPECT_TRUE(book.DefineName(L"Rate", L"=0.25"));
  EXPECT_TRUE(book.DefineName(L"Label", L"text constant"));
  EXPECT_TRUE(book.DefineName(L"Grid", L"={1,2;3,4}"));
  // `solver_opt` is defined twice, once per sheet, so a file that loses the scope of a name would
  // merge the two or drop one. The last argument makes the name hidden.
  EXPECT_TRUE(book.DefineName(L"solver_opt", L"='Model data'!$C$1", &s, true));
  EXPECT_TRUE(book.DefineName(L"solver_adj", L"='Model data'!$B$1:$B$3", &s, true));
  EXPECT_TRUE(book.DefineName(L"solver_typ", L"=2", &s, true));
  EXPECT_TRUE(book.DefineName(L"solver_opt", L"='Second sheet'!$A$1", &second, true));
  book.Activate(s);
  return book;
}

// The ASSERT leaves only this helper, so the caller goes on to its next sheet after a failure
// here. Cells are walked over the range of `a`; content that `b` holds outside it shows up as the
// difference between the two areas.
void ExpectSameCells(const Sheet& a, const Sheet& b) {
  std::optional<Area> ua = a.UsedRange(), ub = b.UsedRange();
  ASSERT_EQ(ua.has_value(), ub.has_value());
  // Two sheets without a used range count as equal, and there is no area to walk.
  if (!ua) return;
  // This is an EXPECT so that the cell loop still runs and names the cells that differ.
  EXPECT_EQ(*ua, *ub) << N(a.name());
  for (int32_t r = ua->row1; r <= ua->row2; ++r)
    for (int32_t c = ua->col1; c <= ua->col2; ++c) {
      SCOPED_TRACE(N(a.name()) + " row " + std::to_string(r) + " col " + std::to_string(c));
      Value va = a.GetValue(r, c), vb = b.GetValue(r, c);
      EXPECT_TRUE(va == vb) << N(ValueToText(va)) << " vs " << N(ValueToText(vb));
      EXPECT_EQ(N(a.GetFormula(r, c)), N(b.GetFormula(r, c)));
      EXPECT_EQ(N(a.NumberFormat(r, c)), N(b.NumberFormat(r, c)));
      EXPECT_EQ(N(a.Comment(r, c)), N(b.Comment(r, c)));
      // Values and formula texts could agree even if an array formula came back as separate
      // single-cell formulas; comparing the areas tells the two apart.
      EXPECT_EQ(a.ArrayArea(r, c), b.ArrayArea(r, c));
    }
}

}  // namespace

TEST(XlsxRoundTrip, WorkbookBuiltInCodeComesBackCellByCellAndNameByName) {
  ScratchDir dir;
  Application app;
  Workbook& book = BuildSample(app);
  // The mode belongs to the application, not the workbook. It is set before the save because the
  // second application, where the test never sets it, is expected to report Manual after the load.
  app.SetCalculation(CalculationMode::Manual);
  ASSERT_TRUE(xlsx::SaveWorkbook(book, (dir / "sample.xlsx").wstring()));
  // Saving renames the open workbook after its file; it was created as "Sample".
  EXPECT_EQ(book.name(), L"sample.xlsx");

  Application other;
  xlsx::LoadResult r = xlsx::LoadWorkbook(other, (dir / "sample.xlsx").wstring());
  ASSERT_TRUE(r) << N(r.error);
  // A load can succeed and still report issues, so success alone is not enough for this sample.
  EXPECT_TRUE(r.issues.empty());
  Workbook& back = *r.book;
  EXPECT_EQ(other.calculation(), CalculationMode::Manual);
  ASSERT_EQ(back.SheetCount(), book.SheetCount());
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    EXPECT_EQ(back.sheet(i).name(), book.sheet(i).name());
    EXPECT_EQ(back.sheet(i).type(), book.sheet(i).type());
    EXPECT_EQ(back.sheet(i).visible, book.sheet(i).visible);
    ExpectSameCells(book.sheet(i), back.sheet(i));
  }
  EXPECT_EQ(back.activeSheet()->name(), L"Model data");
  auto names = book.Names();
  // Equal counts, together with finding each name in the loop, rule out extra names in the loaded
  // workbook.
  ASSERT_EQ(back.Names().size(), names.size());
  for (DefinedName* n : names) {
    // A scope is a sheet of the original workbook, so its counterpart has to be looked up by sheet
    // name in `back`. A null scope asks for the workbook-wide name.
    Sheet* scope = n->scope() ? back.FindSheet(n->scope()->name()) : nullptr;
    DefinedName* m = back.FindName(n->name(), scope);
    ASSERT_NE(m, nullptr) << N(n->name());
    EXPECT_EQ(N(m->RefersTo()), N(n->RefersTo()));
    EXPECT_EQ(m->hidden(), n->hidden());
  }
  // The loaded formulas compute as the originals did.
  other.CalculateFull();
  // C5 is 0.25*12, C6 is 10+1 and the last cell of the array, D3, is 5*2. They show that names,
  // references to another sheet and array formulas are still live after the load.
  EXPECT_EQ(back.sheet(0).GetValue(4, 2), Value::Num(3));
  EXPECT_EQ(back.sheet(0).GetValue(5, 2), Value::Num(11));
  EXPECT_EQ(back.sheet(0).GetValue(2, 3), Value::Num(10));
}

// Each kind of constant and the edge values of numbers, string indexes and cell names: the sheet
// part spells each cell as worked out by hand, and a load gives every value back.
TEST(XlsxRoundTrip, EdgeValuesAndCellNamesAreWrittenAsSpelledAndReadBack) {
  struct Case {
    int32_t row, col;
    Value value;
    // Null means that only the loaded value is checked, not the spelling.
    const char* xml;  // the cell's element in the sheet part
  };
  // Column letters have no zero digit: 26 single letters and 676 pairs make 702 names, so index 26
  // is AA, 701 is ZZ and 702 is AAA. In the bottom row the first fragment includes the opening
  // `<row>` and the last one the closing `</row>`, which pins those cells to the two ends of the
  // row.
  const Case cases[] = {
      {0, 0, Value::Num(0.1 + 0.2), R"(<c r="A1"><v>0.30000000000000004</v></c>)"},
      {1, 0, Value::Num(5e-324), R"(<c r="A2"><v>5e-324</v></c>)"},
      {2, 0, Value::Num(1.7976931348623157e308), R"(<c r="A3"><v>1.7976931348623157e+308</v></c>)"},
      {3, 0, Value::Num(-1e21), R"(<c r="A4"><v>-1e+21</v></c>)"},
      {4, 0, Value::Num(123456789), R"(<c r="A5"><v>123456789</v></c>)"},
      {5, 0, Value::Num(-2.5), R"(<c r="A6"><v>-2.5</v></c>)"},
      {0, 1, Value::Bool(true), R"(<c r="B1" t="b"><v>1</v></c>)"},
      {1, 1, Value::Bool(false), R"(<c r="B2" t="b"><v>0</v></c>)"},
      {2, 1, Value::Err(ErrorCode::NA), R"(<c r="B3" t="e"><v>#N/A</v></c>)"},
      {3, 1, Value::Err(ErrorCode::Div0), R"(<c r="B4" t="e"><v>#DIV/0!</v></c>)"},
      // Texts in row order take the shared strings 0 to 11; the repeated one keeps its index.
      {0, 2, Value::Str(L"t0"), R"(<c r="C1" t="s"><v>0</v></c>)"},
      {1, 2, Value::Str(L"a & b < c"), R"(<c r="C2" t="s"><v>1</v></c>)"},
      {2, 2, Value::Str(L"t2"), nullptr},
      {3, 2, Value::Str(L"t3"), nullptr},
      {4, 2, Value::Str(L"t4"), nullptr},
      {5, 2, Value::Str(L"t5"), nullptr},
      {6, 2, Value::Str(L"t6"), nullptr},
      {7, 2, Value::Str(L"t7"), nullptr},
      {8, 2, Value::Str(L"t8"), nullptr},
      {9, 2, Value::Str(L"t9"), nullptr},
      {10, 2, Value::Str(L"t10"), nullptr},
      {11, 2, Value::Str(L"t11"), R"(<c r="C12" t="s"><v>11</v></c>)"},
      {12, 2, Value::Str(L"t0"), R"(<c r="C13" t="s"><v>0</v></c>)"},
      {26, 26, Value::Num(1.5), R"(<c r="AA27"><v>1.5</v></c>)"},
      {701, 701, Value::Num(2), R"(<c r="ZZ702"><v>2</v></c>)"},
      {702, 702, Value::Num(3), R"(<c r="AAA703"><v>3</v></c>)"},
      {kMaxRows - 1, 0, Value::Num(4), R"(<row r="1048576"><c r="A1048576"><v>4</v></c>)"},
      {kMaxRows - 1, kMaxCols - 1, Value::Num(42), R"(<c r="XFD1048576"><v>42</v></c></row>)"},
  };
  ScratchDir dir;
  Application app;
  Workbook& book = app.AddWorkbook(L"Edges", 1);
  for (const Case& c : cases) ASSERT_TRUE(book.sheet(0).SetValue(c.row, c.col, c.value)) << c.row << "," << c.col;
  ASSERT_TRUE(xlsx::SaveWorkbook(book, (dir / "edges.xlsx").wstring()));
  const std::string part = PartText(dir / "edges.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_NE(part.find(R"(<dimension ref="A1:XFD1048576"/>)"), std::string::npos);

  Application other;
  xlsx::LoadResult r = xlsx::LoadWorkbook(other, (dir / "edges.xlsx").wstring());
  ASSERT_TRUE(r) << N(r.error);
  const Sheet& back = r.book->sheet(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.col);
    if (c.xml) {
      EXPECT_NE(part.find(c.xml), std::string::npos) << c.xml;
    }
    // The comparison is with the original double, so 0.1 + 0.2 must not come back as 0.3.
    EXPECT_EQ(back.GetValue(c.row, c.col), c.value);
  }
  ASSERT_TRUE(back.UsedRange());
  EXPECT_EQ(*back.UsedRange(), (Area{0, 0, kMaxRows - 1, kMaxCols - 1}));
}

// Comments on cells of every kind (blank, number, text, formula) in blocks of storage far apart,
// at the edges of those blocks and of the grid: the comments part lists them row by row and each
// comes back on its cell.
TEST(XlsxRoundTrip, CommentsAcrossTheGridComeBackRowByRowOnTheirCells) {
  struct Case {
    int32_t row, col;
    const wchar_t* comment;
    const char* ref;
  };
  // The cases are deliberately out of row order, starting with the last cell, so the order in the
  // file cannot simply be the order of insertion.
  const Case cases[] = {
      {kMaxRows - 1, kMaxCols - 1, L"last cell", "XFD1048576"},
      {0, 0, L"first cell", "A1"},
      {31, 31, L"block edge", "AF32"},
      {32, 32, L"next block", "AG33"},
      {32, 5, L"on a number", "F33"},
      {kMaxRows - 1, 0, L"last row", "A1048576"},
      {5, 700, L"on a text", "ZY6"},
      {2, 3, L"on a formula", "D3"},
  };
  ScratchDir dir;
  Application app;
  Workbook& book = app.AddWorkbook(L"Notes", 1);
  Sheet& s = book.sheet(0);
  // This fills A33:AF64, with each value telling its position: F33, at row 32 and column 5, holds
  // 3205.
  for (int32_t r = 32; r < 64; ++r)
    for (int32_t c = 0; c < 32; ++c) ASSERT_TRUE(s.SetValue(r, c, Value::Num(r * 100 + c)));  // a block of numbers
  ASSERT_TRUE(s.SetValue(5, 700, Value::Str(L"text")));
  ASSERT_TRUE(s.SetFormula(2, 3, L"=1+1"));
  for (const Case& c : cases) s.SetComment(c.row, c.col, c.comment);
  ASSERT_TRUE(xlsx::SaveWorkbook(book, (dir / "notes.xlsx").wstring()));

  const std::string part = PartText(dir / "notes.xlsx", "xl/comments1.xml");
  // Columns are ordered by number, not by letters: F33 (column 5) comes before AG33 (column 32),
  // although "AG" sorts before "F" as text.
  const char* inRowOrder[] = {"A1", "D3", "ZY6", "AF32", "F33", "AG33", "A1048576", "XFD1048576"};
  size_t last = 0;
  for (const char* ref : inRowOrder) {
    // The closing quote is part of the search, otherwise "A1" would also match A1048576.
    const size_t at = part.find("ref=\"" + std::string(ref) + "\"");
    // This has to stop the test: `npos` is the largest size_t, so the order check below would pass
    // for a missing reference.
    ASSERT_NE(at, std::string::npos) << ref;
    EXPECT_GT(at, last) << ref;
    last = at;
  }
  Application other;
  xlsx::LoadResult r = xlsx::LoadWorkbook(other, (dir / "notes.xlsx").wstring());
  ASSERT_TRUE(r) << N(r.error);
  for (const Case& c : cases) EXPECT_EQ(N(r.book->sheet(0).Comment(c.row, c.col)), N(c.comment)) << c.ref;
  // G33 has a number but no comment, so a comment that spilled over to the neighbour of F33 would
  // be caught here.
  EXPECT_EQ(r.book->sheet(0).Comment(32, 6), L"");
  EXPECT_EQ(r.book->sheet(0).GetValue(32, 5), Value::Num(3205));
}

TEST(XlsxRoundTrip, SavedFileReadsInOpenpyxl) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  ScratchDir dir;
  Application app;
  Workbook& book = BuildSample(app);
  ASSERT_TRUE(xlsx::SaveWorkbook(book, (dir / "sample.xlsx").wstring()));
  // Each fact is a list of strings, and Select is given the leading fields to look for: {"sheet"}
  // alone brings back all four-field sheet facts.
  auto facts = Inspect(dir / "sample.xlsx");

  EXPECT_EQ(Select(facts, {"sheet"}), (std::vector<Fact>{{"sheet", "Model data", "visible", "work"},
                                                          {"sheet", "Second sheet", "hidden", "work"},
                                                          {"sheet", "Chart1", "visible", "chart"}}));
  // The third field is the index of the sheet the name belongs to, or "-" for the whole workbook,
  // and the fourth is 1 for a hidden name. The formula is without its leading `=`, and the plain
  // text given for `Label` appears as a quoted string.
  const std::vector<Fact> names = {
      {"name", "Rate", "-", "0", "0.25"},
      {"name", "Label", "-", "0", "\"text constant\""},
      {"name", "Grid", "-", "0", "{1,2;3,4}"},
      {"name", "solver_opt", "0", "1", "'Model data'!$C$1"},
      {"name", "solver_adj", "0", "1", "'Model data'!$B$1:$B$3"},
      {"name", "solver_typ", "0", "1", "2"},
      {"name", "solver_opt", "1", "1", "'Second sheet'!$A$1"},
  };
  for (const Fact& n : names) EXPECT_EQ(Select(facts, n).size(), 1u) << n[1] << " " << n[4];
  EXPECT_EQ(Select(facts, {"name"}).size(), names.size());

  // openpyxl does not calculate, so the values expected for formula cells, such as 12.0 in C1,
  // must have been stored by the save. F6 is blank and is found by its format alone.
  const std::vector<Fact> expected = {
      {"formula", "Model data", "C1", "=SUM(B1:B3)"},
      {"formula", "Model data", "C2", "=IF(A9,\"yes\",\"no\")"},
      {"formula", "Model data", "C6", "='Second sheet'!A1+1"},
      {"formula", "Model data", "D1", "=B1:B3*2", "array", "D1:D3"},
      {"value", "Model data", "A1", "n", "0.1"},
      {"value", "Model data", "A2", "n", "-1234567.891"},
      {"value", "Model data", "A4", "n", "6.02214076e+23"},
      {"value", "Model data", "A5", "s", "Ünïcødé € text"},
      {"value", "Model data", "A6", "s", "  leading and trailing  "},
      {"value", "Model data", "A7", "s", "two\\nlines\\tand a tab"},
      {"value", "Model data", "A9", "b", "1"},
      {"value", "Model data", "A11", "e", "#N/A"},
      {"value", "Model data", "A12", "s", "=not a formula"},
      {"value", "Model data", "C1", "n", "12.0"},
      {"value", "Model data", "C2", "s", "yes"},
      {"value", "Model data", "C3", "e", "#DIV/0!"},
      {"value", "Model data", "C4", "b", "0"},
      {"value", "Model data", "D3", "n", "10.0"},
      {"value", "Model data", "AE200", "n", "42.0"},
      {"format", "Model data", "C1", "0.00"},
      {"format", "Model data", "B2", "#,##0.000;[Red]-#,##0.000"},
      {"format", "Model data", "F6", "0%"},
      {"comment", "Model data", "B1", "the first\\nnumber"},
  };
  for (const Fact& f : expected) EXPECT_EQ(Select(facts, f).size(), 1u) << f[0] << " " << f[2] << " " << f[3];
}

TEST(XlsxRoundTrip, SavingReplacesTheOldFileWholeAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  Application app;
  Workbook& book = BuildSample(app);
  std::filesystem::path file = dir / "book.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(book, file.wstring()));
  // A1 was 0.1 in the first save, so reading 99 at the end proves that the second save took
  // effect.
  book.sheet(0).SetValue(0, 0, Value::Num(99));
  ASSERT_TRUE(xlsx::SaveWorkbook(book, file.wstring()));
  size_t entries = 0;
  // Listing the whole folder catches a leftover file under whatever name it has.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "book.xlsx");
  }
  EXPECT_EQ(entries, 1u);
  Application other;
  auto r = xlsx::LoadWorkbook(other, file.wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0), Value::Num(99));

  // A folder that does not exist: refused with the file named, nothing written.
  auto bad = xlsx::SaveWorkbook(book, (dir / "missing" / "book.xlsx").wstring());
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find(L"book.xlsx"), std::wstring::npos) << N(bad.error);
  // The save must not create the folder it was pointed at.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

  // A pipe (or a device such as /dev/null) is refused and left as it was, never renamed over.
  const std::filesystem::path pipe = dir / "pipe.xlsx";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for writing normally waits for a reader, and there is none here, so the save
  // has to check the kind of file before opening it or the test would hang.
  auto refused = xlsx::SaveWorkbook(book, pipe.wstring());
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error.find(L"not a regular file"), std::wstring::npos) << N(refused.error);
  // A save that renamed a finished file over the pipe would leave a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}
