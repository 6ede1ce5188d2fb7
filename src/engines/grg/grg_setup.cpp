// The GRG engine's set-up and run preparation: reading options and the problem from the host,
// the problem check that opens every run, optional automatic scaling, and the start-point nudge
// of the retry after an infeasible first attempt.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

int Info(const GrgState& s, int code) { return s.host.getIntInfo ? s.host.getIntInfo(s.context, code) : 0; }

double DoubleOption(const GrgState& s, int code, double fallback) {
  double v = fallback;
  if (s.host.getDoubleOption && !s.host.getDoubleOption(s.context, &v, code)) v = fallback;
  return v;
}

// Derivative mode from the feature bits: differences (forward 0, central 1) unless the
// interpreter offers analytic derivatives (0x10), checked ones (0x20) or a fallback (0x30).
int DerivativeMode(int features) {
  const int central = (features & 0x2) ? 1 : 0;
  switch (features & 0x30) {
    case 0x10: return 2;
    case 0x20: return 3 + central;
    case 0x30: return 5 + central;
    default: return central;
  }
}

}  // namespace

int GrgReadProblem(GrgState& s) {
  s.n = Info(s, 0);
  const int hostRows = Info(s, 1);
  s.addedObjective = Info(s, 10) == 0;
  s.m = s.addedObjective ? hostRows + 1 : hostRows;
  s.maximise = !s.addedObjective && Info(s, 11) != 0;
  if (s.n <= 0 || s.m <= 0) return kBadProblem;
  const int features = s.host.getFeatureFlags ? s.host.getFeatureFlags(s.context, 0) : 0;
  s.qnCapacity = (features & 0x8) ? -1 : std::min(s.n, 100);
  s.recognizeLinear = (features & 0x1000000) != 0;
  s.quadraticEstimates = (features & 0x4) != 0;
  s.scalingRequested = Info(s, 13) != 0;
  s.showIterations = Info(s, 12) != 0;
  s.pre = DoubleOption(s, 0, 1e-8);
  s.pivotTol = 1e-4;
  s.smallChangeLimit = 5;
  s.newtonLimit = 10;
  s.floor = 1e-5;
  s.cvg = DoubleOption(s, 2, 1e-5);
  s.derivativeMode = DerivativeMode(features);
  s.stp = DoubleOption(s, 9, 1e-6);

  const int n = s.n, m = s.m, all = n + m + 4;
  s.x.assign(all, 0.0);
  s.lo.assign(all, 0.0);
  s.hi.assign(all, 0.0);
  s.scale.assign(all, 1.0);
  for (auto* v : {&s.varLo, &s.varHi, &s.base, &s.objGrad, &s.reducedOut, &s.previousPoint}) v->assign(n + 1, 0.0);
  for (auto* v : {&s.rowLo, &s.rowHi, &s.rows, &s.rowsPert, &s.rowsBase, &s.multipliersOut}) v->assign(m + 3, 0.0);
  s.rowType.assign(m + 1, kFreeRow);
  s.fixed.assign(n + 1, 0);
  s.linearCount.assign(n + 1, 0);
  s.jac.assign(m + 1, std::vector<double>(n + 1, 0.0));
  s.boundStatus.assign(all, 0);
  s.distance.assign(all, 0.0);
  s.reduced.assign(all, 0.0);


  if (s.host.getInitialValues && !s.host.getInitialValues(s.context, s.base.data() + 1))
    std::fill(s.base.begin(), s.base.end(), 0.0);
  if (!s.host.getBounds ||
      !s.host.getBounds(s.context, s.varLo.data() + 1, s.varHi.data() + 1, s.rowLo.data() + 1, s.rowHi.data() + 1))
    return kNoBounds;
  for (int j = 1; j <= n; ++j)
    if (s.varLo[j] > s.varHi[j] || std::isnan(s.varLo[j]) || std::isnan(s.varHi[j])) return kCrossedBounds;
  if (s.addedObjective) s.rowLo[m] = s.rowHi[m] = 0;
  for (int j = 1; j <= n; ++j) s.x[j] = s.base[j];
  return 0;
}

int GrgCheckProblem(GrgState& s) {
  const int n = s.n, m = s.m;
  if (n <= 0 || m <= 0) return kBadProblem;
  for (int j = 1; j <= n; ++j)
    if (s.varLo[j] > s.varHi[j]) return kInfeasible;
  for (int i = 1; i < m; ++i)
    if (s.rowLo[i] > s.rowHi[i]) return kInfeasible;
  auto open01 = [](double v) { return v > 0 && v < 1; };
  if (!open01(s.pre) || !open01(s.floor) || !open01(s.pivotTol) || s.smallChangeLimit <= 0 || s.newtonLimit <= 0 ||
      s.stp < 0 || s.derivativeMode < 0 || s.derivativeMode > 6)
    return kBadProblem;
  for (int j = 1; j <= n; ++j) {
    s.lo[j] = s.varLo[j];
    s.hi[j] = s.varHi[j];
    s.fixed[j] = s.lo[j] == s.hi[j];
  }
  for (int i = 1; i <= m; ++i) {
    double lo = s.rowLo[i], hi = s.rowHi[i];
    if (i == m) lo = -kInf, hi = kInf;
    s.lo[n + i] = lo;
    s.hi[n + i] = hi;
    s.rowType[i] = (lo <= -kInf && hi >= kInf) ? kFreeRow : lo == hi ? kEqualityRow : kInequalityRow;
  }
  s.rowType[m] = kFreeRow;
  for (int j = 1; j <= n; ++j) {
    s.base[j] = std::clamp(s.base[j], s.lo[j], s.hi[j]);
    s.x[j] = s.base[j];
  }
  return 0;
}

// A row is held within the precision of its scaled value, the precision times its scale in the
// user's units; the run's check holds it within the precision relative to its bound, or within what
// the rounding of its terms explains where that is more (a few roundings of half the machine
// epsilon per term). A scale taken from the start alone (a row that starts at 2E9 against a bound
// of 50) let the search end thousands of units outside the row: no row's scale exceeds this.
double GrgRowScaleLimit(const GrgState& s, int i, double value) {
  double limit = kInf;
  for (const double bound : {s.lo[s.n + i], s.hi[s.n + i]})
    if (std::fabs(bound) < kInf) limit = std::min(limit, std::max(1.0, std::fabs(bound)));
  if (limit >= kInf) return limit;
  const double rounding = 4 * 0.5 * std::numeric_limits<double>::epsilon() * std::fabs(value);
  return std::max(limit, rounding / s.pre);
}

namespace {

// A scale factor: |v|, or 1 below the small-value floor, taken to the power of two at or below it,
// so that scaling and unscaling a value is exact: the point the host evaluates is the point the
// engine holds, and a row met in scaled units is met by the same point in the user's (a variable
// at 1E10 scaled by 1E10 came back up to 2E-6 off, beyond the precision of a row of differences).
double ScaleFactor(double v, double floor) {
  const double f = std::fabs(v);
  if (!(f >= floor) || !std::isfinite(f)) return 1.0;
  int exponent = 0;
  std::frexp(f, &exponent);
  return std::ldexp(1.0, exponent - 1);
}

}  // namespace

bool GrgScale(GrgState& s, const std::vector<double>* terms) {
  const int n = s.n, m = s.m;
  for (int j = 1; j <= n; ++j) s.x[j] = s.base[j];
  if (!GrgEvaluate(s, s.rows)) return false;
  std::vector<double> ownSize(n + 1, 0.0);
  for (int j = 1; j <= n; ++j) ownSize[j] = GrgOwnSize(s, j);
  s.scalingActive = true;
  auto divide = [](double& v, double f) {
    if (std::fabs(v) < kInf) v /= f;
  };
  // A free variable that starts at 0 says nothing of its size: it takes the size its fellows say of
  // theirs (the geometric mean of their own sizes). Scaled by 1 beside variables of 1000 to 4000
  // (Hock and Schittkowski's problem 100 in thousands), its steps were a thousandth of theirs and
  // its rates passed for none: the run ended at 683.98 where 680.63 is right.
  double logSum = 0;
  int sized = 0;
  for (int j = 1; j <= n; ++j)
    if (!s.fixed[j] && ownSize[j] >= s.floor && std::isfinite(ownSize[j])) logSum += std::log(ownSize[j]), ++sized;
  const double fellows = sized ? std::exp(logSum / sized) : 0.0;
  // Where no fellow has a size either (a line fitted from (0, 0)), the variable is scaled once its
  // first size is known, from what the rows and the objective say of it (GrgUpdateSizes).
  s.scaleFromSize.assign(n + 1, 0);
  for (int j = 1; j <= n; ++j) {
    // A variable that starts at 0 takes its scale from its finite bounds, as large as the values
    // it may take: beside variables of 5000, one of up to 5000 that starts at 0 is no unit variable.
    const bool unknown = ownSize[j] == 0 && s.lo[j] <= -kInf && s.hi[j] >= kInf;
    s.scaleFromSize[j] = unknown && fellows == 0 && !s.fixed[j];
    s.scale[j] = ScaleFactor(std::fabs(s.base[j]) >= s.floor ? s.base[j] : unknown ? fellows : ownSize[j], s.floor);
    s.x[j] /= s.scale[j];
    s.base[j] /= s.scale[j];
    divide(s.lo[j], s.scale[j]);
    divide(s.hi[j], s.scale[j]);
  }
  for (int i = 1; i <= m; ++i) {
    double f = std::fabs(s.rows[i]);
    if (i < m) f = std::min(f, GrgRowScaleLimit(s, i, terms ? (*terms)[i] : s.rows[i]));
    s.scale[n + i] = ScaleFactor(f, s.floor);
    s.rows[i] /= s.scale[n + i];
    s.rowsBase[i] = s.rows[i];
    divide(s.lo[n + i], s.scale[n + i]);
    divide(s.hi[n + i], s.scale[n + i]);
  }
  if (s.maximise) s.rows[m] = -s.rows[m];
  return true;
}

void GrgUnscale(GrgState& s) {
  if (!s.scalingActive) return;
  const int n = s.n, m = s.m;
  auto times = [](double& v, double f) {
    if (std::fabs(v) < kInf) v *= f;
  };
  for (int j = 1; j <= n; ++j) {
    s.x[j] *= s.scale[j];
    s.base[j] *= s.scale[j];
    times(s.lo[j], s.scale[j]);
    times(s.hi[j], s.scale[j]);
  }
  for (int i = 1; i <= m; ++i) {
    s.x[n + i] *= s.scale[n + i];
    s.rows[i] *= s.scale[n + i];
    s.rowsBase[i] *= s.scale[n + i];
    times(s.lo[n + i], s.scale[n + i]);
    times(s.hi[n + i], s.scale[n + i]);
  }
  s.scalingActive = false;
}

void GrgNudgeStart(GrgState& s) {
  for (int j = 1; j <= s.n; ++j) {
    if (s.fixed[j]) continue;
    const double x = s.x[j], lo = s.lo[j], hi = s.hi[j];
    const bool hasLo = lo > -kInf, hasHi = hi < kInf;
    double move;
    if (!hasLo && !hasHi) {
      move = -x / 2;
      if (std::fabs(move) <= s.pre) move = 1;
    } else if (!hasLo) {
      move = (hi - x) / 2;
      if (std::fabs(move) <= s.pre) move = -1;
    } else if (!hasHi) {
      move = (lo - x) / 2;
      if (std::fabs(move) <= s.pre) move = 1;
    } else {
      move = (lo - x) / 2;
      if (std::fabs(move) <= s.pre) move = (hi - x) / 2;
    }
    s.x[j] = x + move;
    s.base[j] = s.x[j];
  }
}

}  // namespace grg
