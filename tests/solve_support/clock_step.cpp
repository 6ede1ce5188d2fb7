// CLOCKSTEP on the stand-in's driven clock.
#include "solve_support/clock_step.h"

#include <utility>

#include "sheet/functions.h"
#include "win32/testing.h"

namespace solvetest {

// Keeps the recalculation count, the step and the recorded values in one block shared by the
// ClockStep object and the registered worksheet function, so the function can still run once the
// object is gone.
struct ClockStep::State {
  int step = 1;
  long recalcs = 0;
  std::vector<std::vector<double>> trace;
};

ClockStep::ClockStep(SolveWorkbook& wb, unsigned long long startTickMs) : state_(std::make_shared<State>()) {
  win32::UseDrivenClock(startTickMs);
  sheet::FunctionDef clock;
  clock.name = L"CLOCKSTEP";
  clock.isVolatile = true;
  clock.maxArgs = 1;
  clock.args = {sheet::ArgKind::Numbers};
  clock.impl = [state = state_](sheet::CallContext& call) -> sheet::Operand {
    ++state->recalcs;
    // A call without a range still counts and still advances the clock but adds no entry, so the
    // trace can be shorter than the count.
    if (call.ArgCount() > 0 && !call.IsMissing(0))
      state->trace.emplace_back(call.Numbers(0).begin(), call.Numbers(0).end());
    win32::AdvanceClock(static_cast<DWORD>(state->step));
    return sheet::Value::Num(0);
  };
  wb.app().functions().Register(std::move(clock));
}

ClockStep::~ClockStep() {
  win32::UseRealClock();
}

void ClockStep::SetStep(int milliseconds) {
  state_->step = milliseconds;
}

// The step and the clock's current time stay as they are.
void ClockStep::Reset() {
  state_->recalcs = 0;
  state_->trace.clear();
}

long ClockStep::Recalcs() const {
  return state_->recalcs;
}

const std::vector<std::vector<double>>& ClockStep::Trace() const {
  return state_->trace;
}

}  // namespace solvetest
