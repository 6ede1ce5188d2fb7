// Exported entry points catch everything: a failure inside the stand-in becomes the entry's
// documented error value and a last-error code, never an exception crossing the C boundary.
#pragma once

#include <new>

#include "win32/api.h"

namespace win32::detail {

template <class R, class F>
R Guarded(R onError, F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INTERNAL_ERROR);
  }
  return onError;
}

// For entries without a return value.
template <class F>
void GuardedVoid(F&& body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INTERNAL_ERROR);
  }
}

// Sets the last error and returns the value to give back, for one-line failure returns.
template <class R>
R Fail(DWORD code, R value) {
  SetLastError(code);
  return value;
}

}  // namespace win32::detail
