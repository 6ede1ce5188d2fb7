// Randomised rounding and repair, in model units throughout: the point, bounds, row bounds and
// the coefficients used to predict the effect of a move.
#include "engines/simplex/simplex_heuristic.h"

#include <cmath>
#include <mutex>

#include "engines/simplex/simplex_cuts.h"
#include "engines/simplex/simplex_scaling.h"
#include "win32/api.h"

namespace simplex {

namespace {

// The process-wide table, filled at its first use and carried on by every unseeded run.
struct SharedTable {
  std::mutex lock;
  ShuffleTable shuffle;
};

SharedTable& Shared() {
  static SharedTable shared;
  return shared;
}

int Step(int seed) {
  int k = seed / 127773;
  seed = 16807 * (seed - k * 127773) - 2836 * k;
  if (seed < 0) seed += 2147483647;
  return seed;
}

// Signed violation of a row value against its bounds; 0 when satisfied within the precision.
double Violation(double v, double lo, double hi, double precision) {
  if (v + precision < lo) return v - lo;
  if (v - precision > hi) return v - hi;
  return 0;
}

struct Move {
  int variable;
  double value;
};

}  // namespace

double ShuffledRandom(SimplexEngine& e) {
  std::unique_lock<std::mutex> guard(Shared().lock, std::defer_lock);
  if (!e.seeded) guard.lock();
  ShuffleTable& s = e.seeded ? e.seededShuffle : Shared().shuffle;
  if (e.seed < 1 || s.last == 0) {
    e.seed = -e.seed >= 1 ? -e.seed : 1;
    for (int j = 39; j >= 0; --j) {
      e.seed = Step(e.seed);
      if (j < 32) s.table[j] = e.seed;
    }
    s.last = s.table[0];
  }
  e.seed = Step(e.seed);
  int j = s.last / 67108864;
  int result = s.table[j];
  s.table[j] = e.seed;
  s.last = result;
  return std::fmin(result * 4.656612875245797e-10, 0.99999988);
}

int SimplexRoundingHeuristic(SimplexEngine& e, double& objective) {
  if (e.integerType.empty() || !e.host.evalFunctions) return 0;
  // A positive seed draws through a table of the run's own, filled from that seed at the first
  // draw: the run repeats itself whatever ran before it, and the shared table stays as it was.
  // Without a seed the tick count seeds the generator and the shared table carries on.
  int seed = e.host.getIntLimit ? e.host.getIntLimit(e.context, 6) : 0;
  e.seeded = seed >= 1;
  e.seededShuffle = ShuffleTable{};
  if (seed < 1) seed = static_cast<int>(GetTickCount() & 0x7fffffff);
  e.seed = seed < 1 ? 1 : seed;
  const int n = e.n, m0 = e.m0;
  const double precision = e.precision;
  Matrix a = e.savedTableau;
  SimplexUnscaleTableau(e, a);
  Vector u = e.point, lo = e.lower, up = e.upper, rlo = e.rowLower, rhi = e.rowUpper;
  SimplexUnscaleX(e, u);
  SimplexUnscaleX(e, lo);
  SimplexUnscaleX(e, up);
  SimplexUnscaleRows(e, rlo);
  SimplexUnscaleRows(e, rhi);
  for (int j = 1; j <= n; ++j) {
    if (!e.integerType[j]) continue;
    double f = FractionalPart(u[j]);
    if (f >= precision) u[j] = ShuffledRandom(e) <= f ? std::ceil(u[j]) : std::floor(u[j]);
    else u[j] = std::round(u[j]);
  }
  std::vector<Move> history;
  Vector f(m0 + 2, 0.0), violation(m0 + 1, 0.0);
  std::vector<int> violated;
  for (int round = 0; round <= m0; ++round) {
    if (!e.host.evalFunctions(e.context, u.data() + 1, f.data() + 1)) return 0;
    double total = 0;
    violated.clear();
    for (int i = 1; i <= m0; ++i) {
      violation[i] = Violation(f[i], rlo[i], rhi[i], precision);
      if (violation[i] != 0) {
        total += std::fabs(violation[i]);
        violated.push_back(i);
      }
    }
    if (violated.empty()) {
      objective = e.noObjective ? 0.0 : f[m0 + 1];
      SimplexScaleX(e, u);
      e.point = u;
      return 1;
    }
    if (round == m0) break;
    const int count = static_cast<int>(violated.size());
    int pick = static_cast<int>(ShuffledRandom(e) * count);
    if (pick >= count) pick = count - 1;
    const int row = violated[pick];
    const bool below = violation[row] < 0;
    std::vector<Move> kept;
    Move best{0, 0}, largest{0, 0};
    double bestTotal = 0, largestCoef = -1;
    for (int j = 1; j <= n; ++j) {
      const double coef = a[row][j];
      if (!e.integerType[j] || coef == 0) continue;
      const double step = (below && coef > 0) || (!below && coef < 0) ? 1.0 : -1.0;
      const double value = u[j] + step;
      if (value < lo[j] || value > up[j]) continue;
      double predicted = total;
      for (int i = 1; i <= m0; ++i) {
        if (a[i][j] == 0) continue;
        predicted += std::fabs(Violation(f[i] + a[i][j] * step, rlo[i], rhi[i], precision)) - std::fabs(violation[i]);
      }
      const bool better = best.variable == 0 || predicted < bestTotal;
      if (better) {
        best = {j, value};
        bestTotal = predicted;
      } else {
        bool repeats = false;
        for (size_t h = history.size() >= 2 ? history.size() - 2 : 0; h < history.size(); ++h)
          if (history[h].variable == j && history[h].value == value) repeats = true;
        if (repeats) continue;
      }
      kept.push_back({j, value});
      if (std::fabs(coef) > largestCoef) {
        largestCoef = std::fabs(coef);
        largest = {j, value};
      }
    }
    if (kept.empty()) continue;
    Move chosen;
    if (bestTotal < total) {
      chosen = best;
    } else if (ShuffledRandom(e) <= 0.2) {
      int k = static_cast<int>(ShuffledRandom(e) * static_cast<double>(kept.size()));
      chosen = kept[std::min<size_t>(k, kept.size() - 1)];
    } else {
      chosen = largest;
    }
    u[chosen.variable] = chosen.value;
    history.push_back(chosen);
  }
  return 0;
}

}  // namespace simplex
