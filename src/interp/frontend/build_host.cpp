/*
 * Formats the numbered status texts of a model build, passes them to the host at a limited rate,
 * and turns the host's callback answer into a stop decision. The rate limit lives in the host's
 * lastShown, so calls for the same host share it.
 */
#include "interp/frontend/build_host.h"

#include <cwchar>

namespace interp {

std::wstring BuildProgressText(int32_t index, int32_t number) {
  static constexpr const wchar_t* kTexts[] = {
      L"Analyzing Solver Model...",      L"Parsing Problem Function %d",     L"Optimizing Problem Function %d",
      L"Diagnosing Problem Function %d", L"Convexity Testing Function %d",   L"Count Cells...%d%% Done",
      L"Releasing Memory...",            L"Updating Worksheet Values...",    L"Computing Partial Derivatives...",
      L"Evaluating Quadratic Objective...",
  };
  if (index < 0 || index >= static_cast<int32_t>(std::size(kTexts))) return {};
  wchar_t buffer[96];
  // Texts without a %d ignore number; index 5 with 40 gives "Count Cells...40% Done".
  std::swprintf(buffer, 96, kTexts[index], number);
  return buffer;
}

void ShowBuildProgress(BuildHost* host, int32_t index, int32_t number) {
  if (!host) return;
  if (index == kBuildClear) {
    host->ShowStatusText({});
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A text that comes too early is dropped, not queued, and leaves lastShown as it was.
  if (host->lastShown != std::chrono::steady_clock::time_point{} && now - host->lastShown <= std::chrono::milliseconds(750))
    return;
  const std::wstring text = BuildProgressText(index, number);
  if (text.empty()) return;
  host->ShowStatusText(text);
  host->lastShown = now;
}

bool BuildInterrupted(BuildHost* host) { return host && host->HostProgress(0) != 0; }

bool EvaluationInterrupted(BuildHost* host) {
  if (!host) return false;
  const int32_t answer = host->HostProgress(0);
  return answer != 0 && answer != 1;
}

}  // namespace interp
