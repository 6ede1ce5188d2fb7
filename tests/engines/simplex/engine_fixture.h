// Shared set-up of the simplex engine tests: a fresh fake host and a run of the engine.
#pragma once

#include <gtest/gtest.h>

#include "engines/host/fake_host_client.h"
#include "engines/simplex/simplex_engine.h"

namespace simplex_test {

inline constexpr double kInf = 1e30;

fakehost::EngineEntries SimplexEntries();

class SimplexEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { host_ = &fakehost::FreshHost(); }
  fakehost::State& host() { return *host_; }
  fakehost::RunResult Run(int flags = kRunWantsReports, bool reducedCosts = false, bool duals = false) {
    return fakehost::RunEngine(SimplexEntries(), flags, reducedCosts, duals);
  }
  // Model value of the objective at x.
  double ObjectiveAt(const std::vector<double>& x) {
    std::vector<double> f(host().problem.m + 1);
    fakehost::EvaluateModel(host().problem, x.data(), f.data());
    return f[host().problem.m];
  }

 private:
  fakehost::State* host_ = nullptr;
};

}  // namespace simplex_test
