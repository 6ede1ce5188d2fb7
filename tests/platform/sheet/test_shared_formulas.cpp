// A formula filled over many cells is compiled once and shared, each cell computing and printing
// it relative to its own position; formulas reading one cell or range by the thousand come and go
// without disturbing the links of the others; edits under one hold recalculate once.
#include <gtest/gtest.h>

#include <string>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

class SharedFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.AddWorkbook();
    s = &wb->sheet(0);
  }
  double Num(int32_t r, int32_t c) {
    const Value v = s->GetValue(r, c);
    EXPECT_TRUE(v.IsNumber()) << ValueToText(v);
    return v.IsNumber() ? v.number() : -1;
  }

  Application app;
  Workbook* wb = nullptr;
  Sheet* s = nullptr;
};

TEST_F(SharedFormulas, AFilledFormulaIsHeldOnceAndReadsRelativeToEachCell) {
  for (int r = 0; r < 10; ++r) s->SetValue(r, 0, Value::Num(r + 1));  // A1:A10 = 1..10
  s->SetValue(2, 1, Value::Num(100));                                   // B3
  // C2:C10 from "=A1*2+$B$3" read for C2: C2 reads A1, C10 reads A9.
  ASSERT_TRUE(s->FillFormula(Area{1, 2, 9, 2}, L"=A1*2+$B$3").ok);
  EXPECT_EQ(s->SharedFormula(1, 2), s->SharedFormula(9, 2));
  ASSERT_NE(s->SharedFormula(1, 2), nullptr);
  const struct {
    int32_t row;
    const wchar_t* a1;
    const wchar_t* r1c1;
    double value;
  } cases[] = {
      {1, L"=A1*2+$B$3", L"=R[-1]C[-2]*2+R3C2", 1 * 2 + 100},
      {5, L"=A5*2+$B$3", L"=R[-1]C[-2]*2+R3C2", 5 * 2 + 100},
      {9, L"=A9*2+$B$3", L"=R[-1]C[-2]*2+R3C2", 9 * 2 + 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s->GetFormula(c.row, 2), c.a1);
    EXPECT_EQ(s->GetFormula(c.row, 2, RefStyle::R1C1), c.r1c1);
    EXPECT_EQ(Num(c.row, 2), c.value);
  }
  // A change reaches the cells that read it: A5 = 50 moves C6 alone; $B$3 moves all.
  const uint64_t before = app.EvaluationCount();
  s->SetValue(4, 0, Value::Num(50));
  EXPECT_EQ(app.EvaluationCount() - before, 1u);
  EXPECT_EQ(Num(5, 2), 50 * 2 + 100);
  s->SetValue(2, 1, Value::Num(0));
  EXPECT_EQ(Num(1, 2), 2);
  EXPECT_EQ(Num(9, 2), 18);
  // A cell given its own formula leaves the others sharing theirs.
  ASSERT_TRUE(s->SetFormula(5, 2, L"=7").ok);
  EXPECT_EQ(Num(5, 2), 7);
  EXPECT_EQ(s->GetFormula(6, 2), L"=A6*2+$B$3");
  EXPECT_EQ(Num(6, 2), 12);
}

TEST_F(SharedFormulas, AFormulaOfAnotherWorkbookIsNeverShared) {
  ASSERT_TRUE(s->SetFormula(1, 0, L"=A1*2").ok);
  Workbook& second = app.AddWorkbook();
  EXPECT_FALSE(second.sheet(0).PlaceFormula(0, 0, s->SharedFormula(1, 0)).ok);
  EXPECT_FALSE(second.sheet(0).HasFormula(0, 0));
}

TEST_F(SharedFormulas, ReferencesMovedPastAnEdgeWrapAsTheEvaluatorWrapsThem) {
  s->SetValue(kMaxRows - 1, 0, Value::Num(3));  // A1048576
  ASSERT_TRUE(s->FillFormula(Area{0, 1, 1, 1}, L"=A1048576+1").ok);  // B1 reads the last row; B2 wraps to A1
  EXPECT_EQ(s->GetFormula(0, 1), L"=A1048576+1");
  EXPECT_EQ(s->GetFormula(1, 1), L"=A1+1");
  EXPECT_EQ(Num(0, 1), 4);
  EXPECT_EQ(Num(1, 1), 1);
}

TEST_F(SharedFormulas, DeletingASheetTheSharersReadGivesEachOfThemRef) {
  Sheet& data = wb->AddSheet(L"Data");
  for (int r = 0; r < 4; ++r) data.SetValue(r, 0, Value::Num(r + 1));
  ASSERT_TRUE(s->FillFormula(Area{0, 0, 3, 0}, L"=Data!A1*10").ok);
  EXPECT_EQ(Num(3, 0), 40);
  ASSERT_TRUE(wb->DeleteSheet(data));
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(s->GetFormula(r, 0), L"=#REF!*10");
    EXPECT_EQ(s->GetValue(r, 0), Value::Err(ErrorCode::Ref));
  }
}

// Many formulas on one precedent ($B$3), a range ($B$3:$B$4) and a name, cleared in pieces from the
// middle and the ends: each one left still follows a change, and nothing cleared does.
TEST_F(SharedFormulas, ClearingSomeReadersOfOnePrecedentLeavesTheOthersLinked) {
  constexpr int32_t n = 3000;
  s->SetValue(2, 1, Value::Num(1));  // B3
  s->SetValue(3, 1, Value::Num(1));  // B4
  ASSERT_TRUE(wb->DefineName(L"Rate", L"=Sheet1!$B$4").ok);
  ASSERT_TRUE(s->FillFormula(Area{0, 9, n - 1, 9}, L"=$B$3+$B$3").ok);           // J: 2
  ASSERT_TRUE(s->FillFormula(Area{0, 10, n - 1, 10}, L"=SUM($B$3:$B$4)+Rate").ok);  // K: 3
  const Area cleared[] = {{1000, 9, 1999, 10}, {0, 9, 9, 10}, {n - 5, 9, n - 1, 10}, {500, 9, 500, 9}};
  for (const Area& a : cleared) s->ClearContents(a);
  auto gone = [&](int32_t r, int32_t c) {
    for (const Area& a : cleared)
      if (a.Contains(r, c)) return true;
    return false;
  };
  int64_t left = 0;
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 9; c <= 10; ++c) left += !gone(r, c);
  const uint64_t before = app.EvaluationCount();
  s->SetValue(2, 1, Value::Num(5));  // B3 = 5
  s->SetValue(3, 1, Value::Num(2));  // B4 = 2
  EXPECT_EQ(int64_t(app.EvaluationCount() - before), left + (left - (n - 1000 - 10 - 5 - 1)));
  for (int32_t r = 0; r < n; ++r) {
    if (gone(r, 9)) {
      EXPECT_TRUE(s->GetValue(r, 9).IsBlank()) << r;
    } else {
      EXPECT_EQ(Num(r, 9), 10) << r;
    }
    if (!gone(r, 10)) EXPECT_EQ(Num(r, 10), 9) << r;
  }
  // Cleared whole, then filled again: the links start afresh.
  s->ClearContents(Area{0, 9, n - 1, 10});
  ASSERT_TRUE(s->FillFormula(Area{0, 9, 9, 9}, L"=$B$3*3").ok);
  s->SetValue(2, 1, Value::Num(4));
  EXPECT_EQ(Num(9, 9), 12);
}

TEST_F(SharedFormulas, EditsUnderOneHoldRecalculateOnceAtTheEnd) {
  ASSERT_TRUE(s->SetFormula(0, 1, L"=SUM(A:A)").ok);  // B1
  const uint64_t before = app.EvaluationCount();
  {
    Application::OneRecalc once(app);
    for (int r = 0; r < 1000; ++r) s->SetValue(r, 0, Value::Num(r + 1));
    EXPECT_EQ(app.EvaluationCount(), before);
    once.Done();
  }
  EXPECT_EQ(app.EvaluationCount() - before, 1u);
  EXPECT_EQ(Num(0, 1), 1000 * 1001 / 2);
  // A hold that ends without Done (a failed edit) leaves the recalculation to the next edit.
  {
    Application::OneRecalc once(app);
    s->SetValue(0, 0, Value::Num(0));
  }
  EXPECT_EQ(Num(0, 1), 1000 * 1001 / 2);
  s->SetValue(1, 0, Value::Num(0));
  EXPECT_EQ(Num(0, 1), 1000 * 1001 / 2 - 1 - 2);
}

}  // namespace
