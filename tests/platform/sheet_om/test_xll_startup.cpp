// A small XLL for the start-up tests: it registers nothing, and counts its opens and closes so the
// test sees the spreadsheet call them.
#include <cstdint>

namespace {
int32_t g_open = 0;
}

extern "C" {
__attribute__((visibility("default"))) int32_t xlAutoOpen() { return ++g_open; }
__attribute__((visibility("default"))) int32_t xlAutoClose() {
  --g_open;
  return 1;
}
__attribute__((visibility("default"))) int32_t OpenCount() { return g_open; }
}
