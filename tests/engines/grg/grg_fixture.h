// Running the GRG engine through its five entry points against the fake engine host.
#pragma once

#include "engines/grg/grg_engine.h"
#include "engines/grg/smooth_problem.h"
#include "engines/host/fake_host_client.h"

namespace grgtest {

inline fakehost::EngineEntries GrgEntries() { return {GrgLoad, GrgSetup, GrgSolve, GrgFinish, GrgFree}; }

// Feature bits of ordinal 15 that select the engine's options.
inline constexpr int kCentral = 0x2, kEstimates = 0x4, kConjugate = 0x8, kAnalytic = 0x10, kChecked = 0x20,
                     kFallback = 0x30, kRecognizeLinear = 0x1000000;
// Codes of ordinal 29.
inline constexpr int kPrecision = 0, kConvergence = 2;

// Loads the problem into a fresh host with the given feature bits and runs the engine.
inline fakehost::RunResult Solve(const Smooth& s, int features = 0, bool exactDerivatives = false,
                                 fakehost::State** host = nullptr) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s, exactDerivatives);
  h.features = features;
  if (host) *host = &h;
  return fakehost::RunEngine(GrgEntries());
}

}  // namespace grgtest
