// Repair of rejected offspring: blend towards a feasible member, then the linear submodel's
// feasibility step or integer neighbourhood search, then the penalty minimiser for promising
// candidates. The working bounds are always put back.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_local_search.h"
#include "engines/evolutionary/evo_penalty_min.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evo_structure.h"

namespace evo {

namespace {

// Tries ever costlier ways to turn a rejected candidate into an acceptable one and stops at the
// first success. Each attempt works on the copy y, and Accept writes it back to the candidate only
// when the strict judgement passes. The blend runs before the working bounds are fixed, so its
// early return needs no restore; later steps must fall through to EvRestoreWorkingBounds.
constexpr int kBlendTries = 3;

bool Accept(EvState& s, std::vector<double>& y, double* candidate, Judgement& out) {
  Judgement j = EvAcceptStrict(s, y.data());
  if (j.verdict != kAccepted) return false;
  std::copy(y.begin(), y.end(), candidate);
  out = j;
  return true;
}

// Tests against the bounds in force at the call, which in EvRepair are the fixed working bounds.
bool WithinBounds(const EvState& s, const std::vector<double>& y) {
  for (int j = 0; j < s.n; ++j)
    if (y[j] < s.lower[j] - s.pre || y[j] > s.upper[j] + s.pre) return false;
  return true;
}

}  // namespace

Judgement EvRepair(EvState& s, double* candidate, const Member* parent, bool fromFirstPopulation, double objective) {
  Judgement out;
  if (EveryVariableInGroups(s)) return out;
  std::vector<double> y(candidate, candidate + s.n);
  if (s.random.Uniform() < 0.5) {
    const Member* reference = parent && parent->Feasible() ? parent : s.bestFeasible;
    if (reference) {
      for (int k = kBlendTries; k >= 1; --k) {
        // The candidate's largest possible weight falls from 1 to 2/3 to 1/3, so later tries lie
        // closer to the feasible reference. Group variables keep the candidate's values, since a
        // weighted mean would break their permutation.
        const double w = s.random.Uniform() * (k / 3.0);
        for (int j = 0; j < s.n; ++j)
          y[j] = GroupOf(s, j) >= 0 ? candidate[j] : w * candidate[j] + (1 - w) * reference->x[j];
        if (Accept(s, y, candidate, out)) return out;
      }
    }
  }
  EvFixWorkingBounds(s, candidate);
  const Member* best = s.bestFeasible;
  // With a best objective of 99 and tol 0.01, the candidate must be below 99 - 0.01 * 100 = 98.
  const bool promising =
      !fromFirstPopulation &&
      (!best || objective < best->objective - s.tol * std::fabs(best->objective + 1));
  const Member* last = s.population.Last();
  bool repaired = false;
  // The first population may spend at most half its size on these repairs, unless the candidate
  // already beats the last member's objective.
  if ((fromFirstPopulation && s.linearRepairs < s.populationSize / 2) || promising ||
      (last && last->objective > objective)) {
    ++s.linearRepairs;
    y.assign(candidate, candidate + s.n);
    if (EvLinearFeasibility(s, y.data()) == 0 && Accept(s, y, candidate, out)) repaired = true;
    if (!repaired) {
      // The feasibility step worked on y in place, so the integer search starts from the candidate
      // again.
      y.assign(candidate, candidate + s.n);
      if (EvIntegerSearch(s, y.data()) == 0 && Accept(s, y, candidate, out)) repaired = true;
    }
  }
  if (!repaired && s.localMode != kLocalGradient && promising) {
    PenaltyResult r = EvPenaltyMinimise(s, candidate, std::max(s.n, s.m), s.pre * s.pre);
    if (r.code >= kPenaltyGradientSmall && r.code <= kPenaltyMaxSteps && WithinBounds(s, r.point)) {
      y = r.point;
      if (Accept(s, y, candidate, out)) repaired = true;
    }
  }
  EvRestoreWorkingBounds(s);
  if (!repaired) out.verdict = kRejected;
  return out;
}

}  // namespace evo
