// The cost of one gradient as the number of variables n grows, through the value layer's operators
// as the evaluator drives them (each result kept with Assign as a cell node keeps it):
//   plain    one evaluation on reals (evaluation mode 4);
//   fd       forward differences: n + 1 plain evaluations;
//   forward  one evaluation on gradient values (mode 6), O(n) work per operation;
//   reverse  one evaluation on adjoint entries (mode 7) and the reverse sweep, O(1) per operation.
// Two formulas: a sum of n - 1 products x_i * x_(i+1), and a chain e = (e * x_i + 1) / (x_i + 2).
// The counter "x_plain" is each mode's time over one plain evaluation of the same formula, measured
// in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "interp/values/adjoint_entry.h"
#include "interp/values/arithmetic.h"
#include "interp/values/derivative_state.h"
#include "interp/values/interpreter_context.h"

using namespace interp;

namespace {

enum Formula { kSumOfProducts, kChain };

struct Model {
  explicit Model(int32_t n) : x(static_cast<size_t>(n)) {
    for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 0.5 + 0.001 * i;
  }
  std::vector<double> x;
};

// One evaluation in the context's mode: the variables made by that mode, the formula through the
// operators. Answers the result's value.
double Evaluate(Formula f, const std::vector<double>& x, std::vector<TypedValue>& vars,
                TypedValue& acc, TypedValue& tmp) {
  const int32_t n = static_cast<int32_t>(x.size());
  for (int32_t j = 0; j < n; ++j) vars[static_cast<size_t>(j)].SetVariable(j + 1, x[static_cast<size_t>(j)], 0, 10);
  if (f == kSumOfProducts) {
    acc.SetReal(0.0);
    for (int32_t i = 0; i + 1 < n; ++i) {
      tmp.Assign(MulValueValue(vars[static_cast<size_t>(i)], vars[static_cast<size_t>(i + 1)]));
      acc.Assign(AddValueValue(acc, tmp));
    }
  } else {
    acc.Assign(vars[0]);
    for (int32_t i = 1; i < n; ++i) {
      const TypedValue& xi = vars[static_cast<size_t>(i)];
      tmp.Assign(AddValueReal(MulValueValue(acc, xi), 1.0));
      acc.Assign(DivValueValue(tmp, AddValueReal(xi, 2.0)));
    }
  }
  if (acc.kind() == kKindGradient) return acc.PayloadAs<GradientValue>().value;
  if (acc.kind() == kKindAdjoint) return acc.PayloadAs<AdjointEntry>().value;
  return acc.real();
}

struct Harness {
  Harness(int32_t n, int32_t mode) : model(n) {
    ctx.mode = mode;
    ctx.derivativeLength = n;
    for (int32_t j = 0; j < n; ++j) vars.emplace_back(&ctx);
    Derivatives(&ctx).tapeCapacity = 3 * n;
    AllocateAdjointTape(&ctx);
    gradient.assign(static_cast<size_t>(n), 0.0);
  }
  double Run(Formula f) {
    ctx.tapeLength = 0;
    return Evaluate(f, model.x, vars, acc, tmp);
  }
  InterpreterContext ctx;
  Model model;
  std::vector<TypedValue> vars;
  TypedValue acc{&ctx}, tmp{&ctx};
  std::vector<double> gradient;
};

// Seconds of one plain evaluation (best of a few timed batches).
double PlainSeconds(Formula f, int32_t n) {
  Harness h(n, 4);
  double best = 1e9;
  for (int rep = 0; rep < 5; ++rep) {
    const int batch = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < batch; ++k) benchmark::DoNotOptimize(h.Run(f));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / batch;
    best = std::min(best, s);
  }
  return best;
}

// Runs body once to warm up (the first evaluation sizes every record), then times it; x_plain is
// the mean time of one body over the time of one plain evaluation.
template <class Body>
void Measure(benchmark::State& state, Formula f, int32_t n, Body body) {
  body();
  int64_t count = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    body();
    ++count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["x_plain"] = seconds / static_cast<double>(count) / PlainSeconds(f, n);
}

void Plain(benchmark::State& state) {
  const Formula f = static_cast<Formula>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  Harness h(n, 4);
  Measure(state, f, n, [&] { benchmark::DoNotOptimize(h.Run(f)); });
}

void FiniteDifferences(benchmark::State& state) {
  const Formula f = static_cast<Formula>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  Harness h(n, 4);
  Measure(state, f, n, [&] {
    const double f0 = h.Run(f);
    for (int32_t j = 0; j < n; ++j) {
      double& xj = h.model.x[static_cast<size_t>(j)];
      const double keep = xj, step = 1e-7 * (1 + xj);
      xj += step;
      h.gradient[static_cast<size_t>(j)] = (h.Run(f) - f0) / step;
      xj = keep;
    }
    benchmark::DoNotOptimize(h.gradient.data());
  });
}

void Forward(benchmark::State& state) {
  const Formula f = static_cast<Formula>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  Harness h(n, kKindGradient);
  Measure(state, f, n, [&] {
    benchmark::DoNotOptimize(h.Run(f));
    benchmark::DoNotOptimize(h.acc.PayloadAs<GradientValue>().gradient.get());
  });
}

void Reverse(benchmark::State& state) {
  const Formula f = static_cast<Formula>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  Harness h(n, kKindAdjoint);
  Measure(state, f, n, [&] {
    benchmark::DoNotOptimize(h.Run(f));
    std::fill(h.gradient.begin(), h.gradient.end(), 0.0);
    AdjointSweep(h.gradient, true, false, &h.ctx);
    benchmark::DoNotOptimize(h.gradient.data());
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t f : {kSumOfProducts, kChain})
    for (int64_t n : {10, 30, 100, 300, 1000}) b->Args({f, n});
  b->ArgNames({"chain", "n"});
}

BENCHMARK(Plain)->Apply(Sizes);
BENCHMARK(FiniteDifferences)->Apply(Sizes);
BENCHMARK(Forward)->Apply(Sizes);
BENCHMARK(Reverse)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
