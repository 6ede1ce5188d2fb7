// The evolutionary engine through the fake engine host, with its randomized local search and with
// the gradient local search that runs the GRG engine through the host, beside a plain
// differential evolution (rand/1/bin, F 0.5, CR 0.9, population 10n but at least 20) that
// minimises the objective plus 1e6 times the squared violations in the same box and with the
// same number of evaluations as the engine's run. A run counts as a success when
// |f - f*| <= 1e-5 max(1, |f*|) and the worst violation, checked here, is at most 1e-6.
// Missing bounds become the stated box [-10, 10]. One evaluation is one evaluation of all rows
// at a point. The driven clock advances 1 ms per evaluation, so the engine's time without
// improvement (5 s) is 5000 evaluations.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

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

}  // namespace

int main() {
  win32::UseDrivenClock(0);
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
  win32::UseRealClock();
  return 0;
}
