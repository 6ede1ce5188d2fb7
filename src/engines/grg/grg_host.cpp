// The GRG engine's exchanges with the host: the one road to function values (with scaling and
// the minimising sense applied), progress polls and iteration reports, and the sensitivity
// record handed over at the end.
#include <algorithm>
#include <cmath>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

// A variable's value as the host sees it: unscaled, and never outside the bounds the host gave.
// The engine keeps its points inside them; what rounding leaves over (a superbasic carried to its
// bound by the largest step, a basic variable within the tolerance beyond it) is taken back onto
// the bound, so that a model undefined beyond its bounds (LN, SQRT) is never evaluated there.
// The distance taken back is noted: it is rounding, never a step the search took.
double HostValue(GrgState& s, int j) {
  const double v = s.scalingActive ? s.x[j] * s.scale[j] : s.x[j];
  const double inside = std::clamp(v, s.varLo[j], s.varHi[j]);
  if (inside != v)
    s.boundCorrection = std::max(s.boundCorrection, std::fabs(v - inside) / std::max(1.0, std::fabs(inside)));
  return inside;
}

// The point as the host sees it: from entry 1.
std::vector<double> HostPoint(GrgState& s) {
  std::vector<double> p(s.n + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) p[j] = HostValue(s, j);
  return p;
}

// A failed evaluation: the end of the run, or, for a point the caller can do without (a trial
// of the line search, one side of a difference), only a poll, so that the user can still stop.
bool EvaluationFailed(GrgState& s, bool tolerated) {
  if (tolerated) {
    GrgPoll(s);
  } else {
    s.stop = kEvaluationFailed;
  }
  return false;
}

// How many of the host's evaluations are remembered: enough for a search's best trial to be among
// them when it ends.
constexpr size_t kRecentEvaluations = 4;

void Remember(GrgState& s, const std::vector<double>& point, const std::vector<double>& rows) {
  if (s.recentPoints.size() >= kRecentEvaluations) {
    s.recentPoints.erase(s.recentPoints.begin());
    s.recentRows.erase(s.recentRows.begin());
  }
  s.recentPoints.push_back(point);
  s.recentRows.push_back(rows);
}

void AfterEvaluation(GrgState& s, std::vector<double>& rows) {
  if (s.scalingActive)
    for (int i = 1; i <= s.m; ++i) rows[i] /= s.scale[s.n + i];
  if (s.maximise) rows[s.m] = -rows[s.m];
}

}  // namespace

int MapProgressAnswer(int answer) {
  switch (answer) {
    case 1: return kRestart;
    case 2: return kIterationLimit;
    case 3: return kUserStop;
    case 4: return kTimeLimit;
    default: return 0;
  }
}

bool GrgEvaluate(GrgState& s, std::vector<double>& rows, bool tolerated) {
  std::vector<double> p = HostPoint(s);
  if (s.addedObjective) rows[s.m] = 0;
  ++s.evaluations;
  if (!s.host.evalFunctions || !s.host.evalFunctions(s.context, p.data() + 1, rows.data() + 1))
    return EvaluationFailed(s, tolerated);
  if (s.addedObjective) rows[s.m] = 0;
  s.lastPerturbed = 1;
  Remember(s, p, rows);
  GrgPoll(s);
  AfterEvaluation(s, rows);
  return true;
}

bool GrgEvaluateAgain(GrgState& s, std::vector<double>& rows) {
  const std::vector<double> p = HostPoint(s);
  for (size_t k = s.recentPoints.size(); k-- > 0;)
    if (s.recentPoints[k] == p) {
      rows = s.recentRows[k];
      s.lastPerturbed = 0;
      AfterEvaluation(s, rows);
      return true;
    }
  return GrgEvaluate(s, rows);
}

void GrgForgetEvaluations(GrgState& s) {
  s.recentPoints.clear();
  s.recentRows.clear();
}

bool GrgEvaluateTwo(GrgState& s, std::vector<double>& rows, int i, int j, bool tolerated) {
  if (i < 1 || i > s.n || j < 1 || j > s.n) {
    s.stop = kEvaluationFailed;
    return false;
  }
  if (!s.host.evalTwoVariables) return GrgEvaluate(s, rows, tolerated);
  if (s.addedObjective) rows[s.m] = 0;
  ++s.evaluations;
  if (!s.host.evalTwoVariables(s.context, rows.data() + 1, i - 1, HostValue(s, i), j - 1, HostValue(s, j)))
    return EvaluationFailed(s, tolerated);
  if (s.addedObjective) rows[s.m] = 0;
  Remember(s, HostPoint(s), rows);
  GrgPoll(s);
  AfterEvaluation(s, rows);
  return true;
}

void GrgPoll(GrgState& s) {
  if (s.stop || !s.host.progress) return;
  s.stop = MapProgressAnswer(s.host.progress(s.context, 0, 0, 0));
}

void GrgResume(GrgState& s) {
  s.stop = s.host.progress ? MapProgressAnswer(s.host.progress(s.context, 256, 0, 0)) : 0;
}

int GrgReportIteration(GrgState& s) {
  if (s.stop) return s.stop;
  if (!s.host.progress) return 0;
  if (!s.firstJacobianDone) {
    s.stop = MapProgressAnswer(s.host.progress(s.context, 2, s.iteration + 1, 0));
    return s.stop;
  }
  double f = s.violatedRows ? s.trueObjective : s.rows[s.m];
  if (s.scalingActive) f *= s.scale[s.n + s.m];
  if (s.maximise) f = -f;
  int answer = s.host.progress(s.context, 72, s.iteration + 1, f);
  if (answer || s.showIterations) {
    s.host.progress(s.context, 128, 0, 0);
    std::vector<double> p = HostPoint(s), shown(s.m + 3, 0.0);
    bool ok = s.host.evalFunctions && s.host.evalFunctions(s.context, p.data() + 1, shown.data() + 1);
    answer = s.host.progress(s.context, 289, s.iteration + 1, f);
    if (!ok) return s.stop = kEvaluationFailed;
  }
  s.stop = MapProgressAnswer(answer);
  return s.stop;
}

void GrgReportSensitivity(GrgState& s, int status, EngineRunRecord* run) {
  if (!s.host.storeReportData || s.x.empty()) return;
  std::vector<double> point(s.n + 1, 0.0), rows(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) point[j] = s.x[j];
  for (int i = 1; i <= s.m; ++i) rows[i] = s.rows[i];
  if (s.maximise) rows[s.m] = -rows[s.m];
  EngineReportRecord record{};
  record.variables = s.n;
  record.lower = s.varLo.data() + 1;
  record.point = point.data() + 1;
  record.upper = s.varHi.data() + 1;
  record.variableValues = s.reducedOut.data() + 1;
  record.rows = s.m - 1;
  record.rowLower = s.rowLo.data() + 1;
  record.functionValues = rows.data() + 1;
  record.rowUpper = s.rowHi.data() + 1;
  record.rowValues = s.multipliersOut.data() + 1;
  int code1 = 0, code2 = 0;
  auto info = [&](int code) { return s.host.getIntInfo ? s.host.getIntInfo(s.context, code) : 0; };
  if (info(2) != 0 && info(14) == 0) {
    code1 = 1;
  } else {
    switch (info(9)) {
      case 0:
        code1 = status == kInfeasible ? 0 : 2;
        code2 = status == kInfeasible ? 5 : 1;
        break;
      case 1: code1 = 4; break;
      case 2: code1 = 5; break;
      default: break;
    }
  }
  (void)run;
  s.host.storeReportData(s.context, code1, code2, &record, nullptr);
}

}  // namespace grg
