// The fake engine host module: exports 11 to 53 by ordinal and answers them from the in-memory
// problem of its State, the mirror image of the real host's callbacks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engineapi/engine_api.h"
#include "engines/host/fake_host.h"
#include "win32/module.h"


using fakehost::State;

namespace {

// Answers an engine's callbacks from one global state that tests fill in beforehand and inspect
// afterwards. Queries read the problem and the scripted overrides, evaluations go through a shared
// vector of current cells, and reports and solutions are copied into the state. A local solve runs
// a second engine against the same state and, while active, changes what the option and
// information queries answer. The local run is kept between calls until the problem is ended. The
// export table at the end ties each function to its ordinal.
State g_state;

// A wrong context is counted, not refused, so a test can check contextMismatches after the run
// while the call still gets its answer.
State& S(SolveContext* ctx) {
  if (ctx != reinterpret_cast<SolveContext*>(&g_state)) ++g_state.contextMismatches;
  return g_state;
}

// Evaluates at the current cells, so callers must set them first. The point is recorded before the
// evaluator runs, which means that a failed evaluation is counted and recorded too. The buffer f
// holds the m rows and then the objective.
int32_t Evaluate(State& s, double* f) {
  ++s.evaluations;
  s.evaluatedPoints.push_back(s.cells);
  const auto& p = s.problem;
  if (p.evaluator) return p.evaluator(s.cells.data(), f) ? 1 : 0;
  fakehost::EvaluateModel(p, s.cells.data(), f);
  return 1;
}

int32_t SetupProblem(SolveContext* c, int32_t*) { S(c); return 1; }

// Ending the problem finishes the local run that ordinal 49 kept (its Finish only frees).
int32_t EndProblem(SolveContext* c) {
  State& s = S(c);
  // Moving the run out empties the kept pointer, so ending the problem twice finishes it once.
  if (auto run = std::move(s.local.run)) {
    if (s.localEngine.finish) s.localEngine.finish(run.get());
    ++s.local.finishes;
  }
  return 1;
}
int32_t FiveWords(SolveContext*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
int32_t EngineIndex(SolveContext*) { return 1; }
int32_t FeatureFlags(SolveContext* c, int32_t) {
  State& s = S(c);
  // During a local solve the engine sees the features its caller passed, without the two bits that
  // LocalSolve strips.
  return s.local.active ? s.local.features : s.features;
}
int32_t EngineInfo(SolveContext*, int32_t, int32_t) { return 0; }

int32_t EvalFunctions(SolveContext* c, const double* x, double* f) {
  State& s = S(c);
  // The cells stay at x after the call, and later EvalOne and EvalTwo calls start from them.
  s.cells.assign(x, x + s.problem.n);
  return Evaluate(s, f);
}
int32_t EvalStep(SolveContext* c, const double* x, double* f, double, int32_t*) { return EvalFunctions(c, x, f); }

int32_t GetBounds(SolveContext* c, double* lo, double* hi, double* rlo, double* rhi) {
  State& s = S(c);
  // A scripted failure that leaves the four arrays untouched.
  if (s.boundsFail) return 0;
  const auto& p = s.problem;
  for (int j = 0; j < p.n; ++j) {
    lo[j] = p.lower[j];
    hi[j] = p.upper[j];
  }
  for (int i = 0; i < p.m; ++i) {
    rlo[i] = p.rowLower[i];
    rhi[i] = p.rowUpper[i];
  }
  return 1;
}

int32_t GetIntVector(SolveContext*, int32_t*) { return 0; }
int32_t GetVarTypes(SolveContext* c, int32_t* t) {
  State& s = S(c);
  for (int j = 0; j < s.problem.n; ++j) t[j] = s.problem.varTypes.empty() ? 0 : s.problem.varTypes[j];
  return 1;
}
// The groups are hidden from the engines when the integer constraints are relaxed (code 14).
bool GroupsHidden(const State& s) {
  // Only an override for code 14 hides the groups; without one, IntInfo answers 0 for that code
  // and the groups stay visible.
  auto it = s.intInfo.find(14);
  return it != s.intInfo.end() && it->second == 1;
}

int GroupMembers(const fakehost::Problem& p) {
  int count = 0;
  for (const auto& g : p.alldifferent) count += static_cast<int>(g.size());
  return count;
}

// The first array receives each group's start offset and one more entry that ends the last
// group; the second the members' indices, group after group.
int32_t Alldifferent(SolveContext* c, int32_t* starts, int32_t* members) {
  State& s = S(c);
  // Counted before the checks, so hidden groups and null arrays count as calls too.
  ++s.groupCalls;
  // Hidden groups are a success with nothing written, in line with the zero counts of codes 3 and
  // 4.
  if (GroupsHidden(s)) return 1;
  if (!starts || !members) return 0;
  int32_t offset = 0;
  size_t g = 0;
  for (; g < s.problem.alldifferent.size(); ++g) {
    starts[g] = offset;
    for (int member : s.problem.alldifferent[g]) members[offset++] = member;
  }
  // Groups {4, 0, 2} and {1, 3} give starts 0, 3, 5 and members 4, 0, 2, 1, 3, so starts needs one
  // entry more than code 3 answers and members as many as code 4 answers.
  starts[g] = offset;
  return 1;
}
int32_t Cones(SolveContext*, int32_t*, int32_t*, int32_t*) { return 1; }

int32_t InitialValues(SolveContext* c, double* x) {
  State& s = S(c);
  const auto& p = s.problem;
  for (int j = 0; j < p.n; ++j) x[j] = p.start.empty() ? 0.0 : p.start[j];
  return 1;
}

// Reads the global state directly, so a wrong context is not counted here.
int32_t Reserved25(SolveContext*, void*) { return g_state.reserved25Answer; }
int32_t Reserved53(SolveContext*, void*) { return 1; }
int32_t ThreeWords(SolveContext*, intptr_t, intptr_t, intptr_t) { return 1; }

int32_t IntInfo(SolveContext* c, int32_t code) {
  State& s = S(c);
  // An override wins over everything below, including the answers of an active local solve.
  if (auto it = s.intInfo.find(code); it != s.intInfo.end()) return it->second;
  const auto& p = s.problem;
  if (s.local.active) {
    if (code == 13) return s.local.scalingBit;
    if (code == 40) return s.local.a;
    if (code == 41) return static_cast<int32_t>(reinterpret_cast<intptr_t>(s.local.caller));
    if (code == 42) return s.local.b;
  }
  switch (code) {
    case 0: return p.n;
    // The objective counts as a row here and in code 8: three constraints with an objective answer
    // 4, while code 10 tells whether one of them is the objective.
    case 1: return p.m + (p.hasObjective ? 1 : 0);
    case 2: {
      int count = 0;
      // Every nonzero type counts; an empty varTypes gives 0, matching the zeros from GetVarTypes.
      for (int t : p.varTypes) count += t != 0;
      return count;
    }
    case 3: return GroupsHidden(s) ? 0 : static_cast<int32_t>(p.alldifferent.size());
    case 4: return GroupsHidden(s) ? 0 : GroupMembers(p);
    case 8: return p.m + (p.hasObjective ? 1 : 0);
    case 10: return p.hasObjective ? 1 : 0;
    case 11: return p.maximise ? 1 : 0;
    case 15: return 1;
    case 28: return 1;
    case 43: return 2;
    case 49: return 2147483647;
    default: return 0;
  }
}

// Real options with their defaults, by code.
constexpr double kDoubleDefaults[] = {1e-8, 0, 1e-5, 0.075, 0.5, 1e-4, 1e-6, 1e-5, 2e30, 1e-6, 0.001, 0.001};
// Indexed by option code, so the position of an entry is its meaning and a new one belongs at the
// end. Codes 0 to 10 are covered.
constexpr int kIntDefaults[] = {1000, 1000, 8000, 1000, 0, 30, 0, 20, 1, 20, 1};

int32_t DoubleOption(SolveContext* c, double* value, int32_t code) {
  State& s = S(c);
  ++s.doubleOptionCalls[code];
  // The local solve's own tolerances come before the scripted overrides, the reverse of the order
  // in IntInfo. Other codes fall through to the overrides and defaults.
  if (s.local.active && (code == 0 || code == 2)) {
    *value = code == 0 ? s.local.tolerance1 : s.local.tolerance2;
    return 1;
  }
  if (auto it = s.doubleOptions.find(code); it != s.doubleOptions.end()) {
    *value = it->second;
    return 1;
  }
  // An unknown code still writes a value but returns 0, so a caller that ignores the result does
  // not read an unset number.
  if (code < 0 || code >= static_cast<int>(std::size(kDoubleDefaults))) {
    *value = 1e-8;
    return 0;
  }
  *value = kDoubleDefaults[code];
  return 1;
}

int32_t IntLimit(SolveContext* c, int32_t code) {
  State& s = S(c);
  if (auto it = s.intLimits.find(code); it != s.intLimits.end()) return it->second;
  // An unknown code answers 0, which is also the default of codes 4 and 6, so the answer alone
  // does not tell them apart.
  if (code < 0 || code >= static_cast<int>(std::size(kIntDefaults))) return 0;
  return kIntDefaults[code];
}

int32_t Names(SolveContext*, int32_t, int32_t, char**, char**) { return 0; }
int32_t NamedInt(SolveContext* c, const char* name, int32_t fallback) {
  State& s = S(c);
  // A null name is looked up as the empty string, because a std::string must not be built from
  // null.
  auto it = s.namedInts.find(name ? name : "");
  return it == s.namedInts.end() ? fallback : it->second;
}
int32_t NamedDouble(SolveContext*, double* value, const char*, double fallback) {
  *value = fallback;
  return 1;
}
int32_t AdjustSlacks(SolveContext*, int32_t, int32_t, intptr_t, double*) { return 0; }

// A small version of the host's progress rules: iterations counted by number, the iteration
// limit answered 1 on a poll and with the pause's answer otherwise, and a scripted stop.
int32_t Progress(SolveContext* c, int32_t flags, int32_t count, double) {
  State& s = S(c);
  ++s.progressCalls;
  s.progressFlags.push_back(flags);
  auto& policy = s.progress;
  // Several reports within one iteration count once: after iteration 3, reports numbered 4, 4, 5
  // add two. This happens before the suspension check, so iterations are counted while suspended
  // as well.
  if ((flags & 0x8) && count != s.lastIteration) {
    ++s.iterationsCounted;
    s.lastIteration = count;
  }
  bool limitReached = s.limitArmed && s.iterationsCounted >= policy.iterationLimit;
  // The current call is already included, so a value of 3 stops on the third call and a negative
  // value turns the scripted stop off.
  bool scriptedStop = policy.stopAfterCalls >= 0 && s.progressCalls >= policy.stopAfterCalls;
  // A poll only looks: it neither stores a stop code nor disarms the limit, so a later ordinary
  // call still meets the same stop. While suspended, a poll falls through and gets 0.
  if ((flags & 0x40) && !s.suspended) {
    if (s.stopCode) return s.stopCode;
    return limitReached || scriptedStop ? 1 : 0;
  }
  if (flags & 0x80) s.suspended = true;
  // Tested after 0x80, so a call with both flags ends up resumed. Only stop code 1 is cleared; any
  // other code is answered again further down.
  if (flags & 0x100) {
    s.suspended = false;
    // A resume after a restart answer clears it, answering 1 once more.
    if (s.stopCode == 1) {
      s.stopCode = 0;
      return 1;
    }
  }
  // Suspension masks the stop code without dropping it; it shows again after the resume.
  if (s.suspended) return 0;
  if (s.stopCode) return s.stopCode;
  if (limitReached) {
    // Disarming makes the limit fire once. With a pause answer of 0 the call returns 0 and the run
    // goes on past the limit; any other answer becomes the stop code that later calls repeat.
    s.limitArmed = false;
    if (policy.pauseAnswer) s.stopCode = policy.pauseAnswer;
    return s.stopCode;
  }
  if (scriptedStop) {
    // Stored, so later calls repeat the stop until a resume clears it, which happens only for code
    // 1.
    s.stopCode = policy.stopAnswer;
    return s.stopCode;
  }
  return 0;
}

std::vector<double> Copy(const double* p, int count) {
  // Null and counts of zero or less give an empty vector, so engines may leave out any array of a
  // report.
  return p && count > 0 ? std::vector<double>(p, p + count) : std::vector<double>{};
}

int32_t StoreReport(SolveContext* c, int32_t code1, int32_t code2, void* record, void* second) {
  State& s = S(c);
  fakehost::Report r;
  r.code1 = code1;
  r.code2 = code2;
  // The arrays are copied because they belong to the engine, while tests read the stored report
  // after the run. A null record still stores a report with its two codes.
  if (auto* f = static_cast<EngineReportRecord*>(record)) {
    r.variables = f->variables;
    r.rows = f->rows;
    // True only when all eight pointers are set; the copies alone cannot show this, as a null
    // array and a zero-length one both come out empty.
    r.arraysGiven = f->lower && f->point && f->upper && f->variableValues && f->rowLower && f->functionValues &&
                    f->rowUpper && f->rowValues;
    r.lower = Copy(f->lower, f->variables);
    r.point = Copy(f->point, f->variables);
    r.upper = Copy(f->upper, f->variables);
    r.variableValues = Copy(f->variableValues, f->variables);
    r.rowLower = Copy(f->rowLower, f->rows);
    // One entry longer than the other row arrays, so an engine that sets this pointer must supply
    // rows + 1 values.
    r.functionValues = Copy(f->functionValues, f->rows + 1);
    r.rowUpper = Copy(f->rowUpper, f->rows);
    r.rowValues = Copy(f->rowValues, f->rows);
  }
  if (auto* g = static_cast<EngineRangingRecord*>(second)) {
    r.hasRanging = true;
    r.objectiveCoefficients = Copy(g->objectiveCoefficients, g->variables);
    r.costIncrease = Copy(g->costIncrease, g->variables);
    r.costDecrease = Copy(g->costDecrease, g->variables);
    r.downDistance = Copy(g->downDistance, g->variables);
    r.downIndicator = Copy(g->downIndicator, g->variables);
    r.upIndicator = Copy(g->upIndicator, g->variables);
    r.upDistance = Copy(g->upDistance, g->variables);
    r.rightHandSides = Copy(g->rightHandSides, g->rows);
    r.rhsIncrease = Copy(g->rhsIncrease, g->rows);
    r.rhsDecrease = Copy(g->rhsDecrease, g->rows);
  }
  s.reports.push_back(std::move(r));
  return 1;
}

int32_t StringTable(SolveContext*, intptr_t, intptr_t, intptr_t, int32_t, const char* const*) { return 1; }
void FourWords(SolveContext*, intptr_t, intptr_t, intptr_t, intptr_t) {}

int32_t EvalTwo(SolveContext* c, double* f, int32_t i, double a, int32_t j, double b) {
  State& s = S(c);
  s.cells.resize(s.problem.n, 0.0);
  // A bad index fails before any cell changes and without counting an evaluation.
  if (i < 0 || i >= s.problem.n || j < 0 || j >= s.problem.n) return 0;
  s.cells[i] = a;
  // Written second, so b wins when i equals j.
  s.cells[j] = b;
  return Evaluate(s, f);
}

int32_t EvalOne(SolveContext* c, double* f, int32_t i, double a) {
  State& s = S(c);
  s.cells.resize(s.problem.n, 0.0);
  if (i < 0 || i >= s.problem.n) return 0;
  // The change is not undone. From cells (1, 2), setting variable 0 to 5 evaluates (5, 2), and
  // then setting variable 1 to 7 evaluates (5, 7).
  s.cells[i] = a;
  return Evaluate(s, f);
}

// Exact derivatives of a nonlinear problem at x (the current cells when x is null), or false.
bool ExactJacobian(State& s, const double* x, std::vector<double>& jac) {
  const auto& p = s.problem;
  if (!p.evaluator || !p.jacobian) return false;
  // Rows lie one after another with the objective last, so entry (i, j) is at i * n + j. With two
  // constraints and three variables the objective takes entries 6 to 8. The array starts at zero,
  // so the problem's function may write only the nonzeros.
  jac.assign(static_cast<size_t>(p.m + 1) * p.n, 0.0);
  s.cells.resize(p.n, 0.0);
  return p.jacobian(x ? x : s.cells.data(), jac.data());
}

int32_t ObjectiveGradient(SolveContext* c, const double* x, double* f, double* gradient) {
  State& s = S(c);
  const auto& p = s.problem;
  std::vector<double> jac;
  // ExactJacobian needs both an evaluator and a jacobian, so this fails for a model given by dense
  // data. Nothing is counted or moved on that path.
  if (!x || !f || !gradient || !p.hasObjective || !ExactJacobian(s, x, jac)) return 0;
  ++s.gradientEvaluations;
  // Evaluate works on the cells, so they must be at x before the call; they stay there afterwards.
  s.cells.assign(x, x + p.n);
  if (!Evaluate(s, f)) return 0;
  for (int j = 0; j < p.n; ++j) gradient[j] = jac[static_cast<size_t>(p.m) * p.n + j];
  return 1;
}

int32_t LinearCoefficients(SolveContext* c, void* user, EngineCoefficientSink sink, intptr_t extra) {
  State& s = S(c);
  const auto& p = s.problem;
  // A model with quadratic terms is declined here, since linear coefficients would not describe it
  // in full; QuadraticObjective answers for it instead.
  if (!s.offerStructure || !p.q.empty() || !sink) return 0;
  if (p.evaluator) {
    // A nonlinear model's coefficients are its derivatives at the zero point.
    std::vector<double> jac, zero(p.n, 0.0);
    if (!ExactJacobian(s, zero.data(), jac)) return 0;
    // The objective, when there is one, is passed as row m after the constraints. Zeros are
    // skipped, and a sink that returns 0 ends the call with failure.
    for (int i = 0; i < p.m + (p.hasObjective ? 1 : 0); ++i)
      for (int j = 0; j < p.n; ++j)
        if (double v = jac[static_cast<size_t>(i) * p.n + j]; v != 0 && !sink(c, user, i, j, v, extra)) return 0;
    return 1;
  }
  for (int i = 0; i < p.m; ++i)
    for (int j = 0; j < p.n; ++j)
      if (p.a[i][j] != 0 && !sink(c, user, i, j, p.a[i][j], extra)) return 0;
  if (p.hasObjective)
    for (int j = 0; j < p.n; ++j)
      if (p.c[j] != 0 && !sink(c, user, p.m, j, p.c[j], extra)) return 0;
  return 1;
}

int32_t QuadraticObjective(SolveContext* c, void* user, EngineCoefficientSink sink, intptr_t extra) {
  State& s = S(c);
  const auto& p = s.problem;
  if (!s.offerQuadratic || p.evaluator || p.q.empty() || !sink) return 0;
  // Row -1 marks the linear terms of the objective, which keeps them apart from the pairs of
  // variables that follow.
  for (int j = 0; j < p.n; ++j)
    if (p.c[j] != 0 && !sink(c, user, -1, j, p.c[j], extra)) return 0;
  // The half matches EvaluateModel, which adds 0.5 * x * q * x. With q[0][0] = 4 the sink gets 2,
  // and at x = 3 both forms give 18. Entries (i, j) and (j, i) are passed separately, so the
  // receiver has to add them up.
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j)
      if (p.q[i][j] != 0 && !sink(c, user, i, j, 0.5 * p.q[i][j], extra)) return 0;
  return 1;
}

// The entry callback of ordinal 46: (context, user data, row, variable, value, other value),
// 0 when the engine's own value for the entry differs.
using JacobianEntryFn = int (*)(SolveContext*, void*, int32_t, int32_t, double, double*);

// As the interpreter's Jacobian: flags 0x100 add the objective, 0x200 give the objective only,
// 0x400 negate the objective's entries of a maximised model; every entry of a row is passed;
// more than 10 refusals in one row fail the call.
int32_t Jacobian(SolveContext* c, void* user, void* callback, intptr_t word, const double* x, int32_t flags) {
  State& s = S(c);
  const auto& p = s.problem;
  std::vector<double> jac;
  if (!callback || !ExactJacobian(s, x, jac)) return 0;
  ++s.jacobianEvaluations;
  s.jacobianFlags.push_back(flags);
  auto entry = reinterpret_cast<JacobianEntryFn>(callback);
  // With m = 2, no flag visits rows 0 and 1, 0x100 visits 0 to 2, and 0x200 visits row 2 alone. If
  // 0x200 is set and there is no objective, last is below first, so the loop is empty and the call
  // succeeds.
  const int first = (flags & 0x200) ? p.m : 0;
  const int last = (flags & 0x300) && p.hasObjective ? p.m : p.m - 1;
  for (int i = first; i <= last; ++i) {
    // Only the objective row changes sign, and only for a maximised model; constraint entries keep
    // theirs.
    const double sign = i == p.m && (flags & 0x400) && p.maximise ? -1.0 : 1.0;
    int refusals = 0;
    for (int j = 0; j < p.n; ++j) {
      double local = 0;
      // A nonzero word is taken as the address of a double that every entry shares; otherwise each
      // entry gets its own local that starts at 0.
      double* other = word ? reinterpret_cast<double*>(word) : &local;
      if (!entry(c, user, i, j, sign * jac[static_cast<size_t>(i) * p.n + j], other)) {
        ++s.jacobianRefusals;
        // Counted per row: ten refusals in each of several rows still succeed, while the eleventh
        // in one row fails. The total in jacobianRefusals runs across rows and calls.
        if (++refusals > 10) return 0;
      }
    }
  }
  return 1;
}
int32_t Dependents(SolveContext*, void*, void*, void*, intptr_t) { return 0; }
int32_t Hessian(SolveContext*, void*, void*, intptr_t, const double*, int32_t, intptr_t) { return 0; }
void* Alloc(SolveContext* c, size_t bytes) {
  // Counted before the size is looked at, so a request for zero bytes counts too, although it
  // answers null. Other blocks come back zeroed.
  ++S(c).allocations;
  return bytes ? std::calloc(1, bytes) : nullptr;
}
void Free(SolveContext* c, void* p) {
  // Freeing null is allowed and not counted.
  if (p) ++S(c).frees;
  std::free(p);
}

// The host side of a local solve: one run record per problem, set up once with flags 0x41 and
// solved once per call from the caller's point and bounds. The array that solve leaves in the
// warm-start word is freed here, not only cleared.
int32_t LocalSolve(SolveContext* c, void* caller, int32_t a, int32_t b, int32_t features, double tol1, double tol2,
                   double* objective, double* x, double* lower, double* upper) {
  State& s = S(c);
  const fakehost::LocalEngine& engine = s.localEngine;
  // Refused before any state changes, so such a call is not counted in local.calls.
  if (!engine.setup || !engine.solve || !engine.finish || !objective || !x) return 13;
  fakehost::LocalSolveState& local = s.local;
  ++local.calls;
  // From here IntInfo, DoubleOption and FeatureFlags answer for the local solve. It must be set
  // before setup, which may already call back, and cleared on each way out, or the outer engine
  // would get these answers.
  local.active = true;
  local.tolerance1 = tol1;
  local.tolerance2 = tol2;
  // Bits 0x1000 and 0x2000 are taken out of the features and kept as separate fields: 0x3005 gives
  // features 5 and both fields 1. The first field is what IntInfo answers for code 13.
  local.features = features & ~0x3000;
  local.scalingBit = (features & 0x1000) ? 1 : 0;
  local.bit2000 = (features & 0x2000) ? 1 : 0;
  local.a = a;
  local.b = b;
  local.caller = caller;
  // A later call of the same problem finds the run and skips setup.
  if (!local.run) {
    auto run = std::make_shared<EngineRunRecord>();
    run->context = c;
    run->variables = s.problem.n;
    run->flags = 0x41;
    ++local.setups;
    // A failed setup is finished at once and not kept, so the next call sets up anew.
    if (!engine.setup(run.get())) {
      engine.finish(run.get());
      local.active = false;
      return run->status;
    }
    local.run = std::move(run);
  }
  EngineRunRecord& run = *local.run;
  const int n = run.variables;
  // The start point begins at index 1 with entry 0 left at zero: x = (3, 4) becomes (0, 3, 4).
  std::vector<double> start(static_cast<size_t>(n) + 1, 0.0);
  std::copy(x, x + n, start.begin() + 1);
  run.snapshot = start.data();
  // A null bound array leaves the record's values as they stand, including bounds copied in by an
  // earlier call.
  if (lower && run.lower) std::copy(lower, lower + n, run.lower);
  if (upper && run.upper) std::copy(upper, upper + n, run.upper);
  engine.solve(&run);
  *objective = run.objective;
  if (run.point) std::copy(run.point, run.point + n, x);
  // The start vector dies with this call, so the kept record must not go on pointing at it. Any
  // other pointer is an array the engine put there, and it is released through Free, so it shows
  // in the count of frees.
  if (run.snapshot == start.data()) run.snapshot = nullptr;
  if (run.snapshot) {
    Free(c, run.snapshot);
    run.snapshot = nullptr;
    ++local.warmStartsFreed;
  }
  local.active = false;
  // The status is the answer; what solve itself returned is not looked at.
  return run.status;
}
int32_t StoreSolutions(SolveContext* c, int32_t count, const double* objectives, const double* points) {
  State& s = S(c);
  fakehost::StoredSolutions stored;
  stored.count = count;
  // A count of zero or less asks for the number of values per solution. It is still recorded, with
  // empty vectors, and answers n instead of 0.
  if (count > 0) {
    stored.objectives = Copy(objectives, count);
    stored.points = Copy(points, count * s.problem.n);
  }
  s.storedSolutions.push_back(std::move(stored));
  return count <= 0 ? s.problem.n : 0;
}

// Engines find these functions by number, so an ordinal must stay with its function and signature.
// ThreeWords and FourWords each stand under several ordinals. The last entry is looked up by name,
// by the test side.
const WIN32_EXPORT kExports[] = {
    {11, nullptr, WIN32_PROC(SetupProblem)},      {12, nullptr, WIN32_PROC(EndProblem)},
    {13, nullptr, WIN32_PROC(FiveWords)},         {14, nullptr, WIN32_PROC(EngineIndex)},
    {15, nullptr, WIN32_PROC(FeatureFlags)},      {16, nullptr, WIN32_PROC(EngineInfo)},
    {17, nullptr, WIN32_PROC(EvalFunctions)},     {18, nullptr, WIN32_PROC(EvalStep)},
    {19, nullptr, WIN32_PROC(GetBounds)},         {20, nullptr, WIN32_PROC(GetIntVector)},
    {21, nullptr, WIN32_PROC(GetVarTypes)},       {22, nullptr, WIN32_PROC(Alldifferent)},
    {23, nullptr, WIN32_PROC(Cones)},             {24, nullptr, WIN32_PROC(InitialValues)},
    {25, nullptr, WIN32_PROC(Reserved25)},        {26, nullptr, WIN32_PROC(ThreeWords)},
    {27, nullptr, WIN32_PROC(ThreeWords)},        {28, nullptr, WIN32_PROC(IntInfo)},
    {29, nullptr, WIN32_PROC(DoubleOption)},      {30, nullptr, WIN32_PROC(IntLimit)},
    {31, nullptr, WIN32_PROC(Names)},             {32, nullptr, WIN32_PROC(NamedInt)},
    {33, nullptr, WIN32_PROC(NamedDouble)},       {34, nullptr, WIN32_PROC(AdjustSlacks)},
    {35, nullptr, WIN32_PROC(Progress)},          {36, nullptr, WIN32_PROC(StoreReport)},
    {37, nullptr, WIN32_PROC(StringTable)},       {38, nullptr, WIN32_PROC(FourWords)},
    {39, nullptr, WIN32_PROC(FourWords)},         {40, nullptr, WIN32_PROC(FourWords)},
    {41, nullptr, WIN32_PROC(EvalTwo)},           {42, nullptr, WIN32_PROC(EvalOne)},
    {43, nullptr, WIN32_PROC(ObjectiveGradient)}, {44, nullptr, WIN32_PROC(LinearCoefficients)},
    {45, nullptr, WIN32_PROC(QuadraticObjective)}, {46, nullptr, WIN32_PROC(Jacobian)},
    {47, nullptr, WIN32_PROC(Dependents)},        {48, nullptr, WIN32_PROC(Hessian)},
    {49, nullptr, WIN32_PROC(LocalSolve)},        {50, nullptr, WIN32_PROC(Alloc)},
    {51, nullptr, WIN32_PROC(Free)},              {52, nullptr, WIN32_PROC(StoreSolutions)},
    {53, nullptr, WIN32_PROC(Reserved53)},
    {0, "FakeEngineHostState", WIN32_PROC(FakeEngineHostState)},
};

}  // namespace

// The test side casts this address to the solve context, which is why S can recognise a right
// context by comparing pointers.
extern "C" __attribute__((visibility("default"))) fakehost::State* FakeEngineHostState() { return &g_state; }

WIN32_DECLARE_MODULE_NO_RESOURCES(nullptr, kExports)
