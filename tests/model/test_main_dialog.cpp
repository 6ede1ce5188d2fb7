// The Solver Parameters dialog from the add-in's template 103: Reset All around the model reset,
// recording suppressed, the layout when the window is resized, and the minimum tracking size.
#include <sstream>

#include "memory_fixture.h"

namespace modeltest {
namespace {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// Starts each test with a small model in hidden names: an objective, its type, one range of
// variables and no constraints. The macro text expected on closing is built from these values.
class MainDialog : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Name(L"solver_opt", L"=Sheet1!$F$12");
    Name(L"solver_typ", L"=1");
    Name(L"solver_adj", L"=Sheet1!$B$4:$D$4");
    Name(L"solver_num", L"=0");
  }
  Rect ControlRect(int id) {
    const Outcome o = Do(L"rect " + std::to_wstring(id));
    EXPECT_EQ(o.result, 1) << id;
    std::wistringstream in(o.text);
    Rect r;
    in >> r.left >> r.top >> r.width >> r.height;
    return r;
  }
  // Tests compare sizes before and after an action, so entries recorded earlier do not matter.
  std::vector<std::wstring> Recorded() { return excel.Model().RecordedMacros(); }
};

TEST_F(MainDialog, ResetAllRunsTheResetWithRecordingSuppressedAndGivesRecordingBackHoweverItEnds) {
  // The reset is made to succeed and then to throw; both must leave suppression at 0 and record
  // exactly one SolverReset.
  for (const wchar_t* how : {L"ok", L"throw"}) {
    SCOPED_TRACE(Narrow(how));
    ASSERT_EQ(Do(L"dialog103").result, 1);
    const size_t before = Recorded().size();
    Do(std::wstring(L"resethook ") + how);
    Do(L"command 1018");  // the question is answered OK
    const Outcome resets = Do(L"resets");
    EXPECT_GE(resets.result, 1);
    EXPECT_EQ(resets.text, L"suppressed");
    EXPECT_EQ(Do(L"suppress").result, 0);
    ASSERT_EQ(Recorded().size(), before + 1);
    EXPECT_EQ(Recorded().back(), L"SolverReset");
  }
}

TEST_F(MainDialog, WhileRecordingIsSuppressedCloseRecordsNothing) {
  ASSERT_EQ(Do(L"dialog103").result, 1);
  Do(L"suppress 1");
  const size_t before = Recorded().size();
  Do(L"command 2");
  EXPECT_EQ(Recorded().size(), before);
  // The second half shows that the same command does record once suppression is lifted, so the
  // first check cannot pass merely because closing never records.
  Do(L"suppress 0");
  ASSERT_EQ(Do(L"dialog103").result, 1);
  Do(L"command 2");
  ASSERT_EQ(Recorded().size(), before + 1);
  EXPECT_EQ(Recorded().back(), L"SolverOK SetCell:=\"$F$12\", MaxMinVal:=1, Valueof:=0, ByChange:=\"$B$4:$D$4\", Engine:=1");
}

// Each control's place after a resize, computed from the layout rules with the new client size.
TEST_F(MainDialog, ResizingMovesAndStretchesTheControlsByTheLayoutRules) {
  ASSERT_EQ(Do(L"dialog103").result, 1);
  // The places are taken before the resize, because the rules combine the old widths with the new
  // client size.
  std::map<int, Rect> was;
  for (int id : {1, 2, 1015, 1013, 1020, 1018, 1005, 1047, 1188, 1189, 1014, 1021, 1017, 1019, 1039, 1046, 1008, 1031,
                 1001, 1037})
    was[id] = ControlRect(id);
  const Outcome client = Do(L"resize 900 600");
  // The layout works with the client area the command reports, not with the 900 by 600 asked for.
  std::wistringstream in(client.text);
  int w = 0, h = 0;
  in >> w >> h;
  ASSERT_GT(w, 0);
  // The strip kept free at the right for the button column. If w is 800 and control 1 is 80 wide,
  // a is 90, and an 80 wide control beside the column starts at 800 - 80 - 90 - 8 = 622.
  const int a = was[1].width + 10;
  const auto expectLeft = [&](int id, int left) {
    const Rect now = ControlRect(id);
    EXPECT_EQ(now.left, left) << id;
    EXPECT_EQ(now.top, was[id].top) << id;
    EXPECT_EQ(now.width, was[id].width) << id;
  };
  for (int id : {1, 2, 1015, 1013, 1020, 1018, 1005}) expectLeft(id, w - was[id].width - 8);
  const int valueLeft = w - was[1047].width - a - 8;
  expectLeft(1047, valueLeft);
  expectLeft(1188, valueLeft);
  // Lines up with the right edge of 1047 instead of its left one.
  expectLeft(1189, valueLeft + was[1047].width - was[1189].width);
  for (int id : {1014, 1021, 1017, 1019}) expectLeft(id, w - was[id].width - a - 8);
  const int pickerLeft = w - was[1039].width - (was[1047].width + a) - 18;
  expectLeft(1039, pickerLeft);
  expectLeft(1046, w - was[1046].width - (was[1047].width + a) - 18);
  for (int id : {1008, 1031}) {
    const Rect now = ControlRect(id);
    EXPECT_EQ(now.left, was[id].left) << id;
    // The left edge stays and the right edge follows 1039, so these controls always end where it
    // begins.
    EXPECT_EQ(now.width, pickerLeft - was[id].left) << id;
  }
  for (int id : {1001, 1037}) {
    const Rect now = ControlRect(id);
    EXPECT_EQ(now.top, was[id].top) << id;
    // The right edge lies at pickerLeft plus the old width of 1046, and the next check puts the
    // bottom 8 above the client's lower edge.
    EXPECT_EQ(now.width, was[1046].width + pickerLeft - was[id].left) << id;
    EXPECT_EQ(now.height, h - was[id].top - 8) << id;
  }
}

TEST_F(MainDialog, TheMinimumTrackingSizeIsTheFirstDialogsSizeForTheWholeProcess) {
  // Other tests of this process may have opened the dialog already: start as a fresh process.
  EXPECT_EQ(Do(L"minsize reset").text, L"-1 -1");
  ASSERT_EQ(Do(L"dialog103").result, 1);
  const std::wstring first = Do(L"minsize").text;
  EXPECT_NE(first, L"-1 -1");
  EXPECT_EQ(Do(L"tracking").text, first);
  Do(L"resize 1000 700");
  // This dialog opens at the enlarged size, so a minimum taken anew from each dialog would differ
  // from the first one here.
  ASSERT_EQ(Do(L"dialog103").result, 1);  // a later dialog, opened where the first was left
  EXPECT_EQ(Do(L"minsize").text, first);
  EXPECT_EQ(Do(L"tracking").text, first);
}

}  // namespace
}  // namespace modeltest
