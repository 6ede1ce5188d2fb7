// Heap blocks behind the records the host builds (texts, area blocks, element arrays). One place
// allocates and releases them, so that every payload a record owns has the same origin.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace sheet::capi::detail {

// Zeroed, aligned for any record type; throws std::bad_alloc.
inline void* AllocatePayload(std::size_t bytes) {
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

inline void FreePayload(void* block) noexcept { std::free(block); }

template <class T>
T* AllocateArray(std::size_t count) {
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
  return static_cast<T*>(AllocatePayload(count * sizeof(T)));
}

}  // namespace sheet::capi::detail
