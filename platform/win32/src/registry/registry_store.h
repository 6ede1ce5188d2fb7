// The one registry of the process: the tree, the open-key handles, the file it is kept in and the
// changes not yet written to that file.
#pragma once

#include "registry/registry_tree.h"

namespace win32::detail {

struct OpenKey {
  std::shared_ptr<RegKey> key;
  REGSAM access = 0;
};

// One change to the tree, by key path, so that it can be made again on the file's newer content.
struct RegChange {
  enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey, DeleteTree, ClearKey, ClearAll };
  Kind kind = Kind::CreateKey;
  int root = 0;
  std::vector<std::wstring> path;  // key names below the root
  RegValue value;                  // SetValue: the value; DeleteValue: value.name
};

struct RegistryStore {
  std::recursive_mutex mutex;
  RegistryTree tree;
  HandleTable<OpenKey> handles{HandleKind::Key};
  std::wstring file;  // empty: memory only
  bool writeFailed = false;
  std::vector<RegChange> pending;  // made in memory, not yet in the file
  int changeSetDepth = 0;
  int lockFd = -1;                 // the file's lock while an exclusive change set holds it
  bool attached = false;           // its file chosen and read
};

// The store, its file chosen and read on first use (AMBREL_REGISTRY, else the default path).
RegistryStore& Registry();
// Records a change made to the tree; it is written at once, or when the open change set ends.
// `key` is the key changed (or whose value changed).
void NoteChange(RegistryStore& store, RegChange::Kind kind, const RegKey& key, RegValue value = {});
// Records a change; written at once, or when the open change set ends.
void Record(RegistryStore& store, RegChange change);
// Writes the changes not yet in the file: under the file's lock, onto the file's current content.
// False when writing failed.
bool CommitRegistry(RegistryStore& store);

}  // namespace win32::detail
