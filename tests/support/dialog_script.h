// Scripted user input for tests that open dialogs, with the dialog driver at hand: steps that act on
// the dialog in front as a user would.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <sheet/ui_driver.h>

#include "support/input_script.h"

namespace testsupport {

class DialogScript : public InputScript {
 public:
  explicit DialogScript(sheet::HostWindows* host = nullptr) : driver(host) {}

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
  std::wstring error_;
};

}  // namespace testsupport
