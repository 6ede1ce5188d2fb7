// Dependency classes (kind 16): the classes of formulas over decision variables built through the
// operators and the rules, the first-cell table, the diagnostics, the worksheet-function merges
// and the counting pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/value_text.h"
#include "structure_fixture.h"

using namespace interp;
using interp_test::IsError;

namespace {

// Checks that an operator or rule applied to kind-16 values gives the right class per decision
// variable: 0 for no dependence, 1 linear, 2 quadratic, 3 smooth beyond that, 4 non-smooth, 5
// unknown. Variables come from Var(), and operators and rules leave their outcome in one shared
// result slot of the context. Keep() copies the slot into a value of its own, so a subresult
// needed after another operation must be kept first. The context also carries the current cell,
// the diagnostics, the operation count and the first-cell table, which tests read after the calls.
class DependencyClassesTest : public interp_test::StructureFixture {
 protected:
  // Mode 16 with two decision variables, so a class list below has two entries: x first, then y.
  void SetUp() override { Start(16, 2); }
};

struct FormulaCase {
  const char* formula;
  // The builder must return a reference. A lambda without the explicit return type would return a
  // copy, and the reference handed on by std::function would dangle.
  std::function<const TypedValue&(interp_test::StructureFixture&, TypedValue& x, TypedValue& y)> build;
  std::vector<int32_t> classes;  // of x and y
};

TEST_F(DependencyClassesTest, FormulasOverTwoVariables) {
  using F = interp_test::StructureFixture;
  // Multiplying classes adds degrees only up to 2. x*x has classes (2, 0); times y, with (0, 1),
  // the degree passes 2 and both variables become 3. A constant zero factor or numerator removes
  // the dependence altogether, while a constant divisor of zero leaves x at 1.
  const FormulaCase cases[] = {
      {"x+y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return AddValueValue(x, y); }, {1, 1}},
      {"x-y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return SubValueValue(x, y); }, {1, 1}},
      {"x*y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return MulValueValue(x, y); }, {2, 2}},
      {"x*x", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return MulValueValue(x, x); }, {2, 0}},
      {"x*x*y",
       [](F& f, TypedValue& x, TypedValue& y) -> const TypedValue& {
         return MulValueValue(f.Keep(MulValueValue(x, x)), y);
       },
       {3, 3}},
      {"(x+y)*(x-y)",
       [](F& f, TypedValue& x, TypedValue& y) -> const TypedValue& {
         // The sum has to be kept because the subtraction on the next line writes the same result
         // slot before the product reads both factors.
         TypedValue& s = f.Keep(AddValueValue(x, y));
         return MulValueValue(s, f.Keep(SubValueValue(x, y)));
       },
       {2, 2}},
      {"3*x", [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& { return MulValueValue(f.Real(3), x); },
       {1, 0}},
      {"x*3 (mixed form)", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return MulValueReal(x, 3.0); },
       {1, 0}},
      {"0*x", [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& { return MulValueValue(f.Real(0), x); },
       {0, 0}},
      {"y*0 (mixed form)", [](F&, TypedValue&, TypedValue& y) -> const TypedValue& { return MulValueReal(y, 0.0); },
       {0, 0}},
      {"0/x", [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& { return DivValueValue(f.Real(0), x); },
       {0, 0}},
      {"0/x (mixed form)", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DivRealValue(0.0, x); },
       {0, 0}},
      {"2/x", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DivRealValue(2.0, x); }, {3, 0}},
      {"x/0 keeps its classes", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DivValueReal(x, 0.0); },
       {1, 0}},
      {"x/y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return DivValueValue(x, y); }, {3, 3}},
      {"-x+5", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return AddValueReal(x.Negate(), 5.0); },
       {1, 0}},
      {"\"2\"*x (a text that converts)",
       [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& {
         return MulValueValue(f.Make().SetString(L"2"), x);
       },
       {1, 0}},
      {"x<y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return CompareLess(x, y); }, {3, 3}},
      {"x&y", [](F&, TypedValue& x, TypedValue& y) -> const TypedValue& { return ConcatValues(x, y); }, {4, 4}},
      {"x&\"\" (text built from a variable)",
       [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& { return ConcatValues(x, f.Make().SetString(L"")); },
       {4, 0}},
      {"x&\"\"=\"7\"",
       [](F& f, TypedValue& x, TypedValue&) -> const TypedValue& {
         // The concatenation already puts x at 4, and the comparison, which would give only 3 for
         // plain variables, must not lower it.
         TypedValue& text = f.Keep(ConcatValues(x, f.Make().SetString(L"")));
         return CompareEqual(text, f.Make().SetString(L"7"));
       },
       {4, 0}},
      {"x^1", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DependencyFixedPower(x, 1.0); }, {1, 0}},
      {"(x+y)^1",
       [](F& f, TypedValue& x, TypedValue& y) -> const TypedValue& {
         return DependencyFixedPower(f.Keep(AddValueValue(x, y)), 1.0);
       },
       {1, 1}},
      {"x^2", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DependencyFixedPower(x, 2.0); }, {2, 0}},
      {"x^0.62", [](F&, TypedValue& x, TypedValue&) -> const TypedValue& { return DependencyFixedPower(x, 0.62); },
       {3, 0}},
  };
  for (const FormulaCase& c : cases) {
    SCOPED_TRACE(c.formula);
    // Fresh variables for each case, so no formula sees values left by the one before.
    TypedValue& x = Var(1);
    TypedValue& y = Var(2);
    // r may refer to the result slot itself, so its classes are read before another operation
    // runs.
    const TypedValue& r = c.build(*this, x, y);
    EXPECT_EQ(Classes(r), c.classes);
  }
}

TEST_F(DependencyClassesTest, ComparisonsAreNonsmoothWhereTheModelRefusesThem) {
  // With this flag at 0 a comparison of two variables gives 4 instead of the 3 expected for x<y in
  // the formula table.
  context.nonsmoothComparisonsAllowed = 0;
  EXPECT_EQ(Classes(CompareGreaterEqual(Var(1), Var(2))), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(context.diagnostics.count, 0);  // a comparison records nothing
}

TEST_F(DependencyClassesTest, NonsmoothFunctionRecordsItsCellOnRequest) {
  SetCell(1, 4, 2);
  // The operand is linear, (1, 1), so the 4s below come from the rule alone and not from its
  // argument.
  const TypedValue& s = Keep(AddValueValue(Var(1), Var(2)));
  EXPECT_EQ(Classes(DependencyNonsmoothUnary(s, false)), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(context.diagnostics.count, 0);
  // The flag changes only the recording, not the classes. It is tried after the silent call so
  // that the count of 0 above is meaningful.
  EXPECT_EQ(Classes(DependencyNonsmoothUnary(s, true)), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(context.diagnostics.count, 1);
  EXPECT_EQ(context.diagnostics.firstType, kDiagNonsmooth);
  EXPECT_EQ(context.diagnostics.firstCell, cell);
}

TEST_F(DependencyClassesTest, UnknownFunctionDiagnosedOnlyWhenNothingWasBefore) {
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  const TypedValue* args[] = {&x, &y};
  SetCell(2, 7, 3);
  ASSERT_TRUE(MergeDependencyArgsUnknown(2, args, &context));
  EXPECT_EQ(Classes(context.Result()), (std::vector<int32_t>{5, 5}));
  // Diagnostic types start at 1 and the per-type counters at 0, hence the minus one.
  EXPECT_EQ(context.diagnostics.perType[kDiagUnknownFunction - 1], 1);
  EXPECT_EQ(context.diagnostics.firstCell, cell);

  // A second unknown function after a diagnostic: classes 5, no second diagnostic.
  ASSERT_TRUE(MergeDependencyArgsUnknown(2, args, &context));
  EXPECT_EQ(Classes(context.Result()), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(context.diagnostics.count, 1);

  // Unknown of constants only: true in mode 16, no kind-16 result, nothing recorded.
  TypedValue& c = Real(2.0);
  const TypedValue* constants[] = {&c};
  // Here true does not mean that a dependency value was produced, unlike the merges that answer
  // false for reals only. A caller has to look at the kind of the result.
  EXPECT_TRUE(MergeDependencyArgsUnknown(1, constants, &context));
  EXPECT_EQ(context.Result().kind(), kKindReal);
}

TEST_F(DependencyClassesTest, FirstCellTableKeepsTheCellOfTheHighestClass) {
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  // The table is indexed by variable number from 1, so entry 2 belongs to y.
  EXPECT_EQ(firstCells[2].highestClass, 1);  // a variable enters as class 1 through SetClass
  SetCell(1, 4, 2);
  const TypedValue& q = Keep(MulValueValue(x, y));  // both 2 here
  SetCell(1, 5, 2);
  Keep(DivValueValue(q, y));  // both 3 here
  SetCell(1, 6, 2);
  // Only a strictly higher class replaces the stored cell. With a test for equal or higher, the
  // entry would move on to the cell (1, 6, 2).
  Keep(DivValueValue(q, y));  // 3 again elsewhere: the first cell stays
  EXPECT_EQ(firstCells[2].highestClass, 3);
  EXPECT_EQ(firstCells[2].cell, (CellRef{0, 1, 5, 2}));
  EXPECT_EQ(firstCells[1].cell, (CellRef{0, 1, 5, 2}));

  // Without a table SetClass only sets the class.
  context.variableFirstCells = nullptr;
  // q has (2, 2), so a further factor x lifts both to 3; the rule must get there with a null table
  // pointer.
  EXPECT_EQ(Classes(MulValueValue(q, x)), (std::vector<int32_t>{3, 3}));
}

TEST_F(DependencyClassesTest, EveryRuleCountsOneOperation) {
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  // The count is compared as a difference, so only the five operations matter. That it is exactly
  // 5 also shows that the copies made by Keep are not counted.
  const int32_t before = context.tapeLength;
  Keep(AddValueValue(x, y));
  Keep(MulValueReal(x, 2.0));
  Keep(MulValueValue(x, y));
  Keep(x.Negate());
  Keep(DependencySmoothUnary(x));
  EXPECT_EQ(context.tapeLength - before, 5);
}

TEST_F(DependencyClassesTest, OtherOperandsOfTheRulesCountAsConstants) {
  // Starting from class 2 tells the rules apart: the linear rule and a product with a constant
  // leave 2, the smooth rule raises it to 3 and the non-smooth one to 4. A text counted as linear
  // would push the product to 3.
  TypedValue& x = Keep(MulValueValue(Var(1), Var(1)));  // x^2: class 2 in x
  TypedValue& text = Text(L"abc");
  TypedValue& range = Make();
  // The elements stay unassigned, so the range brings in no variable.
  ASSERT_TRUE(range.ResizeRange(1, 2));
  EXPECT_EQ(Classes(DependencyLinearBinary(x, text)), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(Classes(DependencyLinearBinary(range, x)), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(Classes(DependencySmoothBinary(x, range)), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(Classes(DependencyNonsmoothBinary(text, x, false)), (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(Classes(DependencyProduct(x, text)), (std::vector<int32_t>{2, 0}));
  // Neither operand depends on a variable: a constant.
  EXPECT_EQ(DependencySmoothBinary(text, range).kind(), kKindReal);
}

TEST_F(DependencyClassesTest, QuadraticUnaryHandsOverToTheSmoothRule) {
  TypedValue& s = Keep(AddValueValue(Var(1), Var(2)));
  EXPECT_EQ(Classes(DependencyQuadraticUnary(s)), (std::vector<int32_t>{2, 2}));
  TypedValue& q = Keep(MulValueValue(Var(1), Var(1)));
  // Squaring x^2 + y yields x^4 and the cross term x^2*y, both beyond quadratic. One operand class
  // above 1 therefore sends all dependent variables to 3, y included, although y itself enters
  // linearly.
  TypedValue& mixed = Keep(AddValueValue(q, Var(2)));  // x 2, y 1
  EXPECT_EQ(Classes(DependencyQuadraticUnary(mixed)), (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(Classes(DependencyUnknownArg(mixed)), (std::vector<int32_t>{5, 5}));
}

TEST_F(DependencyClassesTest, OperatorsWorkOnTheResultSlotItself) {
  // The slot as the left operand of the next rule, as the merges use it.
  const TypedValue& s = AddValueValue(Var(1), Var(2));
  // s is the slot that also receives the product, so the rule must take what it needs from its
  // operands before overwriting them. (x+y)*y contains x*y and y*y, which gives 2 for both.
  EXPECT_EQ(Classes(DependencyProduct(s, Var(2))), (std::vector<int32_t>{2, 2}));
  // Now both operands and the destination are the same object, holding (2, 2); the product exceeds
  // degree 2.
  EXPECT_EQ(Classes(DependencyProduct(context.Result(), context.Result())), (std::vector<int32_t>{3, 3}));
}

TEST_F(DependencyClassesTest, FunctionMerges) {
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  TypedValue& two = Real(2.0);
  // A function of reals only computes its number.
  EXPECT_FALSE(MergeDependencyArgsNonsmooth2(two, two));
  EXPECT_EQ(context.Result().kind(), kKindReal);
  EXPECT_FALSE(MergeDependencyArgSmooth(two));

  EXPECT_TRUE(MergeDependencyArgSmooth(x));
  EXPECT_EQ(Classes(context.Result()), (std::vector<int32_t>{3, 0}));

  // MAX(x, 2, y*y) style: every argument merged non-smooth.
  TypedValue& yy = Keep(MulValueValue(y, y));
  EXPECT_TRUE(MergeDependencyArgsNonsmooth3(x, two, yy));
  EXPECT_EQ(Classes(context.Result()), (std::vector<int32_t>{4, 4}));

  // A range argument: its kind-16 elements are merged; spread gives a range of the same shape.
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(2, 1));
  range.Element(0, 0).Assign(x);
  range.Element(1, 0).SetReal(4.0);
  // With spread set, the merged classes go to all elements, so the one that held the constant 4.0
  // also reports (4, 0).
  ASSERT_TRUE(MergeDependencyArgNonsmooth(range, true));
  const TypedValue& spread = context.Result();
  ASSERT_EQ(spread.kind(), kKindRange);
  ASSERT_EQ(spread.Rows(), 2);
  EXPECT_EQ(Classes(spread.Element(0, 0)), (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(Classes(spread.Element(1, 0)), (std::vector<int32_t>{4, 0}));
  // The merged range handed back as an argument (it is the result slot).
  EXPECT_TRUE(MergeDependencyArgNonsmooth(context.Result(), false));
  EXPECT_EQ(Classes(context.Result()), (std::vector<int32_t>{4, 0}));

  // Outside mode 16 every merge answers false.
  context.mode = 4;
  EXPECT_FALSE(MergeDependencyArgSmooth(x));
  const TypedValue* args[] = {&x};
  EXPECT_FALSE(MergeDependencyArgsUnknown(1, args, &context));
}

TEST_F(DependencyClassesTest, CountingPassMeasuresWithoutClassArrays) {
  // Must be set before the variables are made, since they are to be created without class arrays.
  context.dependencyCounting = 1;
  context.dependencyCounts.assign(3, 0);
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  TypedValue& x2 = Var(1);
  // Entry j counts how often variable j was created: variable 1 twice, variable 2 once, entry 0
  // unused.
  EXPECT_EQ(context.dependencyCounts, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(context.liveDependencyValues, 3.0);
  for (const TypedValue* v : {&x, &y, &x2}) {
    EXPECT_EQ(v->kind(), kKindDependency);
    EXPECT_EQ(v->PayloadAs<DependencyClasses>().count(), 0);
  }
  const int32_t before = context.tapeLength;
  TypedValue& p = Keep(MulValueValue(x, y));  // the slot and p: two more live payloads
  // Three variables plus the slot and p make 5 live values. The quotient reuses the slot and its
  // kept copy is the sixth, which sets the peak.
  Keep(DivValueValue(p, x2));
  EXPECT_EQ(context.tapeLength - before, 2);
  EXPECT_EQ(p.PayloadAs<DependencyClasses>().count(), 0);
  EXPECT_EQ(context.Result().PayloadAs<DependencyClasses>().count(), 0);
  EXPECT_EQ(context.peakDependencyValues, 6.0);
  // Turning p into a real releases its payload: the live count falls to 5, but the peak must not
  // follow it down.
  p.SetReal(1.0);
  EXPECT_EQ(context.liveDependencyValues, 5.0);
  EXPECT_EQ(context.peakDependencyValues, 6.0);
  // No class was set, so the first-cell table is untouched.
  EXPECT_EQ(firstCells[1].highestClass, 0);
}

TEST_F(DependencyClassesTest, ErrorOperandsWinOverDependencyValues) {
  TypedValue& x = Var(1);
  // The error stands on the left in the sum and on the right in the product, so both operand
  // positions are covered.
  EXPECT_TRUE(IsError(AddValueValue(Err(kSheetErrorNA), x), kSheetErrorNA));
  EXPECT_TRUE(IsError(MulValueValue(x, Err(kSheetErrorDiv0)), kSheetErrorDiv0));
}

}  // namespace
