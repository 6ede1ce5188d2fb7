// No memory in the structure analyses: a class array or a linearity tape that cannot be had
// records error 2, leaves a result without classes (or no tape entry) and the evaluation goes on.
// No memory for a grid: error 2 recorded, nothing thrown, nothing lost.
// The array forms of operator new are replaced here so that a test can make the next ones fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/typed_value.h"

namespace {

int gSkippedArrays = 0;  // nothrow array allocations that succeed before the failing ones
int gFailingArrays = 0;  // the next this many nothrow array allocations fail

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gSkippedArrays > 0) {
    --gSkippedArrays;
  } else if (gFailingArrays > 0) {
    --gFailingArrays;
    return nullptr;
  }
  return std::malloc(size ? size : 1);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace interp;

class NoMemory : public ::testing::Test {
 protected:
  TypedValue& Make() {
    values.push_back(std::make_unique<TypedValue>(&context));
    return *values.back();
  }
  TypedValue& Var(int32_t j) {
    TypedValue& v = Make();
    v.SetVariable(j, 1.0, 0.0, 2.0);
    return v;
  }
  void TearDown() override { gSkippedArrays = gFailingArrays = 0; }

  InterpreterContext context;
  std::vector<std::unique_ptr<TypedValue>> values;
};

TEST_F(NoMemory, AClassArrayThatCannotBeHadLeavesNoClasses) {
  context.mode = 16;
  context.derivativeLength = 2;
  gFailingArrays = 1;
  TypedValue& x = Var(1);
  EXPECT_EQ(context.firstErrorCode, kInterpNoMemory);
  ASSERT_EQ(x.kind(), kKindDependency);
  EXPECT_EQ(x.PayloadAs<DependencyClasses>().count(), 0);
  EXPECT_EQ(x.PayloadAs<DependencyClasses>().capacity(), 0);

  // The evaluation goes on: later values get their classes, the failed one contributes none.
  TypedValue& y = Var(2);
  const TypedValue& sum = AddValueValue(y, x);
  ASSERT_EQ(sum.kind(), kKindDependency);
  ASSERT_EQ(sum.PayloadAs<DependencyClasses>().count(), 2);
  EXPECT_EQ(sum.PayloadAs<DependencyClasses>().at(1), 0);
  EXPECT_EQ(sum.PayloadAs<DependencyClasses>().at(2), 1);

  // The result slot's own array failing: the product has no classes, and the error count rises.
  gFailingArrays = 1;
  context.Result().SetReal(0.0);
  const TypedValue& product = MulValueValue(y, y);
  EXPECT_EQ(product.kind(), kKindDependency);
  EXPECT_EQ(product.PayloadAs<DependencyClasses>().count(), 0);
  EXPECT_EQ(context.errorCount, 2);
}

TEST_F(NoMemory, ALinearityTapeThatCannotBeHadOrGrown) {
  context.mode = 15;
  context.derivativeLength = 1;
  context.measuredOperationCount = 2;
  gFailingArrays = 1;
  EXPECT_FALSE(LinearityTape::Allocate(&context));
  EXPECT_EQ(context.firstErrorCode, kInterpNoMemory);
  EXPECT_EQ(context.linearityTape, nullptr);

  ResetFirstError(&context);
  ASSERT_TRUE(LinearityTape::Allocate(&context));
  TypedValue& x = Var(1);
  TypedValue& a = Make().Assign(AddValueReal(x, 1.0));
  TypedValue& b = Make().Assign(AddValueReal(a, 1.0));
  EXPECT_EQ(context.tapeLength, 2);
  gFailingArrays = 1;  // the third entry needs a larger tape
  const TypedValue& c = AddValueReal(b, 1.0);
  EXPECT_EQ(c.kind(), kKindError);
  EXPECT_EQ(context.firstErrorCode, kInterpNoMemory);
  EXPECT_EQ(context.tapeLength, 2);  // nothing was written past the end
  EXPECT_EQ(context.linearityTape->capacity(), 2);
  // With memory back the tape grows and the entries already made are kept.
  const TypedValue& d = AddValueReal(b, 1.0);
  ASSERT_EQ(d.kind(), kKindLinearity);
  EXPECT_EQ(context.tapeLength, 3);
  std::vector<int32_t> classes(2, 0);
  LinearityBackwardPass(classes, false, &context);
  EXPECT_EQ(classes[1], 1);
}

// A write into a whole column's shared rows needs a page of row pointers of its own (the first in
// that page) and a row: when either cannot be had, error 2 is recorded, the write goes to the spare
// row and every read still sees blanks; with memory back the same write lands.
TEST_F(NoMemory, AWriteIntoASharedPageWithoutMemoryRecordsTheErrorAndReadsBlank) {
  constexpr int32_t kRows = 1048576;
  TypedValue& column = Make();
  ASSERT_TRUE(column.ResizeBlankRange(kRows, 2, &context));
  const TypedValue& read = column;
  const int32_t page = 5000 / ValueGrid::kPageRows;
  auto failedWrite = [&] {
    ResetFirstError(&context);
    gFailingArrays = 1;
    column.Element(5000, 1).SetReal(3);
    gFailingArrays = 0;
    EXPECT_EQ(context.firstErrorCode, kInterpNoMemory);
    EXPECT_EQ(read.Element(5000, 1).kind(), kKindEmpty);
    EXPECT_EQ(read.Element(5001, 1).kind(), kKindEmpty);
    EXPECT_TRUE(read.grid()->SharesRow(5000));
  };
  failedWrite();  // the page fails
  EXPECT_EQ(read.grid()->pages[page], read.grid()->sharedPage.get());
  column.Element(5001, 0).SetReal(4);  // the page is made
  EXPECT_NE(read.grid()->pages[page], read.grid()->sharedPage.get());
  failedWrite();  // in a page of its own now, the row fails
  ResetFirstError(&context);
  column.Element(5000, 1).SetReal(3);
  EXPECT_EQ(context.firstErrorCode, 0);
  EXPECT_EQ(read.Element(5000, 1).real(), 3);
  EXPECT_EQ(read.Element(5001, 0).real(), 4);
  EXPECT_EQ(read.Element(5002, 1).kind(), kKindEmpty);
  EXPECT_EQ(read.Element(kRows - 1, 1).kind(), kKindEmpty);
}

// A grid that fails at any of its allocations (the page table, a page, a row; the blank and spare
// rows and the shared page of a blank grid) records error 2 and leaves nothing behind (the leak
// check under the sanitizers); the next call with memory makes it whole.
TEST_F(NoMemory, AGridMadeInPartIsReleasedWhole) {
  constexpr int32_t kRows = 2 * ValueGrid::kPageRows + 5;
  for (bool blank : {false, true}) {
    // Own rows: the page table, the first page, its first row, a row inside it, the second page,
    // the third page, the last row. Blank: the blank row, the spare row, the page table, the
    // shared page.
    const std::vector<int32_t> skips =
        blank ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{0, 1, 2, 500, 1026, 2051, 2056};
    for (int32_t skip : skips) {
      SCOPED_TRACE(::testing::Message() << (blank ? "blank" : "own rows") << ", allocation " << skip + 1);
      TypedValue& v = Make();
      ResetFirstError(&context);
      gSkippedArrays = skip;
      gFailingArrays = 1;
      EXPECT_FALSE(blank ? v.ResizeBlankRange(kRows, 2, &context) : v.ResizeRange(kRows, 2));
      EXPECT_EQ(context.firstErrorCode, kInterpNoMemory);
      EXPECT_EQ(v.grid(), nullptr);
      gSkippedArrays = gFailingArrays = 0;
      ASSERT_TRUE(blank ? v.ResizeBlankRange(kRows, 2, &context) : v.ResizeRange(kRows, 2));
      v.Element(kRows - 1, 1).SetReal(2);
      EXPECT_EQ(std::as_const(v).Element(kRows - 1, 1).real(), 2);
    }
  }
}

}  // namespace
