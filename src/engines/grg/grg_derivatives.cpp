// The GRG engine's Jacobian at the current point: forward or central differences through the
// host's evaluations (perturbing one variable at a time, so the host recomputes only what two
// variables change), or analytic entries through ordinal 46, optionally checked against the
// differences. Variables proved linear keep their columns; a check after the run confirms them.
#include <algorithm>
#include <cmath>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

constexpr int kLinearAfter = 3;
constexpr int kJacobianFlags = 0x500;  // objective included, negated for a maximised model

bool CountsLinear(const GrgState& s, int j) { return s.recognizeLinear && s.linearCount[j] >= kLinearAfter; }

void RefreshObjectiveGradient(GrgState& s, int j) { s.objGrad[j] = s.jac[s.m][j]; }

// Stores one difference column, comparing it with the stored one when linear variables are
// being recognised.
void StoreColumn(GrgState& s, int j, const std::vector<double>& column) {
  int from = 1;
  if (s.recognizeLinear && s.jacobianAvailable && s.linearCount[j] >= 0) {
    from = s.m + 1;
    for (int i = 1; i <= s.m; ++i)
      if (std::fabs(column[i] - s.jac[i][j]) > s.stp) {
        from = i;
        break;
      }
    s.linearCount[j] = from > s.m ? s.linearCount[j] + 1 : -1;
  }
  for (int i = from; i <= s.m; ++i) s.jac[i][j] = column[i];
  RefreshObjectiveGradient(s, j);
}

bool BeginDifferences(GrgState& s) {
  if (!s.recognizeLinear) return true;
  bool allLinear = true;
  for (int j = 1; j <= s.n; ++j) {
    if (s.jacobianAvailable) s.jac[s.m][j] = s.objGrad[j];
    else s.linearCount[j] = 0;
    allLinear = allLinear && CountsLinear(s, j);
  }
  return !(s.jacobianAvailable && allLinear);
}

bool ReportSetupProgress(GrgState& s, int j) {
  if (s.firstJacobianDone) return true;
  s.iteration = (j - 1) * s.m;
  return GrgReportIteration(s) == 0;
}

void EndJacobian(GrgState& s) {
  s.jacobianAvailable = true;
  if (!s.firstJacobianDone) {
    s.firstJacobianDone = true;
    s.iteration = 0;
  }
}

void JacobianForward(GrgState& s) {
  if (!BeginDifferences(s)) return;
  if (!GrgEvaluate(s, s.rowsBase)) return;
  std::vector<double> column(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) {
    if (!ReportSetupProgress(s, j)) return;
    if (s.fixed[j]) {
      std::fill(column.begin(), column.end(), 0.0);
    } else if (CountsLinear(s, j)) {
      RefreshObjectiveGradient(s, j);
      continue;
    } else {
      double h = s.stp * (std::fabs(s.x[j]) + 1);
      if (s.x[j] + h > s.hi[j]) h = -h;
      const double keep = s.x[j];
      s.x[j] = keep + h;
      const bool ok = GrgEvaluateTwo(s, s.rowsPert, s.lastPerturbed, j);
      s.x[j] = keep;
      if (!ok || s.stop) return;
      s.lastPerturbed = j;
      for (int i = 1; i <= s.m; ++i) column[i] = (s.rowsPert[i] - s.rowsBase[i]) / h;
    }
    StoreColumn(s, j, column);
  }
  EndJacobian(s);
}

void JacobianCentral(GrgState& s) {
  BeginDifferences(s);
  bool first = true;
  std::vector<double> column(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) {
    if (!ReportSetupProgress(s, j)) return;
    if (s.fixed[j]) {
      std::fill(column.begin(), column.end(), 0.0);
    } else if (CountsLinear(s, j)) {
      RefreshObjectiveGradient(s, j);
      continue;
    } else {
      const double size = s.stp * (std::fabs(s.x[j]) + 1);
      double up = size, down = -size;
      if (s.x[j] + up > s.hi[j]) up = s.hi[j] - s.x[j];
      if (s.x[j] + down < s.lo[j]) down = s.lo[j] - s.x[j];
      up = std::max(up, 0.0);
      down = std::min(down, 0.0);
      const double keep = s.x[j];
      s.x[j] = keep + up;
      // The host may still hold the line search's last trial, not the current point: the
      // first evaluation passes the whole point.
      bool ok = first ? GrgEvaluate(s, s.rowsPert) : GrgEvaluateTwo(s, s.rowsPert, s.lastPerturbed, j);
      first = false;
      s.lastPerturbed = j;
      if (ok && !s.stop) {
        s.x[j] = keep + down;
        ok = GrgEvaluateTwo(s, s.rowsBase, j, j);
      }
      s.x[j] = keep;
      if (!ok || s.stop) return;
      const double width = up - down;
      for (int i = 1; i <= s.m; ++i) column[i] = width != 0 ? (s.rowsPert[i] - s.rowsBase[i]) / width : 0.0;
    }
    StoreColumn(s, j, column);
  }
  EndJacobian(s);
}

// The entry callback of ordinal 46. In the checked modes an entry that disagrees with its
// difference is refused and the difference stays. The comparison is in the host's (unscaled)
// terms, so that scaling does not change which entries pass.
int32_t GrgStoreJacobianEntry(SolveContext*, void* data, int32_t row, int32_t column, double value, double* difference) {
  auto& s = *static_cast<GrgState*>(data);
  const int i = row + 1, j = column + 1;
  if (i < 1 || i > s.m || j < 1 || j > s.n) return 1;
  const double toScaled = s.scalingActive ? s.scale[j] / s.scale[s.n + i] : 1.0;
  if ((s.derivativeMode == 3 || s.derivativeMode == 4) && !s.fixed[j] && difference) {
    const double fd = s.jac[i][j] / toScaled;
    *difference = fd;
    if (std::fabs((fd - value) / (value + 1)) > 1e-4) return 0;
  }
  s.jac[i][j] = value * toScaled;
  return 1;
}

void JacobianAnalytic(GrgState& s) {
  if (!s.firstJacobianDone) {
    s.iteration = 1;
    if (GrgReportIteration(s)) return;
  }
  std::vector<double> p(s.n + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) p[j] = s.scalingActive ? s.x[j] * s.scale[j] : s.x[j];
  // Entries the host does not pass stay zero rather than stale (the checked modes keep the
  // differences they compare with).
  if (s.derivativeMode == 2 || s.derivativeMode >= 5)
    for (int i = 1; i <= s.m; ++i) std::fill(s.jac[i].begin(), s.jac[i].end(), 0.0);
  EngineJacobianEntry entry = GrgStoreJacobianEntry;
  const bool ok = s.host.evalJacobian && s.host.evalJacobian(s.context, &s, reinterpret_cast<void*>(entry), 0,
                                                             p.data() + 1, kJacobianFlags);
  if (!ok) {
    GrgPoll(s);
    if (!s.stop) s.stop = kDerivativesFailed;
    return;
  }
  for (int j = 1; j <= s.n; ++j) RefreshObjectiveGradient(s, j);
  EndJacobian(s);
}

}  // namespace

void GrgJacobian(GrgState& s) {
  switch (s.derivativeMode) {
    case 0: JacobianForward(s); break;
    case 1: JacobianCentral(s); break;
    case 2: JacobianAnalytic(s); break;
    case 3:
    case 4:
      if (s.derivativeMode == 3) JacobianForward(s);
      else JacobianCentral(s);
      if (!s.stop) JacobianAnalytic(s);
      break;
    case 5:
    case 6:
      JacobianAnalytic(s);
      if (s.stop == kEvaluationFailed || s.stop == kDerivativesFailed) {
        s.stop = 0;
        if (s.derivativeMode == 5) JacobianForward(s);
        else JacobianCentral(s);
      }
      break;
    default: s.stop = kBadProblem; break;
  }
}

bool GrgCheckLinearVariables(GrgState& s) {
  if (!GrgEvaluate(s, s.rowsBase)) return false;
  int previous = 1;
  for (int j = 1; j <= s.n; ++j) {
    if (!CountsLinear(s, j)) continue;
    double h = s.stp * (std::fabs(s.x[j]) + 1);
    if (s.x[j] + h > s.hi[j]) h = -h;
    const double keep = s.x[j];
    s.x[j] = keep + h;
    const bool ok = GrgEvaluateTwo(s, s.rowsPert, previous, j);
    s.x[j] = keep;
    previous = j;
    if (!ok) return false;
    for (int i = 1; i <= s.m; ++i) {
      const double stored = i == s.m ? s.objGrad[j] : s.jac[i][j];
      if (std::fabs((s.rowsPert[i] - s.rowsBase[i]) / h - stored) > s.stp) return false;
    }
  }
  return true;
}

}  // namespace grg
