// FindFirstFileW/FindNextFileW/FindClose and GetFileAttributesW over the native file system.
// Paths take either separator; the last component may hold '*' and '?', matched case-insensitively
// as on the platform ("*.*" matches every name); matches come in name order.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

#include "common/guard.h"
#include "common/handles.h"
#include "common/paths.h"
#include "text/utf.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

// Answers file searches from a snapshot: FindFirstFileW collects, describes and sorts every match
// before it returns a handle, and FindNextFileW steps through that list until FindClose drops it.
// Files that appear or vanish in between therefore do not change a running search. The open
// searches share one mutex, which is not held while the disk is read. GetFileAttributesW stands
// apart, needing no handle, but uses the same attribute mapping.
struct Search {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

struct Searches {
  std::mutex mutex;
  HandleTable<Search> open{HandleKind::Find};
};
Searches& S() {
  static Searches s;
  return s;
}

bool Matches(std::wstring_view pattern, std::wstring_view name) {
  // "*.*" needs its own case: the loop below would demand a dot and reject a name such as
  // "README".
  if (pattern == L"*" || pattern == L"*.*") return true;
  // Iterative wildcard match with one backtracking point for the last '*'.
  size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (star != std::wstring_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes behind it. With
      // "*.txt" and "a.txt.txt" the pattern runs out at the second dot, so the star grows until it
      // covers "a.txt" and the rest fits. Earlier stars need no second try.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // The name is used up here; what is left of the pattern may be stars, which match nothing, but
  // no other character.
  return p == pattern.size();
}

FILETIME ToFileTime(const timespec& t) {
  // 100-nanosecond intervals since 1601-01-01.
  ULONGLONG value = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<ULONGLONG>(t.tv_nsec) / 100;
  // The low half comes first. The Unix epoch itself gives 116444736000000000, and times before
  // 1970 also come out right, because the unsigned sum wraps back.
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

DWORD Attributes(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Goes by the owner's write bit, not by whether this process may write.
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands for "no other attribute", so it is never combined with the
  // others.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

bool Describe(const std::wstring& path, std::wstring_view name, WIN32_FIND_DATAW* out) {
  struct stat st {};
  // The length limit leaves room for the terminator in cFileName. stat follows symbolic links, so
  // a link whose target is gone fails here and drops out of the results.
  if (stat(WideToUtf8(path).c_str(), &st) != 0 || name.size() >= MAX_PATH) return false;
  *out = WIN32_FIND_DATAW{};
  out->dwFileAttributes = Attributes(st);
  out->ftCreationTime = ToFileTime(st.st_ctim);
  out->ftLastAccessTime = ToFileTime(st.st_atim);
  out->ftLastWriteTime = ToFileTime(st.st_mtim);
  auto size = static_cast<ULONGLONG>(st.st_size);
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size);
  std::copy(name.begin(), name.end(), out->cFileName);
  out->cFileName[name.size()] = 0;
  return true;
}

bool IsFolder(const std::wstring& path) {
  struct stat st {};
  // An empty path is the parent of a bare file name and means the current directory.
  return stat(WideToUtf8(path.empty() ? L"." : path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

WIN32_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    if (!pattern || !data || !*pattern) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::wstring native = win32::NativePathW(pattern);
    std::wstring folder = ParentOf(native);
    std::wstring namePattern(FileNameOf(native));
    if (namePattern.empty()) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (!IsFolder(folder)) return Fail<HANDLE>(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto search = std::make_shared<Search>();
    // Without wildcards a single stat is enough and the folder is not read.
    if (namePattern.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW entry;
      if (Describe(native, namePattern, &entry)) search->entries.push_back(entry);
    } else if (DIR* dir = opendir(WideToUtf8(folder.empty() ? L"." : folder).c_str())) {
      // readdir also yields "." and "..", which a pattern of "*" lets through like other names.
      while (dirent* e = readdir(dir)) {
        std::wstring name = Utf8ToWide(e->d_name);
        WIN32_FIND_DATAW entry;
        if (Matches(namePattern, name) && Describe(JoinPath(folder, name), name, &entry)) search->entries.push_back(entry);
      }
      closedir(dir);
      // readdir promises no order, so the name order comes from this sort.
      std::sort(search->entries.begin(), search->entries.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a.cFileName, b.cFileName) < 0;
      });
    }
    if (search->entries.empty()) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *data = search->entries[0];
    // Entry 0 has just been handed out, so FindNextFileW starts at the second.
    search->next = 1;
    std::lock_guard lock(S().mutex);
    return ToHandle<HANDLE>(S().open.Add(std::move(search)));
  });
}

WIN32_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Held for the whole call, so threads sharing a handle each get a different entry and `next`
    // advances once per entry.
    std::lock_guard lock(S().mutex);
    auto search = S().open.Find(find);
    if (!search) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (!data) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // The search stays open at its end: further calls give the same error until FindClose.
    if (search->next >= search->entries.size()) return Fail<BOOL>(ERROR_NO_MORE_FILES, FALSE);
    *data = search->entries[search->next++];
    return TRUE;
  });
}

WIN32_API BOOL FindClose(HANDLE find) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard lock(S().mutex);
    return S().open.Remove(find) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  });
}

WIN32_API DWORD GetFileAttributesW(LPCWSTR path) {
  return Guarded<DWORD>(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
    if (!path || !*path) return Fail<DWORD>(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
    std::wstring native = win32::NativePathW(path);
    struct stat st {};
    // When stat fails, the parent decides the error: for "/a/b", an existing folder /a gives
    // ERROR_FILE_NOT_FOUND, otherwise ERROR_PATH_NOT_FOUND.
    if (stat(WideToUtf8(native).c_str(), &st) != 0)
      return Fail<DWORD>(IsFolder(ParentOf(native)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    return Attributes(st);
  });
}
