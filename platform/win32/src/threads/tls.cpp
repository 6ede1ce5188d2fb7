// Thread-local slots: an index is valid for every thread; a freshly allocated slot reads null on all
// threads, which a per-slot generation guarantees without visiting the threads.
#include <mutex>
#include <vector>

#include "common/guard.h"

using namespace win32::detail;

namespace {

constexpr DWORD kSlotCount = 1088;  // the platform's limit

struct Slots {
  std::mutex mutex;
  std::vector<uint64_t> generation = std::vector<uint64_t>(kSlotCount, 0);  // odd: allocated
};

Slots& S() {
  static Slots slots;
  return slots;
}

struct ThreadValue {
  uint64_t generation = 0;
  void* value = nullptr;
};
thread_local std::vector<ThreadValue> threadValues;

bool Allocated(DWORD index, uint64_t* generation) {
  if (index >= kSlotCount) return false;
  std::lock_guard lock(S().mutex);
  *generation = S().generation[index];
  return (*generation & 1) != 0;
}

}  // namespace

WIN32_API DWORD TlsAlloc() {
  return Guarded<DWORD>(TLS_OUT_OF_INDEXES, [] {
    std::lock_guard lock(S().mutex);
    for (DWORD i = 0; i < kSlotCount; ++i)
      if ((S().generation[i] & 1) == 0) {
        ++S().generation[i];
        return i;
      }
    return Fail<DWORD>(ERROR_NO_MORE_ITEMS, TLS_OUT_OF_INDEXES);
  });
}

WIN32_API BOOL TlsFree(DWORD index) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard lock(S().mutex);
    if (index >= kSlotCount || (S().generation[index] & 1) == 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    ++S().generation[index];
    return TRUE;
  });
}

WIN32_API LPVOID TlsGetValue(DWORD index) {
  return Guarded<LPVOID>(nullptr, [&]() -> LPVOID {
    uint64_t generation = 0;
    if (!Allocated(index, &generation)) return Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
    SetLastError(ERROR_SUCCESS);  // as on the platform: a null value is told from a failure this way
    if (index >= threadValues.size() || threadValues[index].generation != generation) return nullptr;
    return threadValues[index].value;
  });
}

WIN32_API BOOL TlsSetValue(DWORD index, LPVOID value) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    uint64_t generation = 0;
    if (!Allocated(index, &generation)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (index >= threadValues.size()) threadValues.resize(index + 1);
    threadValues[index] = {generation, value};
    return TRUE;
  });
}
