// The function registry shares the built-in table among applications: registering a function under a
// built-in name, replacing it again and removing it changes what that application computes and
// leaves every other application with the built-in function.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
