// The evolutionary engine through the fake engine host, with its randomized local search and with
// the gradient local search that runs the GRG engine through the host, beside a plain
// differential evolution (rand/1/bin, F 0.5, CR 0.9, population 10n but at least 20) that
// minimises the objective plus 1e6 times the squared violations in the same box and with the
// same number of evaluations as the engine's run. A run counts as a success when
// |f - f*| <= 1e-5 max(1, |f*|) and the worst violation, checked here, is at most 1e-6.
// Missing bounds become the stated box [-10, 10]. One evaluation is one evaluation of all rows
// at a point. The driven clock advances 1 ms per evaluation, so the engine's time without
// improvement (5 s) is 5000 evaluations.
//
// A second table runs linear programs (and one with non-smooth terms beside its linear part)
// whose optima are known by construction, with the host's structure analysis answered as the
// interpreter would: the automatic local search settles on the linear steps (the dense bounded
// simplex over the linear variables), beside the randomized local search, where the linear
// submodel serves the repairs only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engineapi/engine_api.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evolutionary_engine.h"
#include "engines/grg/grg_engine.h"
#include "engines/grg/smooth_problem.h"
#include "engines/host/fake_host_client.h"
#include "win32/testing.h"

using grgtest::Row;
using grgtest::Smooth;

namespace {

constexpr double kBox = 10;
constexpr int kSeeds = 5;

Smooth Boxed(Smooth s) {
  s.lower.resize(s.n, -grgtest::kInf);
  s.upper.resize(s.n, grgtest::kInf);
  for (int j = 0; j < s.n; ++j) {
    if (s.lower[j] <= -grgtest::kInf) s.lower[j] = -kBox;
    if (s.upper[j] >= grgtest::kInf) s.upper[j] = kBox;
  }
  if (s.start.empty()) s.start.assign(s.n, 0.0);
  return s;
}

bool Solved(const Smooth& s, const std::vector<double>& x, double& f) {
  f = s.objective(x.data());
  return std::fabs(f - s.optimum) <= 1e-5 * std::max(1.0, std::fabs(s.optimum)) &&
         grgtest::WorstViolation(s, x) <= 1e-6;
}

struct Outcome {
  int successes = 0;
  long evaluations = 0;
  double bestF = 1e300;
};

enum Mode { kRandomized, kGradientWithGrg };

void RunEngine(const Smooth& s, Mode mode, int seed, Outcome& out, long& evaluations) {
  fakehost::State& host = fakehost::FreshHost();
  host.problem = grgtest::ToProblem(s);
  auto inner = host.problem.evaluator;
  host.problem.evaluator = [inner](const double* x, double* f) {
    win32::AdvanceClock(1);
    return inner(x, f);
  };
  host.intLimits[6] = seed;
  host.intLimits[5] = 5;
  host.progress.iterationLimit = 20000;
  host.features = mode == kGradientWithGrg ? 0x200 | 0x800 : 0;
  if (mode == kGradientWithGrg) host.localEngine = {GrgSetup, GrgSolve, GrgFinish};
  fakehost::RunResult r = fakehost::RunEngine({EvLoad, EvSetup, EvSolve, EvFinish, EvFree});
  fakehost::EndProblem();
  evaluations = host.evaluations;
  out.evaluations += evaluations;
  double f = 1e300;
  if (static_cast<int>(r.point.size()) == s.n && Solved(s, r.point, f)) ++out.successes;
  if (static_cast<int>(r.point.size()) == s.n) out.bestF = std::min(out.bestF, s.objective(r.point.data()));
}

double Penalised(const Smooth& s, const std::vector<double>& x) {
  double violation = 0;
  for (const Row& row : s.rows) {
    const double v = row.f(x.data());
    if (v < row.lower) violation += (row.lower - v) * (row.lower - v);
    if (v > row.upper) violation += (v - row.upper) * (v - row.upper);
  }
  return s.objective(x.data()) + 1e6 * violation;
}

void RunDifferentialEvolution(const Smooth& s, int seed, long budget, Outcome& out) {
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::uniform_real_distribution<double> u(0, 1);
  const int np = std::max(20, 10 * s.n);
  std::vector<std::vector<double>> pop(np, std::vector<double>(s.n));
  std::vector<double> fit(np);
  long used = 0;
  for (int i = 0; i < np; ++i) {
    for (int j = 0; j < s.n; ++j) pop[i][j] = s.lower[j] + u(rng) * (s.upper[j] - s.lower[j]);
    fit[i] = Penalised(s, pop[i]);
    ++used;
  }
  std::vector<double> trial(s.n);
  while (used < budget) {
    for (int i = 0; i < np && used < budget; ++i) {
      int a, b, c;
      do a = static_cast<int>(u(rng) * np); while (a == i);
      do b = static_cast<int>(u(rng) * np); while (b == i || b == a);
      do c = static_cast<int>(u(rng) * np); while (c == i || c == a || c == b);
      const int forced = static_cast<int>(u(rng) * s.n);
      for (int j = 0; j < s.n; ++j) {
        trial[j] = (j == forced || u(rng) < 0.9) ? pop[a][j] + 0.5 * (pop[b][j] - pop[c][j]) : pop[i][j];
        trial[j] = std::clamp(trial[j], s.lower[j], s.upper[j]);
      }
      const double f = Penalised(s, trial);
      ++used;
      if (f <= fit[i]) {
        pop[i] = trial;
        fit[i] = f;
      }
    }
  }
  const int best = static_cast<int>(std::min_element(fit.begin(), fit.end()) - fit.begin());
  double f = 1e300;
  if (Solved(s, pop[best], f)) ++out.successes;
  out.evaluations += used;
  out.bestF = std::min(out.bestF, s.objective(pop[best].data()));
}

double Sq(double v) { return v * v; }

// Classic test functions with published optima.
std::vector<Smooth> Classics() {
  const double pi = std::acos(-1.0);
  std::vector<Smooth> out;
  out.emplace_back("RosenDisk", 2, std::vector<double>{0, 0}, std::vector<double>{-1.5, -1.5},
                   std::vector<double>{1.5, 1.5},
                   [](const double* x) { return Sq(1 - x[0]) + 100 * Sq(x[1] - x[0] * x[0]); },
                   std::vector<Row>{Row([](const double* x) { return x[0] * x[0] + x[1] * x[1]; }, -grgtest::kInf, 2)},
                   0.0);
  out.emplace_back("Rastrigin2", 2, std::vector<double>{3, 3}, std::vector<double>{-5.12, -5.12},
                   std::vector<double>{5.12, 5.12},
                   [pi](const double* x) {
                     double f = 20;
                     for (int j = 0; j < 2; ++j) f += x[j] * x[j] - 10 * std::cos(2 * pi * x[j]);
                     return f;
                   },
                   std::vector<Row>{}, 0.0);
  out.emplace_back("Ackley2", 2, std::vector<double>{2, 2}, std::vector<double>{-5, -5}, std::vector<double>{5, 5},
                   [pi](const double* x) {
                     const double r = std::sqrt(0.5 * (x[0] * x[0] + x[1] * x[1]));
                     const double c = 0.5 * (std::cos(2 * pi * x[0]) + std::cos(2 * pi * x[1]));
                     return -20 * std::exp(-0.2 * r) - std::exp(c) + std::exp(1.0) + 20;
                   },
                   std::vector<Row>{}, 0.0);
  out.emplace_back("SixHump", 2, std::vector<double>{0, 0}, std::vector<double>{-3, -2}, std::vector<double>{3, 2},
                   [](const double* x) {
                     const double a = x[0], b = x[1];
                     return (4 - 2.1 * a * a + a * a * a * a / 3) * a * a + a * b + (-4 + 4 * b * b) * b * b;
                   },
                   std::vector<Row>{}, -1.031628453489877);
  return out;
}

// A linear program min c.x, rows a_i.x <= b_i, 0 <= x <= 10, built around a chosen vertex x*:
// some variables at a bound, the others inside, as many active rows as inside variables, and
// positive multipliers on every active row and bound, so that x* is the unique optimum.
// `nonSmooth` extra variables add sum |y_k - t_k| to the objective (0 at y = t).
struct LinearCase {
  std::string name;
  int n = 0, m = 0, nonSmooth = 0;
  std::vector<std::vector<double>> a;
  std::vector<double> b, c, targets;
  double optimum = 0;
  std::vector<double> solution;
};

LinearCase Constructed(const std::string& name, int n, int m, int inside, int nonSmooth, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coefficient(-1, 2), interior(2, 8), multiplier(0.5, 2), slack(1, 5);
  LinearCase lc;
  lc.name = name;
  lc.n = n + nonSmooth;
  lc.m = m;
  lc.nonSmooth = nonSmooth;
  std::vector<double> x(n), mu(n, 0.0);
  for (int j = 0; j < n; ++j) x[j] = j < inside ? interior(rng) : (j % 2 ? 10.0 : 0.0);
  lc.a.assign(m, std::vector<double>(lc.n, 0.0));
  lc.b.assign(m, 0.0);
  std::vector<double> y(m, 0.0);
  for (int i = 0; i < m; ++i) {
    double ax = 0;
    for (int j = 0; j < n; ++j) ax += (lc.a[i][j] = coefficient(rng)) * x[j];
    const bool active = i < inside;
    lc.b[i] = active ? ax : ax + slack(rng);
    if (active) y[i] = multiplier(rng);
  }
  lc.c.assign(lc.n, 0.0);
  for (int j = 0; j < n; ++j) {
    double c = 0;
    for (int i = 0; i < m; ++i) c -= y[i] * lc.a[i][j];
    if (j >= inside) c += (x[j] == 0 ? 1 : -1) * multiplier(rng);
    lc.c[j] = c;
    lc.optimum += c * x[j];
  }
  for (int k = 0; k < nonSmooth; ++k) lc.targets.push_back(interior(rng));
  lc.solution = x;
  lc.solution.insert(lc.solution.end(), lc.targets.begin(), lc.targets.end());
  return lc;
}

std::vector<LinearCase> LinearCases() {
  return {Constructed("LP6x5", 6, 5, 3, 0, 11), Constructed("LP10x8", 10, 8, 5, 0, 12),
          Constructed("LP20x12", 20, 12, 8, 0, 13), Constructed("LPmix6+2", 6, 5, 3, 2, 14)};
}

double LinearObjective(const LinearCase& lc, const double* x) {
  const int linear = lc.n - lc.nonSmooth;
  double f = 0;
  for (int j = 0; j < linear; ++j) f += lc.c[j] * x[j];
  for (int k = 0; k < lc.nonSmooth; ++k) f += std::fabs(x[linear + k] - lc.targets[k]);
  return f;
}

double LinearViolation(const LinearCase& lc, const std::vector<double>& x) {
  double worst = 0;
  for (int i = 0; i < lc.m; ++i) {
    double ax = 0;
    for (int j = 0; j < lc.n; ++j) ax += lc.a[i][j] * x[j];
    worst = std::max(worst, ax - lc.b[i]);
  }
  for (double v : x) worst = std::max({worst, -v, v - 10});
  return worst;
}

// The interpreter's dependency list behind ordinal 47: every row's linear terms and the
// objective's, linear or (the extra variables) non-smooth.
const LinearCase* g_linear = nullptr;
using DependencyFn = int32_t (*)(SolveContext*, void*, int32_t, int32_t, int32_t, void*);
int32_t LinearDependencies(SolveContext* context, void* caller, void* callback, void* user, intptr_t) {
  auto note = reinterpret_cast<DependencyFn>(callback);
  const LinearCase& lc = *g_linear;
  const int linear = lc.n - lc.nonSmooth;
  for (int i = 0; i < lc.m; ++i)
    for (int j = 0; j < lc.n; ++j)
      if (lc.a[i][j] != 0 && !note(context, caller, i, j, 1, user)) return 13;
  for (int j = 0; j < lc.n; ++j)
    if (!note(context, caller, lc.m, j, j < linear ? 1 : 8, user)) return 13;
  return 1;
}

void RunLinear(const LinearCase& lc, bool automatic, int seed, Outcome& out) {
  fakehost::State& host = fakehost::FreshHost();
  host.problem = fakehost::MakeNonlinearProblem(
      lc.n, lc.m,
      [&lc](const double* x, double* f) {
        win32::AdvanceClock(1);
        for (int i = 0; i < lc.m; ++i) {
          f[i] = 0;
          for (int j = 0; j < lc.n; ++j) f[i] += lc.a[i][j] * x[j];
        }
        f[lc.m] = LinearObjective(lc, x);
        return true;
      },
      std::vector<double>(lc.n, 0.0), std::vector<double>(lc.n, 10.0), std::vector<double>(lc.m, -grgtest::kInf), lc.b,
      std::vector<double>(lc.n, 5.0), false);
  const int linear = lc.n - lc.nonSmooth;
  host.intInfo[37] = lc.nonSmooth ? 3 : 1;  // the interpreter's analysis exists
  host.intInfo[33] = linear;                // variables that enter only smoothly
  host.intInfo[31] = linear;                // and only linearly
  host.intLimits[6] = seed;
  host.intLimits[5] = 5;
  host.progress.iterationLimit = 20000;
  host.features = automatic ? 0x300 : 0;
  g_linear = &lc;
  evo::EvState s;
  s.context = fakehost::HostContext();
  BindEngineCallbacks(s.host);
  s.host.enumDependents = LinearDependencies;
  EngineRunRecord run{};
  run.context = s.context;
  std::vector<double> x;
  if (evo::EvSetupProblem(run, s) == 1 && !evo::EvBoundsCross(s) && evo::EvApplyScaling(s)) {
    evo::EvRun(s);
    evo::EvUndoScaling(s);
    x = s.best;
  }
  fakehost::EndProblem();
  out.evaluations += host.evaluations;
  if (static_cast<int>(x.size()) != lc.n) return;
  const double f = LinearObjective(lc, x.data());
  out.bestF = std::min(out.bestF, f);
  if (std::fabs(f - lc.optimum) <= 1e-5 * std::max(1.0, std::fabs(lc.optimum)) && LinearViolation(lc, x) <= 1e-6)
    ++out.successes;
}

void LinearTable() {
  std::printf("\nlinear structure: successes of %d seeds, mean evaluations per run, best f, wall seconds\n", kSeeds);
  std::printf("%-10s | %-32s | %-32s\n", "problem", "engine, automatic (linear steps)", "engine, randomized");
  int totals[2] = {0, 0};
  double seconds[2] = {0, 0};
  for (const LinearCase& lc : LinearCases()) {
    Outcome runs[2];
    for (int mode = 0; mode < 2; ++mode) {
      const auto begin = std::chrono::steady_clock::now();
      for (int seed = 1; seed <= kSeeds; ++seed) RunLinear(lc, mode == 0, seed, runs[mode]);
      seconds[mode] += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      totals[mode] += runs[mode].successes;
    }
    std::printf("%-10s | %2d %9ld %12.8g | %2d %9ld %12.8g   f* %.8g\n", lc.name.c_str(), runs[0].successes,
                runs[0].evaluations / kSeeds, runs[0].bestF, runs[1].successes, runs[1].evaluations / kSeeds,
                runs[1].bestF, lc.optimum);
    std::fflush(stdout);
  }
  std::printf("successes: automatic %d, randomized %d of %zu; wall seconds %.2f and %.2f\n", totals[0], totals[1],
              LinearCases().size() * kSeeds, seconds[0], seconds[1]);
}

}  // namespace

// With the argument "linear" only the second table runs.
int main(int argc, char** argv) {
  win32::UseDrivenClock(0);
  if (argc > 1 && std::string(argv[1]) == "linear") {
    LinearTable();
    win32::UseRealClock();
    return 0;
  }
  std::vector<Smooth> problems;
  for (const Smooth& s : grgtest::HockSchittkowski()) problems.push_back(Boxed(s));
  for (const Smooth& s : Classics()) problems.push_back(Boxed(s));
  std::printf("successes of %d seeds and mean evaluations per run\n", kSeeds);
  std::printf("%-10s | %-22s | %-22s | %-22s\n", "problem", "engine, randomized", "engine, GRG local",
              "DE + penalty (GRG's budget)");
  int totals[3] = {0, 0, 0};
  for (const Smooth& s : problems) {
    Outcome randomized, gradient, de;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      long evaluations = 0;
      RunEngine(s, kRandomized, seed, randomized, evaluations);
      RunEngine(s, kGradientWithGrg, seed, gradient, evaluations);
      RunDifferentialEvolution(s, seed, std::max(evaluations, 1000L), de);
    }
    std::printf("%-10s | %2d %9ld %9.3g | %2d %9ld %9.3g | %2d %9ld %9.3g   f* %.8g\n", s.name.c_str(),
                randomized.successes, randomized.evaluations / kSeeds, randomized.bestF, gradient.successes,
                gradient.evaluations / kSeeds, gradient.bestF, de.successes, de.evaluations / kSeeds, de.bestF,
                s.optimum);
    std::fflush(stdout);
    totals[0] += randomized.successes;
    totals[1] += gradient.successes;
    totals[2] += de.successes;
  }
  std::printf("successes: randomized %d, GRG local %d, DE %d of %zu\n", totals[0], totals[1], totals[2],
              problems.size() * kSeeds);
  LinearTable();
  win32::UseRealClock();
  return 0;
}
