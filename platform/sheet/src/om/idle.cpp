// Idle passes after outside calls.
#include "om/idle.h"

#include "win32/testing.h"

namespace sheet::om {
namespace {
thread_local int g_depth = 0;
thread_local bool g_pumping = false;
}  // namespace

int RunIdle() {
  if (g_pumping) return 0;
  g_pumping = true;
  int count = 0;
  try {
    count = win32::PumpIdle();
  } catch (...) {
  }
  g_pumping = false;
  return count;
}

CallScope::CallScope() { ++g_depth; }
CallScope::~CallScope() {
  if (--g_depth == 0) RunIdle();
}

}  // namespace sheet::om
