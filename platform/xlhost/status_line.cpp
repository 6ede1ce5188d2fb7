// Status-bar texts on the terminal (see status_line.h).
#include "status_line.h"

#include <unistd.h>

#include <iostream>

#include "options.h"

namespace xlhost {

// Observes the application's status bar and writes its texts to stderr in the form the mode asks
// for. OnStatusBar drops a repeated text, then either redraws the terminal line or passes the text
// to the rate-limited log. Finish settles what is pending in both modes, and the destructor calls
// it before it stops observing.
StatusLine::StatusLine(sheet::Application& app, bool quiet)
    : StatusLine(app, quiet ? Mode::Quiet : isatty(STDERR_FILENO) == 1 ? Mode::Terminal : Mode::Log) {}

StatusLine::StatusLine(sheet::Application& app, Mode mode) : app_(app), mode_(mode) { app_.AddObserver(this); }

StatusLine::~StatusLine() {
  Finish();
  app_.RemoveObserver(this);
}

void StatusLine::OnStatusBar(const std::wstring& text) {
  if (text == last_) return;
  last_ = text;
  if (mode_ == Mode::Terminal) ShowOnTerminal(text);
  else if (mode_ == Mode::Log) Log(text);
}

void StatusLine::ShowOnTerminal(const std::wstring& text) {
  if (text.empty()) {
    Finish();
    return;
  }
  std::string line = Narrow(text);
  const size_t width = text.size();
  std::cerr << '\r' << line;
  // Going from 10 characters to 6 writes 4 blanks over the old tail, then the text again so the
  // cursor ends behind it.
  if (width < shown_) std::cerr << std::string(shown_ - width, ' ') << '\r' << line;
  std::cerr.flush();
  shown_ = width;
  open_ = true;
}

void StatusLine::Log(const std::wstring& text) {
  if (text.empty()) {
    // The spreadsheet takes the bar back: what it showed last is owed to the log.
    Finish();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // With texts at 0, 100 and 200 ms, the first is printed and the third replaces the second as the
  // one owed.
  if (logged_ && now - loggedAt_ < kLogInterval) {
    owed_ = text;
    return;
  }
  std::cerr << Narrow(text) << '\n';
  owed_.clear();
  logged_ = true;
  loggedAt_ = now;
}

void StatusLine::Finish() {
  if (!owed_.empty()) {
    std::cerr << Narrow(owed_) << '\n';
    owed_.clear();
    loggedAt_ = std::chrono::steady_clock::now();
  }
  if (!open_) return;
  std::cerr << '\n';
  std::cerr.flush();
  open_ = false;
  shown_ = 0;
}

}  // namespace xlhost
