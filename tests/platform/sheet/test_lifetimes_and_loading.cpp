// What loaders and the library's other parts need of the core: cached values put in without
// recalculating, formulas kept unparsed, workbooks created without sheets, whether a cell is still
// to be recomputed, the status bar's notification, and extensions that live and die with their
// workbook or application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/workbook.h"
#include "sheet/xlsx.h"

using namespace sheet;

namespace {

class Loading : public ::testing::Test {
 protected:
  void SetUp() override { s = &app.AddWorkbook(L"Book1").sheet(0); }
  Application app;
  Sheet* s = nullptr;
};

TEST_F(Loading, CachedValueShowsWithoutRecalculatingUntilAPrecedentChanges) {
  ASSERT_TRUE(s->SetValue(0, 0, Value::Num(2)));
  ASSERT_TRUE(s->SetFormula(0, 1, L"=A1*10"));
  const uint64_t before = app.EvaluationCount();
  ASSERT_TRUE(s->SetCachedValue(0, 1, Value::Num(99)));
  EXPECT_EQ(s->GetValue(0, 1), Value::Num(99));
  EXPECT_EQ(app.EvaluationCount(), before);
  EXPECT_TRUE(s->SetValue(0, 0, Value::Num(3)));
  EXPECT_EQ(s->GetValue(0, 1), Value::Num(30));
}

TEST_F(Loading, CachedValueRefusedWhereItHasNoMeaning) {
  ASSERT_TRUE(s->SetFormula(0, 1, L"=1"));
  EXPECT_FALSE(s->SetCachedValue(0, 0, Value::Num(1)));        // no formula
  EXPECT_FALSE(s->SetCachedValue(-1, 0, Value::Num(1)));       // outside the grid
  auto arr = std::make_shared<ValueArray>(1, 2);
  EXPECT_FALSE(s->SetCachedValue(0, 1, Value::Arr(arr)));      // not a single value
  ASSERT_TRUE(s->SetArrayFormula({2, 0, 2, 1}, L"={1,2}"));
  EXPECT_TRUE(s->SetCachedValue(2, 1, Value::Num(5)));         // a cell of an array formula
  EXPECT_EQ(s->GetValue(2, 1), Value::Num(5));
}

TEST_F(Loading, UnparsedFormulaKeepsTextAndValueUntilRecalculated) {
  ASSERT_TRUE(s->SetFormula(0, 2, L"=B1+1"));  // a dependent of the unparsed cell
  ASSERT_TRUE(s->SetUnparsedFormula(0, 1, L"=FUTUREFN(A1;;", Value::Num(41)));
  EXPECT_TRUE(s->IsUnparsedFormula(0, 1));
  EXPECT_TRUE(s->HasFormula(0, 1));
  EXPECT_EQ(s->GetFormula(0, 1), L"=FUTUREFN(A1;;");
  EXPECT_EQ(s->GetFormulaLocal(0, 1), L"=FUTUREFN(A1;;");
  EXPECT_EQ(s->GetValue(0, 1), Value::Num(41));
  EXPECT_EQ(s->GetValue(0, 2), Value::Num(42));  // dependents see the cached value
  app.CalculateFull();
  EXPECT_EQ(s->GetValue(0, 1), Value::Err(ErrorCode::Name));
  EXPECT_EQ(s->GetValue(0, 2), Value::Err(ErrorCode::Name));
  // Entering something else ends the state.
  ASSERT_TRUE(s->SetFormula(0, 1, L"=5"));
  EXPECT_FALSE(s->IsUnparsedFormula(0, 1));
  EXPECT_EQ(s->GetValue(0, 2), Value::Num(6));
}

TEST_F(Loading, UnparsedArrayFormulaAndRefusals) {
  ASSERT_TRUE(s->SetUnparsedArrayFormula({0, 0, 1, 0}, L"=NEWARRAY(", Value::Num(1)));
  ASSERT_TRUE(s->SetCachedValue(1, 0, Value::Num(2)));
  EXPECT_TRUE(s->IsUnparsedFormula(1, 0));
  EXPECT_EQ(s->GetFormula(1, 0), L"=NEWARRAY(");
  EXPECT_EQ(s->ArrayArea(1, 0), (Area{0, 0, 1, 0}));
  EXPECT_EQ(s->GetValue(1, 0), Value::Num(2));
  EXPECT_FALSE(s->SetUnparsedFormula(1, 0, L"=X(", Value()));     // part of the array
  EXPECT_FALSE(s->SetUnparsedFormula(3, 3, L"no equals", Value()));
  EXPECT_FALSE(s->IsUnparsedFormula(3, 3));
}

TEST(Workbooks, ALoaderAsksForNoSheets) {
  Application app;
  Workbook& book = app.AddWorkbook(L"Loaded.xlsx", 0);
  EXPECT_EQ(book.SheetCount(), 0u);
  EXPECT_EQ(book.activeSheet(), nullptr);
  EXPECT_EQ(app.activeSheet(), nullptr);
  Sheet& first = book.AddSheet(L"Data");
  EXPECT_EQ(book.activeSheet(), &first);
  EXPECT_EQ(app.AddWorkbook().SheetCount(), 1u);  // the default is still one sheet
}

TEST(Calculated, DirtyCellsUntilRecalculated) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  ASSERT_TRUE(s.SetFormula(0, 1, L"=A1+1"));
  EXPECT_TRUE(app.IsCalculated({&s, {0, 1}}));
  EXPECT_TRUE(app.IsCalculated({&s, {0, 0}}));   // a constant
  EXPECT_TRUE(app.IsCalculated({nullptr, {0, 0}}));
  app.SetCalculation(CalculationMode::Manual);
  ASSERT_TRUE(s.SetValue(0, 0, Value::Num(1)));
  EXPECT_FALSE(app.IsCalculated({&s, {0, 1}}));
  app.Calculate();
  EXPECT_TRUE(app.IsCalculated({&s, {0, 1}}));
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(2));
}

class StatusWatcher : public SheetObserver {
 public:
  void OnStatusBar(const std::wstring& text) override { seen.push_back(text); }
  std::vector<std::wstring> seen;
};

TEST(StatusBar, ObserversSeeEveryText) {
  Application app;
  StatusWatcher w;
  app.AddObserver(&w);
  app.SetStatusBar(L"Trial 1");
  app.SetStatusBar({});
  app.RemoveObserver(&w);
  app.SetStatusBar(L"unseen");
  EXPECT_EQ(w.seen, (std::vector<std::wstring>{L"Trial 1", L""}));
  EXPECT_EQ(app.statusBar, L"unseen");
}

// An extension that records when it is told and destroyed, and what its owner still had then.
struct Probe : Extension {
  Probe(std::vector<std::string>& log, const Workbook* book, std::string name) : log(log), book(book), name(name) {}
  ~Probe() override { log.push_back(name + " destroyed"); }
  void OnOwnerClosing() override {
    log.push_back(name + " closing" + (book ? " with " + std::to_string(book->SheetCount()) + " sheets" : ""));
  }
  std::vector<std::string>& log;
  const Workbook* book;
  std::string name;
};

const char kKeyA = 0, kKeyB = 0;

TEST(Extensions, LiveAndDieWithTheirWorkbook) {
  std::vector<std::string> log;
  Application app;
  Workbook& book = app.AddWorkbook(L"Book1", 2);
  book.extensions().Set(&kKeyA, std::make_unique<Probe>(log, &book, "a"));
  book.extensions().Set(&kKeyB, std::make_unique<Probe>(log, &book, "b"));
  EXPECT_EQ(book.extensions().Find<Probe>(&kKeyA)->name, "a");
  EXPECT_EQ(app.extensions().Find(&kKeyA), nullptr);  // each owner has its own
  book.extensions().Set(&kKeyA, std::make_unique<Probe>(log, &book, "a2"));  // replaces
  EXPECT_EQ(log, (std::vector<std::string>{"a destroyed"}));
  log.clear();
  ASSERT_TRUE(app.CloseWorkbook(book));
  // The last added is told first, while the workbook still has its sheets; then both go.
  EXPECT_EQ(log, (std::vector<std::string>{"a2 closing with 2 sheets", "b closing with 2 sheets", "a2 destroyed",
                                           "b destroyed"}));
}

// An extension that takes itself out while it is told, as the C API's state does.
struct SelfRemoving : Extension {
  SelfRemoving(Application& app, int& destroyed) : app(app), destroyed(destroyed) {}
  ~SelfRemoving() override { ++destroyed; }
  void OnOwnerClosing() override {
    EXPECT_EQ(app.WorkbookCount(), 1u);  // the application is whole yet
    app.extensions().Take(&kKeyA);
  }
  Application& app;
  int& destroyed;
};

TEST(Extensions, ApplicationTellsThemBeforeItsWorkbooksGo) {
  int destroyed = 0;
  {
    Application app;
    app.AddWorkbook();
    app.extensions().Set(&kKeyA, std::make_unique<SelfRemoving>(app, destroyed));
    EXPECT_EQ(app.extensions().Take(&kKeyB), nullptr);  // nothing under another key
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

struct ChangeCounter : SheetObserver {
  void OnSheetChange(Sheet&, const Area&) override { ++changes; }
  int changes = 0;
};

// Opening a file is no edit: values, formulas, array formulas and names arrive without a single
// change event, while the edits that follow raise theirs as before.
TEST(FileLoading, RaisesNoChangeEvents) {
  const std::string folder = ::testing::TempDir();
  const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"/quiet-load.xlsx";
  {
    Application writer;
    Workbook& book = writer.AddWorkbook(L"Quiet", 2);
    Sheet& s = book.sheet(0);
    for (int r = 0; r < 20; ++r) ASSERT_TRUE(s.SetValue(r, 0, Value::Num(r)));
    ASSERT_TRUE(s.SetFormula(0, 1, L"=SUM(A1:A20)"));
    ASSERT_TRUE(s.SetArrayFormula(Area{1, 1, 2, 1}, L"=A1:A2*2"));
    ASSERT_TRUE(book.DefineName(L"solver_adj", L"=Sheet1!$A$1:$A$3", &s, true));
    ASSERT_TRUE(xlsx::SaveWorkbook(book, path));
  }
  Application app;
  ChangeCounter counter;
  app.AddObserver(&counter);
  const xlsx::LoadResult loaded = xlsx::LoadWorkbook(app, path);
  ASSERT_NE(loaded.book, nullptr) << std::string(loaded.error.begin(), loaded.error.end());
  Sheet& s = loaded.book->sheet(0);
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(190));
  EXPECT_EQ(counter.changes, 0);
  ASSERT_TRUE(s.SetValue(0, 0, Value::Num(100)));
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(290));
  app.RemoveObserver(&counter);
}

}  // namespace
