// The reader of a model saved in cells in the classic form: walks the load range cell by cell,
// recognises the objective, the variable blocks and the constraints by the shape of each cell's
// formula (the forms SolvSave writes and those older versions wrote), and plans every other cell
// as an option list. It changes nothing: the load applies what it read once the whole read
// succeeded.
#pragma once

#include <afx.h>

#include <cstdint>
#include <vector>

#include "hostbridge/excel_range.h"
#include "macroapi/saved_option_lists.h"

namespace Ambrel::Macro {

// A block or constraint as read; texts in the spreadsheet's English notation.
struct SavedEntry {
  CString reference;  // the block's cells, the constraint's left-hand side
  CString rhs;        // relations 1 to 3
  CString comment;
  int32_t relation = 0;
};

struct SavedModelRead {
  SavedModelRead() = default;
  SavedModelRead(const SavedModelRead&) = delete;
  SavedModelRead& operator=(const SavedModelRead&) = delete;
  ~SavedModelRead() { ClearPlan(options); }

  bool objectiveRead = false;  // an objective cell, or a first block without one
  int32_t goal = 1;            // 1 maximise, 2 minimise, 3 value of
  CString objective;           // empty: no objective
  CString target = L"0";
  std::vector<SavedEntry> blocks;
  std::vector<SavedEntry> constraints;
  std::vector<PlannedOption> options;
};

// Reads the range into `out`. Throws ShortOptionList for an option list too short for its layout,
// Excel::CComException when the spreadsheet refuses a reference or a conversion.
void ReadSavedModelRange(Excel::CExcelRange& range, OptionListState& state, SavedModelRead& out);

}  // namespace Ambrel::Macro
