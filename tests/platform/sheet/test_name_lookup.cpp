// Finding defined names: by exact scope, and as a formula on a sheet sees them (its own scope
// first, then the workbook's), case-blind over every letter the spreadsheet folds. A random series
// of edits (define, redefine, delete, rename and delete sheets) is checked against a plain walk of
// the workbook's name list after every step.
#include <gtest/gtest.h>

#include <random>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

// What FindName and ResolveName must answer, from the list of names alone.
DefinedName* WalkFind(const Workbook& book, std::wstring_view name, Sheet* scope) {
  for (DefinedName* n : book.Names())
    if (n->scope() == scope && CompareTextNoCase(n->name(), name) == 0) return n;
  return nullptr;
}
DefinedName* WalkResolve(const Workbook& book, std::wstring_view name, Sheet* sheet) {
  DefinedName* own = sheet ? WalkFind(book, name, sheet) : nullptr;
  return own ? own : WalkFind(book, name, nullptr);
}

TEST(NameLookup, CaseBlindOverFoldedLettersAndScopes) {
  Application app;
  Workbook& book = app.AddWorkbook(L"Book1", 2);
  Sheet& s1 = book.sheet(0);
  Sheet& s2 = book.sheet(1);
  ASSERT_TRUE(book.DefineName(L"Größe", L"=1"));
  ASSERT_TRUE(book.DefineName(L"\u0394elta", L"=2", &s2));  // Greek capital delta
  ASSERT_TRUE(book.DefineName(L"rate", L"=3"));
  ASSERT_TRUE(book.DefineName(L"RATE", L"=4", &s2));
  EXPECT_EQ(book.FindName(L"GRÖSSE"), nullptr);  // one character for one: no ß to SS
  ASSERT_NE(book.FindName(L"GRÖßE"), nullptr);
  EXPECT_EQ(book.FindName(L"gröSSe"), nullptr);
  EXPECT_EQ(book.FindName(L"GRÖßE")->name(), L"Größe");
  EXPECT_EQ(book.FindName(L"\u03b4ELTA"), nullptr);  // only in Sheet2's scope
  ASSERT_NE(book.FindName(L"\u03b4ELTA", &s2), nullptr);
  EXPECT_EQ(book.ResolveName(L"Rate", &s1)->Evaluate(), Value::Num(3));
  EXPECT_EQ(book.ResolveName(L"Rate", &s2)->Evaluate(), Value::Num(4));
  EXPECT_EQ(book.ResolveName(L"Rate", nullptr)->Evaluate(), Value::Num(3));
  // Redefining under another case keeps one name, with its first spelling.
  ASSERT_TRUE(book.DefineName(L"RaTe", L"=5"));
  EXPECT_EQ(book.Names().size(), 4u);
  EXPECT_EQ(book.FindName(L"rate")->Evaluate(), Value::Num(5));
  EXPECT_EQ(book.FindName(L"rate")->name(), L"rate");
  // A sheet's names go with it; renaming it keeps them.
  ASSERT_TRUE(s2.Rename(L"Data"));
  EXPECT_EQ(book.ResolveName(L"rate", &s2)->Evaluate(), Value::Num(4));
  ASSERT_TRUE(book.DeleteSheet(s2));
  EXPECT_EQ(book.Names().size(), 2u);
  EXPECT_EQ(book.ResolveName(L"RATE", &s1)->Evaluate(), Value::Num(5));
  EXPECT_EQ(book.FindName(L"\u0394ELTA"), nullptr);
  // A formula sees the same names.
  ASSERT_TRUE(s1.SetFormula(0, 0, L"=rAtE*2"));
  EXPECT_EQ(s1.GetValue(0, 0), Value::Num(10));
  EXPECT_TRUE(book.DeleteName(L"RATE"));
  EXPECT_FALSE(book.DeleteName(L"rate"));
  EXPECT_EQ(s1.GetValue(0, 0), Value::Err(ErrorCode::Name));
}

TEST(NameLookup, RandomEditsAgreeWithAWalkOfTheList) {
  Application app;
  Workbook& book = app.AddWorkbook(L"Book1", 3);
  std::mt19937 random(20);
  const std::vector<std::wstring> spellings = {L"solver_adj", L"SOLVER_ADJ", L"Solver_Lhs1", L"solver_lhs1",
                                               L"\u00e4rger", L"\u00c4RGER", L"x", L"X", L"\u0436\u0443\u043a",
                                               L"\u0416\u0423\u041a"};
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto scopes = [&] {
    std::vector<Sheet*> out{nullptr};
    for (size_t i = 0; i < book.SheetCount(); ++i) out.push_back(&book.sheet(i));
    return out;
  };
  int added = 0;
  for (int step = 0; step < 1500; ++step) {
    const std::vector<Sheet*> all = scopes();
    Sheet* scope = all[pick(all.size())];
    const std::wstring& name = spellings[pick(spellings.size())];
    switch (pick(10)) {
      case 0: case 1: case 2: case 3: case 4:
        ASSERT_TRUE(book.DefineName(name, L"=" + std::to_wstring(step), scope, true));
        break;
      case 5: case 6: case 7: {
        const bool had = WalkFind(book, name, scope) != nullptr;
        EXPECT_EQ(book.DeleteName(name, scope), had);
        break;
      }
      case 8:
        if (scope) {
          ASSERT_TRUE(scope->Rename(L"Renamed" + std::to_wstring(step)));
        }
        break;
      case 9:
        if (scope && book.SheetCount() > 1) {
          ASSERT_TRUE(book.DeleteSheet(*scope));
        } else {
          book.AddSheet(L"Added" + std::to_wstring(++added));
        }
        break;
    }
    for (Sheet* s : scopes())
      for (const std::wstring& probe : spellings) {
        ASSERT_EQ(book.FindName(probe, s), WalkFind(book, probe, s)) << "step " << step;
        ASSERT_EQ(book.ResolveName(probe, s), WalkResolve(book, probe, s)) << "step " << step;
      }
  }
}

}  // namespace
