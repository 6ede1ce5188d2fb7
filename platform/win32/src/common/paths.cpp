// Path conversion: the stand-in accepts either separator and hands out native paths.
#include "common/paths.h"

#include <unistd.h>

#include <vector>

#include "text/utf.h"
#include "win32/testing.h"

namespace win32 {

bool HasDrivePrefix(std::wstring_view path) {
  // The length is checked first because a view shorter than two characters has no path[1] to read.
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

std::wstring NativePathW(const std::wstring& path) {
  std::wstring_view rest = path;
  // A drive letter names the one file system there is: "C:\x" is "/x", "C:x" is "x".
  if (HasDrivePrefix(rest)) rest.remove_prefix(2);
  std::wstring out(rest);
  // On Linux a backslash is an ordinary file name character, so it has to be replaced before the
  // path reaches the file system.
  for (auto& c : out)
    if (c == L'\\') c = L'/';
  return out;
}

std::string NativePath(const std::wstring& path) { return detail::WideToUtf8(NativePathW(path)); }

}  // namespace win32

namespace win32::detail {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool HasSeparator(std::wstring_view path) { return path.find_first_of(L"\\/") != std::wstring_view::npos; }

// The result points into the argument's characters and must not outlive them. A path ending in a
// separator gives an empty name.
std::wstring_view FileNameOf(std::wstring_view path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

std::wstring ParentOf(std::wstring_view nativePath) {
  size_t cut = nativePath.find_last_of(L"\\/");
  if (cut == std::wstring_view::npos) return {};
  // Cutting "/x" at position 0 would leave an empty string, which stands for no parent at all.
  if (cut == 0) return L"/";
  return std::wstring(nativePath.substr(0, cut));
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  // Without this, an empty folder would turn a relative name into one at the root.
  if (folder.empty()) return std::wstring(name);
  std::wstring out(folder);
  if (!IsSeparator(out.back())) out.push_back(L'/');
  out += name;
  return out;
}

std::wstring ExecutablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length has to come from its return value.
  return Utf8ToWide(std::string_view(buffer.data(), static_cast<size_t>(n)));
}

}  // namespace win32::detail
