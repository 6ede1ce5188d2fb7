// Binary presolve over a node's bounds: activity bounds, redundancy, probing, optimality fixing
// and bounds improvement, with the priority order of the binaries computed once at set-up.
#include "engines/simplex/simplex_presolve.h"

#include <cmath>

#include "engines/simplex/simplex_scaling.h"

namespace simplex {

namespace {

bool Finite(double v) { return std::fabs(v) < kInf; }

// Adds v to an activity bound, keeping an infinite bound infinite.
void Accumulate(double& bound, double v) {
  if (!Finite(bound)) return;
  if (!Finite(v)) bound = v > 0 ? kInf : -kInf;
  else bound += v;
}

double Coefficient(const SimplexEngine& e, int i, int j) {
  double a = e.savedTableau[i][j];
  return e.unitsScaled ? a * e.unit[j] : a;
}

bool IsBinary(const SimplexEngine& e, int j) { return e.binaryIndex[j] >= 0 && e.binaryIndex[j] < e.binaryCount; }

void ComputePriorities(SimplexEngine& e) {
  std::vector<long long> priority(e.binaryCount, 0);
  for (int i = 1; i <= e.m0; ++i) {
    double maximum = 0, sum = 0;
    int count = 0, holder = -1;
    for (int b = 0; b < e.binaryCount; ++b) {
      double v = std::fabs(Coefficient(e, i, e.integerList[b]));
      if (v == 0) continue;
      if (v > maximum) {
        if (holder >= 0) {
          sum += maximum;
          ++count;
        }
        maximum = v;
        holder = b;
      } else {
        sum += v;
        ++count;
      }
    }
    if (holder < 0) continue;
    double increment = count ? maximum / (sum / count) : maximum;
    priority[holder] += static_cast<long long>(std::trunc(std::fmin(increment, 1e15)));
  }
  // Shell sort, largest priority first.
  for (int gap = e.binaryCount / 2; gap >= 1; gap /= 2)
    for (int i = gap; i < e.binaryCount; ++i)
      for (int j = i - gap; j >= 0 && priority[j] <= priority[j + gap]; j -= gap) {
        if (priority[j] == priority[j + gap]) break;
        std::swap(priority[j], priority[j + gap]);
        std::swap(e.integerList[j], e.integerList[j + gap]);
      }
  for (int b = 0; b < e.binaryCount; ++b) e.binaryIndex[e.integerList[b]] = b;
}

// Indexes the non-zero terms of the model rows once, in the order the scans below take them.
void IndexTerms(SimplexEngine& e) {
  if (!e.rowBinaryTerms.empty()) return;
  e.rowBinaryTerms.assign(e.m0 + 1, {});
  e.rowOtherTerms.assign(e.m0 + 1, {});
  e.columnTerms.assign(e.n + 1, {});
  for (int i = 1; i <= e.m0; ++i) {
    for (int b = 0; b < e.binaryCount; ++b) {
      const double a = Coefficient(e, i, e.integerList[b]);
      if (a != 0) e.rowBinaryTerms[i].push_back({b, a});
    }
    for (int j = 1; j <= e.n; ++j) {
      const double a = e.savedTableau[i][j];
      if (a == 0) continue;
      if (!IsBinary(e, j)) e.rowOtherTerms[i].push_back({j, a});
      e.columnTerms[j].push_back({i, a});
    }
  }
}

}  // namespace

void SimplexPresolveSetup(SimplexEngine& e, EngineRunRecord& run) {
  run.engineWord18 = 0;
  run.engineWord19 = run.engineWord20 = nullptr;
  e.presolveOn = e.presolveRuns = e.presolveActed = 0;
  e.probing = (e.features & 0x10000) ? 1 : 0;
  e.optimalityFixing = (e.features & 0x20000) ? 1 : 0;
  e.reordering = (e.features & 0x40000) && !(e.features & 0x100000) ? 1 : 0;
  e.boundsImprovement = (e.features & 0x80000) ? 1 : 0;
  if (!run.varTypes || !(e.probing || e.optimalityFixing || e.reordering || e.boundsImprovement)) return;
  e.unit.assign(e.n + 1, 1.0);
  e.binaryIndex.assign(e.n + 1, -1);
  e.integerList.clear();
  // At set-up the variable bounds are still in model units.
  const Vector& lo = e.lower;
  const Vector& up = e.upper;
  std::vector<int> others;
  for (int j = 1; j <= e.n; ++j) {
    if (run.varTypes[j - 1] == 0) continue;
    bool binary = (lo[j] == 0 || lo[j] == 1) && (up[j] == 0 || up[j] == 1);
    if (binary) e.integerList.push_back(j);
    else others.push_back(j);
  }
  e.binaryCount = static_cast<int>(e.integerList.size());
  e.integerCount = e.binaryCount + static_cast<int>(others.size());
  if (e.binaryCount == 0) return;
  for (int j : others) e.integerList.push_back(j);
  for (int b = 0; b < e.binaryCount; ++b) e.binaryIndex[e.integerList[b]] = b;
  e.unit[0] = 0;
  Vector one(e.n + 1, 1.0);
  SimplexScaleX(e, one);
  e.unitsScaled = 0;
  for (int j = 1; j <= e.n; ++j) {
    e.unit[j] = one[j];
    if (one[j] != 1.0) e.unitsScaled = 1;
  }
  e.binaryState.assign(e.binaryCount, '-');
  e.rowState.assign(e.m0 + 2, ' ');
  e.activityMax.assign(e.m0 + 2, 0.0);
  e.activityMin.assign(e.m0 + 2, 0.0);
  e.presolveOn = e.probing || e.optimalityFixing || e.boundsImprovement;
  if (e.reordering) {
    ComputePriorities(e);
    e.publishedList.assign(e.integerList.begin(), e.integerList.end());
    for (int32_t& j : e.publishedList) --j;
    run.engineWord18 = e.integerCount;
    run.engineWord19 = e.publishedList.data();
    run.engineWord20 = e.binaryState.data();
  }
}

void SimplexPresolveFree(SimplexEngine& e, EngineRunRecord& run) {
  run.engineWord18 = 0;
  run.engineWord19 = run.engineWord20 = nullptr;
  e.presolveOn = 0;
  e.integerList.clear();
  e.publishedList.clear();
  e.binaryState.clear();
  e.binaryIndex.clear();
  e.rowBinaryTerms.clear();
  e.rowOtherTerms.clear();
  e.columnTerms.clear();
}

namespace {

// Column j's terms in a row's activity bounds at coefficient a: its largest and smallest.
void Terms(double a, double lower, double upper, double& largest, double& smallest) {
  double x = a * upper, y = a * lower;
  if (!Finite(upper)) x = a > 0 ? kInf : -kInf;
  if (!Finite(lower)) y = a > 0 ? -kInf : kInf;
  // Neither is NaN (a is never 0 here, and infinite bounds give infinities, not products), so
  // plain comparisons serve, which the compiler inlines where fmax and fmin are library calls.
  largest = x > y ? x : y;
  smallest = x < y ? x : y;
}

// Moves every row's activity bounds for column j's finite bounds changing from [oldLower,
// oldUpper] to the current ones, without summing the rows again. A bound already infinite stays.
void UpdateRowActivity(SimplexEngine& e, int j, double oldLower, double oldUpper) {
  for (const SimplexEngine::Term& term : e.columnTerms[j]) {
    const int i = term.index;
    const double a = term.a;
    double oldLargest, oldSmallest, largest, smallest;
    Terms(a, oldLower, oldUpper, oldLargest, oldSmallest);
    Terms(a, e.lower[j], e.upper[j], largest, smallest);
    if (Finite(e.activityMax[i])) e.activityMax[i] += largest - oldLargest;
    if (Finite(e.activityMin[i])) e.activityMin[i] += smallest - oldSmallest;
  }
}

}  // namespace

void SimplexRowActivity(SimplexEngine& e) {
  IndexTerms(e);
  for (int i = 1; i <= e.m0; ++i) {
    double constant = e.rightHandSide[i] - e.savedTableau[i][0];
    double hi = constant, lo = constant;
    for (const SimplexEngine::Term& term : e.rowOtherTerms[i]) {
      const int j = term.index;
      double largest, smallest;
      Terms(term.a, e.lower[j], e.upper[j], largest, smallest);
      Accumulate(hi, largest);
      Accumulate(lo, smallest);
    }
    e.activityMax[i] = hi;
    e.activityMin[i] = lo;
  }
}

void SimplexRowActivityWithBinaries(const SimplexEngine& e, int i, double& largest, double& smallest) {
  largest = e.activityMax[i];
  smallest = e.activityMin[i];
  for (const SimplexEngine::Term& term : e.rowBinaryTerms[i]) {
    const double a = term.a;
    char s = e.binaryState[term.index];
    if (s == '-') Accumulate(a >= 0 ? largest : smallest, a);
    else if (s == '1') {
      Accumulate(largest, a);
      Accumulate(smallest, a);
    }
  }
}

namespace {

// Rounds of fixing and tightening until nothing changes; 0 when the node is infeasible.
int PresolveRounds(SimplexEngine& e) {
  const double t = e.precision;
  // Bounds improvement converges geometrically at worst; a few rounds take nearly all of it.
  for (int round = 0; round < 50; ++round) {
    for (int b = 0; b < e.binaryCount; ++b) {
      int j = e.integerList[b];
      char s = '-';
      if (e.lower[j] == 0 && e.upper[j] == 0) s = '0';
      else if (e.lower[j] == e.unit[j] && e.upper[j] == e.unit[j]) s = '1';
      else if (e.lower[j] > 0) s = '1';          // a bound change left only the one
      else if (e.upper[j] < e.unit[j]) s = '0';  // ... or only the zero
      e.binaryState[b] = s;
    }
    for (int i = 1; i <= e.m0; ++i) e.rowState[i] = ' ';
    SimplexRowActivity(e);
    bool changed = true;
    while (changed) {
      changed = false;
      for (int i = 1; i <= e.m0; ++i) {
        const double lo = e.rowLower[i], hi = e.rowUpper[i];
        double mx, mn;
        SimplexRowActivityWithBinaries(e, i, mx, mn);
        const bool againstHi = lo <= -kInf || lo == hi;
        const bool againstLo = hi >= kInf || lo == hi;
        if ((againstHi && Finite(hi) && Finite(mn) && hi + t < mn) || (againstLo && Finite(lo) && Finite(mx) && mx < lo - t))
          return 0;
        if (e.rowState[i] == ' ' &&
            ((lo <= -kInf && Finite(mx) && mx <= hi + t) || (hi >= kInf && Finite(mn) && mn >= lo - t)))
          e.rowState[i] = '-';
        if (!e.probing) continue;
        for (const SimplexEngine::Term& term : e.rowBinaryTerms[i]) {
          const int b = term.index;
          if (e.binaryState[b] != '-') continue;
          const double a = term.a;
          if (std::fabs(a) < 1e-15) continue;
          char fix = 0;
          if (againstHi && Finite(hi) && Finite(mn)) {
            if (a > 0 && hi + t < mn + a) fix = '0';
            else if (a < 0 && hi + t < mn - a) fix = '1';
          } else if (hi >= kInf && Finite(lo) && Finite(mx)) {
            if (a > 0 && mx - a < lo - t) fix = '1';
            else if (a < 0 && mx + a < lo - t) fix = '0';
          }
          if (fix) {
            e.binaryState[b] = fix;
            changed = true;
            SimplexRowActivityWithBinaries(e, i, mx, mn);
          }
        }
      }
      if (e.optimalityFixing) {
        for (int b = 0; b < e.binaryCount; ++b) {
          if (e.binaryState[b] != '-') continue;
          int j = e.integerList[b];
          double c = -e.savedTableau[0][j];
          if (c == 0) continue;
          bool toZero = c > 0, toOne = c < 0;
          for (const SimplexEngine::Term& term : e.columnTerms[j]) {
            if (!toZero && !toOne) break;
            const int i = term.index;
            if (e.rowState[i] != ' ') continue;
            const double a = term.a;
            const double lo = e.rowLower[i], hi = e.rowUpper[i];
            if (lo <= -kInf && hi < kInf) {
              toZero = toZero && a >= 0;
              toOne = toOne && a < 0;
            } else if (hi >= kInf && lo > -kInf) {
              toZero = toZero && a < 0;
              toOne = toOne && a > 0;
            } else if (Finite(lo) && Finite(hi)) {
              toZero = toOne = false;
            }
          }
          if (toZero || toOne) {
            e.binaryState[b] = toZero ? '0' : '1';
            changed = true;
          }
        }
      }
    }
    for (int b = 0; b < e.binaryCount; ++b) {
      int j = e.integerList[b];
      if (e.binaryState[b] == '0') e.lower[j] = e.upper[j] = 0;
      else if (e.binaryState[b] == '1') e.lower[j] = e.upper[j] = e.unit[j];
    }
    if (!e.boundsImprovement || e.binaryCount == e.n) return 1;
    bool tightened = false;
    for (int i = 1; i <= e.m0; ++i) {
      const double lo = e.rowLower[i], hi = e.rowUpper[i];
      const bool onlyHi = lo <= -kInf && Finite(hi), onlyLo = hi >= kInf && Finite(lo);
      if (!onlyHi && !onlyLo) continue;
      double mx, mn;
      SimplexRowActivityWithBinaries(e, i, mx, mn);
      for (const SimplexEngine::Term& term : e.rowOtherTerms[i]) {
        const int j = term.index;
        if (!Finite(e.lower[j]) || !Finite(e.upper[j])) continue;
        const double a = term.a;
        if (a < 1e-4) continue;
        bool change = false;
        double oldLo = e.lower[j], oldUp = e.upper[j];
        if (onlyHi && Finite(mn)) {
          // The rest of the row can fall at most to mn - a x lower.
          double bound = e.lower[j] + (hi - mn) / a;
          if (bound < e.upper[j] - t) {
            e.upper[j] = bound;
            change = true;
          }
        } else if (onlyLo && Finite(mx)) {
          double bound = e.upper[j] + (lo - mx) / a;
          if (bound > e.lower[j] + t) {
            e.lower[j] = bound;
            change = true;
          }
        }
        if (change) {
          if (e.lower[j] > e.upper[j] + t) return 0;
          // Integer variables keep integral bounds in model units.
          if (!e.integerType.empty() && e.integerType[j]) {
            double l = SimplexScaleValue(e, e.lower[j], j), u = SimplexScaleValue(e, e.upper[j], j);
            l = std::ceil(l - 1e-9);
            u = std::floor(u + 1e-9);
            e.lower[j] = oldLo == e.lower[j] ? oldLo : l / SimplexScaleValue(e, 1.0, j);
            e.upper[j] = oldUp == e.upper[j] ? oldUp : u / SimplexScaleValue(e, 1.0, j);
            if (e.lower[j] > e.upper[j]) return 0;
          }
          tightened = true;
          UpdateRowActivity(e, j, oldLo, oldUp);
          SimplexRowActivityWithBinaries(e, i, mx, mn);
        }
      }
    }
    if (!tightened) return 1;
  }
  return 1;
}

// When the presolves of this many nodes from the start of a run have done nothing, the run's
// later nodes are not presolved: on such models (MIPLIB egout and pk1 never fix, tighten or
// refute a node) the presolve was about a fifth of the run, spent for nothing.
constexpr int kPresolveTrial = 1000;

}  // namespace

int SimplexPresolve(SimplexEngine& e) {
  if (!e.presolveOn || e.binaryCount == 0) return 1;
  if (!e.presolveActed && e.presolveRuns >= kPresolveTrial) return 1;
  ++e.presolveRuns;
  IndexTerms(e);
  if (e.presolveActed) return PresolveRounds(e);
  const Vector lower = e.lower, upper = e.upper;
  const int feasible = PresolveRounds(e);
  if (!feasible || e.lower != lower || e.upper != upper) e.presolveActed = 1;
  return feasible;
}

}  // namespace simplex
