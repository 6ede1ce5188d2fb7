// The registry held in memory: keys with case-insensitive, case-keeping names, their typed values,
// the open-key handles, and where the whole tree is persisted.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "win32/api.h"

namespace win32::detail {

struct RegValue {
  std::wstring name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct RegKey {
  std::wstring name;
  RegKey* parent = nullptr;  // null for a root and for a key that was deleted
  bool deleted = false;
  std::map<std::wstring, std::shared_ptr<RegKey>> children;  // by folded name: case-insensitive order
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
