// Bounded-variable primal simplex on a dense tableau: every row gets a slack whose bounds carry
// the row's sense, artificials start the first phase, columns move between their bounds without
// a pivot when their own range is the shortest step, and ties in the ratio test go to the
// smaller index so that cycling cannot last.
#include "engines/evolutionary/evo_simplex.h"

#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

namespace {

constexpr double kZero = 1e-15;
constexpr int kIterationCap = 5000;
enum DoubleCode : int32_t { kPrecisionCode = 0, kPivotCode = 6, kReducedCode = 7 };

struct Tableau {
  int rows = 0, cols = 0;                    // cols: structural, slacks, artificials
  std::vector<std::vector<double>> t;        // B^-1 A
  std::vector<double> value;                 // every column's value
  std::vector<double> lower, upper;
  std::vector<int> basis;                    // column basic in each row
  std::vector<char> isBasic;
};

double Option(EvState& s, int32_t code, double fallback) {
  double v = fallback;
  if (s.host.getDoubleOption && s.host.getDoubleOption(s.context, &v, code) && v > 0) return v;
  return fallback;
}

void Pivot(Tableau& tb, int r, int q) {
  const double p = tb.t[r][q];
  for (double& v : tb.t[r]) v /= p;
  for (int i = 0; i < tb.rows; ++i) {
    if (i == r) continue;
    const double f = tb.t[i][q];
    if (std::fabs(f) <= kZero) continue;
    for (int j = 0; j < tb.cols; ++j) {
      tb.t[i][j] -= f * tb.t[r][j];
      if (std::fabs(tb.t[i][j]) < kZero) tb.t[i][j] = 0;
    }
  }
  tb.isBasic[tb.basis[r]] = 0;
  tb.basis[r] = q;
  tb.isBasic[q] = 1;
}

// Reduced costs of a cost vector for the current basis: c_j - c_B' B^-1 a_j.
std::vector<double> Reduced(const Tableau& tb, const std::vector<double>& cost) {
  std::vector<double> d = cost;
  for (int i = 0; i < tb.rows; ++i) {
    const double cb = cost[tb.basis[i]];
    if (cb == 0) continue;
    for (int j = 0; j < tb.cols; ++j) d[j] -= cb * tb.t[i][j];
  }
  return d;
}

// One phase on the cost vector: 0 optimal, 4 unbounded, or a stop code.
int Phase(EvState& s, Tableau& tb, const std::vector<double>& cost, double red, double piv, bool poll,
          const std::function<bool()>& afterPivot) {
  for (int iteration = 0; iteration < kIterationCap; ++iteration) {
    const std::vector<double> d = Reduced(tb, cost);
    int q = -1;
    double best = red;
    for (int j = 0; j < tb.cols; ++j) {
      if (tb.isBasic[j] || tb.lower[j] == tb.upper[j]) continue;
      const bool free = tb.lower[j] <= -kInf && tb.upper[j] >= kInf;
      const bool up = d[j] > red && (tb.value[j] < tb.upper[j] || free);
      const bool down = d[j] < -red && (tb.value[j] > tb.lower[j] || free);
      if ((up || down) && std::fabs(d[j]) > best) {
        best = std::fabs(d[j]);
        q = j;
      }
    }
    if (q < 0) return 0;
    const double dir = d[q] > 0 ? 1 : -1;
    // Step length: the entering column's way to its own bound, then each basic column's bound.
    double step = dir > 0 ? (tb.upper[q] < kInf ? tb.upper[q] - tb.value[q] : kInf)
                          : (tb.lower[q] > -kInf ? tb.value[q] - tb.lower[q] : kInf);
    int leave = -1;
    for (int i = 0; i < tb.rows; ++i) {
      const double a = tb.t[i][q] * dir;  // basic value moves by -a per unit step
      if (std::fabs(a) <= piv) continue;
      const int b = tb.basis[i];
      const double bound = a > 0 ? tb.lower[b] : tb.upper[b];
      if (std::fabs(bound) >= kInf) continue;
      const double ratio = std::max(0.0, (tb.value[b] - bound) / a);
      if (ratio < step - kZero || (leave >= 0 && std::fabs(ratio - step) <= kZero && b < tb.basis[leave])) {
        step = ratio;
        leave = i;
      }
    }
    if (step >= kInf) return kUnbounded;
    tb.value[q] += dir * step;
    for (int i = 0; i < tb.rows; ++i) tb.value[tb.basis[i]] -= tb.t[i][q] * dir * step;
    if (leave >= 0) {
      const int b = tb.basis[leave];
      const double a = tb.t[leave][q] * dir;
      tb.value[b] = a > 0 ? tb.lower[b] : tb.upper[b];
      Pivot(tb, leave, q);
    }
    if (poll) {
      if (int stop = EvShowBest(s)) return stop;
    }
    if (afterPivot && !afterPivot()) return 0;
  }
  return 0;
}

}  // namespace

int EvSimplex(EvState& s, const LinearProgram& lp, std::vector<double>& values, int mode, const VertexJudge& judge) {
  const int R = static_cast<int>(lp.rows.size()), C = static_cast<int>(lp.objective.size());
  if (C <= 0 || R < 0) return kTooLarge;
  const double pre = Option(s, kPrecisionCode, 1e-8), red = Option(s, kReducedCode, 1e-5),
               piv = Option(s, kPivotCode, 1e-6);
  Tableau tb;
  tb.rows = R;
  tb.cols = C + 2 * R;
  tb.t.assign(R, std::vector<double>(tb.cols, 0.0));
  tb.value.assign(tb.cols, 0.0);
  tb.lower.assign(tb.cols, 0.0);
  tb.upper.assign(tb.cols, 0.0);
  tb.basis.assign(R, 0);
  tb.isBasic.assign(tb.cols, 0);
  // Structural columns start at a bound (the nearer one to zero), free ones at 0.
  for (int j = 0; j < C; ++j) {
    tb.lower[j] = lp.lower[j];
    tb.upper[j] = lp.upper[j];
    if (lp.lower[j] > -kInf && lp.upper[j] < kInf)
      tb.value[j] = std::fabs(lp.lower[j]) <= std::fabs(lp.upper[j]) ? lp.lower[j] : lp.upper[j];
    else if (lp.lower[j] > -kInf) tb.value[j] = lp.lower[j];
    else if (lp.upper[j] < kInf) tb.value[j] = lp.upper[j];
  }
  std::vector<double> phaseOne(tb.cols, 0.0);
  for (int i = 0; i < R; ++i) {
    const int slack = C + i, art = C + R + i;
    for (int j = 0; j < C; ++j) tb.t[i][j] = lp.rows[i][j];
    tb.t[i][slack] = 1;
    const char type = lp.type[i];
    tb.lower[slack] = type == '>' ? -kInf : type == 0 ? -kInf : 0;
    tb.upper[slack] = type == '<' ? kInf : type == 0 ? kInf : 0;
    double residual = lp.rhs[i];
    for (int j = 0; j < C; ++j)
      if (std::fabs(tb.value[j]) > kZero) residual -= lp.rows[i][j] * tb.value[j];
    // The slack takes what it may of the residual; the artificial carries the rest.
    tb.value[slack] = std::clamp(residual, tb.lower[slack], tb.upper[slack]);
    const double rest = residual - tb.value[slack];
    const double sign = rest >= 0 ? 1 : -1;
    tb.t[i][art] = sign;
    tb.value[art] = std::fabs(rest);
    tb.lower[art] = 0;
    tb.upper[art] = kInf;
    // Make the artificial basic: divide the row by its sign.
    if (sign < 0)
      for (double& v : tb.t[i]) v = -v;
    tb.basis[i] = art;
    tb.isBasic[art] = 1;
    phaseOne[art] = -1;
  }
  if (int code = Phase(s, tb, phaseOne, red, piv, true, nullptr)) {
    if (code != kUnbounded) return code;
  }
  double infeasibility = 0;
  for (int i = 0; i < R; ++i) infeasibility += tb.value[C + R + i];
  if (infeasibility > pre) return kInfeasible;
  for (int i = 0; i < R; ++i) tb.upper[C + R + i] = 0;  // artificials stay at zero from here on
  std::vector<double> cost(tb.cols, 0.0);
  std::copy(lp.objective.begin(), lp.objective.end(), cost.begin());
  std::vector<double> kept(tb.value.begin(), tb.value.begin() + C);
  std::function<bool()> walk;
  if (mode == kSimplexWalk && judge) {
    walk = [&]() {
      std::vector<double> now(tb.value.begin(), tb.value.begin() + C);
      if (!judge(now)) return false;
      kept = now;
      return true;
    };
  }
  int code = Phase(s, tb, cost, red, piv, mode == kSimplexOptimise, walk);
  if (mode == kSimplexWalk && judge) {
    values = kept;
    return code == kUnbounded ? 0 : code;
  }
  values.assign(tb.value.begin(), tb.value.begin() + C);
  return code;
}

}  // namespace evo
