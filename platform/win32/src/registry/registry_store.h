// The one registry of the process: the tree, the open-key handles and the file it is kept in.
#pragma once

#include "registry/registry_tree.h"

namespace win32::detail {

struct OpenKey {
  std::shared_ptr<RegKey> key;
  REGSAM access = 0;
};

struct RegistryStore {
  std::recursive_mutex mutex;
  RegistryTree tree;
  HandleTable<OpenKey> handles{HandleKind::Key};
  std::wstring file;  // empty: memory only
  bool writeFailed = false;
};

// The store, its file chosen and read on first use (AMBREL_REGISTRY, else the default path).
RegistryStore& Registry();
// Writes the whole tree to the file, if there is one. False when writing failed.
bool PersistRegistry(RegistryStore& store);

}  // namespace win32::detail
