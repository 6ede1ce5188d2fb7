// WinHelpW without a help viewer: the request is recorded for tests and succeeds.
#include <mutex>
#include <optional>

#include "common/guard.h"
#include "win32/testing.h"

namespace {
struct HelpState {
  std::mutex mutex;
  std::optional<win32::HelpRequest> last;
};
HelpState& State() {
  static HelpState state;
  return state;
}
}  // namespace

WIN32_API BOOL WinHelpW(HWND /*hwnd*/, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  return win32::detail::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard lock(State().mutex);
    State().last = win32::HelpRequest{helpFile ? std::wstring(helpFile) : std::wstring(), command, data};
    return TRUE;
  });
}

namespace win32 {
const HelpRequest* LastHelpRequest() {
  std::lock_guard lock(State().mutex);
  return State().last ? &*State().last : nullptr;
}
}  // namespace win32
