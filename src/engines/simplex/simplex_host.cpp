// The engine's exchanges with the host through the callbacks: evaluations in model units,
// coefficient extraction, the quadratic matrix, gradients and progress.
#include "engines/simplex/simplex_host.h"

#include <cmath>

#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

bool AllFinite(const Vector& f, int count) {
  for (int i = 1; i <= count; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// After an evaluation: objective forced to 0 without one, then row scaling.
void FinishValues(SimplexEngine& e, Vector& f) {
  if (e.noObjective) f[e.m0 + 1] = 0;
  SimplexScaleRows(e, f);
}

int Progress(SimplexEngine& e, int flags, int count, double value) {
  return e.host.progress ? e.host.progress(e.context, flags, count, value) : 0;
}

// Shows the display point in the cells between a suspend and a resume; answers the resume.
int ShowDisplayPoint(SimplexEngine& e, int resumeFlags) {
  Progress(e, kProgressSuspend, 0, 0);
  SimplexEvaluate(e, e.scratchValues, e.displayPoint);
  return Progress(e, resumeFlags, 0, 0);
}

int CoefSink(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  auto& e = *static_cast<SimplexEngine*>(user);
  if (row == -1 && column == -1) return 0;
  if (row == -1) {
    int answer = Progress(e, kProgressSetupByStructure, (e.m0 + 1) * (column + 2), 0);
    return answer == 3 ? 0 : 1;
  }
  if (row < 0 || row > e.m0 || column < 0 || column >= e.n || !std::isfinite(value)) return 0;
  e.tableau[row + 1][column + 1] = value;
  return 1;
}

int QuadSink(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  auto& e = *static_cast<SimplexEngine*>(user);
  if (row == -2 && column == -2) return 0;
  if (row < -1 || row >= e.n || column < -1 || column >= e.n || !std::isfinite(value)) return 0;
  e.quadratic[row + 1][column + 1] = value;
  return 1;
}

// Evaluates with every variable at 0 into column 0 of rows 1..m0+1; the classification's values
// at zero serve when they were its last evaluation (the cells hold that point).
bool ValuesAtZero(SimplexEngine& e) {
  Vector zero(e.n + 1, 0.0);
  e.point = zero;
  if (e.zeroValuesHeld) {
    e.zeroValuesHeld = false;
    e.functionValues = e.baseValues;
  } else if (!SimplexEvaluate(e, e.functionValues, zero)) {
    return false;
  }
  for (int i = 1; i <= e.m0 + 1; ++i) e.tableau[i][0] = e.functionValues[i];
  return true;
}

int CoefsByStructure(SimplexEngine& e) {
  if (!ValuesAtZero(e)) return kEvaluationFailed;
  if (!e.host.getLinearCoefficients ||
      !e.host.getLinearCoefficients(e.context, &e, &CoefSink, reinterpret_cast<intptr_t>(&e.tableau)))
    return kNoCoefficients;
  return kSolved;
}

// Each column is the difference from the values at x = 0 with that variable alone moved: the
// previous variable goes back to 0 in the same call. Moving the variables one after another
// without that would difference values that carry every earlier variable's terms, and a small
// coefficient beside large ones would be lost to rounding.
int CoefsByDifferences(SimplexEngine& e) {
  if (!ValuesAtZero(e)) return kEvaluationFailed;
  const Vector base = e.functionValues;
  static constexpr double kSteps[] = {1, 10, 100, 1000, 10000, 100000};
  e.differenceSteps.assign(e.n + 1, 1.0);
  for (int j = 1; j <= e.n; ++j) {
    double used = 1;
    for (double h : kSteps) {
      const bool alone = j == 1 || h != kSteps[0];
      if (alone ? !SimplexEvalOne(e, e.functionValues, j, h) : !SimplexEvalTwo(e, e.functionValues, j - 1, 0, j, h))
        return kEvaluationFailed;
      if (!alone) e.point[j - 1] = 0;
      used = h;
      bool big = false;
      for (int i = 1; i <= e.m0 + 1; ++i) {
        e.tableau[i][j] = e.functionValues[i] - base[i];
        if (std::fabs(e.tableau[i][j]) > 0.01) big = true;
      }
      if (big) break;
    }
    e.point[j] = used;
    e.differenceSteps[j] = used;
    if (used != 1)
      for (int i = 1; i <= e.m0 + 1; ++i) e.tableau[i][j] /= used;
    if (Progress(e, kProgressSetupByDifferences, (e.m0 + 1) * j, 0) == 3) return kUserStop;
  }
  return kSolved;
}

}  // namespace

int MapProgressAnswer(int answer) {
  switch (answer) {
    case 2: return kIterationStop;
    case 3: return kUserStop;
    case 4: return kTimeStop;
    default: return kSolved;
  }
}

bool SimplexEvaluate(SimplexEngine& e, Vector& f, const Vector& x) {
  e.zeroValuesHeld = false;
  if (!e.host.evalFunctions) return false;
  Vector model = x;
  SimplexUnscaleX(e, model);
  if (!e.host.evalFunctions(e.context, model.data() + 1, f.data() + 1)) return false;
  if (!AllFinite(f, e.m0 + 1)) return false;
  FinishValues(e, f);
  return true;
}

bool SimplexEvalOne(SimplexEngine& e, Vector& f, int j, double value) {
  e.zeroValuesHeld = false;
  if (!e.host.evalOneVariable) return false;
  if (!e.host.evalOneVariable(e.context, f.data() + 1, j - 1, SimplexScaleValue(e, value, j))) return false;
  if (!AllFinite(f, e.m0 + 1)) return false;
  FinishValues(e, f);
  return true;
}

bool SimplexEvalTwo(SimplexEngine& e, Vector& f, int i, double a, int j, double b) {
  e.zeroValuesHeld = false;
  if (!e.host.evalTwoVariables) return false;
  if (!e.host.evalTwoVariables(e.context, f.data() + 1, i - 1, SimplexScaleValue(e, a, i), j - 1,
                               SimplexScaleValue(e, b, j)))
    return false;
  if (!AllFinite(f, e.m0 + 1)) return false;
  FinishValues(e, f);
  return true;
}

int SimplexGetCoefficients(SimplexEngine& e) {
  const bool interpreter = e.host.getIntInfo(e.context, 39) != 0;
  int status = CoefsByStructure(e);
  // The interpreter's gradients at x = 0 are the model's coefficients only where its diagnosis
  // found the model linear or quadratic; the cells' formula shapes are linear by construction.
  const bool known = !interpreter || e.diagnosedClass == kClassLinear || e.diagnosedClass == kClassQuadratic;
  e.coefficients = known ? SimplexEngine::Coefficients::kKnownStructure : SimplexEngine::Coefficients::kInterpreterGradients;
  if (status == kNoCoefficients && !interpreter) {
    for (int i = 1; i <= e.m0 + 1; ++i) std::fill(e.tableau[i].begin(), e.tableau[i].end(), 0.0);
    e.coefficients = SimplexEngine::Coefficients::kDifferences;
    status = CoefsByDifferences(e);
  }
  if (status != kSolved) return status;
  e.tableau[0] = e.tableau[e.m0 + 1];
  e.point = e.startPoint;
  if (!SimplexEvaluate(e, e.baseValues, e.point)) return kEvaluationFailed;
  return kSolved;
}

void SimplexLoadQuadratic(SimplexEngine& e) {
  e.quadratic.assign(e.n + 2, Vector(e.n + 1, 0.0));
  if (!e.host.getQuadraticObjective ||
      !e.host.getQuadraticObjective(e.context, &e, &QuadSink, reinterpret_cast<intptr_t>(&e.quadratic))) {
    e.quadratic.clear();
    return;
  }
  for (int i = 1; i <= e.n; ++i)
    for (int j = i + 1; j <= e.n; ++j) {
      double mean = 0.5 * (e.quadratic[i][j] + e.quadratic[j][i]);
      e.quadratic[i][j] = e.quadratic[j][i] = mean;
    }
}

bool SimplexQuadValue(SimplexEngine& e, const Vector& xs, double& value, Vector* gradient) {
  if (e.quadratic.empty()) return false;
  const Matrix& q = e.quadratic;
  Vector x = xs;
  SimplexUnscaleX(e, x);
  double v = q[0][0];
  for (int j = 1; j <= e.n; ++j) v += q[0][j] * x[j];
  for (int i = 1; i <= e.n; ++i) {
    double inner = q[i][i] * x[i];
    for (int j = i + 1; j <= e.n; ++j) inner += 2 * q[i][j] * x[j];
    v += x[i] * inner;
  }
  if (gradient) {
    Vector& g = *gradient;
    for (int i = 1; i <= e.n; ++i) {
      double s = 0;
      for (int j = 1; j <= e.n; ++j) s += q[i][j] * x[j];
      g[i] = 2 * s + q[0][i];
    }
    SimplexScaleGradient(e, g);
  }
  value = SimplexScaleObjective(e, v);
  return true;
}

int SimplexObjectiveGradient(SimplexEngine& e, const Vector& x, Vector& g, bool wantGradient) {
  const int obj = e.m0 + 1;
  if (wantGradient) {
    double value = 0;
    if (SimplexQuadValue(e, x, value, &g)) {
      g[0] = value;
      return kSolved;
    }
    if (e.host.evalObjectiveGradient) {
      Vector model = x, f(e.m0 + 2, 0.0), grad(e.n + 1, 0.0);
      SimplexUnscaleX(e, model);
      if (e.host.evalObjectiveGradient(e.context, model.data() + 1, f.data() + 1, grad.data() + 1)) {
        SimplexScaleGradient(e, grad);
        for (int j = 1; j <= e.n; ++j) g[j] = grad[j];
        g[0] = SimplexScaleObjective(e, f[1]);
        return SimplexPoll(e);
      }
    }
    if (e.host.getIntInfo(e.context, 39) != 0 && (e.features & 0x30) != 0x30) return kNoCoefficients;
    Vector f(e.m0 + 2, 0.0);
    if (!SimplexEvaluate(e, f, x)) return kEvaluationFailed;
    g[0] = f[obj];
    if (e.noObjective) {
      for (int j = 1; j <= e.n; ++j) g[j] = 0;
      return SimplexPoll(e);
    }
    // Central differences are exact for a quadratic at any step, where a forward step of 1E-8 of
    // the value is lost in the rounding of a large objective (a gradient of 6E8 at 2.5E17 reads 0).
    const bool central = (e.features & 0x2) != 0 || e.problemClass == kClassQuadratic;
    for (int j = 1; j <= e.n; ++j) {
      double xj = x[j];
      if (central) {
        double h = std::fabs(xj) + 1;
        Vector fp(e.m0 + 2), fm(e.m0 + 2);
        bool ok = j == 1 ? SimplexEvalOne(e, fp, j, xj + h) : SimplexEvalTwo(e, fp, j - 1, x[j - 1], j, xj + h);
        if (!ok || !SimplexEvalOne(e, fm, j, xj - h)) return kEvaluationFailed;
        g[j] = (fp[obj] - fm[obj]) / (2 * h);
      } else {
        double h = (std::fabs(xj) + 1) * 1e-8;
        Vector fp(e.m0 + 2);
        bool ok = j == 1 ? SimplexEvalOne(e, fp, j, xj + h) : SimplexEvalTwo(e, fp, j - 1, x[j - 1], j, xj + h);
        if (!ok) return kEvaluationFailed;
        g[j] = (fp[obj] - f[obj]) / h;
      }
      if (int s = SimplexPoll(e)) return s;
    }
    Vector back(e.m0 + 2);
    if (!SimplexEvalOne(e, back, e.n, x[e.n])) return kEvaluationFailed;
    return SimplexPoll(e);
  }
  double value = 0;
  if (!SimplexQuadValue(e, x, value, nullptr)) {
    Vector f(e.m0 + 2, 0.0);
    if (!SimplexEvaluate(e, f, x)) return kEvaluationFailed;
    value = f[obj];
  }
  g[0] = value;
  return SimplexPoll(e);
}

int SimplexPoll(SimplexEngine& e) {
  int answer = Progress(e, kProgressPoll, 0, 0);
  if (answer == 0) return kSolved;
  return MapProgressAnswer(ShowDisplayPoint(e, kProgressResume));
}

int SimplexReportIteration(SimplexEngine& e) {
  const int phase1 = e.m + 1;
  double infeasibility = e.tableau[phase1][0];
  int answer;
  if (infeasibility > e.precision) {
    answer = Progress(e, kProgressRecordObjective | kProgressPoll | kProgressIterationNumber, e.iterations,
                      SimplexUnscaleObjective(e, infeasibility));
  } else {
    double objective = SimplexUnscaleObjective(e, e.tableau[0][0]);
    if (e.maximise) objective = -objective;
    answer = Progress(e, kProgressPoll | kProgressIterationNumber, e.iterations, objective);
  }
  if (!e.showIterations && answer == 0) return kSolved;
  SimplexExtractPoint(e);  // the current basis's point, taken only when it is shown
  return MapProgressAnswer(ShowDisplayPoint(e, kProgressResume | kProgressIteration));
}

int SimplexReportStep(SimplexEngine& e, int step, double objective) {
  int answer = Progress(e, kProgressPoll | kProgressIterationNumber, step, SimplexUnscaleObjective(e, objective));
  if (!e.showIterations && answer == 0) return kSolved;
  return MapProgressAnswer(ShowDisplayPoint(e, kProgressResume | kProgressIteration));
}

}  // namespace simplex
