// Localised macro function names from the FUNCTRANS resource.
#include <gtest/gtest.h>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_dict.h"
#include "support/fake_excel.h"

namespace {

// Checks how macro function names such as CALL turn into those of Excel's user interface language,
// with a FakeExcel that supplies the language. The fixture loads the resource module and registers
// it before any lookup. It clears the dictionary before and after each test, because the entries
// are shared by all CExcelDict objects. The parser tests further down do without the fixture and
// feed in their own text.
class ExcelDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(AMBREL_RESOURCE_MODULE);
    ASSERT_NE(module_, nullptr);
    Ambrel::SetAddinModule(module_);
    Excel::CExcelDict::ClearForTesting();
    app_.AttachDispatch(excel_.Application(), FALSE);
  }
  void TearDown() override {
    app_.AttachDispatch(nullptr, FALSE);
    // The module is deregistered before it is unloaded, so no handle to a freed library stays
    // behind.
    Ambrel::SetAddinModule(nullptr);
    Excel::CExcelDict::ClearForTesting();
    // TearDown also runs after a failed SetUp, when module_ may still be null.
    if (module_) FreeLibrary(module_);
  }
  CString Translate(LONG language, const wchar_t* name) {
    excel_.SetLanguage(language);
    return Excel::CExcelDict(app_).TranslateName(name);
  }

  HMODULE module_ = nullptr;
  testsupport::FakeExcel excel_;
  Excel::CExcelApplication app_;
};

TEST_F(ExcelDictTest, TranslatesIntoTheUserInterfaceLanguage) {
  struct Case {
    LONG language;
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {1031, L"CALL", L"AUFRUFEN"},      {1031, L"GET.DEF", L"DEF.ZUORDNEN"}, {1033, L"CALL", L"CALL"},
      {1031, L"call", L"AUFRUFEN"},      {1033, L"call", L"CALL"},             {2067, L"CALL", L"ROEPEN"},
      {1049, L"CALL", L"ВЫЗВАТЬ"},      {1055, L"CALL", L"ÇAĞIR"},            {1045, L"GET.DEF", L"O.DEFINICJI"},
      {1036, L"GET.DEF", L"LIRE.DEF"},   {9999, L"CALL", L"CALL"},             {1031, L"Register", L"REGISTER"},
  };
  // Lookup ignores case. The unknown language 9999 yields the upper-cased name, as does Register
  // in 1031.
  for (const Case& c : cases) EXPECT_EQ(Translate(c.language, c.name), CString(c.expected)) << c.language << " " << c.name;
}

TEST_F(ExcelDictTest, AsksForTheLanguageOnEveryLookup) {
  Translate(1031, L"CALL");
  Translate(1031, L"CALL");
  // Two lookups must give two queries; a remembered language would go stale when the user
  // interface changes.
  EXPECT_EQ(excel_.App().CallsOf(0x709).size(), 2u);
}

TEST_F(ExcelDictTest, WithoutTheResourceNamesStayUpperCased) {
  Ambrel::SetAddinModule(GetModuleHandleW(nullptr));
  Excel::CExcelDict::ClearForTesting();
  EXPECT_EQ(Translate(1031, L"call"), CString(L"CALL"));
}

TEST(ExcelDictParser, ReadsSectionsAndSkipsCommentsAndRepeats) {
  Excel::CExcelDict::ClearForTesting();
  // Covers a byte order mark, a mixed-case section name, tabs and comments after a value, a line
  // without an equals sign and a last line without a line break.
  Excel::CExcelDict::LoadFromText(
      L"\xFEFF# header\r\n[call]\r\n  1031=AUFRUFEN\t\t# GERMAN\r\n  1033=CALL\t# ENGLISH\r\nno equals here\r\n"
      L"[Get.Def]\r\n1031=DEF.ZUORDNEN");
  testsupport::FakeExcel excel;
  Excel::CExcelApplication app(excel.Application(), FALSE);
  excel.SetLanguage(1031);
  EXPECT_EQ(Excel::CExcelDict(app).TranslateName(L"CALL"), CString(L"AUFRUFEN"));
  EXPECT_EQ(Excel::CExcelDict(app).TranslateName(L"GET.DEF"), CString(L"DEF.ZUORDNEN"));
  Excel::CExcelDict::ClearForTesting();
}

TEST(ExcelDictParser, TokenSkipperStopsAtLettersDigitsAndBrackets) {
  const std::wstring_view text = L"  # comment\r\n\r\n [X]";
  // Two spaces, nine comment characters, two line breaks and a space take up 0 to 15, so the
  // bracket is at 16. Without a token, the result is the text's length.
  EXPECT_EQ(SkipToTranslationToken(text, 0), 16u);
  EXPECT_EQ(SkipToTranslationToken(L"=ÇAĞIR", 1), 1u);
  EXPECT_EQ(SkipToTranslationToken(L"   ", 0), 3u);
}

TEST(AddinStrings, LoadFromTheStringTable) {
  HMODULE module = LoadLibraryW(AMBREL_RESOURCE_MODULE);
  ASSERT_NE(module, nullptr);
  Ambrel::SetAddinModule(module);
  EXPECT_EQ(LoadAddinString(2001), CString(L"Ambrel V7.0"));
  EXPECT_EQ(LoadAddinString(1300), CString(L"Solver found a solution.  All constraints and optimality conditions are satisfied."));
  // An id that is not in the table gives an empty string.
  EXPECT_TRUE(LoadAddinString(4242).IsEmpty());
  Ambrel::SetAddinModule(nullptr);
  FreeLibrary(module);
}

}  // namespace
