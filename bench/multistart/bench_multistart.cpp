// Multistart on multimodal test functions with published global optima over a box: how often the
// global optimum is reached over a number of seeds, and at what cost. The multistart search runs
// through its engine interface (MultistartServices) exactly as the run driver's strategy drives it:
// the real GRG engine, set up once on a run record of the fake engine host, solves from each start
// point with the start handed over in the snapshot words; samples are evaluated directly. Options
// are the host's defaults when the model names none (sample size min(10 n, 200), duplicate
// tolerance 1e-8, GRG convergence 1e-5, forward differences).
//
// Compared against: one GRG run from a uniform random start in the box per seed (what the local
// solver alone finds). A run counts as a hit when its objective is within 1e-5 max(1, |f*|) of f*.
// One evaluation is one evaluation of all rows at a point (one recalculation on the whole road).
//
// Run: scripts/bench-multistart [--build DIR] [SEEDS] [--duplicate-tolerance T], or
// build/release/bin/bench_multistart [SEEDS] [--duplicate-tolerance T] (T stands for solver_pre).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engines/grg/grg_engine.h"
#include "engines/host/fake_host_client.h"
#include "solve/multistart.h"

namespace {

const double kPi = std::acos(-1.0);

struct TestFunction {
  std::string name;
  int n;
  std::vector<double> lower, upper;
  double optimum;  // published global minimum
  std::function<double(const double*)> f;
};

TestFunction Box(std::string name, int n, double lo, double hi, double optimum,
                 std::function<double(const double*)> f) {
  return {std::move(name), n, std::vector<double>(n, lo), std::vector<double>(n, hi), optimum, std::move(f)};
}

double Camel(const double* v) {
  const double x = v[0], y = v[1];
  return (4 - 2.1 * x * x + x * x * x * x / 3) * x * x + x * y + (-4 + 4 * y * y) * y * y;
}

double Branin(const double* v) {
  const double b = 5.1 / (4 * kPi * kPi), c = 5 / kPi, t = 1 / (8 * kPi);
  const double u = v[1] - b * v[0] * v[0] + c * v[0] - 6;
  return u * u + 10 * (1 - t) * std::cos(v[0]) + 10;
}

double GoldsteinPrice(const double* v) {
  const double x = v[0], y = v[1];
  const double a = 1 + (x + y + 1) * (x + y + 1) * (19 - 14 * x + 3 * x * x - 14 * y + 6 * x * y + 3 * y * y);
  const double b =
      30 + (2 * x - 3 * y) * (2 * x - 3 * y) * (18 - 32 * x + 12 * x * x + 48 * y - 36 * x * y + 27 * y * y);
  return a * b;
}

std::function<double(const double*)> Rastrigin(int n) {
  return [n](const double* x) {
    double s = 10.0 * n;
    for (int j = 0; j < n; ++j) s += x[j] * x[j] - 10 * std::cos(2 * kPi * x[j]);
    return s;
  };
}

double Shubert(const double* v) {
  double p = 1;
  for (int i = 0; i < 2; ++i) {
    double s = 0;
    for (int j = 1; j <= 5; ++j) s += j * std::cos((j + 1) * v[i] + j);
    p *= s;
  }
  return p;
}

template <int N>
double Hartmann(const double* x, const double (&a)[4][N], const double (&p)[4][N]) {
  static const double alpha[4] = {1.0, 1.2, 3.0, 3.2};
  double s = 0;
  for (int i = 0; i < 4; ++i) {
    double inner = 0;
    for (int j = 0; j < N; ++j) inner += a[i][j] * (x[j] - p[i][j]) * (x[j] - p[i][j]);
    s -= alpha[i] * std::exp(-inner);
  }
  return s;
}

double Hartmann3(const double* x) {
  static const double a[4][3] = {{3, 10, 30}, {0.1, 10, 35}, {3, 10, 30}, {0.1, 10, 35}};
  static const double p[4][3] = {
      {0.3689, 0.1170, 0.2673}, {0.4699, 0.4387, 0.7470}, {0.1091, 0.8732, 0.5547}, {0.0381, 0.5743, 0.8828}};
  return Hartmann(x, a, p);
}

double Hartmann6(const double* x) {
  static const double a[4][6] = {
      {10, 3, 17, 3.5, 1.7, 8}, {0.05, 10, 17, 0.1, 8, 14}, {3, 3.5, 1.7, 10, 17, 8}, {17, 8, 0.05, 10, 0.1, 14}};
  static const double p[4][6] = {{0.1312, 0.1696, 0.5569, 0.0124, 0.8283, 0.5886},
                                 {0.2329, 0.4135, 0.8307, 0.3736, 0.1004, 0.9991},
                                 {0.2348, 0.1451, 0.3522, 0.2883, 0.3047, 0.6650},
                                 {0.4047, 0.8828, 0.8732, 0.5743, 0.1091, 0.0381}};
  return Hartmann(x, a, p);
}

std::function<double(const double*)> Levy(int n) {
  return [n](const double* x) {
    auto w = [&](int i) { return 1 + (x[i] - 1) / 4; };
    const double s0 = std::sin(kPi * w(0));
    double s = s0 * s0;
    for (int i = 0; i + 1 < n; ++i) {
      const double si = std::sin(kPi * w(i) + 1);
      s += (w(i) - 1) * (w(i) - 1) * (1 + 10 * si * si);
    }
    const double sn = std::sin(2 * kPi * w(n - 1));
    return s + (w(n - 1) - 1) * (w(n - 1) - 1) * (1 + sn * sn);
  };
}

std::function<double(const double*)> Griewank(int n) {
  return [n](const double* x) {
    double s = 1, p = 1;
    for (int j = 0; j < n; ++j) {
      s += x[j] * x[j] / 4000;
      p *= std::cos(x[j] / std::sqrt(j + 1.0));
    }
    return s - p;
  };
}

double Shekel5(const double* x) {
  static const double beta[5] = {0.1, 0.2, 0.2, 0.4, 0.4};
  static const double c[5][4] = {{4, 4, 4, 4}, {1, 1, 1, 1}, {8, 8, 8, 8}, {6, 6, 6, 6}, {3, 7, 3, 7}};
  double s = 0;
  for (int i = 0; i < 5; ++i) {
    double d = beta[i];
    for (int j = 0; j < 4; ++j) d += (x[j] - c[i][j]) * (x[j] - c[i][j]);
    s -= 1 / d;
  }
  return s;
}

double SineSum(const double* x) {
  return std::sin(x[0]) + std::sin(10 * x[0] / 3) + std::sin(x[1]) + std::sin(10 * x[1] / 3);
}

double RosenbrockWithBound(const double* x) {
  return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
}

std::vector<TestFunction> Functions() {
  std::vector<TestFunction> fs;
  fs.push_back({"Six-hump camel", 2, {-3, -2}, {3, 2}, -1.0316284534898774, Camel});
  fs.push_back({"Branin", 2, {-5, 0}, {10, 15}, 5 / (4 * kPi), Branin});
  fs.push_back(Box("Goldstein-Price", 2, -2, 2, 3, GoldsteinPrice));
  fs.push_back(Box("Rastrigin 2-D", 2, -5.12, 5.12, 0, Rastrigin(2)));
  fs.push_back(Box("Rastrigin 5-D", 5, -5.12, 5.12, 0, Rastrigin(5)));
  fs.push_back(Box("Shubert", 2, -10, 10, -186.7309088310239, Shubert));
  fs.push_back(Box("Hartmann 3", 3, 0, 1, -3.86278214782076, Hartmann3));
  fs.push_back(Box("Hartmann 6", 6, 0, 1, -3.32236801141551, Hartmann6));
  fs.push_back(Box("Levy 4-D", 4, -10, 10, 0, Levy(4)));
  fs.push_back(Box("Griewank 2-D", 2, -600, 600, 0, Griewank(2)));
  fs.push_back(Box("Shekel 5", 4, 0, 10, -10.153199679058231, Shekel5));
  fs.push_back(Box("Sine sum 2-D", 2, 2.7, 7.5, -3.7991986983042265, SineSum));
  fs.push_back({"Rosenbrock, y >= 0.5", 2, {-2, 0.5}, {2, 3}, 0, RosenbrockWithBound});
  return fs;
}

// The run driver's multistart services on a bench: the GRG engine's solve entry on one run record
// of the fake host, the start point in the snapshot words as a warm start (as RunMultistart does).
class GrgServices final : public MultistartServices {
 public:
  GrgServices(const TestFunction& f, EngineRunRecord& run)
      : f_(f), run_(run), oneBased_(static_cast<size_t>(f.n) + 1, 0.0) {}

  bool Evaluate(const double* x, double* values) override {
    ++evaluations;
    values[0] = f_.f(x);
    return std::isfinite(values[0]);
  }

  LocalSearchResult LocalSearch(const double* start, double* point, double*) override {
    const int n = f_.n;
    std::copy(start, start + n, run_.point);
    std::copy(start, start + n, oneBased_.begin() + 1);
    run_.snapshot = oneBased_.data();
    run_.releaseSnapshot = nullptr;
    LocalSearchResult r;
    r.answer = GrgSolve(&run_);
    Release();
    r.status = run_.status;
    r.objective = run_.objective;
    std::copy(run_.point, run_.point + n, point);
    return r;
  }

  int32_t Progress(int32_t, int32_t, double) override { return 0; }
  void StoreSolution(const double*, double) override {}

  void Release() {
    // The engine's warm-start array comes from the fake host's allocator (calloc).
    if (run_.snapshot && run_.snapshot != oneBased_.data()) std::free(run_.snapshot);
    run_.snapshot = nullptr;
  }

  long evaluations = 0;  // samples and minima checked by the search

 private:
  const TestFunction& f_;
  EngineRunRecord& run_;
  std::vector<double> oneBased_;
};

struct Outcome {
  bool hit = false, ok = false;
  double objective = 0;
  long evaluations = 0;
  double seconds = 0;
  int localSearches = 0, minima = 0, iterations = 0, result = 0;
};

bool Hit(const TestFunction& f, double value) {
  return std::fabs(value - f.optimum) <= 1e-5 * std::max(1.0, std::fabs(f.optimum));
}

fakehost::Problem ProblemOf(const TestFunction& f, const std::vector<double>& start) {
  auto fn = f.f;
  return fakehost::MakeNonlinearProblem(
      f.n, 0,
      [fn](const double* x, double* v) {
        v[0] = fn(x);
        return std::isfinite(v[0]);
      },
      f.lower, f.upper, {}, {}, start);
}

// Multistart (multistart = true) or one GRG run from `start`.
Outcome Run(const TestFunction& f, int seed, const std::vector<double>& start, bool multistart, double tolerance) {
  Outcome o;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ProblemOf(f, start);
  const auto begin = std::chrono::steady_clock::now();
  EngineSlot slot{};
  slot.context = fakehost::HostContext();
  if (!GrgLoad(&slot)) return o;
  EngineRunRecord run{};
  run.context = fakehost::HostContext();
  run.info = slot.info;
  run.flags = multistart ? kRunSolvesMoreThanOnce | kRunMultistart : 0;
  if (GrgSetup(&run)) {
    GrgServices services(f, run);
    if (multistart) {
      MultistartSettings cfg;
      cfg.variables = f.n;
      cfg.rows = 0;
      cfg.functionRows = 1;
      cfg.hasObjectiveRow = true;
      cfg.sampleSize = DefaultSampleSize(0, f.n);
      cfg.duplicateTolerance = tolerance;
      cfg.lower = f.lower;
      cfg.upper = f.upper;
      ShuffledMinimalStandard random(-seed);
      const MultistartOutcome m = RunMultistartSearch(services, cfg, random, start);
      o.ok = m.found;
      o.objective = m.objective;
      o.localSearches = m.localSearches;
      o.minima = m.minima;
      o.iterations = m.iterations;
      o.result = m.result;
    } else {
      o.localSearches = 1;
      GrgSolve(&run);
      o.result = run.status;
      o.ok = run.status == 0 || run.status == 1 || run.status == 2;
      o.objective = run.objective;
    }
    services.Release();
    o.evaluations = services.evaluations + h.evaluations;
  }
  GrgFinish(&run);
  GrgFree(&slot);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  o.hit = o.ok && Hit(f, o.objective);
  return o;
}

template <typename T>
double Median(std::vector<T> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t k = v.size() / 2;
  return v.size() % 2 ? static_cast<double>(v[k]) : (static_cast<double>(v[k - 1]) + static_cast<double>(v[k])) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 20;
  double tolerance = 1e-8;
  bool bad = false, seedsGiven = false;
  for (int i = 1; i < argc && !bad; ++i) {
    char tail = 0;
    if (std::strcmp(argv[i], "--duplicate-tolerance") == 0 && i + 1 < argc) {
      bad = std::sscanf(argv[++i], "%lf%c", &tolerance, &tail) != 1 || !(tolerance >= 0 && tolerance < 1);
    } else {
      bad = seedsGiven || std::sscanf(argv[i], "%d%c", &seeds, &tail) != 1 || seeds < 1 || seeds > 100000;
      seedsGiven = true;
    }
  }
  if (bad) {
    std::fprintf(stderr,
                 "usage: %s [SEEDS] [--duplicate-tolerance T]\n"
                 "  SEEDS: a whole number from 1 to 100000 (default 20); T: from 0 below 1 (default 1e-8)\n",
                 argv[0]);
    return 2;
  }
  std::printf(
      "Multistart (GRG as the local solver, through the multistart search's engine interface on the fake engine\n"
      "host) against one GRG run from a random start; %d seeds (1 to %d); duplicate tolerance %g;\n"
      "hit: |f - f*| <= 1e-5 max(1, |f*|).\n\n",
      seeds, seeds, tolerance);
  std::printf("%-22s %2s %14s | %9s %10s %8s %7s %7s %5s %6s | %9s %10s\n", "function", "n", "f*", "hits", "med evals",
              "med ms", "med LS", "med min", "med k", "res 17", "1-start", "med evals");
  long totalHits = 0, totalSingle = 0, runs = 0;
  for (const TestFunction& f : Functions()) {
    int hits = 0, singleHits = 0, seventeen = 0;
    std::vector<long> evaluations, singleEvaluations;
    std::vector<double> millis;
    std::vector<int> searches, minima, iterations;
    for (int seed = 1; seed <= seeds; ++seed) {
      // The model's start point (the cells' values) is a uniform point of the box, its own stream.
      ShuffledMinimalStandard startStream(-(1000 + seed));
      std::vector<double> start(static_cast<size_t>(f.n));
      for (int j = 0; j < f.n; ++j) start[j] = f.lower[j] + (f.upper[j] - f.lower[j]) * startStream.Next();
      const Outcome m = Run(f, seed, start, true, tolerance);
      const Outcome s = Run(f, seed, start, false, tolerance);
      hits += m.hit;
      singleHits += s.hit;
      seventeen += m.result == 17;
      evaluations.push_back(m.evaluations);
      singleEvaluations.push_back(s.evaluations);
      millis.push_back(1000 * m.seconds);
      searches.push_back(m.localSearches);
      minima.push_back(m.minima);
      iterations.push_back(m.iterations);
    }
    char hitText[32], singleText[32];
    std::snprintf(hitText, sizeof hitText, "%d/%d", hits, seeds);
    std::snprintf(singleText, sizeof singleText, "%d/%d", singleHits, seeds);
    std::printf("%-22s %2d %14.8g | %9s %10.0f %8.2f %7.0f %7.0f %5.0f %6d | %9s %10.0f\n", f.name.c_str(), f.n,
                f.optimum, hitText, Median(evaluations), Median(millis), Median(searches), Median(minima),
                Median(iterations), seventeen, singleText, Median(singleEvaluations));
    totalHits += hits;
    totalSingle += singleHits;
    runs += seeds;
  }
  std::printf("\nglobal optimum reached: multistart %ld of %ld runs, one GRG run %ld of %ld\n", totalHits, runs,
              totalSingle, runs);
  std::printf(
      "columns: med evals = median evaluations per run, med ms = median wall time, med LS = median local searches,\n"
      "med min = median distinct local minima kept, med k = median iterations, res 17 = runs ending by the stopping\n"
      "rule (result 17); 1-start = hits of one GRG run from the same start, med evals its median evaluations\n");
  return 0;
}
