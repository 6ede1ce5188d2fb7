// The value record: kind changes and what each releases, grids and their reuse, copies with model
// meaning, unary minus, and bad input that records error 33 and leaves the value as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/elementwise_grid.h"
#include "interp/values/kind_family.h"
#include "interp/values/trial_vector.h"
#include "values_fixture.h"

using namespace interp;
using interp_test::IsError;

namespace {

class TypedValues : public interp_test::ValuesFixture {};

// What each kind owns and nothing more.
void ExpectOwnsOnlyItsKind(const TypedValue& v) {
  EXPECT_EQ(v.payload() != nullptr, IsPayloadKind(v.kind())) << "kind " << v.kind();
  if (v.kind() != kKindString) {
    EXPECT_TRUE(v.text().empty()) << "kind " << v.kind();
  }
  if (v.kind() == kKindRange) {
    EXPECT_NE(v.grid(), nullptr);
  }
}

TEST_F(TypedValues, SettersLeaveTheOldKind) {
  TypedValue& v = Text(L"some text");
  v.SetReal(2.5);
  EXPECT_EQ(v.kind(), kKindReal);
  EXPECT_TRUE(v.text().empty());
  v.SetShortInteger(-7);
  EXPECT_EQ(v.kind(), kKindInteger);
  EXPECT_EQ(v.real(), -7.0);
  v.SetBool(1);
  EXPECT_EQ(v.kind(), kKindBoolean);
  EXPECT_EQ(v.real(), 1.0);
  EXPECT_TRUE(v.ChangeKind(kKindTrialVector));
  EXPECT_NE(v.payload(), nullptr);
  EXPECT_EQ(v.real(), 1.0);  // a kind change keeps the real
  v.SetString(L"x");
  EXPECT_EQ(v.payload(), nullptr);
  EXPECT_EQ(v.real(), 0.0);
  v.SetString(v.text());  // its own text
  EXPECT_EQ(v.text(), L"x");
}

TEST_F(TypedValues, ARangeSetToARealKeepsItsGridForReuse) {
  TypedValue& v = Make();
  ASSERT_TRUE(v.ResizeRange(2, 3));
  v.Element(1, 2).SetString(L"kept");
  v.SetReal(4.0);
  EXPECT_EQ(v.kind(), kKindReal);
  ASSERT_NE(v.grid(), nullptr);
  ASSERT_TRUE(v.ResizeRange(2, 2));  // inside the old capacity: the same grid, contents kept
  EXPECT_EQ(v.kind(), kKindRange);
  EXPECT_EQ(v.Columns(), 2);
  EXPECT_EQ(v.grid()->columnCapacity, 3);
  EXPECT_EQ(v.grid()->Row(1)[2].text(), L"kept");
  EXPECT_EQ(v.Element(0, 0).context(), &context);
}

// A computed array is not bound by the sheet's columns: a transposed column of 40,000 rows is one
// row of 40,000 columns.
TEST_F(TypedValues, ARowWiderThanThirtyTwoThousandColumns) {
  TypedValue& v = Make();
  ASSERT_TRUE(v.ResizeRange(1, 40000));
  v.Element(0, 39999).SetReal(2.0);
  EXPECT_EQ(v.Columns(), 40000);
  EXPECT_EQ(v.Element(0, 39999).real(), 2.0);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(TypedValues, AGridTooSmallIsDestroyedWithTheValue) {
  TypedValue& v = Make();
  const ValueBinding binding{kBindingVariable, kMarkDerivativeSlot, 1, 3.0, 3.0, 0};
  ASSERT_TRUE(v.ResizeRange(2, 5));
  v.SetCellReference(CellRange{0, 1, 1, 1, 2, 5});
  v.SetBinding(&binding);
  ASSERT_TRUE(v.ResizeRange(3, 2));
  EXPECT_EQ(v.cellReference(), nullptr);
  EXPECT_EQ(v.binding(), nullptr);
  EXPECT_EQ(v.grid()->rowCapacity, 3);
  EXPECT_EQ(v.grid()->columnCapacity, 2);
}

TEST_F(TypedValues, UnaryMinus) {
  const TypedValue& b = Bool(true).Negate();
  EXPECT_EQ(b.kind(), kKindInteger);  // -TRUE is the number -1
  EXPECT_EQ(b.real(), -1.0);
  const TypedValue& i = Int(4).Negate();
  EXPECT_EQ(i.kind(), kKindInteger);
  EXPECT_EQ(i.real(), -4.0);
  const TypedValue& t = Text(L"12").Negate();
  EXPECT_EQ(t.real(), -12.0);
  EXPECT_EQ(t.kind(), kKindInteger);  // the text converts to the Integer 12
  EXPECT_EQ(Text(L"2.5").Negate().real(), -2.5);
  EXPECT_TRUE(IsError(Text(L"letters").Negate(), kSheetErrorValue));
  EXPECT_TRUE(IsError(Err(kSheetErrorNA).Negate(), kSheetErrorNA));
  TypedValue& r = Make();
  ASSERT_TRUE(r.ResizeRange(1, 1));
  EXPECT_TRUE(IsError(r.Negate(), kSheetErrorValue));
  EXPECT_EQ(Omitted().Negate().kind(), kKindEmpty);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(TypedValues, AssignGivesModelCellsTheirModelMeaning) {
  context.mode = 4;
  const ValueBinding parameter{kBindingParameter, kMarkParameter, 0, 7.5, 9.0, 0};
  TypedValue& p = Text(L"ignored");
  p.SetBinding(&parameter);
  TypedValue& kept = Make();
  kept.Assign(p);
  EXPECT_EQ(kept.kind(), kKindReal);
  EXPECT_EQ(kept.real(), 7.5);
  EXPECT_EQ(kept.binding(), nullptr);  // the binding is not copied

  // A range holding a decision-variable cell: the element becomes the variable of the mode.
  const ValueBinding variable{kBindingVariable, kMarkDerivativeSlot, 2, 4.0, 4.0, 0};
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(1, 2));
  range.Element(0, 0).SetString(L"a");
  range.Element(0, 1).SetInteger(0);
  range.Element(0, 1).SetBinding(&variable);
  EXPECT_TRUE(range.HasBinding(kBindingVariable));
  EXPECT_TRUE(range.Element(0, 1).IsVariableReference());
  EXPECT_FALSE(range.IsVariableReference());
  TypedValue& copy = Make();
  copy.Assign(range);
  ASSERT_EQ(copy.kind(), kKindRange);
  EXPECT_EQ(copy.Element(0, 0).text(), L"a");
  EXPECT_EQ(copy.Element(0, 1).kind(), kKindReal);
  EXPECT_EQ(copy.Element(0, 1).real(), 4.0);
  EXPECT_EQ(context.errorCount, 0);

  // Assigning a range from inside this value's own grid.
  copy.Assign(copy.Element(0, 0));
  EXPECT_EQ(copy.kind(), kKindString);
  EXPECT_EQ(copy.text(), L"a");
}

// A plain scalar or error into a value without a grid is copied directly; into a value that keeps
// a grid, it takes the general rules. Both give the same kind and value, model cells still take
// their model meaning, and the target keeps its cell reference and binding.
TEST_F(TypedValues, ScalarCopiesAgreeWithAndWithoutAGrid) {
  context.mode = 4;
  const ValueBinding parameter{kBindingParameter, kMarkParameter, 0, 7.5, 9.0, 0};
  const ValueBinding variable{kBindingVariable, kMarkDerivativeSlot, 1, -3.0, -3.0, 0};
  TypedValue& boundParameter = Int(2);
  boundParameter.SetBinding(&parameter);
  TypedValue& boundVariable = Real(0.5);
  boundVariable.SetBinding(&variable);
  const ValueBinding target{kBindingVariable, kMarkDerivativeSlot, 2, 0, 0, 0};
  struct Case {
    const char* what;
    const TypedValue* source;
    int32_t kind;
    double value;
  };
  const Case cases[] = {
      {"empty", &Empty(), kKindEmpty, 0},
      {"omitted", &Omitted(), kKindOmitted, 0},
      {"Boolean", &Bool(true), kKindBoolean, 1},
      {"Integer", &Int(-4), kKindInteger, -4},
      {"Real", &Real(2.75), kKindReal, 2.75},
      {"negative zero", &Real(-0.0), kKindReal, -0.0},
      {"error", &Err(kSheetErrorDiv0), kKindError, ErrorValueReal(kSheetErrorDiv0)},
      {"a parameter cell", &boundParameter, kKindReal, 7.5},
      {"a decision-variable cell", &boundVariable, kKindReal, -3.0},
  };
  for (const Case& c : cases) {
    TypedValue& plain = Text(L"was text");
    plain.SetCellReference(CellRange{0, 1, 2, 3, 2, 3});
    plain.SetBinding(&target);
    TypedValue& gridded = Make();
    ASSERT_TRUE(gridded.ResizeRange(2, 2));
    gridded.SetReal(1);  // a Real that keeps its grid for reuse
    plain.Assign(*c.source);
    gridded.Assign(*c.source);
    for (const TypedValue* v : {&plain, &gridded}) {
      EXPECT_EQ(v->kind(), c.kind) << c.what;
      EXPECT_EQ(std::signbit(v->real()), std::signbit(c.value)) << c.what;
      EXPECT_EQ(v->real(), c.value) << c.what;
      EXPECT_TRUE(v->text().empty()) << c.what;
    }
    ASSERT_NE(plain.cellReference(), nullptr) << c.what;
    EXPECT_EQ(plain.cellReference()->firstRow, 2) << c.what;
    EXPECT_EQ(plain.binding(), &target) << c.what;
  }
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(TypedValues, AVariableOutsideTheSparseListIsAConstantOfTheMode) {
  const ValueBinding variable{kBindingVariable, kMarkDerivativeSlot, 3, 4.0, 4.0, 0};
  TypedValue& cell = Int(4);
  cell.SetBinding(&variable);
  context.sparseDerivatives = 1;
  context.sparseIndexList = {1, 2, 5};
  TypedValue& v = Make();
  context.mode = 6;
  v.Assign(cell);
  EXPECT_EQ(v.kind(), kKindReal);
  EXPECT_EQ(v.real(), 4.0);
  context.mode = 14;
  v.Assign(cell);
  EXPECT_EQ(v.kind(), kKindReal);
  EXPECT_EQ(v.real(), 0.0);
  EXPECT_EQ(context.errorCount, 0);
  context.mode = 4;
}

TEST_F(TypedValues, AssignOfAnUncertainInputTakesTheTrialsSample) {
  struct Samples : UncertainSamples {
    double data[4] = {0, 1.5, 2.5, 3.5};
    const double* SampleArray(int32_t n) const override { return n == 1 ? data : nullptr; }
  } samples;
  context.samples = &samples;
  context.trialCount = 3;
  const ValueBinding uncertain{3, kMarkUncertainOutside, 0, 9.0, 9.0, 1};
  TypedValue& cell = Real(9.0);
  cell.SetBinding(&uncertain);
  TypedValue& v = Make();
  context.mode = 5;
  v.Assign(cell);
  ASSERT_EQ(v.kind(), kKindTrialVector);
  EXPECT_EQ(v.PayloadAs<TrialVector>().count(), 3);
  EXPECT_EQ(v.PayloadAs<TrialVector>().at(3), 3.5);
  context.mode = 4;
  context.currentTrial = 2;
  v.Assign(cell);
  EXPECT_EQ(v.kind(), kKindReal);
  EXPECT_EQ(v.real(), 2.5);
}

TEST_F(TypedValues, BadInputRecordsError33AndLeavesTheValue) {
  TypedValue& v = Int(5);
  EXPECT_FALSE(v.ChangeKind(21));
  EXPECT_FALSE(v.ChangeKind(-1));
  EXPECT_EQ(v.kind(), kKindInteger);
  EXPECT_EQ(context.firstErrorCode, kInterpInvalidOperation);
  for (int32_t mode : {0, 3, 17, 99}) {
    ResetFirstError(&context);
    context.mode = mode;
    EXPECT_FALSE(v.SetVariable(1, 2.0, 2.0, 2.0));
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidOperation) << mode;
    EXPECT_EQ(v.kind(), kKindInteger);
    EXPECT_EQ(v.real(), 5.0);
  }
  context.mode = 4;
  ResetFirstError(&context);
  EXPECT_TRUE(v.SetVariable(1, 2.0, 2.0, 2.0));
  EXPECT_EQ(v.kind(), kKindReal);
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_FALSE(v.ResizeRange(-1, 2));
  EXPECT_FALSE(v.ResizeRange(1, -2));
  EXPECT_EQ(v.kind(), kKindReal);
}

// A kind whose family is not built yet is never made: the change is refused in a defined way.
TEST_F(TypedValues, KindsOfUnbuiltFamiliesAreReportedNotFaked) {
  for (int32_t kind = kKindGradient; kind <= kKindDependency; ++kind) {
    if (FamilyFor(kind)) continue;
    ResetFirstError(&context);
    TypedValue& v = Real(1.5);
    EXPECT_FALSE(v.ChangeKind(kind)) << kind;
    EXPECT_EQ(v.kind(), kKindReal);
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidOperation);
    context.mode = kind;  // the variables of that evaluation mode
    ResetFirstError(&context);
    EXPECT_FALSE(v.SetVariable(1, 1.0, 0.0, 2.0));
    EXPECT_EQ(v.kind(), kKindReal);
    EXPECT_EQ(context.firstErrorCode, kInterpInvalidOperation);
  }
  context.mode = 4;
}

TEST_F(TypedValues, KindTestsOverRanges) {
  TypedValue& r = Make();
  ASSERT_TRUE(r.ResizeRange(0, 0));
  const TypedValue* args[] = {&r};
  for (int32_t kind = 0; kind < kKindCount; ++kind) EXPECT_FALSE(AnyArgumentHasKind(1, args, kind));
  ASSERT_TRUE(r.ResizeRange(2, 2));
  r.Element(0, 0).SetString(L"a");
  r.Element(1, 1).SetString(L"b");
  r.Element(0, 1).SetReal(1);
  EXPECT_EQ(CountKind(r, kKindString), 2);
  EXPECT_TRUE(ValueHasKind(r, kKindReal));
  EXPECT_FALSE(ValueHasKind(r, kKindBoolean));
  EXPECT_TRUE(AnyArgumentHasKind(1, args, kKindEmpty));
  EXPECT_EQ(CountKind(Int(1), kKindInteger), 1);
}

// A whole column held to its cells in use: three numbers and one blank row that stands for the
// rest of the sheet's 1,048,576 rows. Its shape is the whole one, each row past the cells reads the
// blank element, a copy keeps the tail, and a new shape drops it.
TEST_F(TypedValues, ARangeHeldInPartStandsForItsWholeShape) {
  TypedValue& column = Make();
  ASSERT_TRUE(column.ResizeRange(4, 1));
  for (int32_t i = 0; i < 3; ++i) column.Element(i, 0).SetReal(i + 1);
  column.SetTail(1048572, 0);
  EXPECT_EQ(column.Rows(), 1048576);
  EXPECT_EQ(column.Columns(), 1);
  EXPECT_EQ(column.HeldRows(), 4);
  EXPECT_TRUE(column.HasTail());
  EXPECT_EQ(column.Element(2, 0).real(), 3);
  EXPECT_EQ(&column.Element(9, 0), &column.Element(3, 0));
  EXPECT_EQ(&column.Element(1048575, 0), &column.Element(3, 0));
  EXPECT_EQ(column.Element(1048575, 0).kind(), kKindEmpty);
  EXPECT_EQ(column.CellsOfHeld(2, 0), 1);
  EXPECT_EQ(column.CellsOfHeld(3, 0), 1048573);
  EXPECT_TRUE(column.HoldsOneCell(2, 0));
  EXPECT_FALSE(column.HoldsOneCell(3, 0));
  // The held elements with their cells: 1048576 in all, one walk of four.
  int64_t cells = 0, visits = 0;
  ForEachHeld(column, [&](const TypedValue&, int32_t, int32_t, int64_t n) {
    cells += n;
    ++visits;
    return true;
  });
  EXPECT_EQ(cells, 1048576);
  EXPECT_EQ(visits, 4);
  EXPECT_EQ(CountKind(column, kKindEmpty), 1) << "values held, not cells";

  TypedValue& copy = Make();
  copy.Assign(column);
  EXPECT_EQ(copy.Rows(), 1048576);
  EXPECT_EQ(copy.HeldRows(), 4);
  EXPECT_EQ(copy.Element(700000, 0).kind(), kKindEmpty);
  EXPECT_EQ(copy.Element(1, 0).real(), 2);

  // A whole row (tail columns) and both tails at once.
  TypedValue& block = Make();
  ASSERT_TRUE(block.ResizeAsHeld(column));
  EXPECT_EQ(block.Rows(), 1048576);
  ASSERT_TRUE(block.ResizeRange(2, 3));
  EXPECT_FALSE(block.HasTail()) << "a new shape has no tail";
  block.SetTail(5, 16381);
  EXPECT_EQ(block.Rows(), 7);
  EXPECT_EQ(block.Columns(), 16384);
  EXPECT_EQ(&block.Element(6, 16383), &block.Element(1, 2));
  EXPECT_EQ(&block.Element(0, 16383), &block.Element(0, 2));
  EXPECT_EQ(block.CellsOfHeld(1, 2), int64_t{6} * 16382);
  EXPECT_EQ(block.CellsOfHeld(0, 2), 16382);
  EXPECT_EQ(block.CellsOfHeld(1, 1), 6);
}

// An area read from a sheet with a few cells in use among a million rows: its blank rows share one
// row. Reads leave them shared; a write copies the row it goes to; a walk visits each stretch of
// shared rows once with all its cells; a copy shares as its source does.
TEST_F(TypedValues, BlankRowsShareOneRowUntilWritten) {
  TypedValue& area = Make();
  ASSERT_TRUE(area.ResizeBlankRange(1000000, 4, &context));
  area.SetTail(48576, 0);
  const TypedValue& read = area;
  EXPECT_EQ(read.Rows(), 1048576);
  EXPECT_EQ(&read.Element(5, 3), &read.Element(700000, 3)) << "blank rows share one row";
  EXPECT_EQ(read.Element(5, 3).kind(), kKindEmpty);
  EXPECT_EQ(read.Element(5, 3).context(), &context);
  area.Element(1, 2).SetReal(7);  // row 1 gets a row of its own
  area.HeldElement(500000, 0).SetString(L"x");
  EXPECT_NE(&read.Element(1, 3), &read.Element(2, 3));
  EXPECT_EQ(read.Element(1, 3).kind(), kKindEmpty);
  EXPECT_EQ(read.Element(1, 3).context(), &context);
  EXPECT_EQ(read.Element(2, 2).kind(), kKindEmpty) << "the shared row is not written";
  EXPECT_EQ(read.Element(1, 2).real(), 7);
  EXPECT_EQ(read.Element(500000, 0).text(), L"x");

  // Stretches 0, 2..499999 and 500001..999999 (its last row standing for the tail), and the rows
  // 1 and 500000: eighteen visits over 4,194,304 cells, every walk from the stretch's first row.
  std::vector<std::pair<int32_t, int64_t>> firstColumn;
  int64_t cells = 0, visits = 0;
  double sum = 0;
  ForEachHeld(area, [&](const TypedValue& e, int32_t i, int32_t j, int64_t n) {
    cells += n;
    ++visits;
    if (e.kind() == kKindReal) sum += e.real() * static_cast<double>(n);
    if (j == 0) firstColumn.emplace_back(i, n);
    return true;
  });
  EXPECT_EQ(cells, int64_t{1048576} * 4);
  EXPECT_EQ(visits, 20);
  EXPECT_EQ(sum, 7);
  const std::vector<std::pair<int32_t, int64_t>> expected{{0, 1}, {1, 1}, {2, 499998}, {500000, 1}, {500001, 548575}};
  EXPECT_EQ(firstColumn, expected);
  EXPECT_EQ(CountKind(area, kKindEmpty), 18) << "values held, a stretch once";

  TypedValue& copy = Make();
  copy.Assign(area);
  const TypedValue& copied = copy;
  EXPECT_EQ(copied.Rows(), 1048576);
  EXPECT_EQ(copied.TailRows(), 48576);
  EXPECT_EQ(&copied.Element(3, 0), &copied.Element(999999, 0)) << "the copy shares its blank rows too";
  EXPECT_EQ(copied.Element(1, 2).real(), 7);
  EXPECT_EQ(copied.Element(500000, 0).text(), L"x");
  EXPECT_EQ(copied.Element(3, 0).kind(), kKindEmpty);
  EXPECT_FALSE(copied.HasBinding(kBindingVariable));

  // Resized for a result, the grid's rows are written one by one, each then its own.
  ASSERT_TRUE(copy.ResizeRange(3, 2));
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 2; ++j) copy.Element(i, j).SetReal(i * 2 + j);
  EXPECT_EQ(copied.Element(2, 1).real(), 5);
  EXPECT_EQ(copied.Element(0, 0).real(), 0);
}

// A whole column with a few cells in use: its row pointers are held in pages, and a page no write
// has reached is the grid's one shared page. Cells written in the first and last rows, on both sides
// of a page's edge and twice in one page read back; every other row reads blank and still shares
// the blank row, also beside a written row in its page; a copy shares as its source does.
TEST_F(TypedValues, AWholeColumnHoldsPagesOnlyWhereCellsAreWritten) {
  constexpr int32_t kRows = 1048576, kPage = ValueGrid::kPageRows;
  TypedValue& column = Make();
  ASSERT_TRUE(column.ResizeBlankRange(kRows, 3, &context));
  const std::vector<std::pair<int32_t, int32_t>> written{
      {0, 0}, {kPage - 1, 2}, {kPage, 1}, {5 * kPage + 7, 0}, {5 * kPage + 9, 2}, {kRows - 1, 1}};
  for (size_t k = 0; k < written.size(); ++k)
    column.Element(written[k].first, written[k].second).SetReal(static_cast<double>(k + 1));
  const TypedValue& read = column;
  const ValueGrid& grid = *read.grid();
  for (size_t k = 0; k < written.size(); ++k) {
    const auto [i, j] = written[k];
    EXPECT_EQ(read.Element(i, j).real(), static_cast<double>(k + 1)) << i;
    EXPECT_EQ(read.Element(i, (j + 1) % 3).kind(), kKindEmpty) << "the rest of row " << i;
  }
  for (int32_t i : {1, kPage - 2, kPage + 1, 5 * kPage + 8, 700000, kRows - 2}) {
    EXPECT_TRUE(grid.SharesRow(i)) << i;
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(read.Element(i, j).kind(), kKindEmpty) << i << ", " << j;
  }
  // Pages 0, 1, 5 and the last are the grid's own; the other 1020 are the one shared page.
  std::vector<int32_t> ownPages;
  for (int32_t p = 0; p < grid.PageCount(); ++p)
    if (grid.pages[p] != grid.sharedPage.get()) ownPages.push_back(p);
  EXPECT_EQ(ownPages, (std::vector<int32_t>{0, 1, 5, kRows / kPage - 1}));
  // The rows a loop over the unshared rows visits: the written ones, in order.
  std::vector<int32_t> unshared;
  for (int32_t i = read.UnsharedRowFrom(0); i < read.HeldRows(); i = read.UnsharedRowFrom(i + 1)) unshared.push_back(i);
  EXPECT_EQ(unshared, (std::vector<int32_t>{0, kPage - 1, kPage, 5 * kPage + 7, 5 * kPage + 9, kRows - 1}));
  int64_t cells = 0;
  double sum = 0;
  ForEachHeld(read, [&](const TypedValue& e, int32_t, int32_t, int64_t n) {
    cells += n;
    if (e.kind() == kKindReal) sum += e.real() * static_cast<double>(n);
    return true;
  });
  EXPECT_EQ(cells, int64_t{kRows} * 3);
  EXPECT_EQ(sum, 21);

  TypedValue& copy = Make();
  copy.Assign(column);
  const TypedValue& copied = copy;
  EXPECT_EQ(copied.Element(5 * kPage + 9, 2).real(), 5);
  EXPECT_EQ(copied.Element(kRows - 1, 1).real(), 6);
  EXPECT_TRUE(copied.grid()->SharesRow(5 * kPage + 8));
  EXPECT_EQ(copied.grid()->pages[300], copied.grid()->sharedPage.get());
}

// Random writes into a blank grid whose last page is short, against a table of what was written:
// every cell reads what was last written there or blank, and a walk counts every cell once.
TEST_F(TypedValues, RandomWritesIntoSharedPagesReadBackAsWritten) {
  constexpr int32_t kRows = 3 * ValueGrid::kPageRows + 100, kColumns = 2;
  TypedValue& area = Make();
  ASSERT_TRUE(area.ResizeBlankRange(kRows, kColumns, &context));
  std::vector<double> expected(static_cast<size_t>(kRows) * kColumns, 0.0);  // 0: blank
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> row(0, kRows - 1), column(0, kColumns - 1);
  for (int32_t k = 1; k <= 400; ++k) {
    const int32_t i = row(random), j = column(random);
    area.Element(i, j).SetReal(k);
    expected[static_cast<size_t>(i) * kColumns + j] = k;
  }
  const TypedValue& read = area;
  for (int32_t i = 0; i < kRows; ++i)
    for (int32_t j = 0; j < kColumns; ++j) {
      const double want = expected[static_cast<size_t>(i) * kColumns + j];
      const TypedValue& e = read.Element(i, j);
      ASSERT_EQ(e.kind(), want != 0 ? kKindReal : kKindEmpty) << i << ", " << j;
      ASSERT_EQ(e.real(), want) << i << ", " << j;
    }
  int64_t cells = 0;
  ForEachHeld(read, [&](const TypedValue&, int32_t, int32_t, int64_t n) {
    cells += n;
    return true;
  });
  EXPECT_EQ(cells, int64_t{kRows} * kColumns);
}

// The grid of an element-wise computation: its whole shape by the spreadsheet's rule (a single row
// or column spreads, otherwise the smaller size), and the rows computed: up to where every operand
// repeats itself, one row standing for the rest.
TEST_F(TypedValues, ElementwiseGridsComputeATailOnce) {
  auto range = [&](int32_t rows, int32_t columns, int32_t tailRows, int32_t tailColumns) -> TypedValue& {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ResizeRange(rows, columns));
    v.SetTail(tailRows, tailColumns);
    return v;
  };
  TypedValue& column = range(4, 1, 1048572, 0);  // C:C over three cells in use
  TypedValue& other = range(7, 1, 1048569, 0);   // D:D of another sheet, six in use
  TypedValue& explicitRange = range(10, 1, 0, 0);
  TypedValue& row = range(1, 3, 0, 0);
  struct Case {
    const char* what;
    std::vector<const TypedValue*> values;
    int32_t rows, columns, heldRows, heldColumns;
    int64_t lastCells;  // the positions the last held one stands for
  };
  const Case cases[] = {
      {"a column and a number", {&column, &Real(2)}, 1048576, 1, 4, 1, 1048573},
      {"two whole columns held to different rows", {&column, &other}, 1048576, 1, 7, 1, 1048570},
      {"a whole column and ten rows: the ten", {&column, &explicitRange}, 10, 1, 10, 1, 1},
      {"a whole column and a row spread over it", {&column, &row}, 1048576, 3, 4, 3, 1048573},
      {"no tail", {&explicitRange, &Real(1)}, 10, 1, 10, 1, 1},
  };
  for (const Case& c : cases) {
    ElementwiseGrid grid;
    for (const TypedValue* v : c.values) grid.Add(*v);
    EXPECT_EQ(grid.Rows(), c.rows) << c.what;
    EXPECT_EQ(grid.Columns(), c.columns) << c.what;
    EXPECT_EQ(grid.HeldRows(), c.heldRows) << c.what;
    EXPECT_EQ(grid.HeldColumns(), c.heldColumns) << c.what;
    EXPECT_EQ(grid.CellsOfHeld(c.heldRows - 1, 0), c.lastCells) << c.what;
    TypedValue& out = Make();
    ASSERT_TRUE(grid.Size(out)) << c.what;
    EXPECT_EQ(out.Rows(), c.rows) << c.what;
    EXPECT_EQ(out.HeldRows(), c.heldRows) << c.what;
    int64_t positions = 0;
    grid.ForEach([&](int32_t, int32_t, int64_t cells) {
      positions += cells;
      return true;
    });
    EXPECT_EQ(positions, int64_t{c.rows} * c.columns) << c.what;
  }
  // A shape given beforehand (ranges walked side by side to the smaller): only the repetition is
  // read from the values.
  ElementwiseGrid walk(1048576, 1);
  walk.Add(column);
  walk.Add(column);
  EXPECT_EQ(walk.HeldRows(), 4);
  EXPECT_EQ(walk.RowsOfHeld(3), 1048573);
}

TEST_F(TypedValues, CompareWithRealOnScalars) {
  EXPECT_TRUE(CompareWithReal(Int(2), 2.0, kCompareEqual));
  EXPECT_TRUE(CompareWithReal(Int(2), 2.0, kCompareEqualOrContains));
  EXPECT_TRUE(CompareWithReal(Bool(true), 0.5, kCompareGreater));
  EXPECT_FALSE(CompareWithReal(Text(L"2"), 2.0, kCompareEqual));
  EXPECT_FALSE(CompareWithReal(Int(2), 2.0, 8));
  EXPECT_TRUE(CompareNumericValues(Bool(true), Int(1), kCompareEqual));
  EXPECT_FALSE(CompareNumericValues(Empty(), Int(0), kCompareEqual));
}

// A long random sequence of kind changes on values and on grid elements: every step leaves the
// value owning exactly its kind's parts; AddressSanitizer and LeakSanitizer watch the memory.
TEST_F(TypedValues, RandomKindChangesRunClean) {
  std::mt19937 rng(20261214);
  constexpr int kValues = 6;
  for (int i = 0; i < kValues; ++i) Make();
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 20000; ++step) {
    ResetFirstError(&context);
    TypedValue& v = *values[static_cast<size_t>(pick(kValues))];
    TypedValue& other = *values[static_cast<size_t>(pick(kValues))];
    // Now and then work on an element of a range instead, with a value of its own range among
    // the sources.
    const bool onElement = v.kind() == kKindRange && v.Rows() > 0 && v.Columns() > 0 && pick(3) == 0;
    TypedValue& target = onElement ? v.Element(pick(v.Rows()), pick(v.Columns())) : v;
    int action = pick(10);
    if (onElement && (action == 2 || action == 3)) action = pick(2) == 0 ? 0 : 9;
    if (onElement && pick(4) == 0) {
      target.Assign(v);  // a range copied into one of its own elements
      target.Assign(v.Element(0, 0));
      action = 5;
    }
    switch (action) {
      case 0: target.SetReal(step); break;
      case 1: target.SetString(std::wstring(static_cast<size_t>(pick(40)), L'x')); break;
      case 2: target.ResizeRange(pick(4), pick(4)); break;
      case 3: target.Assign(other); break;
      case 4: target.Assign(other.Negate()); break;
      case 5: target.Destroy(); break;
      case 6:
        if (target.ChangeKind(kKindTrialVector)) target.PayloadAs<TrialVector>().Resize(pick(50), &context);
        break;
      case 7: {
        TextBlock block;
        block.text = L"block";
        block.tail = step;
        target.SetTextBlock(block);
        break;
      }
      case 8: target.Assign(AddValueValue(other, target)); break;
      default: target.SetError(kSheetErrorNA); break;
    }
    ExpectOwnsOnlyItsKind(target);
    // The only error is a sum of trial vectors of different counts.
    if (context.errorCount > 0) {
      EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector) << "step " << step;
    }
    if (HasFailure()) return;
  }

}

TEST_F(TypedValues, MovesCarryEverythingAndEmptyTheSource) {
  TypedValue& a = Make();
  ASSERT_TRUE(a.ResizeRange(1, 1));
  a.Element(0, 0).SetString(L"moved");
  TypedValue b(std::move(a));
  EXPECT_EQ(a.kind(), kKindEmpty);
  EXPECT_EQ(a.grid(), nullptr);
  EXPECT_EQ(b.Element(0, 0).text(), L"moved");
  TypedValue c(&context);
  c = std::move(b);
  EXPECT_EQ(c.Element(0, 0).text(), L"moved");
}

}  // namespace
