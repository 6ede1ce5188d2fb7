// Population bookkeeping of the steady-state search. The list is kept in ascending fitness; the
// best feasible member and the newest member are plain pointers into it, cleared whenever the
// member they point at is freed.
#include "engines/evolutionary/evo_population.h"

#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_local_search.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

namespace {

void Forget(EvState& s, const Member* m) {
  if (s.bestFeasible == m) s.bestFeasible = nullptr;
  if (s.newest == m) s.newest = nullptr;
}

bool Duplicate(const EvState& s, const Member& a, const Member& b) {
  if (std::fabs(a.fitness - b.fitness) > 10 * s.pre) return false;
  for (int j = 0; j < s.n; ++j)
    if (std::fabs(a.x[j] - b.x[j]) > s.pre) return false;
  return true;
}

void Erase(EvState& s, MemberList& list, int index) {
  Forget(s, list.items[index].get());
  list.items.erase(list.items.begin() + index);
}

}  // namespace

MemberPtr EvMakeMember(const EvState& s, const double* x, double fitness, double objective, double radius) {
  auto m = std::make_unique<Member>();
  m->fitness = fitness;
  m->objective = objective;
  m->radius = radius;
  m->x.assign(x, x + s.n);
  return m;
}

int EvInsert(EvState& s, MemberList& list, MemberPtr member, Member** linked) {
  if (linked) *linked = nullptr;
  if (!member) return 0;
  for (const auto& item : list.items)
    if (item.get() == member.get()) return 0;  // already linked
  Member* raw = member.get();
  auto merge = [&](Member& kept) {
    kept.radius = std::max(kept.radius, member->radius);
    ++s.duplicates;
    if (linked) *linked = &kept;
    return 0;
  };
  if (list.items.empty()) {
    list.items.push_back(std::move(member));
  } else if (Duplicate(s, *list.items.front(), *member)) {
    return merge(*list.items.front());
  } else if (member->fitness < list.items.front()->fitness) {
    list.items.insert(list.items.begin(), std::move(member));
  } else {
    auto it = std::find_if(list.items.begin(), list.items.end(),
                           [&](const MemberPtr& m) { return !(m->fitness < raw->fitness); });
    if (it != list.items.end() && Duplicate(s, **it, *member)) return merge(**it);
    list.items.insert(it, std::move(member));
  }
  if (linked) *linked = raw;
  if (list.capacity > 0 && list.Count() > list.capacity) EvRemoveOne(s, list, raw);
  return 1;
}

bool EvRemoveOne(EvState& s, MemberList& list, const Member* protectedMember) {
  const int a = list.Count();
  if (a == 0) return false;
  auto removable = [&](int index) {
    const Member* m = list.items[index].get();
    return m != protectedMember && m != s.bestFeasible;
  };
  if (a == 1) {
    if (!removable(0)) return false;
    Erase(s, list, 0);
    return true;
  }
  int feasible = 0;
  for (const auto& m : list.items) feasible += m->Feasible();
  const double share = static_cast<double>(feasible) / a;
  // The window of 1-based positions: never the first member nor the last, and never empty.
  int low = std::min(a - 3, a - static_cast<int>(std::floor(0.3 * a)));
  low = std::max(low, 2);
  const int high = a - 1;
  if (low <= high) {
    for (int tries = 0; tries < 4 * a + 8; ++tries) {
      const int index = low + s.random.Below(high - low + 1) - 1;
      if (!removable(index)) continue;
      if (list.items[index]->Feasible() && s.random.Uniform() > share) continue;
      Erase(s, list, index);
      return true;
    }
  }
  for (int index = a - 1; index >= 0; --index)
    if (removable(index)) {
      Erase(s, list, index);
      return true;
    }
  return false;
}

void EvNoteMember(EvState& s, Member* member) {
  if (!member || !member->Feasible()) return;
  ++s.feasibleCount;
  if (!s.bestFeasible || member->objective < s.bestFeasible->objective) {
    s.bestFeasible = member;
    s.improvementTick = EvNow();
  }
}

Member* EvLowestFeasible(const MemberList& list) {
  Member* best = nullptr;
  for (const auto& m : list.items)
    if (m->Feasible() && (!best || m->objective < best->objective)) best = m.get();
  return best;
}

int EvDrawPosition(EvState& s, bool forMutation) {
  const int a = s.population.Count();
  if (a <= 0) return -1;
  if (a < 3) return a - 1;
  std::vector<int>& usage = forMutation ? s.mutationUsage : s.crossoverUsage;
  const double operatorCount = static_cast<double>(forMutation ? s.mutations : s.crossovers);
  const double allowed = operatorCount * (forMutation ? 3 : 6) / s.populationSize;
  int position = 2;
  for (int tries = 0; tries < 2 * s.populationSize; ++tries) {
    position = std::max(2, s.random.Below(a));  // 1-based, first never drawn
    if (position - 1 >= static_cast<int>(usage.size()) || usage[position - 1] <= allowed) break;
  }
  return position - 1;
}

namespace {

// A finite stand-in for a missing bound when a candidate is drawn between the bounds.
void DrawRange(const EvState& s, int j, double& lo, double& hi) {
  lo = s.lower[j];
  hi = s.upper[j];
  const double ref = std::isfinite(s.start[j]) ? s.start[j] : 0.0;
  const double spread = 100 * std::max(1.0, std::fabs(ref));
  if (lo <= -kInf && hi >= kInf) {
    lo = ref - spread;
    hi = ref + spread;
  } else if (lo <= -kInf) {
    lo = std::min(hi, ref) - spread;
  } else if (hi >= kInf) {
    hi = std::max(lo, ref) + spread;
  }
}

void MakeCandidate(EvState& s, long index, int cycle, std::vector<double>& x) {
  for (int j = 0; j < s.n; ++j) {
    if (index % cycle == 0) {
      x[j] = std::clamp(s.start[j], s.lower[j], s.upper[j]);
    } else {
      double lo, hi;
      DrawRange(s, j, lo, hi);
      x[j] = lo + s.random.Uniform() * (hi - lo);
    }
  }
  EvRoundIntegers(s, x.data(), true);
  EvMakePermutations(s, x.data());
  EvRoundIntegers(s, x.data(), false);
}

}  // namespace

int EvInitialPopulation(EvState& s) {
  std::vector<double> x(s.n);
  Judgement start = EvFitness(s, s.start.data());
  int cycle = start.verdict == kAccepted ? s.n : 2 * s.n;
  if (cycle < 2) cycle = 2;
  const int savedLimit = s.infeasibleLimit;
  long candidate = 0;
  int failedEvaluations = 0, duplicatesInRow = 0;
  // A model with fewer distinct points than places (a few binaries) cannot fill every place:
  // after this many duplicates in a row the population stays smaller.
  const int duplicateLimit = 20 * s.populationSize;
  bool exhausted = false;
  for (int place = s.population.Count() + 1; place <= s.populationSize && !exhausted; ++place) {
    for (;;) {
      MakeCandidate(s, candidate++, cycle, x);
      Judgement j = EvFitness(s, x.data());
      failedEvaluations = j.evaluated ? 0 : failedEvaluations + 1;
      if (failedEvaluations > 100 * (s.n + 10)) {
        s.infeasibleLimit = savedLimit;
        return kStartUnevaluated;
      }
      if (j.verdict != kAccepted && j.evaluated && s.bestFeasible) {
        Judgement repaired = EvRepair(s, x.data(), nullptr, true);
        if (repaired.verdict == kAccepted) j = repaired;
      }
      int answer = EvReportProgress(s, s.evaluations, s.progressScale);
      if (answer == kUserStop) {
        s.infeasibleLimit = savedLimit;
        return kUserStop;
      }
      if (j.verdict != kAccepted) continue;
      s.localThreshold = std::min(s.localThreshold, j.objective);
      Member* linked = nullptr;
      if (EvInsert(s, s.population, EvMakeMember(s, x.data(), j.fitness, j.objective, 0), &linked) == 1) {
        ++s.membersMade;
        EvNoteMember(s, linked);
        s.newest = linked;
        duplicatesInRow = 0;
        break;
      }
      if (++duplicatesInRow > duplicateLimit) {
        exhausted = true;
        break;
      }
    }
    const double made = static_cast<double>(place) * s.n;
    if (made < s.evaluations && s.evaluations > 0)
      s.infeasibleLimit = static_cast<int>(std::floor(s.infeasibleLimit * made / s.evaluations));
  }
  s.infeasibleLimit = savedLimit;
  if (Member* first = s.population.First()) s.best = first->x;
  return 0;
}

int EvOffspringDone(EvState& s, int verdict, double value) {
  if (verdict == kAccepted || verdict == kLocalOnly) {
    ++s.iterations;
    s.failures = 0;
    if (Member* first = s.population.First()) {
      const double ref = s.improvementReference;
      if (ref >= kInf || std::fabs(first->fitness - ref) > s.tol * std::fabs(ref + 1)) {
        s.improvementReference = first->fitness;
        s.improvementTick = EvNow();
      }
    }
  } else {
    if (EvNow() - s.improvementTick > static_cast<uint32_t>(s.mni) * 1000u) return kNoImprovement;
    if (++s.failures <= s.n) return verdict;
    ++s.iterations;
    s.failures = 0;
    value = s.maximise ? -1 : 1;
  }
  const uint32_t before = EvNow();
  int answer = EvReportIteration(s, s.iterations, value);
  s.improvementTick += EvNow() - before;
  return answer != 0 ? answer : verdict;
}

namespace {

// The run's own judgement of the point it keeps, which the engine's fitness (deviations relative to
// the row's value, in the engine's scale) only nears: in the user's units, each row, equalities
// included, within the precision (at least 1e-6) of its bounds relative to the bound's size; each
// variable within its bounds as read, the same way; each integer variable within the precision of
// a whole number. The run judges every engine's point so and widens a row only by the rounding
// its terms explain, so a point that meets this meets the run's check.
constexpr double kLeastPrecision = 1e-6;

bool WithinBound(double lower, double value, double upper, double precision) {
  if (!std::isfinite(value)) return false;
  if (lower > -kInf && value < lower - precision * std::max(1.0, std::fabs(lower))) return false;
  if (upper < kInf && value > upper + precision * std::max(1.0, std::fabs(upper))) return false;
  return true;
}

double InUserUnits(double value, double factor) { return std::fabs(value) < kInf ? value * factor : value; }

bool MeetsTheModel(EvState& s, const std::vector<double>& x) {
  const double precision = std::max(s.pre, kLeastPrecision);
  for (int j = 0; j < s.n; ++j) {
    const double f = s.varScale[j], v = x[j] * f;
    if (!WithinBound(InUserUnits(s.savedLower[j], f), v, InUserUnits(s.savedUpper[j], f), precision)) return false;
    if (j < static_cast<int>(s.types.size()) && s.types[j] != kTypeContinuous &&
        std::fabs(v - std::round(v)) > precision * std::max(1.0, std::fabs(v)))
      return false;
  }
  std::vector<double> rows(s.m + 2, 0.0);
  if (!EvEvaluate(s, rows.data(), x.data()) || !std::isfinite(rows[s.m])) return false;
  for (int i = 0; i < s.m; ++i) {
    const double f = s.rowScale[i], lower = InUserUnits(s.rowLower[i], f), upper = InUserUnits(s.rowUpper[i], f);
    if (!WithinBound(lower, rows[i] * f, upper, precision)) return false;
  }
  return true;
}

// Solves the k x k system a y = b in place by elimination with partial pivoting; false when singular.
bool SolveDense(std::vector<double>& a, std::vector<double>& b, int k) {
  for (int c = 0; c < k; ++c) {
    int pivot = c;
    for (int r = c + 1; r < k; ++r)
      if (std::fabs(a[r * k + c]) > std::fabs(a[pivot * k + c])) pivot = r;
    if (!(std::fabs(a[pivot * k + c]) > 0)) return false;
    if (pivot != c) {
      for (int j = 0; j < k; ++j) std::swap(a[c * k + j], a[pivot * k + j]);
      std::swap(b[c], b[pivot]);
    }
    for (int r = c + 1; r < k; ++r) {
      const double q = a[r * k + c] / a[c * k + c];
      for (int j = c; j < k; ++j) a[r * k + j] -= q * a[c * k + j];
      b[r] -= q * b[c];
    }
  }
  for (int c = k - 1; c >= 0; --c) {
    for (int j = c + 1; j < k; ++j) b[c] -= a[c * k + j] * b[j];
    b[c] /= a[c * k + c];
  }
  return true;
}

// The fitness accepts an equality that misses by a share of its value (a penalty of its square),
// which lets the search trade a little of the row for a better objective. Polishing moves such a
// point the least distance that meets the equalities, by Gauss-Newton steps on them (the
// continuous variables within their bounds, slopes by forward differences): the point the run
// keeps then meets them to the precision, in the user's units. False when the steps do not get
// there; x is then left at the last step.
constexpr int kPolishSteps = 8;
constexpr int kPolishedMembers = 5;

bool PolishEqualities(EvState& s, std::vector<double>& x) {
  std::vector<int> equalities;
  for (int i = 0; i < s.m; ++i)
    if (s.rowLower[i] == s.rowUpper[i]) equalities.push_back(i);
  const int k = static_cast<int>(equalities.size());
  if (k == 0) return false;
  std::vector<int> free;
  for (int j = 0; j < s.n; ++j)
    if (j >= static_cast<int>(s.types.size()) || s.types[j] == kTypeContinuous) free.push_back(j);
  if (free.empty()) return false;
  const double precision = std::max(s.pre, kLeastPrecision);
  std::vector<double> rows(s.m + 2, 0.0), moved(s.m + 2, 0.0), slopes(static_cast<size_t>(k) * free.size());
  for (int step = 0; step <= kPolishSteps; ++step) {
    if (!EvEvaluate(s, rows.data(), x.data())) return false;
    // The misses in the user's units, and whether they are all within the precision already.
    std::vector<double> miss(static_cast<size_t>(k));
    bool met = true;
    for (int e = 0; e < k; ++e) {
      const int i = equalities[e];
      const double f = s.rowScale[i], target = InUserUnits(s.rowLower[i], f);
      if (!std::isfinite(rows[i])) return false;
      miss[e] = rows[i] * f - target;
      met = met && std::fabs(miss[e]) <= precision * std::max(1.0, std::fabs(target));
    }
    if (met) return true;
    if (step == kPolishSteps) return false;
    for (size_t c = 0; c < free.size(); ++c) {
      const int j = free[c];
      const double h = 1.4901161193848e-8 * std::max(1.0, std::fabs(x[j]));
      const double keep = x[j];
      x[j] = keep + h;
      const bool ok = EvEvaluate(s, moved.data(), x.data());
      x[j] = keep;
      if (!ok) return false;
      for (int e = 0; e < k; ++e) {
        const int i = equalities[e];
        slopes[e * free.size() + c] = (moved[i] - rows[i]) * s.rowScale[i] / h;
      }
    }
    // The least move: dx = -J' (J J')^-1 miss.
    std::vector<double> normal(static_cast<size_t>(k) * k, 0.0);
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b)
        for (size_t c = 0; c < free.size(); ++c) normal[a * k + b] += slopes[a * free.size() + c] * slopes[b * free.size() + c];
    if (!SolveDense(normal, miss, k)) return false;
    for (size_t c = 0; c < free.size(); ++c) {
      double dx = 0;
      for (int e = 0; e < k; ++e) dx -= slopes[e * free.size() + c] * miss[e];
      const int j = free[c];
      x[j] = std::clamp(x[j] + dx, s.savedLower[j], s.savedUpper[j]);
    }
  }
  return false;
}

// The member's point polished onto the equalities, when it then meets the model: its objective
// (internal sense) in `objective`.
bool PolishedMeetsTheModel(EvState& s, const Member& m, std::vector<double>& x, double& objective) {
  x = m.x;
  if (!PolishEqualities(s, x) || !MeetsTheModel(s, x)) return false;
  std::vector<double> rows(s.m + 2, 0.0);
  if (!EvEvaluate(s, rows.data(), x.data()) || !std::isfinite(rows[s.m])) return false;
  objective = s.maximise ? -rows[s.m] : rows[s.m];
  return true;
}

}  // namespace

int EvBestResult(EvState& s, int code) {
  // The answer is the lowest member of either list that meets the model as the run judges it:
  // a local result that the population has since overtaken is not the answer, nor a member the
  // fitness found feasible in its own scale while a row misses by the run's measure. Members the
  // fitness found feasible are tried first, each group by objective.
  std::vector<const Member*> order;
  for (const MemberList* list : {&s.localList, &s.population})
    for (const auto& m : list->items) order.push_back(m.get());
  std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) {
    if (a->Feasible() != b->Feasible()) return a->Feasible();
    return a->objective < b->objective;
  });
  // A member the fitness found feasible that misses an equality by the run's measure is polished
  // onto the equalities, the first few such only (each try costs up to kPolishSteps + 1 rounds of
  // n + 1 evaluations).
  std::vector<double> polished;
  double objective = 0;
  int tries = 0;
  for (const Member* m : order) {
    if (MeetsTheModel(s, m->x)) {
      s.best = m->x;
      s.bestObjective = EvUserObjective(s, m->objective);
      return code == 0 ? kConverged : code;
    }
    if (m->Feasible() && tries++ < kPolishedMembers && PolishedMeetsTheModel(s, *m, polished, objective)) {
      s.best = polished;
      s.bestObjective = EvUserObjective(s, objective);
      return code == 0 ? kConverged : code;
    }
  }
  // No member meets the model by that measure: the lowest the fitness found feasible, else the
  // population's first.
  Member* best = EvLowestFeasible(s.localList);
  if (Member* other = EvLowestFeasible(s.population); other && (!best || other->objective < best->objective))
    best = other;
  if (best) {
    s.best = best->x;
    s.bestObjective = EvUserObjective(s, best->objective);
    return code == 0 ? kConverged : code;
  }
  if (Member* first = s.population.First()) {
    s.best = first->x;
    s.bestObjective = EvUserObjective(s, first->objective);
  } else {
    s.best = s.work;
    s.bestObjective = 0;
  }
  return code == 0 || code == kNoImprovement ? kInfeasible : code;
}

namespace {

struct Moments {
  std::vector<double> sum, squares, maxima, minima;
  explicit Moments(size_t size) : sum(size, 0.0), squares(size, 0.0), maxima(size, 0.0), minima(size, 0.0) {}
};

// Rows at a point given in the user's units: the scale factors stand at 1 for the evaluation.
bool EvaluateInUserUnits(EvState& s, std::vector<double>& rows, const std::vector<double>& point) {
  std::vector<double> keepVar(s.varScale.size(), 1.0), keepRow(s.rowScale.size(), 1.0);
  s.varScale.swap(keepVar);
  s.rowScale.swap(keepRow);
  const bool ok = EvEvaluate(s, rows.data(), point.data());
  s.varScale.swap(keepVar);
  s.rowScale.swap(keepRow);
  return ok;
}

}  // namespace

void EvPopulationReport(EvState& s, int status) {
  const size_t width = static_cast<size_t>(std::max(s.n, s.m + 1));
  Moments vars(width), rowsM(width);
  std::vector<std::vector<double>> points, rowValues;
  if (s.reportsWanted) {
    std::vector<double> rows(s.m + 2), scaled(s.n);
    for (const auto& m : s.population.items) {
      if (!m->Feasible() && status != kInfeasible) continue;
      for (int j = 0; j < s.n; ++j) scaled[j] = m->x[j] * (s.scalingRequested ? s.varScale[j] : 1.0);
      if (!EvaluateInUserUnits(s, rows, scaled)) continue;
      double objective = EvUserObjective(s, m->objective) * s.rowScale[s.m];
      if (s.host.storeSolutions) s.host.storeSolutions(s.context, 1, &objective, scaled.data());
      points.push_back(scaled);
      rowValues.emplace_back(rows.begin(), rows.begin() + s.m + 1);
    }
  }
  const double count = static_cast<double>(std::max<size_t>(points.size(), 1));
  auto gather = [&](const std::vector<std::vector<double>>& data, int size, Moments& out, std::vector<double>& mean,
                    std::vector<double>& deviation) {
    mean.assign(width, 0.0);
    deviation.assign(width, 0.0);
    for (size_t k = 0; k < data.size(); ++k)
      for (int i = 0; i < size; ++i) {
        const double v = data[k][i];
        out.sum[i] += v;
        out.maxima[i] = k == 0 ? v : std::max(out.maxima[i], v);
        out.minima[i] = k == 0 ? v : std::min(out.minima[i], v);
      }
    for (int i = 0; i < size; ++i) mean[i] = out.sum[i] / count;
    for (const auto& row : data)
      for (int i = 0; i < size; ++i) deviation[i] += (row[i] - mean[i]) * (row[i] - mean[i]);
    const double divisor = data.size() > 1 ? static_cast<double>(data.size() - 1) : count;
    for (int i = 0; i < size; ++i) deviation[i] = std::sqrt(deviation[i] / divisor);
  };
  std::vector<double> varMean, varDev, rowMean, rowDev;
  gather(points, s.n, vars, varMean, varDev);
  gather(rowValues, s.m + 1, rowsM, rowMean, rowDev);
  if (!s.host.storeReportData) return;
  std::vector<double> lower(width, 0.0), upper(width, 0.0), point(width, 0.0), rowLo(width, 0.0), rowHi(width, 0.0),
      rowNow(width, 0.0);
  for (int j = 0; j < s.n; ++j) {
    lower[j] = s.savedLower[j];
    upper[j] = s.savedUpper[j];
    point[j] = s.best.empty() ? s.work[j] : s.best[j];
  }
  // The run has put the bounds back in the user's units; the row values are those of the final
  // point, evaluated in the same units.
  for (int i = 0; i < s.m; ++i) {
    rowLo[i] = s.rowLower[i];
    rowHi[i] = s.rowUpper[i];
  }
  std::vector<double> finalRows(s.m + 2, 0.0);
  if (EvaluateInUserUnits(s, finalRows, std::vector<double>(point.begin(), point.begin() + s.n)))
    std::copy(finalRows.begin(), finalRows.begin() + s.m + 1, rowNow.begin());
  EngineReportRecord first{};
  first.variables = s.n;
  first.lower = lower.data();
  first.point = point.data();
  first.upper = upper.data();
  first.variableValues = varMean.data();
  first.rows = s.m;
  first.rowLower = rowLo.data();
  first.functionValues = rowNow.data();
  first.rowUpper = rowHi.data();
  first.rowValues = rowMean.data();
  // The second record has the host's one layout for it (n and nine per-variable arrays, m and
  // three per-row arrays): the spreads, maxima and minima take the first three of each, the other
  // per-variable arrays stay null and read as zeros.
  EngineRangingRecord second{};
  second.variables = s.n;
  second.objectiveCoefficients = varDev.data();
  second.costIncrease = vars.maxima.data();
  second.costDecrease = vars.minima.data();
  second.rows = s.m;
  second.rightHandSides = rowDev.data();
  second.rhsIncrease = rowsM.maxima.data();
  second.rhsDecrease = rowsM.minima.data();
  s.host.storeReportData(s.context, 10, 0, &first, &second);
}

}  // namespace evo
