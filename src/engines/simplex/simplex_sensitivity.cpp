// Sensitivity from the final tableau: reduced costs, dual values, ranging and variable limits,
// and the status report that flags the variables and rows breaking linearity.
#include "engines/simplex/simplex_sensitivity.h"

#include <algorithm>
#include <cmath>

#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

// A magnitude at or beyond kInf stands for "no bound". A NaN also gives false, because the
// comparison fails.
bool Finite(double v) { return std::fabs(v) < kInf; }

// Dual value of row `row` whose slack is nonbasic in column q, in the engine's minimising sense.
double RowDual(const SimplexEngine& e, int row, int q) {
  // Two independent sign changes apply: one for a relation other than kLess, one for an odd number
  // of flips. With d = 3, a row that is not kLess and has one flip goes 3, -3, 3. Callers negate
  // the result themselves when maximising.
  double d = e.tableau[0][q];
  double y = e.kinds[row].relation == kLess ? d : -d;
  if (e.kinds[row].flips % 2) y = -y;
  return y;
}

// Indices above n are slacks, which range from 0 upwards. The test must come before the lookup,
// since the bound vectors end at element n.
double BasicValueLower(const SimplexEngine& e, int k) { return k > e.n ? 0.0 : e.lower[k]; }
double BasicValueUpper(const SimplexEngine& e, int k) { return k > e.n ? kInf : e.upper[k]; }

// Overwrites the whole vector, element 0 included, so nothing from an earlier report survives in
// entries that are not set again.
Vector* Fresh(Vector& v, size_t size, double value = 0.0) {
  v.assign(size, value);
  return &v;
}

// A scaled tableau entry of row i (0: the objective) and column j (0: the constant) in model units.
double ToModel(const SimplexEngine& e, double value, int i, int j) {
  // The factor is 2^(row exponent - column exponent), and an empty exponent vector counts as zero
  // exponents. With row exponent 3 and column exponent 1, a scaled 5 becomes 5 * 2^2 = 20. Column
  // 0 holds constants, so only the row exponent applies there.
  int k = (e.rowExponents.empty() ? 0 : e.rowExponents[i]) - (j == 0 || e.columnExponents.empty() ? 0 : e.columnExponents[j]);
  return std::ldexp(value, k);
}

// Element 0 is unused in these vectors; the row vectors hold the m0 rows and then the objective at
// m0 + 1, hence the size m0 + 2. The status report relies on this check before it scales or points
// into them.
bool HasProblemVectors(const SimplexEngine& e) {
  return static_cast<int>(e.point.size()) == e.n + 1 && static_cast<int>(e.lower.size()) == e.n + 1 &&
         static_cast<int>(e.rowLower.size()) >= e.m0 + 2 && static_cast<int>(e.functionValues.size()) >= e.m0 + 2;
}

}  // namespace

// Writes n values to `out`, shifting from the engine's 1-based order to 0-based. Only nonbasic
// variables have an entry in the objective row; basic ones keep the initial 0.
void SimplexReducedCosts(SimplexEngine& e, double* out) {
  Vector r(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    int k = e.columnHeading[j];
    // A heading above n names a slack, whose objective-row entry belongs to the dual values
    // instead.
    if (k <= e.n) r[k] = -e.tableau[0][j];
  }
  if (e.maximise)
    for (double& v : r) v = -v;
  SimplexUnscaleGradient(e, r);
  std::copy(r.begin() + 1, r.end(), out);
}

// A row has a nonzero dual only while its slack is nonbasic; rows with a basic slack keep 0. The
// work vector covers all e.m rows because a heading may name any of them, but only the first m0 go
// to `out`.
void SimplexDualValues(SimplexEngine& e, double* out) {
  Vector y(e.m + 2, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    int k = e.columnHeading[j];
    if (k > e.n) y[k - e.n] = RowDual(e, k - e.n, j);
  }
  if (e.maximise)
    for (double& v : y) v = -v;
  SimplexUnscaleDuals(e, y);
  std::copy(y.begin() + 1, y.begin() + 1 + e.m0, out);
}

// Everything is computed in scaled units and in the minimising sense, with signs turned afterwards
// when maximising. The hand-over at the end converts the engine's own vectors in place, so after
// this call the bounds, point, function values, right-hand sides and objective coefficients are in
// model units.
void SimplexSensitivityReport(SimplexEngine& e) {
  const int n = e.n, m = e.m0;
  const Matrix& t = e.tableau;
  SimplexScaleX(e, e.point);
  SimplexScaleX(e, e.lower);
  SimplexScaleX(e, e.upper);
  SimplexScaleRows(e, e.functionValues);  // the row bounds are kept scaled from set-up on
  // Infinity means "no limit", so an entry that no later step sets reads as unlimited. The zeros
  // likewise stand: a nonbasic slack has value 0, and a row with a basic slack has dual 0.
  Fresh(e.reducedCost, n + 1);
  Fresh(e.costIncrease, n + 1, kInf);
  Fresh(e.costDecrease, n + 1, kInf);
  Fresh(e.downDistance, n + 1, kInf);
  Fresh(e.downIndicator, n + 1, kInf);
  Fresh(e.upIndicator, n + 1, kInf);
  Fresh(e.upDistance, n + 1, kInf);
  Fresh(e.slackValue, m + 2);
  Fresh(e.dualValue, m + 2);
  Fresh(e.rhsIncrease, m + 2, kInf);
  Fresh(e.rhsDecrease, m + 2, kInf);

  // 1. Cost ranging.
  for (int j = 1; j <= n; ++j) {
    int k = e.columnHeading[j];
    if (k > n) continue;
    double d = t[0][j];
    e.reducedCost[k] = -d;
    // A nonbasic variable's cost can move freely in the direction that keeps it at its bound; the
    // other way, the basis holds until the reduced cost reaches zero. At its lower bound with d =
    // -3, the reduced cost is 3, the decrease is limited to 3 and the increase stays infinite.
    if (e.columnStatus[j] == kAtUpper) e.costIncrease[k] = std::fabs(d);
    else e.costDecrease[k] = std::fabs(d);
  }
  // A basic variable's cost moves the reduced costs along its row: the range ends where the first
  // of them changes sign. Entries the dual ratio test would not pivot on count as zero: on a
  // degenerate tableau rounding leaves entries of about 1e-14 where exact arithmetic has 0, and
  // their ratios would be huge finite limits where the cost may move without limit.
  const double rowTolerance = std::max(e.pivotTol, kTiny);
  for (int r = 1; r <= e.m; ++r) {
    int k = e.rowHeading[r];
    if (k > n) continue;
    double inc = kInf, dec = kInf;
    for (int q = 1; q <= n; ++q) {
      int c = e.columnHeading[q];
      // The slack of an equality row is fixed at 0, so either sign of its reduced cost keeps the
      // basis optimal and it sets no limit.
      if (c > n && e.kinds[c - n].relation == kEqual) continue;
      double a = t[r][q];
      if (std::fabs(a) <= rowTolerance) continue;
      double ratio = std::fabs(t[0][q] / a);
      bool atLower = e.columnStatus[q] != kAtUpper;
      // The sign of the entry and the bound at which the column sits decide which direction drives
      // the reduced cost to zero. With an objective entry of -6 and a = 2 in a column at its lower
      // bound, the ratio 3 limits the increase.
      if ((a > 0 && atLower) || (a < 0 && !atLower)) inc = std::min(inc, ratio);
      else dec = std::min(dec, ratio);
    }
    e.costIncrease[k] = inc;
    e.costDecrease[k] = dec;
  }
  if (e.maximise)
    for (int k = 1; k <= n; ++k) {
      // Raising a cost that is maximised lowers it in the minimising sense, so the limits change
      // places: an increase of infinity and a decrease of 3 become 3 and infinity.
      std::swap(e.costIncrease[k], e.costDecrease[k]);
      e.reducedCost[k] = -e.reducedCost[k];
    }

  // 2. Right-hand-side ranging.
  for (int r = 1; r <= e.m; ++r) {
    int k = e.rowHeading[r];
    if (k <= n) continue;
    int row = k - n;
    // A basic slack means the row is not binding, so its right-hand side can move by the slack's
    // value before it binds, and without limit the other way. For g = 4, a kLess row gets slack 4
    // and decrease 4; a kGreater row gets slack -4 and increase 4.
    double g = t[r][0];
    bool less = e.kinds[row].relation == kLess;
    e.slackValue[row] = less ? g : -g;
    double inc = less ? kInf : g, dec = less ? g : kInf;
    if (e.kinds[row].flips % 2) {
      std::swap(inc, dec);
      e.slackValue[row] = -e.slackValue[row];
    }
    if (e.kinds[row].relation == kFreeRow) inc = dec = kInf;
    e.rhsIncrease[row] = inc;
    e.rhsDecrease[row] = dec;
  }
  for (int q = 1; q <= n; ++q) {
    int k = e.columnHeading[q];
    if (k <= n) continue;
    int row = k - n;
    e.dualValue[row] = RowDual(e, row, q);
    // Along the slack's column, with the primal ratio test's zero (as for the costs above).
    const double tolerance = ColumnPivotTolerance(e, q);
    // A nonbasic slack means the row binds, and moving its right-hand side shifts the basic values
    // along this column. The two sides collect the nearest bound met in each direction; only
    // afterwards are they named increase and decrease.
    double sideA = kInf, sideB = kInf;
    for (int i = 1; i <= e.m; ++i) {
      double a = t[i][q];
      if (std::fabs(a) <= tolerance) continue;
      int b = e.rowHeading[i];
      double value = t[i][0];
      double lo = BasicValueLower(e, b), up = BasicValueUpper(e, b);
      if (Finite(lo)) {
        // The clamp turns a value slightly outside its bound into a step of 0 instead of a
        // negative one. With value 5, lower bound 2 and a = 1.5, the step is 2.
        double l = std::max(value - lo, 0.0) / std::fabs(a);
        if (a > 0) sideA = std::min(sideA, l);
        else sideB = std::min(sideB, l);
      }
      if (Finite(up)) {
        double u = std::max(up - value, 0.0) / std::fabs(a);
        if (a > 0) sideB = std::min(sideB, u);
        else sideA = std::min(sideA, u);
      }
    }
    bool less = e.kinds[row].relation == kLess;
    // Which side is the increase depends on the relation, and an odd number of flips exchanges
    // them once more, matching the sign rule in RowDual.
    double dec = less ? sideA : sideB, inc = less ? sideB : sideA;
    if (e.kinds[row].flips % 2) std::swap(inc, dec);
    e.rhsIncrease[row] = inc;
    e.rhsDecrease[row] = dec;
  }
  if (e.maximise)
    for (int i = 1; i <= m; ++i) e.dualValue[i] = -e.dualValue[i];

  // 3. Variable limits.
  auto columnRanging = [&](int q, double& eOut, double& dOut) {
    int k = e.columnHeading[q];
    double lo = e.lower[k], up = e.upper[k];
    bool atUpper = e.columnStatus[q] == kAtUpper;
    // The variable's own range caps the step away from the bound it sits on; the loop below then
    // tightens both steps by the basic variables.
    double ev = atUpper && Finite(lo) ? up - lo : kInf;
    double dv = !atUpper && Finite(up) ? up - lo : kInf;
    const double tolerance = ColumnPivotTolerance(e, q);
    for (int i = 1; i <= e.m; ++i) {
      double a = t[i][q];
      if (std::fabs(a) <= tolerance) continue;
      int b = e.rowHeading[i];
      double value = t[i][0];
      double h;
      if (b > n || Finite(e.lower[b])) h = (value - (b > n ? 0.0 : e.lower[b])) / a;
      else if (Finite(e.upper[b])) h = (value - e.upper[b]) / a;
      else continue;
      // The sign of h tells the direction in which the basic variable meets its bound. With value
      // 6 and bound 2, a = 2 gives h = 2 and limits dv, while a = -2 gives h = -2 and limits ev to
      // 2. An h of 0 makes dv 0.
      if (h < 0) ev = std::min(ev, -h);
      else dv = std::min(dv, h);
    }
    eOut = ev;
    dOut = dv;
  };
  for (int i = 1; i <= e.m; ++i) {
    int k = e.rowHeading[i];
    if (k > n) continue;
    double x = t[i][0];
    // For a basic variable the distances run to its own bounds, and the indicator is infinite
    // where a bound exists and 0 where none does. With x = 7, lower bound 3 and no upper bound:
    // down 4 and infinity, up infinity and 0.
    e.downDistance[k] = Finite(e.lower[k]) ? x - e.lower[k] : kInf;
    e.downIndicator[k] = Finite(e.lower[k]) ? kInf : 0;
    e.upDistance[k] = Finite(e.upper[k]) ? e.upper[k] - x : kInf;
    e.upIndicator[k] = Finite(e.upper[k]) ? kInf : 0;
  }
  for (int q = 1; q <= n; ++q) {
    int k = e.columnHeading[q];
    if (k > n) continue;
    int s = e.columnStatus[q];
    double ev, dv;
    if (s == kAtLower || s == kFixed) {
      columnRanging(q, ev, dv);
      // The step capped by the variable's own range becomes the distance on the side of the bound
      // it sits on: dv goes to downDistance here, ev to upDistance in the kAtUpper branch. Any
      // other status leaves the infinities set at the start.
      e.downIndicator[k] = ev;
      e.downDistance[k] = dv;
      e.upDistance[k] = Finite(e.upper[k]) ? e.upper[k] - e.lower[k] : kInf;
      e.upIndicator[k] = Finite(e.upper[k]) ? kInf : 0;
    } else if (s == kAtUpper) {
      columnRanging(q, ev, dv);
      e.upDistance[k] = ev;
      e.upIndicator[k] = dv;
      e.downDistance[k] = Finite(e.lower[k]) ? e.upper[k] - e.lower[k] : kInf;
      e.downIndicator[k] = Finite(e.lower[k]) ? kInf : 0;
    }
  }

  // 4. Hand over.
  EngineReportRecord first{n,     e.lower.data() + 1,    e.point.data() + 1,          e.upper.data() + 1,
                           e.reducedCost.data() + 1,     m,  e.rowLower.data() + 1,   e.functionValues.data() + 1,
                           e.rowUpper.data() + 1,        e.dualValue.data() + 1};
  EngineRangingRecord second{n,
                             e.objectiveCoefficients.data() + 1,
                             e.costIncrease.data() + 1,
                             e.costDecrease.data() + 1,
                             e.lower.data() + 1,
                             e.downDistance.data() + 1,
                             e.downIndicator.data() + 1,
                             e.upper.data() + 1,
                             e.upIndicator.data() + 1,
                             e.upDistance.data() + 1,
                             m,
                             e.rightHandSide.data() + 1,
                             e.rhsIncrease.data() + 1,
                             e.rhsDecrease.data() + 1};
  SimplexReportToHost(e, 3, 1, &first, &second, false);
}

void SimplexStatusReport(SimplexEngine& e, int status) {
  if (!HasProblemVectors(e)) {
    // Set-up ended before the problem vectors existed: only the counts go over.
    EngineReportRecord counts{e.n, nullptr, nullptr, nullptr, nullptr, e.m0, nullptr, nullptr, nullptr, nullptr};
    int code1 = status == kInfeasible ? 0 : 3, code2 = status == kInfeasible ? 5 : 1;
    if (status == kNotLinear) code1 = 6, code2 = 0;
    if (e.host.storeReportData) e.host.storeReportData(e.context, code1, code2, &counts, nullptr);
    return;
  }
  const int n = e.n, m = e.m0;
  // -1 means "not tested". It turns into 0 only after every variable has been probed without an
  // evaluation failure.
  Vector varFlags(n + 1, -1.0), rowFlags(m + 2, -1.0);
  SimplexScaleX(e, e.point);
  SimplexScaleX(e, e.lower);
  SimplexScaleX(e, e.upper);
  SimplexScaleRows(e, e.functionValues);  // the row bounds are kept scaled from set-up on
  // The pair 3, 1 stands unless a branch below replaces it, and the first matching branch wins: an
  // infeasible end with slackMode 1 is reported as 4, 0 and not as 0, 5.
  int code1 = 3, code2 = 1;
  if (status == kNotLinear) {
    code1 = 6;
    code2 = 0;
    if (e.host.getIntInfo(e.context, 15) != 0 && static_cast<int>(e.savedTableau.size()) >= m + 2) {
      // Each variable at 8, all others at 0, in model units; rows and objective compared with
      // their constant plus 8 times the coefficient.
      Vector f(m + 2, 0.0), x(n + 1, 0.0);
      bool failed = false;
      const double t = e.precision;
      for (int k = 1; k <= n && !failed; ++k) {
        std::fill(x.begin(), x.end(), 0.0);
        x[k] = 8;
        if (!e.host.evalFunctions(e.context, x.data() + 1, f.data() + 1)) {
          failed = true;
          break;
        }
        if (e.noObjective) f[m + 1] = 0;
        for (int i = 1; i <= m; ++i) {
          double a = ToModel(e, e.savedTableau[i][k], i, k);
          // Set-up stores the right-hand side minus the row's constant in column 0, so this
          // subtraction recovers the constant: with right-hand side 10 and a stored 7, it is 3. A
          // coefficient of 2 then predicts 3 + 8 * 2 = 19.
          double c = ToModel(e, e.rightHandSide[i] - e.savedTableau[i][0], i, 0);
          double expected = c + 8 * a;
          if (std::fabs(f[i] - expected) > t * (std::fabs(f[i]) + 1)) {
            rowFlags[i] = 1;
            varFlags[k] = 1;
          }
        }
        double c0 = ToModel(e, e.maximise ? -e.savedTableau[0][0] : e.savedTableau[0][0], 0, 0);
        double expected = c0 + 8 * ToModel(e, e.objectiveCoefficients[k], 0, k);
        // This runs after the row loop, so a deviation in the objective overwrites a 1 set by a
        // row: the variable's flag ends as 2.
        if (std::fabs(f[m + 1] - expected) > t * (std::fabs(f[m + 1]) + 1)) varFlags[k] = 2;
      }
      if (failed) {
        // The flags found so far are kept, and the untested ones stay at -1.
        code1 = 0;
      } else {
        // The returned values are not used. The call makes the start point, not the last probe,
        // the point the host evaluated last.
        Vector start = e.startPoint;
        e.host.evalFunctions(e.context, start.data() + 1, f.data() + 1);
        for (double& v : varFlags)
          if (v == -1) v = 0;
        for (double& v : rowFlags)
          if (v == -1) v = 0;
      }
    }
  } else if (e.host.getIntInfo(e.context, 2) != 0 && e.host.getIntInfo(e.context, 14) == 0) {
    code1 = 1;
    code2 = 0;
  } else if (e.slackMode == 1) {
    code1 = 4;
    code2 = 0;
  } else if (e.slackMode == 2) {
    code1 = 5;
    code2 = 0;
  } else if (status == kInfeasible) {
    code1 = 0;
    code2 = 5;
  }
  EngineReportRecord first{n,    e.lower.data() + 1, e.point.data() + 1,          e.upper.data() + 1,
                           varFlags.data() + 1,    m,  e.rowLower.data() + 1, e.functionValues.data() + 1,
                           e.rowUpper.data() + 1,  rowFlags.data() + 1};
  // The flags are passed with valuesAreFlags set, so they are not scaled like reduced costs and
  // duals. They live in local vectors, so the host's pointers to them end with this function.
  SimplexReportToHost(e, code1, code2, &first, nullptr, true);
}

void SimplexReportToHost(SimplexEngine& e, int code1, int code2, EngineReportRecord* first,
                         EngineRangingRecord* second, bool valuesAreFlags) {
  // The records point into engine vectors at element 1; convert those vectors in place.
  auto unscaleX = [&](double* p) {
    if (!p) return;
    // Reading p - 1 is valid only because each such pointer addresses element 1 of a vector with n
    // + 1 elements; a record built on a plain 0-based array would break this.
    Vector v(p - 1, p + e.n);
    SimplexUnscaleX(e, v);
    std::copy(v.begin() + 1, v.end(), p);
  };
  auto unscaleRows = [&](double* p) {
    if (!p) return;
    // Only the m0 model rows are copied in and out. The objective's place at m0 + 1 stays 0 here,
    // since the bounds and ranges carry no objective value.
    Vector v(e.m0 + 2, 0.0);
    std::copy(p, p + e.m0, v.begin() + 1);
    SimplexUnscaleRows(e, v);
    std::copy(v.begin() + 1, v.begin() + 1 + e.m0, p);
  };
  auto unscaleGradient = [&](double* p) {
    if (!p) return;
    Vector v(p - 1, p + e.n);
    SimplexUnscaleGradient(e, v);
    std::copy(v.begin() + 1, v.end(), p);
  };
  auto unscaleDuals = [&](double* p) {
    if (!p) return;
    Vector v(e.m0 + 2, 0.0);
    std::copy(p, p + e.m0, v.begin() + 1);
    SimplexUnscaleDuals(e, v);
    std::copy(v.begin() + 1, v.begin() + 1 + e.m0, p);
  };
  // Function values: the objective at element m0+1 goes with the rows.
  if (first->functionValues) {
    Vector v(e.m0 + 2, 0.0);
    std::copy(first->functionValues, first->functionValues + e.m0 + 1, v.begin() + 1);
    SimplexUnscaleRows(e, v);
    // Copies back m0 + 1 values, one more than unscaleRows does, so that the objective is
    // converted too.
    std::copy(v.begin() + 1, v.begin() + 2 + e.m0, first->functionValues);
  }
  unscaleX(first->lower);
  unscaleX(first->point);
  unscaleX(first->upper);
  unscaleRows(first->rowLower);
  unscaleRows(first->rowUpper);
  if (!valuesAreFlags) {
    unscaleGradient(first->variableValues);
    unscaleDuals(first->rowValues);
  }
  if (second) {
    // Cost limits convert like gradient entries, distances like the variables themselves, and
    // right-hand-side limits like row values.
    unscaleGradient(second->objectiveCoefficients);
    unscaleGradient(second->costIncrease);
    unscaleGradient(second->costDecrease);
    unscaleX(second->downDistance);
    unscaleX(second->downIndicator);
    unscaleX(second->upIndicator);
    unscaleX(second->upDistance);
    unscaleRows(second->rightHandSides);
    unscaleRows(second->rhsIncrease);
    unscaleRows(second->rhsDecrease);
  }
  // The callback is optional, but the conversion above has happened either way, so the vectors
  // behind the records are in model units from here on.
  if (e.host.storeReportData) e.host.storeReportData(e.context, code1, code2, first, second);
}

}  // namespace simplex
