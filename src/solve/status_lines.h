// The status bar during a problem: the status-text table (string-table texts 1600 to 1608, and
// entry 1 from text 1599: the engine-limit cells), the set-up line, percentage lines and the
// trial-solution line, all shown with the C API's MESSAGE command.
#pragma once

#include <windows.h>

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
// The refresh intervals: a percentage line at most every 750 ms, a trial-solution line every 250 ms.
inline constexpr DWORD kPercentRefreshMs = 750;
inline constexpr DWORD kTrialRefreshMs = 250;
// True when a line last shown at `lastShown` (if ever) may be redrawn at `now`; the tick count
// may wrap between the two.
bool RefreshDue(bool shownBefore, DWORD lastShown, DWORD now, DWORD interval);
// Nothing is drawn, and nothing formatted, while the spreadsheet hides its status bar.
void ShowPercentLine(SolveContext& context, int32_t entry, uint32_t count, double total);
// Every counted progress call asks for the line; it is formatted and drawn only when due (the
// first of a problem, then at most every kTrialRefreshMs), the latest asked for being kept.
void ShowTrialLine(SolveContext& context, bool showIterations, int32_t trial, bool cellValue, double value,
                   int32_t subproblem, bool incumbentKnown, double incumbent);
// Draws a trial line asked for but not drawn yet: before a pause, whose dialog the line explains.
void FlushTrialLine(SolveContext& context);
// The number as Excel writes it (xlCoerce to text); empty on failure.
std::wstring NumberText(double value);
// The incumbent in the objective cell's number format (a number text without one); the objective
// likewise, or with cellValue the objective cell itself as it displays its value.
std::wstring FormatIncumbent(const SolveContext& context, double value);
std::wstring FormatObjective(const SolveContext& context, bool cellValue, double value);
