// The function registry shares the built-in table among applications: registering a function under a
// built-in name, replacing it again and removing it changes what that application computes and
// leaves every other application with the built-in function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

FunctionDef Constant(const wchar_t* name, double value) {
  FunctionDef decl;
  decl.name = name;
  decl.minArgs = 0;
  decl.maxArgs = 255;
  decl.args = {ArgKind::Raw};
  decl.impl = [value](CallContext&) -> Operand { return Value::Num(value); };
  return decl;
}

double NumberOf(Application& app, std::wstring_view formula) {
  const Operand r = app.Evaluate(formula, nullptr, {}, RefStyle::A1);
  EXPECT_TRUE(r.value.IsNumber()) << std::wstring(formula);
  return r.value.IsNumber() ? r.value.number() : 0;
}

TEST(FunctionRegistry, ReplacingABuiltInStaysWithinItsApplication) {
  Application one, two;
  one.AddWorkbook(L"Book1", 1);
  two.AddWorkbook(L"Book1", 1);
  const FunctionRegistry::Id sum = one.functions().Lookup(L"sum");
  ASSERT_NE(sum, FunctionRegistry::kNone);
  EXPECT_EQ(one.functions().Get(sum), two.functions().Find(L"SUM"));  // the same built-in entry

  // Replaced under the same id, in one application only.
  EXPECT_EQ(one.functions().Register(Constant(L"SUM", 42)), sum);
  EXPECT_EQ(NumberOf(one, L"=SUM(1,2)"), 42);
  EXPECT_EQ(NumberOf(two, L"=SUM(1,2)"), 3);
  // Replaced again: the later registration holds.
  EXPECT_EQ(one.functions().Register(Constant(L"sum", 7)), sum);
  EXPECT_EQ(NumberOf(one, L"=SUM(1,2)"), 7);
  EXPECT_EQ(one.functions().Find(L"SUM")->name, L"sum");

  // Removed: the id answers nothing, the name is unknown, a second removal fails.
  EXPECT_TRUE(one.functions().Unregister(L"Sum"));
  EXPECT_EQ(one.functions().Get(sum), nullptr);
  EXPECT_FALSE(one.functions().Unregister(L"SUM"));
  EXPECT_EQ(NumberOf(two, L"=SUM(4,5)"), 9);
  const Operand removed = one.Evaluate(L"=SUM(1,2)", nullptr, {}, RefStyle::A1);
  EXPECT_TRUE(removed.value.IsError());

  // Registered again: the old id comes back.
  EXPECT_EQ(one.functions().Register(Constant(L"SUM", 5)), sum);
  EXPECT_EQ(NumberOf(one, L"=SUM(1,2)"), 5);
}

TEST(FunctionRegistry, NamesListEveryBuiltInOnceAndAddedFunctions) {
  Application app;
  const std::vector<std::wstring> before = app.functions().Names();
  EXPECT_EQ(std::count(before.begin(), before.end(), L"SUMPRODUCT"), 1);
  EXPECT_EQ(std::count(before.begin(), before.end(), L"+"), 0);  // operators are entries without a formula name
  app.functions().Register(Constant(L"ZZCONST", 1));
  const std::vector<std::wstring> after = app.functions().Names();
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), L"ZZCONST");
}

// Each test runs in a process of its own: here a function is added before anything has looked a
// name up, so the built-in names are indexed only afterwards.
TEST(FunctionRegistry, AFunctionAddedBeforeAnyLookupIsFoundBesideTheBuiltIns) {
  Application app;
  const FunctionRegistry::Id id = app.functions().Register(Constant(L"ZYMFIRST", 11));
  ASSERT_NE(id, FunctionRegistry::kNone);
  EXPECT_EQ(app.functions().Lookup(L"zymfirst"), id);
  EXPECT_NE(app.functions().Lookup(L"SUM"), id);
  app.AddWorkbook(L"Book1", 1);
  EXPECT_EQ(NumberOf(app, L"=ZYMFIRST()+SUM(1,2)"), 14);
  Application other;
  EXPECT_EQ(other.functions().Lookup(L"ZYMFIRST"), FunctionRegistry::kNone);
}

// Names are found whatever their case, letters beyond ASCII folded as the spreadsheet folds them
// (some onto ASCII letters);
// a name differing by a character, a space or a dot is not found.
TEST(FunctionRegistry, NamesAreFoundWithoutRegardToCase) {
  Application app;
  app.functions().Register(Constant(L"\u00C4QUIVALENZ\u0394", 1));  // ÄQUIVALENZΔ
  const struct {
    const wchar_t* asked;
    std::optional<std::wstring> found;  // the canonical name, or none
  } cases[] = {
      {L"sum", L"SUM"},
      {L"Sum", L"SUM"},
      {L"sUmPrOdUcT", L"SUMPRODUCT"},
      {L"networkdays.intl", L"NETWORKDAYS.INTL"},
      {L"Norm.S.Dist", L"NORM.S.DIST"},
      {L"log10", L"LOG10"},
      {L"\u017Fum", L"SUM"},  // long s and dotless i fold to S and I
      {L"\u0131nt", L"INT"},
      {L"U-", L"u-"},          // the operators' entries, spelt in lower case
      {L"\u00E4quivalenz\u03B4", L"\u00C4QUIVALENZ\u0394"},
      {L"\u00C4QUIVALENZ\u0394", L"\u00C4QUIVALENZ\u0394"},
      {L"SUMM", std::nullopt},
      {L"SU", std::nullopt},
      {L"SUM ", std::nullopt},
      {L"NETWORKDAYSINTL", std::nullopt},
      {L"AQUIVALENZ\u0394", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    const FunctionDef* definition = app.functions().Find(c.asked);
    if (!c.found) {
      EXPECT_EQ(definition, nullptr) << std::wstring(c.asked).size();
      continue;
    }
    ASSERT_NE(definition, nullptr) << std::wstring(c.asked).size();
    EXPECT_EQ(definition->name, *c.found);
    EXPECT_EQ(app.functions().Lookup(c.asked), app.functions().Lookup(*c.found));
  }
}

// Every built-in function answers to its own name in upper and lower case, under the id of its
// place in the table, with the declaration of its table entry.
TEST(FunctionRegistry, EveryBuiltInAnswersWithItsTableEntry) {
  Application app;
  const std::span<const BuiltinDef* const> table = BuiltinFunctions();
  ASSERT_GT(table.size(), 400u);
  for (size_t i = 0; i < table.size(); ++i) {
    const BuiltinDef& entry = *table[i];
    const std::wstring_view name = entry.name.view();
    std::wstring lower(name);
    for (wchar_t& ch : lower) ch = wchar_t(std::towlower(ch));
    const std::string shown(lower.begin(), lower.end());
    EXPECT_EQ(app.functions().Lookup(name), FunctionRegistry::Id(i)) << shown;
    EXPECT_EQ(app.functions().Lookup(lower), FunctionRegistry::Id(i)) << shown;
    const FunctionDef* definition = app.functions().Get(FunctionRegistry::Id(i));
    ASSERT_NE(definition, nullptr) << shown;
    EXPECT_EQ(definition->name, name);
    EXPECT_EQ(definition->minArgs, entry.minArgs) << shown;
    EXPECT_EQ(definition->maxArgs, entry.maxArgs) << shown;
    EXPECT_EQ(definition->args, std::vector<ArgKind>(entry.args.kinds, entry.args.kinds + entry.args.count)) << shown;
    EXPECT_EQ(definition->isVolatile, entry.isVolatile) << shown;
    EXPECT_EQ(definition->repeat, entry.repeat) << shown;
    EXPECT_EQ(definition->arrayRaw, entry.arrayRaw) << shown;
    EXPECT_TRUE(bool(definition->impl)) << shown;
  }
  EXPECT_EQ(app.functions().Find(L"RAND")->isVolatile, true);
  EXPECT_EQ(app.functions().Find(L"SUMIFS")->KindOf(5), ArgKind::Reference);  // range, criterion repeat
  EXPECT_EQ(app.functions().Find(L"SUMIFS")->KindOf(6), ArgKind::Scalar);
}

// The names list keeps the table's order, a replaced built-in in its place under its new spelling,
// and leaves out a removed one.
TEST(FunctionRegistry, NamesFollowTheTableWithReplacementsInPlace) {
  Application app;
  std::vector<std::wstring> expected;
  for (const BuiltinDef* entry : BuiltinFunctions())
    if (std::iswalpha(entry->name.text[0]))
      expected.emplace_back(entry->name.view() == L"ABS" ? L"Abs" : entry->name.view());
  std::erase(expected, std::wstring(L"SIGN"));
  app.functions().Register(Constant(L"Abs", 1));
  EXPECT_TRUE(app.functions().Unregister(L"sign"));
  EXPECT_EQ(app.functions().Names(), expected);
}

}  // namespace
