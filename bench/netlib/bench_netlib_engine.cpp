// The simplex engine's own time on Netlib problems: each MPS file is read into the fake engine
// host (which answers the callbacks from memory, coefficients through the structure callback as
// the add-in's host answers them from SUMPRODUCT rows) and the engine runs load, set-up, solve,
// finish and free as the host's plain run does, with the sensitivity report that a solve from the
// workbook asks for. Runs repeat until half a second has passed (at most 200 runs); the median is
// reported. One line per file, tab-separated:
//   name  status  objective  seconds  runs  columns  rows
// The comparison (glpsol on the same files, and the whole road through xlhost) is made by
// bench/netlib/run_netlib.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engines/host/fake_host_client.h"
#include "engines/host/mps_reader.h"
#include "engines/simplex/simplex_engine.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_netlib_engine FILE.mps...\n");
    return 2;
  }
  const fakehost::EngineEntries simplex{&SimplexLoad, &SimplexSetup, &SimplexSolve, &SimplexFinish, &BuiltinEngineFree};
  int failures = 0;
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    fakehost::Problem problem;
    std::string error;
    if (!fakehost::ReadMps(path, problem, error)) {
      std::printf("%s\terror\t%s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    std::vector<double> seconds;
    fakehost::RunResult r;
    double total = 0;
    while (seconds.size() < 200 && (total < 0.5 || seconds.size() < 3)) {
      fakehost::State& host = fakehost::FreshHost();
      host.problem = problem;
      host.progress.iterationLimit = 2147483647;
      const auto start = std::chrono::steady_clock::now();
      r = fakehost::RunEngine(simplex);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds.push_back(s);
      total += s;
      if (r.status == 8) break;  // refused at once: nothing to time
    }
    std::sort(seconds.begin(), seconds.end());
    // The objective at the engine's point, from the model itself.
    double objective = 0;
    if (static_cast<int>(r.point.size()) == problem.n) {
      std::vector<double> f(problem.m + 1);
      fakehost::EvaluateModel(problem, r.point.data(), f.data());
      objective = f[problem.m];
    }
    std::printf("%s\t%d\t%.12g\t%.6f\t%zu\t%d\t%d\n", name.c_str(), r.status, objective, seconds[seconds.size() / 2],
                seconds.size(), problem.n, problem.m);
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
