// Scripted user input for tests that open dialogs: steps queued here run one at a time whenever a
// modal loop has nothing else to do (the platform's input hook), with the dialog driver at hand.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sheet/ui_driver.h>
#include <win32/testing.h>

namespace testsupport {

class DialogScript {
 public:
  explicit DialogScript(sheet::HostWindows* host = nullptr) : driver(host) {
    previous_ = win32::SetInputHook([this] {
      if (steps_.empty()) return false;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
      return true;
    });
  }
  ~DialogScript() { win32::SetInputHook(previous_); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  bool Done() const { return steps_.empty(); }

  // Steps that act on the dialog in front, failing the test when the driver refuses.
  void Click(const std::wstring& control) {
    Then([this, control] { Check(driver.Click(Find(control), &error_), control); });
  }
  void Type(const std::wstring& control, const std::wstring& text) {
    Then([this, control, text] { Check(driver.Type(Find(control), text, &error_), control); });
  }
  void Select(const std::wstring& control, const std::wstring& item) {
    Then([this, control, item] { Check(driver.Select(Find(control), item, &error_), control); });
  }
  void Tab(const std::wstring& caption) {
    Then([this, caption] { Check(driver.SwitchTab(sheet::UiDriver::ActiveDialog(), caption, &error_), caption); });
  }
  void Key(const std::wstring& key) {
    Then([this, key] { Check(sheet::UiDriver::PressKey(key, &error_), key); });
  }
  void Pick(const std::wstring& range) {
    Then([this, range] { Check(driver.PickRange(range, &error_), range); });
  }

  static HWND Find(const std::wstring& control) {
    HWND found = sheet::UiDriver::FindControl(sheet::UiDriver::ActiveDialog(), control);
    EXPECT_NE(found, nullptr) << "no control " << std::string(control.begin(), control.end());
    return found;
  }

  sheet::UiDriver driver;

 private:
  void Check(bool ok, const std::wstring& what) {
    EXPECT_TRUE(ok) << std::string(what.begin(), what.end()) << ": " << std::string(error_.begin(), error_.end());
  }
  std::deque<std::function<void()>> steps_;
  win32::InputHook previous_;
  std::wstring error_;
};

}  // namespace testsupport
