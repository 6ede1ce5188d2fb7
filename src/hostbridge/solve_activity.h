// Whether a Solve is running in this module. Solve runs inside the spreadsheet's macro call and may
// be entered again through it (a CALL made during a solve); the event listener must never start an
// automatic re-solve inside a running one, and hears when the outermost solve has ended so that an
// event it held back can be handled then.
#pragma once

namespace Ambrel {

// Held on the stack of every Solve call.
class CSolveInProgress {
 public:
  CSolveInProgress();
  ~CSolveInProgress();
  CSolveInProgress(const CSolveInProgress&) = delete;
  CSolveInProgress& operator=(const CSolveInProgress&) = delete;
};

bool IsSolveRunning();

// Called once each time the outermost running Solve ends. One listener per owner.
using SolveEndedCallback = void (*)(void* owner);
void AddSolveEndedListener(void* owner, SolveEndedCallback callback);
void RemoveSolveEndedListener(void* owner);

}  // namespace Ambrel
