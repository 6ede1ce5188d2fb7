// Where the registry lives: memory, mirrored to a text file rewritten (atomically) on every change.
#include "registry/registry_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/paths.h"
#include "text/utf.h"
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

void ReplaceTree(RegistryStore& s) {
  for (auto& root : s.tree.roots) root->MarkDeleted();
  s.tree = RegistryTree();
}

// Reads `file` into a fresh tree. Missing file: an empty registry, and `existed` false.
bool Load(RegistryStore& s, const std::wstring& file, bool* existed, std::string* error) {
  ReplaceTree(s);
  std::ifstream in(NativePath(file), std::ios::binary);
  *existed = static_cast<bool>(in);
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  if (!ReadRegistryText(text.str(), s.tree, error)) {
    ReplaceTree(s);
    return false;
  }
  return true;
}

void Attach(RegistryStore& s, const std::wstring& file, bool createNow) {
  s.file.clear();
  s.writeFailed = false;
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
  if (!existed && createNow) PersistRegistry(s);
}

}  // namespace

RegistryStore& Registry() {
  static RegistryStore store;
  static const bool initialised = [] {
    std::lock_guard lock(store.mutex);
    Attach(store, DefaultFile(), false);
    return true;
  }();
  (void)initialised;
  return store;
}

bool PersistRegistry(RegistryStore& s) {
  if (s.file.empty()) return true;
  std::string path = NativePath(s.file);
  std::string temp = path + ".tmp";
  bool ok = MakeFolders(path);
  struct stat target {};
  if (ok && stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    // A device or a pipe (/dev/null to discard, say) is written in place, never replaced.
    std::ofstream out(path, std::ios::binary);
    out << WriteRegistryText(s.tree);
    out.close();
    ok = static_cast<bool>(out);
  } else if (ok) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WriteRegistryText(s.tree);
    out.close();
    ok = static_cast<bool>(out) && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
  }
  s.writeFailed = !ok;
  return ok;
}

}  // namespace win32::detail

namespace win32 {

bool SetRegistryFile(const std::wstring& path) {
  auto& s = detail::Registry();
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
  detail::PersistRegistry(s);
}

}  // namespace win32
