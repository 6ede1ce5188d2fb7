// The simplex engine's entry points: Load fills the information record and the slot, Setup
// builds the engine object from the callbacks, Solve runs one subproblem, Finish hands the
// final point and the reports to the host, Free releases the information record.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

#include "engineapi/builtin_engine.h"
#include "engines/simplex/simplex_certify.h"
#include "engines/simplex/simplex_cuts.h"
#include "engines/simplex/simplex_dual.h"
#include "engines/simplex/simplex_engine.h"
#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_heuristic.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_model_check.h"
#include "engines/simplex/simplex_presolve.h"
#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_quadratic.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_sensitivity.h"
#include "engines/simplex/simplex_setup.h"
#include "engines/simplex/simplex_snapshot.h"
#include "engines/simplex/simplex_status.h"

using namespace simplex;

namespace {

constexpr int kMaxVariables = 200, kMaxConstraints = 8192, kThirdLimit = 400, kMaxIntegers = 200;
constexpr int32_t kFeatureWord = 0x4014, kCapabilityWord = 0x2000022;

SimplexEngine* EngineOf(EngineRunRecord* run) { return static_cast<SimplexEngine*>(run->work); }

int SetupSteps(EngineRunRecord* run, SimplexEngine& e) {
  if (!(run->flags & kRunSlackMode)) {
    if (kMaxVariables < e.host.getIntInfo(e.context, 0) || kMaxConstraints + 1 < e.host.getIntInfo(e.context, 1) ||
        kMaxIntegers < e.host.getIntInfo(e.context, 2))
      return kTooLarge;
  }
  if (int s = SimplexReadProblem(e)) return s;
  SimplexSetupSnapshots(e, *run);
  SimplexAllocTableau(e);
  SimplexInitRowKinds(e);
  const bool linearClass = e.problemClass == kClassLinear || e.problemClass == kClassQuadratic;
  // A model already found not linear answers so, not with the error value its coefficients met.
  if (int s = SimplexBuildTableau(e)) return s == kEvaluationFailed && !linearClass ? kNotLinear : s;
  if (e.maximise)
    for (double& v : e.tableau[0]) v = -v;
  if (e.host.getIntInfo(e.context, 2) != 0 && e.host.getIntInfo(e.context, 14) == 0) {
    // Integer types: the run record's when the host's branch and bound put them there.
    std::vector<int32_t> types(e.n, 0);
    bool known = run->varTypes != nullptr;
    if (known) std::copy(run->varTypes, run->varTypes + e.n, types.begin());
    else if (e.host.getVarTypes) known = e.host.getVarTypes(e.context, types.data()) != 0;
    if (known && std::any_of(types.begin(), types.end(), [](int32_t t) { return t != 0; })) {
      e.integerType.assign(e.n + 1, 0);
      for (int j = 1; j <= e.n; ++j) e.integerType[j] = types[j - 1];
    }
    if (known && e.slackMode == 0)
      for (int j = 1; j <= e.n; ++j)
        if (types[j - 1] != 0) {
          if (std::fabs(e.lower[j]) < kInf) e.lower[j] = std::ceil(e.lower[j]);
          if (std::fabs(e.upper[j]) < kInf) e.upper[j] = std::floor(e.upper[j]);
        }
  }
  if (!SimplexSetupScaling(e, e.host.getIntInfo(e.context, 13))) return kTooLarge;
  SimplexScaleTableau(e, e.tableau);
  SimplexScaleX(e, e.startPoint);
  SimplexScaleRows(e, e.rowLower);
  SimplexScaleRows(e, e.rowUpper);
  SimplexScaleRows(e, e.rightHandSide);
  for (int i = 1; i <= e.m0; ++i)
    if (std::fabs(e.rowRange[i]) < kInf) ScaleByPowerOfTwo(e.rowRange[i], -(e.rowExponents.empty() ? 0 : e.rowExponents[i]));
  SimplexScaleGradient(e, e.objectiveCoefficients);
  // The set-up state is kept for every run: each solve starts from it, and the final check and
  // the recomputation of basic values read the model's coefficients from it.
  e.savedTableau = e.tableau;
  e.savedKinds = e.kinds;
  SimplexIndexModelTerms(e);
  if (!linearClass) return kNotLinear;
  if (e.problemClass == kClassQuadratic) {
    SimplexLoadQuadratic(e);
    // The structure callback passes no constant: take it from the values at x = 0.
    if (!e.quadratic.empty())
      e.quadratic[0][0] = SimplexUnscaleObjective(e, e.maximise ? -e.tableau[0][0] : e.tableau[0][0]);
  }
  SimplexPresolveSetup(e, *run);
  run->variables = e.n;
  run->upper = e.upper.data() + 1;
  run->lower = e.lower.data() + 1;
  run->point = e.point.data() + 1;
  e.point = e.startPoint;
  SimplexUnscaleX(e, e.point);
  return kSolved;
}

bool BoundsCross(const SimplexEngine& e) {
  for (int j = 1; j <= e.n; ++j)
    if (e.lower[j] > e.upper[j] || std::isnan(e.lower[j]) || std::isnan(e.upper[j])) return true;
  for (int i = 1; i <= e.m0; ++i)
    if (e.rowLower[i] > e.rowUpper[i]) return true;
  return false;
}

// The set-up tableau and row kinds with the cover cuts, which every cold solve starts from.
void RestoreSetupState(SimplexEngine& e) {
  e.tableauSnapshot = 0;
  e.tableau = e.savedTableau;
  e.kinds = e.savedKinds;
  e.m = e.m0 + e.coverCuts;
}

// Runs the linear method on the node's bounds: the dual simplex from the parent's snapshot
// when there is one, else (or when the dual method gives up) the primal simplex on the set-up
// tableau. A give-up is one node's stall on a degenerate vertex, not a verdict on the run: the
// other nodes keep re-optimising from their parents' snapshots (MIPLIB noswot gives up at its
// twelfth solve; solving every later node cold, without the root's cuts, made each node about
// 1.6 times as slow).
int SolveLinear(SimplexEngine& e, const void* lent) {
  int status = kTooLarge;
  if (SimplexRestoreSnapshot(e, lent)) {
    status = SimplexDualReoptimize(e);
    if (status != kTooLarge) return status;
  }
  RestoreSetupState(e);
  return SimplexPrimal(e);
}

// True when the verdict holds on the model: an optimum's rows and bounds, an unbounded verdict's
// ray, an infeasible one's certificate. Cut rows are no model rows: with them in the tableau the
// duals and certificates take them in, and only an optimum's point and objective value are checked
// on the model. That check catches a tableau grown inexact over a long chain of nodes, each
// re-optimised from its parent's: MIPLIB noswot's search reached "optimal" integral points that
// broke a row by whole units, at objectives better than the optimum -41.
bool Proved(SimplexEngine& e, int status) {
  bool proved = true;
  if (e.m == e.m0) {
    switch (status) {
      case kSolved: proved = SimplexOptimumHolds(e); break;
      case kUnbounded: proved = SimplexRayHolds(e); break;
      case kInfeasible: proved = SimplexFarkasHolds(e); break;
      default: break;
    }
  } else if (status == kSolved) {
    proved = SimplexPointHolds(e) && SimplexObjectiveHolds(e);
  }
  e.basisFactor.valid = false;  // the next solve changes the basis
  return proved;
}

// The linear method with its verdict proved: one that does not hold is sought again by the primal
// method from the set-up tableau, with the tolerances a hundred and then ten thousand times tighter,
// each reduced cost judged against its own variable's scale, and the basic values recomputed from
// the model's rows. When no attempt proves its verdict the last (tightest) one stands.
int SolveLinearProved(SimplexEngine& e, const void* lent) {
  e.basisFactor.valid = false;
  int status = SolveLinear(e, lent);
  // Basic values are refined from the model rows while no Gomory row is in the tableau.
  if (status == kSolved && e.m == e.m0 + e.coverCuts) SimplexRecomputeBasicValues(e);
  if (Proved(e, status)) return status;
  SimplexSetPriceScales(e);
  for (double factor : {1e-2, 1e-4}) {
    e.toleranceFactor = factor;
    RestoreSetupState(e);
    status = SimplexPrimal(e);
    if (status == kSolved) SimplexRecomputeBasicValues(e);
    if (Proved(e, status)) break;
  }
  e.toleranceFactor = 1;
  e.priceScale.clear();
  SimplexReadTolerances(e);
  return status;
}

// The root's cuts: cover cuts first, then (with node snapshots, which carry them) Gomory cuts.
int RootCuts(SimplexEngine& e) {
  int status = kSolved;
  if (e.coverLimit > 0) status = SimplexCoverCuts(e);
  if (status == kSolved && e.snapshotsOn && e.gomoryLimit > 0) SimplexGomoryCuts(e, SimplexRowIntegrality(e));
  // Cut rows are not model rows: the final check against fresh function values is skipped.
  if (e.coverCuts + e.gomoryCuts > 0) e.verified = 1;
  return status;
}

// `lent` is the parent's snapshot that the host lent through the run record.
int SolveSteps(EngineRunRecord* run, SimplexEngine& e, const void* lent) {
  const bool firstCall = e.solveCalls++ == 0;
  SimplexSettleSnapshot(e);  // before anything changes the tableau
  if (run->status == kHeuristicPoint) {
    e.point = e.savedPoint;
    SimplexUnscaleX(e, e.point);
    run->objective = SimplexUnscaleObjective(e, e.savedObjective);
    // The relaxation's snapshot, kept back while the heuristic's point was reported.
    SimplexPublishSnapshot(*run, std::move(e.pendingSnapshot));
    return kSolved;
  }
  if (BoundsCross(e)) {
    SimplexPublishSnapshot(*run, nullptr);
    return kInfeasible;
  }
  SimplexScaleX(e, e.point);
  SimplexScaleX(e, e.lower);
  SimplexScaleX(e, e.upper);
  const bool linear = e.problemClass == kClassLinear;
  // A node lent its parent's snapshot starts from that tableau, which the linear method copies in
  // itself: the set-up tableau is copied only where it is the start.
  const bool fromSnapshot = linear && lent && e.snapshotsOn;
  if (fromSnapshot)
    e.m = e.m0 + e.coverCuts;
  else
    RestoreSetupState(e);
  const bool integers = (run->flags & kRunBranchAndBound) && !e.integerType.empty();
  int status = kSolved;
  double objective = 0;
  if (!SimplexPresolve(e)) {
    if (fromSnapshot) RestoreSetupState(e);
    status = kInfeasible;
  } else if (linear) {
    status = SolveLinearProved(e, lent);
    if (status == kUnbounded) status = SimplexCheckModelAlongRay(e) == kSolved ? kUnbounded : kNotLinear;
    // The root's cuts come before the rounding heuristic and whatever it finds: the bound they
    // tighten prunes more nodes than the heuristic's early point saves (MIPLIB gt2 and lseu need
    // about half the nodes this way).
    if (status == kSolved && integers && firstCall && !e.cutsDone && (e.coverLimit > 0 || e.gomoryLimit > 0))
      status = RootCuts(e);
    objective = e.tableau[0][0];
  } else {
    status = SimplexSolveQuadratic(e, objective);
    if (e.maximise) objective = -objective;
  }
  e.cutsDone = 1;  // cuts belong to the root only
  if (status == kSolved && linear) {
    if (run->reducedCosts) SimplexReducedCosts(e, run->reducedCosts);
    if (run->duals) SimplexDualValues(e, run->duals);
  }
  SnapshotPtr snapshot;
  if (linear && !SimplexTakeSnapshot(e, status, snapshot)) status = kOutOfMemory;
  if (status == kSolved && linear && integers && !e.heuristicDone) {
    e.heuristicDone = 1;
    e.savedPoint = e.point;
    e.savedObjective = objective;
    double found = 0;
    if (SimplexRoundingHeuristic(e, found)) {
      objective = SimplexScaleObjective(e, e.maximise ? -found : found);
      e.pendingSnapshot = std::move(snapshot);
      status = kHeuristicPoint;
    }
  }
  SimplexPublishSnapshot(*run, std::move(snapshot));
  if (status == kSolved) status = SimplexVerify(e, status);
  SimplexUnscaleX(e, e.point);
  SimplexUnscaleX(e, e.lower);
  SimplexUnscaleX(e, e.upper);
  run->objective = SimplexUnscaleObjective(e, objective);
  return status;
}

// Runs one entry's steps; a failed allocation is status 11, anything else escaping is 8.
template <typename Step>
int Guarded(Step step) {
  return GuardedEngineStep(step, kOutOfMemory, kTooLarge);
}

}  // namespace

int SimplexLoad(void* record) {
  return LoadBuiltinEngine(record, {"Halvet", kMaxVariables, kMaxConstraints, kThirdLimit, kMaxIntegers, kFeatureWord,
                                    kCapabilityWord, SimplexParameterTable()});
}

int BuiltinEngineFree(void* record) { return FreeBuiltinEngine(record); }

int SimplexSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  run->work = nullptr;
  int status = Guarded([&] {
    auto engine = std::make_unique<SimplexEngine>();
    engine->context = run->context;
    engine->runFlags = run->flags;
    run->work = engine.get();
    SimplexEngine& e = *engine.release();
    if (!BindEngineCallbacks(e.host)) return static_cast<int>(kTooLarge);
    return SetupSteps(run, e);
  });
  run->status = status;
  return status == kSolved ? 1 : 0;
}

int SimplexSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  SimplexEngine* e = EngineOf(run);
  // The words carry the parent's snapshot, which the host owns and only lends: taken and cleared
  // here, so that whatever the words hold after the solve is a new snapshot, the host's from then
  // on. A freed parent's address may come back for the new one, so no caller can tell the two
  // apart by comparing pointers.
  const void* lent = run->snapshot;
  run->snapshot = nullptr;
  run->releaseSnapshot = nullptr;
  int status = e ? Guarded([&] { return SolveSteps(run, *e, lent); }) : static_cast<int>(kTooLarge);
  run->status = status;
  return status == kSolved || status == kUnbounded || status == kInfeasible || status == kHeuristicPoint ? 1 : 0;
}

int SimplexFinish(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 1;
  std::unique_ptr<SimplexEngine> owner(EngineOf(run));
  run->work = nullptr;
  if (!owner) return 1;
  SimplexEngine& e = *owner;
  int status = run->status;
  try {
    if (e.host.progress && !e.functionValues.empty() && !e.point.empty() && e.host.evalFunctions) {
      e.host.progress(e.context, kProgressSuspend, 0, 0);
      Vector f(e.m0 + 2, 0.0);
      if (e.host.evalFunctions(e.context, e.point.data() + 1, f.data() + 1))
        e.functionValues = f;
      e.host.progress(e.context, kProgressResume, 0, 0);
    }
    // With cut rows in the tableau the ranging of model rows is not available.
    if (status == kSolved && (run->flags & kRunWantsReports) && e.m == e.m0) {
      if (e.problemClass == kClassLinear) SimplexSensitivityReport(e);
      else if (e.problemClass == kClassQuadratic) run->status = SimplexQuadraticReport(e);
    } else if (status != kTooLarge) {
      SimplexStatusReport(e, status);
    }
  } catch (...) {
    // The report is lost; the engine object is freed all the same.
  }
  SimplexPresolveFree(e, *run);
  run->upper = run->lower = run->point = nullptr;
  return 1;
}
