// The COM library's initialisation count and task memory.
#include <atomic>
#include <cstdlib>

#include "ole2.h"

namespace {
// Keeps one initialisation count for the whole process, not per thread, and serves task memory
// from the C heap.
std::atomic<int> initCount{0};
}

WIN32_API HRESULT CoInitializeEx(LPVOID, DWORD) { return initCount.fetch_add(1) == 0 ? S_OK : S_FALSE; }
WIN32_API HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
WIN32_API void CoUninitialize() {
  int count = initCount.load();
  // A failed exchange reloads count, and the loop stops at zero, so a surplus call changes
  // nothing.
  while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
  }
}
WIN32_API HRESULT OleInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
WIN32_API void OleUninitialize() { CoUninitialize(); }

// A request for 0 bytes still allocates one, so null means only failure.
WIN32_API LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
WIN32_API LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size) { return std::realloc(memory, size ? size : 1); }
WIN32_API void CoTaskMemFree(LPVOID memory) { std::free(memory); }
