// Adding, changing and deleting model entries through SolvAdd, SolvChange and SolvDelete: result
// codes with nothing written on a refusal, comments kept as text, the renumbering of blocks and
// constraints with every optional name carried; and, as a second method, the same edits made on
// the in-memory model and written by its writer read back as the same model.
#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

class Edits : public MacroApiTest {
 protected:
  int32_t Add(std::vector<VARIANT> args) { return Set("SolvAdd", 5, std::move(args)); }
  int32_t Change(std::vector<VARIANT> args) { return Set("SolvChange", 5, std::move(args)); }
  int32_t Delete(std::vector<VARIANT> args) { return Set("SolvDelete", 3, std::move(args)); }
};

TEST_F(Edits, BlocksAreAppendedWithCommentAndReport) {
  Text cells(L"$B$4:$D$4");
  Text twoAreas(L"$A$1:$A$2,$C$1");
  Text comment(L"=A1 looks like a formula");
  EXPECT_EQ(Add({cells}), 0);
  EXPECT_EQ(Add({twoAreas, V(), V(), comment, VBool(false)}), 0);  // a block may have several areas
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_adj"), L"=Sheet1!$B$4:$D$4");
  EXPECT_EQ(names.at(L"solver_var"), L"=\"\"");
  EXPECT_EQ(names.at(L"solver_vir"), L"=1");
  EXPECT_EQ(names.at(L"solver_adj1"), L"=Sheet1!$A$1:$A$2,Sheet1!$C$1");
  EXPECT_EQ(names.at(L"solver_var1"), L"=\"=A1 looks like a formula\"");  // a text, not a live formula
  EXPECT_EQ(names.at(L"solver_vir1"), L"=0");
}

TEST_F(Edits, RefusedConstraintsWriteNothing) {
  Text b4(L"$B$4");
  Text row(L"$B$4:$D$4");
  Text twoAreas(L"$B$4,$D$4");
  Text ten(L"10");
  Text oneCell(L"$F$8");
  Text threeCells(L"$F$8:$F$10");
  Text twoCells(L"$F$8:$F$9");
  Text rhsAreas(L"$F$8,$F$10");
  Text empty(L"");
  Text nowhere(L"NoSheet!$A$1");
  struct Case {
    std::vector<VARIANT> args;
    int32_t result;
  };
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  const Case cases[] = {
      {{V()}, 1},                                   // no CellRef
      {{nowhere, V(1), ten}, 1},                    // names no range
      {{twoAreas, V(1), ten}, 1},                   // a constraint on two areas
      {{b4, ten}, 2},                               // the text "10" is relation 10
      {{b4, V(9), ten}, 2},
      {{b4, V(0), ten}, 2},
      {{b4, V(-1), ten}, 2},
      {{b4, VBool(true), ten}, 2},                  // True is -1
      {{row, V(1), twoCells}, 3},
      {{row, V(1), rhsAreas}, 3},
      {{b4, V(1)}, 3},                              // no right-hand side
      {{b4, V(2), array}, 3},                       // no text form
      {{b4, V(1), ten, array}, 4},
      {{b4, V(1), ten, V(), V(2)}, 5},
      {{b4, V(1), ten, V(), empty}, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Add(c.args), c.result) << c.result;
    EXPECT_TRUE(Names().empty()) << c.result;
  }
  VariantClear(&array);
  // The good ones.
  EXPECT_EQ(Add({row, V(1), oneCell}), 0);
  EXPECT_EQ(Add({row, V(1), threeCells}), 0);
  EXPECT_EQ(NameText(L"solver_num"), L"=2");
}

TEST_F(Edits, ConstraintsStoreTheirRightSideByRelation) {
  Text b4(L"$B$4");
  Text row(L"$B$4:$D$4");
  Text ten(L"10");
  Text cells(L"$F$8:$F$10");
  Text quoted(L"say \"hi\"");
  EXPECT_EQ(Add({row, V(1), cells, quoted, V(1)}), 0);
  EXPECT_EQ(Add({b4, V(3), ten}), 0);
  EXPECT_EQ(Add({b4, V(4), ten}), 0);  // no right-hand side for an integer constraint
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_num"), L"=3");
  EXPECT_EQ(names.at(L"solver_rhs1"), L"=Sheet1!$F$8:$F$10");
  EXPECT_EQ(names.at(L"solver_con1"), L"=\"say \"\"hi\"\"\"");
  EXPECT_EQ(names.at(L"solver_cir1"), L"=1");
  EXPECT_EQ(names.at(L"solver_rhs2"), L"=10");
  EXPECT_EQ(names.count(L"solver_cir2"), 0u);  // no Report, no flag
  EXPECT_EQ(names.count(L"solver_rhs3"), 0u);
  EXPECT_EQ(names.at(L"solver_rel3"), L"=4");
}

TEST_F(Edits, ChangesFindTheirEntry) {
  Text b4(L"$B$4");
  Text row(L"$B$4:$D$4");
  Text part(L"$B$4:$C$4");
  Text other(L"$B$5:$D$5");
  Text ten(L"10");
  Text twenty(L"20");
  Text note(L"note");
  ASSERT_EQ(Add({row}), 0);
  ASSERT_EQ(Add({b4, V(1), ten}), 0);
  ASSERT_EQ(Add({b4, V(1), twenty}), 0);
  ASSERT_EQ(Add({b4, V(4)}), 0);
  EXPECT_EQ(Change({row, other, V(), note}), 0);  // a block: Relation names its new cells
  EXPECT_EQ(NameText(L"solver_adj"), L"=Sheet1!$B$5:$D$5");
  EXPECT_EQ(NameText(L"solver_var"), L"=\"note\"");
  EXPECT_EQ(Change({part, other}), 1);  // overlapping cells match no block
  EXPECT_EQ(Change({b4}), 1);           // no Relation
  EXPECT_EQ(Change({b4, V(3), ten}), 1);  // no constraint with that relation
  EXPECT_EQ(Change({b4, V(1), twenty, note, V(0)}), 0);  // the first of the two
  EXPECT_EQ(NameText(L"solver_rhs1"), L"=20");
  EXPECT_EQ(NameText(L"solver_rhs2"), L"=20");
  EXPECT_EQ(NameText(L"solver_con1"), L"=\"note\"");
  EXPECT_EQ(NameText(L"solver_cir1"), L"=0");
  EXPECT_EQ(Change({b4, V(4), ten}), 1);  // a text right side needs a stored one
  EXPECT_EQ(Change({b4, V(1), twenty, V(), V(7)}), 5);
  EXPECT_EQ(NameText(L"solver_rhs1"), L"=20");
}

TEST_F(Edits, DeletingABlockMovesTheOthersDown) {
  Text a(L"$A$1");
  Text b(L"$B$1");
  Text c(L"$C$1");
  Text first(L"first");
  Text third(L"third");
  ASSERT_EQ(Add({a, V(), V(), first}), 0);
  ASSERT_EQ(Add({b}), 0);
  ASSERT_EQ(Add({c, V(), V(), third, V(0)}), 0);
  excel.Book().DeleteName(L"solver_var1", &excel.CoreSheet(L"Sheet1"));  // block 1 without comment
  EXPECT_EQ(Delete({a}), 0);
  const auto names = Names();
  EXPECT_EQ(names.at(L"solver_adj"), L"=Sheet1!$B$1");
  EXPECT_EQ(names.count(L"solver_var"), 0u);  // it had none, and keeps none
  EXPECT_EQ(names.at(L"solver_vir"), L"=1");
  EXPECT_EQ(names.at(L"solver_adj1"), L"=Sheet1!$C$1");
  EXPECT_EQ(names.at(L"solver_var1"), L"=\"third\"");
  EXPECT_EQ(names.at(L"solver_vir1"), L"=0");
  EXPECT_EQ(names.count(L"solver_adj2"), 0u);
  EXPECT_EQ(Delete({a}), 1);  // no block on those cells
  EXPECT_EQ(Delete({c}), 0);  // the last one: nothing moves
  EXPECT_EQ(Names().count(L"solver_adj1"), 0u);
}

TEST_F(Edits, DeletingAConstraintCarriesEveryNameWithItsPresence) {
  Text b4(L"$B$4");
  Text c4(L"$C$4");
  Text five(L"5");
  Text six(L"6");
  Text cell(L"$F$8");
  ASSERT_EQ(Add({b4, V(1), five, V(), V(1)}), 0);  // 1: B4 <= 5, report flag 1
  ASSERT_EQ(Add({b4, V(1), six}), 0);              // 2: B4 <= 6, no report flag
  ASSERT_EQ(Add({c4, V(5)}), 0);                   // 3: C4 binary, no right-hand side
  ASSERT_EQ(Add({c4, V(3), cell}), 0);             // 4: C4 >= F8
  EXPECT_EQ(Delete({b4, V(1)}), 3);                // relations 1 to 3 need FormulaText
  EXPECT_EQ(Delete({b4, V(1), V(7)}), 1);          // no such right-hand side
  EXPECT_EQ(Delete({b4, V(1), V(5)}), 0);          // the number 5 matches the stored 5
  auto names = Names();
  EXPECT_EQ(names.at(L"solver_num"), L"=3");
  EXPECT_EQ(names.at(L"solver_rhs1"), L"=6");
  EXPECT_EQ(names.count(L"solver_cir1"), 0u);  // constraint 2 had none
  EXPECT_EQ(names.at(L"solver_rel2"), L"=5");
  EXPECT_EQ(names.count(L"solver_rhs2"), 0u);  // constraint 3 had none
  EXPECT_EQ(names.at(L"solver_rhs3"), L"=Sheet1!$F$8");
  for (const wchar_t* gone : {L"solver_lhs4", L"solver_rel4", L"solver_rhs4", L"solver_con4"})
    EXPECT_EQ(names.count(gone), 0u) << Narrow(gone);
  // A later constraint at the freed position inherits nothing.
  ASSERT_EQ(Add({b4, V(2), five}), 0);
  EXPECT_EQ(Names().count(L"solver_cir4"), 0u);
  EXPECT_EQ(Delete({c4, V(3), cell}), 0);  // a range right side, matched by its display text
  EXPECT_EQ(Delete({c4, V(5)}), 0);        // relations 4 to 8 need none
  names = Names();
  EXPECT_EQ(names.at(L"solver_num"), L"=2");
  EXPECT_EQ(names.at(L"solver_rel2"), L"=2");
}

// The second method: the model the edits leave reads back as the model the in-memory writer
// writes for the same edits made in memory.
class SecondMethod : public Edits {
 protected:
  using DoProc = int32_t (*)(IDispatch*, const wchar_t*, wchar_t*, int32_t);
  void SetUp() override {
    Edits::SetUp();
    memory = LoadLibraryW(AMBREL_MODEL_MEMORY_MODULE);
    ASSERT_NE(memory, nullptr);
    run = reinterpret_cast<DoProc>(GetProcAddress(memory, "Memory_Do"));
    ASSERT_NE(run, nullptr);
  }
  void TearDown() override {
    if (auto reset = reinterpret_cast<void (*)()>(GetProcAddress(memory, "Memory_Reset"))) reset();
    FreeLibrary(memory);
    Edits::TearDown();
  }
  std::wstring Do(const std::wstring& command) {
    std::vector<wchar_t> buffer(65536);
    const int32_t result = run(excel.Application(), command.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_NE(result, 0) << Narrow(command) << ": " << Narrow(buffer.data());
    return buffer.data();
  }
  HMODULE memory = nullptr;
  DoProc run = nullptr;
};

TEST_F(SecondMethod, EditsByMacroAndByTheWriterGiveTheSameModel) {
  Text row(L"$B$4:$D$4");
  Text f1(L"$F$1");
  Text g1(L"$G$1:$G$2");
  Text lhs(L"$E$8:$E$10");
  Text rhs(L"$F$8:$F$10");
  Text b4(L"$B$4");
  Text c4(L"$C$4:$D$4");
  Text one(L"1");
  Text two(L"2");
  Text ten(L"10");
  Text quoted(L"say \"hi\", twice");
  Text blocks(L"second block");
  Name(L"solver_typ", L"=1");
  ASSERT_EQ(Add({row}), 0);
  ASSERT_EQ(Add({f1, V(), V(), blocks, V(0)}), 0);
  ASSERT_EQ(Add({lhs, V(1), rhs, quoted}), 0);
  ASSERT_EQ(Add({b4, V(1), ten, V(), V(0)}), 0);
  ASSERT_EQ(Add({b4, V(3), one}), 0);
  ASSERT_EQ(Add({c4, V(4)}), 0);
  ASSERT_EQ(Change({b4, V(3), two, quoted}), 0);
  ASSERT_EQ(Delete({b4, V(1), ten}), 0);
  ASSERT_EQ(Delete({row}), 0);
  ASSERT_EQ(Change({f1, g1}), 0);

  // The same model built in memory on Sheet2 and written by the writer.
  excel.CoreSheet(L"Sheet2");
  Do(L"sheet Sheet2");
  Do(L"load goal\t1\t0|mode\t0|var\t$G$1:$G$2\tsecond block\t0|con\t$E$8:$E$10\t1\t$F$8:$F$10\tsay \"hi\", twice\t1|"
     L"con\t$B$4\t3\t2\tsay \"hi\", twice\t1|con\t$C$4:$D$4\t4\t\t\t1");
  Do(L"write");
  excel.Activate(L"Sheet1");
  const std::wstring byMacro = Do(L"read Sheet1");
  excel.Activate(L"Sheet2");
  const std::wstring byWriter = Do(L"read Sheet2");
  EXPECT_EQ(byMacro, byWriter);
}

}  // namespace
