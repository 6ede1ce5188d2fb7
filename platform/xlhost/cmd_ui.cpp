// xlhost ui BOOK SCRIPT: runs a script of user actions against the spreadsheet's menu and the
// dialogs that open, one action a line ('#' starts a comment):
//
//   menu CAPTION        click a menu item (a command-bar control), with no dialog open
//   click CONTROL       click a control of the dialog in front (by id, or by caption without "&")
//   type CONTROL TEXT   click into an edit, select its text and type TEXT key by key
//   select CONTROL ITEM choose an item of a list or combo box (its text, or its index)
//   tab CAPTION         switch to the tab of that caption
//   key KEY             press a key: Enter, Escape, Tab, Shift+Tab, Space, Up, Down, ... or a character
//   pick RANGE          select B3, B3:C5 or Sheet2!B3 on the workbook window with the mouse
//   answer BUTTON       answer the next message box with OK, Cancel, Yes, No, Abort, Retry or Ignore
//   answer default      from here on, a message box no answer line is left for takes its default button
//   wait MS             let MS milliseconds pass (timers come due)
//
// A CONTROL with blanks is quoted ("Cell Reference"); a label's caption names the edit or list
// after it. A '#' at the start of a line or after a blank, outside quotes, starts a comment. Each
// dialog is printed when it opens and when it closes. A control that is hidden or not yet there
// (a dialog that closes on a timer, the next one opening) is waited for on the driven clock, up to
// kSettleMs. A missing control, an unknown action, a message box the script leaves unanswered or a
// script that ends while a dialog is open names its line, cancels each open dialog once, saves
// nothing and ends with exit code 2. Time runs on a driven clock that starts at the real date and
// time, so a run prints the same every time but for the dates it shows; each reading of the tick
// count moves it on a little, so that a search with a time limit (the evolutionary engine's time
// without improvement, the maximum time) reaches it.
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include "commands.h"
#include "host_error.h"
#include "session.h"
#include "sheet/host_windows.h"
#include "sheet/ui_driver.h"
#include "value_text.h"
#include "win32/testing.h"

namespace xlhost {

namespace {

struct Answer {
  const wchar_t* name;
  int id;
};
constexpr Answer kAnswers[] = {{L"OK", IDOK},         {L"Cancel", IDCANCEL}, {L"Yes", IDYES}, {L"No", IDNO},
                               {L"Abort", IDABORT},   {L"Retry", IDRETRY},   {L"Ignore", IDIGNORE}};

// How long an action waits on the driven clock for its control to show, in steps.
constexpr DWORD kSettleMs = 2000;
constexpr DWORD kSettleStepMs = 10;
// What a program's reading of the driven clock lets pass.
constexpr DWORD kReadStepMs = 1;

// The line without its comment: from a '#' at the start or after a blank, outside quotes.
std::wstring WithoutComment(const std::wstring& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == L'"') quoted = !quoted;
    else if (line[i] == L'#' && !quoted && (i == 0 || line[i - 1] == L' ' || line[i - 1] == L'\t')) {
      size_t end = line.find_last_not_of(L" \t", i == 0 ? 0 : i - 1);
      return i == 0 || end == std::wstring::npos ? std::wstring() : line.substr(0, end + 1);
    }
  }
  return line;
}

// Problems that a moment on the clock may cure: the dialog in front is closing on a timer, or
// the next one has not opened yet.
bool Transient(const std::wstring& problem) {
  return problem == L"the control is hidden" || problem.starts_with(L"no dialog is open") ||
         problem.starts_with(L"no control \"");
}

std::wstring WithoutAmpersands(std::wstring text) {
  std::erase(text, L'&');
  return text;
}

std::wstring AnswerName(int id) {
  for (const Answer& a : kAnswers)
    if (a.id == id) return a.name;
  return std::to_wstring(id);
}

// The first word (or quoted text) of `rest`, removed from it.
std::wstring TakeWord(std::wstring& rest) {
  size_t start = rest.find_first_not_of(L" \t");
  if (start == std::wstring::npos) {
    rest.clear();
    return {};
  }
  std::wstring word;
  size_t i = start;
  if (rest[i] == L'"') {
    ++i;
    while (i < rest.size() && rest[i] != L'"') word += rest[i++];
    if (i < rest.size()) ++i;
  } else {
    while (i < rest.size() && rest[i] != L' ' && rest[i] != L'\t') word += rest[i++];
  }
  rest = rest.substr(i);
  size_t next = rest.find_first_not_of(L" \t");
  rest = next == std::wstring::npos ? std::wstring() : rest.substr(next);
  return word;
}

class UiScript {
 public:
  UiScript(std::string path, std::vector<std::wstring> lines, sheet::ObjectModel& model, sheet::HostWindows& host)
      : path_(std::move(path)), lines_(std::move(lines)), model_(model), host_(host), driver_(&host) {}

  bool Failed() const { return error_.has_value(); }
  const std::string& Error() const { return *error_; }
  bool Finished() const { return next_ >= lines_.size(); }

  // What the macro recorder received since the last call, one "record TEXT" line each.
  void ShowRecorded() {
    const std::vector<std::wstring>& recorded = model_.RecordedMacros();
    for (; recordedShown_ < recorded.size(); ++recordedShown_) std::cout << "record " << Narrow(recorded[recordedShown_]) << '\n';
  }

  // Runs the next action; false when there is none left. An action whose control is not there
  // yet lets the clock run a step and is tried again, up to kSettleMs.
  bool Step() {
    ShowRecorded();
    while (next_ < lines_.size()) {
      size_t number = next_ + 1;
      std::wstring rest = lines_[next_];
      if (!rest.empty() && rest.back() == L'\r') rest.pop_back();
      rest = WithoutComment(rest);
      std::wstring verb = TakeWord(rest);
      ++next_;
      if (verb.empty()) continue;
      std::wstring problem;
      if (!Run(verb, rest, &problem)) {
        if (Transient(problem) && settledMs_ < kSettleMs) {
          settledMs_ += kSettleStepMs;
          win32::AdvanceClock(kSettleStepMs);
          --next_;
          return true;
        }
        Fail(number, problem);
      }
      settledMs_ = 0;
      return true;
    }
    return false;
  }

  // Called by a modal loop with nothing to do: the next action, or the end of the script. Once the
  // script has failed, false when no dialog was left to cancel: the loop then waits for its next
  // timer (a stopped solve's dialog closing), or ends its dialog when there is none.
  bool OnIdle() {
    if (!Failed() && !Step()) Fail(lines_.size(), "the script ended while a dialog is open");
    return !Failed() || CancelDialogs();
  }

  // A box with an answer line waiting takes it; with none, the script fails on the box (its text
  // printed) unless it asked for default answers.
  int TakeAnswer(const win32::MessageBoxRequest& request) {
    int answer = answers_.empty() ? win32::DefaultMessageBoxButton(request.type) : answers_.front();
    const bool answered = !answers_.empty() || defaultAnswers_ || Failed();
    if (!answers_.empty()) answers_.pop_front();
    const std::wstring box = L"\"" + request.caption + L"\": " + request.text;
    std::cout << "message box " << Narrow(box) << " -> " << Narrow(AnswerName(answer)) << '\n';
    if (!answered) Fail(next_, L"a message box the script does not answer: " + box);
    return answer;
  }

  // Ends every open dialog with Cancel, each once; once the script has failed, a dialog that opens
  // later is ended as it opens. A paused solve's dialog has no Cancel (ending it so would read as
  // its Restart): its Stop is clicked. False when there was nothing left to end.
  bool CancelDialogs() {
    bool acted = false;
    auto dialogs = sheet::UiDriver::OpenDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
      if (!cancelled_.insert(*it).second) continue;
      acted = true;
      std::wstring ignored;
      if (HWND stop = PauseStopButton(*it); !stop || !driver_.Click(stop, &ignored)) ::EndDialog(*it, IDCANCEL);
    }
    return acted;
  }

  // Whether an opening or closing dialog is printed: not those that open after a failure. A
  // closed dialog's handle is forgotten (the window system may hand it out again).
  bool Shows(HWND dialog, bool opening) {
    if (opening) {
      if (Failed()) quiet_.insert(dialog);
      return !quiet_.contains(dialog);
    }
    const bool shown = !quiet_.contains(dialog);
    quiet_.erase(dialog);
    cancelled_.erase(dialog);
    return shown;
  }

 private:
  void Fail(size_t line, const std::string& message) {
    if (!error_) error_ = path_ + ":" + std::to_string(line) + ": " + message;
  }
  void Fail(size_t line, const std::wstring& message) { Fail(line, Narrow(message)); }

  HWND Control(HWND dialog, const std::wstring& what, std::wstring* problem) {
    HWND control = sheet::UiDriver::FindControl(dialog, what);
    if (!control) *problem = L"no control \"" + what + L"\" in the dialog";
    return control;
  }

  bool Run(const std::wstring& verb, std::wstring rest, std::wstring* problem) {
    HWND dialog = sheet::UiDriver::ActiveDialog();
    auto needDialog = [&] {
      if (!dialog) *problem = L"no dialog is open for \"" + verb + L"\"";
      return dialog != nullptr;
    };
    if (verb == L"menu") {
      if (dialog) {
        *problem = L"a dialog is open: the menu cannot be reached";
        return false;
      }
      std::wstring caption = rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"' ? rest.substr(1, rest.size() - 2) : rest;
      if (model_.ClickControl(caption)) return true;
      // A caption matches with or without its access-key marks.
      const std::vector<std::wstring> items = model_.MenuItemCaptions();
      for (const std::wstring& item : items)
        if (WithoutAmpersands(item) == WithoutAmpersands(caption)) return model_.ClickControl(item);
      *problem = L"no menu item \"" + caption + L"\"; the items are:";
      for (const std::wstring& item : items) *problem += L" \"" + item + L"\"";
      return false;
    }
    if (verb == L"click") {
      if (!needDialog()) return false;
      HWND control = Control(dialog, TakeWord(rest), problem);
      return control && driver_.Click(control, problem);
    }
    if (verb == L"type") {
      if (!needDialog()) return false;
      HWND control = Control(dialog, TakeWord(rest), problem);
      return control && driver_.Type(control, rest, problem);
    }
    if (verb == L"select") {
      if (!needDialog()) return false;
      HWND control = Control(dialog, TakeWord(rest), problem);
      return control && driver_.Select(control, rest, problem);
    }
    if (verb == L"tab") return needDialog() && driver_.SwitchTab(dialog, TakeWord(rest), problem);
    if (verb == L"key") return sheet::UiDriver::PressKey(TakeWord(rest), problem);
    if (verb == L"pick") return driver_.PickRange(TakeWord(rest), problem);
    if (verb == L"answer") {
      std::wstring name = TakeWord(rest);
      if (name == L"default") {
        defaultAnswers_ = true;
        return true;
      }
      for (const Answer& a : kAnswers)
        if (name == a.name) {
          answers_.push_back(a.id);
          return true;
        }
      *problem = L"no message-box button \"" + name + L"\"";
      return false;
    }
    if (verb == L"wait") {
      std::wstring ms = TakeWord(rest);
      if (ms.empty() || ms.size() > 9 || ms.find_first_not_of(L"0123456789") != std::wstring::npos) {
        *problem = L"wait needs a number of milliseconds";
        return false;
      }
      win32::AdvanceClock(static_cast<DWORD>(std::stoul(ms)));
      return true;
    }
    *problem = L"unknown action \"" + verb + L"\"";
    return false;
  }

  std::string path_;
  std::vector<std::wstring> lines_;
  size_t next_ = 0;
  size_t recordedShown_ = 0;
  sheet::ObjectModel& model_;
  sheet::HostWindows& host_;
  sheet::UiDriver driver_;
  std::deque<int> answers_;
  bool defaultAnswers_ = false;
  DWORD settledMs_ = 0;
  std::set<HWND> cancelled_;
  std::set<HWND> quiet_;
  std::optional<std::string> error_;
};

// Restores the hooks the command installs, whatever way it ends.
struct Hooks {
  win32::InputHook input;
  win32::MessageBoxHook box;
  win32::DialogWatcher watcher;
  ~Hooks() {
    win32::SetInputHook(input);
    win32::SetMessageBoxHook(box);
    win32::SetDialogWatcher(watcher);
  }
};

}  // namespace

int RunUi(Session& session, std::span<const std::wstring> args) {
  const std::string scriptPath = Narrow(args[1]);
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) throw HostError("cannot read the script " + scriptPath);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::vector<std::wstring> lines;
  std::wistringstream text(Widen(bytes.str()));
  for (std::wstring line; std::getline(text, line);) lines.push_back(line);

  // The driven clock starts at the real date and time: what the run makes (a report's creation
  // time, NOW()) is dated as by any other command; only the ticks are driven.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  win32::UseDrivenClock(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  win32::AdvanceClockOnRead(kReadStepMs);
  session.Open(args[0]);
  sheet::HostWindows host(session.app());
  UiScript script(scriptPath, std::move(lines), session.objectModel(), host);
  Hooks saved;
  saved.input = win32::SetInputHook([&] { return script.OnIdle(); });
  saved.box = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) { return script.TakeAnswer(r); });
  saved.watcher = win32::SetDialogWatcher([&](HWND dialog, bool opening) {
    INT_PTR result = 0;
    if (!script.Shows(dialog, opening)) return;
    if (opening) std::cout << "open\n";
    else if (win32::DialogEnded(dialog, &result)) std::cout << "close " << Narrow(AnswerName(static_cast<int>(result))) << '\n';
    std::cout << Narrow(sheet::UiDriver::Render(dialog));
  });
  while (!script.Failed() && script.Step()) {
    sheet::ObjectModel::PumpIdle();
    host.Sync();
  }
  if (!sheet::UiDriver::OpenDialogs().empty()) script.OnIdle();  // a dialog left open: the script ended early
  script.CancelDialogs();
  sheet::ObjectModel::PumpIdle();
  script.ShowRecorded();
  session.FinishStatusLine();
  if (script.Failed()) throw HostError(script.Error());
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
