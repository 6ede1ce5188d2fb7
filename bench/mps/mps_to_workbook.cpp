// mps_to_workbook IN.mps OUT.xlsx [options]: writes an MPS model as a workbook whose model the
// add-in solves (see mps_workbook.h). Prints one line: name, columns, rows, integer columns and
// model constraints. Exit 0 on success, 1 for a file that cannot be read or written, 2 for usage.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "mps_workbook.h"
#include "sheet/xlsx.h"

namespace {

// All arguments are parsed before any file is touched. The model is then read, laid out in a
// workbook held in memory and saved, and a stage that fails prints its message and ends the run
// with code 1. Each option overwrites its field of one LayoutOptions value, so the last of a
// repeated option holds, whereas --set entries accumulate.
int Usage() {
  std::cerr << "usage: mps_to_workbook IN.mps OUT.xlsx [--iterations N] [--seconds S] [--nodes N]\n"
               "                       [--integer-solutions N] [--integer-gap G] [--negate-objective-rhs]\n"
               "                       [--constraint-per-row]\n"
               "                       [--set solver_xxx=VALUE ...]\n"
               "Limits left out keep the add-in's defaults; the objective constant is GLPK's (the RHS\n"
               "entry of the objective row as it stands) unless --negate-objective-rhs. With\n"
               "--constraint-per-row every row and bounded column is a model constraint of its own.\n";
  return 2;
}

// strtod leaves end at the first character it did not use, so "12x" is refused as well as empty
// text. out is overwritten even when the result is false.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  mpsbench::LayoutOptions options;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--negate-objective-rhs") {
      options.negateObjectiveRhs = true;
      continue;
    }
    if (arg == "--constraint-per-row") {
      options.constraintPerRow = true;
      continue;
    }
    // A --set with nothing after it fails this test, matches no name in the table below and so
    // ends in the usage text.
    if (arg == "--set" && i + 1 < argc) {
      const std::string setting = argv[++i];
      const size_t eq = setting.find('=');
      double value = 0;
      // The npos test has to come first, because eq + 1 would otherwise wrap to 0. For
      // solver_scl=1 the name is solver_scl and the value 1; text values are refused.
      if (eq == std::string::npos || setting.compare(0, 7, "solver_") != 0 ||
          !ParseNumber(setting.c_str() + eq + 1, value))
        return Usage();
      options.names.emplace_back(setting.substr(0, eq), value);
      continue;
    }
    double* target = arg == "--iterations"          ? &options.iterations
                     : arg == "--seconds"           ? &options.seconds
                     : arg == "--nodes"             ? &options.nodes
                     : arg == "--integer-solutions" ? &options.integerSolutions
                     : arg == "--integer-gap"       ? &options.integerGap
                                                    : nullptr;
    // An unknown option leaves target null, which is tested before ParseNumber writes through it.
    if (!target || i + 1 >= argc || !ParseNumber(argv[i + 1], *target)) return Usage();
    ++i;
  }
  fakehost::MpsModel model;
  std::string error;
  if (!fakehost::ReadMpsModel(argv[1], model, error)) {
    std::cerr << "mps_to_workbook: " << error << '\n';
    return 1;
  }
  sheet::Application app;
  sheet::Workbook* book = nullptr;
  mpsbench::LayoutSummary summary;
  if (!mpsbench::LayOutModel(app, model, options, book, summary, error)) {
    std::cerr << "mps_to_workbook: " << argv[1] << ": " << error << '\n';
    return 1;
  }
  const std::string out = argv[2];
  const sheet::xlsx::SaveResult saved = sheet::xlsx::SaveWorkbook(*book, std::wstring(out.begin(), out.end()));
  if (!saved) {
    std::wcerr << L"mps_to_workbook: " << saved.error << L'\n';
    return 1;
  }
  std::cout << model.name << ' ' << summary.variables << ' ' << summary.rows << ' ' << summary.integers << ' '
            << summary.constraints << '\n';
  return 0;
}
