// The interpreter bridge's tests in process: the stand-in spreadsheet with a model in hidden names
// on the sheet "Model", the solve core with the bridge installed (bridge_test_module.cpp) loaded as
// the add-in is, and the engine's side of the callbacks. The spreadsheet's own recalculation is the
// second method: row values and central differences through the cells, taken before the bridge
// builds its model, are what the interpreter's answers are checked against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interp/frontend/interpreter_bridge.h"
#include "solve/solve_context.h"
#include "solve_support/solve_workbook.h"

namespace bridgetest {

using BridgeFn = interp::InterpreterBridge* (*)();

// A derivative entry as the engines' entry callback receives it, and a callback that collects them
// into the std::vector<Entry> given as its user pointer.
struct Entry {
  int row, column;
  double value;
};
inline int32_t Collect(SolveContext*, void* user, int32_t row, int32_t column, double value, double*) {
  static_cast<std::vector<Entry>*>(user)->push_back({row, column, value});
  return 1;
}

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : wb(AMBREL_BRIDGE_TEST_MODULE) {}

  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    auto get = reinterpret_cast<BridgeFn>(GetProcAddress(wb.engine().Module(), "BridgeTest_Bridge"));
    ASSERT_NE(get, nullptr);
    bridge = get();
    ASSERT_NE(bridge, nullptr);
  }
  void TearDown() override {
    if (bridge) bridge->Free(Context(), nullptr);
    if (setUp) wb.engine().End();
  }

  SolveContext* Context() { return wb.engine().Context(); }
  solvesupport::EngineHarness& engine() { return wb.engine(); }

  void Constraint(int n, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), rhs);
  }
  // The objective, the variables and the constraint count; `type` 1 max, 2 min, 3 value of.
  void Model(const std::wstring& objective, const std::wstring& variables, int type, int constraints) {
    wb.Name(L"solver_opt", objective);
    wb.Name(L"solver_adj", variables);
    wb.Name(L"solver_typ", L"=" + std::to_wstring(type));
    wb.Name(L"solver_num", L"=" + std::to_wstring(constraints));
  }

  // The problem set up by the core (ordinal 1), as before an engine runs.
  void SetUpProblem() {
    ASSERT_EQ(engine().Setup(), 1);
    setUp = true;
  }
  // The bridge's model of the problem set up; the build's result code.
  int32_t Build(int32_t solve = 1, int32_t sparse = 0) {
    return bridge->Build(Context(), nullptr, solve, 0, 0, 0, sparse, 0);
  }
  // The built model's rows at each point against the rows through the cells there (`cells`, one
  // vector per point), each within `relative` x (1 + its size).
  void ExpectRowsAsCells(const std::vector<std::vector<double>>& points,
                         const std::vector<std::vector<double>>& cells, int m, double relative) {
    for (size_t p = 0; p < points.size(); ++p) {
      std::vector<double> f(static_cast<size_t>(m), -99);
      ASSERT_EQ(bridge->EvalReal(points[p].data(), f.data()), 1) << "point " << p;
      for (size_t i = 0; i < static_cast<size_t>(m); ++i)
        EXPECT_NEAR(f[i], cells[p][i], relative * (1 + std::fabs(cells[p][i]))) << "point " << p << " row " << i;
    }
  }
  // The built model's Jacobian at x (the objective's row included) as a dense m x n matrix, row by
  // row; empty where the bridge refuses it.
  std::vector<double> DenseJacobian(const std::vector<double>& x, int m, int n) {
    std::vector<Entry> entries;
    const int32_t answered = bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, x.data(), 0x100);
    EXPECT_EQ(answered, 1);
    if (answered != 1) return {};
    std::vector<double> jacobian(static_cast<size_t>(m * n), 0.0);
    for (const Entry& e : entries) {
      EXPECT_TRUE(e.row >= 0 && e.row < m && e.column >= 0 && e.column < n) << e.row << " " << e.column;
      if (e.row >= 0 && e.row < m && e.column >= 0 && e.column < n)
        jacobian[static_cast<size_t>(e.row * n + e.column)] = e.value;
    }
    return jacobian;
  }
  // Every row through the cells (the core's recalculation road); only before the bridge is built.
  std::vector<double> CellRows(const std::vector<double>& x) {
    std::vector<double> f;
    EXPECT_TRUE(engine().Evaluate(x, f));
    return f;
  }
  // The Jacobian by central differences through the cells, row-major m x n.
  std::vector<double> CellJacobian(const std::vector<double>& x) {
    const size_t n = x.size();
    const size_t m = static_cast<size_t>(engine().Rows());
    std::vector<double> jacobian(m * n, 0.0);
    for (size_t j = 0; j < n; ++j) {
      const double h = 1e-6 * std::max(1.0, std::fabs(x[j]));
      std::vector<double> up = x, down = x;
      up[j] += h;
      down[j] -= h;
      const std::vector<double> fu = CellRows(up), fd = CellRows(down);
      for (size_t i = 0; i < m; ++i) jacobian[i * n + j] = (fu[i] - fd[i]) / (2 * h);
    }
    return jacobian;
  }

  solvetest::SolveWorkbook wb;
  interp::InterpreterBridge* bridge = nullptr;
  bool setUp = false;
};

}  // namespace bridgetest
