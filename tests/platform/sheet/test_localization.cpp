// The localisation layer: formula and reference text between English and the local form of the
// International settings, working on tokens (string literals are left alone).
#include <gtest/gtest.h>

#include "sheet/locale_data.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

// Runs formulas through an application set to German, with a decimal comma and a semicolon between
// arguments. One test converts bare text in both directions; the other enters local text into
// cells and names, then reads back the value, the English form and the local form. SetUp changes
// the settings first, since both tests rely on them.
class Localization : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.AddWorkbook();
    s = &wb->sheet(0);
    app.international.language = kLanguageGerman;
    app.international.decimalSeparator = L',';
    app.international.thousandsSeparator = L'.';
    app.international.listSeparator = L';';
  }
  Application app;
  Workbook* wb = nullptr;
  Sheet* s = nullptr;
};

TEST_F(Localization, FormulasBothWays) {
  struct { const wchar_t* english; const wchar_t* local; } cases[] = {
      {L"=SUM(A1:B2,1.5)", L"=SUMME(A1:B2;1,5)"},
      {L"=IF(TRUE,\"SUM(1,2)\",#N/A)", L"=WENN(WAHR;\"SUM(1,2)\";#NV)"},
      {L"=ROUND(A1,2)&\"x\"", L"=RUNDEN(A1;2)&\"x\""},
  };
  for (const auto& c : cases) {
    auto local = app.FormulaToLocal(c.english);
    // Stops the test before the dereference below when the conversion yields nothing.
    ASSERT_TRUE(local) << c.english;
    EXPECT_EQ(*local, c.local) << c.english;
    auto back = app.FormulaFromLocal(c.local);
    ASSERT_TRUE(back) << c.local;
    EXPECT_EQ(*back, c.english) << c.local;
  }
  // The reference letters are translated too: R becomes Z and C becomes S, while the bracketed
  // offsets stay.
  auto rc = app.FormulaToLocal(L"=SUM(R1C1:R[1]C[1])", RefStyle::R1C1, {2, 2});
  ASSERT_TRUE(rc);
  EXPECT_EQ(*rc, L"=SUMME(Z1S1:Z[1]S[1])");
}

TEST_F(Localization, CellsAndNamesInTheLocalForm) {
  // The comma belongs to the number and the semicolon separates, so this adds 1.5 and 2.
  ASSERT_TRUE(s->SetFormulaLocal(0, 0, L"=SUMME(1,5;2)"));
  EXPECT_EQ(s->GetValue(0, 0), Value::Num(3.5));
  EXPECT_EQ(s->GetFormula(0, 0), L"=SUM(1.5,2)");
  EXPECT_EQ(s->GetFormulaLocal(0, 0), L"=SUMME(1,5;2)");
  // Without an equals sign the text is entered as the number 2.5.
  ASSERT_TRUE(s->SetFormulaLocal(1, 0, L"2,5"));
  EXPECT_EQ(s->GetValue(1, 0), Value::Num(2.5));
  ASSERT_TRUE(wb->DefineNameLocal(L"Half", L"=0,5"));
  EXPECT_EQ(wb->FindName(L"Half")->RefersTo(), L"=0.5");
  EXPECT_EQ(wb->FindName(L"Half")->RefersToLocal(), L"=0,5");
  EXPECT_EQ(app.EvaluateLocal(L"=RUNDEN(2,345;2)", s).value, Value::Num(2.35));
}

}  // namespace
