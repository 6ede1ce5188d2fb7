// Macro text: ExecuteExcel4Macro in English and German, GET.DEF, CALL of a module's export by its
// type text (quotes doubled in texts), re-entrant CALL, and malformed texts and missing modules.
#include "capi_client.h"

#include "sheet/locale_data.h"

#include "sheet/xlm.h"

using namespace sheet;
using namespace xlmtest;

namespace {

class MacroText : public HostTest {
 protected:
  static std::wstring Module() {
    const std::string path = SHEET_XLM_TEST_XLL;
    return std::wstring(path.begin(), path.end());
  }
  void UseGerman() {
    app.international.language = kLanguageGerman;
    app.international.listSeparator = L';';
    app.international.decimalSeparator = L',';
    app.international.thousandsSeparator = L'.';
  }
  // CALL("module", "export", "type", arguments) with the user's name of CALL and separator.
  std::wstring CallText(std::wstring_view callName, wchar_t sep, std::wstring_view exportName, std::wstring_view type,
                        std::wstring_view arguments) const {
    return std::wstring(callName) + L"(\"" + Module() + L"\"" + sep + L"\"" + std::wstring(exportName) + L"\"" + sep +
           L" \"" + std::wstring(type) + L"\"" + sep + L" " + std::wstring(arguments) + L")";
  }
};

TEST_F(MacroText, EvaluatesMacroSheetFunctions) {
  EXPECT_EQ(ExecuteExcel4Macro(app, L"GET.DOCUMENT(14)"), Value::Num(1));
  EXPECT_EQ(ExecuteExcel4Macro(app, L"=GET.DOCUMENT(88)"), Value::Str(L"Book1"));
  sheet1->SetValue(1, 1, Value::Num(6));
  EXPECT_EQ(ExecuteExcel4Macro(app, L"GET.CELL(5,!R2C2)*7"), Value::Num(42));
  ASSERT_TRUE(book->DefineName(L"Profit", L"=Sheet1!$B$2:$C$3"));
  EXPECT_EQ(ExecuteExcel4Macro(app, L"GET.DEF(\"R2C2:R3C3\", \"Sheet1\")"), Value::Str(L"Profit"));
  EXPECT_TRUE(ExecuteExcel4Macro(app, L"GET.DEF(\"R9C9\", \"Sheet1\")").IsError());
}

TEST_F(MacroText, ReadsGermanNamesAndSemicolons) {
  ASSERT_TRUE(book->DefineName(L"Profit", L"=Sheet1!$B$2:$C$3"));
  UseGerman();
  EXPECT_EQ(ExecuteExcel4Macro(app, L"DEF.ZUORDNEN(\"Z2S2:Z3S3\"; \"Sheet1\")"), Value::Str(L"Profit"));
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"AUFRUFEN", L';', L"TwiceSum", L"BBB", L"1,5; 2")), Value::Num(7));
  EXPECT_EQ(ExecuteExcel4Macro(app, L"SUMME(1;2;3)"), Value::Num(6));
}

TEST_F(MacroText, GermanKnowsOnlyItsOwnNames) {
  // The spreadsheet reads macro text in its own language only: a caller that forgot to translate
  // sees #NAME?, and nothing runs.
  ASSERT_TRUE(book->DefineName(L"Profit", L"=Sheet1!$B$2:$C$3"));
  UseGerman();
  const std::wstring untranslated[] = {
      CallText(L"CALL", L';', L"TwiceSum", L"BBB", L"1,5; 2"),
      CallText(L"call", L';', L"TwiceSum", L"BBB", L"1,5; 2"),
      L"GET.DEF(\"Z2S2:Z3S3\"; \"Sheet1\")",
      L"1+AUFRUFEN(\"x\";\"y\";\"J\")+SUM(1;2)",
  };
  for (const std::wstring& text : untranslated)
    EXPECT_EQ(ExecuteExcel4Macro(app, text), Value::Err(ErrorCode::Name)) << std::string(text.begin(), text.end());
  // Names German spells as English does stay known; English goes on reading English.
  EXPECT_EQ(ExecuteExcel4Macro(app, L"ABS(-2)+GET.DOCUMENT(14)"), Value::Num(3));
  app.international = International{};
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"CALL", L',', L"TwiceSum", L"BBB", L"1.5, 2")), Value::Num(7));
}

TEST_F(MacroText, CallRunsAnExportByItsTypeText) {
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"CALL", L',', L"TwiceSum", L"BBB", L"1, 2")), Value::Num(6));
  // A quote inside a text argument is doubled in the macro text and arrives single.
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"CALL", L',', L"Length", L"JC", L"\"say \"\"hi\"\"\"")), Value::Num(8));
}

TEST_F(MacroText, CallIsReentrant) {
  // Nested calls CALL of itself through the C API's EVALUATE, three levels deep.
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"CALL", L',', L"Nested", L"BB", L"3")), Value::Num(3));
  // ThroughHost runs macro text through the host program while CALL is running.
  EXPECT_EQ(ExecuteExcel4Macro(app, CallText(L"CALL", L',', L"ThroughHost", L"BB", L"10")), Value::Num(11));
}

TEST_F(MacroText, BadTextsAndModulesGiveErrorValues) {
  const std::wstring bad[] = {
      L"",
      L"CALL(",
      L"GET.DOCUMENT(14",
      L"\"unclosed",
      L"CALL(\"/no/such/module.xll\",\"Solve\",\"JE\",0)",
      CallText(L"CALL", L',', L"NoSuchExport", L"BB", L"1"),
      CallText(L"CALL", L',', L"TwiceSum", L"BZ", L"1"),
      L"NOSUCHFUNCTION(1)",
  };
  for (const std::wstring& text : bad) EXPECT_TRUE(ExecuteExcel4Macro(app, text).IsError()) << std::string(text.begin(), text.end());
  // Macro-sheet functions are not worksheet functions.
  RegisterMacroSheetFunctions(app);
  ASSERT_TRUE(sheet1->SetFormula(0, 0, L"=GET.DOCUMENT(14)"));
  EXPECT_EQ(sheet1->GetValue(0, 0), Value::Err(ErrorCode::Name));
}

}  // namespace
