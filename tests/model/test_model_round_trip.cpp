// Round trips through the hidden names: for a table of models, read then write leaves every
// solver_ name's refers-to text as it was, apart from the writer's rules listed below; read, write,
// read gives the same in-memory model.
//
// The writer's rules (normalisations):
//   - solver_ver is written (=7); solver_val is written (=0 when the model had none);
//   - every block and constraint gets its comment and report names (solver_var, solver_vir,
//     solver_con, solver_cir), an empty comment as one blank;
//   - a right-hand side that is a defined name of cells is stored as those cells.
#include "memory_fixture.h"

namespace modeltest {
namespace {

using NameList = std::vector<std::pair<std::wstring, std::wstring>>;

struct RoundTripCase {
  const char* label;
  NameList names;
  // Names whose text the writer changes by rule: name -> text after the write.
  NameList changed;
};

// Names the writer adds by rule, with the texts it gives them when the model had none.
bool AddedByRule(const std::wstring& name, const std::wstring& text) {
  const auto starts = [&](const wchar_t* prefix) { return name.rfind(prefix, 0) == 0; };
  if (name == L"solver_ver") return text == L"=7";
  if (name == L"solver_val") return text == L"=0";
  if (starts(L"solver_var") || starts(L"solver_con")) return text == L"=\" \"";
  if (starts(L"solver_vir") || starts(L"solver_cir")) return text == L"=1";
  return false;
}

class RoundTrip : public MemoryTest {
 protected:
  void Check(const RoundTripCase& c) {
    for (const auto& [name, text] : Names()) excel.Book().DeleteName(name, &Sheet());
    for (const auto& [name, text] : c.names) Name(name, text);
    const auto before = Names();
    ASSERT_EQ(Do(L"new").result, 1);
    const Outcome first = Do(L"read");
    ASSERT_EQ(first.result, 1) << c.label << ": " << Narrow(first.text);
    const Outcome written = Do(L"write");
    ASSERT_EQ(written.result, 1) << c.label << ": " << (boxes.empty() ? "" : Narrow(boxes.back()));
    auto after = Names();
    std::map<std::wstring, std::wstring> expected = before;
    for (const auto& [name, text] : c.changed) expected[name] = text;
    for (const auto& [name, text] : expected) {
      EXPECT_EQ(after[name], text) << c.label << ": " << Narrow(name);
    }
    for (const auto& [name, text] : after) {
      if (expected.count(name)) continue;
      EXPECT_TRUE(AddedByRule(name, text)) << c.label << ": added " << Narrow(name) << " " << Narrow(text);
    }
    ASSERT_EQ(Do(L"new").result, 1);
    const Outcome second = Do(L"read");
    EXPECT_EQ(second.text, first.text) << c.label;
    EXPECT_TRUE(boxes.empty()) << c.label;
  }
};

TEST_F(RoundTrip, TableOfModels) {
  ASSERT_TRUE(excel.Book().DefineName(L"Limit", L"=Sheet1!$C$6"));  // visible, shown for solver_dns
  const RoundTripCase cases[] = {
      {"product mix",
       {{L"solver_opt", L"=Sheet1!$F$12"}, {L"solver_typ", L"=1"}, {L"solver_adj", L"=Sheet1!$B$4:$D$4"},
        {L"solver_num", L"=1"}, {L"solver_lhs1", L"=Sheet1!$E$8:$E$10"}, {L"solver_rel1", L"=1"},
        {L"solver_rhs1", L"=Sheet1!$F$8:$F$10"}, {L"solver_eng", L"=2"}, {L"solver_neg", L"=1"}},
       {}},
      {"every relation",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=2"}, {L"solver_val", L"=0"},
        {L"solver_adj", L"=Sheet1!$A$1:$A$9"}, {L"solver_num", L"=9"},
        {L"solver_lhs1", L"=Sheet1!$A$1"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=10"},
        {L"solver_lhs2", L"=Sheet1!$A$2"}, {L"solver_rel2", L"=2"}, {L"solver_rhs2", L"=Sheet1!$C$2"},
        {L"solver_lhs3", L"=Sheet1!$A$3"}, {L"solver_rel3", L"=3"}, {L"solver_rhs3", L"=Sheet1!$C$3*2+1"},
        {L"solver_lhs4", L"=Sheet1!$A$4"}, {L"solver_rel4", L"=4"}, {L"solver_rhs4", L"=\"integer\""},
        {L"solver_lhs5", L"=Sheet1!$A$5"}, {L"solver_rel5", L"=5"},
        {L"solver_lhs6", L"=Sheet1!$A$6:$A$7"}, {L"solver_rel6", L"=6"}, {L"solver_rhs6", L"=\"alldifferent\""},
        {L"solver_lhs7", L"=Sheet1!$A$1:$A$3"}, {L"solver_rel7", L"=7"},
        {L"solver_lhs8", L"=Sheet1!$A$7:$A$9"}, {L"solver_rel8", L"=8"},
        {L"solver_lhs9", L"=Sheet1!$A$8"}, {L"solver_rel9", L"=1"}, {L"solver_rhs9", L"=-0.5"}},
       {}},
      {"blocks of several areas",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=1"},
        {L"solver_adj", L"=Sheet1!$A$1:$A$3,Sheet1!$C$1,Sheet1!$E$2:$E$4"}, {L"solver_var", L"=\"first\""},
        {L"solver_vir", L"=0"}, {L"solver_adj1", L"=Sheet1!$G$1,Sheet1!$G$3"}, {L"solver_var1", L"=\"second\""},
        {L"solver_vir1", L"=1"}, {L"solver_num", L"=1"}, {L"solver_lhs1", L"=Sheet1!$A$1:$A$3,Sheet1!$C$1"},
        {L"solver_rel1", L"=3"}, {L"solver_rhs1", L"=0"}, {L"solver_cir1", L"=0"}},
       {}},
      {"comments with quotes and commas",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=1"}, {L"solver_adj", L"=Sheet1!$A$1"},
        {L"solver_var", L"=\"say \"\"hi\"\", then go\""}, {L"solver_num", L"=2"},
        {L"solver_lhs1", L"=Sheet1!$A$1"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=5"},
        {L"solver_con1", L"=\"a, b; \"\"c\"\"\""}, {L"solver_lhs2", L"=Sheet1!$A$1"}, {L"solver_rel2", L"=3"},
        {L"solver_rhs2", L"=1"}, {L"solver_con2", L"=\"\"\"quoted\"\"\""}},
       {}},
      {"comments that begin with an equals sign stay texts",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=1"}, {L"solver_adj", L"=Sheet1!$A$1"},
        {L"solver_var", L"=\"=A1+1\""}, {L"solver_num", L"=1"}, {L"solver_lhs1", L"=Sheet1!$A$1"},
        {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=5"}, {L"solver_con1", L"=\"=SUM(\"\"x\"\")\""}},
       {}},
      {"value of, and an empty comment",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=3"}, {L"solver_val", L"=25"},
        {L"solver_adj", L"=Sheet1!$A$1"}, {L"solver_var", L"=\"\""}, {L"solver_num", L"=0"}},
       {{L"solver_var", L"=\" \""}}},
      {"defined names shown with solver_dns",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=2"}, {L"solver_adj", L"=Sheet1!$C$6"},
        {L"solver_num", L"=2"}, {L"solver_lhs1", L"=Sheet1!$A$1"}, {L"solver_rel1", L"=1"},
        {L"solver_rhs1", L"=Sheet1!$C$6"}, {L"solver_lhs2", L"=Sheet1!$C$6"}, {L"solver_rel2", L"=3"},
        {L"solver_rhs2", L"=Limit"}, {L"solver_dns", L"=1"}},
       {{L"solver_rhs2", L"=Sheet1!$C$6"}}},
      {"numbers as written",
       {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=1"}, {L"solver_adj", L"=Sheet1!$A$1"},
        {L"solver_num", L"=1"}, {L"solver_lhs1", L"=Sheet1!$A$1"}, {L"solver_rel1", L"=1"},
        {L"solver_rhs1", L"=1E3"}},
       {}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.label);
    Check(c);
  }
}

// The user's International settings: "," decimal separator and ";" between areas, in the texts
// read and written alike.
TEST_F(RoundTrip, CommaDecimalsAndSemicolonLists) {
  excel.SetDecimalSeparator(L',');
  excel.SetListSeparator(L';');
  Check({"comma decimals",
         {{L"solver_opt", L"=Sheet1!$F$1"}, {L"solver_typ", L"=3"}, {L"solver_val", L"=2,5"},
          {L"solver_adj", L"=Sheet1!$A$1:$A$3;Sheet1!$C$1"}, {L"solver_num", L"=2"},
          {L"solver_lhs1", L"=Sheet1!$A$1;Sheet1!$C$1"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=0,25"},
          {L"solver_lhs2", L"=Sheet1!$A$2"}, {L"solver_rel2", L"=3"}, {L"solver_rhs2", L"=Sheet1!$B$2*1,5"}},
         {}});
}

}  // namespace
}  // namespace modeltest
