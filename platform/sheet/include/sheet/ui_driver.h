// Driving dialogs as a person would: find a control by id or caption, click it, type into it,
// choose an item, switch tabs, press keys, pick a range on the spreadsheet's workbook window, and
// read a dialog back as text. Actions post input messages (as the mouse and keyboard would) for
// the modal loop to take; they refuse a control that is hidden or disabled, as a user could not
// reach it.
#pragma once

#include <string>
#include <vector>

#include "sheet/host_windows.h"

namespace sheet {

class UiDriver {
 public:
  explicit UiDriver(HostWindows* host = nullptr) : host_(host) {}

  // The open top-level dialogs, oldest first, and the one the user faces (the newest).
  static std::vector<HWND> OpenDialogs();
  static HWND ActiveDialog();
  // A control of the dialog (its tab pages included) by id ("1029") or caption (case and "&"
  // ignored); visible controls first. Null when there is none.
  static HWND FindControl(HWND dialog, const std::wstring& what);

  // Each returns false with the reason in *error.
  bool Click(HWND control, std::wstring* error) const;
  // Clicks into the control, selects its text and types `text` character by character.
  bool Type(HWND control, const std::wstring& text, std::wstring* error) const;
  // A list box's or combo box's item by its text (case ignored) or, for a number, its index.
  bool Select(HWND control, const std::wstring& item, std::wstring* error) const;
  // Clicks the tab with that caption (or index) on the dialog's tab control.
  bool SwitchTab(HWND dialog, const std::wstring& tab, std::wstring* error) const;
  // "Enter", "Escape", "Tab", "Shift+Tab", "Space", "Backspace", "Delete", "Up", "Down", "Left",
  // "Right", "Home", "End", "F1", or one character; sent to the window with the focus.
  static bool PressKey(const std::wstring& key, std::wstring* error);
  // "B3", "B3:C5" or "Sheet2!B3:C5" on the active workbook's window: the sheet's tab first when
  // another sheet is named, then a press on the first cell, a move to the last, a release.
  bool PickRange(const std::wstring& range, std::wstring* error) const;

  // The dialog as text: its title, then each control (tab pages indented under their tab
  // control): kind, id, caption or value, and its states (disabled, hidden, focus, checked,
  // default, selection). The same dialog gives the same text on every run.
  static std::wstring Render(HWND dialog);

 private:
  HostWindows* host_;
};

}  // namespace sheet
