// A context in one of the structure modes (15 linearity entries, 16 dependency classes) with
// decision variables set up as the evaluator would, and readers of the classes they carry.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "interp/values/dependency_classes.h"
#include "interp/values/linearity_tape.h"
#include "values_fixture.h"

namespace interp_test {

class StructureFixture : public ValuesFixture {
 public:
  // Tables of formulas make their constants and keep their intermediate results through these.
  using ValuesFixture::Make;
  using ValuesFixture::Real;
  using ValuesFixture::Text;
  // An operator's result (a view of the result slot) kept by the fixture.
  interp::TypedValue& Keep(const interp::TypedValue& result) { return Make().Assign(result); }

 protected:
  // Mode and variable count; the first-cell table has one entry per variable (1-based).
  void Start(int32_t mode, int32_t variables) {
    context.mode = mode;
    context.derivativeLength = variables;
    context.tapeLength = 0;
    firstCells.assign(static_cast<size_t>(variables) + 1, interp::VariableFirstCell{});
    context.variableFirstCells = &firstCells;
  }

  // Variable j as a value of the current mode, kept by the fixture.
  interp::TypedValue& Var(int32_t j, double value = 1.0) {
    interp::TypedValue& v = Make();
    EXPECT_TRUE(v.SetVariable(j, value, value - 1.0, value + 1.0));
    return v;
  }
  // The dependency classes 1..n of a kind-16 value.
  static std::vector<int32_t> Classes(const interp::TypedValue& v) {
    EXPECT_EQ(v.kind(), interp::kKindDependency);
    if (v.kind() != interp::kKindDependency) return {};
    const auto& d = v.PayloadAs<interp::DependencyClasses>();
    return std::vector<int32_t>(d.classes() ? d.classes() + 1 : nullptr,
                                d.classes() ? d.classes() + 1 + d.count() : nullptr);
  }

  void SetCell(uint8_t sheet, int32_t row, int16_t column) {
    cell = interp::CellRef{0, sheet, row, column};
    context.currentCell = &cell;
  }

  std::vector<interp::VariableFirstCell> firstCells;
  interp::CellRef cell;
};

}  // namespace interp_test
