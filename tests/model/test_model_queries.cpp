// Model queries and the check before a solve, on the active sheet's names; the capability filter
// of the engine list box with engines made for the test; pending engine options; the open-dialog
// pointer when hidden models are made while one is open.
#include "memory_fixture.h"
#include "model/model_queries.h"

namespace modeltest {
namespace {

using ModelQueries = MemoryTest;

TEST_F(ModelQueries, IntegerAndConicConstraints) {
  Name(L"solver_num", L"=3");
  Name(L"solver_rel1", L"=1");
  Name(L"solver_rel3", L"=4");
  EXPECT_EQ(Do(L"hasint").result, 0);  // the missing second relation ends the scan
  Name(L"solver_rel2", L"=7");
  EXPECT_EQ(Do(L"hasint").result, 1);
  EXPECT_EQ(Do(L"hascone").result, 1);
  Name(L"solver_rel2", L"=3");
  EXPECT_EQ(Do(L"hascone").result, 0);
  Name(L"solver_rel3", L"=8");
  EXPECT_EQ(Do(L"hascone").result, 1);
  EXPECT_EQ(Do(L"hasint").result, 0);
}

TEST_F(ModelQueries, CountVariableNames) {
  Name(L"solver_adj1", L"=Sheet1!$A$1");
  EXPECT_EQ(Do(L"countvars").result, 0);
  Name(L"solver_adj", L"=Sheet1!$A$2");
  Name(L"solver_adj3", L"=Sheet1!$A$3");
  EXPECT_EQ(Do(L"countvars").result, 2);
  excel.Sheet(L"Sheet2");
  EXPECT_EQ(Do(L"countvars Sheet2").result, 0);
}

TEST_F(ModelQueries, SelectedEngine) {
  EXPECT_EQ(Do(L"selengine").result, -3);  // no engines: the invalid-argument exception
  Do(L"engines 0 0 0");
  EXPECT_EQ(Do(L"selengine").result, 1);
  Name(L"solver_lin", L"=1");
  EXPECT_EQ(Do(L"selengine").result, 2);
  Name(L"solver_eng", L"=7");
  EXPECT_EQ(Do(L"selengine").result, 1);
  Name(L"solver_eng", L"=3");
  EXPECT_EQ(Do(L"selengine").result, 3);
}

TEST_F(ModelQueries, ConstraintForCell) {
  Name(L"solver_num", L"=3");
  Name(L"solver_lhs1", L"=Sheet1!$B$2");
  Name(L"solver_rel1", L"=1");
  Name(L"solver_lhs2", L"=Sheet1!$B$2:$B$3");
  Name(L"solver_rel2", L"=4");
  Name(L"solver_lhs3", L"=Sheet1!$B$2");
  Name(L"solver_rel3", L"=4");
  EXPECT_EQ(Do(L"findcon 4 B2").result, 2);
  EXPECT_EQ(Do(L"findcon 1 $b$2").result, 0);
  EXPECT_EQ(Do(L"findcon 4 B2:B3").result, 1);
  EXPECT_EQ(Do(L"findcon 3 B2").result, -1);
  EXPECT_EQ(Do(L"findcon 1 not a cell").result, -1);
}

TEST_F(ModelQueries, CheckModelDefined) {
  Name(L"solver_adj", L"=Sheet1!$A$1:$A$4");
  Outcome o = Do(L"check");
  EXPECT_EQ(o.result, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"No model defined.");
  EXPECT_EQ(o.text.substr(0, 3), L"13 ");
  // Constraints without an objective make a model.
  Name(L"solver_num", L"=1");
  Name(L"solver_rel1", L"=1");
  EXPECT_EQ(Do(L"check").result, 1);
  // The objective's value is kept.
  excel.SetCellNumber(L"Sheet1", L"C1", 42.5);
  Name(L"solver_opt", L"=Sheet1!$C$1");
  o = Do(L"check");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.text.substr(0, 5), L"13 42");
  // Two cones sharing a cell: result 22 and no message.
  Name(L"solver_num", L"=3");
  Name(L"solver_lhs1", L"=Sheet1!$A$1:$A$2");
  Name(L"solver_rel1", L"=7");
  Name(L"solver_lhs2", L"=Sheet1!$B$1");
  Name(L"solver_rel2", L"=1");
  Name(L"solver_lhs3", L"=Sheet1!$A$2:$A$4");
  Name(L"solver_rel3", L"=8");
  boxes.clear();
  o = Do(L"check");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.text.substr(0, 3), L"22 ");
  EXPECT_TRUE(boxes.empty());
  Name(L"solver_lhs3", L"=Sheet1!$A$3:$A$4");
  o = Do(L"check");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.text.substr(0, 3), L"13 ");
}

TEST_F(ModelQueries, WorksheetIndex) {
  excel.Sheet(L"Sheet2");
  excel.Sheet(L"Sheet3");
  EXPECT_EQ(Do(L"sheetindex [Book2]Sheet3").result, 3);
  EXPECT_EQ(Do(L"sheetindex Sheet2").result, 2);
  EXPECT_EQ(Do(L"sheetindex [Book1]Missing").result, -1);
}

// The capability filter of the engine list box (level 1 to 3), with the integer rule.
TEST_F(ModelQueries, EngineListFilter) {
  // Engine 1: SOCP field 1, NLP field 2. Engine 2: LP 3, QP 2, integer bits. Engine 3: NSP 1 only.
  ASSERT_EQ(Do(L"engines 0x20100 0x1000023 0x100000").result, 1);
  struct Case {
    const wchar_t* type;
    int level;
    const wchar_t* listed;
  } cases[] = {
      {L"LP Convex", 1, L"2 "},      {L"LP Convex", 3, L"2 "},        {L"QP", 2, L"2 "},
      {L"QP Convex", 3, L""},        {L"SOCP Convex", 2, L"1 "},      {L"SOCP Convex", 3, L""},
      {L"NLP", 2, L"1 "},            {L"NLP NonCvx", 3, L""},         {L"QCP", 1, L"1 "},
      {L"QCP Convex", 1, L"1 "},     {L"QP NonCvx", 2, L"1 "},        {L"NSP", 1, L"3 "},
      {L"NSP", 2, L""},              {L"", 3, L"1 2 3 "},             {L"Unknown", 2, L"1 2 3 "},
  };
  for (const Case& c : cases) {
    Do(std::wstring(L"type ") + c.type);
    const Outcome o = Do(L"fill " + std::to_wstring(c.level));
    EXPECT_EQ(o.text.substr(0, o.text.find(L"selected")), c.listed) << Narrow(c.type) << " " << c.level;
  }
  // Level 0 lists every engine; an integer model keeps only engines with integer bits.
  Do(L"type LP Convex");
  EXPECT_EQ(Do(L"fill 0").result, 3);
  Name(L"solver_num", L"=1");
  Name(L"solver_rel1", L"=5");
  Do(L"type");
  EXPECT_EQ(Do(L"fill 1").text, L"2 selected 2");
}

TEST_F(ModelQueries, EngineListSelection) {
  ASSERT_EQ(Do(L"engines 3 3 3").result, 1);
  EXPECT_EQ(Do(L"fill 0").text, L"1 2 3 selected 1");
  Name(L"solver_lin", L"=1");
  EXPECT_EQ(Do(L"fill 0").text, L"1 2 3 selected 2");
  Name(L"solver_eng", L"=9");
  EXPECT_EQ(Do(L"fill 0").text, L"1 2 3 selected 1");
  Name(L"solver_eng", L"=3");
  EXPECT_EQ(Do(L"fill 0").text, L"1 2 3 selected 3");
  EXPECT_EQ(Do(L"log").text, L"");  // engines without options dialog or workbook load nothing
}

// Without a window the engine is the model's: solver_eng missing is position 0 (engine 1).
TEST_F(ModelQueries, PendingEngineOptionsWithoutWindow) {
  LoadFunctions();
  ASSERT_EQ(Do(L"engines 0 0 0").result, 1);
  Do(L"new");
  Outcome o = Do(L"applyoptions");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.text, L"apply 1\n");
  Name(L"solver_eng", L"=2");
  Name(L"solver_zym", L"=1");
  Name(L"solver_typ", L"=1");
  Name(L"solver_num", L"=0");
  Formula(L"Sheet1", L"H1", L"=ZymOption(\"MaxTime\",100)");
  Formula(L"Sheet1", L"H2", L"=ZymModel(\"Interpreter\",2)");
  ASSERT_EQ(Do(L"read").result, 1);
  EXPECT_EQ(Do(L"log").text, L"reload 2\n");
  o = Do(L"applyoptions");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.text, L"set 2 MaxTime=100\napply 2\n");
}

// The add-in's open-dialog pointer: a hidden model made while a dialog is open puts back the open
// one when it goes, and one that goes while a later one is open never leaves the pointer dangling.
TEST_F(ModelQueries, OpenDialogPointer) {
  Do(L"new");
  EXPECT_EQ(Do(L"open").result, 0);
  EXPECT_EQ(Do(L"another").result, 1);
  EXPECT_EQ(Do(L"open").result, 1);
  Do(L"drop 1");
  EXPECT_EQ(Do(L"open").result, 0);
  Do(L"another");
  Do(L"another");
  EXPECT_EQ(Do(L"open").result, 3);
  Do(L"drop 2");  // the middle one goes first
  EXPECT_EQ(Do(L"open").result, 3);
  Do(L"drop 3");
  EXPECT_EQ(Do(L"open").result, 0);
  Do(L"drop 0");
  EXPECT_EQ(Do(L"open").result, -1);
}

TEST(ModelConversions, ParseNumberList) {
  struct Case {
    const wchar_t* text;
    std::vector<double> values;
  } cases[] = {{L"", {}},
               {L"{}", {}},
               {L"=FALSE", {0}},
               {L"={1, 2.5, TRUE}", {1, 2.5, 1}},
               {L"={true,x,-3e2}", {1, 0, -300}},
               {L"={1;2}", {1}}};
  for (const Case& c : cases) {
    std::vector<VARIANT> values;
    ParseNumberList(c.text, values);
    ASSERT_EQ(values.size(), c.values.size()) << Narrow(c.text);
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i].vt, VT_R8);
      EXPECT_EQ(values[i].dblVal, c.values[i]) << Narrow(c.text);
    }
  }
  EXPECT_STREQ(BoolToText(true), L"TRUE");
  EXPECT_STREQ(BoolToText(false), L"FALSE");
  EXPECT_STREQ(WideToNarrow(L"Zürich").GetString(), "Z\xC3\xBCrich");
}

}  // namespace
}  // namespace modeltest
