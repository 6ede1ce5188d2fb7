// Reference texts against the stand-in spreadsheet: FormatReference in A1 and R1C1 with "," and
// ";" as the list separator, quoted sheet names, another workbook, texts that name no range, and
// defined names found through GET.DEF in the user's language; GetRange in either style.
#include <gtest/gtest.h>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "support/live_excel.h"

namespace {

using namespace Excel;

// Fixture for the reference texts. SetUp builds the workbooks and attaches the global g_excelApp
// to them, a test picks separator and style through UseSettings, and Format runs one text through
// FormatReference. LiveReferenceNames below extends it with a defined name and the add-in's string
// resources.
class LiveReferenceText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three of these names need quotes. "a,b" and "x;y" contain a list separator themselves, so a
    // list split without regard to quotes would cut them in two.
    for (const wchar_t* name : {L"Sheet2", L"My Sheet", L"a,b", L"x;y"}) excel.Book().AddSheet(name);
    sheet::Workbook& other = excel.App().AddWorkbook(L"Book2");
    ASSERT_TRUE(other.sheet(0).Rename(L"Data"));
    // The expected texts omit the book only for sheets of the active workbook, so the first book
    // must be the active one and Book2 the other.
    excel.App().Activate(excel.Book());
    excel.Activate(L"Sheet1");
    g_excelApp.AttachDispatch(excel.Application(), FALSE);
    // With names off the results are plain addresses. The flag sits in the global g_excelApp and
    // outlasts the test, which is why TearDown sets it back to 1.
    g_excelApp.SetUseNames(0);
  }
  void TearDown() override {
    g_excelApp.SetUseNames(1);
    g_excelApp.AttachDispatch(nullptr, FALSE);
  }
  // A null forSheet leaves the wrapper unattached, and FormatReference then formats for the active
  // sheet.
  CString Format(const wchar_t* text, const wchar_t* forSheet) {
    CExcelWorksheet sheet;
    if (forSheet) sheet = CExcelWorksheet(excel.Sheet(forSheet), FALSE);
    return g_excelApp.FormatReference(text, sheet);
  }
  // The decimal separator moves along with the list separator so that the two never coincide: ';'
  // goes with ',' and ',' with '.'.
  void UseSettings(wchar_t separator, sheet::RefStyle style) {
    excel.SetListSeparator(separator);
    excel.SetDecimalSeparator(separator == L';' ? L',' : L'.');
    excel.App().international.referenceStyle = style;
  }

  // Destroyed only after TearDown has run, so g_excelApp is detached while the spreadsheet still
  // exists.
  testsupport::LiveExcel excel;
};

struct FormatCase {
  wchar_t separator;
  sheet::RefStyle style;
  const wchar_t* text;
  const wchar_t* forSheet;  // null: the active sheet (Sheet1)
  const wchar_t* expected;
};

TEST_F(LiveReferenceText, FormatReferenceEdgeCases) {
  using sheet::RefStyle;
  // The sheet prefix is dropped area by area: "Sheet2!A1,Sheet1!B2" for Sheet1 keeps the first
  // prefix and loses the second. "C4" is the cell $C$4 in A1 style but the whole fourth column in
  // R1C1, while "R1C1" is no A1 address and so means $A$1 even there. "=abc" names no range and
  // comes back without its blanks and equals sign.
  const FormatCase cases[] = {
      {L',', RefStyle::A1, L"Sheet2!A1:B2", L"Sheet1", L"Sheet2!$A$1:$B$2"},
      {L',', RefStyle::A1, L"Sheet2!A1:B2", L"Sheet2", L"$A$1:$B$2"},
      {L',', RefStyle::A1, L"=Sheet2!$A$1:$B$2", L"Sheet2", L"$A$1:$B$2"},
      {L',', RefStyle::A1, L"Sheet2!R1C1:R2C2", L"Sheet1", L"Sheet2!$A$1:$B$2"},
      {L',', RefStyle::A1, L"[Book2]Data!A1", L"Sheet1", L"[Book2]Data!$A$1"},
      {L',', RefStyle::A1, L"'My Sheet'!A1", L"Sheet1", L"'My Sheet'!$A$1"},
      {L',', RefStyle::A1, L"'My Sheet'!A1", L"My Sheet", L"$A$1"},
      {L',', RefStyle::A1, L"'a,b'!A1", L"Sheet1", L"'a,b'!$A$1"},
      {L',', RefStyle::A1, L"  =abc", L"Sheet1", L"abc"},
      {L',', RefStyle::A1, L"B3", nullptr, L"$B$3"},
      // Texts that are references in both styles mean what the user's style says.
      {L',', RefStyle::A1, L"C4", nullptr, L"$C$4"},
      {L',', RefStyle::A1, L"R2", nullptr, L"$R$2"},
      {L',', RefStyle::A1, L"Sheet2!C4:C5", L"Sheet1", L"Sheet2!$C$4:$C$5"},
      {L',', RefStyle::A1, L"R1C1", nullptr, L"$A$1"},
      {L',', RefStyle::R1C1, L"C4", nullptr, L"C4"},
      {L',', RefStyle::R1C1, L"R2", nullptr, L"R2"},
      {L',', RefStyle::A1, L"Sheet2!A1,Sheet1!B2", L"Sheet1", L"Sheet2!$A$1,$B$2"},
      {L',', RefStyle::R1C1, L"Sheet2!A1:B2", L"Sheet2", L"R1C1:R2C2"},
      {L',', RefStyle::R1C1, L"Sheet2!A1:B2", L"Sheet1", L"Sheet2!R1C1:R2C2"},
      {L',', RefStyle::R1C1, L"Sheet2!R3C1", L"Sheet1", L"Sheet2!R3C1"},
      {L',', RefStyle::R1C1, L"Sheet2!R1C1,Sheet2!R2C2:R3C3", L"Sheet2", L"R1C1,R2C2:R3C3"},
      {L';', RefStyle::A1, L"Sheet2!A1;Sheet2!D4:E5", L"Sheet2", L"$A$1;$D$4:$E$5"},
      {L';', RefStyle::A1, L"'x;y'!A1", L"Sheet1", L"'x;y'!$A$1"},
      {L';', RefStyle::A1, L"'a,b'!A1", L"Sheet1", L"'a,b'!$A$1"},
      {L';', RefStyle::A1, L"Sheet2!A1;Sheet1!B2", L"Sheet1", L"Sheet2!$A$1;$B$2"},
      {L';', RefStyle::R1C1, L"Sheet2!R1C1;Sheet2!R2C2:R3C3", L"Sheet2", L"R1C1;R2C2:R3C3"},
      {L';', RefStyle::R1C1, L"'My Sheet'!A1", L"Sheet1", L"'My Sheet'!R1C1"},
  };
  for (const FormatCase& c : cases) {
    // Set anew for each row, because the table mixes separators and styles.
    UseSettings(c.separator, c.style);
    EXPECT_EQ(Format(c.text, c.forSheet), CString(c.expected))
        << "text " << static_cast<const char*>(CW2A(c.text)) << " separator " << static_cast<char>(c.separator) << " style "
        << (c.style == sheet::RefStyle::A1 ? "A1" : "R1C1");
  }
}

// In a workbook whose name needs quotes, the spreadsheet quotes the whole "[book]sheet" prefix;
// with the book dropped (a sheet of the active workbook), the sheet's own name decides.
TEST_F(LiveReferenceText, WithoutItsBookTheSheetNameAloneDecidesTheQuotes) {
  // The space in the book's name forces quotes around the whole prefix, even for a sheet such as
  // Sheet2 that needs none itself.
  excel.Book().set_name(L"Book 1.xlsx");
  // The first four would read as a cell, an R1C1 reference, a logical value and a number if left
  // unquoted, and the apostrophe must be doubled inside quotes. Data.v2 is the counterexample: its
  // dot needs no quotes.
  for (const wchar_t* name : {L"A1", L"R2C3", L"TRUE", L"2024", L"O'Brien", L"Data.v2"}) excel.Book().AddSheet(name);
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Sheet2!A1", L"Sheet2!$A$1"},
      {L"'Sheet2'!A1:B2", L"Sheet2!$A$1:$B$2"},
      {L"'Data.v2'!D4", L"Data.v2!$D$4"},
      {L"'My Sheet'!A1", L"'My Sheet'!$A$1"},
      {L"'a,b'!A1", L"'a,b'!$A$1"},
      {L"'A1'!A1", L"'A1'!$A$1"},
      {L"'R2C3'!A1", L"'R2C3'!$A$1"},
      {L"'TRUE'!A1", L"'TRUE'!$A$1"},
      {L"'2024'!A1", L"'2024'!$A$1"},
      {L"'O''Brien'!A1", L"'O''Brien'!$A$1"},
      {L"Sheet1!B2", L"$B$2"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Format(text, L"Sheet1"), CString(expected)) << static_cast<const char*>(CW2A(text));
}

TEST_F(LiveReferenceText, GetRangeTakesEitherStyleAndRefusesNonsense) {
  // Whatever the input style, the external address is in A1 with the book included: R2C3 is row 2,
  // column 3, hence $C$2. RC has no offsets and so means the active cell, here A1. C4 is read as a
  // cell, not as the fourth column.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"Sheet2!R2C3", L"[Book1]Sheet2!$C$2"},
                                                             {L"Sheet2!d2", L"[Book1]Sheet2!$D$2"},
                                                             {L"Sheet2!$D$2:E3", L"[Book1]Sheet2!$D$2:$E$3"},
                                                             {L"'My Sheet'!RC", L"'[Book1]My Sheet'!$A$1"},
                                                             {L"Sheet2!C4", L"[Book1]Sheet2!$C$4"}};
  for (const auto& [text, expected] : cases) {
    CExcelRange range = g_excelApp.GetRange(text);
    // Each text here names one area; the test of several areas below leaves this unset.
    range.SetSingleArea(true);
    EXPECT_EQ(range.GetExternalAddress(), CString(expected)) << static_cast<const char*>(CW2A(text));
  }
  try {
    g_excelApp.GetRange(L"no such thing");
    // ADD_FAILURE only records, so it is reached just when GetRange returns without throwing.
    ADD_FAILURE() << "a text that names no range is refused";
  } catch (const CComException& e) {
    EXPECT_TRUE(FAILED(e.code));
  }
}

TEST_F(LiveReferenceText, ExternalAddressOfSeveralAreasIsJoinedByTheListSeparator) {
  for (wchar_t separator : {L',', L';'}) {
    // Must come before GetRange, since the text given there is itself split at the current list
    // separator.
    UseSettings(separator, sheet::RefStyle::A1);
    CExcelRange range = g_excelApp.GetRange(separator == L',' ? L"Sheet2!A1:B2,Sheet2!D4" : L"Sheet2!A1:B2;Sheet2!D4");
    // The std::wstring has to come first: a bare literal plus a wchar_t would be pointer
    // arithmetic, not concatenation. Each area repeats its full book and sheet prefix.
    const std::wstring expected = std::wstring(L"[Book1]Sheet2!$A$1:$B$2") + separator + L"[Book1]Sheet2!$D$4";
    EXPECT_EQ(range.GetExternalAddressLocal(), CString(expected.c_str()));
  }
}

// With the flag set, a defined name of exactly that area replaces the address; the GET.DEF that
// finds it is spelled in the user's language with the user's list separator.
class LiveReferenceNames : public LiveReferenceText {
 protected:
  // The base runs first because it attaches the spreadsheet and turns names off; names are turned
  // on again at the end.
  void SetUp() override {
    LiveReferenceText::SetUp();
    module = LoadLibraryW(AMBREL_RESOURCE_MODULE);
    ASSERT_NE(module, nullptr);
    Ambrel::SetAddinModule(module);
    // Empties the dictionary so that words looked up by an earlier test, perhaps in another
    // language, are not reused.
    CExcelDict::ClearForTesting();
    ASSERT_TRUE(excel.Book().DefineName(L"Costs", L"=Sheet2!$A$1:$B$2"));
    g_excelApp.SetUseNames(1);
  }
  // The module is unregistered before it is freed, so that no handle to an unloaded library stays
  // behind.
  void TearDown() override {
    LiveReferenceText::TearDown();
    Ambrel::SetAddinModule(nullptr);
    CExcelDict::ClearForTesting();
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the module may be null
    // here.
    if (module) FreeLibrary(module);
  }
  HMODULE module = nullptr;
};

TEST_F(LiveReferenceNames, NameReplacesTheAddressInEnglish) {
  // The name stands alone, without the Sheet2 prefix that the address would carry for Sheet1.
  EXPECT_EQ(Format(L"Sheet2!A1:B2", L"Sheet1"), CString(L"Costs"));
  EXPECT_EQ(Format(L"Sheet2!D3", L"Sheet2"), CString(L"$D$3")) << "no name for that area";
}

TEST_F(LiveReferenceNames, NameReplacesTheAddressInGermanWithSemicolons) {
  // Switched before the first lookup of the test, while the dictionary is still empty from SetUp.
  excel.SetLanguage(0x0407);
  UseSettings(L';', sheet::RefStyle::A1);
  EXPECT_EQ(Format(L"Sheet2!A1:B2", L"Sheet1"), CString(L"Costs"));
  // Names are matched area by area: A1:B2 is exactly Costs, while D3 has no name and keeps its
  // address, without a prefix because the text is for Sheet2.
  EXPECT_EQ(Format(L"Sheet2!A1:B2;Sheet2!D3", L"Sheet2"), CString(L"Costs;$D$3"));
}

}  // namespace
