// Critical sections (recursive, as on the platform) and interlocked counters.
#include <memory>
#include <mutex>

#include "common/guard.h"

using namespace win32::detail;

namespace {
// Null for a null section and for one that DeleteCriticalSection has cleared: Enter and Leave then
// do nothing and TryEnter answers FALSE.
std::recursive_mutex* Impl(LPCRITICAL_SECTION cs) { return cs ? static_cast<std::recursive_mutex*>(cs->impl) : nullptr; }
}  // namespace

WIN32_API void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  GuardedVoid([&] {
    if (!cs) return;
    cs->impl = std::make_unique<std::recursive_mutex>().release();  // owned until DeleteCriticalSection
  });
}

WIN32_API void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  // Takes back the ownership that InitializeCriticalSection released and frees the mutex on
  // return. With impl cleared below, a second call deletes nothing.
  std::unique_ptr<std::recursive_mutex> owner(Impl(cs));
  cs->impl = nullptr;
}

WIN32_API void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  GuardedVoid([&] {
    if (auto* m = Impl(cs)) m->lock();
  });
}

WIN32_API void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  GuardedVoid([&] {
    if (auto* m = Impl(cs)) m->unlock();
  });
}

WIN32_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto* m = Impl(cs);
    // The owning thread succeeds again here, and must call LeaveCriticalSection once for every
    // successful entry.
    return m && m->try_lock() ? TRUE : FALSE;
  });
}

WIN32_API LONG InterlockedIncrement(LONG volatile* value) {
  // Returns the new value, not the old one: a counter at 4 becomes 5 and 5 is returned.
  return __atomic_add_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}

WIN32_API LONG InterlockedDecrement(LONG volatile* value) {
  return __atomic_sub_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
