// Mutation: one variable of one parent moves (to a bound, by a non-uniform step that shrinks as
// the search matures, or uniformly), chosen with a bias towards non-smooth variables; a member
// of an alldifferent group instead reverses or scrambles a segment of its group.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_local_search.h"
#include "engines/evolutionary/evo_operators.h"
#include "engines/evolutionary/evo_population.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

namespace {

constexpr double kBoundShare = 0.5, kNonUniformShare = 0.5, kReversalShare = 0.67;

// The variable the class shares pick, or j itself when the chosen class is empty.
int PickByClass(EvState& s, int j) {
  const double g = s.random.Uniform();
  int offset = -1, count = 0;
  if (g < s.shareN && s.countN > 0) {
    offset = 0;
    count = s.countN;
  } else if (g < s.shareNS && s.countS > 0) {
    offset = s.countN;
    count = s.countS;
  } else if (s.countL > 0) {
    offset = s.countN + s.countS;
    count = s.countL;
  }
  if (offset < 0 || offset + count > static_cast<int>(s.classOrder.size())) return j;
  return s.classOrder[offset + s.random.Below(count)];
}

bool Finite(double lo, double hi) { return lo > -kInf && hi < kInf; }

void DrawUniform(EvState& s, int j, double& x) {
  double lo = s.lower[j], hi = s.upper[j];
  const double spread = 100 * std::max(1.0, std::fabs(x));
  if (lo <= -kInf) lo = (hi < kInf ? std::min(hi, x) : x) - spread;
  if (hi >= kInf) hi = std::max(lo, x) + spread;
  x = lo + s.random.Uniform() * (hi - lo);
}

void MoveVariable(EvState& s, int j, double u) {
  double& x = s.work[j];
  const double lo = s.lower[j], hi = s.upper[j];
  if (u < kBoundShare) {
    const bool toLower = s.random.Uniform() < 0.5;
    const double bound = toLower ? lo : hi;
    if (std::fabs(bound) < kInf) x = bound;
    else DrawUniform(s, j, x);
  } else if (s.crossoverOffspring < s.nod && s.random.Uniform() < kNonUniformShare && Finite(lo, hi)) {
    const double maturity = std::max(0.0, 1.0 - static_cast<double>(s.crossoverOffspring) / std::max(1, s.nod));
    auto delta = [&](double y) { return y * (1 - std::pow(s.random.Uniform(), maturity * maturity)); };
    if (s.random.Uniform() < 0.5) x -= delta(x - lo);
    else x += delta(hi - x);
    x = std::clamp(x, lo, hi);
  } else {
    DrawUniform(s, j, x);
  }
}

// Moves the value of group member a to member b's place through their scale factors.
void SwapMembers(EvState& s, int a, int b) {
  const double va = s.work[a] * s.varScale[a], vb = s.work[b] * s.varScale[b];
  s.work[a] = vb / s.varScale[a];
  s.work[b] = va / s.varScale[b];
}

void MutateGroup(EvState& s, int g, double u) {
  const int first = s.groupStart[g], k = GroupSize(s, g);
  if (k < 2) return;  // two distinct positions cannot be drawn
  int k1 = s.random.Below(k), k2 = s.random.Below(k - 1);
  if (k2 >= k1) ++k2;
  if (k1 > k2) std::swap(k1, k2);
  if (u < kReversalShare) {
    for (int a = k1, b = k2; a < b; ++a, --b) SwapMembers(s, s.groupMembers[first + a], s.groupMembers[first + b]);
  } else {
    for (int p = k1; p <= k2; ++p) {
      int q = s.random.Below(k);
      if (q != p) SwapMembers(s, s.groupMembers[first + p], s.groupMembers[first + q]);
    }
  }
}

// Whether an offspring with this fitness may join: better than the population's last member by
// a margin of one percent of its magnitude.
bool RoomInPopulation(const EvState& s, double fitness, double margin) {
  const Member* last = s.population.Last();
  if (!last) return true;
  return fitness < last->fitness - margin * std::fabs(last->fitness);
}

}  // namespace

void EvResetUsage(EvState& s) {
  s.mutationUsage.assign(s.populationSize + 1, 0);
  s.crossoverUsage.assign(s.populationSize + 1, 0);
}

OperatorOutcome EvMutate(EvState& s) {
  OperatorOutcome out;
  ++s.mutations;
  const int position = EvDrawPosition(s, true);
  const Member* parent = s.population.At(position);
  if (!parent) {
    out.code = kBadStructure;
    return out;
  }
  if (position < static_cast<int>(s.mutationUsage.size())) ++s.mutationUsage[position];
  s.work = parent->x;
  const double u = s.random.Uniform();
  int j = s.random.Below(s.n);
  if (GroupOf(s, j) < 0) j = PickByClass(s, j);
  bool groupsIntact = true;
  if (const int g = GroupOf(s, j); g >= 0) {
    MutateGroup(s, g, u);
    groupsIntact = EvCheckGroup(s, s.work.data(), g);
  } else {
    MoveVariable(s, j, u);
  }
  Judgement judged;
  if (groupsIntact) {
    EvRoundIntegers(s, s.work.data(), false);
    judged = EvFitness(s, s.work.data());
    if (judged.verdict != kAccepted && judged.evaluated) {
      Judgement repaired = EvRepair(s, s.work.data(), parent, false, judged.objective);
      if (repaired.verdict == kAccepted) judged = repaired;
    }
  }
  bool joins = judged.verdict == kAccepted ||
               (judged.evaluated && s.localMode == kLocalGradient && judged.fitness <= s.localThreshold);
  if (joins && !RoomInPopulation(s, judged.fitness, 0.01)) joins = false;
  MemberPtr member;
  if (joins) member = EvMakeMember(s, s.work.data(), judged.fitness, judged.objective, 0);
  const int verdict = joins ? kAccepted : kRejected;
  const int code = EvOffspringDone(s, verdict, joins ? judged.objective : 0);
  out.code = code;
  if (code == 0) out.member = std::move(member);
  return out;
}

}  // namespace evo
