// Checked handles: every handle the stand-in hands out is a tagged number looked up in a table of
// live objects, never a raw pointer, so a stale or foreign handle is recognised and refused.
// A handle fits in 32 bits (as real handles do) and is never a valid MAKEINTRESOURCE value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace win32::detail {

// One tag per kind of handle, in the top byte.
enum class HandleKind : uintptr_t {
  Module = 0x4D,      // HMODULE
  Window = 0x57,      // HWND
  Key = 0x4B,         // HKEY (opened keys; the predefined roots have their published values)
  Find = 0x46,        // FindFirstFileW
  Resource = 0x52,    // HRSRC
  ResourceData = 0x44,// HGLOBAL of LoadResource
  Bitmap = 0x42,      // HBITMAP
  Cursor = 0x43,      // HCURSOR
  Drawing = 0x47,     // HBRUSH, HFONT and pens (HGDIOBJ)
  DeviceContext = 0x48,  // HDC
};

template <class T>
class HandleTable {
 public:
  explicit HandleTable(HandleKind kind) : tag_(static_cast<uintptr_t>(kind) << 24) {}

  uintptr_t Add(std::shared_ptr<T> object) {
    uintptr_t value;
    do {
      next_ = next_ % 0xFFFFFE + 1;
      value = tag_ | next_;
    } while (objects_.count(value) != 0);
    objects_.emplace(value, std::move(object));
    return value;
  }
  std::shared_ptr<T> Find(uintptr_t value) const {
    auto it = objects_.find(value);
    return it == objects_.end() ? nullptr : it->second;
  }
  template <class H>
  std::shared_ptr<T> Find(H handle) const {
    return Find(reinterpret_cast<uintptr_t>(handle));
  }
  bool Remove(uintptr_t value) { return objects_.erase(value) != 0; }
  template <class H>
  bool Remove(H handle) {
    return Remove(reinterpret_cast<uintptr_t>(handle));
  }
  const std::map<uintptr_t, std::shared_ptr<T>>& All() const { return objects_; }

 private:
  uintptr_t tag_;
  uintptr_t next_ = 0;
  std::map<uintptr_t, std::shared_ptr<T>> objects_;
};

template <class H>
H ToHandle(uintptr_t value) {
  return reinterpret_cast<H>(value);
}

}  // namespace win32::detail
