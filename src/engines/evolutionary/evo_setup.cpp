// Set-up of the evolutionary engine: everything the search needs is read once through the
// callbacks and checked here, so that the search itself meets only consistent data.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evo_structure.h"

namespace evo {

namespace {

// Reads the problem through the host's callbacks in a fixed order, since each stage relies on the
// one before: sizes first, then the arrays sized by them, then bounds and start, then types, and
// last the groups that override types and bounds. The helpers return 0 to go on or a status that
// EvSetupProblem passes straight back, while EvSetupProblem itself reports success as kConverged.
// On success the run record points into the state's own vectors.
enum IntInfoCode : int32_t {
  kInfoVariables = 0,
  kInfoRows = 1,
  kInfoIntegers = 2,
  kInfoGroups = 3,
  kInfoGroupMembers = 4,
  kInfoHasObjective = 10,
  kInfoMaximise = 11,
  kInfoShowIterations = 12,
  kInfoScaling = 13,
  kInfoReports = 15,
};
enum IntLimitCode : int32_t { kLimitSubproblems = 2, kLimitPopulation = 4, kLimitNoImprovement = 5, kLimitSeed = 6 };
enum DoubleCode : int32_t { kPrecision = 0, kTolerance = 1, kConvergence = 2, kMutation = 3, kExtinction = 4 };

// The row limit is compared with the host's raw row count, which includes the objective: 101 rows
// are 100 constraints and an objective.
constexpr int kMaxVariables = 200, kMaxRows = 101, kMaxIntegers = 200;
// These bits are tested in the host's feature flags, whereas kRunSkipsSizeCheck is tested in the
// run record's flags.
constexpr int32_t kRequireBounds = 0x400, kLocalPatternBit = 0x100, kLocalGradientBit = 0x200;
constexpr int32_t kRunSkipsSizeCheck = 0x04;

// The fallback also applies when the callback reports failure, even if it wrote to v.
double Double(EvState& s, int32_t code, double fallback) {
  double v = fallback;
  if (!s.host.getDoubleOption || !s.host.getDoubleOption(s.context, &v, code)) return fallback;
  return v;
}

int ReadOptions(EvState& s) {
  // Calls getIntInfo without a test; EvSetupProblem has checked the pointer before coming here.
  auto info = [&](int32_t code) { return s.host.getIntInfo(s.context, code); };
  // The fallback covers only a missing callback; whatever an existing one returns is taken as it
  // is.
  auto limit = [&](int32_t code, int fallback) {
    return s.host.getIntLimit ? s.host.getIntLimit(s.context, code) : fallback;
  };
  s.n = info(kInfoVariables);
  const bool hasObjective = info(kInfoHasObjective) != 0;
  s.noObjective = !hasObjective;
  // The host counts the objective as a row and m does not: 6 rows with an objective give m = 5.
  s.m = info(kInfoRows) - (hasObjective ? 1 : 0);
  s.groupCount = info(kInfoGroups);
  s.groupMemberTotal = info(kInfoGroupMembers);
  s.maximise = info(kInfoMaximise) != 0;
  s.showIterations = info(kInfoShowIterations) != 0;
  s.scalingRequested = info(kInfoScaling) != 0;
  s.reportsWanted = info(kInfoReports) != 0;
  s.populationOption = limit(kLimitPopulation, 0);
  s.seed = limit(kLimitSeed, 0);
  s.nod = limit(kLimitSubproblems, 8000);
  s.mni = limit(kLimitNoImprovement, 30);
  s.features = s.host.getFeatureFlags ? s.host.getFeatureFlags(s.context, 0) : 0;
  s.cvg = Double(s, kConvergence, 1e-5);
  s.pre = Double(s, kPrecision, 1e-8);
  // Written as a negated comparison so that NaN is replaced as well as zero and negative values.
  if (!(s.pre > 0)) s.pre = 1e-8;
  s.tol = Double(s, kTolerance, 0);
  s.mrt = Double(s, kMutation, 0.075);
  s.xtc = Double(s, kExtinction, 0.5);
  // Must come before Allocate, where a negative count cast to size_t would become a huge length.
  if (s.n <= 0 || s.m < 0 || s.groupCount < 0 || s.groupMemberTotal < 0) return kTooLarge;
  return 0;
}

void Allocate(EvState& s) {
  // The row arrays are longer than m because entry m is also used, for instance by EvApplyScaling.
  const size_t n = static_cast<size_t>(s.n), rows = static_cast<size_t>(s.m) + 2;
  for (auto* v : {&s.start, &s.work, &s.lower, &s.upper, &s.savedLower, &s.savedUpper, &s.best}) v->assign(n, 0.0);
  s.varScale.assign(n, 1.0);
  s.rowScale.assign(rows, 1.0);
  for (auto* v : {&s.rows, &s.baseRows, &s.trialRows, &s.spareRows}) v->assign(rows, 0.0);
  // Starting from infinite limits, a row whose bounds the host does not write is unbounded.
  s.rowLower.assign(rows, -kInf);
  s.rowUpper.assign(rows, kInf);
  s.types.assign(n, kTypeContinuous);
  s.varClass.assign(n, 3);
}

// With neither bit set the search is randomized. Both bits give kLocalAuto, a placeholder that
// EvSetupProblem resolves once the model class is known.
int LocalModeFromFeatures(int32_t features) {
  const bool pattern = features & kLocalPatternBit, gradient = features & kLocalGradientBit;
  if (pattern && gradient) return kLocalAuto;
  if (gradient) return kLocalGradient;
  if (pattern) return kLocalPattern;
  return kLocalRandomized;
}

// Integer and binary bounds are made whole; a binary variable lives in 0..1.
int ReadTypes(EngineRunRecord& run, EvState& s) {
  // Types in the run record win over the callback; if the callback fails, whatever it wrote is
  // discarded.
  std::vector<int32_t> types(s.n, 0);
  if (run.varTypes)
    std::copy(run.varTypes, run.varTypes + s.n, types.begin());
  else if (s.host.getVarTypes && !s.host.getVarTypes(s.context, types.data()))
    types.assign(s.n, 0);
  for (int j = 0; j < s.n; ++j) {
    // An unknown type code is treated as continuous.
    const int t = types[j] == kTypeInteger || types[j] == kTypeBinary ? types[j] : kTypeContinuous;
    s.types[j] = t;
    // Bounds of 2..5 become 2..1 here and are refused, as a binary variable cannot meet them.
    if (t == kTypeBinary) {
      s.lower[j] = std::max(s.lower[j], 0.0);
      s.upper[j] = std::min(s.upper[j], 1.0);
      if (s.lower[j] > s.upper[j]) return kBadBoundsOrGroups;
    }
    if (t != kTypeContinuous) {
      // The tolerance keeps a nearly whole bound from losing a value: with pre 1e-8, a lower bound
      // of 2.000000001 becomes 2, not 3. Bounds of 1.2..1.8 become 2..1 and are reported as empty.
      if (s.lower[j] > -kInf) s.lower[j] = std::ceil(s.lower[j] - s.pre);
      if (s.upper[j] < kInf) s.upper[j] = std::floor(s.upper[j] + s.pre);
      if (s.lower[j] > s.upper[j]) return kEmptyBounds;
    }
  }
  return 0;
}

// Groups: start offsets ascending from 0 to the member total, members distinct and in range,
// each member's bounds admitting 1..k.
int ReadGroups(EvState& s) {
  s.groupStart.assign(s.groupCount + 1, 0);
  s.groupMembers.assign(s.groupMemberTotal, 0);
  s.largestGroup = 0;
  if (s.groupCount == 0) return 0;
  // The end entry is the member total (ordinal 28 code 4): a host that leaves it unwritten is
  // read the same, one that writes another value is refused below.
  s.groupStart[s.groupCount] = s.groupMemberTotal;
  if (!s.host.getAlldifferentGroups ||
      !s.host.getAlldifferentGroups(s.context, s.groupStart.data(), s.groupMembers.data()))
    return kBadBoundsOrGroups;
  if (s.groupStart[0] != 0 || s.groupStart[s.groupCount] != s.groupMemberTotal) return kBadBoundsOrGroups;
  // Shared by all groups, so a variable listed twice is refused whether within one group or across
  // two.
  std::vector<char> seen(s.n, 0);
  for (int g = 0; g < s.groupCount; ++g) {
    const int first = s.groupStart[g], end = s.groupStart[g + 1], k = end - first;
    if (k <= 0) return kBadBoundsOrGroups;
    s.largestGroup = std::max(s.largestGroup, k);
    for (int p = first; p < end; ++p) {
      const int j = s.groupMembers[p];
      if (j < 0 || j >= s.n || seen[j]) return kBadBoundsOrGroups;
      seen[j] = 1;
      // A group of 3 needs bounds that admit 1 to 3; wider ones such as 0..10 are accepted and
      // then narrowed to exactly 1..3.
      if (s.lower[j] > 1 + s.pre || s.upper[j] < k - s.pre) return kBadBoundsOrGroups;
      s.lower[j] = 1;
      s.upper[j] = k;
      // The type now carries the group number, replacing whatever ReadTypes stored.
      s.types[j] = kTypeGroupBase + g;
    }
  }
  return 0;
}

}  // namespace

bool EvBoundsCross(const EvState& s) {
  // The negated comparison makes a NaN bound count as crossing.
  for (int j = 0; j < s.n; ++j)
    if (!(s.lower[j] <= s.upper[j])) return true;
  for (int i = 0; i < s.m; ++i)
    if (!(s.rowLower[i] <= s.rowUpper[i])) return true;
  return false;
}

int EvSetupProblem(EngineRunRecord& run, EvState& s) {
  if (!s.host.getIntInfo) return kTooLarge;
  if (int status = ReadOptions(s)) return status;
  Allocate(s);
  if (!s.host.getBounds(s.context, s.lower.data(), s.upper.data(), s.rowLower.data(), s.rowUpper.data()))
    return kBadBoundsOrGroups;
  if (!s.host.getInitialValues || !s.host.getInitialValues(s.context, s.start.data())) return kTooLarge;
  if (!(run.flags & kRunSkipsSizeCheck)) {
    if (s.n > kMaxVariables || s.host.getIntInfo(s.context, kInfoRows) > kMaxRows ||
        s.host.getIntInfo(s.context, kInfoIntegers) > kMaxIntegers)
      return kTooLarge;
  }
  s.localMode = LocalModeFromFeatures(s.features);
  // NaN makes every comparison false, so it is replaced by an infinite bound before the checks
  // below. A start value that is not finite becomes 0.
  for (int j = 0; j < s.n; ++j) {
    if (std::isnan(s.lower[j])) s.lower[j] = -kInf;
    if (std::isnan(s.upper[j])) s.upper[j] = kInf;
    if (!std::isfinite(s.start[j])) s.start[j] = 0;
  }
  if (s.features & kRequireBounds)
    for (int j = 0; j < s.n; ++j)
      if (s.lower[j] <= -kInf || s.upper[j] >= kInf) return kBoundsRequired;
  for (int i = 0; i < s.m; ++i)
    if (s.rowLower[i] > s.rowUpper[i]) return kInfeasible;
  for (int j = 0; j < s.n; ++j)
    if (s.lower[j] > s.upper[j]) return kEmptyBounds;
  // Types go before groups, because ReadTypes writes every entry of s.types and would erase the
  // group markings.
  if (int status = ReadTypes(run, s)) return status;
  if (int status = ReadGroups(s)) return status;
  // Saved only now, so the copies hold the rounded and narrowed bounds.
  s.savedLower = s.lower;
  s.savedUpper = s.upper;
  s.best = s.start;
  // Only best is moved inside the bounds; start keeps the host's values. The earlier checks ensure
  // lower <= upper, which clamp requires.
  for (int j = 0; j < s.n; ++j) s.best[j] = std::clamp(s.start[j], s.lower[j], s.upper[j]);
  run.variables = s.n;
  // The record borrows these pointers, so s must outlive their use and the vectors must not be
  // reallocated meanwhile.
  run.point = s.best.data();
  run.lower = s.savedLower.data();
  run.upper = s.savedUpper.data();
  if (int status = EvAnalyseDependencies(s)) return status;
  // Has to follow EvAnalyseDependencies, as the choice depends on s.modelClass.
  if (s.localMode == kLocalAuto) s.localMode = EvAutomaticLocalMode(s.modelClass);
  s.arraysReady = true;
  return kConverged;
}

}  // namespace evo
