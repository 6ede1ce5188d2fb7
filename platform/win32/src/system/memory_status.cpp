// GlobalMemoryStatus from the machine (sysinfo, the process's address space), or an override set by tests.
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "common/guard.h"
#include "win32/testing.h"

namespace {

struct Override {
  std::mutex mutex;
  std::optional<MEMORYSTATUS> status;
};
Override& O() {
  static Override o;
  return o;
}

constexpr SIZE_T kUserAddressSpace = SIZE_T{1} << 47;  // a 64-bit process's user space

// Read with plain system calls: solvers ask for the memory status while they run, and a stream
// costs more than the reading itself.
SIZE_T VirtualInUse() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const unsigned long long pages = std::strtoull(text, nullptr, 10);
  return static_cast<SIZE_T>(pages) * 4096;
}

}  // namespace

namespace win32 {
void SetMemoryStatusOverride(const MEMORYSTATUS* status) {
  std::lock_guard lock(O().mutex);
  if (status) O().status = *status;
  else O().status.reset();
}
}  // namespace win32

WIN32_API void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  win32::detail::GuardedVoid([&] {
    if (!status) return;
    {
      std::lock_guard lock(O().mutex);
      if (O().status) {
        *status = *O().status;
        status->dwLength = sizeof(MEMORYSTATUS);
        return;
      }
    }
    struct sysinfo info {};
    sysinfo(&info);
    SIZE_T unit = info.mem_unit ? info.mem_unit : 1;
    MEMORYSTATUS s{};
    s.dwLength = sizeof(MEMORYSTATUS);
    s.dwTotalPhys = static_cast<SIZE_T>(info.totalram) * unit;
    s.dwAvailPhys = static_cast<SIZE_T>(info.freeram + info.bufferram) * unit;
    s.dwTotalPageFile = s.dwTotalPhys + static_cast<SIZE_T>(info.totalswap) * unit;
    s.dwAvailPageFile = s.dwAvailPhys + static_cast<SIZE_T>(info.freeswap) * unit;
    s.dwTotalVirtual = kUserAddressSpace;
    SIZE_T used = VirtualInUse();
    s.dwAvailVirtual = used < kUserAddressSpace ? kUserAddressSpace - used : 0;
    s.dwMemoryLoad = s.dwTotalPhys ? static_cast<DWORD>(100 - (s.dwAvailPhys * 100) / s.dwTotalPhys) : 0;
    *status = s;
  });
}
