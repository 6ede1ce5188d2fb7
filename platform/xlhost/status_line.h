// Status-bar texts on the terminal. On a terminal: one progress line on stderr, rewritten in place
// (carriage return) and ended when the spreadsheet takes the bar back. Off a terminal (a log): the
// first text, then changes at most a few times a second, and the last text before other output, so
// that a long solve leaves a readable log. Quiet: nothing.
#pragma once
#include <chrono>
#include <string>

#include "sheet/workbook.h"

namespace xlhost {

class StatusLine : public sheet::SheetObserver {
 public:
  enum class Mode { Terminal, Log, Quiet };
  // The mode follows stderr (a terminal or not) unless quiet.
  StatusLine(sheet::Application& app, bool quiet);
  StatusLine(sheet::Application& app, Mode mode);
  ~StatusLine() override;
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  void OnStatusBar(const std::wstring& text) override;
  // Ends an open progress line, or prints the text a log still owes (before other output).
  void Finish();

  // The shortest time between two lines of a log.
  static constexpr std::chrono::milliseconds kLogInterval{250};

 private:
  void ShowOnTerminal(const std::wstring& text);
  void Log(const std::wstring& text);

  sheet::Application& app_;
  Mode mode_;
  bool open_ = false;       // a progress line is on the terminal
  size_t shown_ = 0;        // its length, to blank what a shorter text leaves
  std::wstring last_;
  std::wstring owed_;       // a log's latest text, not printed yet
  bool logged_ = false;     // a log line has been printed
  std::chrono::steady_clock::time_point loggedAt_;
};

}  // namespace xlhost
