// CTabProblem: the Problem page shared by the engine options dialogs. It shows the current
// problem's size (set up and torn down by the solve entry's action 10 each time the page is
// created) beside the engine's size limits ("Unlimited" for 2147483647). All fields are read-only.
#pragma once

#include <cstdint>

#include "dialogs/tab_sheet.h"

class CEngineInfo;

class CTabProblem : public CTabPage {
 public:
  explicit CTabProblem(const CEngineInfo& engine);

  // Variables, constraints, bounds and integers of the current problem; zeros when it cannot be set up.
  int32_t m_counts[4] = {0, 0, 0, 0};
  CString m_limits[4];

  // The counts as action 10 leaves them in result buffer 0 (zeros when there is none).
  void ReadCounts();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};
