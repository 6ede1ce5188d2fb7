// Range picking on the stand-in spreadsheet: a reference edit in a modal dialog owned by the
// spreadsheet's main window, cells clicked and dragged on its workbook window by the driver.
#include <gtest/gtest.h>

#include "dialogbase/ref_edit.h"
#include "dialogbase/solver_dialog.h"
#include "support/dialog_script.h"
#include "support/live_excel.h"

namespace {

using testsupport::DialogScript;

// The control numbers matter: 1029 is the edit under test, 1039 its pick button, and 1030 a plain
// edit that the tests click to take the focus away from 1029.
const wchar_t kRefTemplate[] =
    L"DIALOG 0 0 200 80 \"Add Constraint\" CAPTION\n"
    L"LTEXT 1028 \"Cell &Reference:\" 5 5 60 10\n"
    L"EDITTEXT 1029 \"\" 5 15 100 12\n"
    L"OWNERBUTTON 1039 \"\" 110 15 14 14\n"
    L"EDITTEXT 1030 \"\" 5 35 100 12\n"
    L"DEFPUSHBUTTON 1 \"OK\" 100 60 40 14\n"
    L"PUSHBUTTON 2 \"Cancel\" 150 60 40 14\n";

// A modal dialog around one reference edit. The test sets its answer to a pick beforehand through
// reject and reads the outcome from edit and reference.
class CRefDlg : public CSolverDialog {
 public:
  // The template is handed over from memory here and the windows are made only in DoModal, so the
  // mode is already set when the edit gets its window.
  CRefDlg(CWnd* parent, int mode) : CSolverDialog(950, parent) {
    InitModalIndirect(kRefTemplate);
    edit.SetMode(mode);
  }
  CRefEdit edit;
  CRefEditButton picker;
  CString reference;
  bool reject = false;
  std::vector<std::wstring> checked;

 protected:
  // The controls are bound before the text is exchanged. DDX_Text copies the edit into reference
  // only when the exchange saves, so reference stays at its old value until something has the
  // dialog read its controls.
  void DoDataExchange(CDataExchange* dx) override {
    CSolverDialog::DoDataExchange(dx);
    DDX_Control(dx, 1029, edit);
    DDX_Control(dx, 1039, picker);
    DDX_Text(dx, 1029, reference);
  }
  // Zero accepts the offered text and a nonzero answer refuses it. The text is copied because the
  // pointer belongs to the sender.
  LRESULT OnCheck(WPARAM, LPARAM text) {
    checked.push_back(reinterpret_cast<LPCWSTR>(text));
    return reject ? 1 : 0;
  }
  void OnPick() { edit.PickWithDialogHidden(); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRefDlg, CSolverDialog)
  ON_MESSAGE(WM_REFEDIT_CHECK, &CRefDlg::OnCheck)
  ON_BN_CLICKED(1039, &CRefDlg::OnPick)
END_MESSAGE_MAP()

class RangePicking : public ::testing::Test {
 protected:
  // Sheet2 exists for the picks on another sheet. The first sheet is activated afterwards, so a
  // pick without a sheet name starts from Sheet1.
  void SetUp() override {
    win32::UseDrivenClock();
    excel.Book().AddSheet(L"Sheet2");
    excel.Book().Activate(excel.Book().sheet(0));
    Excel::g_excelApp.AttachDispatch(excel.Application(), FALSE);
    host = std::make_unique<sheet::HostWindows>(excel.App());
    main = CWnd::FromHandle(host->Main());
  }
  // Picking ends while the spreadsheet's windows still exist, and only then are they destroyed.
  // The global application is detached last, before the excel member it points into goes away.
  void TearDown() override {
    EndRangeSelection();
    host.reset();
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    win32::UseRealClock();
  }
  // Rows and columns are zero-based and each area ends with a space, so B3 on Sheet1 gives
  // "Sheet1!2,1:2,1 ".
  std::wstring SelectionText() {
    auto& s = *excel.App().activeSheet();
    std::wstring t = s.name() + L"!";
    for (auto& a : s.selection()) t += std::to_wstring(a.row1) + L"," + std::to_wstring(a.col1) + L":" + std::to_wstring(a.row2) + L"," + std::to_wstring(a.col2) + L" ";
    return t;
  }

  // Opens the dialog, focuses the reference edit with `start` in it, runs the picks, and returns
  // the edit's text just before the dialog is cancelled.
  std::wstring PickInto(int mode, const std::wstring& start, std::vector<std::wstring> picks, bool reject = false,
                        std::function<void(CRefDlg&)> more = nullptr) {
    // The steps are queued first and run inside DoModal, which returns once the last step ends the
    // dialog. The lambdas can therefore hold references to these locals.
    CRefDlg dlg(main, mode);
    dlg.reject = reject;
    DialogScript script(host.get());
    std::wstring result;
    // The focus goes to the other edit first, so the start text is in place before the click on
    // 1029 begins the picking.
    script.Click(L"1030");
    script.Then([&] { dlg.edit.SetWindowText(start.c_str()); });
    script.Click(L"1029");
    for (auto& p : picks) script.Pick(p);
    // The text is read and the extra checks run before EndDialog, since the edit's window does not
    // outlive the modal loop.
    script.Then([&] {
      result = static_cast<LPCWSTR>(dlg.edit.GetRawText());
      if (more) more(dlg);
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    return result;
  }

  testsupport::LiveExcel excel;
  std::unique_ptr<sheet::HostWindows> host;
  CWnd* main = nullptr;
};

TEST_F(RangePicking, ClicksAndDragsWriteTheReferencesTheUserPointedAt) {
  struct Case {
    const char* name;
    int mode;
    const wchar_t* start;
    std::vector<std::wstring> picks;
    const wchar_t* text;
  };
  // In areas mode the trailing comma decides: "$A$1:$A$5," plus C1 gives "$C$1,$A$1:$A$5", with
  // the new area in front, while "$A$1" without a comma is replaced by "$C$1".
  const Case cases[] = {
      {"a click on B3", RefEditSelection, L"", {L"B3"}, L"$B$3"},
      {"a drag over B3:C5", RefEditSelection, L"", {L"B3:C5"}, L"$B$3:$C$5"},
      {"another sheet", RefEditSelection, L"", {L"Sheet2!B3"}, L"Sheet2!$B$3"},
      {"active-cell mode keeps the first cell of a drag", RefEditActiveCell, L"", {L"B3:C5"}, L"$B$3"},
      {"areas mode joins after a trailing separator", RefEditAreas, L"$A$1:$A$5,", {L"C1"}, L"$C$1,$A$1:$A$5"},
      {"areas mode on another sheet keeps only that sheet's area", RefEditAreas, L"$A$1:$A$5,", {L"Sheet2!C1"},
       L"Sheet2!$C$1"},
      {"areas mode without a separator replaces", RefEditAreas, L"$A$1", {L"C1"}, L"$C$1"},
  };
  for (const Case& c : cases) {
    // A case that picks on Sheet2 can leave that sheet active, and the next case expects a
    // reference without a sheet name.
    excel.Book().Activate(excel.Book().sheet(0));
    EXPECT_EQ(PickInto(c.mode, c.start, c.picks), c.text) << c.name;
  }
}

TEST_F(RangePicking, ARejectedPickRestoresTheTextOfThePickStart) {
  // The refused B3 must leave "$A$1", the text from before the pick, and not an empty edit.
  EXPECT_EQ(PickInto(RefEditSelection, L"$A$1", {L"B3"}, true), L"$A$1");
}

TEST_F(RangePicking, TheHostIsClickableOnlyWhileTheEditHasTheFocusAndBlocksEverythingButSelection) {
  CRefDlg dlg(main, RefEditSelection);
  DialogScript script(host.get());
  script.Click(L"1030");
  script.Then([&] { EXPECT_FALSE(::IsWindowEnabled(host->Main())); });  // the modal state
  script.Click(L"1029");
  script.Then([&] {
    EXPECT_TRUE(::IsWindowEnabled(host->Main()));
    EXPECT_EQ(GetPickingEdit(), &dlg.edit);
    // The clicks so far may have left entries, so the log is emptied to make it show only the
    // messages posted below.
    host->ClearInputLog();
    HWND book = host->ActiveWorkbookWindow();
    // CellPoint takes zero-based row and column, so 2, 1 is B3.
    POINT b3 = sheet::HostWindows::CellPoint(2, 1);
    ::PostMessageW(book, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(b3.x, b3.y));
    ::PostMessageW(book, WM_KEYDOWN, VK_DOWN, 1);
    ::PostMessageW(book, WM_CHAR, L'x', 1);
    ::PostMessageW(book, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(b3.x, b3.y));
    ::PostMessageW(host->Main(), WM_CLOSE, 0, 0);
    ::PostMessageW(host->Main(), WM_SYSCOMMAND, 0, 0);
  });
  // Posted messages are handled only after the step that posted them returns, so the log is
  // checked in a step of its own.
  script.Then([&] {
    EXPECT_TRUE(host->InputLog().empty());  // none of it reached the spreadsheet
  });
  script.Click(L"1030");  // tabbing or clicking out ends the picking
  script.Then([&] {
    EXPECT_EQ(GetPickingEdit(), nullptr);
    EXPECT_FALSE(::IsWindowEnabled(host->Main()));
    ::PostMessageW(host->Main(), WM_CLOSE, 0, 0);
  });
  script.Then([&] {
    // Disabling a window stops mouse and keyboard input but not a posted WM_CLOSE. The same
    // message that was swallowed during picking now arrives, which shows that the filter is gone.
    EXPECT_EQ(host->InputLog(), std::vector<std::wstring>{L"close"});
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(::IsWindowEnabled(host->Main()));
}

TEST_F(RangePicking, ThePickButtonHidesTheDialogUntilOneClickBringsItBack) {
  CRefDlg dlg(main, RefEditSelection);
  DialogScript script(host.get());
  script.Click(L"1039");
  script.Then([&] {
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.edit.IsDialogHidden());
  });
  std::wstring tooltip;
  script.Then([&] {
    // The tooltip is the one visible top-level window with text besides the spreadsheet.
    HWND found = nullptr;
    // The walk covers the top-level windows in Z order and keeps the last match. The dialog itself
    // is hidden at this point and so is passed over.
    for (HWND h = ::GetWindow(host->Main(), GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT))
      if (h != host->Main() && ::IsWindowVisible(h) && !(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) found = h;
    ASSERT_NE(found, nullptr);
    auto log = win32::PaintLog(found);
    for (auto& line : log) tooltip += line + L"\n";
  });
  script.Pick(L"B3");
  script.Then([&] {
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.edit.IsDialogHidden());
    CString text;
    dlg.edit.GetWindowText(text);
    EXPECT_EQ(text, L"$B$3");
    // No OK has been pressed yet, so a filled reference means that the finished pick itself made
    // the dialog exchange its data.
    EXPECT_EQ(dlg.reference, L"$B$3");  // the dialog read the control
    EXPECT_EQ(::GetFocus(), dlg.edit.m_hWnd);
    dlg.EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_NE(tooltip.find(L"\"Select a range\""), std::wstring::npos) << std::string(tooltip.begin(), tooltip.end());
  // The box is seven pixels wider than the text (14 characters of 7 pixels) and two higher.
  EXPECT_NE(tooltip.find(L"rectangle 0,0,105,17 fill #ffffe1 pen #000000"), std::wstring::npos);
}

TEST_F(RangePicking, ADestroyedPickingEditEndsThePickingAndAreasModeReportsTheReferenceAlone) {
  CRefDlg dlg(main, RefEditAreas);
  DialogScript script(host.get());
  // The typed text ends in a separator and a space. The window text leaves both out, which gives
  // the nine characters of "$A$1:$A$5".
  script.Type(L"1029", L"$A$1:$A$5, ");
  script.Then([&] {
    wchar_t buffer[64];
    int n = ::GetWindowTextW(dlg.edit.m_hWnd, buffer, 64);
    EXPECT_EQ(std::wstring(buffer, static_cast<size_t>(n)), L"$A$1:$A$5");
    EXPECT_EQ(::GetWindowTextLengthW(dlg.edit.m_hWnd), 9);
    // With a buffer size of zero WM_GETTEXT may write nothing, not even a terminator, so the
    // marker character must survive.
    wchar_t untouched[2] = {L'x', 0};
    EXPECT_EQ(::SendMessageW(dlg.edit.m_hWnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
    EXPECT_EQ(untouched[0], L'x');
    ASSERT_EQ(GetPickingEdit(), &dlg.edit);
    // The handle is kept because the window outlives the edit: its procedure is replaced during
    // picking and must be put back when the edit is destroyed, or the workbook would go on calling
    // into a picking that has ended.
    HWND book = GetPickWorkbookWindow();
    auto ours = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(book, GWLP_WNDPROC));
    EXPECT_EQ(ours, RefEditWorkbookProc);
    dlg.edit.DestroyWindow();
    EXPECT_EQ(GetPickingEdit(), nullptr);
    EXPECT_NE(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(book, GWLP_WNDPROC)), RefEditWorkbookProc);
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(::IsWindowEnabled(host->Main()));
}

TEST_F(RangePicking, TypingMovesTheHostSelectionOnceTheTextNamesARange) {
  CRefDlg dlg(main, RefEditSelection);
  DialogScript script(host.get());
  script.Click(L"1029");
  // One character is posted per step, so the selection can be checked between "B" and "B3".
  script.Then([&] { ::PostMessageW(dlg.edit.m_hWnd, WM_CHAR, L'B', 1); });
  script.Then([&] { EXPECT_EQ(SelectionText(), L"Sheet1!0,0:0,0 "); });  // "B" names nothing yet
  script.Then([&] { ::PostMessageW(dlg.edit.m_hWnd, WM_CHAR, L'3', 1); });
  script.Then([&] {
    EXPECT_EQ(SelectionText(), L"Sheet1!2,1:2,1 ");
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace
