// Helpers shared by the Win32 stand-in's tests: where the test modules are, temporary folders,
// and scoped settings that restore themselves.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "win32/testing.h"

namespace w32test {

// The test modules sit next to the test program.
inline std::wstring ProgramFolder() {
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  return exe.parent_path().wstring();
}

inline std::wstring ModulePath(const std::wstring& name) { return ProgramFolder() + L"/" + name; }

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "w32test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

class DrivenClock {
 public:
  explicit DrivenClock(ULONGLONG startTick = 1000, long long startUnixMs = 1'700'000'000'000LL) {
    win32::UseDrivenClock(startTick, startUnixMs);
  }
  ~DrivenClock() { win32::UseRealClock(); }
};

}  // namespace w32test
