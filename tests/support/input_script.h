// Scripted user input: steps queued here run one at a time whenever a modal loop has nothing else
// to do (the platform's input hook); the previous hook is restored on leaving.
#pragma once

#include <deque>
#include <functional>

#include <win32/testing.h>

namespace testsupport {

class InputScript {
 public:
  InputScript() {
    previous_ = win32::SetInputHook([this] {
      if (steps_.empty()) return false;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
      return true;
    });
  }
  ~InputScript() { win32::SetInputHook(previous_); }
  InputScript(const InputScript&) = delete;
  InputScript& operator=(const InputScript&) = delete;

  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  bool Done() const { return steps_.empty(); }

 private:
  std::deque<std::function<void()>> steps_;
  win32::InputHook previous_;
};

}  // namespace testsupport
