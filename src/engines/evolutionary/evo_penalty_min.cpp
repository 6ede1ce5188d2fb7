// Unconstrained minimisation of the violation penalty in the scheme of Dennis and Schnabel:
// typical sizes 1, a line search with the Armijo condition and quadratic then cubic backtracking,
// and the BFGS update kept as a Cholesky factor of the Hessian approximation.
#include "engines/evolutionary/evo_penalty_min.h"

#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_host.h"

namespace evo {

namespace {

using Matrix = std::vector<std::vector<double>>;

// Builds the lower factor row by row in a local matrix and moves it into l only on success, so a
// failed factorisation leaves the caller's l as it was; the BFGS update relies on this. The test
// !(sum > 0) also rejects NaN pivots.
bool Cholesky(const Matrix& h, Matrix& l) {
  const size_t k = h.size();
  Matrix out(k, std::vector<double>(k, 0.0));
  for (size_t i = 0; i < k; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double sum = h[i][j];
      for (size_t p = 0; p < j; ++p) sum -= out[i][p] * out[j][p];
      if (i == j) {
        if (!(sum > 0)) return false;
        out[i][i] = std::sqrt(sum);
      } else {
        out[i][j] = sum / out[j][j];
      }
    }
  l = std::move(out);
  return true;
}

// Solves L L' x = b.
std::vector<double> SolveFactor(const Matrix& l, const std::vector<double>& b) {
  // Forward substitution gives y = L' x, then the backward pass reads L by columns as its
  // transpose. Diagonal entries must be nonzero, which the starting factor and Cholesky both
  // ensure.
  const size_t k = b.size();
  std::vector<double> y(k), x(k);
  for (size_t i = 0; i < k; ++i) {
    double sum = b[i];
    for (size_t p = 0; p < i; ++p) sum -= l[i][p] * y[p];
    y[i] = sum / l[i][i];
  }
  for (size_t i = k; i-- > 0;) {
    double sum = y[i];
    for (size_t p = i + 1; p < k; ++p) sum -= l[p][i] * x[p];
    x[i] = sum / l[i][i];
  }
  return x;
}

std::vector<double> Times(const Matrix& l, const std::vector<double>& v) {  // L L' v
  const size_t k = v.size();
  std::vector<double> t(k, 0.0), out(k, 0.0);
  // The first pass forms t = L' v and the second L t, so the Hessian approximation itself is never
  // built here.
  for (size_t i = 0; i < k; ++i)
    for (size_t p = i; p < k; ++p) t[i] += l[p][i] * v[p];
  for (size_t i = 0; i < k; ++i)
    for (size_t p = 0; p <= i; ++p) out[i] += l[i][p] * t[p];
  return out;
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

double Norm(const std::vector<double>& a) { return std::sqrt(Dot(a, a)); }

// Holds the differencing mode and the count of consecutive maximum steps across iterations.
// Vectors have k = max(n, m) entries, but only the first n are variables; the padding has zero
// gradient and so never moves.
struct Minimiser {
  EvState& s;
  int k;
  double tau;
  bool central = false;
  int maxStepsInRow = 0;

  bool Value(const std::vector<double>& y, double& p) { return EvPenalty(s, y.data(), p); }

  // Differences one variable at a time in y itself and restores it before any return. With tau =
  // 1e-12 and a value of 100, the forward step is 1e-6 * 100 = 1e-4 and the central one 1e-4 * 100
  // = 0.01. Central mode costs two evaluations per variable instead of one.
  bool Gradient(std::vector<double>& y, double p, std::vector<double>& g) {
    g.assign(k, 0.0);
    for (int i = 0; i < s.n; ++i) {
      const double keep = y[i];
      if (!central) {
        const double h = std::sqrt(tau) * std::max(1.0, std::fabs(keep));
        double plus;
        y[i] = keep + h;
        bool ok = Value(y, plus);
        y[i] = keep;
        if (!ok) return false;
        g[i] = (plus - p) / h;
      } else {
        const double h = std::cbrt(tau) * std::max(1.0, std::fabs(keep));
        double plus, minus;
        y[i] = keep + h;
        bool ok = Value(y, plus);
        y[i] = keep - h;
        ok = ok && Value(y, minus);
        y[i] = keep;
        if (!ok) return false;
        g[i] = (plus - minus) / (2 * h);
      }
    }
    return true;
  }

  // 0 accepted, 1 no acceptable step, 6 evaluation failed; maxStep tells whether a full maximum step was taken.
  int LineSearch(const std::vector<double>& y, double p, const std::vector<double>& g, std::vector<double> dir,
                 double maxStep, std::vector<double>& next, double& nextValue, bool& maxStepTaken) {
    maxStepTaken = false;
    double length = std::sqrt(Dot(dir, dir) + k);
    // Shortens an overlong direction; dir is a by-value copy, so the caller's vector keeps its
    // length. The slope must be taken after this scaling.
    if (length > maxStep) {
      for (double& d : dir) d *= maxStep / length;
      length = maxStep;
    }
    const double slope = Dot(g, dir);
    double relative = 0;
    for (int i = 0; i < k; ++i) relative = std::max(relative, std::fabs(dir[i]) / std::max(std::fabs(y[i]), 1.0));
    // Below this lambda no variable would move by more than sqrt(tau) relative to its size. With
    // tau = 1e-12 and a largest relative change of 10 it is 1e-7.
    const double lambdaMin = relative > 0 ? std::sqrt(tau) / relative : 0;
    double lambda = 1, previousLambda = 0, previousValue = 0;
    next = y;
    for (int trial = 1;; ++trial) {
      // Cuts lambda to the first bound met along the direction: from 2 with direction 4 and upper
      // bound 3, lambda falls from 1 to 0.25. Later variables are tested with the lambda already
      // cut.
      for (int i = 0; i < s.n; ++i) {
        if (dir[i] == 0) continue;
        const double t = y[i] + lambda * dir[i];
        if (t < s.lower[i]) lambda = std::copysign(std::fabs((s.lower[i] - y[i]) / dir[i]), lambda);
        else if (t > s.upper[i]) lambda = std::copysign(std::fabs((s.upper[i] - y[i]) / dir[i]), lambda);
      }
      for (int i = 0; i < k; ++i) next[i] = y[i] + lambda * dir[i];
      // Removes the rounding error that could leave a variable just past the bound it was cut to.
      for (int i = 0; i < s.n; ++i) next[i] = std::clamp(next[i], s.lower[i], s.upper[i]);
      if (!Value(next, nextValue)) return kPenaltyEvaluationFailed;
      if (nextValue <= p + 1e-4 * lambda * slope) {
        maxStepTaken = lambda == 1 && length > 0.99 * maxStep;
        return 0;
      }
      if (lambda < lambdaMin || trial > 100) return 1;
      double proposal;
      if (trial == 1) {
        // Minimiser of the parabola through p, the slope and the value of a full step: p = 1,
        // slope = -2 and an unchanged value of 1 give 2 / (2 * 2) = 0.5.
        proposal = -slope / (2 * (nextValue - p - slope));
      } else {
        // From the second trial on, a cubic is fitted to the last two trials. r1 and r2 are what
        // remains of each after the linear model; a and b are the cubic and quadratic
        // coefficients.
        const double r1 = nextValue - p - lambda * slope, r2 = previousValue - p - previousLambda * slope;
        const double dl = lambda - previousLambda;
        const double a = (r1 / (lambda * lambda) - r2 / (previousLambda * previousLambda)) / dl;
        const double b = (-previousLambda * r1 / (lambda * lambda) + lambda * r2 / (previousLambda * previousLambda)) / dl;
        if (a == 0) {
          proposal = -slope / (2 * b);
        } else {
          const double disc = b * b - 3 * a * slope;
          proposal = disc >= 0 ? (-b + std::sqrt(disc)) / (3 * a) : 0.5 * lambda;
        }
        proposal = std::min(proposal, 0.5 * lambda);
      }
      if (!std::isfinite(proposal)) proposal = 0.5 * lambda;
      previousLambda = lambda;
      previousValue = nextValue;
      // Each retry keeps at least a tenth of the last lambda, so one poor fit cannot collapse the
      // step.
      lambda = std::max(proposal, 0.1 * lambda);
    }
  }
};

}  // namespace

// Overwrites s.spareRows. equalityWeight applies to bound violations only: with weight 2, a bound
// missed by 0.1 and a row missed by 0.3 give 0.5 * (0.04 + 0.09) = 0.065. A non-finite row fails
// the evaluation even if the row has no bounds, and value is then 0.
bool EvPenalty(EvState& s, const double* point, double& value) {
  value = 0;
  if (!EvEvaluate(s, s.spareRows.data(), point)) return false;
  double sum = 0;
  for (int j = 0; j < s.n; ++j) {
    double v = 0;
    if (point[j] < s.lower[j]) v = s.lower[j] - point[j];
    else if (point[j] > s.upper[j]) v = point[j] - s.upper[j];
    sum += (s.equalityWeight * v) * (s.equalityWeight * v);
  }
  for (int i = 0; i < s.m; ++i) {
    const double r = s.spareRows[i];
    if (!std::isfinite(r)) return false;
    double v = 0;
    if (s.rowLower[i] > -kInf && r < s.rowLower[i]) v = s.rowLower[i] - r;
    else if (s.rowUpper[i] < kInf && r > s.rowUpper[i]) v = r - s.rowUpper[i];
    sum += v * v;
  }
  value = 0.5 * sum;
  return true;
}

PenaltyResult EvPenaltyMinimise(EvState& s, const double* start, int iterationLimit, double tau) {
  PenaltyResult result;
  const int k = std::max(s.n, s.m);
  Minimiser mz{s, k, tau};
  std::vector<double> y(k, 0.0), g, next, nextGradient;
  std::copy(start, start + s.n, y.begin());
  result.point.assign(start, start + s.n);
  double p = 0;
  if (!mz.Value(y, p)) return result;
  const double p0 = p;
  result.value = p;
  // Scales the gradient by variable size and by the larger of the current and starting penalty. A
  // zero denominator means that both are zero, so nothing is left to reduce.
  auto gradientSmall = [&](const std::vector<double>& point, const std::vector<double>& grad, double value) {
    const double denominator = std::max(std::fabs(value), p0);
    if (denominator == 0) return true;
    double worst = 0;
    for (int i = 0; i < k; ++i) worst = std::max(worst, std::fabs(grad[i]) * std::max(std::fabs(point[i]), 1.0));
    return worst / denominator <= std::cbrt(tau);
  };
  if (!mz.Gradient(y, p, g)) return result;
  if (gradientSmall(y, g, p)) {
    result.code = kPenaltyGradientSmall;
    return result;
  }
  if (int stop = EvShowBest(s)) {
    result.code = stop;
    return result;
  }
  Matrix l(k, std::vector<double>(k, 0.0));
  // The starting Hessian approximation is p0 squared times the identity; the floor keeps the
  // factor invertible. With p0 = 4 and a gradient entry of 8, the first direction is -8 / 16 =
  // -0.5.
  for (int i = 0; i < k; ++i) l[i][i] = std::max(std::fabs(p0), 1e-12);
  const double maxStep = std::max(1000 * Norm(y), 1000.0);
  result.code = kPenaltyIterationLimit;
  for (int iteration = 1; iteration <= iterationLimit; ++iteration) {
    std::vector<double> minusG(k);
    for (int i = 0; i < k; ++i) minusG[i] = -g[i];
    std::vector<double> dir = SolveFactor(l, minusG);
    double nextValue = 0;
    bool maxStepTaken = false;
    const int search = mz.LineSearch(y, p, g, dir, maxStep, next, nextValue, maxStepTaken);
    if (search == kPenaltyEvaluationFailed) {
      result.code = kPenaltyEvaluationFailed;
      break;
    }
    // The first failed search switches to central differences for the rest of the run and retries
    // from the same point, which uses up an iteration. Only a failure in central mode ends with
    // kPenaltyNoStep.
    if (search == 1 && !mz.central) {
      mz.central = true;
      if (!mz.Gradient(y, p, g)) {
        result.code = kPenaltyEvaluationFailed;
        break;
      }
      continue;
    }
    if (!mz.Gradient(next, nextValue, nextGradient)) {
      result.code = kPenaltyEvaluationFailed;
      break;
    }
    int stop = 0;
    if (search == 1) {
      stop = kPenaltyNoStep;
    } else if (gradientSmall(next, nextGradient, nextValue)) {
      stop = kPenaltyGradientSmall;
    } else {
      double worst = 0;
      for (int i = 0; i < k; ++i)
        worst = std::max(worst, std::fabs(next[i] - y[i]) / std::max(std::fabs(next[i]), 1.0));
      // The first step is exempt because its length reflects the starting scale: p0 = 1000 and a
      // gradient of 100 give a step of only 1e-4.
      if (iteration > 1 && worst <= std::sqrt(tau)) stop = kPenaltyStepSmall;
      mz.maxStepsInRow = maxStepTaken ? mz.maxStepsInRow + 1 : 0;
      if (!stop && mz.maxStepsInRow >= 5) stop = kPenaltyMaxSteps;
      if (!stop && iteration >= iterationLimit) stop = kPenaltyIterationLimit;
    }
    if (stop == kPenaltyNoStep) {
      result.code = stop;
      break;
    }
    // A host stop replaces any stop found above, but the loop ends only after the accepted step
    // has been stored.
    if (int answer = EvShowBest(s)) {
      stop = answer;
    }
    // BFGS update of the factor.
    std::vector<double> step(k), change(k);
    for (int i = 0; i < k; ++i) {
      step[i] = next[i] - y[i];
      change[i] = nextGradient[i] - g[i];
    }
    const double curvature = Dot(change, step);
    // Positive curvature keeps the updated matrix positive definite. A zero step fails this test
    // too, so the divisions below never see a zero curvature.
    if (curvature > std::sqrt(tau) * Norm(step) * Norm(change)) {
      if (iteration == 1) {
        // Once only, rescales the factor so that the model's curvature along the first step
        // matches the measured one: curvature 1 against sHs = 4 halves the factor and quarters the
        // Hessian.
        const double sHs = Dot(step, Times(l, step));
        if (sHs > 0)
          for (auto& row : l)
            for (double& v : row) v *= std::sqrt(curvature / sHs);
      }
      const std::vector<double> hs = Times(l, step);
      // Skips the update when every entry of the gradient change agrees with the model's
      // prediction to within differencing error.
      bool noise = true;
      for (int i = 0; i < k && noise; ++i)
        if (std::fabs(change[i] - hs[i]) >= std::sqrt(tau) * std::max(std::fabs(g[i]), std::fabs(nextGradient[i])))
          noise = false;
      const double sHs = Dot(step, hs);
      if (!noise && sHs > 0) {
        Matrix h(k, std::vector<double>(k, 0.0));
        for (int i = 0; i < k; ++i)
          for (int j = 0; j < k; ++j) {
            double sum = 0;
            for (int q = 0; q <= std::min(i, j); ++q) sum += l[i][q] * l[j][q];
            h[i][j] = sum + change[i] * change[j] / curvature - hs[i] * hs[j] / sHs;
          }
        // If the new matrix cannot be factored, l keeps the previous approximation and the search
        // goes on with it.
        Cholesky(h, l);
      }
    }
    // The old point and gradient are needed by the update above, so they are replaced only here. A
    // break before this line returns the last accepted point.
    y = next;
    p = nextValue;
    g = nextGradient;
    result.point.assign(y.begin(), y.begin() + s.n);
    result.value = p;
    if (stop) {
      result.code = stop;
      break;
    }
  }
  return result;
}

}  // namespace evo
