// Host exchange of the evolutionary engine: every evaluation and every progress call goes here.
#include "engines/evolutionary/evo_host.h"

#include <vector>

#include "engines/evolutionary/evo_status.h"
#include "win32/api.h"

namespace evo {

namespace {

// The suspend and resume values are defined again in evo_entry.cpp, where EvFinish sends them; the
// two must stay equal.
enum ProgressFlag : int32_t {
  kIterationEnded = 0x1,
  kSetupProgress = 0x2,
  kIterationNumber = 0x8,
  kSubproblem = 0x10,
  kPoll = 0x40,
  kSuspend = 0x80,
  kResume = 0x100,
  kIncumbent = 0x200,
};

// Without a progress callback the answer is 0, which callers read as "go on".
int Progress(EvState& s, int flags, long count, double value) {
  if (!s.host.progress) return 0;
  return s.host.progress(s.context, flags, static_cast<int32_t>(count), value);
}

// Has the host show the best point between a suspend and a resume; returns the resume's answer.
int ShowPoint(EvState& s, int resumeFlags) {
  Progress(s, kSuspend, 0, 0);
  // The values are discarded: the evaluation is made so that the host receives the point. A local
  // buffer keeps s.rows intact for the search.
  std::vector<double> rows(s.m + 2, 0.0);
  if (const double* p = EvPointToShow(s)) EvEvaluate(s, rows.data(), p);
  return Progress(s, resumeFlags, 0, 0);
}

}  // namespace

// The millisecond tick wraps after about 49.7 days; unsigned differences stay right across one
// wrap.
uint32_t EvNow() { return GetTickCount(); }

double EvUserObjective(const EvState& s, double internal) { return s.maximise ? -internal : internal; }

const double* EvPointToShow(const EvState& s) {
  if (s.bestFeasible) return s.bestFeasible->x.data();
  if (Member* first = s.population.First()) return first->x.data();
  return s.work.empty() ? nullptr : s.work.data();
}

// The point is scaled in a copy, so the caller's stays in engine units: 3 with factor 2 reaches
// the host as 6, and a row of 10 with factor 5 comes back as 2. On failure rows is left unwritten,
// though the evaluation is counted.
bool EvEvaluate(EvState& s, double* rows, const double* point) {
  ++s.evaluations;
  if (!s.host.evalFunctions) return false;
  std::vector<double> x(point, point + s.n);
  for (int j = 0; j < s.n; ++j) x[j] *= s.varScale[j];
  std::vector<double> f(s.m + 2, 0.0);
  if (!s.host.evalFunctions(s.context, x.data(), f.data())) return false;
  for (int i = 0; i <= s.m; ++i) rows[i] = f[i] / s.rowScale[i];
  if (s.noObjective) rows[s.m] = 0;
  return true;
}

int EvMapProgress(int answer) {
  // The host's answers 1..6 in order: restart, iteration limit, user stop, time limit, and the
  // two count limits.
  static constexpr int kMapped[] = {0, kRestart, kIterationLimit, kUserStop, kTimeLimit, kSolutionLimit,
                                    kSubproblemLimit};
  return answer >= 1 && answer <= 6 ? kMapped[answer] : 0;
}

int EvReportIteration(EvState& s, long iteration, double value) {
  double shown = value * s.rowScale[s.m];
  if (s.maximise) shown = -shown;
  int answer = Progress(s, kPoll | kIterationNumber, iteration, shown);
  // A nonzero poll answer does not stop the run by itself. It leads to a suspend, and the answer
  // to the resume replaces it.
  if (answer != 0 || s.showIterations) answer = ShowPoint(s, kResume | kIterationEnded);
  return EvMapProgress(answer);
}

int EvReportMember(EvState& s, long count, bool feasible, double value) {
  int flags = feasible ? (kIncumbent | kPoll | kSubproblem) : (kPoll | kSubproblem);
  int answer = Progress(s, flags, count, value * s.rowScale[s.m]);
  if (answer != 0) answer = ShowPoint(s, kResume);
  return EvMapProgress(answer);
}

int EvReportProgress(EvState& s, long evaluations, int scale) {
  // The product is formed in 64 bits because evaluations times n times m can pass 32 bits, and it
  // is narrowed only after the division. 1000 evaluations with n = 200, m = 100 and scale 100
  // report 200000.
  long long total = static_cast<long long>(evaluations) * s.n * s.m / (scale > 0 ? scale : 1);
  return EvMapProgress(Progress(s, kSetupProgress, static_cast<long>(total), 0));
}

int EvShowBest(EvState& s) {
  uint32_t before = EvNow();
  int answer = Progress(s, kPoll, 0, 0);
  int mapped = 0;
  if (answer != 0) mapped = EvMapProgress(ShowPoint(s, kResume));
  // A pause does not count against the time without improvement.
  s.improvementTick += EvNow() - before;
  return mapped;
}

int EvResume(EvState& s) { return EvMapProgress(Progress(s, kResume, 0, 0)); }

}  // namespace evo
