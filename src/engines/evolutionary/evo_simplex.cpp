// Bounded primal simplex on a condensed dense tableau. Every variable has an identifier: the
// structural columns 1..C, the rows' own variables C + 1..C + R (bounds 0 and infinity). A row's
// right-hand side is the value of its basic variable with the non-basic columns where they stand;
// a pivot exchanges the identifiers of the entering column and the leaving row. The first phase
// drives the sum of the rows' own variables that are not yet legitimate ('=' and '>' rows) to 0;
// the second maximises row 0. Equal ratios are settled by identifiers, so that a given tableau is
// always solved by the same path.
#include "engines/evolutionary/evo_simplex.h"

#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

namespace {

constexpr double kZero = 1e-15;  // entries below this count as zero in every update
constexpr double kTie = 1e-12;   // ratios this close (relative) are equal
enum DoubleCode : int32_t { kPrecisionCode = 0, kPivotCode = 6, kReducedCode = 7 };

bool Finite(double v) { return std::fabs(v) < kInf; }

double Option(EvState& s, int32_t code, double fallback) {
  double v = fallback;
  if (s.host.getDoubleOption && s.host.getDoubleOption(s.context, &v, code) && v > 0) return v;
  return fallback;
}

// One move of the entering column: to another row's bound (a pivot on `row`) or to its own other
// bound (a flip).
struct Step {
  int row = 0;
  bool flip = false;
  double length = kInf;
  double bound = 0;  // the value the leaving variable reaches
  bool Found() const { return row > 0 || flip; }
};

class Simplex {
 public:
  Simplex(EvState& s, DenseTableau& t, const std::vector<double>& lower, const std::vector<double>& upper,
          const std::vector<double>& values)
      : s_(s), t_(t), R_(t.rows), C_(t.columns) {
    pre_ = Option(s, kPrecisionCode, 1e-8);
    red_ = Option(s, kReducedCode, 1e-5);
    piv_ = Option(s, kPivotCode, 1e-6);
    cap_ = 50 * (R_ + C_) + 100;
    Prepare(lower, upper, values);
  }

  int Run(int mode, const VertexJudge& judge, std::vector<double>& values) {
    const bool walk = mode == kSimplexWalk;
    int code = PhaseOne();
    if (code == 0) {
      Clean();
      code = PhaseTwo(walk, judge, values);
    }
    if (!walk && code != kInfeasible) values = Structural();
    ClearSettledGains();
    return code;
  }

 private:
  double& T(int i, int j) { return t_.At(i, j); }

  void Prepare(const std::vector<double>& lower, const std::vector<double>& upper, const std::vector<double>& values) {
    const int ids = C_ + R_ + 1;
    lo_.assign(ids, 0.0);
    hi_.assign(ids, kInf);
    x_.assign(ids, 0.0);
    state_.assign(ids, 'L');
    colId_.assign(C_ + 1, 0);
    rowId_.assign(R_ + 1, 0);
    artificial_.assign(R_ + 1, 0);
    for (int j = 1; j <= C_; ++j) {
      const double lo = lower[j - 1], hi = upper[j - 1];
      const double v = j - 1 < static_cast<int>(values.size()) ? values[j - 1] : 0.0;
      lo_[j] = lo;
      hi_[j] = hi;
      if (lo == hi) {
        state_[j] = 'F';
        x_[j] = lo;
      } else if (!Finite(lo) && !Finite(hi)) {
        state_[j] = 'X';
        x_[j] = 0;
      } else if (!Finite(lo)) {
        state_[j] = 'U';
        x_[j] = hi;
      } else if (!Finite(hi) || v <= 0.5 * (lo + hi)) {
        state_[j] = 'L';
        x_[j] = lo;
      } else {
        state_[j] = 'U';
        x_[j] = hi;
      }
      if (std::fabs(x_[j]) > kZero)
        for (int i = 0; i <= R_; ++i) T(i, 0) -= T(i, j) * x_[j];
      colId_[j] = j;
    }
    for (int i = 1; i <= R_; ++i) {
      if (T(i, 0) < 0) {
        for (int j = 0; j <= C_; ++j) T(i, j) = -T(i, j);
        char& sense = t_.sense[i];
        sense = sense == '<' ? '>' : sense == '>' ? '<' : sense;
        ++t_.flips[i];
      }
      const int id = C_ + i;
      rowId_[i] = id;
      if (t_.sense[i] == 0) lo_[id] = -kInf;  // a row without a sense binds nothing
      artificial_[i] = 1;
    }
    for (int j = 0; j <= C_; ++j) {
      double sum = 0;
      for (int i = 1; i <= R_; ++i)
        if (t_.sense[i] == '=' || t_.sense[i] == '>') sum += T(i, j);
      T(R_ + 1, j) = sum;
    }
    active_ = C_;
  }

  // The column to enter on the given objective row, 0 for none: a free column at once, else the
  // largest gain of a column that may move the way that gains (the first on ties).
  int Entering(int objective) {
    int best = 0;
    double largest = red_;
    for (int q = 1; q <= active_; ++q) {
      const int id = colId_[q];
      const double e = T(objective, q);
      switch (state_[id]) {
        case 'X':
          if (std::fabs(e) > red_) return q;
          break;
        case 'L':
          if (e > largest) best = q, largest = e;
          break;
        case 'U':
          if (-e > largest) best = q, largest = -e;
          break;
        default:  // fixed columns never enter
          break;
      }
    }
    return best;
  }

  // Of two rows that reach their bounds after the same step: the smaller basic identifier,
  // unless the rows (each scaled by its pivot) first differ, in column order, in a column whose
  // identifier is smaller still; then the larger scaled entry there.
  int Prefer(int a, int b, int q) {
    const int smaller = std::min(rowId_[a], rowId_[b]);
    const double pa = T(a, q), pb = T(b, q);
    for (int j = 1; j <= active_; ++j) {
      const double va = T(a, j) / pa, vb = T(b, j) / pb;
      if (std::fabs(va - vb) > kZero && colId_[j] < smaller) return va > vb ? a : b;
    }
    return rowId_[a] < rowId_[b] ? a : b;
  }

  bool AnyBasicOnItsBound() {
    for (int i = 1; i <= R_; ++i) {
      const int b = rowId_[i];
      if (T(i, 0) == lo_[b] || T(i, 0) == hi_[b]) return true;
    }
    return false;
  }

  Step Ratio(int objective, int q) {
    const bool up = T(objective, q) > 0;
    Step best;
    auto consider = [&](int i, bool towardsLower) {
      const int b = rowId_[i];
      const double bound = towardsLower ? lo_[b] : hi_[b];
      if (!Finite(bound)) return;
      const double ratio = std::fabs((T(i, 0) - bound) / T(i, q));
      const double tie = kTie * std::max(1.0, best.length);
      if (best.row == 0 || ratio < best.length - tie ||
          (std::fabs(ratio - best.length) <= tie && Prefer(i, best.row, q) == i)) {
        best.row = i;
        best.length = ratio;
        best.bound = bound;
      }
    };
    for (int i = 1; i <= R_; ++i)
      if (T(i, q) > piv_) consider(i, up);
    for (int i = 1; i <= R_; ++i)
      if (T(i, q) < -piv_) consider(i, !up);
    const int id = colId_[q];
    if (Finite(lo_[id]) && Finite(hi_[id])) {
      const double range = hi_[id] - lo_[id];
      const double tie = kTie * std::max(1.0, range);
      if (best.row == 0 || range < best.length - tie ||
          (std::fabs(range - best.length) <= tie && !AnyBasicOnItsBound())) {
        best.flip = true;
        best.row = 0;
        best.length = range;
      }
    }
    return best;
  }

  // Moves column q by `delta`, keeping every row's right-hand side (objective rows included) the
  // value of what stands there.
  void Move(int q, double delta) {
    for (int i = 0; i <= R_ + 1; ++i) {
      const double e = T(i, q);
      if (std::fabs(e) > kZero) T(i, 0) -= e * delta;
    }
    x_[colId_[q]] += delta;
  }

  // Exchanges column q and row r at the current point; the leaving variable stands at `bound`.
  void Exchange(int r, int q, double bound) {
    const int entering = colId_[q], leaving = rowId_[r];
    x_[leaving] = bound;
    state_[leaving] = leaving > C_ || bound == lo_[leaving] ? 'L' : 'U';
    const double p = T(r, q);
    for (int j = 1; j <= active_; ++j) T(r, j) /= p;
    T(r, q) = 1 / p;
    T(r, 0) = x_[entering];
    for (int i = 0; i <= R_ + 1; ++i) {
      if (i == r) continue;
      const double f = T(i, q);
      if (std::fabs(f) <= kZero) {
        T(i, q) = 0;
        continue;
      }
      for (int j = 1; j <= active_; ++j) {
        if (j == q) continue;
        double& v = T(i, j);
        v -= f * T(r, j);
        if (std::fabs(v) < kZero) v = 0;
      }
      T(i, q) = -f / p;
    }
    colId_[q] = leaving;
    rowId_[r] = entering;
  }

  // One step of column q along its gain on the objective row.
  void Apply(int objective, int q, const Step& step) {
    const int id = colId_[q];
    if (step.flip) {
      const double to = state_[id] == 'L' ? hi_[id] : lo_[id];
      Move(q, to - x_[id]);
      x_[id] = to;
      state_[id] = state_[id] == 'L' ? 'U' : 'L';
      return;
    }
    Move(q, T(objective, q) > 0 ? step.length : -step.length);
    Exchange(step.row, q, step.bound);
  }

  // A column whose variable must stay at 0 from now on leaves the active ones.
  void Drop(int q) {
    if (q != active_) {
      for (int i = 0; i <= R_ + 1; ++i) std::swap(T(i, q), T(i, active_));
      std::swap(colId_[q], colId_[active_]);
    }
    --active_;
  }

  // The variable of a '>' row that left at 0 is its row's surplus from now on: the column changes
  // sign, and the phase-one row no longer counts it.
  void MakeSurplus(int q) {
    T(R_ + 1, q) += 1;
    for (int i = 0; i <= R_ + 1; ++i) T(i, q) = -T(i, q);
  }

  int PhaseOne() {
    for (int iteration = 0; iteration < cap_; ++iteration) {
      const int q = Entering(R_ + 1);
      if (q == 0) break;
      const Step step = Ratio(R_ + 1, q);
      if (!step.Found()) return kUnbounded;
      const int r = step.row;
      const bool wasArtificial = r > 0 && artificial_[r];
      Apply(R_ + 1, q, step);
      if (wasArtificial) {
        artificial_[r] = 0;
        if (t_.sense[r] == '=') Drop(q);
        else if (t_.sense[r] == '>') MakeSurplus(q);
      }
      if (int stop = EvShowBest(s_)) return stop;
    }
    return T(R_ + 1, 0) > pre_ ? kInfeasible : 0;
  }

  // Rows whose own variable is still basic after the first phase become legitimate.
  void Clean() {
    for (int r = 1; r <= R_; ++r) {
      if (!artificial_[r]) continue;
      if (t_.sense[r] == '=') {
        int best = 0;
        double largest = piv_;
        for (int q = 1; q <= active_; ++q)
          if (std::fabs(T(r, q)) > largest) best = q, largest = std::fabs(T(r, q));
        if (best == 0) continue;  // a row that the others imply
        Exchange(r, best, 0);
        Drop(best);
      } else if (t_.sense[r] == '>') {
        for (int j = 0; j <= active_; ++j) T(r, j) = -T(r, j);
      }
      artificial_[r] = 0;
    }
  }

  // The second phase on row 0. Plainly, the host is polled after every step; in walk mode the
  // judge decides after every step whether the new vertex stands, and `values` keeps the last
  // one that did (or where the walk began).
  int PhaseTwo(bool walk, const VertexJudge& judge, std::vector<double>& values) {
    if (walk) values = Structural();
    for (int iteration = 0; iteration < cap_; ++iteration) {
      const int q = Entering(0);
      if (q == 0) break;
      const Step step = Ratio(0, q);
      if (!step.Found()) return kUnbounded;
      Apply(0, q, step);
      if (!walk) {
        if (int stop = EvShowBest(s_)) return stop;
        continue;
      }
      std::vector<double> now = Structural();
      if (judge && !judge(now)) break;
      values = std::move(now);
    }
    return 0;
  }

  std::vector<double> Structural() const {
    std::vector<double> v(C_);
    for (int j = 1; j <= C_; ++j) v[j - 1] = x_[j];
    for (int i = 1; i <= R_; ++i)
      if (rowId_[i] <= C_) v[rowId_[i] - 1] = t_.At(i, 0);
    return v;
  }

  // Gains that no allowed move can take are left out of row 0.
  void ClearSettledGains() {
    for (int q = 1; q <= active_; ++q) {
      const char st = state_[colId_[q]];
      double& e = T(0, q);
      if ((st == 'L' && e > 0) || (st == 'U' && e < 0)) e = 0;
    }
  }

  EvState& s_;
  DenseTableau& t_;
  const int R_, C_;
  int active_ = 0, cap_ = 0;
  double pre_ = 1e-8, red_ = 1e-5, piv_ = 1e-6;
  std::vector<int> colId_, rowId_;   // by column position 1..C and row 1..R
  std::vector<double> lo_, hi_, x_;  // by identifier 1..C + R
  std::vector<char> state_;          // by identifier: 'L', 'U', 'X' free, 'F' fixed
  std::vector<char> artificial_;     // by row: its own variable is basic and not yet legitimate
};

}  // namespace

int EvSimplex(EvState& s, DenseTableau& t, std::vector<double>& values, const std::vector<double>& lower,
              const std::vector<double>& upper, int mode, const VertexJudge& judge) {
  const int R = t.rows, C = t.columns;
  if (C <= 0 || R < 0 || static_cast<int>(lower.size()) < C || static_cast<int>(upper.size()) < C ||
      t.cells.size() != static_cast<size_t>(R + 2) * static_cast<size_t>(C + 1) ||
      static_cast<int>(t.sense.size()) < R + 2 || static_cast<int>(t.flips.size()) < R + 2)
    return kTooLarge;
  Simplex simplex(s, t, lower, upper, values);
  return simplex.Run(mode, judge, values);
}

}  // namespace evo
