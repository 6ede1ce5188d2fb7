// The evaluation value stack: its capacity, an empty pop, cell references carried by pushed values
// and the dependency peaks of the counting pass.
#include <gtest/gtest.h>

#include "interp/frontend/value_stack.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

using namespace interp;

namespace {

// Fills the stack and then pushes once more. top() is the index of the last item, 255 for 256
// values; a push beyond that reports an error and leaves the stack as it was.
TEST(ValueStack, HoldsAtMost256Values) {
  InterpreterContext context;
  ValueStack stack;
  stack.Bind(&context);
  TypedValue v(&context);
  for (int i = 0; i < 256; ++i) stack.PushValue(v.SetReal(i));
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_EQ(stack.top(), 255);
  stack.PushValue(v.SetReal(256));
  EXPECT_EQ(context.firstErrorCode, kInterpStackOverflow);
  EXPECT_EQ(stack.top(), 255);
  // The pushed items keep their own numbers although v was reused for every push. This pop frees
  // one place, so "x" fits and "y" becomes the second refused push.
  EXPECT_EQ(stack.Pop()->real(), 255);
  stack.PushString(L"x");
  stack.PushString(L"y");
  EXPECT_EQ(context.errorCount, 2);
  EXPECT_EQ(stack.Pop()->text(), L"x");
}

TEST(ValueStack, PopOfAnEmptyStack) {
  InterpreterContext context;
  ValueStack stack;
  stack.Bind(&context);
  TypedValue* first = stack.Pop();
  EXPECT_EQ(context.firstErrorCode, kInterpStackEmpty);
  EXPECT_EQ(stack.top(), 0);  // the stack then holds one item
  // The second Pop finds the item left by the first, so it returns the same pointer and adds no
  // error.
  EXPECT_EQ(stack.Pop(), first);
  EXPECT_EQ(context.errorCount, 1);
}

TEST(ValueStack, CellReferencesAndReferencePushes) {
  InterpreterContext context;
  ValueStack stack;
  stack.Bind(&context);
  TypedValue cell(&context);
  cell.SetReal(5);
  cell.SetCellReference(CellRange{0, 1, 2, 3, 2, 3});
  stack.PushValue(cell);
  const TypedValue* popped = stack.Pop();
  ASSERT_NE(popped->cellReference(), nullptr);
  EXPECT_EQ(popped->cellReference()->firstRow, 2);
  TypedValue plain(&context);
  // This push follows the pop of the cell value, whose reference to sheet 1 must not show through
  // on the plain number.
  stack.PushValue(plain.SetReal(1));
  popped = stack.Pop();
  EXPECT_TRUE(!popped->cellReference() || popped->cellReference()->sheet == 0);
  // A reference push stands for the value itself until popped.
  stack.PushReference(cell);
  EXPECT_EQ(stack.Pop(), &cell);
  stack.PushValue(plain);
  EXPECT_NE(stack.Pop(), &cell);
}

TEST(ValueStack, DependencyPeaksWhileCounting) {
  InterpreterContext context;
  context.mode = 16;
  context.dependencyCounting = 1;
  context.derivativeLength = 3;
  ValueStack stack;
  stack.Bind(&context);
  TypedValue one(&context), block(&context);
  ASSERT_TRUE(one.ChangeKind(kKindDependency));
  stack.PushValue(one);
  EXPECT_EQ(stack.dependencyPeak(0), 1);
  stack.Pop();
  // The block is pushed after the single value was popped, and its three dependency elements raise
  // the peak from 1 to 3.
  ASSERT_TRUE(block.ResizeRange(1, 3));
  for (int j = 0; j < 3; ++j) {
    block.Element(0, j).SetContext(&context);
    ASSERT_TRUE(block.Element(0, j).ChangeKind(kKindDependency));
  }
  stack.PushValue(block);
  EXPECT_EQ(stack.dependencyPeak(0), 3);
}

}  // namespace
