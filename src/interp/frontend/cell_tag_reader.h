// Reader of a simulation add-in's convention of hidden sheet-level names: per sheet the headers
// ZA0F, ZA0A, ZA0C and ZA0D (count and highest number of their items) and the numbered names
// ZF%d (forecasts), ZA%d (assumptions), ZC%d (correlations) and ZD%d (decisions), each a list of
// "+"-separated tokens. Forecast cells become outputs, assumption cells get code that calls the
// matching cb_ distribution, correlations go to the uncertainty model as pairwise records and
// decision cells become decision variables.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/convention_reader.h"

namespace interp {

// The cb_ distribution of an assumption's kind token ("a" normal ... "pa" min extreme).
struct CellTagDistribution {
  int32_t kind = 0;  // 0: none
  int32_t id = 0;
  const wchar_t* name = nullptr;
};
CellTagDistribution CellTagDistributionOf(std::wstring_view token);

class CellTagReader {
 public:
  CellTagReader(ConventionSource& source, const ConventionTarget& target) : source_(source), target_(target) {}
  bool Read(int32_t& forecasts, int32_t& assumptions, int32_t& correlations, int32_t& decisions);

 private:
  enum class Outcome { kRead, kSkipped, kFailed };
  struct Parameter {
    double value = 0;
    std::wstring reference;  // empty for a value
  };
  // The name's tokens; false when the sheet has no such name.
  bool Tokens(const std::wstring& name, std::vector<std::wstring>& out);
  // Visits item names from the header's highest number down until its count is read.
  bool ReadNumbered(wchar_t letter, Outcome (CellTagReader::*item)(int32_t), int32_t& total);
  Outcome ReadForecast(int32_t n);
  Outcome ReadAssumption(int32_t n);
  Outcome ReadCorrelation(int32_t n);
  Outcome ReadDecision(int32_t n);
  bool Reference(std::wstring_view text, CellRange& out) const;
  Outcome Fail(const std::wstring& detail);

  ConventionSource& source_;
  ConventionTarget target_;
  int32_t sheet_ = 0;
};

}  // namespace interp
