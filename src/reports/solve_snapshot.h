// What a report that runs solves of its own (Limits, Feasibility, Scaling) leaves as it found it:
// the values of the model's variable cells, the hidden names it changes (their RefersTo texts,
// verbatim, or their absence) and the solve context's result buffers, values from before the solve
// and statistics. The finishing step keeps or restores the user's solution after such a report, and
// the reports written after it read the buffers: both must meet the user's solve, not the report's.
#pragma once

#include <afx.h>
#include <oleauto.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "hostbridge/excel_range.h"
#include "hostbridge/excel_workbook.h"
#include "solve/solve_context.h"

namespace Ambrel::Reports {

class SolveStateSnapshot {
 public:
  // Takes the snapshot of the active model sheet: its variable blocks (solver_adj, solver_adj1, ...
  // up to the first missing number), the listed names, and the solve context's state, which is
  // moved out of the context so that the report's own solves cannot free it.
  SolveStateSnapshot(Excel::CExcelWorksheet modelSheet, std::initializer_list<const wchar_t*> names);
  // Puts everything back; failures there are swallowed (the destructor runs on every path).
  ~SolveStateSnapshot();
  SolveStateSnapshot(const SolveStateSnapshot&) = delete;
  SolveStateSnapshot& operator=(const SolveStateSnapshot&) = delete;

  // Writes the variable cells' values back (the report's solves moved them).
  void RestoreValues();
  // Writes the listed names back as they were: the same RefersTo text, or deleted when absent.
  void RestoreNames();
  // Whether the listed name existed when the snapshot was taken.
  bool HadName(const wchar_t* name) const;

 private:
  struct SavedArea {
    Excel::CExcelRange range;
    VARIANT values;
  };
  struct SavedName {
    CString name;
    bool present = false;
    CString refersTo;
  };
  void RestoreContext();

  Excel::CExcelWorksheet m_modelSheet;
  std::vector<SavedArea> m_areas;
  std::vector<SavedName> m_names;

  bool m_haveContext = false;
  std::array<void*, kResultBufferCount> m_buffers{};
  std::array<size_t, kResultBufferCount> m_bufferSizes{};
  std::array<ResultBufferKind, kResultBufferCount> m_bufferKinds{};
  std::vector<double> m_savedValues;
  bool m_hasSavedValues = false;
  SolveStatistics m_statistics;
  int64_t m_startTime = 0, m_endTime = 0;
  double m_recordedObjective = 0;
};

}  // namespace Ambrel::Reports
