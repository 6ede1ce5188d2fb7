// The status bar during a problem: the status-text table (string-table texts 1600 to 1608, and
// entry 1 from text 1599: the engine-limit cells), the set-up line, percentage lines and the
// trial-solution line, all shown with the C API's MESSAGE command.
#pragma once

#include <cstdint>
#include <string>

struct SolveContext;

inline constexpr unsigned kStatusTextFirstId = 1600;
inline constexpr unsigned kEngineLimitNameId = 1599;

enum StatusEntry : int32_t {
  kStatusLimitCells = 1,
  kStatusSettingUp = 2,
  kStatusFastSetup = 3,
  kStatusTrial = 4,
  kStatusSubproblem = 5,
  kStatusIncumbent = 6,
  kStatusSetCell = 7,
  kStatusFeasibility = 8,
  kStatusLimits = 9,
  kStatusPercentDone = 10,
};

bool BuildStatusTexts(SolveContext& context);
void FreeStatusTexts(SolveContext& context);
// An entry's text; empty when it is missing or not a non-empty text.
std::wstring StatusText(const SolveContext& context, int32_t entry);

bool ShowStatusMessage(bool show, const std::wstring& text);
void BeginStatus(SolveContext& context);
void ClearStatus(SolveContext& context);
void ShowPercentLine(SolveContext& context, int32_t entry, uint32_t count, double total);
void ShowTrialLine(SolveContext& context, bool showIterations, int32_t trial, bool cellValue, double value,
                   int32_t subproblem, bool incumbentKnown, double incumbent);
// The number as Excel writes it (xlCoerce to text); empty on failure.
std::wstring NumberText(double value);
// The incumbent in the objective cell's number format (a number text without one); the objective
// likewise, or with cellValue the objective cell itself as it displays its value.
std::wstring FormatIncumbent(const SolveContext& context, double value);
std::wstring FormatObjective(const SolveContext& context, bool cellValue, double value);
