// Resources per module: the descriptor's table of compiled-in data, found by type and name (integer
// ids or strings, strings compared case-insensitively, "#123" meaning id 123), and string-table
// entries through LoadStringW. Handles check that their module is still loaded.
#include <cstring>
#include <mutex>

#include "common/guard.h"
#include "common/handles.h"
#include "modules/module_table.h"
#include "resources/resource_lookup.h"
#include "text/utf.h"

using namespace win32::detail;

namespace {

// Serves resources in two steps over handle tables: FindResourceW searches a module's descriptor
// and files the entry with its owner, and LoadResource turns that handle into a data handle for
// LockResource. SizeofResource works on the first kind of handle, while LoadStringW skips handles
// and searches directly. The searches go through FindModuleResource, which bitmaps use as well.
// One mutex covers both tables, and handles are resolved through Live, which takes that mutex
// itself.
struct FoundResource {
  HMODULE module;
  WIN32_RESOURCE resource;
};

struct ResourceHandles {
  std::mutex mutex;
  HandleTable<FoundResource> found{HandleKind::Resource};
  HandleTable<FoundResource> loaded{HandleKind::ResourceData};
};

ResourceHandles& Handles() {
  static ResourceHandles handles;
  return handles;
}

// A found or loaded resource whose module is still there.
std::shared_ptr<FoundResource> Live(HandleTable<FoundResource>& table, void* handle) {
  std::shared_ptr<FoundResource> r;
  {
    // The lock covers just the table look-up; the shared pointer keeps the record alive
    // afterwards. std::mutex is not recursive, so a caller must not hold it when calling Live.
    std::lock_guard lock(Handles().mutex);
    r = table.Find(handle);
  }
  // A handle outlives its module in the table, so an unloaded module is caught here and the caller
  // reports ERROR_INVALID_HANDLE.
  return r && IsLiveModule(r->module) ? r : nullptr;
}

}  // namespace

namespace win32::detail {

namespace {

// The integer id a resource name stands for (an integer resource or "#123"), or -1 for a string.
int ResourceId(LPCWSTR n) {
  if (IS_INTRESOURCE(n)) return static_cast<int>(reinterpret_cast<ULONG_PTR>(n));
  if (n[0] == L'#' && n[1]) {
    int v = 0;
    for (const wchar_t* p = n + 1; *p; ++p) {
      // Testing v before the multiplication keeps it from overflowing however long the digits run.
      // For "#70000" v reaches 70000 on the last digit and the final range test gives -1, so the
      // name counts as plain text; one more digit would stop here.
      if (*p < L'0' || *p > L'9' || v > 0xFFFF) return -1;
      v = v * 10 + (*p - L'0');
    }
    return v <= 0xFFFF ? v : -1;
  }
  return -1;
}

}  // namespace

bool SameResourceName(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  if (IS_INTRESOURCE(a) && IS_INTRESOURCE(b)) return a == b;  // most of a table: ids on both sides
  int ia = ResourceId(a), ib = ResourceId(b);
  // When either side is an id, both must give the same one: "#007" equals id 7, and "abc" (-1)
  // does not. Past this line both are real strings, so EqualsNoCase is never handed an integer
  // posing as a pointer.
  if (ia >= 0 || ib >= 0) return ia == ib;
  return EqualsNoCase(a, b);
}

bool FindModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type, HMODULE* owner, WIN32_RESOURCE* found) {
  if (!name || !type) return Fail(ERROR_INVALID_PARAMETER, false);
  ResolvedModule m{};
  if (!ResolveModule(module, &m)) return false;
  // Set as soon as the module resolves, so `owner` may be filled even when the resource is then
  // not found.
  if (owner) *owner = m.handle;
  const WIN32_MODULE_DESCRIPTOR* d = m.descriptor;
  if (!d || d->resourceCount + d->packedResourceCount == 0) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, false);
  // Remembers across both tables whether the type occurred at all, which decides between the two
  // "not found" errors at the end.
  bool typeSeen = false;
  for (size_t i = 0; i < d->resourceCount; ++i) {
    const WIN32_RESOURCE& r = d->resources[i];
    if (!SameResourceName(r.type, type)) continue;
    typeSeen = true;
    if (SameResourceName(r.name, name)) {
      *found = r;
      return true;
    }
  }
  // Packed entries have integer types and ids: a string type or name is none of theirs.
  const int typeId = d->packedResourceCount ? ResourceId(type) : -1;
  // A type of -1 skips the packed loop altogether, so the name is not parsed in that case.
  const int nameId = typeId >= 0 ? ResourceId(name) : -1;
  for (size_t i = 0; typeId >= 0 && i < d->packedResourceCount; ++i) {
    const WIN32_PACKED_RESOURCE& r = d->packedResources[i];
    if (r.type != typeId) continue;
    typeSeen = true;
    // The match is rebuilt as an ordinary entry, its data found by offset from the start of the
    // packed block, so callers cannot tell which table it came from.
    if (r.name == nameId) {
      *found = {MAKEINTRESOURCEW(r.type), MAKEINTRESOURCEW(r.name),
                static_cast<const unsigned char*>(d->packedBlock) + r.offset, r.size};
      return true;
    }
  }
  return Fail(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND, false);
}

}  // namespace win32::detail

WIN32_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return Guarded<HRSRC>(nullptr, [&]() -> HRSRC {
    HMODULE owner = nullptr;
    WIN32_RESOURCE r{};
    if (!FindModuleResource(module, name, type, &owner, &r)) return nullptr;
    std::lock_guard lock(Handles().mutex);
    // Each successful call adds a record and a new handle, even for a resource found before;
    // LoadResource is where duplicates are merged.
    return ToHandle<HRSRC>(Handles().found.Add(std::make_shared<FoundResource>(FoundResource{owner, r})));
  });
}

WIN32_API HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  return Guarded<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
    // Live must come before the lock below, as it locks the same mutex.
    auto r = Live(Handles().found, resource);
    if (!r) return Fail<HGLOBAL>(ERROR_INVALID_HANDLE, nullptr);
    // A null module skips the ownership check; any other must be the one the resource was found
    // in.
    if (module && module != r->module) return Fail<HGLOBAL>(ERROR_INVALID_HANDLE, nullptr);
    std::lock_guard lock(Handles().mutex);
    // Loading the same resource twice gives the same handle, as the platform's mapped data does.
    for (const auto& [value, loaded] : Handles().loaded.All())
      if (loaded->resource.data == r->resource.data && loaded->resource.size == r->resource.size &&
          loaded->module == r->module)
        return ToHandle<HGLOBAL>(value);
    return ToHandle<HGLOBAL>(Handles().loaded.Add(std::make_shared<FoundResource>(*r)));
  });
}

WIN32_API LPVOID LockResource(HGLOBAL data) {
  return Guarded<LPVOID>(nullptr, [&]() -> LPVOID {
    auto r = Live(Handles().loaded, data);
    if (!r) return Fail<LPVOID>(ERROR_INVALID_HANDLE, nullptr);
    // The pointer leads to the module's own data, not a copy; the cast merely satisfies the return
    // type and does not make the data writable.
    return const_cast<void*>(r->resource.data);
  });
}

WIN32_API DWORD SizeofResource(HMODULE module, HRSRC resource) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    auto r = Live(Handles().found, resource);
    if (!r || (module && module != r->module)) return Fail<DWORD>(ERROR_INVALID_HANDLE, 0);
    return r->resource.size;
  });
}

WIN32_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  return Guarded<int>(0, [&]() -> int {
    if (!buffer || bufferMax < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    // MAKEINTRESOURCEW keeps the low 16 bits, so without this test id 0x10001 would fetch string
    // 1.
    if (id > 0xFFFF) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    WIN32_RESOURCE r{};
    if (!FindModuleResource(instance, MAKEINTRESOURCEW(id), RT_STRING, nullptr, &r)) return 0;
    const auto* text = static_cast<const wchar_t*>(r.data);
    // The length comes from the resource's size, not from a terminator: with 4-byte characters, 24
    // bytes are 6 characters.
    int length = static_cast<int>(r.size / sizeof(wchar_t));
    // With size 0, `buffer` is really the address of a pointer, which receives the text in place.
    // The caller must go by the returned length, as no terminator is promised.
    if (bufferMax == 0) {
      *reinterpret_cast<const wchar_t**>(buffer) = text;
      return length;
    }
    // One place is kept for the terminator: 10 characters into a buffer of 5 copy 4 and return 4.
    // Cutting the text short is not reported as an error.
    int copied = length < bufferMax - 1 ? length : bufferMax - 1;
    if (copied > 0) std::memcpy(buffer, text, static_cast<size_t>(copied) * sizeof(wchar_t));
    buffer[copied] = 0;
    return copied;
  });
}
