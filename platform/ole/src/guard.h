// The boundary of every exported entry point: no exception leaves the library; it becomes the
// entry's documented failure value.
#pragma once

#include <new>

#include "win32/types.h"

namespace ole {

template <class F>
HRESULT Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

template <class T, class F>
T GuardedValue(T failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace ole
