// Recalculation: exactly the dependents of a change are recomputed, once each and in dependency
// order; manual mode; circular references; precedents and dependents; names as dependencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "sheet/iteration.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

class Recalc : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.AddWorkbook();
    s = &wb->sheet(0);
    app.SetCalculationTrace([this](const CellRef& c) { order.push_back(c.pos); });
  }
  void Set(int32_t r, int32_t c, const std::wstring& text) {
    EditResult e = s->SetFormula(r, c, text);
    ASSERT_TRUE(e.ok) << text << L": " << e.reason;
  }
  double Num(int32_t r, int32_t c) {
    Value v = s->GetValue(r, c);
    EXPECT_TRUE(v.IsNumber()) << ValueToText(v);
    return v.number();
  }
  size_t IndexOf(CellPos p) const {
    return size_t(std::find(order.begin(), order.end(), p) - order.begin());
  }

  Application app;
  Workbook* wb = nullptr;
  Sheet* s = nullptr;
  std::vector<CellPos> order;
};

TEST_F(Recalc, AChangeRecomputesExactlyItsDependentsOnceInOrder) {
  // A1 -> B1 = A1*2 -> C1 = B1+A1 -> D1 = SUM(A1:C1); E1 = F1+1 does not depend on A1.
  Set(0, 0, L"1");
  Set(0, 1, L"=A1*2");
  Set(0, 2, L"=B1+A1");
  Set(0, 3, L"=SUM(A1:C1)");
  Set(0, 5, L"5");
  Set(0, 4, L"=F1+1");
  order.clear();
  uint64_t before = app.EvaluationCount();
  Set(0, 0, L"10");
  EXPECT_EQ(app.EvaluationCount() - before, 3u);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_LT(IndexOf({0, 1}), IndexOf({0, 2}));
  EXPECT_LT(IndexOf({0, 2}), IndexOf({0, 3}));
  EXPECT_EQ(Num(0, 3), 10 + 20 + 30);
  EXPECT_EQ(Num(0, 4), 6);
  // A cell nobody reads: nothing recomputes.
  before = app.EvaluationCount();
  Set(50, 50, L"7");
  EXPECT_EQ(app.EvaluationCount(), before);
}

TEST_F(Recalc, DiamondIsComputedOnce) {
  Set(0, 0, L"1");
  Set(1, 0, L"=A1+1");
  Set(2, 0, L"=A1+2");
  Set(3, 0, L"=A2*A3");
  order.clear();
  Set(0, 0, L"2");
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(std::count(order.begin(), order.end(), CellPos{3, 0}), 1);
  EXPECT_EQ(order.back(), (CellPos{3, 0}));
  EXPECT_EQ(Num(3, 0), 12);
}

TEST_F(Recalc, LongChainInReverseEntryOrder) {
  // Entered from the end so that entry order is the reverse of dependency order (in manual
  // mode, else every entry would recompute the tail after it).
  const int n = 2000;
  app.SetCalculation(CalculationMode::Manual);
  for (int i = n - 1; i >= 1; --i) Set(i, 0, L"=A" + std::to_wstring(i) + L"+1");
  Set(0, 0, L"0");
  app.SetCalculation(CalculationMode::Automatic);
  EXPECT_EQ(Num(n - 1, 0), n - 1);
  order.clear();
  Set(0, 0, L"100");
  EXPECT_EQ(order.size(), size_t(n - 1));
  EXPECT_EQ(Num(n - 1, 0), 100 + n - 1);
}

TEST_F(Recalc, ManualModeMarksDirtyAndCalculateCatchesUp) {
  Set(0, 0, L"1");
  Set(0, 1, L"=A1+1");
  Set(0, 2, L"=B1*10");
  app.SetCalculation(CalculationMode::Manual);
  order.clear();
  Set(0, 0, L"5");
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(Num(0, 2), 20);  // stale until Calculate
  app.Calculate();
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(Num(0, 2), 60);
  // A formula entered in manual mode shows its own value at once; its dependents wait.
  Set(0, 3, L"=C1+1");
  EXPECT_EQ(Num(0, 3), 61);
  app.SetCalculation(CalculationMode::Automatic);
  Set(0, 0, L"0");
  EXPECT_EQ(Num(0, 3), 11);
}

TEST_F(Recalc, CircularReferencesAreReportedNotLooped) {
  Set(0, 0, L"=B1+1");
  Set(0, 1, L"=C1+1");
  const double a = Num(0, 0), b = Num(0, 1);
  Set(0, 2, L"=A1+1");
  auto circ = app.CircularReferences();
  ASSERT_FALSE(circ.empty());
  std::vector<CellPos> cells;
  for (const auto& c : circ) cells.push_back(c.pos);
  for (CellPos p : {CellPos{0, 0}, CellPos{0, 1}, CellPos{0, 2}})
    EXPECT_NE(std::find(cells.begin(), cells.end(), p), cells.end());
  // The members keep their last value (0 for the formula that closed the cycle).
  EXPECT_EQ(Num(0, 0), a);
  EXPECT_EQ(Num(0, 1), b);
  EXPECT_EQ(Num(0, 2), 0);
  app.Calculate();  // still reported, still not looping
  EXPECT_FALSE(app.CircularReferences().empty());
  EXPECT_EQ(Num(0, 0), a);
  // Breaking the cycle computes again.
  Set(0, 2, L"5");
  app.Calculate();
  EXPECT_TRUE(app.CircularReferences().empty());
  EXPECT_EQ(Num(0, 0), 7);
  // A formula reading a range that holds itself.
  Set(5, 0, L"=SUM(A1:A10)");
  EXPECT_FALSE(app.CircularReferences().empty());
  Set(5, 0, L"1");
  EXPECT_TRUE(app.CircularReferences().empty());
}

// With iterative calculation on, a circular chain is computed pass after pass, its cells in sheet
// order (row by row) each reading the values of that moment, until no value moves by more than the
// allowed change or the passes run out. The formulas are entered in the order given, in automatic
// mode: the last one closes the chain. Expected values are worked by hand.
TEST_F(Recalc, IterationComputesACircularChainUntilItSettles) {
  struct Entry {
    int32_t row, col;
    const wchar_t* formula;
  };
  struct Expect {
    int32_t row, col;
    double value;
  };
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    int32_t maxIterations;
    double maxChange;
    std::vector<Expect> expected;
    double tolerance;
  };
  const double exact = 0;
  const std::vector<Case> cases = {
      // x(n) = 2 - 2^(1-n) moves by 2^(1-n): the eleventh pass moves by 2^-10 < 0.001.
      {"x = 0.5x + 1 with the default limits", {{0, 0, L"=0.5*A1+1"}}, 100, 0.001, {{0, 0, 2 - 0x1p-10}}, exact},
      {"x = 0.5x + 1 to a tight change", {{0, 0, L"=0.5*A1+1"}}, 100, 1e-12, {{0, 0, 2 - 0x1p-40}}, exact},
      {"one pass", {{0, 0, L"=0.5*A1+1"}}, 1, 0.001, {{0, 0, 1}}, exact},
      {"a chain that never settles stops after the passes allowed", {{0, 0, L"=A1+1"}}, 10, 0.001, {{0, 0, 10}},
       exact},
      // B1 (row 1) is computed before A2 (row 2): B1 = 0 + 1, then A2 = 1 * 2; column order would
      // give A2 = 2 first and B1 = 3.
      {"two cells, one pass, in row order", {{0, 1, L"=A2+1"}, {1, 0, L"=B1*2"}}, 1, 0.001, {{0, 1, 1}, {1, 0, 2}},
       exact},
      // A = B/4, B = A/4 + C/4 + 1, C = A/2: B = 32/29, A = 8/29, C = 4/29.
      {"three cells with a chord",
       {{0, 0, L"=B1/4"}, {0, 2, L"=A1/2"}, {0, 1, L"=A1/4+C1/4+1"}},
       1000,
       1e-15,
       {{0, 0, 8.0 / 29}, {0, 1, 32.0 / 29}, {0, 2, 4.0 / 29}},
       1e-14},
      // A2 = (1 + A2)/2 through the range it reads: x(n) = 1 - 2^-n.
      {"through a range", {{0, 0, L"1"}, {1, 0, L"=SUM(A1:A3)/2"}}, 100, 1e-12, {{1, 0, 1 - 0x1p-40}}, exact},
      // The cells reading the chain, before or after it in the sheet, see its final values.
      {"cells after the chain", {{0, 0, L"=B2*10"}, {5, 5, L"=B2+A1"}, {1, 1, L"=0.5*B2+1"}}, 100, 0.001,
       {{1, 1, 2 - 0x1p-10}, {0, 0, 10 * (2 - 0x1p-10)}, {5, 5, 11 * (2 - 0x1p-10)}}, exact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Application book;
    Sheet& sheet = book.AddWorkbook().sheet(0);
    IterationSettings& iteration = Iteration(book);
    iteration.on = true;
    iteration.maxIterations = c.maxIterations;
    iteration.maxChange = c.maxChange;
    for (const Entry& e : c.entries) ASSERT_TRUE(sheet.SetFormula(e.row, e.col, e.formula).ok) << e.formula;
    for (const Expect& x : c.expected) {
      const Value v = sheet.GetValue(x.row, x.col);
      ASSERT_TRUE(v.IsNumber()) << ValueToText(v);
      EXPECT_NEAR(v.number(), x.value, c.tolerance) << "row " << x.row << " column " << x.col;
    }
    EXPECT_TRUE(book.CircularReferences().empty());
  }
}

// The chain starts each recalculation from the values it holds: a change before it moves it to the
// new fixed point, and a chain that never settles moves on by its passes at every recalculation,
// taking its readers along, as the spreadsheet's counters do.
TEST_F(Recalc, IterationStartsEachRecalculationFromTheChainsValues) {
  IterationSettings& iteration = Iteration(app);
  iteration.on = true;
  iteration.maxChange = 1e-13;
  Set(0, 3, L"3");
  Set(0, 0, L"=0.5*A1+D1");
  EXPECT_NEAR(Num(0, 0), 6, 1e-12);
  Set(0, 3, L"4");
  EXPECT_NEAR(Num(0, 0), 8, 1e-12);

  iteration.maxIterations = 1;
  Set(2, 0, L"=A3+1");
  EXPECT_EQ(Num(2, 0), 1);
  Set(2, 1, L"=A3*2");  // an edit: the chain moves on once more
  EXPECT_EQ(Num(2, 0), 2);
  EXPECT_EQ(Num(2, 1), 4);
  app.Calculate();
  EXPECT_EQ(Num(2, 0), 3);
  EXPECT_EQ(Num(2, 1), 6);
  Set(9, 9, L"1");
  EXPECT_EQ(Num(2, 0), 4);
  EXPECT_EQ(Num(2, 1), 8);

  // Turned off, the chain is reported and keeps its values.
  iteration.on = false;
  app.Calculate();
  EXPECT_FALSE(app.CircularReferences().empty());
  EXPECT_EQ(Num(2, 0), 4);
  EXPECT_EQ(Num(2, 1), 8);
}

TEST_F(Recalc, VolatileFunctionsRecomputeEveryTime) {
  Set(0, 0, L"=RAND()");
  Set(0, 1, L"=A1*0+1");
  Set(0, 2, L"=7");
  order.clear();
  app.Calculate();
  EXPECT_EQ(order.size(), 2u);  // RAND and its dependent, not C1
  order.clear();
  app.CalculateFull();
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(Recalc, RangesAndWholeColumnsAreDependencies) {
  Set(0, 3, L"=SUM(A:A)");
  Set(0, 4, L"=SUMPRODUCT(A1:A3,B1:B3)");
  Set(2, 0, L"2");
  Set(2, 1, L"3");
  EXPECT_EQ(Num(0, 3), 2);
  EXPECT_EQ(Num(0, 4), 6);
  Set(500000, 0, L"40");
  EXPECT_EQ(Num(0, 3), 42);
  s->ClearContents({0, 0, kMaxRows - 1, 0});
  EXPECT_EQ(Num(0, 3), 0);
  EXPECT_EQ(Num(0, 4), 0);
}

TEST_F(Recalc, RangesLinkEveryCellAcrossStorageBlocks) {
  // Ranges over 40x40 cells cross the store's 32-cell blocks both ways; two of them overlap.
  Set(0, 50, L"=SUM(A1:AN40)");
  Set(1, 50, L"=SUM(AF31:AH33)");
  Set(2, 50, L"=SUM(AF31:AH33)*2");  // a second reader of the same range
  EXPECT_EQ(Num(0, 50), 0);
  // A block that holds no cell yet: its cells still lead to the ranges read over them.
  EXPECT_EQ(app.Dependents(*s, Area::Cell(35, 35), false).size(), 1u);
  EXPECT_EQ(app.Dependents(*s, Area{32, 32, 39, 39}, false).size(), 3u);
  Set(39, 39, L"5");  // the far corner, a blank cell until now
  Set(32, 32, L"7");  // inside both ranges, in a block of its own
  EXPECT_EQ(Num(0, 50), 12);
  EXPECT_EQ(Num(1, 50), 7);
  EXPECT_EQ(Num(2, 50), 14);
  auto deps = app.Dependents(*s, Area::Cell(32, 32), false);
  EXPECT_EQ(deps.size(), 3u);
  EXPECT_EQ(app.Dependents(*s, Area::Cell(39, 39), false).size(), 1u);
  EXPECT_TRUE(app.Dependents(*s, Area::Cell(40, 40), false).empty());

  // One reader of the shared range goes: the other still follows it.
  s->ClearContents(Area::Cell(1, 50));
  Set(31, 31, L"1");
  EXPECT_EQ(Num(2, 50), 16);
  EXPECT_EQ(Num(0, 50), 13);
  // The big range goes: its cells no longer recompute it, the small one still does.
  s->ClearContents(Area::Cell(0, 50));
  order.clear();
  Set(0, 0, L"9");
  Set(39, 39, L"6");
  EXPECT_TRUE(order.empty());
  Set(32, 33, L"2");
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], (CellPos{2, 50}));
  EXPECT_EQ(Num(2, 50), 20);
  // Clearing a range of values reaches the reader too.
  s->ClearContents({31, 31, 32, 33});
  EXPECT_EQ(Num(2, 50), 0);
}

TEST_F(Recalc, NamesAreDependencies) {
  Set(0, 0, L"3");
  Set(1, 0, L"4");
  ASSERT_TRUE(wb->DefineName(L"X", L"=Sheet1!$A$1"));
  Set(0, 1, L"=X*2");
  Set(0, 2, L"=Y+1");  // not defined yet
  EXPECT_TRUE(s->GetValue(0, 2).IsError());
  Set(0, 0, L"5");
  EXPECT_EQ(Num(0, 1), 10);
  ASSERT_TRUE(wb->DefineName(L"X", L"=Sheet1!$A$2"));  // redefined: its users recompute
  EXPECT_EQ(Num(0, 1), 8);
  Set(1, 0, L"6");  // ... and now follow A2
  EXPECT_EQ(Num(0, 1), 12);
  ASSERT_TRUE(wb->DefineName(L"Y", L"=X+1"));
  EXPECT_EQ(Num(0, 2), 8);
  ASSERT_TRUE(wb->DeleteName(L"Y"));
  EXPECT_EQ(s->GetValue(0, 2), Value::Err(ErrorCode::Name));
  // Deleted by its own text (as Name.Delete does, which holds nothing else): its users recompute.
  ASSERT_TRUE(wb->DefineName(L"LongerThanTheSmallStringBuffer", L"=Sheet1!$A$1", s));
  Set(0, 3, L"=LongerThanTheSmallStringBuffer*3");
  EXPECT_EQ(Num(0, 3), 15);
  ASSERT_TRUE(wb->DeleteName(wb->FindName(L"LongerThanTheSmallStringBuffer", s)->name(), s));
  EXPECT_EQ(s->GetValue(0, 3), Value::Err(ErrorCode::Name));
}

// Names that use names are followed as deep as the evaluator computes them (32 names from the
// formula), so a change below a long chain recomputes its users; one name more is #REF!, whatever
// the cells hold, also where the name is taken on its own (INDIRECT).
TEST_F(Recalc, ChainsOfNamesAreFollowedAsDeepAsTheyAreComputed) {
  // Chain `prefix`0 .. `prefix`(n-1), each naming the next, the last naming A1:C1.
  auto chain = [&](const std::wstring& prefix, int n) {
    for (int k = 0; k + 1 < n; ++k)
      ASSERT_TRUE(wb->DefineName(prefix + std::to_wstring(k), L"=" + prefix + std::to_wstring(k + 1)));
    ASSERT_TRUE(wb->DefineName(prefix + std::to_wstring(n - 1), L"=Sheet1!$A$1:$C$1"));
  };
  Set(0, 0, L"1");
  Set(0, 1, L"2");
  Set(0, 2, L"3");
  chain(L"Twenty", 20);
  chain(L"Deepest", 32);
  chain(L"TooDeep", 33);
  Set(1, 0, L"=SUM(Twenty0)");
  Set(1, 1, L"=SUM(Deepest0)");
  Set(1, 2, L"=SUM(TooDeep0)");
  Set(1, 3, L"=SUM(INDIRECT(\"Deepest0\"))");
  Set(1, 4, L"=SUM(INDIRECT(\"TooDeep0\"))");
  Set(1, 5, L"=SUM(TooDeep1)");  // the same cells through one name fewer
  EXPECT_EQ(Num(1, 0), 6);
  EXPECT_EQ(Num(1, 1), 6);
  EXPECT_EQ(s->GetValue(1, 2), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Num(1, 3), 6);
  EXPECT_EQ(s->GetValue(1, 4), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Num(1, 5), 6);
  Set(0, 0, L"100");
  EXPECT_EQ(Num(1, 0), 105);
  EXPECT_EQ(Num(1, 1), 105);
  EXPECT_EQ(s->GetValue(1, 2), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Num(1, 3), 105);
  EXPECT_EQ(Num(1, 5), 105);

  // A name met first at the last depth followed and then directly: read through both. Long is
  // 31 names down to Near, whose own name Far (A5) is one too deep from there, so IFERROR gives
  // 0 for it; Near used directly reads A5.
  Set(4, 0, L"7");
  ASSERT_TRUE(wb->DefineName(L"Far", L"=Sheet1!$A$5"));
  ASSERT_TRUE(wb->DefineName(L"Near", L"=Far"));
  ASSERT_TRUE(wb->DefineName(L"Long", L"=Long1"));
  for (int k = 1; k < 30; ++k)
    ASSERT_TRUE(wb->DefineName(L"Long" + std::to_wstring(k), L"=Long" + std::to_wstring(k + 1)));
  ASSERT_TRUE(wb->DefineName(L"Long30", L"=Near"));
  Set(2, 0, L"=IFERROR(Long,0)+Near");
  EXPECT_EQ(Num(2, 0), 7);
  Set(4, 0, L"8");
  EXPECT_EQ(Num(2, 0), 8);
}

TEST_F(Recalc, PrecedentsOfTheObjectiveAreTheVariables) {
  // A model: variables B2:D2, coefficients B3:D4, rows E3:E4 = SUMPRODUCT, objective F1.
  for (int j = 0; j < 3; ++j) {
    Set(1, 1 + j, L"1");
    Set(2, 1 + j, std::to_wstring(j + 1));
    Set(3, 1 + j, std::to_wstring(2 * j + 1));
  }
  Set(2, 4, L"=SUMPRODUCT(B3:D3,$B$2:$D$2)");
  Set(3, 4, L"=SUMPRODUCT(B4:D4,$B$2:$D$2)");
  Set(0, 5, L"=E3+2*E4");
  EXPECT_EQ(Num(0, 5), 6 + 2 * 9);
  auto all = app.Precedents(*s, Area::Cell(0, 5), true);
  std::vector<CellPos> vars;
  for (const auto& c : all)
    if (!s->HasFormula(c.pos.row, c.pos.col) && c.pos.row == 1) vars.push_back(c.pos);
  EXPECT_EQ(vars.size(), 3u);
  auto direct = app.Precedents(*s, Area::Cell(0, 5), false);
  EXPECT_EQ(direct.size(), 2u);  // E3 and E4
  auto deps = app.Dependents(*s, Area::Cell(1, 2), false);
  EXPECT_EQ(deps.size(), 2u);  // E3 and E4
  auto alldeps = app.Dependents(*s, Area::Cell(1, 2), true);
  EXPECT_EQ(alldeps.size(), 3u);  // and F1
  // Writing all variables at once recomputes each row and the objective once.
  order.clear();
  ValueArray x(1, 3);
  x.items = {Value::Num(1), Value::Num(2), Value::Num(3)};
  ASSERT_TRUE(s->SetValues({1, 1, 1, 3}, x));
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(Num(0, 5), (1 + 4 + 9) + 2 * (1 + 6 + 15));
}

// Precedents of every level are followed through formulas wherever they lie among the store's
// 32-cell blocks: at the last cell of one block, at the first of the next, and in blocks reached
// only through other formulas; blocks of numbers alone hold no formula to follow.
TEST_F(Recalc, PrecedentsOfAllLevelsAreFollowedAcrossStorageBlocks) {
  for (int32_t r = 28; r < 36; ++r)
    for (int32_t c = 28; c < 36; ++c)
      if (!(r == 31 && c == 31) && !(r == 32 && c == 32)) Set(r, c, L"1");
  Set(31, 31, L"=AG33*2+D200");  // AF32, the last cell of the first block
  Set(32, 32, L"=B70+1");        // AG33, the first cell of the block below and right
  Set(69, 1, L"=C100*3");        // B70
  Set(99, 2, L"5");              // C100
  Set(199, 3, L"7");             // D200
  Set(0, 0, L"=SUM(AE31:AH34)");
  EXPECT_EQ(Num(0, 0), 14 + (5 * 3 + 1) * 3 + 7);
  auto has = [](const std::vector<CellRef>& cells, int32_t r, int32_t c) {
    return std::any_of(cells.begin(), cells.end(), [&](const CellRef& x) { return x.pos == CellPos{r, c}; });
  };
  const auto all = app.Precedents(*s, Area::Cell(0, 0), true);
  for (auto [r, c] : {std::pair{31, 31}, {32, 32}, {69, 1}, {99, 2}, {199, 3}})
    EXPECT_TRUE(has(all, r, c)) << "row " << r << " column " << c;
  const auto direct = app.Precedents(*s, Area::Cell(0, 0), false);
  for (auto [r, c] : {std::pair{69, 1}, {99, 2}, {199, 3}}) EXPECT_FALSE(has(direct, r, c)) << "row " << r;
}

TEST_F(Recalc, ChangeAndCalculateNotifications) {
  struct Counter : SheetObserver {
    int changes = 0, calcs = 0;
    Area last;
    void OnSheetChange(Sheet&, const Area& a) override { ++changes; last = a; }
    void OnSheetCalculate(Sheet&) override { ++calcs; }
  } counter;
  app.AddObserver(&counter);
  Set(0, 0, L"1");
  Set(0, 1, L"=A1");
  EXPECT_EQ(counter.changes, 2);
  EXPECT_EQ(counter.last, Area::Cell(0, 1));
  EXPECT_GE(counter.calcs, 1);
  app.enableEvents = false;
  Set(0, 0, L"2");
  EXPECT_EQ(counter.changes, 2);
  app.enableEvents = true;
  app.RemoveObserver(&counter);
}

TEST_F(Recalc, CrossSheetAndCrossBookDependencies) {
  Sheet& other = wb->AddSheet(L"Inputs");
  other.SetValue(0, 0, Value::Num(2));
  Set(0, 0, L"=Inputs!A1*3");
  Workbook& b2 = app.AddWorkbook(L"Second.xlsx");
  b2.sheet(0).SetValue(0, 0, Value::Num(7));
  Set(1, 0, L"=[Second.xlsx]Sheet1!A1+1");
  EXPECT_EQ(Num(1, 0), 8);
  other.SetValue(0, 0, Value::Num(4));
  EXPECT_EQ(Num(0, 0), 12);
  b2.sheet(0).SetValue(0, 0, Value::Num(9));
  EXPECT_EQ(Num(1, 0), 10);
  ASSERT_TRUE(app.CloseWorkbook(b2));
  EXPECT_EQ(s->GetValue(1, 0), Value::Err(ErrorCode::Ref));
}

TEST_F(Recalc, FindAndScenarios) {
  Set(0, 0, L"=SUM(B1:B2)");
  Set(3, 2, L"=sum(B1)");
  Set(1, 1, L"total*");
  Set(5, 0, L"Total cost");
  FindOptions f;
  auto hit = s->Find(L"SUM(", {0, 0}, f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (CellPos{3, 2}));
  hit = s->Find(L"SUM(", *hit, f);  // wraps around
  EXPECT_EQ(*hit, (CellPos{0, 0}));
  f.order = FindOptions::Order::ByColumns;
  EXPECT_EQ(*s->Find(L"SUM(", {0, 0}, f), (CellPos{3, 2}));
  f = {};
  f.wholeMatch = true;
  EXPECT_EQ(*s->Find(L"total~*", {0, 0}, f), (CellPos{1, 1}));
  EXPECT_EQ(*s->Find(L"t?tal*", {1, 1}, f), (CellPos{5, 0}));
  f.matchCase = true;
  EXPECT_EQ(*s->Find(L"T*", {0, 0}, f), (CellPos{5, 0}));
  EXPECT_FALSE(s->Find(L"nothing", {0, 0}, f));
  f = {};
  f.lookIn = FindOptions::LookIn::Values;
  Set(7, 7, L"=6*7");
  EXPECT_EQ(*s->Find(L"42", {0, 0}, f), (CellPos{7, 7}));

  Set(0, 1, L"1");
  Scenario sc;
  sc.name = L"High";
  sc.changingCells = {{0, 1, 1, 1}};
  sc.values = {Value::Num(10), Value::Num(20)};
  ASSERT_TRUE(s->AddScenario(sc));
  ASSERT_TRUE(s->ShowScenario(L"high"));
  EXPECT_EQ(Num(0, 0), 30);
  EXPECT_FALSE(s->ShowScenario(L"none"));
  EXPECT_TRUE(s->DeleteScenario(L"High"));
}

}  // namespace

// Formulas sharing an aggregate over a large area: each computes what it would alone, whatever
// order the pass takes, when the area holds formulas that the same change recomputes.
TEST_F(Recalc, FormulasSharingALargeAreaSeeItAfterEveryChangeInIt) {
  // B1:B2000 = A1*ROW() (formulas inside the shared area, dirty with A1); C1:C50 read SUM($B:$B),
  // D1:D50 COUNT($B:$B) and MAX($B$1:$B$2000), E1 the sum once more through AVERAGE.
  Set(0, 0, L"1");
  for (int32_t r = 0; r < 2000; ++r) Set(r, 1, L"=$A$1*ROW()");
  for (int32_t r = 0; r < 50; ++r) {
    Set(r, 2, L"=SUM($B:$B)+ROW()");
    Set(r, 3, L"=COUNT($B:$B)*1000000+MAX($B$1:$B$2000)");
  }
  Set(0, 4, L"=AVERAGE($B$1:$B$2000)*2000");
  const double sum = 2000.0 * 2001 / 2;
  for (double a : {1.0, 3.0, -2.5}) {
    Set(0, 0, std::to_wstring(a));
    for (int32_t r = 0; r < 50; ++r) {
      EXPECT_DOUBLE_EQ(Num(r, 2), a * sum + r + 1) << r;
      EXPECT_DOUBLE_EQ(Num(r, 3), 2000 * 1000000.0 + std::max(a, a * 2000)) << r;
    }
    EXPECT_NEAR(Num(0, 4), a * sum, 1e-6 * sum);
  }
  // One value inside the area changed by hand, then cleared.
  Set(1999, 1, L"0");
  EXPECT_DOUBLE_EQ(Num(49, 2), -2.5 * (sum - 2000) + 50);
  s->ClearContents(Area{1999, 1, 1999, 1});
  EXPECT_DOUBLE_EQ(Num(49, 2), -2.5 * (sum - 2000) + 50);
  EXPECT_DOUBLE_EQ(Num(0, 3), 1999 * 1000000.0 + 2.5 * -1);
}

// A circular chain computed by iteration writes into the area its own aggregate reads: every pass
// reads the values the last one wrote. A1 = SUM(B1:B2000)/2 + 1 with B1 = A1 settles at 2.
TEST_F(Recalc, AnIteratedChainReadsItsOwnLargeAreaAfreshEachPass) {
  IterationSettings& iteration = Iteration(app);
  iteration.on = true;
  iteration.maxIterations = 1000;
  iteration.maxChange = 1e-12;
  Set(0, 1, L"=A1");
  Set(0, 0, L"=SUM(B1:B2000)/2+1");
  EXPECT_NEAR(Num(0, 0), 2, 1e-9);
  EXPECT_NEAR(Num(0, 1), 2, 1e-9);
}
