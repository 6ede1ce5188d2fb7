// Problem set-up of the simplex engine: sizes and options, bounds and start values, the
// classification of the objective, row kinds and the tableau; and the final verification.
#include "engines/simplex/simplex_setup.h"

#include <algorithm>
#include <cmath>

#include "engines/simplex/simplex_certify.h"
#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_model_check.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

int IntInfo(SimplexEngine& e, int code) { return e.host.getIntInfo(e.context, code); }

double DoubleOption(SimplexEngine& e, int code, double fallback) {
  double value = fallback;
  if (!e.host.getDoubleOption || !e.host.getDoubleOption(e.context, &value, code)) return fallback;
  return value;
}

int NamedInt(SimplexEngine& e, const char* name, int fallback) {
  return e.host.getNamedInt ? e.host.getNamedInt(e.context, name, fallback) : fallback;
}

// How far the probes reach along each variable, in model units: the width of its bounds when it has
// two, else the model's own scale, the largest magnitude among the finite bounds of the variables
// and the rows and the start's values, at least 8. A curvature shows in the probes' values only as
// far as they move: steps of a few units see none in (x - 1E6)^2 beside its value 1E12.
Vector ProbeReach(const SimplexEngine& e) {
  double scale = 8;
  for (int j = 1; j <= e.n; ++j)
    for (double b : {e.lower[j], e.upper[j], e.startPoint[j]})
      if (std::fabs(b) < kInf) scale = std::max(scale, std::fabs(b));
  for (int i = 1; i <= e.m0; ++i)
    for (double b : {e.rowLower[i], e.rowUpper[i]})
      if (std::fabs(b) < kInf) scale = std::max(scale, std::fabs(b));
  Vector reach(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    const bool bounded = std::fabs(e.lower[j]) < kInf && std::fabs(e.upper[j]) < kInf;
    reach[j] = bounded ? e.upper[j] - e.lower[j] : scale;
    if (e.upper[j] <= 0 && e.lower[j] < 0) reach[j] = -reach[j];  // toward the side the variable lies on
  }
  return reach;
}

// Evaluates at t / 8 of the reach along the probe direction: every variable its whole reach along
// the first ray, or between a half and all of it and no two alike along the second. A quadratic
// part may vanish along one ray (x^2 - y^2 and x y - x^2 along the first, where the variables move
// alike), but hardly along both. The rays start at 0, whose values the coefficients start from.
bool EvaluateAt(SimplexEngine& e, const Vector& reach, Vector& f, double t, bool unequal = false) {
  Vector x(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j)
    x[j] = t * 0.125 * reach[j] * (unequal ? 1 - 0.5 * std::fmod(j * 0.6180339887498949, 1.0) : 1.0);
  e.point = x;
  return SimplexEvaluate(e, f, x);
}

// A variable without two bounds is probed over the model's scale, which the bounds need not show:
// (x - 1E9)^2 is 1E18 at 0 and falls by 1.6E10 over 8, a line to its rounding there. Where the
// objective's value at 0 is many times what it changes along the rays, its own size says how far a
// curvature may hide: those variables reach that many times further (at most 1 / precision times),
// so that a square whose least value lies that far bends visibly. True when the reach grew.
bool WiderReach(const SimplexEngine& e, Vector& reach, const Vector& f0, const Vector& f8, const Vector& g8) {
  if (e.noObjective) return false;
  const int obj = e.m0 + 1;
  const double change = std::max(std::fabs(f8[obj] - f0[obj]), std::fabs(g8[obj] - f0[obj]));
  const double times = std::fabs(f0[obj]) / change;
  if (!(change > 0) || !(times > 1)) return false;
  const double factor = std::min(times, 1 / std::max(e.precision, kTiny));
  bool grew = false;
  for (int j = 1; j <= e.n; ++j)
    if (!(std::fabs(e.lower[j]) < kInf && std::fabs(e.upper[j]) < kInf)) {
      reach[j] *= factor;
      grew = true;
    }
  return grew;
}

// The second difference of a linear row is rounding only: the tolerance grows with the values it
// is computed from, so that a row with large terms is not taken for a curve.
bool LinearRow(double f0, double f4, double f8, double precision) {
  const double magnitude = std::fabs(f0) + std::fabs(f4) * 0.25 + std::fabs(f8) * 0.125;
  return std::fabs((f8 - f0) * 0.125 - (f4 - f0) * 0.25) <= precision * (magnitude + 1);
}

// A probe point where the model gives an error value: a linear model has a value everywhere, so
// a model that has one at another probe point or at the start point is not linear (class 0, which
// set-up answers with 7). Only a model with no value at any of them is an error of the model.
int ProbeMetError(SimplexEngine& e, int& problemClass, bool valueElsewhere) {
  e.zeroValuesHeld = false;
  e.point = e.startPoint;
  Vector f(e.m + 2);
  if (!valueElsewhere && !SimplexEvaluate(e, f, e.point)) return kEvaluationFailed;
  problemClass = kClassNone;
  return kSolved;
}

}  // namespace

bool SimplexReadSizes(SimplexEngine& e) {
  e.n = IntInfo(e, 0);
  e.m = IntInfo(e, 1);
  if (IntInfo(e, 10) != 0) {
    --e.m;
    e.noObjective = 0;
  } else {
    e.noObjective = 1;
  }
  e.maximise = IntInfo(e, 11);
  e.showIterations = IntInfo(e, 12);
  e.slackMode = IntInfo(e, 9);
  e.features = e.host.getFeatureFlags ? e.host.getFeatureFlags(e.context, 0) : 0;
  e.problemClass = kClassNone;
  e.precision = DoubleOption(e, 0, 1e-8);
  e.heuristicDone = (e.features & 0x800000) ? 0 : 1;
  e.plainRatio = (e.features & 0x400000) ? 1 : 0;
  e.primalWeighted = NamedInt(e, "solver_sep", 1);
  e.dualWeighted = NamedInt(e, "solver_sed", 1);
  e.savedObjective = 0;
  e.gomoryLimit = e.coverLimit = 0;
  e.gomoryPasses = e.coverPasses = 1;
  if (IntInfo(e, 2) != 0 && IntInfo(e, 14) == 0 && IntInfo(e, 13) != 0 && e.host.getIntLimit) {
    // Each limit reserves its rows in every array, so it is kept within a sane size.
    auto limit = [&](int code, int most) { return std::clamp(e.host.getIntLimit(e.context, code), 0, most); };
    e.gomoryLimit = limit(7, kMaxCutRows);
    e.gomoryPasses = limit(8, kMaxCutRows);
    e.coverLimit = limit(9, kMaxCutRows);
    e.coverPasses = limit(10, kMaxCutRows);
  }
  e.m0 = e.m;
  e.rowCapacity = e.m0 + e.gomoryLimit + e.coverLimit;
  return e.n > 0 && e.m >= 0;
}

void SimplexAllocVectors(SimplexEngine& e) {
  const size_t rows = std::max(e.m, e.rowCapacity) + 2, cols = e.n + 1;
  e.columnStatus.assign(cols, 0);
  e.columnHeading.assign(cols, 0);
  e.artificial.assign(rows, 0);
  e.rowHeading.assign(rows, 0);
  for (Vector* v : {&e.functionValues, &e.baseValues, &e.rowLower, &e.rowUpper, &e.scratchValues, &e.rowRange,
                    &e.rightHandSide, &e.dualWeights, &e.activityBase, &e.activitySign})
    v->assign(rows, 0.0);
  for (Vector* v : {&e.point, &e.startPoint, &e.lower, &e.upper, &e.displayPoint, &e.savedPoint,
                    &e.objectiveCoefficients, &e.primalWeights})
    v->assign(cols, 0.0);
}

int SimplexReadProblem(SimplexEngine& e) {
  if (!SimplexReadSizes(e)) return kTooLarge;
  SimplexAllocVectors(e);
  if (!e.host.getBounds(e.context, e.lower.data() + 1, e.upper.data() + 1, e.rowLower.data() + 1,
                        e.rowUpper.data() + 1))
    return kBoundsUnreadable;
  for (int j = 1; j <= e.n; ++j) {
    if (std::isnan(e.lower[j]) || std::isnan(e.upper[j])) return kBoundsUnreadable;
    if (e.lower[j] > e.upper[j]) return kBoundsCross;
  }
  for (int i = 1; i <= e.m0; ++i)
    if (std::isnan(e.rowLower[i]) || std::isnan(e.rowUpper[i])) return kBoundsUnreadable;
  if (!e.host.getInitialValues || !e.host.getInitialValues(e.context, e.startPoint.data() + 1)) return kTooLarge;
  for (int j = 1; j <= e.n; ++j)
    if (!std::isfinite(e.startPoint[j])) e.startPoint[j] = 0;
  int problemClass = kClassNone;
  int status = SimplexClassify(e, problemClass);
  e.problemClass = problemClass;
  return status;
}

int SimplexClassify(SimplexEngine& e, int& problemClass) {
  problemClass = kClassNone;
  int diagnosis = IntInfo(e, 37);
  e.diagnosedClass = diagnosis;
  // The interpreter's class comes from the formulas' structure: 1 linear, 2 a quadratic objective
  // over linear rows, 3 quadratic rows, 4 smooth nonlinear, 5 non-smooth; 6 (a function it does not
  // know) leaves the model to the probes, as a run without the interpreter does.
  if (diagnosis == 1 || diagnosis == 2) {
    problemClass = diagnosis;
  } else if (diagnosis < 3 || diagnosis > 5) {
    // x = 0 last, so that the values at zero the coefficients start from are these.
    Vector reach = ProbeReach(e);
    Vector f0(e.m + 2), f8(e.m + 2), f4(e.m + 2), f2(e.m + 2), g8(e.m + 2), g4(e.m + 2), g2(e.m + 2);
    auto probe = [&]() {
      const bool at8 = EvaluateAt(e, reach, f8, 8), at4 = EvaluateAt(e, reach, f4, 4),
                 along8 = EvaluateAt(e, reach, g8, 8, true), along4 = EvaluateAt(e, reach, g4, 4, true),
                 at0 = EvaluateAt(e, reach, f0, 0);
      return at8 && at4 && along8 && along4 && at0 ? 1 : at8 || at4 || along8 || along4 || at0 ? 0 : -1;
    };
    int met = probe();
    if (met == 1 && WiderReach(e, reach, f0, f8, g8)) met = probe();
    if (met != 1) return ProbeMetError(e, problemClass, met == 0);
    e.baseValues = f0;
    e.functionValues = f8;
    e.scratchValues = f4;
    e.zeroValuesHeld = true;
    if (e.host.progress(e.context, 64, 0, 0) > 0) {
      int s = MapProgressAnswer(e.host.progress(e.context, 0x100, 0, 0));
      if (s) return s;
      return kSolved;  // class 0: set-up reports that the model is not linear
    }
    int firstNonlinear = 0;
    for (int i = 1; i <= e.m0 + 1; ++i)
      if (!LinearRow(f0[i], f4[i], f8[i], e.precision) || !LinearRow(f0[i], g4[i], g8[i], e.precision)) {
        firstNonlinear = i;
        break;
      }
    if (firstNonlinear == 0) {
      problemClass = kClassLinear;
    } else if (firstNonlinear <= e.m0 || IntInfo(e, 43) == 1) {
      problemClass = kClassNone;
    } else {
      // Quadratic along both rays: the value at 2 as the values at 0, 4 and 8 predict it.
      const int obj = e.m0 + 1;
      auto quadraticAt2 = [&](double v2, double v4, double v8) {
        const double h = (3 * f0[obj] + 6 * v4 - v8) * 0.125;
        const double magnitude = std::fabs(v2) + (3 * std::fabs(f0[obj]) + 6 * std::fabs(v4) + std::fabs(v8)) * 0.125;
        return e.precision * (magnitude + 1) > std::fabs(v2 - h);
      };
      e.zeroValuesHeld = false;
      const bool at2 = EvaluateAt(e, reach, f2, 2), along2 = EvaluateAt(e, reach, g2, 2, true);
      if (!(at2 && along2)) return ProbeMetError(e, problemClass, true);
      if (e.host.progress(e.context, 64, 0, 0) > 0) {
        int s = MapProgressAnswer(e.host.progress(e.context, 0x100, 0, 0));
        return s;
      }
      const bool quadratic = quadraticAt2(f2[obj], f4[obj], f8[obj]) && quadraticAt2(g2[obj], g4[obj], g8[obj]);
      problemClass = quadratic ? kClassQuadratic : kClassNone;
    }
  }
  // The start point is evaluated once the coefficients are read (SimplexGetCoefficients).
  e.point = e.startPoint;
  return kSolved;
}

void SimplexAllocTableau(SimplexEngine& e) {
  const int rows = std::max(e.m, e.rowCapacity) + 2;
  e.kinds.assign(rows, RowKind{});
  e.tableau.assign(rows, Vector(e.n + 1, 0.0));
}

void SimplexInitRowKinds(SimplexEngine& e) {
  for (int i = 0; i < static_cast<int>(e.kinds.size()); ++i) {
    e.rowRange[i] = kInf;
    e.kinds[i] = RowKind{};
  }
  for (int i = 1; i <= e.m0; ++i) {
    double lo = e.rowLower[i], hi = e.rowUpper[i];
    RowKind& k = e.kinds[i];
    if (lo == hi) {
      k.relation = kEqual;
      e.rightHandSide[i] = hi;
    } else if (lo > -kInf && hi >= kInf) {
      k.relation = kGreater;
      e.rightHandSide[i] = lo;
    } else if (lo <= -kInf && hi < kInf) {
      k.relation = kLess;
      e.rightHandSide[i] = hi;
    } else if (lo <= -kInf && hi >= kInf) {
      // No bound at all: the row is free; its slack stays basic and never limits a step.
      k.relation = kFreeRow;
      e.rightHandSide[i] = 0;
    } else if (lo < hi) {
      k.relation = kLess;
      e.rightHandSide[i] = hi;
      e.rowRange[i] = hi - lo;
    } else {
      // Crossed row bounds: kept as a '<' row with a negative range; the solve refuses them.
      k.relation = kLess;
      e.rightHandSide[i] = hi;
    }
  }
}

int SimplexBuildTableau(SimplexEngine& e) {
  if (int s = SimplexGetCoefficients(e)) return s;
  Matrix& t = e.tableau;
  for (int j = 1; j <= e.n; ++j) {
    e.objectiveCoefficients[j] = t[0][j];
    t[0][j] = -t[0][j];
  }
  for (int i = 1; i <= e.m0; ++i) t[i][0] = e.rightHandSide[i] - t[i][0];
  std::fill(t[e.m0 + 1].begin(), t[e.m0 + 1].end(), 0.0);
  return kSolved;
}

void SimplexRecomputeBasicValues(SimplexEngine& e) {
  const Matrix& a = e.savedTableau;
  const int n = e.n, m = e.m;
  // The basic model variables, and the rows whose slacks are nonbasic.
  std::vector<int> basicRowOf(n + 1, 0), binding;
  std::vector<int> basicVars;
  for (int i = 1; i <= m; ++i)
    if (e.rowHeading[i] <= n) {
      basicVars.push_back(e.rowHeading[i]);
      basicRowOf[e.rowHeading[i]] = i;
    }
  Vector x = e.point;  // nonbasic model variables sit on their bounds
  for (int j = 1; j <= n; ++j) {
    int k = e.columnHeading[j];
    if (k > n) binding.push_back(j);
  }
  const size_t size = basicVars.size();  // at most m: one basic variable per row
  e.basisFactor.valid = false;
  if (binding.size() != size || size > static_cast<size_t>(std::max(m, 0))) return;
  if (size > 0) {
    // Dense system: for every binding row, sum over basic variables of a x = target.
    std::vector<int> rows(size);
    Vector target(size);
    for (size_t r = 0; r < size; ++r) {
      int j = binding[r];
      int row = e.columnHeading[j] - n;
      rows[r] = row;
      double slack = 0;
      if (e.columnStatus[j] == kAtUpper && std::fabs(e.rowRange[row]) < kInf) slack = e.rowRange[row];
      target[r] = e.activityBase[row] + e.activitySign[row] * slack;
      for (int k = 1; k <= n; ++k)
        if (!basicRowOf[k]) target[r] -= a[row][k] * x[k];
    }
    if (!SimplexFactor(e.basisFactor, SimplexBasisMatrix(e, rows, basicVars)) ||
        !SimplexSolveFactored(e.basisFactor, target)) {
      e.basisFactor.valid = false;
      return;
    }
    for (size_t c = 0; c < size; ++c) x[basicVars[c]] = target[c];
  }
  for (size_t c = 0; c < size; ++c) e.tableau[basicRowOf[basicVars[c]]][0] = x[basicVars[c]];
  for (int i = 1; i <= m; ++i) {
    int k = e.rowHeading[i];
    if (k <= n) continue;
    int row = k - n;
    if (e.activitySign[row] == 0) continue;
    double activity = 0;
    for (int j = 1; j <= n; ++j) activity += a[row][j] * x[j];
    e.tableau[i][0] = (activity - e.activityBase[row]) / e.activitySign[row];
  }
  double objective = a[0][0];
  for (int j = 1; j <= n; ++j) objective -= a[0][j] * x[j];
  e.tableau[0][0] = objective;
  e.point = x;
}

int SimplexVerify(SimplexEngine& e, int status) {
  if (e.verified) return status;
  e.verified = 1;
  if (e.problemClass != kClassLinear && e.problemClass != kClassQuadratic) return kTooLarge;
  if (!SimplexEvaluate(e, e.functionValues, e.point)) return kEvaluationFailed;
  // The cells must follow the model the answer was found on: a row or objective that does not is
  // not linear (or quadratic) as the probes took it. Whether the point keeps its rows on the cells
  // is the run's check of the kept point, made for every engine alike.
  return SimplexCheckModelAtAnswer(e) == kSolved ? status : kNotLinear;
}

}  // namespace simplex
