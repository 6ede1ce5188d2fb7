// The registry held in memory: keys with case-insensitive, case-keeping names, their typed values,
// the open-key handles, and where the whole tree is persisted.
#pragma once

#include <cstdint>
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

// What a registry file says of a key below another that was not built yet: the rest of its path
// (components joined by '\\', escaped as in the file) and the text of its value lines.
struct UnreadKey {
  std::string_view path;
  std::string_view values;
};

// A key. Keys read from a file are built when first reached: a key holds what the file says below
// it until its children are asked for, and the text of its values until they are.
struct RegKey {
  using Children = std::map<std::wstring_view, std::shared_ptr<RegKey>, NoCaseLess>;

  std::wstring name;
  RegKey* parent = nullptr;  // null for a root and for a key that was deleted
  bool deleted = false;

  // Each child under a view of its own name (which never changes), in case-insensitive order.
  Children& children() {
    if (!unread_.empty()) BuildChildren();
    return children_;
  }
  const Children& children() const { return const_cast<RegKey*>(this)->children(); }
  // In the order first set.
  std::vector<RegValue>& values() {
    if (!unreadValues_.empty()) ReadValues();
    return values_;
  }
  const std::vector<RegValue>& values() const { return const_cast<RegKey*>(this)->values(); }

  RegValue* FindValue(std::wstring_view valueName);
  // The child of that name (or null). What the file says of its siblings stays unread.
  std::shared_ptr<RegKey> FindChild(std::wstring_view childName) { return Child(childName, false); }
  // The child of that name, made when there is none.
  std::shared_ptr<RegKey> AddChild(std::wstring_view childName) { return Child(childName, true); }
  void RemoveChild(const RegKey& child);
  // Removes every child (marked deleted) and every value.
  void Clear();
  // Marks this key and everything below it deleted, so open handles see ERROR_KEY_DELETED.
  void MarkDeleted();

  // Keeps what a file says of a key at `entry.path` below this one (of this key itself when the
  // path is empty) to be read when reached; `text` owns the file's text, which the views look into.
  // ReadRegistryText checks every line of an entry before keeping it: what is kept reads without fault.
  void KeepUnread(const std::shared_ptr<const void>& text, UnreadKey entry);

 private:
  std::shared_ptr<RegKey> Child(std::wstring_view childName, bool create);
  // The built child of that name, inserted when there is none (in `children_` only).
  std::shared_ptr<RegKey> InsertChild(std::wstring_view childName);
  void BuildChildren();
  void ReadValues();

  Children children_;
  std::vector<RegValue> values_;
  std::shared_ptr<const void> text_;  // owns the file's text while something below is unread
  // An UnreadKey as a key keeps it, in 24 bytes instead of 32 (the file is under 4 GB: see
  // ReadRegistryText), with the length of its run: how many entries from this one on start with
  // the same first component, spelled the same (0 inside a run). A look-up compares one name a run.
  struct Unread {
    const char* path;
    uint32_t pathSize;
    uint32_t valuesFromPath;  // where the values start, counted from the path's start
    uint32_t valuesSize;
    uint32_t run;
    std::string_view Path() const { return {path, pathSize}; }
    std::string_view Values() const { return {path + valuesFromPath, valuesSize}; }
  };
  std::vector<Unread> unread_;
  // Where the last run of `unread_` starts and how long its first component is; a new entry
  // starts a run of its own when lastRun_ is not below the size (reset whenever entries leave).
  size_t lastRun_ = 0;
  size_t lastRunName_ = 0;
  std::vector<std::string_view> unreadValues_;  // blocks of value lines, in the file's order
  int lookupsWhileUnread_ = 0;  // children looked up one at a time; past a few, all are built
};

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Count };
extern const wchar_t* const kRootNames[static_cast<int>(RootKey::Count)];

struct RegistryTree {
  std::shared_ptr<RegKey> roots[static_cast<int>(RootKey::Count)];
  RegistryTree();
};

// The text file: one [key path] line per key, then one line per value (see registry_file.cpp).
std::string WriteRegistryText(const RegistryTree& tree);
// Checks the whole text and keeps it in `tree`, whose keys are built from it as they are reached;
// `owner` owns the memory `text` lies in. False (with a reason) on a malformed file; `tree` then
// holds what was read before the fault.
bool ReadRegistryText(std::shared_ptr<const void> owner, std::string_view text, RegistryTree& tree, std::string* error);

}  // namespace win32::detail
