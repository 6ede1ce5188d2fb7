// Status-bar texts on the terminal (see status_line.h).
#include "status_line.h"

#include <unistd.h>

#include <iostream>

#include "options.h"

namespace xlhost {

StatusLine::StatusLine(sheet::Application& app) : app_(app), terminal_(isatty(STDERR_FILENO) == 1) {
  app_.AddObserver(this);
}

StatusLine::~StatusLine() {
  Finish();
  app_.RemoveObserver(this);
}

void StatusLine::OnStatusBar(const std::wstring& text) {
  if (text == last_) return;
  last_ = text;
  if (!terminal_) {
    if (!text.empty()) std::cerr << Narrow(text) << '\n';
    return;
  }
  if (text.empty()) {
    Finish();
    return;
  }
  std::string line = Narrow(text);
  const size_t width = text.size();
  std::cerr << '\r' << line;
  if (width < shown_) std::cerr << std::string(shown_ - width, ' ') << '\r' << line;
  std::cerr.flush();
  shown_ = width;
  open_ = true;
}

void StatusLine::Finish() {
  if (!open_) return;
  std::cerr << '\n';
  std::cerr.flush();
  open_ = false;
  shown_ = 0;
}

}  // namespace xlhost
