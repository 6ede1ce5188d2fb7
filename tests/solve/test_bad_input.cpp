// Models that cannot be read: set-up answers 0, nothing crashes, and the cells keep their values.
#include <cctype>
#include <string>

#include "solve/model_fixture.h"

namespace solvetest {
namespace {

// Starts from the fixture's readable seven-constraint model, breaks one thing in it and checks how
// set-up answers. Each table entry pairs a label with a captureless lambda that edits names or
// cells after the fixture's SetUp and before Setup() runs; the label ends up in the failure
// message and in the generated test name. The single tests after the table cover a contradiction
// found later than set-up, a reference lost with its sheet, and right sides given as a long
// formula or a plain number.
struct BadModel {
  const char* what;
  void (*arrange)(ModelTest&, SolveWorkbook&);
};

class BadInput : public ModelTest, public ::testing::WithParamInterface<BadModel> {
 public:
  // Rewrites all three names of constraint n, so a case must restate the parts it does not mean to
  // change.
  static void Set(ModelTest& t, int n, const wchar_t* lhs, int rel, const wchar_t* rhs) { t.Constraint(n, lhs, rel, rhs); }
};

TEST_P(BadInput, SetUpFails) {
  GetParam().arrange(*this, wb);
  EXPECT_EQ(engine().Setup(), 0) << GetParam().what;
  engine().End();
  EXPECT_EQ(wb.Value(L"B2"), 1);
  EXPECT_EQ(wb.app().calculation(), sheet::CalculationMode::Automatic);
}

const BadModel kBadModels[] = {
    {"unknown relation code", [](ModelTest& t, SolveWorkbook&) { BadInput::Set(t, 1, L"=Model!$E$2", 42, L"=10"); }},
    {"relation that is not a number",
     [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_rel1", L"=\"<=\""); }},
    {"left side that is not a reference", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_lhs1", L"=5"); }},
    {"left side of two areas",
     [](ModelTest& t, SolveWorkbook&) { BadInput::Set(t, 1, L"=(Model!$E$2,Model!$E$3)", 1, L"=10"); }},
    {"right side of the wrong size",
     [](ModelTest& t, SolveWorkbook&) { BadInput::Set(t, 3, L"=Model!$E$4:$E$5", 3, L"=Model!$F$1:$F$3"); }},
    {"integer constraint on a formula cell",
     [](ModelTest& t, SolveWorkbook&) { BadInput::Set(t, 4, L"=Model!$E$2", 4, L"=0"); }},
    {"no variable block", [](ModelTest&, SolveWorkbook& wb) { wb.Unname(L"solver_adj"); }},
    {"a numbered block that is not a reference", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_adj1", L"=3"); }},
    {"goal outside 1 to 3", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_typ", L"=4"); }},
    {"target that is not a number",
     [](ModelTest&, SolveWorkbook& wb) {
       // The fixture maximises (goal 1), so the goal has to become 3, the one that aims at a
       // value, for the text in solver_val to matter.
       wb.Name(L"solver_typ", L"=3");
       wb.Name(L"solver_val", L"=\"ten\"");
     }},
    {"objective of two cells", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_opt", L"=Model!$D$1:$D$2"); }},
    {"negative constraint count", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"solver_num", L"=-1"); }},
    {"scenario mode 3", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"robust_num", L"=3"); }},
    {"negative robust weight", [](ModelTest&, SolveWorkbook& wb) { wb.Name(L"robust_pen", L"=-1"); }},
    {"a variable cell holding text", [](ModelTest&, SolveWorkbook& wb) { wb.Formula(L"C2", L"=\"x\""); }},
    {"a model without rows",
     [](ModelTest&, SolveWorkbook& wb) {
       // Both edits are needed: the objective alone would still leave the fixture's seven
       // constraints.
       wb.Unname(L"solver_opt");
       wb.Name(L"solver_num", L"=0");
     }},
};

// Test names may hold only letters, digits and underscores and must be unique: "scenario mode 3"
// becomes "scenario_mode_3". The cast keeps isalnum defined where char is signed.
std::string CaseName(const ::testing::TestParamInfo<BadModel>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Models, BadInput, ::testing::ValuesIn(kBadModels), CaseName);

// A binary or alldifferent contradiction is the bound query's failure (the engines' result 19 with
// its own message), not the set-up's.
TEST_F(ModelTest, ABinaryOnAVariableBoundedToTwoToFiveFailsTheBoundQuery) {
  // Replaces B2 <= 8 with C2 >= 2, while constraint 5 still holds C2 to 0 or 1, so no value is
  // left.
  Constraint(6, L"=Model!$C$2", 3, L"=2");
  ASSERT_EQ(engine().Setup(), 1);
  solvesupport::Bounds b;
  EXPECT_FALSE(engine().GetBounds(b));
  engine().End();
  EXPECT_EQ(wb.Value(L"B2"), 1);
}

TEST_F(ModelTest, AReferenceToADeletedSheetFailsTheSetUp) {
  // The sheet must exist while the name is defined; deleting it afterwards is what breaks the
  // reference.
  sheet::Sheet& gone = wb.book().AddSheet(L"Gone");
  wb.Name(L"solver_lhs1", L"=Gone!$A$1");
  wb.book().DeleteSheet(gone);
  EXPECT_EQ(engine().Setup(), 0);
  engine().End();
}

TEST_F(ModelTest, ALongFormulaRightSideKeepsItsFullLength) {
  std::wstring formula = L"=2*Model!$G$1";
  // Sixty 13-character terms bring the text to 793 characters, and each adds 0, so the value stays
  // 2.
  for (int i = 0; i < 60; ++i) formula += L"+0*Model!$G$1";
  ASSERT_GT(formula.size(), 300u);
  Constraint(1, L"=Model!$E$2", 1, formula);
  ASSERT_EQ(engine().Setup(), 1);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({1, 2, 0}, f));
  EXPECT_EQ(f[0], 3 - 2) << "E2 minus the formula's value";
  engine().End();
}

TEST_F(ModelTest, ANumberRightSideIsAConstant) {
  Constraint(1, L"=Model!$E$2", 1, L"=5");
  ASSERT_EQ(engine().Setup(), 1);
  solvesupport::Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  // A constant is the row's bound itself, whereas a formula's value is subtracted from the row, as
  // in the test above.
  EXPECT_EQ(b.rowUpper[0], 5);
  engine().End();
}

}  // namespace
}  // namespace solvetest
