// The hidden-name model format: names by option code and number, the writer's rules and the model
// formulas of the Zym style, checked against texts written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelformat/model_format.h"

namespace {

// Pins the exact texts and codes that ModelFormat and the option tables hand out; no spreadsheet
// or fixture is involved, so each test is a plain call and compare. The first test builds the
// names of two blocks and three constraints and compares them as one ordered list, then samples
// single options. The others cover the engine flag, the relation words with their list texts, and
// the three formula writers.
TEST(ModelFormat, TwoBlocksAndThreeConstraintsLiveInTheseNames) {
  std::vector<std::wstring> names;
  for (int block = 0; block < 2; ++block) {
    names.push_back(ModelFormat::VariableBlockName(block));
    names.push_back(ModelFormat::BlockCommentName(block));
    names.push_back(ModelFormat::BlockReportName(block));
  }
  // Constraints count from 1 and blocks from 0: block 0 has no digit, block 1 gets the suffix 1,
  // and constraint 1 gets it too.
  for (int k = 1; k <= 3; ++k) {
    names.push_back(ModelFormat::LeftSideName(k));
    names.push_back(ModelFormat::RelationName(k));
    names.push_back(ModelFormat::RightSideName(k));
    names.push_back(ModelFormat::ConstraintCommentName(k));
    names.push_back(ModelFormat::ConstraintReportName(k));
  }
  names.push_back(ModelFormat::Name(kOptNum));
  // Order matters, since whole vectors are compared: three names per block, five per constraint,
  // then the count, 22 in all.
  const std::vector<std::wstring> expected = {
      L"solver_adj",  L"solver_var",  L"solver_vir",  L"solver_adj1", L"solver_var1", L"solver_vir1",
      L"solver_lhs1", L"solver_rel1", L"solver_rhs1", L"solver_con1", L"solver_cir1", L"solver_lhs2",
      L"solver_rel2", L"solver_rhs2", L"solver_con2", L"solver_cir2", L"solver_lhs3", L"solver_rel3",
      L"solver_rhs3", L"solver_con3", L"solver_cir3", L"solver_num"};
  EXPECT_EQ(names, expected);
  // A number given with the option code is appended to the name. The prefix belongs to the option
  // too, so it is not always "solver".
  EXPECT_EQ(ModelFormat::Name(kOptScenValue, 3), L"scen_value3");
  EXPECT_EQ(ModelFormat::Name(kOptRobustPen), L"robust_pen");
  EXPECT_EQ(ModelFormat::Name(kOptVol), L"solver_vol");
  EXPECT_EQ(ModelFormat::Name(kOptEng), L"solver_eng");
  // Codes outside the table give a placeholder text, at both ends of the range.
  EXPECT_STREQ(OptionSuffix(99), "XXXXXX");
  EXPECT_STREQ(OptionPrefix(-1), "XXXXXX");
}

TEST(ModelFormat, TheLinearFlagFollowsTheEngineAndTheVersionIsSeven) {
  EXPECT_EQ(ModelFormat::LinearFlagForEngine(2), 1);
  // The flag takes the values 1 and 2, not 0 and 1, so it must not be tested as a boolean.
  for (int engine : {1, 3, 0, 4}) EXPECT_EQ(ModelFormat::LinearFlagForEngine(engine), 2) << engine;
  EXPECT_EQ(std::wstring(ModelFormat::kVersionName), L"solver_ver");
  EXPECT_EQ(ModelFormat::kFormatVersion, 7.0);
}

TEST(ModelFormat, RelationWordsAndListTexts) {
  const wchar_t* words[] = {L"<=", L"=", L">=", L"int", L"bin", L"dif", L"soc", L"src"};
  for (int code = 1; code <= 8; ++code) EXPECT_STREQ(ModelFormat::RelationWord(code), words[code - 1]);
  // An unknown code must give an empty text and not null; EXPECT_STREQ tells the two apart.
  for (int code : {0, 9, 10, 11, 12}) EXPECT_STREQ(ModelFormat::RelationWord(code), L"") << code;
  EXPECT_EQ(ModelFormat::RelationListText(1, L"$C$3"), L" <= $C$3");
  EXPECT_EQ(ModelFormat::RelationListText(3, L"10"), L" >= 10");
  // Codes 6 and 8 drop the right side that was passed in, while 1 and 3 append it.
  EXPECT_EQ(ModelFormat::RelationListText(6, L"x"), L" = alldifferent");
  EXPECT_EQ(ModelFormat::RelationListText(8, L"x"), L" = conic-r");
  EXPECT_EQ(ModelFormat::RelationListText(9, L"x"), L"");
}

TEST(ModelFormat, ZymFormulasAreWrittenPieceByPiece) {
  // An empty target value is written as 0, so the argument keeps its place in the formula.
  EXPECT_EQ(ModelFormat::ObjectiveFormula(L"$D$1", 1, L""), L"=ZYMObj($D$1, \"Max\",0, \"\", \"\")");
  EXPECT_EQ(ModelFormat::ObjectiveFormula(L"$D$1", 3, L"25"), L"=ZYMObj($D$1, \"ValueOf\",25, \"\", \"\")");
  EXPECT_EQ(ModelFormat::VariableFormula(L"$B$2:$C$2", false, L"plan"), L"=ZymVar($B$2:$C$2, \"plan\")");
  // A range of several areas gets its own parentheses; without them its comma would split it into
  // two arguments.
  EXPECT_EQ(ModelFormat::VariableFormula(L"$B$2,$B$4", true, L""), L"=ZymVar(($B$2,$B$4), \"\")");
  EXPECT_EQ(ModelFormat::ConstraintFormula(L"$E$2", 1, L"$F$2", true, L"cap"),
            L"=ZymCon($E$2, \"<=\", $F$2, \"cap\")");
  // With the flag false the right side is written as quoted text; with true, as above, it stays a
  // bare reference.
  EXPECT_EQ(ModelFormat::ConstraintFormula(L"$E$2", 2, L"2*$G$1", false, L""),
            L"=ZymCon($E$2, \"=\", \"2*$G$1\", \"\")");
  EXPECT_EQ(ModelFormat::ConstraintFormula(L"$B$3", 4, L"integer", false, L""),
            L"=ZymCon($B$3, \"int\", \"integer\", \"\")");
}

}  // namespace
