// What the evolutionary engine's tests share: the engine's entry points for the fake host,
// a fresh host with the engine's options by code, a driven clock that evaluations advance,
// alldifferent groups declared on the host's problem, and an engine record prepared from it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engines/evolutionary/evo_state.h"
#include "engines/evolutionary/evolutionary_engine.h"
#include "engines/host/fake_host_client.h"

namespace evotest {

inline constexpr double kInf = 1e30;

// Host option codes the engine reads (ordinal 30 and 15).
inline constexpr int kLimitPopulation = 4, kLimitNoImprovement = 5, kLimitSeed = 6;
inline constexpr int kFeatureRequireBounds = 0x400, kFeaturePattern = 0x100, kFeatureGradient = 0x200,
                     kFeatureKeepNonSmooth = 0x800;

fakehost::EngineEntries Entries();

// Function rows of a model: m constraint rows, then the objective.
using ModelFn = std::function<void(const double* x, double* f)>;

struct Options {
  int seed = 7;
  int noImprovementSeconds = 1;
  int features = 0;
  int population = 0;
  int millisecondsPerEvaluation = 1;
};

// A fresh fake host holding the model; every evaluation advances the driven clock.
fakehost::State& HostWith(int n, int m, ModelFn model, std::vector<double> lower, std::vector<double> upper,
                          std::vector<double> rowLower, std::vector<double> rowUpper, std::vector<double> start,
                          bool maximise, const Options& options = {});

// Declares the problem's alldifferent groups as ordinal 22 hands them over: each group's start
// offset plus one end entry, and the members' indices group after group. The host answers
// ordinal 22 and the counts of ordinal 28 codes 3 and 4 from them.
void UseGroups(fakehost::State& host, const std::vector<int>& starts, const std::vector<int>& members);

fakehost::RunResult RunEvo();

// An engine record set up from the host's current model, scaled and ready for a run.
std::unique_ptr<evo::EvState> Prepared();

// Each test runs on the driven clock and leaves the fake host as the callback module.
class EvoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace evotest
