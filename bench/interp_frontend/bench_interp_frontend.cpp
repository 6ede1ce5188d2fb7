// Evaluations per second of the interpreter's evaluator against the stand-in spreadsheet's
// recalculation, on the same workbooks: the dense model of bench/recalc (n variables, n rows of
// SUMPRODUCT(row, variables)) and a chain of n dependent cells. Each pair runs side by side at
// the same sizes; "evals_per_s" counts whole-model evaluations (every row, or the chain's end),
// "ns_per_term" / "ns_per_cell" show how the cost grows with the model. The interpreter's forward
// gradient of the dense model is reported beside them.
//
// The forward gradient alone (ForwardGradient/<model>/n) on the models of bench/interp_bridge.
//
// The node-value cache: m functions that all read the end of a shared chain of 1,000 cells (the
// rows of a Jacobian over common intermediate cells), every function at each new point, with the
// cache (cached = 1) and with it cleared before each function (cached = 0), in the real mode and
// by reverse gradients (per-node adjoint entries against the flat tape); the ratio of the two
// times is the gain.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/functions/core/library_catalogue.h"
#include "interp/values/interpreter_context.h"
#include "sheet/reference.h"
#include "sheet/workbook.h"
#include "support/stand_in_reader.h"

using namespace sheet;

namespace {

void FillDense(Sheet& s, int n) {
  const std::wstring lastCol = ColumnName(n);
  for (int j = 0; j < n; ++j) s.SetValue(0, 1 + j, Value::Num(1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s.SetValue(1 + i, 1 + j, Value::Num(double((i * 31 + j * 17) % 13) - 6));
    const std::wstring row = std::to_wstring(i + 2);
    s.SetFormula(1 + i, n + 1, L"=SUMPRODUCT(B" + row + L":" + lastCol + row + L",$B$1:$" + lastCol + L"$1)");
  }
}

void BuildChain(Sheet& s, int n) {
  s.SetValue(0, 0, Value::Num(0));
  for (int i = 1; i < n; ++i) s.SetFormula(i, 0, L"=A" + std::to_wstring(i) + L"*1.000001+1");
}

// The interpreter's model of a workbook: given variable cells and function cells (0-based).
struct Model {
  explicit Model(Workbook& workbook) : book(workbook), reader(workbook) { library.reader = &reader; }
  bool Build(const std::vector<std::pair<int, int>>& variableCells, const std::vector<std::pair<int, int>>& cells) {
    for (auto [r, c] : variableCells)
      variables.Add(interp::CellRef{0, 1, r + 1, static_cast<int16_t>(c + 1)}, 1.0);
    for (auto [r, c] : cells) {
      interp::ProblemFunction f;
      f.cell = interp::CellRange{0, 1, r + 1, static_cast<int16_t>(c + 1), r + 1, static_cast<int16_t>(c + 1)};
      functions.functions.push_back(std::move(f));
    }
    parser = std::make_unique<interp::CellFormulaParser>(&context, &reader, &catalogue);
    if (!parser->PrepareModel(&functions, &variables, 0, interp::kBridgeParserFlags) || !parser->ParseAll()) return false;
    evaluator = std::make_unique<interp::FormulaEvaluator>(&context, parser.get(), &functions, &variables);
    return true;
  }
  // The dense model: variables in row 1, one function per SUMPRODUCT row.
  bool BuildDense(int n) {
    FillDense(book.sheet(0), n);
    std::vector<std::pair<int, int>> vars, cells;
    for (int j = 0; j < n; ++j) vars.push_back({0, 1 + j});
    for (int i = 0; i < n; ++i) cells.push_back({1 + i, n + 1});
    return Build(vars, cells);
  }
  Workbook& book;
  interp::InterpreterContext context;
  testsupport::StandInReader reader;
  interp::FunctionLibrary library{&context};
  interp::LibraryCatalogue catalogue{library};
  interp::FunctionTable functions;
  interp::VariableTable variables;
  std::unique_ptr<interp::CellFormulaParser> parser;
  std::unique_ptr<interp::FormulaEvaluator> evaluator;
};

void SetCounters(benchmark::State& state, double units, const char* perUnit) {
  state.counters["evals_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters[perUnit] =
      benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DenseRecalculation(benchmark::State& state) {
  const int n = int(state.range(0));
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  FillDense(s, n);
  app.Calculate();
  ValueArray x(1, n);
  double t = 0;
  for (auto _ : state) {
    t += 0.001;
    for (int j = 0; j < n; ++j) x.items[size_t(j)] = Value::Num(t + j);
    s.SetValues({0, 1, 0, n}, x);
    app.Calculate();
    benchmark::DoNotOptimize(s.GetValue(n, n + 1));
  }
  SetCounters(state, double(n) * n, "ns_per_term");
}

void DenseInterpreter(benchmark::State& state) {
  const int n = int(state.range(0));
  Application app;
  Workbook& book = app.AddWorkbook();
  Model model(book);
  if (!model.BuildDense(n)) {
    state.SkipWithError("model not built");
    return;
  }
  std::vector<double> x(size_t(n), 1.0);
  double t = 0, value = 0, total = 0;
  for (auto _ : state) {
    t += 0.001;
    for (int j = 0; j < n; ++j) x[size_t(j)] = t + j;
    for (int i = 0; i < n; ++i) {
      model.evaluator->EvalReal(i, x, value);
      total += value;
    }
    benchmark::DoNotOptimize(total);
  }
  SetCounters(state, double(n) * n, "ns_per_term");
}

void DenseInterpreterGradient(benchmark::State& state) {
  const int n = int(state.range(0));
  Application app;
  Workbook& book = app.AddWorkbook();
  Model model(book);
  if (!model.BuildDense(n)) {
    state.SkipWithError("model not built");
    return;
  }
  std::vector<double> x(size_t(n), 1.0), g;
  double value = 0, t = 0;
  for (auto _ : state) {
    // A new point each time, so that no cached node value answers.
    t += 0.001;
    for (int j = 0; j < n; ++j) x[size_t(j)] = t + j;
    for (int i = 0; i < n; ++i) model.evaluator->Gradient(i, x, value, g);
    benchmark::DoNotOptimize(g.data());
  }
  SetCounters(state, double(n) * n, "ns_per_term");
}

// The forward gradient of one objective over n variables in row 1: the chained Rosenbrock function
// (each term on two variables, their sum on all) and the dense quadratic SUMPRODUCT((x - c)^2) +
// SUM(x)^2 / n of bench/interp_bridge. Sparse gradients carry only the variables a value depends
// on until half of them, dense gradients every variable.
void ForwardGradient(benchmark::State& state, bool quadratic) {
  const int n = int(state.range(0));
  Application app;
  Workbook& book = app.AddWorkbook();
  Sheet& s = book.sheet(0);
  std::wstring formula = L"=0";
  const std::wstring last = ColumnName(n - 1);
  if (quadratic) {
    for (int j = 0; j < n; ++j) s.SetValue(3, j, Value::Num(double((j * 7) % 11) - 5));
    formula = L"=SUMPRODUCT((A1:" + last + L"1-A4:" + last + L"4)^2)+SUM(A1:" + last + L"1)^2/" + std::to_wstring(n);
  } else {
    for (int j = 0; j + 1 < n; ++j) {
      const std::wstring a = ColumnName(j) + L"1", b = ColumnName(j + 1) + L"1";
      formula += L"+100*(" + b + L"-" + a + L"^2)^2+(1-" + a + L")^2";
    }
  }
  std::vector<std::pair<int, int>> vars;
  for (int j = 0; j < n; ++j) {
    s.SetValue(0, j, Value::Num(1));
    vars.push_back({0, j});
  }
  s.SetFormula(1, 0, formula);
  Model model(book);
  if (!model.Build(vars, {{1, 0}})) {
    state.SkipWithError("model not built");
    return;
  }
  std::vector<double> x(size_t(n), 1.0), g;
  double value = 0, t = 0;
  for (auto _ : state) {
    t += 0.001;
    for (int j = 0; j < n; ++j) x[size_t(j)] = (j % 2 ? 1.0 : -1.2) + t;
    model.evaluator->Gradient(0, x, value, g);
    benchmark::DoNotOptimize(g.data());
  }
}

void ChainRecalculation(benchmark::State& state) {
  const int n = int(state.range(0));
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  BuildChain(s, n);
  app.Calculate();
  double v = 0;
  for (auto _ : state) {
    s.SetValue(0, 0, Value::Num(++v));
    app.Calculate();
    benchmark::DoNotOptimize(s.GetValue(n - 1, 0));
  }
  SetCounters(state, n, "ns_per_cell");
}

void ChainInterpreter(benchmark::State& state) {
  const int n = int(state.range(0));
  Application app;
  Workbook& book = app.AddWorkbook();
  BuildChain(book.sheet(0), n);
  Model model(book);
  if (!model.Build({{0, 0}}, {{n - 1, 0}})) {
    state.SkipWithError("model not built");
    return;
  }
  std::vector<double> x{0};
  double value = 0;
  for (auto _ : state) {
    x[0] += 1;
    model.evaluator->EvalReal(0, x, value);
    benchmark::DoNotOptimize(value);
  }
  SetCounters(state, n, "ns_per_cell");
}

// Variables in row 1 (columns B..), a chain of 1,000 cells in column A from row 3 that starts at
// B1, and m functions in column C, each the chain's end times its own variable.
bool BuildShared(Workbook& book, Model& model, int m) {
  Sheet& s = book.sheet(0);
  constexpr int kChain = 1000;
  for (int j = 0; j < m; ++j) s.SetValue(0, 1 + j, Value::Num(1));
  s.SetFormula(2, 0, L"=B1*1.000001+1");
  for (int i = 3; i < 2 + kChain; ++i) s.SetFormula(i, 0, L"=A" + std::to_wstring(i) + L"*1.000001+B1");
  std::vector<std::pair<int, int>> vars, cells;
  for (int j = 0; j < m; ++j) {
    vars.push_back({0, 1 + j});
    s.SetFormula(2 + j, 2, L"=$A$" + std::to_wstring(1 + kChain) + L"*" + ColumnName(2 + j) + L"1");
    cells.push_back({2 + j, 2});
  }
  return model.Build(vars, cells);
}

void SharedChain(benchmark::State& state, bool reverse) {
  const int m = int(state.range(0));
  const bool cached = state.range(1) != 0;
  Application app;
  Workbook& book = app.AddWorkbook();
  Model model(book);
  if (!BuildShared(book, model, m)) {
    state.SkipWithError("model not built");
    return;
  }
  std::vector<double> x(size_t(m), 1.0), g;
  double t = 0, value = 0;
  for (auto _ : state) {
    t += 0.001;
    x[0] = 1 + t;
    for (int i = 0; i < m; ++i) {
      if (!cached) model.evaluator->ClearCache();
      if (reverse) model.evaluator->ReverseGradient(i, x, value, g, cached);
      else model.evaluator->EvalReal(i, x, value);
    }
    benchmark::DoNotOptimize(value);
  }
  SetCounters(state, m, "ns_per_function");
}

void SharedChainValues(benchmark::State& state) { SharedChain(state, false); }
void SharedChainReverseGradients(benchmark::State& state) { SharedChain(state, true); }

}  // namespace

BENCHMARK(SharedChainValues)->ArgsProduct({{10, 100}, {0, 1}})->ArgNames({"m", "cached"})->Unit(benchmark::kMicrosecond);
BENCHMARK(SharedChainReverseGradients)
    ->ArgsProduct({{10, 100}, {0, 1}})
    ->ArgNames({"m", "cached"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseRecalculation)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseInterpreter)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseInterpreterGradient)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ForwardGradient, rosenbrock, false)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ForwardGradient, quadratic, true)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainRecalculation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainInterpreter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
