// Files from strangers: zip bombs, names that climb out of the package or repeat another but for
// case, sheet names and rows the spreadsheet refuses, encrypted workbooks; files other readers
// open (an empty shared-string cell, no style part, the Strict form, unknown prefixed functions);
// texts with characters XML cannot hold; and what a save does to the file it replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "sheet/xlsx.h"
#include "xlsx_test_support.h"

using namespace sheet;
using namespace xlsxtest;

namespace {

// A file of hostile_fixtures.py, by kind.
std::filesystem::path Hostile(const ScratchDir& dir, const std::string& kind) {
  std::filesystem::path out = dir / (kind + ".xlsx");
  std::string command = "/usr/bin/python3 '" + std::string(XLSX_TEST_SCRIPTS) + "/hostile_fixtures.py' " + kind + " '" +
                        out.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot write the fixture " + kind);
  return out;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t Mode(const std::filesystem::path& file) {
  struct stat st {};
  stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

// A saved workbook with one number, to have a file to replace.
void SaveNumber(const std::filesystem::path& file, double number) {
  Application app;
  Workbook& book = app.AddWorkbook(L"Book", 1);
  book.sheet(0).SetValue(0, 0, Value::Num(number));
  xlsx::SaveResult r = xlsx::SaveWorkbook(book, file.wstring());
  ASSERT_TRUE(r) << N(r.error);
}

Value FirstCell(const std::filesystem::path& file) {
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, file.wstring());
  if (!r) return Value::Err(ErrorCode::NA);
  return r.book->sheet(0).GetValue(0, 0);
}

}  // namespace

TEST(XlsxHostile, ZipBombIsRefusedFromTheDirectoryBeforeAnythingIsInflated) {
  ScratchDir dir;
  std::filesystem::path bomb = Hostile(dir, "bomb");  // 2.8 MB holding three parts of 900 MB
  long before = PeakKilobytes();
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, bomb.wstring());
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find(L"part xl/media/blob1.bin"), std::wstring::npos) << N(r.error);
  EXPECT_NE(r.error.find(L"zip bomb"), std::wstring::npos) << N(r.error);
  EXPECT_EQ(app.WorkbookCount(), 0u);
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024);  // not one of the 900 MB parts was inflated
}

TEST(XlsxHostile, PartsTheWorkbookDoesNotUseAreNeitherReadNorInflatedButSavedAsTheyWere) {
  ScratchDir dir;
  std::filesystem::path lazy = Hostile(dir, "lazy");  // a 12 MB part nothing reads
  Application app;  // its own tables do not count: only what the load takes
  long before = PeakKilobytes();
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, lazy.wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_LT(PeakKilobytes() - before, 6 * 1024);
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  // Saved again from the saved file: the part travels on unchanged.
  Application again;
  xlsx::LoadResult r2 = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(r2) << N(r2.error);
  std::filesystem::path twice = dir / "twice.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r2.book, twice.wstring()));
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  auto original = Select(Inspect(lazy), {"part", "xl/media/big.bin"});
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(Select(Inspect(out), {"part", "xl/media/big.bin"}), original);
  EXPECT_EQ(Select(Inspect(twice), {"part", "xl/media/big.bin"}), original);
}

// A fixture of hostile_fixtures.py and two texts its refusal must mention.
struct Refusal {
  const char* kind;
  const wchar_t* mentions[2];
};

// Each fixture is refused, mentioning its texts, and leaves no workbook open.
void ExpectRefused(const ScratchDir& dir, std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.kind);
    Application app;
    xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, c.kind).wstring());
    EXPECT_FALSE(r);
    for (const wchar_t* m : c.mentions) EXPECT_NE(r.error.find(m), std::wstring::npos) << N(r.error);
    EXPECT_EQ(app.WorkbookCount(), 0u);
  }
}

TEST(XlsxHostile, PackagesNoSpreadsheetWouldSaveAreRefusedNamingThePart) {
  const Refusal cases[] = {
      {"case_twin", {L"part XL/WORKSHEETS/SHEET1.XML", L"differ at most in case"}},
      {"climbing", {L"part ../../escaped.txt", L"outside the package"}},
      {"sheet_name_0", {L"part xl/workbook.xml", L"\"a/b\""}},
      {"sheet_name_1", {L"part xl/workbook.xml", L"apostrophe"}},
      {"sheet_name_2", {L"part xl/workbook.xml", L"longer than 31"}},
      {"sheet_name_3", {L"part xl/workbook.xml", L"control character"}},
      {"sheet_name_4", {L"part xl/workbook.xml", L"\"[x]\""}},
      {"row_past_end", {L"part xl/worksheets/sheet1.xml", L"beyond the last row"}},
      {"shared_part", {L"part xl/worksheets/sheet1.xml", L"two sheets"}},
      {"encrypted", {L"encrypted", L"password"}},
      {"bad_crc", {L"part xl/worksheets/sheet1.xml", L"checksum"}},
      {"bad_prefix", {L"part xl/worksheets/sheet1.xml", L"\"xmlns:2\" is no valid name"}},
  };
  ScratchDir dir;
  ExpectRefused(dir, cases);
}

TEST(XlsxHostile, Zip64RecordsAreReadAndTheWorkbookSavesAndOpensAgain) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "zip64").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0).number(), 1.0);
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  EXPECT_EQ(FirstCell(out).number(), 1.0);
}

TEST(XlsxHostile, ALocatorSignatureInsideTheLastNameIsNoZip64Locator) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "locator_name").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0).number(), 1.0);
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  EXPECT_EQ(FirstCell(out).number(), 1.0);
}

TEST(XlsxHostile, EmptySharedStringCellsAndAMissingStylePartAreReadAsOtherReadersDo) {
  ScratchDir dir;
  {
    Application app;
    xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "empty_shared").wstring());
    ASSERT_TRUE(r) << N(r.error);
    const Sheet& s = r.book->sheet(0);
    EXPECT_TRUE(s.GetValue(0, 0).IsBlank());
    EXPECT_EQ(s.GetValue(0, 1), Value::Str(L"text"));
    EXPECT_TRUE(s.GetValue(0, 2).IsBlank());
  }
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "no_styles").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0), Value::Num(1));
  r.book->sheet(0).SetNumberFormat(Area::Cell(0, 0), L"0.00");
  std::filesystem::path out = dir / "styled.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(Select(Inspect(out), {"format", "Data", "A1", "0.00"}).size(), 1u);
}

TEST(XlsxHostile, ASecondSharedStringRelationshipIsNotKeptBeforeTheOneASaveWrites) {
  // The load reads the first; a save that kept the second ahead of its own would open no more.
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "twin_strings").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0), Value::Str(L"text"));
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_EQ(back.book->sheet(0).GetValue(0, 0), Value::Str(L"text"));
}

TEST(XlsxHostile, StrictWorkbookIsSavedWithEachNamespaceDeclaredOnce) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "strict").wstring());
  ASSERT_TRUE(r) << N(r.error);
  r.book->sheet(0).SetValue(1, 0, Value::Num(2));
  std::filesystem::path out = dir / "strict_saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_EQ(back.book->sheet(0).GetValue(1, 0), Value::Num(2));
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  std::string wb = PartText(out, "xl/workbook.xml");
  size_t first = wb.find("xmlns:r=");
  ASSERT_NE(first, std::string::npos) << wb;
  EXPECT_EQ(wb.find("xmlns:r=", first + 1), std::string::npos) << wb;
  // openpyxl opens it (Inspect throws when it does not) and sees what it sees in the original.
  EXPECT_EQ(Select(Inspect(out), {"sheet"}), Select(Inspect(dir / "strict.xlsx"), {"sheet"}));
}

TEST(XlsxHostile, PrefixOfAFunctionThisSpreadsheetDoesNotKnowIsKept) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "xlfn").wstring());
  ASSERT_TRUE(r) << N(r.error);
  const Sheet& s = r.book->sheet(0);
  EXPECT_EQ(s.GetFormula(0, 1), L"=IFNA(A1,0)");
  EXPECT_EQ(s.GetFormula(0, 2), L"=_xlfn.NOSUCHFUNCTION(A1)+1");
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_EQ(back.book->sheet(0).GetFormula(0, 2), L"=_xlfn.NOSUCHFUNCTION(A1)+1");
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  auto facts = Inspect(out);
  EXPECT_EQ(Select(facts, {"formula", "Data", "B1", "=_xlfn.IFNA(A1,0)"}).size(), 1u);
  EXPECT_EQ(Select(facts, {"formula", "Data", "C1", "=_xlfn.NOSUCHFUNCTION(A1)+1"}).size(), 1u);
}

// A save splices the cells and the names into the parts' XML at a marker; text of the file that
// spells a marker must not draw them elsewhere.
TEST(XlsxHostile, TextOfTheFileThatSpellsAMarkerDoesNotMisplaceCellsOrNames) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "marker_text").wstring());
  ASSERT_TRUE(r) << N(r.error);
  r.book->sheet(0).SetValue(1, 0, Value::Num(2));
  std::filesystem::path out = dir / "saved.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*r.book, out.wstring()));
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_EQ(back.book->sheet(0).GetValue(0, 0), Value::Num(1));
  EXPECT_EQ(back.book->sheet(0).GetValue(1, 0), Value::Num(2));
  ASSERT_NE(back.book->FindName(L"Rate"), nullptr);
  EXPECT_EQ(back.book->FindName(L"Rate")->RefersTo(), L"=0.5");
}

TEST(XlsxHostile, CharactersXmlCannotHoldAreEscapedAndReadBack) {
  ScratchDir dir;
  const std::wstring bell = std::wstring(L"a") + wchar_t(1) + L"b";
  const std::wstring withNul = std::wstring(L"=\"n") + wchar_t(0) + L"l\"";
  std::filesystem::path out = dir / "control.xlsx";
  {
    Application app;
    Workbook& book = app.AddWorkbook(L"Control", 1);
    Sheet& s = book.sheet(0);
    s.SetValue(0, 0, Value::Str(bell));
    s.SetValue(1, 0, Value::Str(L"literal _x0041_ stays"));
    ASSERT_TRUE(s.SetFormula(2, 0, L"=\"x\"&CHAR(1)"));
    ASSERT_TRUE(s.SetFormula(3, 0, withNul));
    ASSERT_TRUE(book.DefineName(L"Bell", L"=\"q" + std::wstring(1, wchar_t(2)) + L"z\"", nullptr, true));
    s.SetComment(0, 0, L"note" + std::wstring(1, wchar_t(3)));
    app.CalculateFull();
    xlsx::SaveResult r = xlsx::SaveWorkbook(book, out.wstring());
    ASSERT_TRUE(r) << N(r.error);
  }
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, out.wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_TRUE(r.issues.empty());
  const Sheet& s = r.book->sheet(0);
  EXPECT_EQ(s.GetValue(0, 0), Value::Str(bell));
  EXPECT_EQ(s.GetValue(1, 0), Value::Str(L"literal _x0041_ stays"));
  EXPECT_EQ(s.GetFormula(2, 0), L"=\"x\"&CHAR(1)");
  EXPECT_EQ(s.GetValue(2, 0), Value::Str(L"x" + std::wstring(1, wchar_t(1))));
  EXPECT_EQ(s.GetFormula(3, 0), withNul);
  ASSERT_NE(r.book->FindName(L"Bell"), nullptr);
  EXPECT_EQ(r.book->FindName(L"Bell")->RefersTo(), L"=\"q" + std::wstring(1, wchar_t(2)) + L"z\"");
  EXPECT_EQ(s.Comment(0, 0), L"note" + std::wstring(1, wchar_t(3)));
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  auto facts = Inspect(out);  // throws when openpyxl refuses the file
  EXPECT_EQ(Select(facts, {"value", "Sheet1", "A1"}).size(), 1u);
  EXPECT_EQ(Select(facts, {"formula", "Sheet1", "A3"}).size(), 1u);
  EXPECT_EQ(Select(facts, {"formula", "Sheet1", "A4"}).size(), 1u);
  EXPECT_EQ(Select(facts, {"name", "Bell"}).size(), 1u);
}

TEST(XlsxSaveTarget, ReadOnlyFileIsRefusedAndLeftAsItWas) {
  ScratchDir dir;
  std::filesystem::path file = dir / "locked.xlsx";
  SaveNumber(file, 1);
  chmod(file.c_str(), 0444);
  std::string before = Bytes(file);
  Application app;
  Workbook& book = app.AddWorkbook(L"Other", 1);
  xlsx::SaveResult r = xlsx::SaveWorkbook(book, file.wstring());
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find(L"read-only"), std::wstring::npos) << N(r.error);
  EXPECT_EQ(Bytes(file), before);
  EXPECT_EQ(Mode(file), 0444u);
}

TEST(XlsxSaveTarget, ReplacedFileKeepsItsPermissionsAndLinksAreWrittenThrough) {
  ScratchDir dir;
  std::filesystem::path privateFile = dir / "private.xlsx";
  SaveNumber(privateFile, 1);
  chmod(privateFile.c_str(), 0600);
  SaveNumber(privateFile, 2);
  EXPECT_EQ(Mode(privateFile), 0600u);
  EXPECT_EQ(FirstCell(privateFile), Value::Num(2));

  // A symbolic link stays a link; the file it leads to gets the new workbook.
  std::filesystem::create_directory(dir / "real");
  std::filesystem::path real = dir / "real" / "book.xlsx";
  SaveNumber(real, 1);
  chmod(real.c_str(), 0640);
  std::filesystem::path link = dir / "link.xlsx";
  std::filesystem::create_symlink("real/book.xlsx", link);
  SaveNumber(link, 3);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FirstCell(real), Value::Num(3));
  EXPECT_EQ(Mode(real), 0640u);

  // A hard link: the name saved to gets the new workbook, the other keeps the old one, and the
  // save says so.
  std::filesystem::path twin = dir / "twin.xlsx";
  std::filesystem::create_hard_link(privateFile, twin);
  Application app;
  Workbook& book = app.AddWorkbook(L"Book", 1);
  book.sheet(0).SetValue(0, 0, Value::Num(4));
  xlsx::SaveResult r = xlsx::SaveWorkbook(book, privateFile.wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_NE(r.note.find(L"hard link"), std::wstring::npos) << N(r.note);
  EXPECT_EQ(FirstCell(privateFile), Value::Num(4));
  EXPECT_EQ(FirstCell(twin), Value::Num(2));
}

TEST(XlsxSaveTarget, TemporaryFilesOfKilledSavesGoWithTheNextSaveButNotThoseInUse) {
  ScratchDir dir;
  std::filesystem::path file = dir / "out.xlsx";
  const std::filesystem::path stale[] = {dir / ".out.xlsx.tmp4242-0.Ab12Cd", dir / ".out.xlsx.tmpQwErTy"};
  for (const auto& p : stale) std::ofstream(p) << "half a workbook";
  std::filesystem::path inUse = dir / ".out.xlsx.tmpInUse1";
  std::ofstream(inUse) << "being written";
  int held = open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::filesystem::path unrelated = dir / ".other.xlsx.tmp1-0";
  std::ofstream(unrelated) << "not ours to remove";

  SaveNumber(file, 1);
  for (const auto& p : stale) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  EXPECT_TRUE(std::filesystem::exists(inUse));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
  close(held);
  SaveNumber(file, 2);
  EXPECT_FALSE(std::filesystem::exists(inUse));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != unrelated;
  EXPECT_EQ(entries, 1u);  // the workbook alone
}

// The cell data is read by a pull parser of its own: every form of XML markup the tree parser of
// the other parts reads must give the same cells.
TEST(XlsxHostile, MarkupFormsInTheCellDataReadAsTheTreeParserReadsThem) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "markup_forms").wstring());
  ASSERT_TRUE(r) << N(r.error);
  const Sheet& s = r.book->sheet(0);
  struct Case {
    int32_t row, col;
    Value value;
  };
  const Case cases[] = {
      {0, 0, Value::Str(L"a&bAB&foo;")},  // an unknown entity stays as written
      {0, 1, Value::Num(2.5)},            // CDATA
      {0, 2, Value::Str(L"bold plain")},  // rich-text runs; the phonetic run is no text
      {0, 3, Value()},                    // <c/>
      {0, 4, Value::Num(1)},              // the cached value, not the <v> of the extension list
      {0, 5, Value::Str(L"x<yz")},        // a rich shared string
      {1, 0, Value::Str(L"line1\nline2")},
      {1, 1, Value::Bool(true)},
      {0, 25, Value()},                   // Z1 is inside a comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.col);
    EXPECT_EQ(s.GetValue(c.row, c.col), c.value);
  }
  EXPECT_EQ(s.GetFormula(0, 4), L"=1<2");
  EXPECT_FALSE(s.UsedRange() && s.UsedRange()->row2 > 1);  // nothing from the unknown element's row 9
}

// A cell's reference, style and type are found by their local names in any order; a namespace
// declaration named r or t is none of them.
TEST(XlsxHostile, CellAttributesAreFoundInAnyOrderAndNamespaceDeclarationsAreNoneOfThem) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "attribute_forms").wstring());
  ASSERT_TRUE(r) << N(r.error);
  const Sheet& s = r.book->sheet(0);
  const Value row1[] = {
      Value(),                       // A1: nothing
      Value::Str(L"second"),         // after xmlns:r
      Value::Bool(true),             // type and style before the reference
      Value::Num(3),                 // xmlns:t is no type
      Value::Err(ErrorCode::Div0),   // prefixed reference and type
      Value::Str(L"first"),          // the type spelled with a character reference
      Value::Num(7),                 // no reference: the column after the last
      Value::Num(8),                 // rr and tt are neither reference nor type
  };
  for (int32_t col = 0; col < int32_t(std::size(row1)); ++col) {
    SCOPED_TRACE(testing::Message() << "column " << col);
    EXPECT_EQ(s.GetValue(0, col), row1[col]);
  }
  ASSERT_TRUE(s.UsedRange());
  EXPECT_EQ(*s.UsedRange(), (Area{0, 1, 0, 7}));
}

// A cell holds at most 32,767 characters: a longer text in a file is refused, naming where it is;
// one text of megabytes is refused while it is read, without holding it whole.
TEST(XlsxHostile, TextsLongerThanACellHoldsAreRefused) {
  const Refusal cases[] = {
      {"text_shared", {L"part xl/sharedStrings.xml", L"a text of 32768 characters (shared string 0)"}},
      {"text_inline", {L"part xl/worksheets/sheet1.xml", L"a text of 40000 characters in cell C3"}},
      {"text_result", {L"part xl/worksheets/sheet1.xml", L"a text of 40000 characters in cell D4"}},
      {"text_runs", {L"part xl/sharedStrings.xml", L"longer than a cell holds (32767 characters)"}},
      {"text_token", {L"part xl/sharedStrings.xml", L"a piece of text or markup longer than 4 MB"}},
  };
  ScratchDir dir;
  ExpectRefused(dir, cases);
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "text_shared_longest").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0), Value::Str(std::wstring(32767, L'\u00e9')));
}

TEST(XlsxHostile, ASheetPartInUtf16IsRead) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "utf16").wstring());
  ASSERT_TRUE(r) << N(r.error);
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 0), Value::Num(1));
  EXPECT_EQ(r.book->sheet(0).GetValue(0, 1), Value::Str(L"\u00e9t\u00e9"));
}

// The cells of the first sheet are in the workbook when the second sheet's part is found
// malformed: the workbook goes again, and the one that was active stays so.
TEST(XlsxHostile, ASheetRefusedAfterAnotherWasReadLeavesNoWorkbook) {
  ScratchDir dir;
  Application app;
  Workbook& before = app.AddWorkbook(L"Before", 1);
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "late_refusal").wstring());
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find(L"part xl/worksheets/sheet2.xml malformed XML"), std::wstring::npos) << N(r.error);
  EXPECT_EQ(app.WorkbookCount(), 1u);
  EXPECT_EQ(app.activeWorkbook(), &before);
  EXPECT_EQ(app.calculation(), CalculationMode::Automatic);
}

namespace {

// What the long fixture's sheet holds at row r (from 1), columns A to E.
Value LongCell(int32_t r, int32_t col) {
  switch (col) {
    case 0: return Value::Num(r);
    case 1: return Value::Str(L"a&" + std::to_wstring(r) + L"B");
    case 2: return Value::Num(r + 0.5);
    case 3: return Value::Num(2.0 * r);
    default: return Value::Str(L"s" + std::to_wstring(r % 5000) + L"<");
  }
}

// The cells of the long sheet that differ from what the fixture wrote, with the first of them.
size_t LongMismatches(const Sheet& s, std::string& first) {
  size_t wrong = 0;
  for (int32_t r = 1; r <= 20000; ++r)
    for (int32_t c = 0; c < 5; ++c)
      if (!(s.GetValue(r - 1, c) == LongCell(r, c)) && wrong++ == 0)
        first = "row " + std::to_string(r) + " column " + std::to_string(c);
  return wrong;
}

bool ZipChecks(const std::filesystem::path& file) {
  std::string command = "/usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                        "sys.exit(z.testzip() is not None or z.namelist()[0] != \"[Content_Types].xml\")' '" +
                        file.string() + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace

// A sheet part of 5 MB, read as it is inflated a piece at a time: every markup form lands on a
// piece's edge somewhere, and the elements around the cells (300 KB before them) are kept for the
// save, which writes the part as it makes it.
TEST(XlsxHostile, ALongSheetReadInPiecesGivesEveryCellAndSavesWhatSurroundsThem) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "long").wstring());
  ASSERT_TRUE(r) << N(r.error);
  std::string first;
  EXPECT_EQ(LongMismatches(r.book->sheet(0), first), 0u) << "first at " << first;

  std::filesystem::path out = dir / "saved.xlsx";
  xlsx::SaveResult saved = xlsx::SaveWorkbook(*r.book, out.wstring());
  ASSERT_TRUE(saved) << N(saved.error);
  EXPECT_TRUE(ZipChecks(out)) << "the saved archive does not check out with Python's zipfile";
  const std::string xml = PartText(out, "xl/worksheets/sheet1.xml");
  for (const char* kept : {"<x:p n=\"1\">.</x:p>", "<x:p n=\"11999\">", "<x:q>kept</x:q>", "<c r=\"E20000\" t=\"s\">"})
    EXPECT_NE(xml.find(kept), std::string::npos) << kept;

  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  EXPECT_EQ(LongMismatches(back.book->sheet(0), first), 0u) << "first at " << first;
}

// A long part refused far into it, after pieces of it were read and put into the sheet: the
// message is the one of the part read whole (a damaged archive before malformed text), its byte
// offset counted from the part's start.
TEST(XlsxHostile, ALongPartRefusedFarIntoItIsToldAsIfReadWhole) {
  ScratchDir dir;
  const std::string sheet = "part xl/worksheets/sheet1.xml ", strings = "part xl/sharedStrings.xml ";
  const std::string damaged = "cannot be read (damaged archive: the compressed data is damaged)";
  const std::string checksum = "cannot be read (damaged archive: checksum mismatch)";
  struct Case {
    std::string kind, message;
  };
  const Case cases[] = {
      {"long_prefix", sheet + "malformed XML (\"xmlns:2\" is no valid name)"},
      {"long_sheet_crc", sheet + checksum},
      {"long_sheet_truncated", sheet + damaged},
      {"long_sheet_longer", sheet + damaged},
      {"long_sheet_shorter", sheet + damaged},
      {"long_strings_crc", strings + checksum},
      {"long_strings_truncated", strings + damaged},
      {"long_strings_longer", strings + damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Application app;
    Workbook& before = app.AddWorkbook(L"Before", 1);
    xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, c.kind).wstring());
    EXPECT_FALSE(r);
    const std::string error = N(r.error);
    EXPECT_TRUE(error.ends_with(": " + c.message)) << error;
    EXPECT_EQ(app.WorkbookCount(), 1u);
    EXPECT_EQ(app.activeWorkbook(), &before);
  }

  // The unclosed row's offset lies within its own tags, 4 MB into the part.
  Application app;
  const std::filesystem::path mismatch = Hostile(dir, "long_mismatch");
  const long row = std::stol(Bytes(mismatch.string() + ".offset"));
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, mismatch.wstring());
  ASSERT_FALSE(r);
  const std::string error = N(r.error);
  const std::string lead = sheet + "malformed XML (";
  const size_t at = error.find(" at byte ");
  ASSERT_TRUE(error.find(lead) != std::string::npos && at != std::string::npos) << error;
  const long offset = std::stol(error.substr(at + 9));
  EXPECT_GE(offset, row) << error;
  EXPECT_LE(offset, row + 400) << error;
}

// The save writes into its temporary file as it goes; when the file cannot grow (here a limit on
// file sizes), the save fails, the target keeps its old bytes and the temporary file goes.
TEST(XlsxSaveTarget, ASaveThatCannotWriteItsFileLeavesTheTargetAsItWas) {
  ScratchDir dir;
  Application app;
  xlsx::LoadResult r = xlsx::LoadWorkbook(app, Hostile(dir, "long").wstring());
  ASSERT_TRUE(r) << N(r.error);
  const std::filesystem::path target = dir / "target.xlsx";
  SaveNumber(target, 7);
  const std::string before = Bytes(target);

  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 256 << 10;
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  xlsx::SaveResult saved = xlsx::SaveWorkbook(*r.book, target.wstring());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_NE(saved.error.find(L"cannot write the file"), std::wstring::npos) << N(saved.error);
  EXPECT_EQ(Bytes(target), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".target.xlsx.tmp"), std::string::npos) << entry.path();
  EXPECT_EQ(FirstCell(target).number(), 7.0);
}

// A save writes each newer function with the prefix files give it, wherever it stands in the
// formula, and leaves every other formula as the engine prints it.
TEST(XlsxFormulaPrefixes, SavedFormulasPrefixEveryNewerFunctionTheyCall) {
  struct Case {
    const wchar_t* formula;
    const char* saved;  // the <f> element
  };
  const Case cases[] = {
      {L"=SUM(A1:A2)*2", "<f>SUM(A1:A2)*2</f>"},
      {L"=SUMPRODUCT($A$1:$A$2,A1:A2)", "<f>SUMPRODUCT($A$1:$A$2,A1:A2)</f>"},
      {L"=IFNA(A1,0)", "<f>_xlfn.IFNA(A1,0)</f>"},
      {L"=1+STDEV.S(A1:A2)", "<f>1+_xlfn.STDEV.S(A1:A2)</f>"},
      {L"=IF(A1=0,IFNA(A2,0),-1)", "<f>IF(A1=0,_xlfn.IFNA(A2,0),-1)</f>"},
      {L"=CONCAT(\"IFNA(\",A1)", "_xlfn.CONCAT("},
      {L"=IFERROR(#N/A,IFNA(A1,1))", "_xlfn.IFNA(A1,1)"},
  };
  ScratchDir dir;
  Application app;
  Workbook& book = app.AddWorkbook(L"Book", 1);
  Sheet& s = book.sheet(0);
  s.SetValue(0, 0, Value::Num(1));
  s.SetValue(1, 0, Value::Num(2));
  for (size_t k = 0; k < std::size(cases); ++k) s.SetFormula(int32_t(k), 2, cases[k].formula, RefStyle::A1);
  std::filesystem::path out = dir / "prefixes.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(book, out.wstring()));
  const std::string xml = PartText(out, "xl/worksheets/sheet1.xml");
  for (const Case& c : cases) EXPECT_NE(xml.find(c.saved), std::string::npos) << c.saved << "\n" << xml;
  Application again;
  xlsx::LoadResult back = xlsx::LoadWorkbook(again, out.wstring());
  ASSERT_TRUE(back) << N(back.error);
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(back.book->sheet(0).GetFormula(int32_t(k), 2), cases[k].formula);
}
