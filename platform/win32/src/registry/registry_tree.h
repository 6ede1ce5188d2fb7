// The registry held in memory: keys with case-insensitive, case-keeping names, their typed values,
// the open-key handles, and where the whole tree is persisted.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/handles.h"
#include "win32/api.h"
#include "win32/text.h"

namespace win32::detail {

struct RegValue {
  std::wstring name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Orders key names without regard to case, as their folded forms would order.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareNoCase(a, b) < 0; }
};

struct RegKey {
  std::wstring name;
  RegKey* parent = nullptr;  // null for a root and for a key that was deleted
  bool deleted = false;
  // Each child under a view of its own name (which never changes), in case-insensitive order: no
  // second, folded copy of every name.
  std::map<std::wstring_view, std::shared_ptr<RegKey>, NoCaseLess> children;
  std::vector<RegValue> values;                              // in the order first set

  RegValue* FindValue(std::wstring_view valueName);
  std::shared_ptr<RegKey> FindChild(std::wstring_view childName) const;
  std::shared_ptr<RegKey> AddChild(std::wstring_view childName);
  void RemoveChild(const RegKey& child);
  // Marks this key and everything below it deleted, so open handles see ERROR_KEY_DELETED.
  void MarkDeleted();
};

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Count };
extern const wchar_t* const kRootNames[static_cast<int>(RootKey::Count)];

struct RegistryTree {
  std::shared_ptr<RegKey> roots[static_cast<int>(RootKey::Count)];
  RegistryTree();
};

// The text file: one [key path] line per key, then one line per value (see registry_file.cpp).
std::string WriteRegistryText(const RegistryTree& tree);
// False (with a reason) on a malformed file; `tree` then holds what was read before the fault.
bool ReadRegistryText(std::string_view text, RegistryTree& tree, std::string* error);

}  // namespace win32::detail
