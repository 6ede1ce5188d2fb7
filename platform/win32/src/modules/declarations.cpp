// Win32DeclareModule: runs from a module's static initialiser, inside the dynamic linker, so it only
// files the descriptor under a leaf lock and never calls back.
#include "modules/declarations.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <mutex>

namespace win32::detail {
namespace {

struct Declarations {
  std::mutex mutex;
  std::map<const void*, const WIN32_MODULE_DESCRIPTOR*> byLinkMap;
};

Declarations& State() {
  static Declarations state;
  return state;
}

}  // namespace

const void* LinkMapOf(const void* address) {
  if (!address) return nullptr;
  // The loader's own lookup by address (no symbol search): modules ask for their own handle often.
  dl_find_object found{};
  if (_dl_find_object(const_cast<void*>(address), &found) == 0) return found.dlfo_link_map;
  Dl_info info{};
  link_map* map = nullptr;
  if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

const WIN32_MODULE_DESCRIPTOR* DeclaredDescriptor(const void* linkMap) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.byLinkMap.find(linkMap);
  return it == s.byLinkMap.end() ? nullptr : it->second;
}

void ForgetDeclaration(const void* linkMap) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.byLinkMap.erase(linkMap);
}

}  // namespace win32::detail

WIN32_API void Win32DeclareModule(const WIN32_MODULE_DESCRIPTOR* descriptor) {
  try {
    const void* map = win32::detail::LinkMapOf(descriptor);
    if (!map) return;
    auto& s = win32::detail::State();
    std::lock_guard lock(s.mutex);
    s.byLinkMap[map] = descriptor;
  } catch (...) {
    // A module that cannot be filed loads without its descriptor; nothing may escape a static initialiser.
  }
}
