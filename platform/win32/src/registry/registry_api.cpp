// The Reg* functions over the in-memory registry; every change is written through to the file
// (at once, or when the open change set ends).
#include <cstring>

#include "common/guard.h"
#include "registry/registry_store.h"
#include "text/utf.h"

using namespace win32::detail;

namespace {

// Serves the registry calls from one shared store that is locked for the length of each call. A
// call turns its HKEY into a key plus the access rights kept with that handle, checks those rights
// where it needs them, then reads or edits the key tree. Edits to the tree are passed to
// NoteChange while the lock is still held. Results go back as status codes, and the two Deliver
// functions hold the buffer-size rules shared by the query and enumeration calls.
constexpr REGSAM kAllAccess = 0xFFFFFFFFu;
// A request with this bit set is widened to kAllAccess by NewHandle, so later access tests on that
// handle pass.
constexpr REGSAM kMaximumAllowed = 0x02000000u;

// When status is not ERROR_SUCCESS, key is null, so callers must test status before touching key.
struct Target {
  std::shared_ptr<RegKey> key;
  REGSAM access = 0;
  LSTATUS status = ERROR_SUCCESS;
};

// A handle: one of the predefined roots or an opened key.
Target Open(RegistryStore& s, HKEY handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  // The roots are not in the handle table; the handle value itself gives the index, so 0x80000001
  // yields roots[1]. They carry full access.
  if (value >= 0x80000000u && value <= 0x80000002u)
    return {s.tree.roots[value - 0x80000000u], kAllAccess, ERROR_SUCCESS};
  auto open = s.handles.Find(handle);
  if (!open) return {nullptr, 0, ERROR_INVALID_HANDLE};
  // An open handle shares ownership of its key, so the object outlives its removal from the tree.
  // The flag is what stops further use through old handles.
  if (open->key->deleted) return {nullptr, 0, ERROR_KEY_DELETED};
  return {open->key, open->access, ERROR_SUCCESS};
}

// Splits "a\b\c" into components; a leading or doubled '\' is a bad path, a trailing one is ignored.
bool SplitKeyPath(std::wstring_view path, std::vector<std::wstring_view>* parts) {
  if (!path.empty() && path.front() == L'\\') return false;
  while (!path.empty()) {
    size_t cut = path.find(L'\\');
    std::wstring_view part = path.substr(0, cut);
    if (part.empty()) return false;
    parts->push_back(part);
    if (cut == std::wstring_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return true;
}

HKEY NewHandle(RegistryStore& s, std::shared_ptr<RegKey> key, REGSAM access) {
  if (access & kMaximumAllowed) access = kAllAccess;
  return ToHandle<HKEY>(s.handles.Add(std::make_shared<OpenKey>(OpenKey{std::move(key), access})));
}

// The rules of RegQueryValueEx for the caller's data buffer.
LSTATUS DeliverData(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  // The type is written even when the buffer turns out too small. For a 10-byte value, *size of 4
  // gives ERROR_MORE_DATA with *size set to 10 and `data` untouched; a null `data` gives the same
  // size with success.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = v.type;
  auto needed = static_cast<DWORD>(v.data.size());
  if (!size) return ERROR_SUCCESS;
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty value may have a null data pointer, which memcpy must not be given.
  if (needed) std::memcpy(data, v.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// A name into a buffer counted in characters with room for the zero; the size comes back without it.
LSTATUS DeliverName(std::wstring_view name, LPWSTR buffer, LPDWORD size) {
  // "abc" needs *size of at least 4: with 3 this fails and leaves both buffer and *size alone,
  // with 4 it writes four characters and sets *size to 3.
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Exceptions stop here and become status codes, so none reaches the API's caller; unwinding also
// releases the lock. RegDeleteKeyW and RegDeleteTreeW call RegOpenKeyExW from inside their bodies,
// so the same thread locks s.mutex twice and the mutex must allow that.
template <class F>
LSTATUS RegistryCall(F&& body) {
  try {
    RegistryStore& s = Registry();
    std::lock_guard lock(s.mutex);
    return body(s);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INTERNAL_ERROR;
  }
}

}  // namespace

WIN32_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*cls*/, DWORD /*options*/,
                                  REGSAM sam, SECURITY_ATTRIBUTES* /*security*/, PHKEY result, LPDWORD disposition) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    std::vector<std::wstring_view> parts;
    if (!SplitKeyPath(View(subKey), &parts)) return ERROR_BAD_PATHNAME;
    std::shared_ptr<RegKey> current = t.key;
    bool created = false;
    for (auto part : parts) {
      auto child = current->FindChild(part);
      if (!child) {
        // The right is needed only when a component is missing, so existing keys open without it.
        // It is tested on the starting handle before the first addition, so a refusal leaves no
        // half-built path.
        if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        child = current->AddChild(part);
        created = true;
      }
      current = child;
    }
    // Noted once, for the deepest key: if only "a" exists, creating "a\b\c" adds two keys but
    // reports "c".
    if (created) NoteChange(s, RegChange::Kind::CreateKey, *current);
    *result = NewHandle(s, current, sam);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kMaximumAllowed, nullptr, result, nullptr);
}

WIN32_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM sam, PHKEY result) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    std::vector<std::wstring_view> parts;
    if (!SplitKeyPath(View(subKey), &parts)) return ERROR_BAD_PATHNAME;
    std::shared_ptr<RegKey> current = t.key;
    for (auto part : parts) {
      current = current->FindChild(part);
      // Must be tested on each step, as the next one searches through `current`.
      if (!current) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(s, current, sam);
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                                 DWORD size) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    if (!data && size != 0) return ERROR_INVALID_PARAMETER;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // The bytes are copied before the value is looked up, so running out of memory here leaves the
    // old value intact. They are stored exactly as given; no terminating zero is added to text.
    std::vector<BYTE> bytes(data, data + size);
    RegValue* v = t.key->FindValue(View(valueName));
    // A replaced value keeps its stored name and its place in the enumeration order; a new one
    // goes to the end.
    if (v) {
      v->type = type;
      v->data = std::move(bytes);
    } else {
      v = &t.key->values().emplace_back(RegValue{std::wstring(View(valueName)), type, std::move(bytes)});
    }
    NoteChange(s, RegChange::Kind::SetValue, *t.key, *v);
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const RegValue* v = t.key->FindValue(View(valueName));
    if (!v) return ERROR_FILE_NOT_FOUND;
    return DeliverData(*v, type, data, size);
  });
}

WIN32_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR cls,
                                LPDWORD clsSize, FILETIME* lastWrite) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    if (!name || !nameSize || reserved) return ERROR_INVALID_PARAMETER;
    if (!(t.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (index >= t.key->children().size()) return ERROR_NO_MORE_ITEMS;
    // The index is just a position among the present children, so adding or deleting keys between
    // calls can shift what a given index returns.
    auto it = std::next(t.key->children().begin(), index);
    LSTATUS status = DeliverName(it->second->name, name, nameSize);
    if (status != ERROR_SUCCESS) return status;
    // Classes and write times are not kept: the class comes back empty and the time zero. These
    // are set only once the name has fitted.
    if (cls && clsSize && *clsSize > 0) cls[0] = 0;
    if (clsSize) *clsSize = 0;
    if (lastWrite) *lastWrite = {0, 0};
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    if (!name || !nameSize || reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (index >= t.key->values().size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = t.key->values()[index];
    LSTATUS status = DeliverName(v.name, name, nameSize);
    if (status != ERROR_SUCCESS) return status;
    // The name is already delivered if the data does not fit, and *nameSize then holds the length
    // without the zero. For "Count" that is 5, too small for a retry, so the caller must restore
    // it first.
    return DeliverData(v, type, data, size);
  });
}

WIN32_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_READ, &opened);
    if (status != ERROR_SUCCESS) return status;
    // The find cannot miss, as the handle was just added under the lock still held. Taking shared
    // ownership keeps the key alive once it is unlinked, and the temporary handle is removed
    // before any early return can leave it behind.
    std::shared_ptr<RegKey> target = s.handles.Find(opened)->key;
    s.handles.Remove(opened);
    if (!target->parent || !target->children().empty()) return ERROR_ACCESS_DENIED;  // a root, or has subkeys
    // Noted before the tree is touched, so an exception thrown here leaves the key in place.
    NoteChange(s, RegChange::Kind::DeleteKey, *target);
    target->parent->RemoveChild(*target);
    target->MarkDeleted();
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_READ, &opened);
    if (status != ERROR_SUCCESS) return status;
    std::shared_ptr<RegKey> target = s.handles.Find(opened)->key;
    s.handles.Remove(opened);
    // Without a subkey name the key named by the handle is emptied, which also works on a root;
    // with one, the named key goes together with all below it.
    if (!subKey || !*subKey) {
      // The key stays; its subkeys and values go.
      NoteChange(s, RegChange::Kind::ClearKey, *target);
      target->Clear();
    } else {
      if (!target->parent) return ERROR_ACCESS_DENIED;
      NoteChange(s, RegChange::Kind::DeleteTree, *target);
      target->parent->RemoveChild(*target);
      target->MarkDeleted();
    }
    return ERROR_SUCCESS;
  });
}

WIN32_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    auto& values = t.key->values();
    for (auto it = values.begin(); it != values.end(); ++it)
      if (EqualsNoCase(it->name, View(valueName))) {
        // The name is copied first because erasing destroys the element. Erasing also invalidates
        // the iterator, so the loop must return and not go on.
        RegValue gone{it->name, REG_NONE, {}};
        values.erase(it);
        NoteChange(s, RegChange::Kind::DeleteValue, *t.key, std::move(gone));
        return ERROR_SUCCESS;
      }
    return ERROR_FILE_NOT_FOUND;
  });
}

WIN32_API LSTATUS RegCloseKey(HKEY key) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    auto value = reinterpret_cast<uintptr_t>(key);
    // Closing a root succeeds and does nothing. Other handles skip Open, so one whose key has been
    // deleted can still be closed.
    if (value >= 0x80000000u && value <= 0x80000002u) return ERROR_SUCCESS;
    return s.handles.Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

WIN32_API LSTATUS RegFlushKey(HKEY key) {
  return RegistryCall([&](RegistryStore& s) -> LSTATUS {
    Target t = Open(s, key);
    if (t.status != ERROR_SUCCESS) return t.status;
    // The handle is only checked for validity; the commit covers the whole store, not just this
    // key.
    return CommitRegistry(s) ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}
