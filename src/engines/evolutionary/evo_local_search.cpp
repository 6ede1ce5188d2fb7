// Local search from promising offspring. Each mode keeps the candidate as its start, works on
// narrowed bounds (fixed non-smooth variables and group members) and ends with a point that the
// fitness judges; improvements go into the local-search list, whose radii keep later searches
// away from basins already searched.
#include "engines/evolutionary/evo_local_search.h"

#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_population.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evo_structure.h"

namespace evo {

namespace {

// kBasinFactor scales a list member's radius, kThresholdRelaxation sets how far the entry
// threshold rises, and kBetaSpread sets the variance of the beta moves.
constexpr double kBasinFactor = 0.8, kThresholdRelaxation = 0.2, kBetaSpread = 0.1;
constexpr int kRefusalsBeforeRelaxing = 20, kRandomTries = 2;
constexpr int kLocalGradientFlags = 0x30, kCentralDifferences = 0x2, kKeepNonSmoothFree = 0x800;

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t j = 0; j < a.size() && j < b.size(); ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
  return std::sqrt(sum);
}

bool BelowLast(const EvState& s, double fitness) {
  const Member* last = s.population.Last();
  // With an empty population every fitness qualifies.
  return !last || fitness < last->fitness;
}

// Up to two randomized tries from the start; the last judgement stands.
Judgement RandomTries(EvState& s, std::vector<double>& x, const std::vector<double>& start) {
  // If EvBetaMoves gives up on both tries, this default judgement is returned. After an abandoned
  // second try x need not match the judgement, so the caller tests the verdict and BelowLast
  // before it uses x.
  Judgement judged;
  for (int t = 0; t < kRandomTries; ++t) {
    x = start;
    // A count short of s.n means the moves stopped midway with x partly overwritten, which is why
    // each try starts again from a fresh copy.
    if (EvBetaMoves(s, x.data()) != s.n) continue;
    EvRoundIntegers(s, x.data(), false);
    judged = EvFitness(s, x.data());
    if (judged.verdict != kAccepted && judged.evaluated && s.bestFeasible) {
      Judgement repaired = EvRepair(s, x.data(), s.bestFeasible, false, judged.objective);
      if (repaired.verdict == kAccepted) judged = repaired;
    }
    if (judged.verdict == kAccepted && BelowLast(s, judged.fitness)) break;
  }
  return judged;
}

// The host's GRG solve on the working bounds, in the user's scale.
void GradientSearch(EvState& s, std::vector<double>& x) {
  if (!s.host.localSolve) return;
  std::vector<double> point(s.n), lo(s.n), hi(s.n);
  for (int j = 0; j < s.n; ++j) {
    const double f = s.varScale[j];
    point[j] = x[j] * f;
    // A missing bound is passed as exactly kInf or -kInf instead of being scaled.
    lo[j] = s.lower[j] > -kInf ? s.lower[j] * f : -kInf;
    hi[j] = s.upper[j] < kInf ? s.upper[j] * f : kInf;
  }
  double objective = 0;
  s.host.localSolve(s.context, &s, 0, 0, kLocalGradientFlags | (s.features & kCentralDifferences), s.pre, s.cvg,
                    &objective, point.data(), lo.data(), hi.data());
  // A coordinate that is not finite keeps its starting value. The clamp also puts fixed variables
  // back on their exact value after the round trip through the scale factor.
  for (int j = 0; j < s.n; ++j)
    if (std::isfinite(point[j])) x[j] = std::clamp(point[j] / s.varScale[j], s.lower[j], s.upper[j]);
}

}  // namespace

void EvFixWorkingBounds(EvState& s, const double* point) {
  const bool keepNonSmooth = (s.features & kKeepNonSmoothFree) != 0;
  // Variables of the linear rows stay free, whatever the objective makes of them (without the
  // host's analysis every variable counts as non-smooth), or the linear steps could never move them.
  for (int j = 0; j < s.n; ++j) {
    const bool nonSmooth = s.varClass[j] == 3 && !(s.linear.exists && s.linear.isVariable[j]);
    // Group members are fixed whatever the feature bit says, because moving one alone would break
    // the permutation.
    const bool fix = GroupOf(s, j) >= 0 || (!keepNonSmooth && nonSmooth);
    if (fix) s.lower[j] = s.upper[j] = point[j];
  }
}

// Copies the saved bounds whole, so it also works when nothing was narrowed, as after a randomized
// search.
void EvRestoreWorkingBounds(EvState& s) {
  s.lower = s.savedLower;
  s.upper = s.savedUpper;
}

// Draws each ungrouped variable from a beta distribution whose mean is the first member's value
// and whose variance is kBetaSpread times the distance between the first and last members' values.
// Returns how many variables were processed; only s.n means that the point is complete.
int EvBetaMoves(EvState& s, double* point) {
  const Member* first = s.population.First();
  const Member* last = s.population.Last();
  if (!first || !last) return 0;
  int processed = 0;
  for (int j = 0; j < s.n; ++j, ++processed) {
    if (GroupOf(s, j) >= 0) continue;
    const double lo = s.lower[j], hi = s.upper[j], r = hi - lo;
    const double spread = std::fabs(last->x[j] - first->x[j]);
    if (spread == 0 || r == 0) {
      point[j] = first->x[j];  // nothing to learn from a spread of zero: keep the first member's value
      continue;
    }
    if (!(lo > -kInf && hi < kInf)) break;
    const double c = (first->x[j] - lo) / r;
    // For bounds 0 and 10, a first value of 5 and a last of 7: c = 0.5, b = 0.25 * 100 / 0.2 - 1 =
    // 124, both shape parameters are 62, and the variance is 25 / 125 = 0.2.
    const double b = c * (1 - c) * r * r / (kBetaSpread * spread) - 1;
    // Both shape parameters must be positive. A first member on a bound gives c = 0 or 1 and b =
    // -1, which ends the moves here.
    if (!(c * b > 0 && (1 - c) * b > 0)) break;
    point[j] = std::clamp(lo + s.random.Beta(c * b, (1 - c) * b) * r, lo, hi);
  }
  return processed;
}

namespace {

struct Room {
  double ahead = 0, behind = 0;
};

Room RoomOf(const EvState& s, const std::vector<double>& x, int j, int direction) {
  const double up = s.upper[j] < kInf ? s.upper[j] - x[j] : kInf;
  const double down = s.lower[j] > -kInf ? x[j] - s.lower[j] : kInf;
  return direction > 0 ? Room{std::max(0.0, up), std::max(0.0, down)} : Room{std::max(0.0, down), std::max(0.0, up)};
}

// From a successful step, tries steps four times longer while they keep improving; returns the
// last successful step. The variable is left at its first successful step.
double Extend(EvState& s, std::vector<double>& x, int j, int direction, double step, double fitness) {
  // The point before the successful step; longer steps are measured from here, not from x[j].
  const double base = x[j] - direction * step;
  double best = step, bestFitness = fitness;
  const double keep = x[j];
  for (int guard = 0; guard < 60; ++guard) {
    const double limit = direction > 0 ? (s.upper[j] < kInf ? s.upper[j] - base : kInf)
                                       : (s.lower[j] > -kInf ? base - s.lower[j] : kInf);
    const double next = std::min(4 * best, limit);
    if (!(next > best)) break;
    x[j] = base + direction * next;
    Judgement judged = EvFitness(s, x.data());
    x[j] = keep;
    // The gain must grow with the square of the step, so a long step that barely helps ends the
    // extension.
    if (judged.verdict != kAccepted || judged.fitness > bestFitness - 1e-6 * next * next) break;
    best = next;
    bestFitness = judged.fitness;
  }
  return best;
}

}  // namespace

// Tries one variable at a time, first in its remembered direction and then in the opposite one.
// The result is copied to point only at the normal end; a stop code leaves point untouched.
int EvPatternSearch(EvState& s, double* point, double fitness) {
  std::vector<double> x(point, point + s.n);
  if (!(fitness < kInf)) {
    Judgement j = EvFitness(s, x.data());
    if (!j.evaluated) return 0;
    fitness = j.fitness;
  }
  std::vector<int> direction(s.n, 1);
  // Step lengths are kept as fractions of each variable's range, starting at a quarter.
  std::vector<double> factor(s.n, 0.25);
  // c is the current fitness, d the one after the previous success and e the one before that. The
  // offset of 0.1 gives the first stall test a nonzero divisor: a first gain of 0.005 yields a
  // ratio of 0.05 and ends the search.
  double c = fitness, d = fitness, e = fitness + 0.1;
  // Visits each variable at most twice; with three variables the order is 1, 2, 0, 1, 2, 0.
  for (int t = 1; t <= 2 * s.n; ++t) {
    const int j = t % s.n;
    const double range = s.upper[j] - s.lower[j];
    if (!(range > 0) || !(range < kInf)) {
      // A zero factor keeps fixed and unbounded variables from holding up the smallest-step test
      // below.
      factor[j] = 0;
      continue;
    }
    Room room = RoomOf(s, x, j, direction[j]);
    double step = range * factor[j];
    // The smaller room limits the step so that both directions stay within bounds: at 8 in 0..10,
    // a step of 2.5 becomes 2. On a bound one room is zero, so the larger one is the limit.
    step = (room.ahead == 0 || room.behind == 0) ? std::min(step, std::max(room.ahead, room.behind))
                                                 : std::min(step, std::min(room.ahead, room.behind));
    const double target = c - 1e-6 * step * step;
    const double keep = x[j];
    bool success = false;
    if (step > 0 && room.ahead > 0) {
      x[j] = keep + direction[j] * step;
      Judgement judged = EvFitness(s, x.data());
      if (judged.verdict == kAccepted && judged.fitness <= target) {
        success = true;
        factor[j] = Extend(s, x, j, direction[j], step, judged.fitness) / range;
        c = judged.fitness;
      }
    }
    if (!success && step > 0 && room.behind > 0) {
      x[j] = keep - direction[j] * step;
      Judgement judged = EvFitness(s, x.data());
      if (judged.verdict == kAccepted && judged.fitness <= target) {
        success = true;
        // The next visit to this variable starts in the direction that worked.
        direction[j] = -direction[j];
        factor[j] = Extend(s, x, j, direction[j], step, judged.fitness) / range;
        c = judged.fitness;
      }
    }
    if (!success) {
      x[j] = keep;
      // Halves the step actually tried, after its cut to the available room.
      factor[j] = step / 2 / range;
    } else {
      // Stops once a success gains no more than a tenth of what the previous one did.
      if (e != d && std::fabs((c - d) / (e - d)) <= 0.1) break;
      e = d;
      d = c;
    }
    if (*std::max_element(factor.begin(), factor.end()) <= 1e-5) break;
    if (int stop = EvShowBest(s)) return stop;
  }
  std::copy(x.begin(), x.end(), point);
  return 0;
}

// Passes the candidate through the threshold and basin tests, runs the current mode and offers an
// improvement to the local list. The outcome carries a member only when the offspring is accepted
// and EvOffspringDone returns 0.
SearchOutcome EvLocalSearch(EvState& s, const std::vector<double>& candidate, double fitness, bool fromBare) {
  SearchOutcome out;
  if (EveryVariableInGroups(s)) return out;
  ++s.localSearchCalls;
  if (fitness > s.localThreshold) {
    // The twentieth refusal raises the threshold: from 10 it goes to 10 + 0.2 * 11 = 12.2, so a
    // fitness of 12 then proceeds. The absolute value makes negative thresholds rise as well.
    if (++s.localRefusals < kRefusalsBeforeRelaxing) return out;
    s.localRefusals = 0;
    s.localThreshold += kThresholdRelaxation * (std::fabs(s.localThreshold) + 1);
    if (fitness > s.localThreshold) return out;
  }
  if (s.localMode != kLocalRandomized) {
    for (const auto& m : s.localList.items)
      if (Distance(candidate, m->x) < kBasinFactor * m->radius) {
        out.code = EvOffspringDone(s, kRejected, 0);
        return out;
      }
    EvFixWorkingBounds(s, candidate.data());
  }
  const std::vector<double> start = candidate;
  std::vector<double> x = candidate;
  Judgement judged;
  switch (s.localMode) {
    case kLocalGradient:
      GradientSearch(s, x);
      EvRoundIntegers(s, x.data(), false);
      judged = EvFitness(s, x.data());
      break;
    case kLocalLinear:
      // The return code can be ignored: on failure x is unchanged, and the rounded start is judged
      // instead.
      EvLinearOptimise(s, x.data());
      EvRoundIntegers(s, x.data(), false);
      judged = EvFitness(s, x.data());
      break;
    case kLocalPattern:
      if (int stop = EvPatternSearch(s, x.data(), fitness)) {
        // This early return bypasses the common restore below, so it needs its own.
        EvRestoreWorkingBounds(s);
        out.code = EvOffspringDone(s, stop, 0);
        return out;
      }
      EvRoundIntegers(s, x.data(), false);
      judged = EvFitness(s, x.data());
      if (judged.verdict != kAccepted && judged.evaluated && s.bestFeasible) {
        Judgement repaired = EvRepair(s, x.data(), s.bestFeasible, false, judged.objective);
        if (repaired.verdict == kAccepted) judged = repaired;
      }
      break;
    default:
      judged = RandomTries(s, x, start);
      break;
  }
  // Must come before the second RandomTries, or EvBetaMoves would see a zero range for the fixed
  // variables and give them the first member's values.
  EvRestoreWorkingBounds(s);
  const double startFitness = fitness;
  if (s.localMode != kLocalRandomized && judged.verdict == kAccepted && judged.fitness < startFitness) {
    Member* linked = nullptr;
    // The distance travelled is the radius used by later basin tests.
    MemberPtr local = EvMakeMember(s, x.data(), judged.fitness, judged.objective, Distance(start, x));
    if (EvInsert(s, s.localList, std::move(local), &linked) == 1) {
      ++s.localMembers;
      // Later candidates must be at least this good to be searched, until refusals relax the
      // threshold again.
      s.localThreshold = judged.fitness;
      s.localRefusals = 0;
      EvNoteMember(s, linked);
    }
    if (fromBare) {
      out.code = kLocalOnly;
      return out;
    }
    // Only a share s.mrt of the improvements goes on to produce a randomized offspring from the
    // original start.
    if (s.random.Uniform() >= s.mrt) {
      out.code = EvOffspringDone(s, kLocalOnly, judged.objective);
      return out;
    }
    judged = RandomTries(s, x, start);
  }
  // A judgement accepted without improving on the start also arrives here and can still enter by
  // beating the last member.
  if (judged.verdict != kAccepted || !BelowLast(s, judged.fitness)) {
    out.code = EvOffspringDone(s, kRejected, 0);
    return out;
  }
  MemberPtr member = EvMakeMember(s, x.data(), judged.fitness, judged.objective, 0);
  out.code = EvOffspringDone(s, kAccepted, judged.objective);
  if (out.code == 0) out.member = std::move(member);
  return out;
}

}  // namespace evo
