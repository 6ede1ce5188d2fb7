// A harness for worksheet functions on the value kinds: decision variables, per-trial vectors and
// ranges made in place, calls by name, and the checks that formulas of three values agree with
// their plain values (gradients and Hessians against central differences, each trial of a
// per-trial vector against its own plain value).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formula_harness.h"

namespace interp_test {

class KindsHarness : public FormulaHarness {
 public:
  using FormulaHarness::Make;
  interp::TypedValue& Real(double x);
  interp::TypedValue& Variable(int32_t j, double x);
  interp::TypedValue& Column(std::vector<const interp::TypedValue*> cells);
  interp::TypedValue& Trials(const std::vector<double>& values);
  const interp::TypedValue& Call(std::wstring_view name, std::vector<const interp::TypedValue*> arguments);

  // A formula of three values, each written as a worksheet call.
  using Formula = std::function<const interp::TypedValue&(KindsHarness&, const interp::TypedValue&,
                                                          const interp::TypedValue&, const interp::TypedValue&)>;
  struct Case {
    const char* name;
    Formula f;
  };

  // At random points with coordinates in [low, high]: the gradient and Hessian kinds agree with
  // central differences of the plain value.
  void ExpectDerivativesAgree(const std::vector<Case>& cases, double low, double high, int points = 4);
  // Per-trial vectors of x, y and z give each trial's plain value.
  void ExpectTrialsAgree(const std::vector<Case>& cases, const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& zs);
};

// Within the relative tolerance, or absolutely near 0.
::testing::AssertionResult Near(double got, double want, double tolerance);

}  // namespace interp_test

#define KINDS_CASE(text, body)                                                                                   \
  interp_test::KindsHarness::Case {                                                                              \
    text, [](interp_test::KindsHarness& t, [[maybe_unused]] const interp::TypedValue& x,                         \
             [[maybe_unused]] const interp::TypedValue& y,                                                       \
             [[maybe_unused]] const interp::TypedValue& z) -> const interp::TypedValue& { return body; }         \
  }
