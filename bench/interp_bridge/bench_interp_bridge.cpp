// The interpreter road against the recalculation road, side by side on the same workbook and
// through the same door an engine uses (the solve core's callbacks by ordinal):
//  - Evaluate/<road>/n: whole-model evaluations (every row at a new point) of a dense model of n
//    variables and n rows SUMPRODUCT(row, variables) plus a quadratic objective; evals_per_s, and
//    ns_per_term for the growth with n. Cells: each point written into the cells and recalculated.
//  - GrgSolve/<road>/n: a whole solve by the GRG engine of the chained Rosenbrock function in n
//    variables (min sum 100 (x[i+1] - x[i]^2)^2 + (1 - x[i])^2 with sum x <= n, start -1.2, 1, ...,
//    optimum 0 at all ones). On the interpreter road GRG takes exact Jacobians (ordinal 46); on the
//    recalculation road differences through the cells. Counters: whole-model evaluations (ordinal
//    17 calls; the difference Jacobians' one-variable evaluations of ordinal 42 come on top of them
//    on the recalculation road), exact Jacobians (ordinal 46), the result and the objective reached.
//    Measured here (release, loaded machine): n = 4: 12.0 ms and 146 evaluations through the cells
//    against 2.5 ms, 121 evaluations and 25 Jacobians on the interpreter road; n = 10: 16.1 ms, 298
//    against 5.0 ms, 237 and 55.
//  - GrgSolve/quadratic_<road>/200: the same solve of a dense convex quadratic of 200 variables
//    (every pair coupled through the square of their sum).
//    Measured here (release, machine loaded by eight builds): Rosenbrock n = 100: 7.6 s and 2298
//    evaluations through the cells against 0.27 s, 1875 evaluations and 424 Jacobians on the
//    interpreter road (both result 1, objectives 0.034 and 0.023); n = 200: 1.2 s, 81 against
//    50 ms, 65 and 16 (both stop at 195.25 with result 1, the engine's convergence test on the
//    long first steps); quadratic n = 200: 88 ms, 34 evaluations, result 2 against 3.2 ms, 16
//    evaluations, 3 Jacobians, result 0, both at 0.0225.
// Since SUM, PRODUCT, SUMSQ and SUMPRODUCT compute ranges of plain numbers on doubles and plain
// scalars copy directly, measured against the build before them, the two binaries run in turn on
// the same loaded machine (release, ns per term of Evaluate/interpreter, before -> after): n = 10
// 128 -> 30, n = 30 114 -> 14, n = 100 93 -> 9.7 (4x to 10x); the cells road meanwhile about 70,
// 18 and 8. The interpreter now evaluates the dense model faster than the cells up to n = 30 and within
// 1.2x of them at n = 100, where the per-row start of a pass (setting and comparing every variable)
// is a fifth of its time. GrgSolve/interpreter: 2.0 -> 1.4 ms at n = 4, 4.4 -> 3.3 ms at n = 10,
// with the same evaluations, Jacobians and objective.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "interp/frontend/interpreter_bridge.h"
#include "sheet/reference.h"
#include "solve/solve_context.h"
#include "solve_support/solve_workbook.h"

namespace {

using BridgeFn = interp::InterpreterBridge* (*)();

interp::InterpreterBridge* Bridge(solvetest::SolveWorkbook& wb) {
  auto get = reinterpret_cast<BridgeFn>(GetProcAddress(wb.engine().Module(), "BridgeTest_Bridge"));
  return get ? get() : nullptr;
}

std::wstring Cell(int row, int column) { return sheet::ColumnName(column) + std::to_wstring(row + 1); }

void DenseModel(solvetest::SolveWorkbook& wb, int n) {
  sheet::Sheet& s = wb.sheet();
  const std::wstring last = sheet::ColumnName(n);
  for (int j = 0; j < n; ++j) s.SetValue(0, 1 + j, sheet::Value::Num(1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s.SetValue(1 + i, 1 + j, sheet::Value::Num(double((i * 31 + j * 17) % 13) - 6));
    const std::wstring row = std::to_wstring(i + 2);
    s.SetFormula(1 + i, n + 1, L"=SUMPRODUCT(B" + row + L":" + last + row + L",$B$1:$" + last + L"$1)");
  }
  s.SetFormula(n + 2, 0, L"=SUMSQ(B1:" + last + L"1)");
  wb.Name(L"solver_adj", L"=Model!$B$1:$" + last + L"$1");
  wb.Name(L"solver_opt", L"=Model!$A$" + std::to_wstring(n + 3));
  wb.Name(L"solver_typ", L"=2");
  wb.Name(L"solver_num", L"=1");
  const std::wstring rowColumn = sheet::ColumnName(n + 1);
  wb.Name(L"solver_lhs1", L"=Model!$" + rowColumn + L"$2:$" + rowColumn + L"$" + std::to_wstring(n + 1));
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=100");
}

// Sets the model up as an engine would, with the interpreter's model built on its road; false,
// with the benchmark skipped, when that fails.
bool StartProblem(benchmark::State& state, solvetest::SolveWorkbook& wb, bool interpreter,
                  interp::InterpreterBridge*& bridge) {
  wb.engine().SetPauseAnswer(-1);
  if (wb.engine().Setup() != 1) {
    state.SkipWithError("set-up failed");
    return false;
  }
  bridge = Bridge(wb);
  if (interpreter && (!bridge || bridge->Build(wb.engine().Context(), nullptr, 1, 0, 0, 0, 0, 0) != 0 || !bridge->Built())) {
    state.SkipWithError("the interpreter's model was not built");
    wb.engine().End();
    return false;
  }
  return true;
}

// Whole-model evaluations as the engine asks for them, each at a new point (the variables of x
// moved by 0.5 in turn), for as long as the benchmark runs; evals_per_s.
void EvaluateInTurn(benchmark::State& state, solvetest::SolveWorkbook& wb, std::vector<double> x) {
  std::vector<double> f;
  int64_t k = 0;
  for (auto _ : state) {
    x[static_cast<size_t>(k % static_cast<int64_t>(x.size()))] += 0.5;
    ++k;
    if (!wb.engine().Evaluate(x, f)) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Evaluate(benchmark::State& state, bool interpreter) {
  const int n = static_cast<int>(state.range(0));
  solvetest::SolveWorkbook wb(AMBREL_BRIDGE_TEST_MODULE);
  DenseModel(wb, n);
  interp::InterpreterBridge* bridge = nullptr;
  if (!StartProblem(state, wb, interpreter, bridge)) return;
  EvaluateInTurn(state, wb, std::vector<double>(static_cast<size_t>(n), 1.0));
  state.counters["ns_per_term"] = benchmark::Counter(static_cast<double>(state.iterations()) * n * n,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (bridge) bridge->Free(wb.engine().Context(), nullptr);
  wb.engine().End();
}

// The model of a GRG solve: minimise A2 over A1 to the n-th column of row 1 with A3 <= n, on the
// road asked for.
void GrgModelNames(solvetest::SolveWorkbook& wb, int n, bool interpreter) {
  wb.Name(L"solver_adj", L"=Model!$A$1:$" + sheet::ColumnName(n - 1) + L"$1");
  wb.Name(L"solver_opt", L"=Model!$A$2");
  wb.Name(L"solver_typ", L"=2");
  wb.Name(L"solver_eng", L"=1");
  wb.Name(L"solver_num", L"=1");
  wb.Name(L"solver_lhs1", L"=Model!$A$3");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=" + std::to_wstring(n));
  wb.Name(L"solver_int", interpreter ? L"=1" : L"=2");
  wb.Name(L"solver_mda", L"=1");
  wb.Name(L"solver_dia", interpreter ? L"=2" : L"=1");
  wb.Name(L"solver_itr", L"=10000");
}

void RosenbrockModel(solvetest::SolveWorkbook& wb, int n, bool interpreter) {
  sheet::Sheet& s = wb.sheet();
  for (int j = 0; j < n; ++j) s.SetValue(0, j, sheet::Value::Num(j % 2 == 0 ? -1.2 : 1.0));
  std::wstring objective = L"=0";
  for (int j = 0; j + 1 < n; ++j) {
    const std::wstring a = Cell(0, j), b = Cell(0, j + 1);
    objective += L"+100*(" + b + L"-" + a + L"^2)^2+(1-" + a + L")^2";
  }
  s.SetFormula(1, 0, objective);
  s.SetFormula(2, 0, L"=SUM(A1:" + Cell(0, n - 1) + L")");
  GrgModelNames(wb, n, interpreter);
}

// A dense convex quadratic in n variables for GRG: min sum (x[j] - c[j])^2 + (sum x)^2 / n with
// sum x <= n, every pair of variables coupled through the square of the sum.
void DenseQuadraticModel(solvetest::SolveWorkbook& wb, int n, bool interpreter) {
  sheet::Sheet& s = wb.sheet();
  for (int j = 0; j < n; ++j) {
    s.SetValue(0, j, sheet::Value::Num(0));
    s.SetValue(3, j, sheet::Value::Num(double((j * 7) % 11) - 5));
  }
  const std::wstring last = sheet::ColumnName(n - 1);
  const std::wstring x = L"A1:" + last + L"1", c = L"A4:" + last + L"4";
  s.SetFormula(1, 0, L"=SUMPRODUCT((" + x + L"-" + c + L")^2)+SUM(" + x + L")^2/" + std::to_wstring(n));
  s.SetFormula(2, 0, L"=SUM(" + x + L")");
  GrgModelNames(wb, n, interpreter);
  wb.Name(L"solver_neg", L"=2");
}

using ModelWriter = void (*)(solvetest::SolveWorkbook&, int, bool);

void GrgSolve(benchmark::State& state, bool interpreter, ModelWriter writeModel) {
  const int n = static_cast<int>(state.range(0));
  double evaluations = 0, jacobians = 0, objective = 0, result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    solvetest::SolveWorkbook wb(AMBREL_BRIDGE_TEST_MODULE);
    writeModel(wb, n, interpreter);
    wb.engine().SetPauseAnswer(-1);
    state.ResumeTiming();
    result = wb.engine().RunInExcel(0);
    state.PauseTiming();
    evaluations = wb.engine().Context()->statistics.functionEvals;
    jacobians = wb.engine().Context()->statistics.jacobianEvals;
    objective = wb.Value(L"A2");
    state.ResumeTiming();
  }
  state.counters["result"] = result;
  state.counters["evaluations"] = evaluations;
  state.counters["jacobians"] = jacobians;
  state.counters["objective"] = objective;
}

// What one iteration of a derivative-based engine asks of a road: the value of every row at a new
// point and every row's gradient there. Through the cells, the engine's forward differences as GRG
// takes them (the point, then one variable moved at a time, the previous one put back, each time a
// recalculation); on the interpreter road, the point and the exact Jacobian (ordinal 46). The ratio
// of the two times is the figure of road_ratios.py, which runs both roads in one go.
// Measured here (release, machine loaded by eight builds; cells / interpreter, before -> after the
// recalculation's operators on plain numbers, SUMPRODUCT over the stored cells and ranges read row
// by row, and the interpreter's element-wise results exchanged onto its stack): Rosenbrock 100
// 14.0 / 0.217 ms -> 5.7 / 0.124 ms, Rosenbrock 200 55.5 / 0.428 -> 21.7 / 0.268, quadratic 200
// 14.1 / 0.228 -> 8.1 / 0.103; median ratio 65x -> 78x (whole GRG solves: 31x, 35x, 21x -> 25x,
// 26x, 20x, the cells road having gained more than the interpreter). SUM, SUMSQ and SUMPRODUCT over
// ranges as one adjoint entry each, against the entries of the general fold (road_ratios.py, one
// run each, machine loaded by eight builds): quadratic 200 0.111 -> 0.071 ms on the interpreter
// road, the Rosenbrock models unchanged (their sums are chains of operators); the GRG solves take
// the same evaluations and Jacobians to the same objectives.
int32_t TakeEntry(SolveContext*, void* sum, int32_t, int32_t, double value, double*) {
  *static_cast<double*>(sum) += value;
  return 1;
}

void Derivatives(benchmark::State& state, bool interpreter, ModelWriter writeModel) {
  const int n = static_cast<int>(state.range(0));
  solvetest::SolveWorkbook wb(AMBREL_BRIDGE_TEST_MODULE);
  writeModel(wb, n, interpreter);
  interp::InterpreterBridge* bridge = nullptr;
  if (!StartProblem(state, wb, interpreter, bridge)) return;
  const EngineCallbacks& cb = wb.engine().Callbacks();
  SolveContext* context = wb.engine().Context();
  std::vector<double> x(static_cast<size_t>(n)), f(static_cast<size_t>(std::max(wb.engine().Rows(), 1)));
  for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = j % 2 == 0 ? -1.2 : 1.0;
  double sum = 0;
  int64_t k = 0;
  bool ok = true;
  for (auto _ : state) {
    x[static_cast<size_t>(k++ % n)] += 1e-3;
    ok = cb.evalFunctions(context, x.data(), f.data()) == 1;
    if (ok && interpreter) {
      ok = cb.evalJacobian(context, &sum, reinterpret_cast<void*>(&TakeEntry), 0, x.data(), 0x500) == 1;
    } else {
      for (int j = 0, last = -1; ok && j < n; last = j++) {
        const double xj = x[static_cast<size_t>(j)], h = 1e-8 * (std::fabs(xj) + 1);
        ok = cb.evalTwoVariables(context, f.data(), last, last < 0 ? 0.0 : x[static_cast<size_t>(last)], j, xj + h) == 1;
        sum += f[0];
      }
    }
    if (!ok) {
      state.SkipWithError("evaluation failed");
      break;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (bridge && interpreter) bridge->Free(context, nullptr);
  wb.engine().End();
}

// Building the interpreter's model of n used rows whose formulas name whole columns
// (SUMPRODUCT(B:B,C:C), SUM(C:C)) against the same model naming the rows in use (B1:Bn, C1:Cn):
// a whole column is read to the sheet's used range, so both cost the same and grow with n, never
// with the sheet's 1,048,576 rows.
void ColumnsModel(solvetest::SolveWorkbook& wb, int n, bool wholeColumns) {
  sheet::Sheet& s = wb.sheet();
  for (int i = 0; i < n; ++i) {
    s.SetValue(i, 1, sheet::Value::Num(double((i * 7) % 11) + 1));
    s.SetValue(i, 2, sheet::Value::Num(0));
  }
  const std::wstring last = std::to_wstring(n);
  const std::wstring b = wholeColumns ? L"B:B" : L"B1:B" + last, c = wholeColumns ? L"C:C" : L"C1:C" + last;
  s.SetFormula(0, 4, L"=SUMPRODUCT(" + b + L"," + c + L")");
  s.SetFormula(1, 4, L"=SUM(" + c + L")");
  wb.Name(L"solver_adj", L"=Model!$C$1:$C$" + last);
  wb.Name(L"solver_opt", L"=Model!$E$1");
  wb.Name(L"solver_typ", L"=1");
  wb.Name(L"solver_num", L"=1");
  wb.Name(L"solver_lhs1", L"=Model!$E$2");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=10");
}

void BuildColumns(benchmark::State& state, bool wholeColumns) {
  const int n = static_cast<int>(state.range(0));
  solvetest::SolveWorkbook wb(AMBREL_BRIDGE_TEST_MODULE);
  ColumnsModel(wb, n, wholeColumns);
  wb.engine().SetPauseAnswer(-1);
  if (wb.engine().Setup() != 1) {
    state.SkipWithError("set-up failed");
    return;
  }
  interp::InterpreterBridge* bridge = Bridge(wb);
  SolveContext* context = wb.engine().Context();
  for (auto _ : state) {
    if (!bridge || bridge->Build(context, nullptr, 1, 0, 0, 0, 0, 0) != 0 || !bridge->Built()) {
      state.SkipWithError("the interpreter's model was not built");
      break;
    }
    bridge->Free(context, nullptr);
  }
  state.counters["time_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  wb.engine().End();
}

// Evaluations on the interpreter road of n used rows whose formulas name whole columns against the
// same model naming the rows in use, as BuildColumns builds them, with a third row that counts and
// compares blank cells: SUMPRODUCT(--(C:C=0))+COUNTIF(B:B,"<>3")+COUNTBLANK(C:C). A whole column is
// held to the cells in use and its blank rows past them are one row, so each evaluation of both
// forms costs alike and grows with n, never with the sheet's 1,048,576 rows.
// Measured here (release, quiet machine, whole columns / rows in use): n = 100 24.0 / 23.3 us,
// n = 1000 222 / 220 us; against the build that cut whole columns to the cells in use (and so
// counted 3 blank cells where there are 1,048,573), 1.05 and 1.04 times its time.
void EvaluateColumns(benchmark::State& state, bool wholeColumns) {
  const int n = static_cast<int>(state.range(0));
  solvetest::SolveWorkbook wb(AMBREL_BRIDGE_TEST_MODULE);
  ColumnsModel(wb, n, wholeColumns);
  const std::wstring last = std::to_wstring(n);
  const std::wstring b = wholeColumns ? L"B:B" : L"B1:B" + last, c = wholeColumns ? L"C:C" : L"C1:C" + last;
  wb.sheet().SetFormula(2, 4, L"=SUMPRODUCT(--(" + c + L"=0))+COUNTIF(" + b + L",\"<>3\")+COUNTBLANK(" + c + L")");
  wb.Name(L"solver_num", L"=2");
  wb.Name(L"solver_lhs2", L"=Model!$E$3");
  wb.Name(L"solver_rel2", L"=1");
  wb.Name(L"solver_rhs2", L"=10000000");
  interp::InterpreterBridge* bridge = nullptr;
  if (!StartProblem(state, wb, true, bridge)) return;
  EvaluateInTurn(state, wb, std::vector<double>(static_cast<size_t>(n), 0.0));
  if (bridge) bridge->Free(wb.engine().Context(), nullptr);
  wb.engine().End();
}

}  // namespace

BENCHMARK_CAPTURE(EvaluateColumns, whole_columns, true)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EvaluateColumns, used_rows, false)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BuildColumns, whole_columns, true)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildColumns, used_rows, false)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Evaluate, cells, false)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Evaluate, interpreter, true)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GrgSolve, cells, false, RosenbrockModel)
    ->Arg(4)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GrgSolve, interpreter, true, RosenbrockModel)
    ->Arg(4)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GrgSolve, quadratic_cells, false, DenseQuadraticModel)
    ->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GrgSolve, quadratic_interpreter, true, DenseQuadraticModel)
    ->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(Derivatives, rosenbrock_cells, false, RosenbrockModel)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Derivatives, rosenbrock_interpreter, true, RosenbrockModel)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Derivatives, quadratic_cells, false, DenseQuadraticModel)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Derivatives, quadratic_interpreter, true, DenseQuadraticModel)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
