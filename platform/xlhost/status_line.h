// Status-bar texts on the terminal: on a terminal one progress line on stderr, rewritten in place
// (carriage return) and ended when the spreadsheet takes the bar back; otherwise one plain line per
// text.
#pragma once
#include <string>

#include "sheet/workbook.h"

namespace xlhost {

class StatusLine : public sheet::SheetObserver {
 public:
  explicit StatusLine(sheet::Application& app);
  ~StatusLine() override;
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  void OnStatusBar(const std::wstring& text) override;
  // Ends an open progress line (before other output).
  void Finish();

 private:
  sheet::Application& app_;
  bool terminal_;
  bool open_ = false;       // a progress line is on the terminal
  size_t shown_ = 0;        // its length, to blank what a shorter text leaves
  std::wstring last_;
};

}  // namespace xlhost
