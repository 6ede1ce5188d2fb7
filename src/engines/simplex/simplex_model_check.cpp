// Checks that the cells follow the engine's model at its answer (see simplex_model_check.h).
#include "engines/simplex/simplex_model_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engines/simplex/simplex_certify.h"
#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Roundings per term: up to four in the cells (a product, a quotient, a constant and the sum, as
// the run's check of a kept point counts them) and as many in the prediction.
constexpr double kRoundingsPerTerm = 8;
// A coefficient by differences is (f(h) - f(0)) / h: both values carry the rounding of their
// terms, a few units of epsilon of their magnitudes each.
constexpr double kDifferenceRoundings = 4;

int RowExponent(const SimplexEngine& e, int i) { return e.rowExponents.empty() ? 0 : e.rowExponents[i]; }
int ColumnExponent(const SimplexEngine& e, int j) { return e.columnExponents.empty() ? 0 : e.columnExponents[j]; }

// A modelled function: model row i (1 to m0), or the objective (i = 0) in its own sense; its value
// at x is constant + sum of coefficient(j) x_j, all in scaled units.
struct Modelled {
  int i = 0;
  int exponent = 0;    // its units: model value = scaled value x 2^exponent
  int valueIndex = 0;  // its place in a function vector
  double constant = 0;
  double sign = 1;     // the objective's coefficients are the set-up row's, negated to its own sense
  double Coefficient(const SimplexEngine& e, int j) const { return sign * e.savedTableau[i][j]; }
};

// The prediction at a point and what it is uncertain by, in scaled units: the terms' total
// magnitude and count (the constant counts as one), and the coefficients' uncertainty.
struct Sums {
  double prediction = 0, magnitude = 0, uncertainty = 0;
  int terms = 0;
};

// How far coefficient j of f may be off, per unit of the variable (scaled units).
double CoefficientUncertainty(const SimplexEngine& e, const Modelled& f, int j, double a) {
  switch (e.coefficients) {
    case SimplexEngine::Coefficients::kKnownStructure: return 0;
    case SimplexEngine::Coefficients::kInterpreterGradients: return e.precision * std::fabs(a);
    case SimplexEngine::Coefficients::kDifferences: break;
  }
  double h = j < static_cast<int>(e.differenceSteps.size()) ? e.differenceSteps[j] : 1.0;
  h = std::ldexp(h, -ColumnExponent(e, j));
  return kDifferenceRoundings * kEpsilon * (std::fabs(f.constant) + std::fabs(f.constant + a * h)) / h;
}

// Term j's share of the sums at the value xj.
void AddTerm(const SimplexEngine& e, const Modelled& f, int j, double xj, double sign, Sums& s) {
  const double a = f.Coefficient(e, j);
  const double term = a * xj;
  s.prediction += sign * term;
  s.magnitude += sign * std::fabs(term);
  if (term != 0) s.terms += sign > 0 ? 1 : -1;
  s.uncertainty += sign * std::fabs(xj) * CoefficientUncertainty(e, f, j, a);
}

Sums SumsAt(const SimplexEngine& e, const Modelled& f, const Vector& x) {
  Sums s;
  s.prediction = f.constant;
  s.magnitude = std::fabs(f.constant);
  s.terms = f.constant != 0 ? 1 : 0;
  // Differences leave every column uncertain, also those they found zero.
  if (e.coefficients == SimplexEngine::Coefficients::kDifferences) {
    for (int j = 1; j <= e.n; ++j) AddTerm(e, f, j, x[j], 1, s);
  } else {
    SimplexForEachSetupTerm(e, f.i, [&](int j, double) { AddTerm(e, f, j, x[j], 1, s); });
  }
  return s;
}

// The sums with variable j moved from x[j] to y.
Sums Moved(const SimplexEngine& e, const Modelled& f, Sums s, const Vector& x, int j, double y) {
  AddTerm(e, f, j, x[j], -1, s);
  AddTerm(e, f, j, y, 1, s);
  return s;
}

bool Within(double difference, double precision, double value, double magnitude, int terms, double uncertainty) {
  return std::isfinite(value) &&
         difference <= SimplexModelTolerance(precision, value, magnitude, terms, uncertainty);
}

bool Follows(const SimplexEngine& e, const Modelled& f, const Sums& s, double value) {
  const int k = f.exponent;
  return Within(std::ldexp(std::fabs(s.prediction - value), k), e.precision, std::ldexp(value, k),
                std::ldexp(s.magnitude, k), s.terms, std::ldexp(s.uncertainty, k));
}

// The quadratic objective's value from Q at the scaled point x, in model units, with the magnitude
// and count of its terms.
bool QuadraticFollows(SimplexEngine& e, const Vector& x, double scaledValue) {
  double predicted = 0;
  if (!SimplexQuadValue(e, x, predicted, nullptr)) return true;
  Vector model = x;
  SimplexUnscaleX(e, model);
  const Matrix& q = e.quadratic;
  double magnitude = std::fabs(q[0][0]);
  int terms = q[0][0] != 0 ? 1 : 0;
  auto add = [&](double term) {
    magnitude += std::fabs(term);
    if (term != 0) ++terms;
  };
  for (int i = 1; i <= e.n; ++i) {
    add(q[0][i] * model[i]);
    for (int j = i; j <= e.n; ++j) add((i == j ? 1 : 2) * q[i][j] * model[i] * model[j]);
  }
  const double value = SimplexUnscaleObjective(e, scaledValue);
  return Within(std::fabs(SimplexUnscaleObjective(e, predicted) - value), e.precision, value, magnitude, terms, 0);
}

// The functions the model predicts: every row that bounds the model, and the objective of a linear
// model (a quadratic one's comes from Q, when the host gave it).
std::vector<Modelled> ModelledFunctions(const SimplexEngine& e) {
  std::vector<Modelled> out;
  for (int i = 1; i <= e.m0; ++i) {
    if (e.savedKinds[i].relation == kFreeRow) continue;
    Modelled f;
    f.i = i;
    f.exponent = RowExponent(e, i);
    f.valueIndex = i;
    f.constant = e.rightHandSide[i] - e.savedTableau[i][0];
    out.push_back(f);
  }
  if (e.problemClass == kClassLinear) {
    // Row 0 holds the minimised function: constant t00, coefficients -t0j; maximising, its negation.
    Modelled f;
    f.i = 0;
    f.exponent = RowExponent(e, 0);
    f.valueIndex = e.m0 + 1;
    f.sign = e.maximise ? 1 : -1;
    f.constant = -f.sign * e.savedTableau[0][0];
    out.push_back(f);
  }
  return out;
}

// The point one step from x along variable j, inside its bounds: up when there is room, else
// down, else to the farther bound; x[j] itself for a fixed variable. The step is the variable's
// range, the width of its bounds when it has two, else the answer's own scale (its largest variable
// or finite bound in model units, at least 1), and at least the step of the variable's differences:
// a slope the model has wrong, or a kink anywhere in the range, then moves the value by a share of
// its size, which the precision relative to the value does not hide, whatever the units.
double StepAway(const SimplexEngine& e, const Vector& x, int j, double scale) {
  const double lo = e.lower[j], hi = e.upper[j], xj = x[j];
  if (!(hi > lo)) return xj;
  double h = e.coefficients == SimplexEngine::Coefficients::kDifferences && j < static_cast<int>(e.differenceSteps.size())
                 ? e.differenceSteps[j]
                 : 1.0;
  const bool bounded = std::fabs(lo) < kInf && std::fabs(hi) < kInf;
  h = std::max(std::ldexp(h, -ColumnExponent(e, j)), bounded ? hi - lo : std::ldexp(scale, -ColumnExponent(e, j)));
  if (xj + h <= hi) return xj + h;
  if (xj - h >= lo) return xj - h;
  return hi - xj >= xj - lo ? hi : lo;
}

// Models of at most this many variables are checked with every pair moved together; larger ones
// with each variable and the next, which keeps the check to about 2 n evaluations.
constexpr int kAllPairsUpTo = 40;

}  // namespace

double SimplexModelTolerance(double precision, double value, double magnitude, int terms, double uncertainty) {
  const double rounding = kRoundingsPerTerm * std::max(terms, 1) * 0.5 * kEpsilon * magnitude + uncertainty;
  return std::max(precision * std::max(1.0, std::fabs(value)), rounding);
}

int SimplexCheckModelAtAnswer(SimplexEngine& e) {
  const Vector x = e.point;
  const Vector atAnswer = e.functionValues;
  const std::vector<Modelled> functions = ModelledFunctions(e);
  const bool quadraticObjective = e.problemClass == kClassQuadratic && !e.quadratic.empty();
  std::vector<Sums> sums;
  sums.reserve(functions.size());
  for (const Modelled& f : functions) {
    sums.push_back(SumsAt(e, f, x));
    if (!Follows(e, f, sums.back(), atAnswer[f.valueIndex])) return kNotLinear;
  }
  if (quadraticObjective && !QuadraticFollows(e, x, atAnswer[e.m0 + 1])) return kNotLinear;
  // Coefficients read from formulas known to be linear hold everywhere; others were measured at
  // x = 0, and a kink between there and the answer shows as a different slope at the answer.
  if (e.coefficients == SimplexEngine::Coefficients::kKnownStructure) return kSolved;
  Vector f(e.m0 + 2, 0.0), y = x;
  Vector model = x;
  SimplexUnscaleX(e, model);
  Vector lower = e.lower, upper = e.upper;
  SimplexUnscaleX(e, lower);
  SimplexUnscaleX(e, upper);
  double scale = 1;
  for (int j = 1; j <= e.n; ++j)
    for (double v : {model[j], lower[j], upper[j]})
      if (std::fabs(v) < kInf) scale = std::max(scale, std::fabs(v));
  int moved = 0, verdict = kSolved;
  for (int j = 1; j <= e.n && verdict == kSolved; ++j) {
    const double step = StepAway(e, x, j, scale);
    if (step == x[j]) continue;
    // The variable moved last goes back in the same evaluation.
    const bool evaluated = moved == 0 ? SimplexEvalOne(e, f, j, step) : SimplexEvalTwo(e, f, moved, x[moved], j, step);
    if (moved) y[moved] = x[moved];
    moved = j;
    y[j] = step;
    // A linear model has a value at every point within the bounds.
    if (!evaluated) {
      verdict = kNotLinear;
      break;
    }
    for (size_t k = 0; k < functions.size() && verdict == kSolved; ++k)
      if (!Follows(e, functions[k], Moved(e, functions[k], sums[k], x, j, step), f[functions[k].valueIndex]))
        verdict = kNotLinear;
    if (verdict == kSolved && quadraticObjective && !QuadraticFollows(e, y, f[e.m0 + 1])) verdict = kNotLinear;
  }
  if (moved) SimplexEvalOne(e, f, moved, x[moved]);
  // A kink between two variables, MIN(x, y) at x = y, shows only when both move: pairs of steps.
  Vector step(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) step[j] = StepAway(e, x, j, scale);
  bool pairsMoved = false;
  for (int j = 1; j < e.n && verdict == kSolved; ++j) {
    if (step[j] == x[j]) continue;
    const int last = e.n <= kAllPairsUpTo ? e.n : j + 1;
    for (int k = j + 1; k <= last && verdict == kSolved; ++k) {
      if (step[k] == x[k]) continue;
      y = x;
      y[j] = step[j];
      y[k] = step[k];
      pairsMoved = true;
      if (!SimplexEvaluate(e, f, y)) {
        verdict = kNotLinear;
        break;
      }
      for (size_t m = 0; m < functions.size() && verdict == kSolved; ++m) {
        const Sums moves = Moved(e, functions[m], Moved(e, functions[m], sums[m], x, j, step[j]), x, k, step[k]);
        if (!Follows(e, functions[m], moves, f[functions[m].valueIndex])) verdict = kNotLinear;
      }
      if (verdict == kSolved && quadraticObjective && !QuadraticFollows(e, y, f[e.m0 + 1])) verdict = kNotLinear;
    }
  }
  if (pairsMoved) {
    e.point = x;
    SimplexEvaluate(e, f, x);
  }
  return verdict;
}

int SimplexCheckModelAlongRay(SimplexEngine& e) {
  Vector ray;
  if (e.problemClass != kClassLinear || !SimplexRay(e, ray)) return kSolved;
  const Vector x = e.point;
  // The model's scale: its largest value among the point and the finite bounds, at least 1.
  Vector model = x, lower = e.lower, upper = e.upper, modelRay = ray;
  SimplexUnscaleX(e, model);
  SimplexUnscaleX(e, lower);
  SimplexUnscaleX(e, upper);
  double scale = 1, longest = 0;
  for (int j = 1; j <= e.n; ++j) {
    for (double v : {model[j], lower[j], upper[j]})
      if (std::fabs(v) < kInf) scale = std::max(scale, std::fabs(v));
    longest = std::max(longest, std::fabs(std::ldexp(ray[j], ColumnExponent(e, j))));
  }
  if (!(longest > 0)) return kSolved;
  const std::vector<Modelled> functions = ModelledFunctions(e);
  Vector f(e.m0 + 2, 0.0), y(e.n + 1, 0.0);
  int verdict = kSolved;
  // Moves of the model's scale and a thousand times it, as far as the largest variable goes.
  for (double reach : {scale, 1e3 * scale}) {
    for (int j = 1; j <= e.n; ++j) y[j] = x[j] + reach / longest * ray[j];
    if (!SimplexEvaluate(e, f, y)) {
      verdict = kNotLinear;  // a linear model has a value everywhere along its ray
      break;
    }
    for (const Modelled& m : functions)
      if (!Follows(e, m, SumsAt(e, m, y), f[m.valueIndex])) verdict = kNotLinear;
    if (verdict != kSolved) break;
  }
  e.point = x;
  if (!SimplexEvaluate(e, e.functionValues, x)) return kEvaluationFailed;
  return verdict;
}

}  // namespace simplex
