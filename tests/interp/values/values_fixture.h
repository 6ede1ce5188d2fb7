// A context with the stand-in's text converter and helpers that make operand values.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "stand_in_converter.h"

namespace interp_test {

// Supplies each test with one context and builds its operands there. The helpers that set a kind
// all start from Make and return a reference, so a test can pass or chain them directly.
class ValuesFixture : public ::testing::Test {
 protected:
  ValuesFixture() { context.textConverter = &converter; }

  // A value of this context kept by the fixture.
  interp::TypedValue& Make() {
    values.push_back(std::make_unique<interp::TypedValue>(&context));
    return *values.back();
  }
  interp::TypedValue& Bool(bool b) { return Make().SetBool(b ? 1 : 0); }
  interp::TypedValue& Int(double x) { return Make().SetScalar(interp::kKindInteger, x); }
  interp::TypedValue& Real(double x) { return Make().SetReal(x); }
  interp::TypedValue& Text(const std::wstring& s) { return Make().SetString(s); }
  interp::TypedValue& Err(int32_t n) { return Make().SetError(n); }
  interp::TypedValue& Empty() { return Make(); }
  interp::TypedValue& Omitted() { return Make().SetScalar(interp::kKindOmitted, 0.0); }

  interp::InterpreterContext context;
  StandInConverter converter;
  // Each value has its own allocation, so references handed out by Make stay valid when the vector
  // grows. Declared last, the values are destroyed before the context and converter.
  std::vector<std::unique_ptr<interp::TypedValue>> values;
};

inline bool IsError(const interp::TypedValue& v, int32_t n) {
  // The error number is held encoded in the real, so a Real with the same number still fails on
  // kind.
  return v.kind() == interp::kKindError && v.real() == interp::ErrorValueReal(n);
}

}  // namespace interp_test
