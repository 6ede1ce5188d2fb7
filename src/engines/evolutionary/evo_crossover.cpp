// Crossover: alldifferent groups are recombined by a mapped segment or a subset scheme that keeps
// them permutations; other variables take the vertex of the parabola through three parents'
// values and fitnesses, or an arithmetic blend, inside a random segment.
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

// Both shares are compared with the one draw u2 in EvCrossover. It picks segment or subset inside
// a group, or parabola or blend outside the groups.
constexpr double kSegmentShare = 0.67, kQuadraticShare = 0.67;

bool SamePoint(const EvState& s, const Member& a, const Member& b) {
  for (int j = 0; j < s.n; ++j)
    if (std::fabs(a.x[j] - b.x[j]) > s.pre) return false;
  return true;
}

// Two distinct population positions (0-based), or false when the population is too small.
bool DrawPair(EvState& s, int& first, int& second) {
  const int a = s.population.Count();
  if (a < 2) return false;
  first = EvDrawPosition(s, false);
  // The retries are bounded, so a draw that keeps returning the same position cannot hang the
  // engine. After them a neighbour is taken, which exists because the count is at least 2.
  for (int tries = 0; tries < 4 * a + 8; ++tries) {
    second = EvDrawPosition(s, false);
    if (second != first) return true;
  }
  second = first == 0 ? 1 : first - 1;
  return true;
}

// The group's labels of a point: each member's value through its scale factor, rounded.
std::vector<long> Labels(const EvState& s, const std::vector<double>& x, int g) {
  const int first = s.groupStart[g], k = GroupSize(s, g);
  std::vector<long> labels(k);
  for (int p = 0; p < k; ++p) {
    const int j = s.groupMembers[first + p];
    labels[p] = std::lround(x[j] * s.varScale[j]);
  }
  return labels;
}

// Recombines group g of A and B into the work point; false when the mapping breaks down.
bool CrossGroup(EvState& s, const Member& A, const Member& B, int g, double u2) {
  // The child is built as labels in a local vector, and s.work is written only once every position
  // is filled, so a breakdown before that leaves the work point as it was.
  const int first = s.groupStart[g], k = GroupSize(s, g);
  if (k < 2) return true;  // a group of one holds its only value: nothing to recombine
  const std::vector<long> la = Labels(s, A.x, g), lb = Labels(s, B.x, g);
  std::vector<long> child(k, 0);
  std::vector<char> assigned(k, 0);
  auto present = [&](long label) {
    for (int p = 0; p < k; ++p)
      if (assigned[p] && child[p] == label) return true;
    return false;
  };
  // Mapped segment: A's labels fill k1..k2, and each label of B they displaced follows the mapping
  // to a free position. With A = 1 2 3 4, B = 4 3 1 2 and segment 1..2, the child starts as _ 2 3
  // _. B's 3 is present already. B's 1 looks for A's 3 in B, lands on taken position 1, then looks
  // for A's 2 and gets free position 3. Position 0 keeps B's 4, giving 4 2 3 1.
  if (u2 < kSegmentShare) {
    int k1 = s.random.Below(k), k2 = s.random.Below(k - 1);
    // The second end is drawn from k - 1 values and shifted past the first, so the ends differ and
    // the segment has at least two positions.
    if (k2 >= k1) ++k2;
    if (k1 > k2) std::swap(k1, k2);
    for (int p = k1; p <= k2; ++p) {
      child[p] = la[p];
      assigned[p] = 1;
    }
    for (int p = k1; p <= k2; ++p) {
      if (present(lb[p])) continue;
      int q = p;
      for (int steps = 0;; ++steps) {
        // With repeated labels the walk could circle for ever, so it gives up after more than k
        // hops.
        if (steps > k) return false;
        const long wanted = la[q];
        int r = -1;
        for (int t = 0; t < k; ++t)
          if (lb[t] == wanted) r = t;
        // A label of A that B lacks means the two parents do not hold the same set, and no
        // permutation can be formed.
        if (r < 0) return false;
        if (!assigned[r]) {
          child[r] = lb[p];
          assigned[r] = 1;
          break;
        }
        q = r;
      }
    }
    for (int p = 0; p < k; ++p)
      if (!assigned[p]) {
        child[p] = lb[p];
        assigned[p] = 1;
      }
  } else {
    // Subset scheme: up to k - 1 random positions keep A's labels, and the missing labels fill the
    // gaps in B's order. With A = 1 2 3 4, B = 4 3 1 2 and only position 2 kept, the child is 4 1
    // 3 2. If the guard runs out, fewer positions are kept and the filling still works.
    const int r = s.random.Below(k);
    for (int taken = 0, guard = 0; taken < r && guard < 100 * k; ++guard) {
      const int p = s.random.Below(k);
      if (assigned[p]) continue;
      child[p] = la[p];
      assigned[p] = 1;
      ++taken;
    }
    int next = 0;
    for (int p = 0; p < k; ++p) {
      if (present(lb[p])) continue;
      while (next < k && assigned[next]) ++next;
      if (next >= k) return false;
      child[next] = lb[p];
      assigned[next] = 1;
    }
    for (int p = 0; p < k; ++p)
      if (!assigned[p]) return false;
  }
  for (int p = 0; p < k; ++p) {
    const int j = s.groupMembers[first + p];
    s.work[j] = static_cast<double>(child[p]) / s.varScale[j];
  }
  return EvCheckGroup(s, s.work.data(), g);
}

// Both ends are inclusive. Half the draws give the whole range; otherwise the ends are drawn
// independently and may coincide, leaving a segment of one variable.
void DrawSegment(EvState& s, int& k1, int& k2) {
  if (s.random.Uniform() < 0.5) {
    k1 = 0;
    k2 = s.n - 1;
    return;
  }
  k1 = s.random.Below(s.n);
  k2 = s.random.Below(s.n);
  if (k1 > k2) std::swap(k1, k2);
}

// A parabola's vertex can lie far outside its three points, so the bounds have to be restored
// before the point is rounded and judged.
void Clip(EvState& s) {
  for (int j = 0; j < s.n; ++j) s.work[j] = std::clamp(s.work[j], s.lower[j], s.upper[j]);
}

// Takes A's values before a random segment and B's after it, fills the segment with middle(j)
// (members of alldifferent groups keep their values) and clips to the bounds.
template <class Middle>
void CrossSegment(EvState& s, const Member& A, const Member& B, Middle middle) {
  int k1, k2;
  DrawSegment(s, k1, k2);
  for (int j = 0; j < s.n; ++j) {
    if (GroupOf(s, j) >= 0) continue;
    s.work[j] = j < k1 ? A.x[j] : j > k2 ? B.x[j] : middle(j);
  }
  Clip(s);
}

// The vertex of the parabola through (a, fa), (b, fb), (c, fc); a itself when they are collinear.
double Vertex(double a, double b, double c, double fa, double fb, double fc) {
  // For points 0, 1, 3 with values 4, 1, 1, den is -12 and the numerator -24, so the vertex is 2.
  const double den = 2 * ((b - c) * fa + (c - a) * fb + (a - b) * fc);
  if (den == 0 || !std::isfinite(den)) return a;
  return ((b * b - c * c) * fa + (c * c - a * a) * fb + (a * a - b * b) * fc) / den;
}

}  // namespace

OperatorOutcome EvCrossover(EvState& s) {
  OperatorOutcome out;
  ++s.crossovers;
  const double u1 = s.random.Uniform(), u2 = s.random.Uniform();
  const double groupShare = s.n > 0 ? static_cast<double>(s.groupMemberTotal) / s.n : 0;
  const int pairs = u1 < groupShare && u2 < kSegmentShare ? 1 : 2;
  int bestFirst = -1, bestSecond = -1, a = -1, b = -1;
  for (int pair = 0; pair < pairs; ++pair) {
    if (!DrawPair(s, a, b)) return out;
    if (SamePoint(s, *s.population.At(a), *s.population.At(b))) {
      out.code = EvOffspringDone(s, kRejected, 0);
      return out;
    }
    bestFirst = bestFirst < 0 ? a : std::min(bestFirst, a);
    bestSecond = bestSecond < 0 ? b : std::min(bestSecond, b);
  }
  if (bestFirst < static_cast<int>(s.crossoverUsage.size())) ++s.crossoverUsage[bestFirst];
  if (bestSecond < static_cast<int>(s.crossoverUsage.size())) ++s.crossoverUsage[bestSecond];
  const Member& A = *s.population.At(a);
  const Member& B = *s.population.At(b);
  // Starting from A matters: CrossGroup writes a single group and CrossSegment skips group
  // members, so whatever they leave alone keeps A's value.
  s.work = A.x;
  bool made = true;
  if (u1 < groupShare && s.groupCount > 0) {
    const int g = s.random.Below(s.groupCount);
    made = CrossGroup(s, A, B, g, u2);
  } else if (u2 < kQuadraticShare) {
    if (EveryVariableInGroups(s)) return out;
    const Member* C = s.population.First();
    const int locals = s.localList.Count();
    // The more local solutions there are, the more often one serves as third parent: with 5 of
    // them the population's first member is used half the time, with 15 a quarter. If C turns out
    // to be A or B, den is zero and the segment takes A's values.
    if (locals > 0 && s.random.Uniform() >= 5.0 / (locals + 5)) C = s.localList.At(s.random.Below(locals));
    // Fitness minus objective is the weighted penalty. When A violates more than C, the parabola
    // is fitted to penalties alone, so that it aims at feasibility and not at the objective.
    const bool byPenalty = (A.fitness - A.objective) > (C->fitness - C->objective);
    const double fa = byPenalty ? A.fitness - A.objective : A.fitness;
    const double fb = byPenalty ? B.fitness - B.objective : B.fitness;
    const double fc = byPenalty ? C->fitness - C->objective : C->fitness;
    CrossSegment(s, A, B, [&](int j) { return Vertex(A.x[j], B.x[j], C->x[j], fa, fb, fc); });
  } else {
    // One r serves the whole segment, so its variables move together along the line between the
    // parents.
    const double r = s.random.Uniform();
    CrossSegment(s, A, B, [&](int j) { return r * A.x[j] + (1 - r) * B.x[j]; });
  }
  if (!made) return out;
  EvRoundIntegers(s, s.work.data(), false);
  Judgement judged = EvFitness(s, s.work.data());
  if (judged.verdict != kAccepted && judged.evaluated) {
    // Repair works from A when A is feasible and otherwise from B, whether or not B is feasible.
    // Its result counts only if accepted.
    const Member* parent = A.Feasible() ? &A : &B;
    Judgement repaired = EvRepair(s, s.work.data(), parent, false, judged.objective);
    if (repaired.verdict == kAccepted) judged = repaired;
  }
  // In gradient mode a rejected point may still join if its fitness is within localThreshold.
  // Either way it must then be strictly better than the population's last member.
  bool joins = judged.verdict == kAccepted ||
               (judged.evaluated && s.localMode == kLocalGradient && judged.fitness <= s.localThreshold);
  if (joins && s.population.Last() && !(judged.fitness < s.population.Last()->fitness)) joins = false;
  MemberPtr member;
  if (joins) {
    member = EvMakeMember(s, s.work.data(), judged.fitness, judged.objective, 0);
    ++s.crossoverOffspring;
  }
  EvBestResult(s, 0);
  // Time spent in the host is added to improvementTick, so a pause there is not taken for a search
  // without improvement.
  const uint32_t before = EvNow();
  const int answer = EvReportMember(s, s.feasibleCount, s.bestFeasible != nullptr, s.bestObjective);
  s.improvementTick += EvNow() - before;
  if (answer != 0) {
    out.code = answer;
    return out;
  }
  out.code = joins ? kAccepted : kRejected;
  out.member = std::move(member);
  return out;
}

}  // namespace evo
