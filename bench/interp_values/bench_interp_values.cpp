// What the typed values cost over plain doubles: a formula-like chain of scalar operations
// (a*x + b, compared with a bound) through the interpreter's operators, each result kept with
// Assign as a cell node keeps it, beside the same chain on doubles ("ns_per_op" of both is the
// figure to compare); and the per-trial sum of two trial vectors beside a plain loop over two
// arrays ("ns_per_trial"). The scalar paths allocate nothing once the result slot exists.
#include <benchmark/benchmark.h>

#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/trial_vector.h"

using namespace interp;

namespace {

constexpr int kChain = 1000;

void ScalarOperators(benchmark::State& state) {
  InterpreterContext context;
  TypedValue a(&context), x(&context), b(&context), bound(&context), kept(&context);
  a.SetReal(1.0001);
  b.SetScalar(kKindInteger, 3);
  bound.SetReal(1e6);
  x.SetReal(0.5);
  for (auto _ : state) {
    for (int i = 0; i < kChain; ++i) {
      kept.Assign(MulValueValue(a, x));
      x.Assign(AddValueValue(kept, b));
      kept.Assign(CompareLess(x, bound));
    }
    benchmark::DoNotOptimize(x.real());
  }
  state.counters["ns_per_op"] = benchmark::Counter(3.0 * kChain, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

void PlainDoubles(benchmark::State& state) {
  double a = 1.0001, x = 0.5, b = 3, bound = 1e6;
  bool below = false;
  for (auto _ : state) {
    for (int i = 0; i < kChain; ++i) {
      benchmark::DoNotOptimize(a);
      const double kept = a * x;
      x = kept + b;
      below = x < bound;
      benchmark::DoNotOptimize(below);
    }
    benchmark::DoNotOptimize(x);
  }
  state.counters["ns_per_op"] = benchmark::Counter(3.0 * kChain, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

void TrialVectorSum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  InterpreterContext context;
  context.trialCount = n;
  TypedValue x(&context), y(&context), kept(&context);
  for (TypedValue* v : {&x, &y}) {
    v->ChangeKind(kKindTrialVector);
    auto& t = v->PayloadAs<TrialVector>();
    t.Resize(n, &context);
    for (int i = 1; i <= n; ++i) t.at(i) = i * 0.5;
  }
  for (auto _ : state) {
    kept.Assign(AddValueValue(x, y));
    benchmark::DoNotOptimize(kept.PayloadAs<TrialVector>().at(1));
  }
  state.counters["ns_per_trial"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PlainArraySum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x(static_cast<size_t>(n)), y(x.size()), z(x.size()), kept(x.size());
  for (int i = 0; i < n; ++i) x[size_t(i)] = y[size_t(i)] = i * 0.5;
  for (auto _ : state) {
    for (size_t i = 0; i < z.size(); ++i) z[i] = x[i] + y[i];
    kept = z;
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["ns_per_trial"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(ScalarOperators);
BENCHMARK(PlainDoubles);
BENCHMARK(TrialVectorSum)->Arg(1000)->Arg(100000);
BENCHMARK(PlainArraySum)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
