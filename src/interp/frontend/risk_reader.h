// Readers of two simulation add-ins' output conventions. The risk reader makes every cell that
// calls a risk output or statistic function a simulation output; the XLSIM reader takes the output
// cells listed in the workbook name XLSIMSIM and the parameter cell of XLSIMPARAM, whose target
// cell is given code that calls xlsim_param on its source cell.
#pragma once
#include <string>
#include <string_view>

#include "interp/frontend/convention_reader.h"

namespace interp {

class RiskReader {
 public:
  RiskReader(ConventionSource& source, const ConventionTarget& target) : source_(source), target_(target) {}
  // Adds every cell found as an output; count is the number of cells.
  bool Read(int32_t& count);

 private:
  ConventionSource& source_;
  ConventionTarget target_;
};

class XlsimReader {
 public:
  XlsimReader(ConventionSource& source, const ConventionTarget& target) : source_(source), target_(target) {}
  // Adds the first cell of every listed output as an output; count is the number of outputs.
  bool Read(int32_t& count);

 private:
  // Items of a name text: up to "," or "}" (double quotes not copied); false when the text ended
  // without one.
  struct Cursor {
    std::wstring text;
    size_t at = 0;
    bool Next(std::wstring& item);
    bool AtEnd() const { return at >= text.size(); }
  };
  bool NameText(std::wstring_view name, Cursor& cursor);
  bool NextOutputItem(std::wstring& item);
  bool ReadOutputs(std::vector<CellRange>& outputs);
  bool ReadParam(std::vector<CellRange>& outputs);
  bool BuildParamCode(const std::wstring& source, const std::wstring& target);

  ConventionSource& source_;
  ConventionTarget target_;
  Cursor main_, list_;
  bool sim_ = false;  // "Sim" layout (one name); false for "LONG" (continuation names)
};

}  // namespace interp
