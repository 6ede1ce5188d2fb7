// The test side of the fake engine host: loads the module, makes it the engines' callback
// module, and runs an engine through its entry points as the host's plain run would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engineapi/engine_api.h"
#include "engines/host/fake_host.h"

namespace fakehost {

struct EngineEntries {
  EngineEntryPoint load, setup, solve, finish, free;
};

struct RunResult {
  int loaded = 0, setupResult = 0, solveResult = 0, finishResult = 0, freed = 0;
  int setupStatus = 0;
  int status = 0;  // after Solve (or Setup when it failed)
  double objective = 0;
  std::vector<double> point;
  std::vector<double> reducedCosts, duals;  // when requested through the run record
  EngineSlot slot{};
  std::string infoName, infoVersion;
};

// The host module's state, loaded on first use and reset for every call (a local run that
// ordinal 49 kept is finished first, as at the end of a problem).
State& FreshHost();
// The host module's state as it is (loaded on first use, not reset).
State& CurrentHost();
// Ordinal 12: ends the problem, finishing the local run of ordinal 49.
int EndProblem();
// The context engines pass back to the host's callbacks.
SolveContext* HostContext();

RunResult RunEngine(const EngineEntries& engine, int runFlags = kRunWantsReports, bool wantReducedCosts = false,
                    bool wantDuals = false);

// A problem from dense data: rows of A with row bounds, variable bounds, objective c.
Problem MakeProblem(std::vector<std::vector<double>> a, std::vector<double> rowLower, std::vector<double> rowUpper,
                    std::vector<double> lower, std::vector<double> upper, std::vector<double> c, bool maximise);

// A smooth nonlinear problem: `evaluate` fills m constraint rows then the objective in one call.
// Empty bounds are infinite, an empty start is the origin. Set `jacobian` on the result to
// offer exact derivatives (ordinals 43, 44 and 46).
Problem MakeNonlinearProblem(int n, int m, std::function<bool(const double*, double*)> evaluate,
                             std::vector<double> lower, std::vector<double> upper, std::vector<double> rowLower,
                             std::vector<double> rowUpper, std::vector<double> start, bool maximise = false);

}  // namespace fakehost
