// Status-bar lines of a running problem.
#include "solve/status_lines.h"

#include <cstdio>

#include "hostbridge/addin_module.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/solve_context.h"

namespace {
// Each part of the trial line is added only if a length test against this limit passes; a part
// that does not fit is left out whole, and the later parts still get their try.
constexpr size_t kLineLimit = 255;
}  // namespace

// Entry n from 2 to 10 takes string 1600 + (n - 2), so entry 4 is text 1602 and entry 10 is text
// 1608. A record that cannot be allocated leaves its entry null, which StatusText reads as empty;
// the result is true all the same.
bool BuildStatusTexts(SolveContext& context) {
  // Entry 1 is filled below only when its name text exists, so without this release a rebuild
  // could keep the old one.
  FreeStatusTexts(context);
  for (int32_t entry = kStatusSettingUp; entry <= kStatusPercentDone; ++entry) {
    CString text = LoadAddinString(kStatusTextFirstId + static_cast<unsigned>(entry - kStatusSettingUp));
    context.status.texts[static_cast<size_t>(entry)] = NewXlText(std::wstring_view(text.GetString(), text.GetLength()));
  }
  CString limitName = LoadAddinString(kEngineLimitNameId);
  if (!limitName.IsEmpty()) {
    XlValuePtr key = NewXlText(std::wstring_view(limitName.GetString(), limitName.GetLength()));
    XlValuePtr cells = key ? EvaluateOptionName(*key) : nullptr;
    // Entry 1 holds what the name evaluates to, or the name itself when evaluation gives nothing.
    // The key is moved from only in that second case.
    context.status.texts[kStatusLimitCells] = cells ? std::move(cells) : std::move(key);
  }
  context.status.built = true;
  return true;
}

void FreeStatusTexts(SolveContext& context) {
  for (XlValuePtr& t : context.status.texts) t.reset();
  context.status.built = false;
}

// The range check comes before the cast to an index, since entry 0 or a negative number would
// otherwise read the wrong slot or run outside the table. The result is a copy, so it outlives
// FreeStatusTexts.
std::wstring StatusText(const SolveContext& context, int32_t entry) {
  if (entry < 1 || entry > 10) return {};
  const XlValuePtr& t = context.status.texts[static_cast<size_t>(entry)];
  if (!t) return {};
  return std::wstring(XlText(*t));
}

// Asking to show an empty text is treated as asking to clear. False means that a record could not
// be allocated or that Excel refused the command.
bool ShowStatusMessage(bool show, const std::wstring& text) {
  XlValuePtr flag = NewXlBool(show && !text.empty());
  ExcelAnswer answer;
  if (show && !text.empty()) {
    XlValuePtr line = NewXlText(text);
    return flag && line && answer(xlcMessage, flag.get(), line.get());
  }
  // MESSAGE with FALSE alone hands the status bar back to Excel's own texts.
  return flag && answer(xlcMessage, flag.get());
}

namespace {

// Whether the spreadsheet displays its status bar (GET.WORKSPACE(6)); an answer that is no
// Boolean counts as displayed, so a host that cannot tell still sees its lines.
bool StatusBarDisplayed() {
  XlValuePtr code = NewXlNumber(6);
  ExcelAnswer answer;
  if (!code || !answer(xlfGetWorkspace, code.get()) || answer.type() != xltypeBool) return true;
  return answer.value().val.xbool != 0;
}

}  // namespace

// Call it after BuildStatusTexts, or the set-up line is empty and not shown. Visibility is asked
// of Excel once here; the percentage and trial lines test the stored flag instead of asking again
// at each progress call.
void BeginStatus(SolveContext& context) {
  StatusState& s = context.status;
  s.visible = StatusBarDisplayed();
  s.lastLine.clear();
  const std::wstring line = s.visible ? StatusText(context, kStatusSettingUp) : std::wstring();
  if (!line.empty()) {
    ShowStatusMessage(true, line);
    s.lastLine = line;
  }
  // Clearing the shown flags makes the first line of either kind due at once, whatever the ticks
  // say. Clearing the two format flags drops the cached incumbent text and number format, which
  // may belong to another objective cell.
  s.percentShown = false;
  s.trialShown = false;
  s.trialPending = false;
  s.incumbentFormatted = false;
  s.formatRead = false;
  s.tickStart = s.tickPercent = s.tickOther = GetTickCount();
}

void ClearStatus(SolveContext&) { ShowStatusMessage(false, {}); }

// The unsigned difference stays right across a wrap of the tick count: from 0xFFFFFF00 to
// 0x00000100 it is 512 ms, due for an interval of 250 but not for 750.
bool RefreshDue(bool shownBefore, DWORD lastShown, DWORD now, DWORD interval) {
  return !shownBefore || static_cast<DWORD>(now - lastShown) >= interval;
}

void ShowPercentLine(SolveContext& context, int32_t entry, uint32_t count, double total) {
  StatusState& s = context.status;
  if (!s.visible) return;
  const DWORD now = GetTickCount();
  // A percentage line that comes too early is dropped, not kept for later as a trial line is.
  if (!RefreshDue(s.percentShown, s.tickPercent, now, kPercentRefreshMs)) return;
  int percent = 0;
  if (total > 0) {
    const double p = static_cast<double>(count) * 100.0 / total;
    // The fraction is cut off, so 37 of 150 (24.67) shows 24. The cap at 99 also covers a count
    // beyond its total: 500 of 400 gives 125 and shows 99. A total of zero or less shows 0.
    percent = p >= 99 ? 99 : p <= 0 ? 0 : static_cast<int>(p);
  }
  const std::wstring line = StatusText(context, entry) + std::to_wstring(percent) + StatusText(context, kStatusPercentDone);
  ShowStatusMessage(true, line);
  s.lastLine = line;
  s.percentShown = true;
  // Percentage lines have their own tick, apart from the trial line's tickOther, so neither kind
  // delays the other.
  s.tickPercent = now;
}

std::wstring NumberText(double value) {
  XlValuePtr number = NewXlNumber(value);
  XlValuePtr type = NewXlInt(xltypeStr);
  ExcelAnswer answer;
  if (!number || !type || !answer(xlCoerce, number.get(), type.get()) || answer.type() != xltypeStr) return {};
  // The characters are copied out because the answer's destructor gives Excel's string back on
  // return.
  return std::wstring(XlText(answer.value()));
}

namespace {

// The objective cell as a one-cell reference, or null without an objective.
XlValuePtr ObjectiveCell(const SolveContext& context) {
  for (const ConstraintEntry& e : context.functions.entries)
    if ((e.flags & kEntryObjective) && e.cells == 1) return NewXlRef(e.sheet, std::span<const XLREF12>(&e.area, 1));
  return nullptr;
}

// The cell's number format text (GET.CELL 7); empty when it cannot be read.
std::wstring NumberFormatOf(const XLOPER12& cell) {
  XlValuePtr which = NewXlNumber(7);
  // A shallow copy, needed because the call takes non-const pointers. The payload still belongs to
  // the caller's record, so this one must not be released.
  XLOPER12 ref = cell;
  ExcelAnswer answer;
  if (!which || !answer(xlfGetCell, which.get(), &ref) || answer.type() != xltypeStr) return {};
  return std::wstring(XlText(answer.value()));
}

// TEXT of a value (a number or the cell itself) with a format; empty when it fails.
std::wstring FormattedText(const XLOPER12& value, const std::wstring& format) {
  XlValuePtr pattern = NewXlText(format);
  XLOPER12 arg = value;
  ExcelAnswer answer;
  if (!pattern || !answer(xlfText, &arg, pattern.get()) || answer.type() != xltypeStr) return {};
  return std::wstring(XlText(answer.value()));
}

// The objective cell's value coerced to a number; 0 when it is none.
double ObjectiveCellNumber(const XLOPER12& cell) {
  XLOPER12 ref = cell;
  XlValuePtr type = NewXlInt(xltypeNum);
  ExcelAnswer answer;
  if (!type || !answer(xlCoerce, &ref, type.get()) || answer.type() != xltypeNum) return 0.0;
  return answer.value().val.num;
}

// The objective cell's number format, read from the spreadsheet once per problem.
const std::wstring& ObjectiveFormat(const SolveContext& context, const XLOPER12& cell) {
  const StatusState& s = context.status;
  if (!s.formatRead) {
    s.objectiveFormat = NumberFormatOf(cell);
    s.formatRead = true;
  }
  return s.objectiveFormat;
}

}  // namespace

// Each failure on the way (no objective cell, no format, TEXT refused) falls through to the plain
// number text.
std::wstring FormatIncumbent(const SolveContext& context, double value) {
  if (XlValuePtr cell = ObjectiveCell(context)) {
    const std::wstring& format = ObjectiveFormat(context, *cell);
    XlValuePtr number = NewXlNumber(value);
    if (!format.empty() && number) {
      std::wstring text = FormattedText(*number, format);
      if (!text.empty()) return text;
    }
  }
  return NumberText(value);
}

std::wstring FormatObjective(const SolveContext& context, bool cellValue, double value) {
  XlValuePtr cell = ObjectiveCell(context);
  // Without a single objective cell the given value is used even when the caller asked for the
  // cell's own.
  if (!cell) return NumberText(value);
  const std::wstring& format = ObjectiveFormat(context, *cell);
  if (!format.empty()) {
    // With the cell-value flag the cell as it displays its own value, else the given value in its format.
    XlValuePtr number = cellValue ? nullptr : NewXlNumber(value);
    std::wstring text = FormattedText(cellValue ? *cell : *number, format);
    if (!text.empty()) return text;
  }
  return NumberText(cellValue ? ObjectiveCellNumber(*cell) : value);
}

namespace {

// Draws the trial-solution line the last counted progress call asked for.
void DrawTrialLine(SolveContext& context) {
  StatusState& s = context.status;
  const TrialLineArgs& a = s.trial;
  s.trialPending = false;
  s.trialShown = true;
  s.tickOther = GetTickCount();
  // Formatting goes through calls to Excel, so the incumbent's text is kept and redone only when
  // its value changes or none was made for this problem.
  if (a.incumbentKnown && (!s.incumbentFormatted || s.lastIncumbent != a.incumbent)) {
    s.incumbentText = FormatIncumbent(context, a.incumbent);
    s.lastIncumbent = a.incumbent;
    s.incumbentFormatted = true;
  }
  std::wstring line;
  const std::wstring inc = StatusText(context, kStatusIncumbent);
  // The 3 stands for the space between label and number and the two spaces after: a label of 10
  // and a number of 12 characters take 25.
  if (a.incumbentKnown && !inc.empty() && !s.incumbentText.empty() && inc.size() + s.incumbentText.size() + 3 < kLineLimit)
    line += inc + L" " + s.incumbentText + L"  ";
  const std::wstring sub = StatusText(context, kStatusSubproblem);
  if (a.subproblem != 0 && !sub.empty() && sub.size() + line.size() + 8 < kLineLimit)
    line += sub + L" " + std::to_wstring(static_cast<uint32_t>(a.subproblem)) + L"  ";
  const std::wstring tri = StatusText(context, kStatusTrial);
  if (!tri.empty() && tri.size() + line.size() + 8 < kLineLimit)
    line += tri + L" " + std::to_wstring(static_cast<uint32_t>(a.trial)) + L"  ";
  const std::wstring cell = StatusText(context, kStatusSetCell);
  // Without a label the value would not be shown, so the calls to Excel that format it are spared.
  const std::wstring objective = cell.empty() ? std::wstring() : FormatObjective(context, a.cellValue, a.value);
  // The 1 is the space between label and value; the space added at the end is taken off again
  // below.
  if (!cell.empty() && !objective.empty() && cell.size() + objective.size() + line.size() + 1 < kLineLimit)
    line += cell + L" " + objective + L" ";
  if (line.empty()) return;
  line.pop_back();
  ShowStatusMessage(true, line);
  s.lastLine = line;
}

}  // namespace

// The arguments are stored before the interval is tested, so a later request replaces one still
// waiting. With calls at 0, 100 and 260 ms the first is drawn, the second waits, and the third
// takes its place and is drawn.
void ShowTrialLine(SolveContext& context, bool, int32_t trial, bool cellValue, double value, int32_t subproblem,
                   bool incumbentKnown, double incumbent) {
  StatusState& s = context.status;
  s.trial = TrialLineArgs{trial, cellValue, value, subproblem, incumbentKnown, incumbent};
  s.trialPending = true;
  if (!s.visible || !RefreshDue(s.trialShown, s.tickOther, GetTickCount(), kTrialRefreshMs)) return;
  DrawTrialLine(context);
}

// The interval is ignored here, but drawing restarts it. A second flush without a new request does
// nothing, as drawing clears the pending flag.
void FlushTrialLine(SolveContext& context) {
  if (context.status.visible && context.status.trialPending) DrawTrialLine(context);
}
