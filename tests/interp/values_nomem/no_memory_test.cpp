// No memory in the structure analyses: a class array or a linearity tape that cannot be had
// records error 2, leaves a result without classes (or no tape entry) and the evaluation goes on.
// The array forms of operator new are replaced here so that a test can make the next ones fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"

namespace {

int gFailingArrays = 0;  // the next this many nothrow array allocations fail

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gFailingArrays > 0) {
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
  void TearDown() override { gFailingArrays = 0; }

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

}  // namespace
