// The model reader: hidden names into the in-memory model, its guarded and required reads, the
// engine the model names, and the model left as it was when a required name is missing.
#include "memory_fixture.h"

namespace modeltest {
namespace {

class ModelReader : public MemoryTest {
 protected:
  void Base(int constraints = 0) {
    Name(L"solver_opt", L"=Sheet1!$F$12");
    Name(L"solver_typ", L"=1");
    Name(L"solver_adj", L"=Sheet1!$B$4:$D$4");
    Name(L"solver_num", L"=" + std::to_wstring(constraints));
  }
  void Constraint(int k, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    const std::wstring n = std::to_wstring(k);
    Name(L"solver_lhs" + n, lhs);
    Name(L"solver_rel" + n, L"=" + std::to_wstring(relation));
    if (!rhs.empty()) Name(L"solver_rhs" + n, rhs);
  }
  // The model's lines of one kind ("var", "con").
  std::vector<std::wstring> Lines(const std::wstring& text, const std::wstring& kind) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find(L'\n', start);
      const std::wstring line = text.substr(start, end - start);
      if (line.rfind(kind + L"\t", 0) == 0) out.push_back(line);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    return out;
  }
};

TEST_F(ModelReader, ReadsTheProductMix) {
  Base(1);
  Constraint(1, L"=Sheet1!$E$8:$E$10", 1, L"=Sheet1!$F$8:$F$10");
  const Outcome o = Do(L"read");
  ASSERT_EQ(o.result, 1) << Narrow(o.text);
  EXPECT_EQ(o.text,
            L"objective\t$F$12\t\t\n"
            L"goal\t1\t0\n"
            L"mode\t0\n"
            L"var\t$B$4:$D$4\t\t1\t\t\n"
            L"con\t$E$8:$E$10\t1\t$F$8:$F$10\t\t1\t\t\n");
}

TEST_F(ModelReader, VariableBlocksEndAtTheFirstGap) {
  Base();
  Name(L"solver_adj2", L"=Sheet1!$A$9");
  EXPECT_EQ(Lines(Do(L"read").text, L"var").size(), 1u);
  Name(L"solver_adj1", L"=Sheet1!$A$8,Sheet1!$C$8:$C$9");
  const auto blocks = Lines(Do(L"read").text, L"var");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1], L"var\t$A$8,$C$8:$C$9\t\t1\t\t");
  // A block name that names no cells ends the blocks there; the reader goes on.
  Name(L"solver_adj1", L"=5");
  const Outcome o = Do(L"read");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(Lines(o.text, L"var").size(), 1u);
}

TEST_F(ModelReader, ReportFlagsAndComments) {
  Base();
  Name(L"solver_adj1", L"=Sheet1!$A$8");
  Name(L"solver_adj2", L"=Sheet1!$A$9");
  Name(L"solver_adj3", L"=Sheet1!$A$10");
  Name(L"solver_vir", L"=0");
  Name(L"solver_vir1", L"=2");
  Name(L"solver_vir2", L"=\"yes\"");
  Name(L"solver_var", L"=\"plain\"");
  Name(L"solver_var1", L"=\"say \"\"hi\"\", then go\"");
  Name(L"solver_var2", L"=\"\"");
  const auto blocks = Lines(Do(L"read").text, L"var");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], L"var\t$B$4:$D$4\tplain\t0\t\t");
  EXPECT_EQ(blocks[1], L"var\t$A$8\tsay \"hi\", then go\t0\t\t");
  EXPECT_EQ(blocks[2], L"var\t$A$9\t\t0\t\t");
  EXPECT_EQ(blocks[3], L"var\t$A$10\t\t1\t\t");  // no solver_vir3: reported
}

TEST_F(ModelReader, RightHandSides) {
  Base(5);
  ASSERT_TRUE(excel.Book().DefineName(L"Limit", L"=Sheet1!$C$6"));  // a visible workbook name
  Constraint(1, L"=Sheet1!$A$1", 1, L"=Sheet1!$C$5");
  Constraint(2, L"=Sheet1!$A$2", 2, L"=10");
  Constraint(3, L"=Sheet1!$A$3", 3, L"=Sheet1!$B$2*2");
  Constraint(4, L"=Sheet1!$A$4", 4, L"=3");  // integer: no right-hand side
  Constraint(5, L"=Sheet1!$A$5", 1, L"=Limit");
  auto cons = Lines(Do(L"read").text, L"con");
  ASSERT_EQ(cons.size(), 5u);
  EXPECT_EQ(cons[0], L"con\t$A$1\t1\t$C$5\t\t1\t\t");
  EXPECT_EQ(cons[1], L"con\t$A$2\t2\t10\t\t1\t\t");
  EXPECT_EQ(cons[2], L"con\t$A$3\t3\tSheet1!$B$2*2\t\t1\t\t");
  EXPECT_EQ(cons[3], L"con\t$A$4\t4\t\t\t1\t\t");
  EXPECT_EQ(cons[4], L"con\t$A$5\t1\tLimit\t\t1\t\t");
  // Addresses when the model asks for them.
  Name(L"solver_dns", L"=0");
  cons = Lines(Do(L"read").text, L"con");
  EXPECT_EQ(cons[4], L"con\t$A$5\t1\t$C$6\t\t1\t\t");
}

TEST_F(ModelReader, ConstraintCountDecides) {
  Base(2);
  for (int k = 1; k <= 3; ++k) Constraint(k, L"=Sheet1!$A$" + std::to_wstring(k), 1, L"=1");
  EXPECT_EQ(Lines(Do(L"read").text, L"con").size(), 2u);
  Name(L"solver_num", L"=-4");
  EXPECT_EQ(Lines(Do(L"read").text, L"con").size(), 0u);
}

TEST_F(ModelReader, GoalAndTargetValue) {
  Base();
  Name(L"solver_typ", L"=3");
  Name(L"solver_val", L"=2.75");
  EXPECT_NE(Do(L"read").text.find(L"goal\t3\t2.75\n"), std::wstring::npos);
  Name(L"solver_typ", L"=5");
  EXPECT_NE(Do(L"read").text.find(L"goal\t0\t2.75\n"), std::wstring::npos);
}

// A missing required name is an error to the caller, and the model read before stays whole.
TEST_F(ModelReader, MissingRequiredNameLeavesTheModel) {
  Base(2);
  Constraint(1, L"=Sheet1!$A$1", 1, L"=1");
  Constraint(2, L"=Sheet1!$A$2", 3, L"=2");
  const Outcome first = Do(L"read");
  ASSERT_EQ(first.result, 1);
  struct Case {
    const wchar_t* name;
    const wchar_t* restore;
  } cases[] = {{L"solver_typ", L"=1"},
               {L"solver_num", L"=2"},
               {L"solver_lhs2", L"=Sheet1!$A$2"},
               {L"solver_rel1", L"=1"},
               {L"solver_rhs2", L"=2"}};
  for (const Case& c : cases) {
    sheet::Sheet* scope = &Sheet();
    ASSERT_TRUE(excel.Book().DeleteName(c.name, scope));
    const Outcome o = Do(L"read");
    EXPECT_EQ(o.result, -1) << Narrow(c.name);
    EXPECT_FALSE(o.text.empty());
    EXPECT_EQ(Do(L"dump").text, first.text) << Narrow(c.name);
    Name(c.name, c.restore);
  }
  // An integer constraint needs no right-hand side.
  Name(L"solver_rel2", L"=4");
  sheet::Sheet* scope = &Sheet();
  ASSERT_TRUE(excel.Book().DeleteName(L"solver_rhs2", scope));
  EXPECT_EQ(Do(L"read").result, 1);
  EXPECT_TRUE(boxes.empty());
}

// solver_eng: 0, negative or missing is the automatic choice (2 when solver_lin is 1); a number
// above the engine list is engine 1. The model's engine reloads its options from the names.
TEST_F(ModelReader, EngineOfTheModel) {
  Base();
  ASSERT_EQ(Do(L"engines 0 0 0").result, 1);
  struct Case {
    const wchar_t* eng;
    const wchar_t* lin;
    int engine;
  } cases[] = {{nullptr, nullptr, 1}, {nullptr, L"=1", 2}, {L"=0", L"=1", 2}, {L"=-1", L"=2", 1},
               {L"=3", L"=1", 3},     {L"=7", nullptr, 1}, {L"=2", L"=2", 2}};
  for (const Case& c : cases) {
    sheet::Sheet* scope = &Sheet();
    excel.Book().DeleteName(L"solver_eng", scope);
    excel.Book().DeleteName(L"solver_lin", scope);
    if (c.eng) Name(L"solver_eng", c.eng);
    if (c.lin) Name(L"solver_lin", c.lin);
    Do(L"log");
    ASSERT_EQ(Do(L"read").result, 1);
    EXPECT_EQ(Do(L"log").text, L"reload " + std::to_wstring(c.engine) + L"\n")
        << (c.eng ? Narrow(c.eng) : "-") << " " << (c.lin ? Narrow(c.lin) : "-");
    EXPECT_EQ(Do(L"selengine").result, c.engine);
  }
}

// The model's sheet need not be the active one: its names and references are its own.
TEST_F(ModelReader, ModelOfAnotherSheet) {
  Name(L"solver_opt", L"=Sheet2!$A$1", L"Sheet2");
  Name(L"solver_typ", L"=2", L"Sheet2");
  Name(L"solver_adj", L"=Sheet2!$B$1:$B$3", L"Sheet2");
  Name(L"solver_num", L"=1", L"Sheet2");
  Name(L"solver_lhs1", L"=Sheet2!$C$1", L"Sheet2");
  Name(L"solver_rel1", L"=3", L"Sheet2");
  Name(L"solver_rhs1", L"=Sheet2!$D$1", L"Sheet2");
  excel.Activate(L"Sheet1");
  const Outcome o = Do(L"read Sheet2");
  ASSERT_EQ(o.result, 1) << Narrow(o.text);
  EXPECT_EQ(o.text,
            L"objective\t$A$1\t\t\ngoal\t2\t0\nmode\t0\nvar\t$B$1:$B$3\t\t1\t\t\ncon\t$C$1\t3\t$D$1\t\t1\t\t\n");
}

}  // namespace
}  // namespace modeltest
