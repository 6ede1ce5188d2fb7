// The host's side of a long model build: its progress callback (polled so that the user can stop
// the build) and its status line, with the texts the build shows there.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace interp {

class BuildHost {
 public:
  virtual ~BuildHost() = default;
  // The host's progress callback; a non-zero answer asks to stop (1 only to stop a build).
  virtual int32_t HostProgress(int32_t flags) = 0;
  virtual void ShowStatusText(std::wstring_view text) = 0;

  // When a text was last shown by ShowBuildProgress (none yet: the epoch).
  std::chrono::steady_clock::time_point lastShown{};
};

// Status texts of the build, by index (10 clears the status line).
enum BuildText : int32_t {
  kBuildAnalyzing = 0,
  kBuildParsing = 1,
  kBuildOptimizing = 2,
  kBuildDiagnosing = 3,
  kBuildConvexity = 4,
  kBuildCountCells = 5,
  kBuildReleasing = 6,
  kBuildUpdating = 7,
  kBuildDerivatives = 8,
  kBuildQuadratic = 9,
  kBuildClear = 10,
};

// The text of index formatted with number ("" for an index outside the table).
std::wstring BuildProgressText(int32_t index, int32_t number);
// Shows the text on the host's status line when more than 750 ms have passed since the last one
// shown (index 10 clears the line at once). No host: nothing.
void ShowBuildProgress(BuildHost* host, int32_t index, int32_t number);
// True for any non-zero answer of the progress callback (no host: false).
bool BuildInterrupted(BuildHost* host);
// True for an answer other than 0 and 1.
bool EvaluationInterrupted(BuildHost* host);

}  // namespace interp
