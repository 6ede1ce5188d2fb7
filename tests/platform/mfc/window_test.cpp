// The window half of the class library: message-map routing and reflection, subclass chains,
// modal loops (nested, ended by timers on the driven clock), data exchange with and without a
// window, and the dialog manager's keyboard interface.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "support/input_script.h"
#include "win32/testing.h"

namespace {

// Handlers append here in the order they run, so comparing the whole list checks both who was
// called and when. The fixture empties it before each test; tests that create a dialog empty it
// again, to leave out entries made during creation.
std::vector<std::string> g_log;

using ScriptedInput = testsupport::InputScript;

HWND Focus() { return ::GetFocus(); }

// The keys are posted, not sent, so that they pass through the message loop, where the dialog
// manager interprets Tab, Enter and Escape. The target is the window focused at the time of the
// call, so a focus change made by one key is seen only by a later call.
void PostKey(UINT vk, bool shift = false) {
  HWND target = ::GetFocus();
  if (shift) ::PostMessageW(target, WM_KEYDOWN, VK_SHIFT, 0);
  ::PostMessageW(target, WM_KEYDOWN, vk, 0);
  ::PostMessageW(target, WM_KEYUP, vk, 0);
  if (shift) ::PostMessageW(target, WM_KEYUP, VK_SHIFT, 0);
}

// A button acts when the mouse is released over it, so both messages are needed, at a point inside
// the control in its own client coordinates.
void PostClick(HWND control) {
  ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// The order of the lines is the tab order: 101, 103, 104, 105, 1, 2, with the static texts passed
// over. SORT makes the combo box order its items itself.
const wchar_t kTemplate[] =
    L"DIALOG 0 0 200 100 \"Test\" CAPTION SYSMENU\n"
    L"LTEXT 100 \"&Name:\" 5 5 40 10\n"
    L"EDITTEXT 101 \"\" 50 5 100 12\n"
    L"LTEXT 102 \"Count:\" 5 20 40 10\n"
    L"EDITTEXT 103 \"\" 50 20 100 12\n"
    L"CHECKBOX 104 \"&Check\" 5 35 60 10\n"
    L"COMBOBOX 105 \"\" 5 50 60 60 SORT\n"
    L"DEFPUSHBUTTON 1 \"OK\" 100 80 40 14\n"
    L"PUSHBUTTON 2 \"Cancel\" 150 80 40 14\n";

class CLoggingEdit : public CEdit {
 public:
  bool takeChange = true;

 protected:
  // TRUE ends the notification at the control; FALSE lets it travel on to the parent dialog.
  BOOL OnChange() {
    g_log.push_back("edit reflected change");
    return takeChange ? TRUE : FALSE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLoggingEdit, CEdit)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &CLoggingEdit::OnChange)
END_MESSAGE_MAP()

class CBaseDlg : public CDialog {
 public:
  CBaseDlg() { InitModalIndirect(kTemplate); }
  CString name;
  int count = 0;
  int check = 0;
  CString choice;
  CLoggingEdit nameEdit;
  CComboBox combo;
  bool exchangeCalled = false;

 protected:
  // Runs in both directions, and the order matters. The controls are bound first, and the range
  // check directly follows the transfer of its value, because a failure puts the focus on the
  // control handled last. Fields after a failing one are not transferred.
  void DoDataExchange(CDataExchange* dx) override {
    exchangeCalled = true;
    DDX_Control(dx, 101, nameEdit);
    DDX_Control(dx, 105, combo);
    DDX_Text(dx, 101, name);
    DDX_Text(dx, 103, count);
    DDV_MinMaxInt(dx, count, 0, 10);
    DDX_Check(dx, 104, check);
    DDX_CBString(dx, 105, choice);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();  // binds the controls
    // The combo box object has no window until the base call has run the exchange, so filling it
    // must come after. The items are added out of order, and SORT puts "alpha" first.
    combo.AddString(L"beta");
    combo.AddString(L"alpha");
    // TRUE leaves the initial focus to the dialog manager, which gives it to 101, the first tab
    // stop.
    return TRUE;
  }
  void OnUser() { g_log.push_back("base user"); }
  // The returned value becomes the result of SendMessage, which the routing test expects to be 7.
  LRESULT OnApp(WPARAM w, LPARAM) {
    g_log.push_back("base app " + std::to_string(w));
    return 7;
  }
  void OnNameChange() { g_log.push_back("dialog change"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseDlg, CDialog)
  ON_COMMAND(200, &CBaseDlg::OnUser)
  ON_MESSAGE(WM_APP + 1, &CBaseDlg::OnApp)
  ON_EN_CHANGE(101, &CBaseDlg::OnNameChange)
END_MESSAGE_MAP()

class CDerivedDlg : public CBaseDlg {
 protected:
  void OnUser2() { g_log.push_back("derived user"); }
  DECLARE_MESSAGE_MAP()
};
// The derived map is searched first, so command 200 ends at OnUser2 and the base handler is not
// called. WM_APP + 1 has no entry here and is found in the map of CBaseDlg.
BEGIN_MESSAGE_MAP(CDerivedDlg, CBaseDlg)
  ON_COMMAND(200, &CDerivedDlg::OnUser2)
END_MESSAGE_MAP()

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    win32::UseDrivenClock();
    // Recording the text and answering at once keeps a failed validation from waiting for a user.
    // The hook captures this fixture, so TearDown has to remove it before the fixture is gone.
    win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
  }
  void TearDown() override {
    win32::SetMessageBoxHook(nullptr);
    win32::UseRealClock();
  }
  std::vector<std::wstring> boxes;
};

TEST_F(WindowLayer, DerivedMapEntriesComeBeforeTheBaseAndMessagesReachTheirHandlers) {
  CDerivedDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(kTemplate));
  g_log.clear();
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(200, 0), 0);
  EXPECT_EQ(dlg.SendMessage(WM_APP + 1, 3, 0), 7);
  EXPECT_EQ(g_log, (std::vector<std::string>{"derived user", "base app 3"}));
  dlg.DestroyWindow();
}

TEST_F(WindowLayer, ControlNotificationsAreReflectedToTheControlFirst) {
  CBaseDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(kTemplate));
  g_log.clear();
  dlg.nameEdit.takeChange = true;  // handled by the control: the dialog never hears of it
  dlg.nameEdit.SetWindowText(L"x");
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit reflected change"}));
  g_log.clear();
  dlg.nameEdit.takeChange = false;  // the _EX form passes it on
  dlg.nameEdit.SetWindowText(L"y");
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit reflected change", "dialog change"}));
  dlg.DestroyWindow();
}

LRESULT CALLBACK First(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK Second(HWND h, UINT m, WPARAM w, LPARAM l);
// Each procedure must pass messages to the one it displaced. A window procedure receives no
// pointer of its own, so these are kept at file scope.
WNDPROC g_beforeFirst = nullptr, g_beforeSecond = nullptr;
LRESULT CALLBACK First(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) g_log.push_back("first");
  return ::CallWindowProcW(g_beforeFirst, h, m, w, l);
}
LRESULT CALLBACK Second(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) g_log.push_back("second");
  return ::CallWindowProcW(g_beforeSecond, h, m, w, l);
}

class CAppLogger : public CWnd {
 protected:
  LRESULT OnApp(WPARAM, LPARAM) {
    g_log.push_back("object");
    // Default hands the current message to the procedure that was in place before the object, here
    // First. Without this call "first" would be missing from the log.
    return Default();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAppLogger, CWnd)
  ON_MESSAGE(WM_APP, &CAppLogger::OnApp)
END_MESSAGE_MAP()

TEST_F(WindowLayer, SubclassChainsRunNewestFirstAndUnwindInReverse) {
  HWND edit = ::CreateWindowExW(0, L"Edit", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit);
  auto original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(edit, GWLP_WNDPROC));
  // SetWindowLongPtrW returns the procedure it replaces, which is what the new one has to call.
  // Installing First, the object and then Second builds the chain from the bottom up, and a
  // message enters it at the top.
  g_beforeFirst = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(First)));
  CAppLogger object;
  ASSERT_TRUE(object.SubclassWindow(edit));
  g_beforeSecond = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Second)));
  ::SendMessageW(edit, WM_APP, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"second", "object", "first"}));
  // The object cannot step out while a later procedure sits on top of it.
  EXPECT_EQ(object.UnsubclassWindow(), nullptr);
  ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeSecond));
  // With Second taken off, the object is on top again, so it can put First back and return the
  // window it let go.
  EXPECT_EQ(object.UnsubclassWindow(), edit);
  ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeFirst));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(edit, GWLP_WNDPROC)), original);
  ::DestroyWindow(edit);
}

TEST_F(WindowLayer, NestedModalLoopsReturnTheirCodesInOrder) {
  ScriptedInput input;
  std::vector<INT_PTR> results;
  CBaseDlg outer;
  CBaseDlg inner;
  // This step does not return until the inner dialog ends. The next step therefore runs inside the
  // inner loop and ends it with 42, which is recorded here before the third step ends the outer
  // dialog with 7.
  input.Then([&] {
    // Opened from inside the outer dialog: the outer dialog is disabled meanwhile.
    HWND outerWindow = outer.m_hWnd;
    results.push_back(inner.DoModal());
    EXPECT_TRUE(::IsWindowEnabled(outerWindow));
  });
  input.Then([&] {
    EXPECT_FALSE(::IsWindowEnabled(outer.m_hWnd));
    inner.EndDialog(42);
  });
  input.Then([&] { outer.EndDialog(7); });
  results.push_back(outer.DoModal());
  EXPECT_EQ(results, (std::vector<INT_PTR>{42, 7}));
  EXPECT_TRUE(input.Done());
}

TEST_F(WindowLayer, EnterPressesTheDefaultButtonEscapeCancelsTabWalksTheTabStops) {
  struct Case {
    const char* name;
    std::function<void(CBaseDlg&)> act;
    INT_PTR result;
  };
  const Case cases[] = {
      {"enter in an edit", [](CBaseDlg&) { PostKey(VK_RETURN); }, IDOK},
      {"escape", [](CBaseDlg&) { PostKey(VK_ESCAPE); }, IDCANCEL},
      {"enter on the focused cancel button", [](CBaseDlg& d) {
         ::SetFocus(::GetDlgItem(d.m_hWnd, IDCANCEL));
         // PostKey reads the focus when it is called, so the focus has to be moved to the button
         // first.
         PostKey(VK_RETURN);
       }, IDCANCEL},
  };
  for (const Case& c : cases) {
    ScriptedInput input;
    CBaseDlg dlg;
    input.Then([&] { c.act(dlg); });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
  }
}

TEST_F(WindowLayer, TabAndShiftTabFollowTheTemplateOrder) {
  ScriptedInput input;
  CBaseDlg dlg;
  std::vector<int> visited;
  auto record = [&] { visited.push_back(::GetDlgCtrlID(Focus())); };
  input.Then(record);
  for (int i = 0; i < 5; ++i) {
    // Key and record are separate steps because the posted key is handled only after the step has
    // returned to the loop; recording at once would still see the old focus. Five Tabs lead from
    // 101 to button 2, and Shift+Tab goes back to 1.
    input.Then([] { PostKey(VK_TAB); });
    input.Then(record);
  }
  input.Then([] { PostKey(VK_TAB, true); });
  input.Then(record);
  input.Then([&] { dlg.EndDialog(IDCANCEL); });
  dlg.DoModal();
  EXPECT_EQ(visited, (std::vector<int>{101, 103, 104, 105, 1, 2, 1}));
}

TEST_F(WindowLayer, AFailingFieldStopsTheExchangeWithTheFocusOnIt) {
  CBaseDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(kTemplate));
  dlg.SetDlgItemText(101, L"abc");
  dlg.SetDlgItemText(103, L"11");  // beyond the range 0..10
  // A marker no check box would yield. It survives because the exchange stops at 103, before the
  // check box, while the name from 101 has already been copied.
  dlg.check = 5;
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_EQ(::GetDlgCtrlID(Focus()), 103);
  EXPECT_EQ(dlg.name, L"abc");
  EXPECT_EQ(dlg.check, 5);  // never reached
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"Please enter an integer between 0 and 10.");
  // This fails earlier than "11" did: the text is not a number, so there is no value to compare
  // with the range and the message differs.
  dlg.SetDlgItemText(103, L"2x");
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_EQ(boxes.back(), L"Please enter an integer.");
  dlg.choice = L"al";
  dlg.count = 0;
  EXPECT_TRUE(dlg.UpdateData(FALSE));  // the combo box selects the first item starting "al"
  // Blanks around the number are accepted. The choice set to "al" above comes back as "alpha",
  // since the transfer reads the text of the selected item.
  dlg.SetDlgItemText(103, L" 4 ");
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.count, 4);
  EXPECT_EQ(dlg.choice, L"alpha");
  dlg.DestroyWindow();
}

TEST_F(WindowLayer, ADialogWithoutAWindowExchangesNothing) {
  CBaseDlg dlg;
  dlg.name = L"kept";
  // Without a window UpdateData succeeds but does not call DoDataExchange, so the members keep
  // their values in both directions and no control is bound.
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_FALSE(dlg.exchangeCalled);
  EXPECT_EQ(dlg.name, L"kept");
  EXPECT_EQ(dlg.nameEdit.m_hWnd, nullptr);
}

class CTimedDlg : public CBaseDlg {
 public:
  ULONGLONG endedAt = 0;

 protected:
  void OnCheck() { SetTimer(1, 100); }
  void OnTimer(UINT_PTR) {
    // A timer repeats until it is killed; stopping it first makes this a single shot, so endedAt
    // is written once.
    KillTimer(1);
    endedAt = ::GetTickCount64();
    EndDialog(5);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTimedDlg, CBaseDlg)
  ON_BN_CLICKED(104, &CTimedDlg::OnCheck)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(WindowLayer, ADialogEndsItselfAHundredMillisecondsAfterAClickOnTheDrivenClock) {
  ScriptedInput input;
  CTimedDlg dlg;
  ULONGLONG clickedAt = 0;
  input.Then([&] {
    clickedAt = ::GetTickCount64();
    PostClick(::GetDlgItem(dlg.m_hWnd, 104));
  });
  EXPECT_EQ(dlg.DoModal(), 5);
  // An exact 100 can be expected because handling the click and the timer takes no time on the
  // driven clock.
  EXPECT_EQ(dlg.endedAt - clickedAt, 100u);
}

TEST_F(WindowLayer, AModalLoopWithNothingLeftToWaitForCancels) {
  CBaseDlg dlg;
  // No input is scripted and no timer runs, so nothing could ever end this dialog; the loop gives
  // up with IDCANCEL instead of waiting forever.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(WindowHandles, StaleAndNullHandlesGiveErrorCodes) {
  HWND w = ::CreateWindowExW(0, L"Button", L"b", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ::DestroyWindow(w);
  for (HWND h : {w, static_cast<HWND>(nullptr)}) {
    ::SetLastError(0);
    EXPECT_FALSE(::EnableWindow(h, TRUE));
    // EnableWindow also returns FALSE for a window that was enabled before, so only the error code
    // shows that the call failed. It is reset on each round so that an earlier failure cannot pass
    // for this one.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    RECT r;
    EXPECT_FALSE(::GetWindowRect(h, &r));
    EXPECT_EQ(::GetDlgItem(h, 1), nullptr);
    EXPECT_EQ(::SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(::GetWindowTextLengthW(h), 0);
    EXPECT_FALSE(::IsDialogMessageW(h, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  }
  wchar_t buffer[4] = {L'x', L'y', L'z', 0};
  HWND edit = ::CreateWindowExW(0, L"Edit", L"abc", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // The WPARAM is the room in the buffer, terminator included; with 0 not even a terminator fits,
  // so nothing is copied and the x stays.
  EXPECT_EQ(::SendMessageW(edit, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], L'x');  // a zero-size buffer is not written
  ::DestroyWindow(edit);
}

}  // namespace
