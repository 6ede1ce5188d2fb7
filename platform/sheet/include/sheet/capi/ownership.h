// Which results the host has handed to add-ins and not yet had back through xlFree.
//
// A result is known by the address of its payload (text, area block, element array), which the
// add-in's record and any copy of it share; a result without a payload (a number, a boolean, ...)
// owns nothing and needs no release. Releasing a result twice, releasing a record the host never
// handed out, and never releasing a result are reported (diagnostics.h), never fatal. Leaks are
// reported when asked (CheckLeaks) and, in debug builds, at process exit on stderr.
#pragma once

#include <cstddef>
#include <memory>

#include "xlcall.h"

namespace sheet::capi {

enum class ReleaseOutcome {
  released,       // a tracked result: its payload is freed
  nothingOwned,   // a record without payload: nothing to do
  doubleFree,     // its payload was released before (reported)
  unknownRecord,  // its payload was never handed out by the host (reported)
};

class OwnershipTracker {
 public:
  OwnershipTracker();
  OwnershipTracker(const OwnershipTracker&) = delete;
  OwnershipTracker& operator=(const OwnershipTracker&) = delete;
  ~OwnershipTracker();  // releases what is left (and reports it on stderr in debug builds)

  // Takes over a host-built record that is being handed out; `xlfn` is the function that
  // produced it (for the leak report). Records without payload are not tracked.
  void Adopt(const XLOPER12& result, int xlfn);
  void Adopt(const XLOPER& result, int xlfn);

  // xlFree of one record.
  ReleaseOutcome Release(const XLOPER12& record);
  ReleaseOutcome Release(const XLOPER& record);

  bool IsTracked(const void* payload) const;
  std::size_t Outstanding() const;
  // Reports every outstanding result as a leak (they stay tracked); returns how many there are.
  std::size_t CheckLeaks();
  // Releases every outstanding result without reporting.
  void ReleaseAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The process's tracker, used by the C API entries.
OwnershipTracker& Tracker();

}  // namespace sheet::capi
