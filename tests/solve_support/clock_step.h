// Time on the whole road, made deterministic: the stand-in's clock is driven, and a volatile test
// worksheet function CLOCKSTEP advances it by a fixed step on every recalculation. Time limits and
// times without improvement are then counted in recalculations, and a seeded run repeats exactly.
// CLOCKSTEP(range), when given a range, also records the range's values at each recalculation: the
// points a solve tried, in order.
#pragma once

#include <memory>
#include <vector>

#include "solve_support/solve_workbook.h"

namespace solvetest {

class ClockStep {
 public:
  // Drives the clock from `startTickMs` and registers CLOCKSTEP with the workbook's application.
  // The workbook must outlive the recalculations; the function stays registered after this object
  // goes (it then only advances the clock), and the real clock comes back.
  explicit ClockStep(SolveWorkbook& wb, unsigned long long startTickMs = 1000);
  ~ClockStep();
  ClockStep(const ClockStep&) = delete;
  ClockStep& operator=(const ClockStep&) = delete;

  void SetStep(int milliseconds);  // per recalculation; 1 at first
  // Clears the count of recalculations and the trace.
  void Reset();
  long Recalcs() const;
  const std::vector<std::vector<double>>& Trace() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace solvetest
