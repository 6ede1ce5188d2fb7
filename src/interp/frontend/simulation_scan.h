// The scan of a Monte Carlo simulation model written into the workbook as calls of the add-in's
// simulation functions: certified distributions (zymcertify), options (zymoption), uncertain cells
// (distribution calls, one per formula), outputs (zymoutput) and the cells that statistics
// summarise. Uncertain cells are entered in the uncertainty model, calls of a certified
// distribution are rewritten into its call, and outputs become functions of the model.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/convention_reader.h"
#include "interp/values/typed_value.h"

namespace interp {

// A distribution certified under a name: the call it stands for.
struct CertifiedDistribution {
  CellRef cell;
  std::wstring name;      // as written
  std::wstring callText;  // lower case, "zymnormal(10, 2)"
  TypedValue data;        // the first argument's value of a zymslurp call
  bool hasData = false;
};

struct SimulationOptions {
  int32_t simulations = -1, trials = -1, seed = -1;
  uint8_t generator = 255, samplingMethod = 255;
  uint8_t streams = 255, useCorrelation = 255, evaluationMode = 255;  // 0 or 1 when given
};

class SimModelScanner {
 public:
  SimModelScanner(ConventionSource& source, const ConventionTarget& target) : source_(source), target_(target) {}
  // resolveByDefault: rewrite certified calls unless the evaluation-mode option says 0.
  bool Scan(bool resolveByDefault, int32_t& outputCells, int32_t& uncertainCells, int32_t& certifyCells);

  bool ParseCertifyCell(const FoundFormula& cell, CertifiedDistribution& out);
  void ParseOptionCell(std::wstring_view formula);

  SimulationOptions options;
  std::vector<std::unique_ptr<CertifiedDistribution>> certified;

 private:
  const CertifiedDistribution* FindCertified(std::wstring_view name) const;
  bool ResolveCertified(const CellRef& cell, std::wstring& columnName, int32_t& column, const CertifiedDistribution*& used);
  // The argument of index (0-based) of the call that starts at text[open] == '(' as a range.
  bool ArgumentRange(std::wstring_view text, size_t open, int32_t index, const CellRef& cell, CellRange& out);

  ConventionSource& source_;
  ConventionTarget target_;
};

// The 44 distribution names and the 22 statistic names, lower case.
const std::vector<std::wstring>& SimulationDistributionNames();
const std::vector<std::wstring>& SimulationStatisticNames();

}  // namespace interp
