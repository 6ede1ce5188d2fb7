// The dialog base (position memory, the host's decimal separator), tab pages and numeric edits,
// driven through the dialog driver.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "dialogbase/num_edit.h"
#include "dialogbase/solver_dialog.h"
#include "dialogs/tab_sheet.h"
#include "support/dialog_script.h"
#include "support/live_excel.h"

namespace {

using testsupport::DialogScript;

// Each edit follows the static that labels it. The labels carry an ampersand and a colon on
// purpose, since the range messages are expected to show the text without them.
const wchar_t kNumbers[] =
    L"DIALOG 0 0 160 80 \"Numbers\" CAPTION\n"
    L"LTEXT 10 \"&Max Time w/o Improvement:\" 5 5 60 10\n"
    L"EDITTEXT 11 \"\" 70 5 60 12\n"
    L"LTEXT 12 \"&Iterations:\" 5 20 60 10\n"
    L"EDITTEXT 13 \"\" 70 20 60 12\n"
    L"LTEXT 14 \"Value:\" 5 35 60 10\n"
    L"EDITTEXT 15 \"\" 70 35 60 12\n"
    L"DEFPUSHBUTTON 1 \"OK\" 40 60 40 14\n"
    L"PUSHBUTTON 2 \"Cancel\" 90 60 40 14\n";

class CNumbersDlg : public CSolverDialog {
 public:
  // The template is set here for DoModal. Tests that need no modal loop call CreateIndirect and
  // pass the same template themselves.
  explicit CNumbersDlg(UINT id = 900, CWnd* parent = nullptr) : CSolverDialog(id, parent) { InitModalIndirect(kNumbers); }
  CNumEdit real;
  CIntEdit whole;
  double value = 0.25;

 protected:
  // Binding 11 and 13 to the numeric edit classes is what gives them their key filters and range
  // checks. Control 15 stays a plain edit, so its text is judged in DDX_Text, when
  // UpdateData(TRUE) reads it.
  void DoDataExchange(CDataExchange* dx) override {
    CSolverDialog::DoDataExchange(dx);
    DDX_Control(dx, 11, real);
    DDX_Control(dx, 13, whole);
    DDX_Text(dx, 15, value);
  }
};

class DialogBase : public ::testing::Test {
 protected:
  // Remembered positions outlive a dialog object, so they are cleared here or one test would open
  // its dialogs where another left them. The message box hook answers IDOK at once, because a real
  // box would stop the scripted run.
  void SetUp() override {
    win32::UseDrivenClock();
    ClearDialogPositions();
    win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      boxTypes.push_back(r.type);
      return IDOK;
    });
    host = std::make_unique<sheet::HostWindows>(excel.App());
    main = CWnd::FromHandle(host->Main());
  }
  // The separator source and the hook are set through static or free functions and outlive the
  // fixture, while the lambdas in them refer to the fixture or to locals of a test. They are taken
  // out before those objects go.
  void TearDown() override {
    CSolverDialog::SetDecimalSeparatorSource(nullptr);
    win32::SetMessageBoxHook(nullptr);
    win32::UseRealClock();
  }
  testsupport::LiveExcel excel;
  std::unique_ptr<sheet::HostWindows> host;
  CWnd* main = nullptr;
  // Filled together by the hook, so the same index in boxes and boxTypes means the same message
  // box.
  std::vector<std::wstring> boxes;
  std::vector<UINT> boxTypes;
};

TEST_F(DialogBase, OpensCentredFirstThenWhereItWasLeftByOkOrCancel) {
  RECT seen{};
  // Records where the dialog opened before moving it, so what a call leaves in seen shows the
  // effect of the call before it, not of its own move.
  auto openMoveAndClose = [&](UINT id, POINT moveTo, const wchar_t* button) {
    DialogScript script;
    CNumbersDlg dlg(id, main);
    script.Then([&] {
      dlg.GetWindowRect(&seen);
      // Only a negative x together with y equal to -1 means "do not move": {10, -20} moves the
      // window, {-1, -1} leaves it where it opened.
      if (moveTo.x >= 0 || moveTo.y != -1) dlg.SetWindowPos(nullptr, moveTo.x, moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    });
    if (button) script.Click(button);
    else script.Then([&] { dlg.EndDialog(4); });  // ended by another road
    dlg.DoModal();
  };
  openMoveAndClose(901, {100, 50}, L"OK");
  RECT mainRect;
  ::GetWindowRect(host->Main(), &mainRect);
  // Midpoints are compared rather than corners, since the dialog and its owner differ in size.
  EXPECT_EQ((seen.left + seen.right) / 2, (mainRect.left + mainRect.right) / 2);  // centred on the owner
  EXPECT_EQ((seen.top + seen.bottom) / 2, (mainRect.top + mainRect.bottom) / 2);
  openMoveAndClose(901, {200, 70}, L"Cancel");
  EXPECT_EQ(seen.left, 100);
  EXPECT_EQ(seen.top, 50);
  openMoveAndClose(901, {300, 90}, nullptr);  // not OK or Cancel: not remembered
  EXPECT_EQ(seen.left, 200);
  openMoveAndClose(901, {10, -20}, L"OK");  // top above the screen
  // The negative top is stored as it is. It is the next opening that declines to use it and
  // centres the dialog instead.
  EXPECT_EQ(GetDialogPosition(901).top, -20);
  openMoveAndClose(901, {-1, -1}, L"OK");
  EXPECT_NE(seen.top, -20);  // centred again
  // Another dialog of another template has its own place.
  EXPECT_EQ(GetDialogPosition(902).top, -1);
}

TEST_F(DialogBase, NumbersUseTheHostDecimalSeparatorAndTheCLocaleStaysC) {
  CSolverDialog::SetDecimalSeparatorSource([] { return L','; });
  CNumbersDlg dlg(903, main);
  // Created without a modal loop, so the test can call UpdateData directly and needs no script.
  ASSERT_TRUE(dlg.CreateIndirect(kNumbers, main));
  CString shown;
  dlg.GetDlgItemText(15, shown);
  EXPECT_EQ(shown, L"0,25");
  dlg.SetDlgItemText(15, L"1,5");
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.value, 1.5);
  dlg.SetDlgItemText(15, L"1.5");  // the other separator is not a number here
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  // A null locale argument only queries. Showing a decimal comma must not be done by switching the
  // C locale, which would change number parsing and printing for the whole process.
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  // A stored number survives being shown and read back unchanged.
  for (double v : {0.1, 1.0 / 3, 1e-300, 123456789.123456789, -2.5e30}) {
    // The comparison below is exact, so the text must carry enough digits: 1.0 / 3 cut to 15
    // digits reads back as a different double. The comma is still the separator here, so these
    // values travel as "0,1" and the like.
    dlg.value = v;
    dlg.UpdateData(FALSE);
    // Cleared so that a read that stored nothing could not pass with the old value.
    dlg.value = 0;
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.value, v);
  }
  dlg.DestroyWindow();
}

TEST_F(DialogBase, NumericKeyFiltersRefuseWhatCannotBelongToANumber) {
  struct Case {
    const char* name;
    int control;
    const wchar_t* keys;
    const wchar_t* text;
    wchar_t separator;
  };
  // A refused key is dropped and the following ones are still judged: with a comma as separator
  // "1.2,5," loses the point and the second comma and leaves "12,5". The control character case is
  // split into two literals because a hex escape would otherwise take in the digit 2 after it.
  const Case cases[] = {
      {"1.5 then e", 11, L"1.5e", L"1.5", L'.'},
      {"15e-3", 11, L"15e-3", L"15e-3", L'.'},
      {"second point", 11, L"1.2.3", L"1.23", L'.'},
      {"signs", 11, L"-1e+5-", L"-1e+5", L'.'},
      {"e first", 11, L"e1", L"1", L'.'},
      {"e after sign", 11, L"-e1", L"-1", L'.'},
      {"comma separator", 11, L"1.2,5,", L"12,5", L','},
      {"control characters", 11, L"1\x16" L"2\x03", L"12", L'.'},
      {"letters", 11, L"1a2", L"12", L'.'},
      {"int sign at start", 13, L"-12", L"-12", L'.'},
      {"int second sign", 13, L"-1-2+", L"-12", L'.'},
      {"int sign later", 13, L"1-2", L"12", L'.'},
      {"int point", 13, L"1.5", L"15", L'.'},
      {"int paste", 13, L"7\x16", L"7", L'.'},
  };
  for (const Case& c : cases) {
    CSolverDialog::SetDecimalSeparatorSource([&] { return c.separator; });
    CNumbersDlg dlg(904, main);
    DialogScript script;
    script.Then([&] {
      HWND edit = ::GetDlgItem(dlg.m_hWnd, c.control);
      ::SetFocus(edit);
      // Characters go straight to the edit as WM_CHAR, one message per key, so the filter sees the
      // text as it stands after the keys before.
      for (const wchar_t* k = c.keys; *k; ++k) ::SendMessageW(edit, WM_CHAR, *k, 1);
      CString text;
      CWnd::FromHandle(edit)->GetWindowText(text);
      EXPECT_EQ(std::wstring(text), c.text) << c.name;
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

TEST_F(DialogBase, ASelectedSignCanBeReplacedButNotDoubled) {
  CNumbersDlg dlg(905, main);
  ASSERT_TRUE(dlg.CreateIndirect(kNumbers, main));
  dlg.real.SetWindowText(L"-5");
  // Selects just the minus sign. The real edit lets the plus take its place, while the integer
  // edit below refuses the same key and keeps "-5".
  dlg.real.SetSel(0, 1);
  dlg.real.SendMessage(WM_CHAR, L'+');
  CString text;
  dlg.real.GetWindowText(text);
  EXPECT_EQ(text, L"+5");
  dlg.whole.SetWindowText(L"-5");
  dlg.whole.SetSel(0, 1);
  dlg.whole.SendMessage(WM_CHAR, L'+');
  dlg.whole.GetWindowText(text);
  EXPECT_EQ(text, L"-5");
  dlg.DestroyWindow();
}

TEST_F(DialogBase, LeavingAFieldOutOfRangeNamesItsLabelAndRestoresTheValue) {
  struct Case {
    const char* name;
    int control;
    const wchar_t* typed;
    bool inclusive;
    bool refused;
    const wchar_t* message;
  };
  // The limits themselves are refused unless the range is set as inclusive, hence 1e30 fails
  // against a limit of 1e+30. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, so it
  // must be refused before any narrowing. A null message means the wording is not checked.
  const Case cases[] = {
      {"real default range refuses 1e30", 11, L"1e30", false, true,
       L"Max Time w/o Improvement must be between -1e+30 and 1e+30"},
      {"int default range refuses 2147483647", 13, L"2147483647", false, true,
       L"Iterations must be between -2147483647 and 2147483647"},
      {"int default range refuses -2147483647", 13, L"-2147483647", false, true, nullptr},
      {"int beyond 32 bits is out of range", 13, L"99999999999", false, true, nullptr},
      {"int beyond 32 bits wraps to nothing valid", 13, L"4294967297", false, true, nullptr},
      {"real bound kept when inclusive", 11, L"1", true, false, nullptr},
      {"real bound refused when exclusive", 11, L"0", false, true, nullptr},
      {"int within", 13, L"12", false, false, nullptr},
  };
  for (const Case& c : cases) {
    boxes.clear();
    boxTypes.clear();
    CNumbersDlg dlg(906, main);
    // The two SetRange calls differ in the last argument: with TRUE the typed 1 is accepted at the
    // upper limit, with FALSE the typed 0 is refused at the lower one. The other cases keep the
    // default range.
    if (c.inclusive) dlg.real.SetRange(0, 1, TRUE);
    else if (std::strstr(c.name, "exclusive")) dlg.real.SetRange(0, 1, FALSE);
    DialogScript script;
    script.Type(c.control == 11 ? L"11" : L"13", c.typed);
    script.Click(L"15");  // the focus leaves the field
    CString after;
    script.Then([&] {
      dlg.GetDlgItemText(c.control, after);
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(!boxes.empty(), c.refused) << c.name;
    if (c.refused) {
      // The field opened empty, and the restored value is written as 0 rather than as an empty
      // text.
      EXPECT_EQ(after, L"0") << c.name;  // the value the field had when it got the focus
      EXPECT_EQ(boxTypes[0], MB_OK | MB_HELP);
    } else {
      EXPECT_EQ(after, c.typed) << c.name;
    }
    if (c.message && !boxes.empty()) {
      EXPECT_EQ(boxes[0], c.message) << c.name;
    }
  }
}

// ---- tab pages ----

const wchar_t kSheetTemplate[] =
    L"DIALOG 0 0 200 150 \"Options\" CAPTION\n"
    L"TABCONTROL 50 \"\" 5 5 190 110\n"
    L"DEFPUSHBUTTON 1 \"OK\" 100 125 40 14\n"
    L"PUSHBUTTON 2 \"Cancel\" 150 125 40 14\n";
const wchar_t kPageOne[] = L"DIALOG 0 0 180 80 \"General\" CAPTION CHILD\nEDITTEXT 60 \"\" 5 5 60 12\n";
const wchar_t kPageTwo[] = L"DIALOG 0 0 180 80 \"Limits\" CAPTION CHILD\nEDITTEXT 70 \"\" 5 5 60 12\n";

class CPage : public CTabPage {
 public:
  // The control id is a parameter because both pages share this class but have different
  // templates, with edit 60 on one and 70 on the other.
  CPage(UINT id, const wchar_t* text, int field) : CTabPage(id), field_(field) { InitModalIndirect(text); }
  int value = 0;
  bool visited = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    // Set before the exchange, so a page whose text fails to convert still counts as visited.
    visited = true;
    DDX_Text(dx, field_, value);
  }
  int field_;
};

class CSheetDlg : public CSolverDialog {
 public:
  CSheetDlg() : CSolverDialog(907), one(0, kPageOne, 60), two(0, kPageTwo, 70) {
    InitModalIndirect(kSheetTemplate);
    // The pages are members of this dialog and are added by address, before the tab control has a
    // window. DoDataExchange binds that window later.
    tabs.AddPage(&one);
    tabs.AddPage(&two);
  }
  CTabSheet tabs;
  CPage one, two;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CSolverDialog::DoDataExchange(dx);
    DDX_Control(dx, 50, tabs);
  }
};

TEST_F(DialogBase, TabPagesSwitchAndKeepEnterAndEscapeToThemselves) {
  CSheetDlg dlg;
  DialogScript script;
  std::wstring first, second;
  script.Then([&] { first = sheet::UiDriver::Render(dlg.m_hWnd); });
  script.Click(L"60");
  script.Key(L"Enter");
  script.Key(L"Escape");
  // Had either key reached the OK or Cancel button of the sheet, the modal loop would have ended
  // by now.
  script.Then([&] { EXPECT_TRUE(dlg.IsModalLoopRunning()); });
  script.Tab(L"Limits");
  script.Then([&] {
    EXPECT_FALSE(dlg.one.IsWindowVisible());
    EXPECT_TRUE(dlg.two.IsWindowVisible());
    CRect area, page;
    dlg.tabs.GetClientRect(&area);
    // AdjustRect with FALSE turns the control's rectangle into the area below the tabs. The page's
    // screen rectangle is brought into the same client coordinates before the two are compared.
    dlg.tabs.AdjustRect(FALSE, &area);
    dlg.two.GetWindowRect(&page);
    dlg.tabs.ScreenToClient(&page);
    EXPECT_EQ(page, area);
    second = sheet::UiDriver::Render(dlg.m_hWnd);
  });
  script.Type(L"70", L"x");  // not a number: the page fails, the other one is still visited
  script.Then([&] {
    // Starts from the good page, so finding page two active afterwards proves that UpdateAllPages
    // switched to the failing one.
    dlg.tabs.SetActivePage(0);
    // Creating and showing the pages may already have exchanged data, so the marks are reset just
    // before the call under test.
    dlg.one.visited = dlg.two.visited = false;
    EXPECT_FALSE(dlg.tabs.UpdateAllPages(TRUE));
    EXPECT_TRUE(dlg.one.visited && dlg.two.visited);
    EXPECT_EQ(dlg.tabs.GetActivePage(), &dlg.two);  // stays open on the failing page
    dlg.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The star in the rendering follows the title of the active tab.
  EXPECT_NE(first.find(L"tab 50 \"General\"* \"Limits\""), std::wstring::npos) << std::string(first.begin(), first.end());
  EXPECT_NE(second.find(L"\"General\" \"Limits\"*"), std::wstring::npos);
}

TEST_F(DialogBase, TheRenderingOfADialogIsTheSameRunToRun) {
  std::wstring texts[2];
  for (auto& text : texts) {
    CNumbersDlg dlg(908, main);
    DialogScript script;
    script.Type(L"11", L"2.5");
    script.Then([&] {
      text = sheet::UiDriver::Render(dlg.m_hWnd);
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  EXPECT_EQ(texts[0], texts[1]);
  // No coordinates appear in the text, so the position remembered from the first run cannot make
  // the second differ. With no separator source set, 0.25 is shown with a point.
  EXPECT_EQ(texts[0],
            L"dialog \"Numbers\"\n"
            L"  static 10 \"&Max Time w/o Improvement:\"\n"
            L"  edit 11 \"2.5\" focus\n"
            L"  static 12 \"&Iterations:\"\n"
            L"  edit 13 \"\"\n"
            L"  static 14 \"Value:\"\n"
            L"  edit 15 \"0.25\"\n"
            L"  button 1 \"OK\" default\n"
            L"  button 2 \"Cancel\"\n");
}

}  // namespace
