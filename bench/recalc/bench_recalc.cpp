// What a solve through the spreadsheet costs per trial point: write the variable cells of a dense
// model (n variables, m rows of SUMPRODUCT(row, vars)) and recalculate, against a plain C++ loop
// computing the same sums over double arrays ("ns_per_term" of both is the figure to compare);
// a chain of dependent cells, changed at its head or in its middle, whose cost should follow
// the number of cells that depend on the change; and an exact VLOOKUP over whole columns (A:E)
// beside the same lookup over the used area only (A1:En), whose costs should be alike: whole
// columns are read where cells are stored; and array computations over whole columns and whole
// rows beside the same over the used cells, whose costs should be alike too.
// DenseModel against PlainLoop, ns per term at n = 200, 400, 800 (release, loaded machine; median of
// three): 5.1, 3.3, 4.3 against 0.57, 0.67, 0.70 (9x, 5x, 6x) before SUMPRODUCT multiplied the
// stored cells in place; 2.1, 1.3, 1.3 against 0.45, 0.58, 0.59 (4.7x, 2.3x, 2.2x) after.
// bench/interp_bridge/road_ratios.py prints the ratios.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "sheet/reference.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void DenseModel(benchmark::State& state) {
  const int n = int(state.range(0)), m = n;
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  // Variables in row 1, columns B..; coefficient rows 2..m+1; formulas in the column after them.
  const std::wstring lastCol = ColumnName(n);
  for (int j = 0; j < n; ++j) s.SetValue(0, 1 + j, Value::Num(1));
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) s.SetValue(1 + i, 1 + j, Value::Num(double((i * 31 + j * 17) % 13) - 6));
    std::wstring row = std::to_wstring(i + 2);
    s.SetFormula(1 + i, n + 1, L"=SUMPRODUCT(B" + row + L":" + lastCol + row + L",$B$1:$" + lastCol + L"$1)");
  }
  app.Calculate();
  ValueArray x(1, n);
  double t = 0;
  for (auto _ : state) {
    t += 0.001;
    for (int j = 0; j < n; ++j) x.items[size_t(j)] = Value::Num(t + j);
    s.SetValues({0, 1, 0, n}, x);
    app.Calculate();
    benchmark::DoNotOptimize(s.GetValue(m, n + 1));
  }
  const double terms = double(n) * m;
  state.counters["ns_per_term"] = benchmark::Counter(terms,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void PlainLoop(benchmark::State& state) {
  const int n = int(state.range(0)), m = n;
  std::vector<double> a(static_cast<size_t>(n) * m), x(static_cast<size_t>(n)), y(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[size_t(i) * n + j] = double((i * 31 + j * 17) % 13) - 6;
  double t = 0;
  for (auto _ : state) {
    t += 0.001;
    for (int j = 0; j < n; ++j) x[size_t(j)] = t + j;
    for (int i = 0; i < m; ++i) {
      double s = 0;
      const double* row = &a[size_t(i) * n];
      for (int j = 0; j < n; ++j) s += row[j] * x[size_t(j)];
      y[size_t(i)] = s;
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_term"] = benchmark::Counter(double(n) * m,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A chain A1 -> A2 = A1+1 -> ... ; range(1) is the row changed (0: the head, every cell depends).
void Chain(benchmark::State& state) {
  const int n = int(state.range(0));
  const int changed = int(state.range(1));
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  s.SetValue(0, 0, Value::Num(0));
  for (int i = 1; i < n; ++i) s.SetFormula(i, 0, L"=A" + std::to_wstring(i) + L"+1");
  app.Calculate();
  double v = 0;
  const uint64_t before = app.EvaluationCount();
  for (auto _ : state) {
    s.SetValue(changed, 0, Value::Num(++v));
    app.Calculate();
  }
  const double perIteration = double(app.EvaluationCount() - before) / double(state.iterations());
  state.counters["cells_recomputed"] = perIteration;
  state.counters["ns_per_cell"] = benchmark::Counter(perIteration,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// range(0) used rows in A:E; range(1) 1 for the whole columns A:E, 0 for the used area A1:En. The
// key is alternately in the first and the last row, so the exact search walks half the rows on average.
void WholeColumnLookup(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool whole = state.range(1) != 0;
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 5; ++k) s.SetValue(i, k, Value::Num(double(i * 5 + k)));
  const std::wstring table = whole ? L"A:E" : L"A1:E" + std::to_wstring(n);
  s.SetFormula(0, 6, L"=VLOOKUP(F1," + table + L",2,FALSE)");
  double v = 0;
  for (auto _ : state) {
    v = v == 0 ? double((n - 1) * 5) : 0;
    s.SetValue(0, 5, Value::Num(v));
    app.Calculate();
    benchmark::DoNotOptimize(s.GetValue(0, 6));
  }
  state.counters["ns_per_used_row"] = benchmark::Counter(double(n),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

// Eight array formulas over whole columns R:T of a table of range(0) used rows (range(1) 1), beside
// the same eight over the used rows R1:Tn (range(1) 0), all recalculated each iteration; range(1)
// 2 is range(1) 1 with the blank cells of the sheet's last row read by another formula. The rows
// below the used cells are computed once, so all should cost alike ("ratio" of their times) and
// take alike memory: "peak_mb" is the process's peak resident size (run each alone, with
// --benchmark_filter='WholeColumnArrays/5/1$' and so on, to compare them).
// CPU time of the eight, used rows against whole columns (release, machine loaded about 4x): n = 5
// 0.016 ms against 7.8 ms, n = 1000 18 ms against 28 ms (1.6x); peak 7 MB against 31 MB. Before the
// rows below the used cells were computed once, one such formula took 10 s and 430 MB. With the
// last row read (range(1) 2): n = 5 10.9 ms, 31 MB; while a blank cell kept for its readers still
// counted as used, 9.3 s and 631 MB.
void WholeColumnArrays(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool whole = state.range(1) != 0;
  const bool lastRowRead = state.range(1) == 2;
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Sheet& s = app.AddWorkbook().sheet(0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) s.SetValue(i, 17 + k, Value::Num(double((i * 7 + k * 3) % 11) - 5));
  const std::wstring used = std::to_wstring(n);
  auto cols = [&](const wchar_t* a, const wchar_t* b) {
    return whole ? std::wstring(a) + L":" + b : std::wstring(a) + L"1:" + b + used;
  };
  const std::wstring rt = cols(L"R", L"T"), r = cols(L"R", L"R"), t = cols(L"T", L"T");
  const std::wstring formulas[] = {L"=SUMPRODUCT(" + rt + L"*2)",       L"=SUM(" + rt + L"*" + rt + L")",
                                   L"=SUMPRODUCT((" + r + L">0)*" + t + L")", L"=SUM(IFERROR(1/" + r + L",0))",
                                   L"=MAX(" + rt + L"+1)",              L"=SUMPRODUCT(" + r + L"," + t + L")",
                                   L"=SUM(IF(" + r + L">" + t + L",1,0))",    L"=SUMPRODUCT(ABS(" + rt + L"))"};
  for (int i = 0; i < 8; ++i) s.SetArrayFormula(Area::Cell(i, 0), formulas[i]);
  if (lastRowRead) s.SetFormula(8, 0, L"=R1048576+S1048576+T1048576");
  double v = 0;
  for (auto _ : state) {
    v += 1;
    s.SetValue(0, 17, Value::Num(v));
    app.CalculateFull();
    benchmark::DoNotOptimize(s.GetValue(0, 0));
  }
  state.counters["peak_mb"] = double(PeakKilobytes()) / 1024.0;
}

// A defined name of whole-row comparisons of different heights, =(14:83=14:60)+... a hundred
// times, read by one cell (range(0) 0), beside the same expression as that cell's array formula
// (1) and the same over the used columns only, A14:E83=A14:E60 (2); the sheet's used cells are
// A1:E100. The columns right of the used cells are computed once, so all three should cost alike
// ("ratio" of their times). CPU time of name, array formula, used columns (release, machine loaded
// about 35x): 8.2 ms, 8.4 ms, 7.0 ms (1.2x); while whole rows were computed 16,384 columns wide,
// 224 s, 200 s, 8.7 ms (26,000x).
void WholeRowComparisons(benchmark::State& state) {
  const int64_t form = state.range(0);
  Application app;
  app.SetCalculation(CalculationMode::Manual);
  Workbook& book = app.AddWorkbook();
  Sheet& s = book.sheet(0);
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 5; ++k) s.SetValue(i, k, Value::Num(double((i * 7 + k) % 3)));
  const std::wstring term = form == 2 ? L"(A14:E83=A14:E60)" : L"(14:83=14:60)";
  std::wstring expression = term;
  for (int i = 1; i < 100; ++i) expression += L"+" + term;
  const std::wstring summed = L"=SUM(IFERROR(" + std::wstring(form == 0 ? L"Rows" : expression) + L",0))";
  if (form == 0) book.DefineName(L"Rows", L"=" + expression);
  s.SetArrayFormula(Area::Cell(0, 6), summed);
  double v = 0;
  for (auto _ : state) {
    v = v == 0 ? 1 : 0;
    s.SetValue(20, 0, Value::Num(v));
    app.Calculate();
    benchmark::DoNotOptimize(s.GetValue(0, 6));
  }
}

}  // namespace

BENCHMARK(DenseModel)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(Chain)->Args({100000, 0})->Args({100000, 50000})->Args({100000, 90000})->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WholeColumnLookup)->Args({1000, 1})->Args({1000, 0})->Args({100000, 1})->Args({100000, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(WholeRowComparisons)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeColumnArrays)->Args({5, 0})->Args({5, 1})->Args({5, 2})->Args({1000, 0})->Args({1000, 1})
    ->Args({1000, 2})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
