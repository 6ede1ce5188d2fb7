// The in-memory model with its window: the reader fills the controls (edits, goal buttons, the two
// lists with their lines, the engine list box with the model's engine), and the writer takes what
// the user typed and chose, the engine included.
#include "memory_fixture.h"

namespace modeltest {
namespace {

class ModelWindow : public MemoryTest {
 protected:
  void ProductMix() {
    Name(L"solver_opt", L"=Sheet1!$F$12");
    Name(L"solver_typ", L"=1");
    Name(L"solver_adj", L"=Sheet1!$B$4:$D$4");
    Name(L"solver_adj1", L"=Sheet1!$A$1,Sheet1!$A$3");
    Name(L"solver_num", L"=3");
    Name(L"solver_lhs1", L"=Sheet1!$E$8:$E$10");
    Name(L"solver_rel1", L"=1");
    Name(L"solver_rhs1", L"=Sheet1!$F$8:$F$10");
    Name(L"solver_lhs2", L"=Sheet1!$B$4:$D$4");
    Name(L"solver_rel2", L"=4");
    Name(L"solver_lhs3", L"=Sheet1!$A$1:$A$3");
    Name(L"solver_rel3", L"=8");
    Name(L"solver_eng", L"=3");
  }
};

TEST_F(ModelWindow, ReadFillsTheControls) {
  ProductMix();
  ASSERT_EQ(Do(L"engines 0 0 0").result, 1);
  ASSERT_EQ(Do(L"window").result, 1);
  EXPECT_EQ(Do(L"fill 0").result, 3);
  ASSERT_EQ(Do(L"read").result, 1);
  EXPECT_EQ(Do(L"controls").text,
            L"objective $F$12\n"
            L"goal 100\n"
            L"value 0 (disabled)\n"
            L"changing $B$4:$D$4\n"
            L"variables $B$4:$D$4\n"
            L"variables $A$1,$A$3\n"
            L"constraints $E$8:$E$10 <= $F$8:$F$10\n"
            L"constraints $B$4:$D$4 = integer\n"
            L"constraints $A$1:$A$3 = conic-r\n"
            L"engine Engine 1\n"
            L"engine Engine 2\n"
            L"engine *Engine 3\n"
            L"formula cell \n");
  Name(L"solver_typ", L"=3");
  Name(L"solver_val", L"=12.5");
  ASSERT_EQ(Do(L"read").result, 1);
  const std::wstring shown = Do(L"controls").text;
  EXPECT_NE(shown.find(L"goal 001\nvalue 12.5\n"), std::wstring::npos) << Narrow(shown);
}

TEST_F(ModelWindow, WriteTakesWhatTheUserChose) {
  ProductMix();
  Name(L"solver_lin", L"=2");
  ASSERT_EQ(Do(L"engines 0 0 0").result, 1);
  ASSERT_EQ(Do(L"window").result, 1);
  Do(L"fill 0");
  ASSERT_EQ(Do(L"read").result, 1);
  Do(L"settext 1008 $G$1");
  Do(L"click 1011");
  Do(L"settext 1047 40");
  EXPECT_EQ(Do(L"pickengine 1").result, 1);
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_opt"), L"=Sheet1!$G$1");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_typ"), L"=3");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_val"), L"=40");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_eng"), L"=2");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_lin"), L"=1");
  // A list box without a selection leaves the engine as stored.
  EXPECT_EQ(Do(L"pickengine -1").result, -1);
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_eng"), L"=2");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_lin"), L"=1");
  EXPECT_EQ(Do(L"pickengine 2").result, 2);
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_eng"), L"=3");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_lin"), L"=2");
}

// A hidden model made while a dialog with its window is open reads and writes on its own; the
// window keeps what it shows.
TEST_F(ModelWindow, HiddenModelBesideTheWindow) {
  ProductMix();
  ASSERT_EQ(Do(L"window").result, 1);
  ASSERT_EQ(Do(L"read").result, 1);
  const std::wstring shown = Do(L"controls").text;
  EXPECT_EQ(Do(L"another").result, 1);
  EXPECT_EQ(Do(L"open").result, 1);
  Do(L"drop 1");
  EXPECT_EQ(Do(L"open").result, 0);
  EXPECT_EQ(Do(L"controls").text, shown);
}

}  // namespace
}  // namespace modeltest
