// Files with tables as table_books.py writes them: tables of 16,384 columns and thousands of small
// tables load with their names, areas and columns, and formulas read them; a defined name that a
// table holds is dropped with a warning, and a save no longer writes it; tens of thousands of
// tables, a part each, are saved and read back whole. Values by hand from the script's layout.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sheet/xlsx.h"
#include "xlsx_test_support.h"

using namespace sheet;
using namespace xlsxtest;

namespace {

std::filesystem::path TableBook(const ScratchDir& dir, const std::vector<std::string>& arguments) {
  std::filesystem::path out = dir / "tables.xlsx";
  std::string command = "/usr/bin/python3 '" + std::string(XLSX_TEST_SCRIPTS) + "/table_books.py' '" + out.string() + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot write the tables file");
  return out;
}

double Number(Application& app, Sheet& sheet, const wchar_t* formula) {
  Operand r = app.Evaluate(formula, &sheet);
  EXPECT_EQ(r.value.type(), Value::Type::Number) << N(formula) << " " << N(ValueToText(r.value));
  return r.value.IsNumber() ? r.value.number() : 0;
}

}  // namespace

TEST(XlsxTables, WideAndManyTablesLoadWithTheirNamesAndColumns) {
  ScratchDir dir;
  std::filesystem::path file = TableBook(dir, {"--wide", "2", "--small", "2000"});
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, file.wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_TRUE(r.issues.empty()) << N(r.issues.front().Describe());
  Workbook& book = *r.book;
  Sheet& data = book.sheet(0);
  EXPECT_EQ(book.Tables().size(), 2002u);

  const Table* wide = book.FindTable(L"WIDE2");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->name, L"Wide2");
  EXPECT_EQ(wide->area, (Area{3, 0, 4, kMaxCols - 1}));
  ASSERT_EQ(wide->columns.size(), size_t(kMaxCols));
  EXPECT_EQ(wide->columns[9999], L"C10000");
  EXPECT_EQ(wide->ColumnIndex(L"c16384"), kMaxCols - 1);
  EXPECT_EQ(wide->ColumnIndex(L"C1"), 0);
  EXPECT_EQ(wide->ColumnIndex(L"C16385"), -1);

  // Small1234 is the 1,234th: column 2 x 33 = 66 (BO), rows 6 + 3 x 12 = 42 and 43 (0-based).
  const Table* small = book.FindTable(L"small1234");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->area, (Area{42, 66, 43, 66}));
  EXPECT_EQ(small->columns, std::vector<std::wstring>{L"V"});
  EXPECT_EQ(book.TableAt(data, {43, 66}), small);
  EXPECT_EQ(book.TableAt(data, {44, 66}), nullptr);
  EXPECT_EQ(book.TableAt(data, {4, 16000}), wide);

  EXPECT_EQ(Number(app, data, L"=SUM(Wide2[C16384],Wide1[c1])"), 21);  // 20 + 1
  EXPECT_EQ(Number(app, data, L"=SUM(Small1234)"), 1234);
  EXPECT_EQ(Number(app, data, L"=Small1[V]+Small2000[[#Data],[V]]"), 2001);
}

TEST(XlsxTables, ANameATableHoldsIsDroppedWithAWarningAndNotSaved) {
  ScratchDir dir;
  std::filesystem::path file = TableBook(dir, {"--small", "3", "--name", "SMALL2=Data!$H$1", "--name", "Kept=Data!$H$2"});
  std::filesystem::path saved = dir / "saved.xlsx";
  {
    Application app;
    xlsx::LoadResult r = xlsx::LoadWorkbook(app, file.wstring());
    ASSERT_TRUE(r) << N(r.error);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].Describe(), L"tables.xlsx: the name \"SMALL2\" is dropped: a table has that name");
    Workbook& book = *r.book;
    EXPECT_EQ(book.FindName(L"Small2"), nullptr);
    ASSERT_NE(book.FindName(L"Kept"), nullptr);
    ASSERT_NE(book.FindTable(L"Small2"), nullptr);
    EXPECT_EQ(Number(app, book.sheet(0), L"=SUM(small2)"), 2);
    ASSERT_TRUE(xlsx::SaveWorkbook(book, saved.wstring()));
  }
  EXPECT_EQ(PartText(saved, "xl/workbook.xml").find("SMALL2"), std::string::npos);
  Application app;
  xlsx::LoadResult again = xlsx::LoadWorkbook(app, saved.wstring());
  ASSERT_TRUE(again) << N(again.error);
  EXPECT_TRUE(again.issues.empty());
  EXPECT_NE(again.book->FindName(L"Kept"), nullptr);
  EXPECT_NE(again.book->FindTable(L"Small2"), nullptr);
}

// Each table is a part with a content type of its own: a save lists every one, and the file read
// back has every table with its name, area and columns and every data cell its value. The k-th
// (from 0) of Block1 ... BlockN lies on the rows 3(k div 100) + 1 and + 2 in the columns 4(k mod 100)
// + 1 to + 3, its data cells holding k+1, 2(k+1) and 3(k+1).
TEST(XlsxTables, TensOfThousandsOfTablesAreSavedAndReadBack) {
  for (const int n : {10000, 40000}) {
    ScratchDir dir;
    std::filesystem::path file = TableBook(dir, {"--blocks", std::to_string(n)});
    std::filesystem::path saved = dir / "saved.xlsx";
    {
      Application app;
      xlsx::LoadResult r = xlsx::LoadWorkbook(app, file.wstring());
      ASSERT_TRUE(r) << N(r.error);
      ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, saved.wstring()));
    }
    const std::string types = PartText(saved, "[Content_Types].xml");
    size_t listed = 0;
    for (size_t at = types.find("table+xml"); at != std::string::npos; at = types.find("table+xml", at + 1)) ++listed;
    EXPECT_EQ(listed, size_t(n));

    Application app;
    xlsx::LoadResult again = xlsx::LoadWorkbook(app, saved.wstring());
    ASSERT_TRUE(again) << N(again.error);
    EXPECT_TRUE(again.issues.empty());
    const Workbook& book = *again.book;
    const Sheet& data = book.sheet(0);
    ASSERT_EQ(book.Tables().size(), size_t(n));
    const std::vector<std::wstring> columns{L"P", L"Q", L"R"};
    int wrong = 0;
    for (int k = 0; k < n && wrong < 5; ++k) {
      const Table* t = book.FindTable(L"Block" + std::to_wstring(k + 1));
      const Area area{3 * (k / 100), 4 * (k % 100), 3 * (k / 100) + 1, 4 * (k % 100) + 2};
      bool right = t && t->area == area && t->columns == columns;
      for (int j = 0; j < 3 && right; ++j)
        right = data.GetValue(area.row2, area.col1 + j) == Value::Num((j + 1) * (k + 1));
      if (!right) ADD_FAILURE() << n << " tables: Block" << k + 1 << " is not as written (" << ++wrong << ")";
    }
  }
}
