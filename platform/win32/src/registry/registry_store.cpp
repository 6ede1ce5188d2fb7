// Where the registry lives: memory, mirrored to a text file. Each change, or each change set, is
// written once: under a lock on "FILE.lock", onto the file as it is then (so that concurrent
// writers merge instead of losing each other's keys), through a temporary file renamed over it.
#include "registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "common/paths.h"
#include "text/utf.h"
#include "win32/files.h"
#include "win32/testing.h"

namespace win32::detail {
namespace {

std::wstring DefaultFile() {
  if (const char* env = std::getenv("AMBREL_REGISTRY")) return Utf8ToWide(env);  // empty: memory only
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
  else return {};
  return Utf8ToWide(base + "/ambrel/registry.txt");
}

bool MakeFolders(const std::string& filePath) {
  for (size_t pos = filePath.find('/', 1); pos != std::string::npos; pos = filePath.find('/', pos + 1)) {
    std::string folder = filePath.substr(0, pos);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

void ReplaceTree(RegistryStore& s, RegistryTree tree = RegistryTree()) {
  for (auto& root : s.tree.roots) root->MarkDeleted();
  s.tree = std::move(tree);
}

// Reads from `fd` into `data` until the end of the file or until `capacity` bytes are there.
size_t ReadUpTo(int fd, char* data, size_t capacity) {
  size_t used = 0;
  while (used < capacity) {
    const ssize_t n = read(fd, data + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  return used;
}

// Memory of its own with every page present: handed over in one system call, where fresh heap
// pages each cost a page fault at their first touch (more than twice the time, measured on a
// virtual machine). Null when the system refuses.
std::shared_ptr<char> PresentPages(size_t size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  return std::shared_ptr<char>(static_cast<char*>(pages), [size](char* p) { munmap(p, size); });
}

// Reads `file` into `tree`. Missing file: an empty registry, and `existed` false.
bool ReadFile(const std::wstring& file, RegistryTree& tree, bool* existed, std::string* error) {
  const int fd = open(NativePath(file).c_str(), O_RDONLY | O_CLOEXEC);
  *existed = fd >= 0;
  if (fd < 0) return true;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Read straight into one buffer: a regular file's size and one byte more (where the end is
  // seen). A large one (a registered add-in's classes) gets pages of its own, kept while its keys
  // are unread.
  constexpr size_t kPagesOfItsOwnFrom = 16 * 1024;
  std::string text;
  size_t used = 0;
  if (regular && static_cast<size_t>(info.st_size) >= kPagesOfItsOwnFrom) {
    const size_t capacity = static_cast<size_t>(info.st_size) + 1;
    if (std::shared_ptr<char> pages = PresentPages(capacity)) {
      used = ReadUpTo(fd, pages.get(), capacity);
      if (used < capacity) {
        close(fd);
        return ReadRegistryText(pages, std::string_view(pages.get(), used), tree, error);
      }
      text.assign(pages.get(), used);  // it grew meanwhile
    }
  }
  // Otherwise (a pipe or a device, a small file, a file that grew) a buffer grown as needed.
  text.resize(std::max(2 * used, regular ? static_cast<size_t>(info.st_size) + 1 : size_t{4096}));
  while (true) {
    used += ReadUpTo(fd, text.data() + used, text.size() - used);
    if (used < text.size()) break;
    text.resize(2 * text.size());
  }
  close(fd);
  text.resize(used);
  auto owner = std::make_shared<const std::string>(std::move(text));
  return ReadRegistryText(owner, *owner, tree, error);
}

// Reads `file` into a fresh tree of the store.
bool Load(RegistryStore& s, const std::wstring& file, bool* existed, std::string* error) {
  RegistryTree fresh;
  bool ok = ReadFile(file, fresh, existed, error);
  ReplaceTree(s, ok ? std::move(fresh) : RegistryTree());
  return ok;
}

void ReleaseLock(RegistryStore& s) {
  if (s.lockFd >= 0) close(s.lockFd);
  s.lockFd = -1;
}

// The lock of the registry file: "FILE.lock" beside it, held through flock. None for a target
// that is no regular file (a device is written in place, without a lock).
bool TakeLock(RegistryStore& s, const std::string& path) {
  if (s.lockFd >= 0) return true;
  struct stat target {};
  if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return true;
  int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) {
      close(fd);
      return false;
    }
  s.lockFd = fd;
  return true;
}

RegKey* Walk(RegistryTree& tree, const RegChange& c, bool create) {
  RegKey* key = tree.roots[c.root].get();
  for (const std::wstring& name : c.path) {
    std::shared_ptr<RegKey> child = create ? key->AddChild(name) : key->FindChild(name);
    if (!child) return nullptr;
    key = child.get();
  }
  return key;
}

// Makes a recorded change again, on a tree read from the file. A key another process filled
// meanwhile is not deleted as a leaf.
void Replay(RegistryTree& tree, const RegChange& c) {
  using Kind = RegChange::Kind;
  switch (c.kind) {
    case Kind::ClearAll:
      tree = RegistryTree();
      return;
    case Kind::CreateKey:
      Walk(tree, c, true);
      return;
    case Kind::SetValue: {
      RegKey* key = Walk(tree, c, true);
      if (RegValue* v = key->FindValue(c.value.name)) *v = c.value;
      else key->values().push_back(c.value);
      return;
    }
    case Kind::DeleteValue:
      if (RegKey* key = Walk(tree, c, false))
        std::erase_if(key->values(), [&](const RegValue& v) { return EqualsNoCase(v.name, c.value.name); });
      return;
    case Kind::ClearKey:
      if (RegKey* key = Walk(tree, c, false)) key->Clear();
      return;
    case Kind::DeleteKey:
    case Kind::DeleteTree:
      if (RegKey* key = Walk(tree, c, false))
        if (key->parent && (c.kind == Kind::DeleteTree || key->children().empty())) key->parent->RemoveChild(*key);
      return;
  }
}

// The store's tree as the file has it now, with the changes not yet written made on it; false
// when the file cannot be read (the store's own tree is then what is written).
bool Refreshed(RegistryStore& s, RegistryTree& out) {
  bool existed = false;
  std::string error;
  if (!ReadFile(s.file, out, &existed, &error)) return false;
  for (const RegChange& c : s.pending) Replay(out, c);
  return true;
}

void Attach(RegistryStore& s, const std::wstring& file, bool createNow) {
  s.attached = true;
  ReleaseLock(s);
  s.file.clear();
  s.writeFailed = false;
  s.pending.clear();
  if (file.empty()) {
    ReplaceTree(s);
    return;
  }
  bool existed = false;
  std::string error;
  if (!Load(s, file, &existed, &error)) {
    std::cerr << "registry: " << NativePath(file) << " is not a registry file (" << error
              << "); keeping the registry in memory only\n";
    s.writeFailed = true;
    return;
  }
  s.file = file;
  if (!existed && createNow) CommitRegistry(s);
}

// The store, its file not chosen yet. It lives as long as the process (its destruction wrote
// nothing), so that a large tree is not taken apart on the way out.
RegistryStore& Store() {
  static RegistryStore& store = *new RegistryStore;
  return store;
}

}  // namespace

RegistryStore& Registry() {
  RegistryStore& store = Store();
  std::lock_guard lock(store.mutex);
  // The default file is read on first use only: a process that chose its file first
  // (SetRegistryFile) never reads it.
  if (!store.attached) Attach(store, DefaultFile(), false);
  return store;
}

void NoteChange(RegistryStore& s, RegChange::Kind kind, const RegKey& key, RegValue value) {
  if (s.file.empty()) return;
  RegChange c;
  c.kind = kind;
  c.value = std::move(value);
  const RegKey* k = &key;
  for (; k->parent; k = k->parent) c.path.insert(c.path.begin(), k->name);
  c.root = -1;
  for (int i = 0; i < static_cast<int>(RootKey::Count); ++i)
    if (s.tree.roots[i].get() == k) c.root = i;
  if (c.root < 0) return;  // a key already deleted
  Record(s, std::move(c));
}

void Record(RegistryStore& s, RegChange change) {
  if (s.file.empty()) return;
  s.pending.push_back(std::move(change));
  if (s.changeSetDepth == 0) CommitRegistry(s);
}

bool CommitRegistry(RegistryStore& s) {
  if (s.file.empty()) {
    s.pending.clear();
    return true;
  }
  std::string path = NativePath(s.file);
  bool ok = MakeFolders(path);
  struct stat target {};
  if (ok && stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    // A device or a pipe (/dev/null to discard, say) is written in place, never replaced.
    std::ofstream out(path, std::ios::binary);
    out << WriteRegistryText(s.tree);
    out.close();
    ok = static_cast<bool>(out);
  } else if (ok) {
    const bool held = s.lockFd >= 0;
    ok = TakeLock(s, path);
    if (ok) {
      // Under the lock the file is read again, so that what other processes wrote meanwhile stays.
      RegistryTree merged;
      std::string text = WriteRegistryText(Refreshed(s, merged) ? merged : s.tree);
      ok = WriteFileAtomically(path, text).ok;
      std::remove((path + ".tmp").c_str());  // the fixed temporary name of earlier versions
    }
    if (!held) ReleaseLock(s);
  }
  if (ok) s.pending.clear();
  s.writeFailed = !ok;
  return ok;
}

}  // namespace win32::detail

namespace win32 {

bool SetRegistryFile(const std::wstring& path) {
  auto& s = detail::Store();
  std::lock_guard lock(s.mutex);
  detail::Attach(s, path, true);
  return !s.writeFailed;
}

std::wstring GetRegistryFile() {
  auto& s = detail::Registry();
  std::lock_guard lock(s.mutex);
  return s.file;
}

void ClearRegistry() {
  auto& s = detail::Registry();
  std::lock_guard lock(s.mutex);
  detail::ReplaceTree(s);
  detail::RegChange all;
  all.kind = detail::RegChange::Kind::ClearAll;
  detail::Record(s, std::move(all));
}

void BeginRegistryChanges(bool exclusive) {
  auto& s = detail::Registry();
  std::lock_guard lock(s.mutex);
  ++s.changeSetDepth;
  if (!exclusive || s.file.empty() || s.lockFd >= 0) return;
  // The file as it is now, under its lock, with this process's changes so far.
  if (!detail::TakeLock(s, NativePath(s.file))) return;
  detail::RegistryTree fresh;
  if (detail::Refreshed(s, fresh)) detail::ReplaceTree(s, std::move(fresh));
}

bool EndRegistryChanges() {
  auto& s = detail::Registry();
  std::lock_guard lock(s.mutex);
  if (s.changeSetDepth > 0 && --s.changeSetDepth > 0) return !s.writeFailed;
  bool ok = s.pending.empty() || detail::CommitRegistry(s);
  detail::ReleaseLock(s);
  return ok;
}

}  // namespace win32
