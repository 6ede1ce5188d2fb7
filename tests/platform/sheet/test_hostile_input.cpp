// Input that is small but hostile: names whose sheet goes away, formulas nested beyond the
// spreadsheet's limits, text and array results that would need gigabytes, arguments that would
// loop for ages. Each answer is a clear refusal or an error value, fast and without a crash.
#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <string>

#include "sheet/capi/host.h"
#include "sheet/workbook.h"
#include "platform/sheet/value_shorthand.h"

using namespace sheet;

namespace {

std::wstring Nested(int levels, const std::wstring& inner = L"1") {
  return std::wstring(size_t(levels), L'(') + inner + std::wstring(size_t(levels), L')');
}

// "=1+1+...+1" of `length` characters (an even length), worth length / 2.
std::wstring SumOfOnes(size_t length) {
  std::wstring text = L"=1";
  while (text.size() < length) text += L"+1";
  return text;
}

std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

struct FormulaCase {
  const wchar_t* formula;
  Value expected;
};

// Each formula entered in A1 of a new workbook shows its expected value.
void ExpectValues(std::initializer_list<FormulaCase> cases) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  for (const FormulaCase& c : cases) {
    ASSERT_TRUE(s.SetFormula(0, 0, c.formula)) << Narrow(c.formula);
    EXPECT_EQ(s.GetValue(0, 0), c.expected) << Narrow(c.formula);
  }
}

// ---- names whose sheet goes away ----

class SheetLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Book1");
    s1 = &book->sheet(0);
    s2 = &book->AddSheet(L"Sheet2");
    ASSERT_TRUE(s2->SetValue(0, 0, N(7)));
    ASSERT_TRUE(book->DefineName(L"nm", L"=Sheet2!$A$1*2", s2));
  }
  Application app;
  Workbook* book = nullptr;
  Sheet* s1 = nullptr;
  Sheet* s2 = nullptr;
};

TEST_F(SheetLifetime, AFormulaUsingASheetLevelNameOfADeletedSheetBecomesRef) {
  ASSERT_TRUE(s1->SetFormula(0, 0, L"=Sheet2!nm"));
  ASSERT_TRUE(s1->SetFormula(0, 1, L"=Sheet2!nm+1"));
  EXPECT_EQ(s1->GetValue(0, 0), N(14));
  ASSERT_TRUE(book->DeleteSheet(*s2));
  app.CalculateFull();  // reads nothing of the deleted sheet
  EXPECT_EQ(s1->GetValue(0, 0), E(ErrorCode::Ref));
  EXPECT_EQ(s1->GetValue(0, 1), E(ErrorCode::Ref));
  EXPECT_EQ(s1->GetFormula(0, 0), L"=#REF!");
  EXPECT_EQ(s1->GetFormula(0, 1), L"=#REF!+1");
}

TEST_F(SheetLifetime, ANameThatUsesAnotherSheetsNameFollowsItsDeletion) {
  ASSERT_TRUE(book->DefineName(L"outer", L"=Sheet2!nm+1"));
  ASSERT_TRUE(s1->SetFormula(0, 0, L"=outer"));
  EXPECT_EQ(s1->GetValue(0, 0), N(15));
  ASSERT_TRUE(book->DeleteSheet(*s2));
  app.CalculateFull();
  EXPECT_EQ(s1->GetValue(0, 0), E(ErrorCode::Ref));
  EXPECT_EQ(book->FindName(L"outer")->RefersTo(), L"=#REF!+1");
}

TEST_F(SheetLifetime, ClosingTheWorkbookOfANameOrReferenceUsedElsewhereLeavesRef) {
  Workbook& other = app.AddWorkbook(L"Book2");
  Sheet& o1 = other.sheet(0);
  ASSERT_TRUE(o1.SetFormula(0, 0, L"=[Book1]Sheet2!nm"));
  ASSERT_TRUE(other.DefineName(L"far", L"=[Book1]Sheet2!$A$1"));
  ASSERT_TRUE(other.DefineName(L"farName", L"=[Book1]Sheet2!nm"));
  ASSERT_TRUE(o1.SetFormula(1, 0, L"=far+farName"));
  EXPECT_EQ(o1.GetValue(0, 0), N(14));
  EXPECT_EQ(o1.GetValue(1, 0), N(21));
  ASSERT_TRUE(app.CloseWorkbook(*book));
  app.CalculateFull();
  EXPECT_EQ(o1.GetValue(0, 0), E(ErrorCode::Ref));
  EXPECT_EQ(o1.GetValue(1, 0), E(ErrorCode::Ref));
  EXPECT_EQ(other.FindName(L"far")->RefersTo(), L"=#REF!");
}

// A name that uses itself many times over costs one pass, in the dependency graph and in the
// evaluation, instead of repeating itself down to the depth limit.
TEST(NameCycles, ANameThatUsesItselfManyTimesIsRefAtOnce) {
  Application app;
  Workbook& book = app.AddWorkbook();
  Sheet& s = book.sheet(0);
  std::wstring many = L"=Sheet1!$A$1";
  for (int i = 0; i < 200; ++i) many += L"+loop";
  ASSERT_TRUE(book.DefineName(L"loop", many));
  ASSERT_TRUE(book.DefineName(L"twice", L"=loop*2"));
  ASSERT_TRUE(s.SetFormula(1, 0, L"=loop+twice"));
  EXPECT_EQ(s.GetValue(1, 0), E(ErrorCode::Ref));
  // A name used many times without a circle still counts each use.
  ASSERT_TRUE(book.DefineName(L"one", L"=Sheet1!$A$1+1"));
  ASSERT_TRUE(s.SetFormula(2, 0, L"=one+one+one"));
  EXPECT_EQ(s.GetValue(2, 0), N(3));
  ASSERT_TRUE(s.SetValue(0, 0, N(1)));
  EXPECT_EQ(s.GetValue(2, 0), N(6));
}

// ---- formulas beyond the spreadsheet's limits ----

TEST(FormulaLimits, NestingUpToSixtyFourLevelsIsAcceptedAndBeyondIsRefused) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  ASSERT_TRUE(s.SetFormula(0, 0, L"=" + Nested(64)));
  EXPECT_EQ(s.GetValue(0, 0), N(1));
  std::wstring calls = L"1";
  for (int i = 0; i < 64; ++i) calls = L"ABS(" + calls + L")";
  ASSERT_TRUE(s.SetFormula(0, 1, L"=" + calls));
  EXPECT_EQ(s.GetValue(0, 1), N(1));

  const struct {
    const char* what;
    std::wstring text;
  } refused[] = {
      {"65 parentheses", L"=" + Nested(65)},
      {"4,000 parentheses (8,002 characters)", L"=" + Nested(4000)},
      {"10,000 parentheses", L"=" + Nested(10000)},
      {"65 calls", L"=ABS(" + calls + L")"},
      {"an array inside 64 parentheses", L"=" + Nested(64, L"{1}")},
      {"8,194 characters", SumOfOnes(8194)},
  };
  for (const auto& r : refused) {
    EditResult e = s.SetFormula(1, 0, r.text);
    EXPECT_FALSE(e) << r.what;
    EXPECT_FALSE(e.reason.empty()) << r.what;
    EXPECT_EQ(s.GetValue(1, 0), Value()) << r.what;
  }
  EXPECT_NE(s.SetFormula(1, 0, L"=" + Nested(4000)).reason.find(L"64 levels"), std::wstring::npos);
  EXPECT_NE(s.SetFormula(1, 0, L"=" + Nested(10000)).reason.find(L"8192 characters"), std::wstring::npos);
  ASSERT_TRUE(s.SetFormula(1, 0, SumOfOnes(8192)));  // the longest formula, "=" included
  EXPECT_EQ(s.GetValue(1, 0), N(4096));
}

TEST(FormulaLimits, DeepFormulasInNamesAndEvaluationAreRefusedToo) {
  Application app;
  Workbook& book = app.AddWorkbook();
  EXPECT_FALSE(book.DefineName(L"deep", L"=" + Nested(10000)));
  EXPECT_FALSE(book.DefineName(L"deep", L"=" + Nested(4000)));
  EXPECT_EQ(book.FindName(L"deep"), nullptr);
  EditResult error;
  EXPECT_EQ(app.EvaluateLocal(L"=" + Nested(4000), nullptr, {}, &error).value, E(ErrorCode::Value));
  EXPECT_FALSE(error);
  EXPECT_EQ(error.position, 66u);  // the 65th "(", counting the "="
}

// Long runs of signs are read without recursion and keep their meaning.
TEST(FormulaLimits, LongRunsOfSignsAreRead) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  ASSERT_TRUE(s.SetFormula(0, 0, L"=" + std::wstring(4001, L'-') + L"2"));
  EXPECT_EQ(s.GetValue(0, 0), N(-2));
  ASSERT_TRUE(s.SetFormula(0, 1, L"=-+-50%"));
  EXPECT_EQ(s.GetValue(0, 1), N(0.5));
  EXPECT_EQ(s.GetFormula(0, 1), L"=-+-50%");
}

TEST(FormulaLimits, AnEvaluationThatDoesNotParseSaysWhy) {
  Application app;
  app.AddWorkbook();
  EditResult error;
  EXPECT_EQ(app.EvaluateLocal(L"=SUM(", nullptr, {}, &error).value, E(ErrorCode::Value));
  EXPECT_FALSE(error);
  EXPECT_NE(error.reason.find(L"SUM"), std::wstring::npos);
  EditResult fine;
  EXPECT_EQ(app.EvaluateLocal(L"=1+1", nullptr, {}, &fine).value, N(2));
  EXPECT_TRUE(fine);
}

// ---- results that would need gigabytes ----

TEST(HugeResults, AnArrayFormulaOverTheWholeSheetIsRefusedBeforeAllocating) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  EditResult e = s.SetArrayFormula({0, 0, kMaxRows - 1, kMaxCols - 1}, L"=1");
  EXPECT_FALSE(e);
  EXPECT_FALSE(s.HasFormula(0, 0));
  EXPECT_FALSE(s.SetUnparsedArrayFormula({0, 0, kMaxRows - 1, kMaxCols - 1}, L"=NEW(", N(1)));
  EXPECT_FALSE(s.SetArrayFormula({0, 0, kMaxRows - 1, 4}, L"=1"));  // five whole columns
  ASSERT_TRUE(s.SetArrayFormula({0, 0, 2, 1}, L"=2"));
  EXPECT_EQ(s.GetValue(2, 1), N(2));
}

TEST(HugeResults, TextFunctionsRefuseTextsOverTheCellLimitBeforeBuildingThem) {
  ExpectValues({
      {L"=LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",REPT(\"b\",30000)))", E(ErrorCode::Value)},
      {L"=LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",\"bb\",2))", N(30001)},
      {L"=LEN(SUBSTITUTE(REPT(\"ab\",16000),\"a\",\"ccc\"))", E(ErrorCode::Value)},
      {L"=LEN(REPT(\"a\",32767))", N(32767)},
      {L"=LEN(REPT(\"a\",32768))", E(ErrorCode::Value)},
      {L"=LEN(REPT(\"a\",20000)&REPT(\"b\",20000))", E(ErrorCode::Value)},
      {L"=LEN(REPT(\"a\",20000)&REPT(\"b\",12767))", N(32767)},
      {L"=LEN(CONCATENATE(REPT(\"a\",20000),REPT(\"b\",20000)))", E(ErrorCode::Value)},
      {L"=LEN(CONCATENATE(REPT(\"a\",20000),REPT(\"b\",12767)))", N(32767)},
  });
}

// ---- arguments that would loop for ages ----

// Binomial coefficients checked against values worked out by hand and against the largest that a
// double holds; beyond it the answer is #NUM! at once, however large the arguments.
TEST(LongLoops, CombinAnswersAtOnceForAnyArguments) {
  ExpectValues({
      {L"=COMBIN(5,2)", N(10)},
      {L"=COMBIN(49,6)", N(13983816)},
      {L"=COMBIN(1E17,1)", N(1e17)},
      {L"=COMBIN(1E17,5E16)", E(ErrorCode::Num)},
      {L"=COMBIN(1E10,5E9)", E(ErrorCode::Num)},
      {L"=COMBIN(1E300,2)", E(ErrorCode::Num)},
      {L"=COMBIN(1024,512)>1E306", Value::Bool(true)},  // near the largest double
      {L"=COMBIN(1040,520)", E(ErrorCode::Num)},          // overflows inside the loop
      {L"=COMBIN(1100,550)", E(ErrorCode::Num)},          // refused before it
      {L"=COMBIN(5,6)", E(ErrorCode::Num)},
  });
}

// The break key, pressed before a long matrix product (27 million steps), breaks it off; the key
// stays pressed for xlAbort to report and clear.
TEST(LongLoops, TheBreakKeyBreaksOffALongFunction) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  capi::PressBreakKey(app);
  const wchar_t* product = L"=SUM(MMULT(ROW(A1:A300)*COLUMN(A1:KN1),ROW(A1:A300)*COLUMN(A1:KN1)))";
  ASSERT_TRUE(s.SetArrayFormula({400, 400, 400, 400}, product));
  EXPECT_EQ(s.GetValue(400, 400), E(ErrorCode::Value));
  EXPECT_TRUE(capi::BreakPending(app));
  ASSERT_TRUE(s.SetFormula(0, 1, L"=SUM(MMULT({1,2;3,4},{1;1}))"));  // short products never ask
  EXPECT_EQ(s.GetValue(0, 1), N(10));
}

}  // namespace
