// The linear submodel of the evolutionary engine: the constraint rows that are linear in the
// linear variables, with their derivatives at the start point and their values at the origin,
// and three local steps on it: move the linear variables as little as possible to satisfy those
// rows, walk the vertices of the rows' polytope while the true fitness improves, and step
// integer variables one unit at a time towards the rows' bounds.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_simplex.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evo_structure.h"

namespace evo {

namespace {

constexpr double kChangeThreshold = 0.01, kLargestStep = 1e6, kProbeFactor = 7.5, kProbeSpread = 1000;
constexpr double kLinearityTolerance = 1e-6, kRandomMoveShare = 0.2;
constexpr int kProbePoints = 3, kConfirmationsNeeded = 5, kHistory = 2;
constexpr int32_t kJacobianWithObjective = 0x100;

bool IsIntegerType(int t) {
  return t == kTypeInteger || t == kTypeBinary;
}

double Violation(const EvState& s, int row, double value) {
  if (s.rowLower[row] > -kInf && value < s.rowLower[row] - s.pre) return value - s.rowLower[row];
  if (s.rowUpper[row] < kInf && value > s.rowUpper[row] + s.pre) return value - s.rowUpper[row];
  return 0;
}

// The bound a typed row of the tableau stands for: the lower one for '=' and '>', else the upper.
double RowBound(const EvState& s, int row, char sense) {
  return sense == '<' ? s.rowUpper[row] : s.rowLower[row];
}

// What ordinal 46's entry callback fills: the derivatives at the start point in the engine's
// scale.
struct JacobianSink {
  EvState* state = nullptr;
  bool stopped = false, broken = false;
};

// Ordinal 46's entry callback: (context, caller data, function, variable, value, other value).
// Every entry is taken (1): a refusal would mean that this engine's own value differs, which the
// host reports to the user. A stop answer to the poll at an objective entry, or a value that is
// not finite, makes the whole Jacobian unusable instead.
int StoreJacobianEntry(SolveContext*, void* data, int32_t row, int32_t column, double value, double*) {
  auto* sink = static_cast<JacobianSink*>(data);
  if (!sink || sink->stopped || sink->broken) return 1;
  EvState& s = *sink->state;
  if (row < 0 || row > s.m || column < 0 || column >= s.n) return 1;
  if (row == s.m && s.host.progress && s.host.progress(s.context, 0x40, 0, 0) == 3) {
    sink->stopped = true;
    return 1;
  }
  if (!std::isfinite(value)) {
    sink->broken = true;
    return 1;
  }
  s.linear.derivative[row][column] = value * s.varScale[column] / s.rowScale[row];
  return 1;
}

// Derivatives at the start point from the host's Jacobian (constraints and objective, in the
// model's own sense); false when the host has none. A stop during the call leaves *stopped set.
bool AnalyticDerivatives(EvState& s, bool* stopped) {
  *stopped = false;
  if (!s.host.evalJacobian) return false;
  LinearModel& lm = s.linear;
  lm.derivative.assign(s.m + 1, std::vector<double>(s.n, 0.0));
  std::vector<double> x(s.n);
  for (int j = 0; j < s.n; ++j) x[j] = s.start[j] * s.varScale[j];
  JacobianSink sink;
  sink.state = &s;
  using EntryFn = int (*)(SolveContext*, void*, int32_t, int32_t, double, double*);
  EntryFn entry = StoreJacobianEntry;
  const bool ok =
      s.host.evalJacobian(s.context, &sink, reinterpret_cast<void*>(entry), 0, x.data(), kJacobianWithObjective) != 0;
  *stopped = sink.stopped;
  return ok && !sink.stopped && !sink.broken;
}

// Derivatives by differences at the start point: steps 1, 10, 100, ... until some row moves.
bool Differences(EvState& s, std::vector<double>& steps) {
  LinearModel& lm = s.linear;
  std::vector<double> f0(s.m + 2), f(s.m + 2), x = s.start;
  if (!EvEvaluate(s, f0.data(), x.data())) return false;
  lm.derivative.assign(s.m + 1, std::vector<double>(s.n, 0.0));
  steps.assign(s.n, 0.0);
  bool any = false;
  for (int j = 0; j < s.n; ++j) {
    // A non-smooth variable has no slope to take, unless the rows hold it linearly (it is then one of
    // the submodel's variables, chosen from the host's analysis before these differences).
    const bool outside = std::find(lm.variables.begin(), lm.variables.end(), j) == lm.variables.end();
    const bool skip = (s.dependencyKnown && s.varClass[j] == 3 && outside) || s.lower[j] == s.upper[j];
    for (double step = 1; !skip && step < kLargestStep; step *= 10) {
      double h = step;
      if (x[j] + h > s.upper[j] && x[j] - h >= s.lower[j]) h = -step;
      x[j] = s.start[j] + h;
      const bool ok = EvEvaluate(s, f.data(), x.data());
      x[j] = s.start[j];
      if (!ok) break;
      bool moved = false;
      for (int i = 0; i <= s.m; ++i) moved = moved || std::fabs(f[i] - f0[i]) > kChangeThreshold;
      if (!moved) continue;
      for (int i = 0; i <= s.m; ++i) lm.derivative[i][j] = (f[i] - f0[i]) / h;
      steps[j] = step;
      any = true;
      break;
    }
    if (EvReportProgress(s, s.evaluations, s.progressScale) == kUserStop) break;
  }
  return any;
}

// Without the host's analysis: rows that miss their linear prediction at random points become
// smooth ('S'); returns false when abandoned.
bool Probe(EvState& s, std::vector<std::string>& marks, const std::vector<double>& steps) {
  const LinearModel& lm = s.linear;
  std::vector<double> probe(s.n), x(s.n), f(s.m + 2);
  for (int j = 0; j < s.n; ++j) {
    probe[j] = kProbeFactor * (steps[j] > 0 ? steps[j] : 1);
    probe[j] = std::clamp(probe[j], s.lower[j], s.upper[j]);
  }
  auto missed = [&](double value, double predicted) {
    return std::fabs(value - predicted) / (std::fabs(value) + 1) > kLinearityTolerance;
  };
  for (int point = 0; point < kProbePoints; ++point) {
    for (int j = 0; j < s.n; ++j) {
      const double lo = s.lower[j] > -kInf ? s.lower[j] : -kProbeSpread * std::fabs(probe[j]);
      const double hi = s.upper[j] < kInf ? s.upper[j] : kProbeSpread * std::fabs(probe[j]);
      x[j] = lo + s.random.Uniform() * (hi - lo);
    }
    if (!EvEvaluate(s, f.data(), x.data())) return false;
    for (int i = 0; i < s.m; ++i) {
      double predicted = lm.baseValues[i];
      for (int j = 0; j < s.n; ++j) predicted += lm.derivative[i][j] * x[j];
      if (missed(f[i], predicted)) std::fill(marks[i].begin(), marks[i].end(), 'S');
    }
    if (point == 0) {
      for (int j = 0; j < s.n; ++j) {
        std::fill(x.begin(), x.end(), 0.0);
        x[j] = probe[j];
        if (!EvEvaluate(s, f.data(), x.data())) return false;
        for (int i = 0; i < s.m; ++i)
          if (marks[i][j] != 'S' && missed(f[i], lm.baseValues[i] + lm.derivative[i][j] * probe[j])) marks[i][j] = 'S';
      }
    }
    if (EvReportProgress(s, s.evaluations, s.progressScale) == kUserStop) return false;
  }
  return true;
}

// The stored tableau: the linear rows in the linear variables (a row with two different finite
// bounds as two rows, one per bound; a row without a finite bound binds nothing and is left out),
// then the variable rows x_k + up_k - down_k = 0 whose right-hand sides each step sets, and row 0
// with the objective's gain and -1 on every slack column.
void BuildTableau(EvState& s) {
  LinearModel& lm = s.linear;
  const int c = static_cast<int>(lm.variables.size());
  struct Typed {
    int row;
    char sense;
  };
  std::vector<Typed> typed;
  for (int i : lm.rows) {
    const double lo = s.rowLower[i], hi = s.rowUpper[i];
    if (lo == hi) {
      typed.push_back({i, '='});
      continue;
    }
    if (lo > -kInf) typed.push_back({i, '>'});
    if (hi < kInf) typed.push_back({i, '<'});
  }
  const int b = static_cast<int>(typed.size());
  DenseTableau& t = lm.tableau;
  t.Reset(b + c, 3 * c);
  lm.tableauRow.assign(b + c + 1, -1);
  for (int r = 1; r <= b; ++r) {
    const int i = typed[r - 1].row;
    t.sense[r] = typed[r - 1].sense;
    lm.tableauRow[r] = i;
    for (int k = 0; k < c; ++k) t.At(r, k + 1) = lm.derivative[i][lm.variables[k]];
    t.At(r, 0) = RowBound(s, i, t.sense[r]) - lm.baseValues[i];
  }
  for (int k = 0; k < c; ++k) {
    const int r = b + 1 + k;
    t.sense[r] = '=';
    t.At(r, k + 1) = 1;
    t.At(r, c + k + 1) = 1;
    t.At(r, 2 * c + k + 1) = -1;
  }
  const double gain = s.maximise ? 1 : -1;
  s.gradientConfirmations = 1;
  for (int k = 0; k < c; ++k) {
    t.At(0, k + 1) = gain * lm.derivative[s.m][lm.variables[k]];
    t.At(0, c + k + 1) = t.At(0, 2 * c + k + 1) = -1;
  }
}

// A step's copy of the stored tableau for the candidate: the linear rows' right-hand sides
// against the rows' non-linear part there (the stored ones when every variable is linear), the
// variable rows' against the candidate's linear values; with the columns' bounds (the working
// bounds, and 0 to the variable's range for its slacks) and the candidate's values to start from.
bool TableauFor(EvState& s, const double* candidate, DenseTableau& t, std::vector<double>& lower,
                std::vector<double>& upper, std::vector<double>& values) {
  const LinearModel& lm = s.linear;
  const int c = static_cast<int>(lm.variables.size());
  t = lm.tableau;
  if (c < s.n) {
    std::vector<double> x(candidate, candidate + s.n), base(s.m + 2, 0.0);
    for (int j : lm.variables) x[j] = 0;
    if (!EvEvaluate(s, base.data(), x.data())) return false;
    for (int r = 1; r <= t.rows; ++r)
      if (const int i = lm.tableauRow[r]; i >= 0) t.At(r, 0) = RowBound(s, i, t.sense[r]) - base[i];
  }
  const int b = t.rows - c;
  lower.assign(3 * c, 0.0);
  upper.assign(3 * c, 0.0);
  values.assign(3 * c, 0.0);
  for (int k = 0; k < c; ++k) {
    const int j = lm.variables[k];
    t.At(b + 1 + k, 0) = candidate[j];
    lower[k] = s.lower[j];
    upper[k] = s.upper[j];
    values[k] = candidate[j];
    const double range =
        s.savedUpper[j] < kInf && s.savedLower[j] > -kInf ? s.savedUpper[j] - s.savedLower[j] : kInf;
    upper[c + k] = upper[2 * c + k] = range;
  }
  t.At(0, 0) = 0;
  return true;
}

}  // namespace

int EvBuildLinearModel(EvState& s) {
  LinearModel& lm = s.linear;
  const std::vector<std::string> dependencies = lm.dependencies;
  lm = LinearModel{};
  lm.dependencies = dependencies;
  if (s.m <= 0) return kInfeasible;
  if (s.dependencyKnown) {
    // The variables linear everywhere, and those the objective makes non-smooth that enter the
    // constraints only linearly: without them a row A1 + A2 = 5 under an objective of
    // ABS(A1 - 3) + ABS(A2 - 7) has no repair, the local search holds non-smooth variables where
    // they are, and no member meets the equality (the recalculation road, where every variable
    // counts as non-smooth, takes them by probing). Smooth ones are left to the gradient search
    // and the final polish onto the equalities.
    for (int j = 0; j < s.n; ++j) {
      bool linearInRows = s.varClass[j] == 3, entersARow = false;
      for (int i = 0; i < s.m && linearInRows; ++i) {
        linearInRows = dependencies[i][j] == 'L' || dependencies[i][j] == 'Z';
        entersARow = entersARow || dependencies[i][j] == 'L';
      }
      if (s.varClass[j] == 1 || (linearInRows && entersARow)) lm.variables.push_back(j);
    }
    for (int i = 0; i < s.m; ++i) {
      bool linear = false;
      for (int j : lm.variables) linear = linear || dependencies[i][j] == 'L';
      if (linear) lm.rows.push_back(i);
    }
    if (lm.variables.empty() || lm.rows.empty()) return kInfeasible;
  }
  std::vector<double> zero(s.n, 0.0);
  lm.baseValues.assign(s.m + 2, 0.0);
  if (!EvEvaluate(s, lm.baseValues.data(), zero.data())) return kBadStructure;
  // The host's derivatives when it has them, else differences, which also give each variable a
  // step that moves the rows (the probing test's scale).
  std::vector<double> steps(s.n, 0.0);
  bool stopped = false;
  if (!AnalyticDerivatives(s, &stopped)) {
    if (stopped || !Differences(s, steps)) return kInfeasible;
  }
  if (!s.dependencyKnown) {
    std::vector<std::string> marks(s.m, std::string(s.n, 'Z'));
    for (int i = 0; i < s.m; ++i)
      for (int j = 0; j < s.n; ++j) marks[i][j] = lm.derivative[i][j] == 0 ? 'Z' : 'L';
    if (!Probe(s, marks, steps)) return kInfeasible;
    std::vector<char> used(s.n, 0);
    for (int i = 0; i < s.m; ++i) {
      if (marks[i].find('S') != std::string::npos) continue;
      lm.rows.push_back(i);
      for (int j = 0; j < s.n; ++j) used[j] = used[j] || marks[i][j] == 'L';
    }
    for (int j = 0; j < s.n; ++j)
      if (used[j]) lm.variables.push_back(j);
  }
  lm.exists = !lm.variables.empty() && !lm.rows.empty();
  lm.objectiveLinear = s.dependencyKnown && static_cast<int>(dependencies.size()) > s.m;
  for (int j : lm.variables)
    lm.objectiveLinear = lm.objectiveLinear && (dependencies[s.m][j] == 'L' || dependencies[s.m][j] == 'Z');
  if (lm.exists) BuildTableau(s);
  lm.isVariable.assign(s.n, 0);
  for (int j : lm.variables) lm.isVariable[j] = lm.exists;
  return lm.exists ? 0 : kInfeasible;
}

int EvLinearFeasibility(EvState& s, double* candidate) {
  LinearModel& lm = s.linear;
  if (!lm.exists) return kInfeasible;
  std::vector<double> rows(s.m + 2);
  if (!EvEvaluate(s, rows.data(), candidate)) return kInfeasible;
  bool violated = false;
  for (int i : lm.rows) violated = violated || Violation(s, i, rows[i]) != 0;
  if (!violated) return kInfeasible;
  DenseTableau t;
  std::vector<double> lower, upper, values;
  if (!TableauFor(s, candidate, t, lower, upper, values)) return kInfeasible;
  // Slopes of an objective that is not known to be linear hold at the start point only; a repair
  // far from it is led by the distance moved alone.
  if (!lm.objectiveLinear)
    for (int k = 1; k <= static_cast<int>(lm.variables.size()); ++k) t.At(0, k) = 0;
  if (EvSimplex(s, t, values, lower, upper, kSimplexOptimise) != 0) return kInfeasible;
  const int c = static_cast<int>(lm.variables.size());
  for (int k = 0; k < c; ++k) candidate[lm.variables[k]] = values[k];
  return 0;
}

namespace {

// The objective's gains in the linear variables, measured by forward differences of step `pre`
// and compared with row 0 of the stored tableau: from the first one that differs (relative to
// the stored value plus 1) by more than `pre`, the measured ones replace the stored ones and the
// confirmations start again; a measurement that confirms them all counts once more, unless they
// have changed since the first.
void ConfirmObjectiveGains(EvState& s, const double* candidate) {
  LinearModel& lm = s.linear;
  std::vector<double> f0(s.m + 2), f(s.m + 2), x(candidate, candidate + s.n);
  if (!EvEvaluate(s, f0.data(), x.data())) return;
  const double gain = s.maximise ? 1 : -1;
  bool changed = false;
  for (size_t k = 0; k < lm.variables.size(); ++k) {
    const int j = lm.variables[k];
    x[j] = candidate[j] + s.pre;
    const bool ok = EvEvaluate(s, f.data(), x.data());
    x[j] = candidate[j];
    if (!ok) continue;
    const double measured = gain * (f[s.m] - f0[s.m]) / s.pre;
    double& stored = lm.tableau.At(0, static_cast<int>(k) + 1);
    if (changed || std::fabs(measured - stored) / (std::fabs(stored) + 1) > s.pre) {
      stored = measured;
      changed = true;
    }
  }
  if (changed) s.gradientConfirmations = 0;
  else if (s.gradientConfirmations > 0) ++s.gradientConfirmations;
}

}  // namespace

int EvLinearOptimise(EvState& s, double* candidate) {
  LinearModel& lm = s.linear;
  if (!lm.exists) return kInfeasible;
  if (s.gradientConfirmations < kConfirmationsNeeded) ConfirmObjectiveGains(s, candidate);
  DenseTableau t;
  std::vector<double> lower, upper, values;
  if (!TableauFor(s, candidate, t, lower, upper, values)) return kInfeasible;
  const int c = static_cast<int>(lm.variables.size());
  std::vector<double> trial(candidate, candidate + s.n);
  double bestFitness = kInf;
  // Each vertex is judged by the true fitness: the walk goes on while it is accepted and no worse.
  VertexJudge judge = [&](const std::vector<double>& vertex) {
    std::vector<double> x = trial;
    for (int k = 0; k < c; ++k) x[lm.variables[k]] = vertex[k];
    Judgement j = EvAcceptStrict(s, x.data());
    if (j.verdict != kAccepted || j.fitness > bestFitness) return false;
    bestFitness = j.fitness;
    return true;
  };
  const int code = EvSimplex(s, t, values, lower, upper, kSimplexWalk, judge);
  if (code != 0 && code != kUnbounded) return kInfeasible;
  for (int k = 0; k < c; ++k) candidate[lm.variables[k]] = values[k];
  return 0;
}

int EvIntegerSearch(EvState& s, double* candidate) {
  const LinearModel& lm = s.linear;
  if (!lm.exists) return kInfeasible;
  bool anyInteger = false;
  for (int j : lm.variables) anyInteger = anyInteger || IsIntegerType(s.types[j]);
  if (!anyInteger) return kInfeasible;
  for (int j = 0; j < s.n; ++j) {
    if (s.types[j] == kTypeContinuous) continue;
    const double b = candidate[j] * s.varScale[j];
    if (std::fabs(b - std::round(b)) > s.pre) return kInfeasible;
  }
  struct Move {
    int variable = -1;
    double value = 0, predicted = kInf, slope = 0;
  };
  std::vector<double> w(candidate, candidate + s.n), rows(s.m + 2);
  std::vector<Move> history;
  const int moves = std::max<int>(1, static_cast<int>(lm.rows.size()));
  for (int step = 0; step < moves; ++step) {
    if (!EvEvaluate(s, rows.data(), w.data())) return kInfeasible;
    std::vector<int> violatedRows;
    double total = 0;
    for (int i : lm.rows) {
      const double v = Violation(s, i, rows[i]);
      if (v != 0) violatedRows.push_back(i);
      total += std::fabs(v);
    }
    if (total == 0) {
      std::copy(w.begin(), w.end(), candidate);
      return 0;
    }
    const int r = violatedRows[s.random.Below(static_cast<int>(violatedRows.size()))];
    const double violation = Violation(s, r, rows[r]);
    Move best, steepest;
    std::vector<Move> alternatives;
    auto recent = [&](const Move& m) {
      int count = 0;
      for (const Move& h : history) count += h.variable == m.variable && h.value == m.value;
      return count;
    };
    for (int j : lm.variables) {
      if (!IsIntegerType(s.types[j])) continue;
      const double h = lm.derivative[r][j];
      if (h == 0) continue;
      const double direction = violation * h < 0 ? 1 : -1;
      Move m;
      m.variable = j;
      m.value = std::trunc(w[j] * s.varScale[j] + direction) / s.varScale[j];
      m.slope = h;
      if (m.value < s.lower[j] - s.pre || m.value > s.upper[j] + s.pre) continue;
      const double delta = m.value - w[j];
      m.predicted = 0;
      for (int i : lm.rows) m.predicted += std::fabs(Violation(s, i, rows[i] + lm.derivative[i][j] * delta));
      if (std::fabs(h) > std::fabs(steepest.slope)) steepest = m;
      if (m.predicted < best.predicted || (m.predicted == best.predicted && recent(m) < recent(best))) {
        if (best.variable >= 0 && best.predicted >= total && recent(best) == 0) alternatives.push_back(best);
        best = m;
      } else if (m.predicted >= total && recent(m) == 0) {
        alternatives.push_back(m);
      }
    }
    if (best.variable < 0) return kInfeasible;
    Move chosen = best;
    if (!(best.predicted < total)) {
      if (!alternatives.empty() && s.random.Uniform() < kRandomMoveShare)
        chosen = alternatives[s.random.Below(static_cast<int>(alternatives.size()))];
      else if (steepest.variable >= 0)
        chosen = steepest;
    }
    history.push_back(chosen);
    if (static_cast<int>(history.size()) > kHistory) history.erase(history.begin());
    w[chosen.variable] = chosen.value;
  }
  return kInfeasible;
}

}  // namespace evo
