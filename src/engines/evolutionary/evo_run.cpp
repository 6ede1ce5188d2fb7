// The steady-state genetic algorithm: one offspring per pass, by mutation or crossover, improved
// by local search; it ends when the population has converged, when nothing improved for the
// allowed time, or when the host says stop. A restart requested after a pause thins the
// population and refills it.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_local_search.h"
#include "engines/evolutionary/evo_operators.h"
#include "engines/evolutionary/evo_population.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evo_structure.h"

namespace evo {

namespace {

// EvPrepareRun resets the state, EvRun builds the linear model and fills the population, and Pass
// then repeats until it returns a nonzero code. Each pass makes one offspring, links it through
// Adopt and starts a local search from its point. The population owns its members, while
// bestFeasible and newest merely point into it, so they are cleared whenever the list is rebuilt.
// A restart goes back to the filling step with the survivors still in place; other codes end in
// EvBestResult.
constexpr int kSmallestPopulation = 10, kLargestPopulation = 200, kMembersPerVariable = 10;

// Falls back to 1 for tiny or non-finite values, so the factor is positive and can be divided by.
double ScaleOf(double value, double threshold) {
  const double a = std::fabs(value);
  return a < threshold || !std::isfinite(a) ? 1.0 : a;
}

// An infinite bound is marked by magnitude kInf or more; scaling it could make it look like a real
// limit.
void DivideFinite(double& v, double f) {
  if (std::fabs(v) < kInf) v /= f;
}
void MultiplyFinite(double& v, double f) {
  if (std::fabs(v) < kInf) v *= f;
}

}  // namespace

void EvPrepareRun(EvState& s) {
  s.random.Seed(s.seed);
  const int derived = std::min(kMembersPerVariable * s.n, kLargestPopulation);
  // An option below 10 is ignored and the size follows n: 1 variable gives 10 members, 5 give 50,
  // and 20 or more give 200.
  s.populationSize = s.populationOption >= kSmallestPopulation ? std::min(s.populationOption, kLargestPopulation)
                                                               : std::max(derived, kSmallestPopulation);
  s.population = MemberList{};
  s.localList = MemberList{};
  s.population.capacity = s.localList.capacity = s.populationSize;
  s.bestFeasible = s.newest = nullptr;
  s.evaluations = s.populationSize;
  s.crossovers = s.crossoverOffspring = s.mutations = s.iterations = s.membersMade = 0;
  s.feasibleCount = s.failures = s.duplicates = s.localMembers = s.linearRepairs = 0;
  s.localThreshold = kInf;
  s.localRefusals = 0;
  s.improvementReference = kInf;
  EvSetPenaltyWeights(s);
  s.infeasibleLimit = 2 * s.n;
  s.infeasibleCount = 0;
  s.progressScale = 3 * s.populationSize + 2 * s.n;
  EvResetUsage(s);
}

// Thins the population by the extinction rate and re-judges the survivors.
void EvRestart(EvState& s) {
  EvResume(s);
  // Rounds to the nearest count: 5 members at a rate of 0.5 give floor(3.0) = 3 removals.
  const int remove = static_cast<int>(std::floor(s.population.Count() * s.xtc + 0.5));
  for (int k = 0; k < remove; ++k)
    if (!EvRemoveOne(s, s.population, nullptr)) break;
  // Fitness may differ after re-judging, so the members are inserted afresh to restore the sorted
  // order. Those that cannot be evaluated stay in survivors and are freed with it.
  std::vector<MemberPtr> survivors = std::move(s.population.items);
  s.population.items.clear();
  s.bestFeasible = s.newest = nullptr;
  for (auto& m : survivors) {
    Judgement j = EvFitness(s, m->x.data());
    if (!j.evaluated) continue;
    m->fitness = j.fitness;
    m->objective = j.objective;
    EvInsert(s, s.population, std::move(m));
  }
  // The insertions above bypass EvNoteMember, so the best feasible member is looked up once the
  // list is complete.
  s.bestFeasible = EvLowestFeasible(s.population);
}

namespace {

// Links an offspring into the population and counts it.
void Adopt(EvState& s, MemberPtr member) {
  Member* linked = nullptr;
  // A merged duplicate is neither counted nor noted, so it does not become newest.
  if (EvInsert(s, s.population, std::move(member), &linked) == 1) {
    ++s.membersMade;
    EvNoteMember(s, linked);
    s.newest = linked;
  }
}

bool Converged(const EvState& s) {
  const int count = s.population.Count();
  // Waits for at least n crossover offspring, so that a population that starts out uniform does
  // not end the run at once.
  if (count == 0 || s.crossoverOffspring < s.n) return false;
  // Compares the first member with one near the 99 percent mark, leaving out the worst few: for
  // 200 members position is 198. With fitnesses 1000 and 1000.005 the relative gap is 0.000005,
  // which passes a cvg of 0.00001.
  const int position = std::max(1, count * 99 / 100);
  const double first = s.population.First()->fitness, other = s.population.At(position - 1)->fitness;
  return std::fabs(other - first) / std::max(1.0, std::fabs(first)) <= s.cvg;
}

// One pass of the loop: 0 go on, else the code that ends the run (kRestart included).
int Pass(EvState& s) {
  if (Converged(s)) return kConverged;
  // A single member that no mutation may change cannot give anything new.
  if (s.population.Count() < 2 && s.mrt <= 0 && s.localMode != kLocalGradient) return kConverged;
  MemberPtr offspring;
  // Gradient mode always tries mutation first and, through the short circuit, consumes no random
  // number here.
  const bool mutate = s.localMode == kLocalGradient || s.random.Uniform() < s.mrt;
  if (mutate) {
    OperatorOutcome m = EvMutate(s);
    if (m.code != kRejected && m.code != 0) return m.code;
    offspring = std::move(m.member);
  }
  // Reached without an offspring when mutation was not chosen, was rejected or gave no member;
  // crossover then takes its place.
  if (!offspring) {
    OperatorOutcome c = EvCrossover(s);
    // Crossovers that keep failing never reach the offspring accounting; the time without
    // improvement still ends the run (a mutation rate of 0, or a population of one).
    if (c.code == kRejected)
      return EvNow() - s.improvementTick > static_cast<uint32_t>(s.mni) * 1000u ? kNoImprovement : 0;
    if (c.code != 0) return c.code;
    offspring = std::move(c.member);
    if (!offspring) return 0;
  }
  // Copied first because Adopt takes ownership and may free the offspring when it merges with an
  // equal member.
  const std::vector<double> point = offspring->x;
  const double fitness = offspring->fitness;
  Adopt(s, std::move(offspring));
  SearchOutcome local = EvLocalSearch(s, point, fitness, false);
  if (local.code == 0) {
    if (local.member) Adopt(s, std::move(local.member));
    return 0;
  }
  // These two codes only mean that the local search gave nothing to link, so the loop goes on.
  if (local.code == kLocalOnly || local.code == kRejected) return 0;
  return local.code;
}

}  // namespace

bool EvApplyScaling(EvState& s) {
  // The factors must be 1 during this evaluation, because the start and bounds are still in the
  // user's units.
  std::fill(s.varScale.begin(), s.varScale.end(), 1.0);
  std::fill(s.rowScale.begin(), s.rowScale.end(), 1.0);
  s.work = s.start;
  if (!EvEvaluate(s, s.rows.data(), s.start.data())) return false;
  if (!s.scalingRequested) return true;
  for (int j = 0; j < s.n; ++j) {
    // A start value of -250 gives the factor 250 and becomes -1; the variable's bounds are divided
    // by the same factor.
    const double f = ScaleOf(s.start[j], s.cvg);
    s.varScale[j] = f;
    s.start[j] /= f;
    s.work[j] /= f;
    s.best[j] /= f;
    for (auto* v : {&s.lower, &s.upper, &s.savedLower, &s.savedUpper}) DivideFinite((*v)[j], f);
  }
  // Entry m has a value to scale but no row bounds, hence the separate test inside.
  for (int i = 0; i <= s.m; ++i) {
    const double f = ScaleOf(s.rows[i], s.cvg);
    s.rowScale[i] = f;
    s.rows[i] /= f;
    s.baseRows[i] = s.rows[i];
    if (i < s.m) {
      DivideFinite(s.rowLower[i], f);
      DivideFinite(s.rowUpper[i], f);
    }
  }
  return true;
}

// Leaves the factors in place, so a second call would multiply everything again. Without scaling
// they are 1 and the call changes nothing.
void EvUndoScaling(EvState& s) {
  for (int j = 0; j < s.n; ++j) {
    const double f = s.varScale[j];
    s.start[j] *= f;
    s.work[j] *= f;
    s.best[j] *= f;
    for (auto* v : {&s.lower, &s.upper, &s.savedLower, &s.savedUpper}) MultiplyFinite((*v)[j], f);
  }
  for (int i = 0; i < s.m; ++i) {
    MultiplyFinite(s.rowLower[i], s.rowScale[i]);
    MultiplyFinite(s.rowUpper[i], s.rowScale[i]);
  }
}

int EvRun(EvState& s) {
  EvPrepareRun(s);
  s.savedLower = s.lower;
  s.savedUpper = s.upper;
  EvBuildLinearModel(s);
  // The division is whole: with n = 10, at least 4 linear variables are needed for the tighter
  // tolerance. A pre of 1e-8 then gives 1e-10.
  if (s.linear.exists && static_cast<int>(s.linear.variables.size()) > s.n / 3)
    s.equalityTolerance = std::min(s.pre / 100, 0.01);
  else
    s.equalityTolerance = 0.01;
  // Replaces the value from EvPrepareRun, so it has to come after that call.
  if (!s.linear.exists || s.linear.variables.empty()) s.progressScale = 2 * s.populationSize;
  for (;;) {
    if (s.localMode == kLocalGradient) {
      Judgement start = EvFitness(s, s.start.data());
      if (start.evaluated) EvLocalSearch(s, s.start, kInf, true);
    }
    if (int code = EvInitialPopulation(s)) return EvBestResult(s, code);
    if (s.localMode != kLocalRandomized) {
      if (const Member* first = s.population.First()) {
        const std::vector<double> point = first->x;
        EvLocalSearch(s, point, first->fitness, true);
      }
    }
    // Restarts the no-improvement clock, so time spent on filling and on the first local search
    // does not count against mni.
    s.improvementTick = EvNow();
    int code = 0;
    while (code == 0) code = Pass(s);
    // Convergence is the normal end and is reported as 0.
    if (code == kConverged) code = 0;
    if (code != kRestart) return EvBestResult(s, code);
    EvRestart(s);
  }
}

}  // namespace evo
