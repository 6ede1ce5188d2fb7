// The trial solution display: the answer of the solve context's pause. With no ShowRef macro it
// shows the Show Trial Solution dialog; with one it runs that macro of the active workbook.
#pragma once

#include <cstdint>

#include "solve/solve_services.h"

namespace Ambrel::Macro {

// 0 stop, 1 continue, 2 restart; every failure stops.
int32_t ShowTrialSolution(int32_t reason);

// The pause the add-in installs in the solve context.
class TrialSolutionDisplay final : public TrialSolutionPause {
 public:
  int32_t Show(int32_t reason, int32_t stopCode) override;
};

}  // namespace Ambrel::Macro
