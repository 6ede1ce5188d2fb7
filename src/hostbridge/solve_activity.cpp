// The running-solve depth of the module and the listeners of the outermost solve's end.
#include "hostbridge/solve_activity.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Ambrel {
namespace {

int g_depth = 0;
std::vector<std::pair<void*, SolveEndedCallback>> g_listeners;

}  // namespace

CSolveInProgress::CSolveInProgress() { ++g_depth; }

CSolveInProgress::~CSolveInProgress() {
  if (--g_depth > 0) return;
  g_depth = 0;
  // A copy: a listener may remove itself while it is told.
  const auto listeners = g_listeners;
  for (const auto& [owner, callback] : listeners) {
    try {
      callback(owner);
    } catch (...) {
      // Nothing leaves Solve's epilogue.
    }
  }
}

bool IsSolveRunning() { return g_depth > 0; }

void AddSolveEndedListener(void* owner, SolveEndedCallback callback) {
  RemoveSolveEndedListener(owner);
  if (callback) g_listeners.emplace_back(owner, callback);
}

void RemoveSolveEndedListener(void* owner) {
  g_listeners.erase(std::remove_if(g_listeners.begin(), g_listeners.end(),
                                   [owner](const auto& entry) { return entry.first == owner; }),
                    g_listeners.end());
}

}  // namespace Ambrel
