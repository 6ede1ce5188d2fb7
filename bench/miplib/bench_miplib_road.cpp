// MIPLIB problems through the solve road in-process, for what `xlhost solve` does not print: each
// MPS file is laid out on the live stand-in workbook (bench/mps) with the fair settings of
// run_miplib.py and solved through RunInExcel with the built-in engines, timing the solve alone
// (no process start, no workbook file) and reading the subproblem (node) and integer-solution
// counts from the run's report record. One line per file, tab-separated:
//   name  result  objective  seconds  nodes  integer-solutions
//   bench_miplib_road [--cap S] [--aids 0|1] [--set solver_NAME=VALUE]... FILE.mps...
// --set adds a hidden option (a number) after the aids, e.g. the cut limits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mps_workbook.h"
#include "solve/result_records.h"
#include "solve_support/solve_workbook.h"

int main(int argc, char** argv) {
  double cap = 120;
  int aids = 1, first = 1;
  std::vector<std::pair<std::string, double>> extra;
  for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
    if (std::strcmp(argv[first], "--cap") == 0)
      cap = std::atof(argv[first + 1]);
    else if (std::strcmp(argv[first], "--aids") == 0)
      aids = std::atoi(argv[first + 1]);
    else if (std::strcmp(argv[first], "--set") == 0 && std::strchr(argv[first + 1], '='))
      extra.emplace_back(std::string(argv[first + 1], std::strchr(argv[first + 1], '=')),
                         std::atof(std::strchr(argv[first + 1], '=') + 1));
    else
      break;
  }
  if (first >= argc || cap <= 0) {
    std::fprintf(stderr, "usage: bench_miplib_road [--cap S] [--aids 0|1] [--set solver_NAME=VALUE]... FILE.mps...\n");
    return 2;
  }
  mpsbench::LayoutOptions options;
  options.integerGap = 0;
  options.nodes = options.integerSolutions = options.iterations = 1e9;
  options.seconds = cap;
  for (const char* aid : {"solver_dua", "solver_scl", "solver_pro", "solver_ofx", "solver_ibd", "solver_phr"})
    options.names.emplace_back(aid, aids ? 1 : 0);
  for (const auto& [name, value] : extra) options.names.emplace_back(name, value);
  int failures = 0;
  for (int a = first; a < argc; ++a) {
    const std::string path = argv[a];
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    fakehost::MpsModel model;
    std::string error;
    if (!fakehost::ReadMpsModel(path, model, error)) {
      std::printf("%s\terror\t%s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    solvetest::SolveWorkbook wb;
    wb.engine().SetPauseAnswer(-1);
    sheet::Workbook* book = nullptr;
    mpsbench::LayoutSummary summary;
    if (!mpsbench::LayOutModel(wb.app(), model, options, book, summary, error)) {
      std::printf("%s\terror\t%s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = wb.engine().RunInExcel(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto* record = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
    std::printf("%s\t%d\t%.12g\t%.3f\t%d\t%d\n", name.c_str(), result, book->sheet(0).GetValue(1, 1).number(), seconds,
                record ? record->subproblems : -1, record ? record->integerSolutions : -1);
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
