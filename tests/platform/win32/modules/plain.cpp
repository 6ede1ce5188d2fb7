// Test module without a declaration: no entry, no tables; its exports are found by name only.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int PlainValue() { return 99; }
// Uses the C library, so that "malloc" is a symbol reachable through this module but not its own.
extern "C" __attribute__((visibility("default"))) void* PlainAllocate() { return std::malloc(1); }
