// The variable table: cell order over blocks, binding of cell values (value kinds, a cell in two
// blocks, parameter cells), the bound setters, and the numbering of derivative slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend_fixture.h"
#include "interp/uncertainty/uncertainty_model.h"

namespace frontend_test {
namespace {

using interp::CellRange;
using interp::CellRef;
using interp::TypedValue;
using interp::VariableTable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows come first here, as in CellRange and CellRef, whereas AddVariableRange takes the column
// before the row: 3, 5 after its sheet argument mean column 3, row 5. Swapping the two orders
// still compiles and picks other cells.
CellRange Block(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn, uint8_t sheet = 1) {
  return CellRange{0, sheet, firstRow, static_cast<int16_t>(firstColumn), lastRow, static_cast<int16_t>(lastColumn)};
}

// A value as the reader makes it for a cell or a block: its elements hold the given numbers.
void MakeBlockValue(TypedValue& v, const CellRange& r, double first) {
  // A single cell stays a plain number; only larger blocks are resized into elements. Those are
  // filled row by row, so B2:C3 from 1 holds 1 and 2 in row 2, then 3 and 4 in row 3.
  if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn) {
    v.SetReal(first);
  } else {
    ASSERT_TRUE(v.ResizeRange(r.lastRow - r.firstRow + 1, r.lastColumn - r.firstColumn + 1));
    double x = first;
    for (int32_t i = 0; i < v.Rows(); ++i)
      for (int32_t j = 0; j < v.Columns(); ++j) v.Element(i, j).SetReal(x++);
  }
  v.SetCellReference(r);
}

// Numbers start at 1 and run through one block before the next begins: A1, B1, A2, B2 are 1 to 4,
// and C1 gets 5 although it lies in row 1.
TEST(VariableTable, CellsAreNumberedBlockByBlockRowByRow) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 2, 2, interp::kVariableContinuous));  // A1:B2
  ASSERT_TRUE(table.AddVariableRangeFromCellRange(Block(1, 3, 1, 3), interp::kVariableInteger));  // C1
  ASSERT_TRUE(table.BuildIndex());
  ASSERT_EQ(table.count(), 5);
  const struct {
    int32_t n, row, column;
  } cells[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 2, 2}, {5, 1, 3}};
  for (const auto& c : cells) {
    CellRef cell;
    table.GetVariableCell(c.n, cell);
    EXPECT_EQ(cell, (CellRef{0, 1, c.row, static_cast<int16_t>(c.column)})) << c.n;
    EXPECT_EQ(table[c.n].cell, cell);
    EXPECT_EQ(table.Find(cell), &table[c.n]);
  }
  EXPECT_EQ(table[5].type, interp::kVariableInteger);
  // The cell is preset to something other than the default, so the check shows that a number
  // outside 1 to 5 clears it rather than leaves it alone.
  for (int32_t beyond : {0, 6, -1}) {
    CellRef cell{0, 1, 9, 9};
    table.GetVariableCell(beyond, cell);
    EXPECT_EQ(cell, CellRef{}) << beyond;
  }
}

TEST(VariableTable, InvalidBlocksAreRefusedAndLastBoundsFollowTheFirst) {
  VariableTable table;
  EXPECT_FALSE(table.AddVariableRange(0, 0, 1, 1, 1, 1, 4));  // no sheet
  EXPECT_FALSE(table.AddVariableRange(0, 1, 0, 1, 1, 1, 4));  // column 0
  EXPECT_FALSE(table.AddVariableRange(0, 1, 1, 0, 1, 1, 4));  // row 0
  EXPECT_EQ(table.count(), 0);
  // A last row or column before the first: the block is its first cell.
  ASSERT_TRUE(table.AddVariableRange(0, 1, 3, 5, 1, 2, 4));
  // Last column 1 and last row 2 come before column 3 and row 5, so only C5 is added.
  EXPECT_EQ(table.count(), 1);
  EXPECT_EQ(table[1].cell, (CellRef{0, 1, 5, 3}));
}

TEST(VariableTable, AddedVariablesFollowTheCellsAndBinaryOnesAreBoundedByZeroAndOne) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 1, 3, interp::kVariableContinuous));
  const int owner = 0;
  // AddVariable returns the record itself, and it must keep its address through BuildIndex, where
  // it gets number 4 behind the three cells of the block.
  interp::VariableRecord& added = table.AddVariable(interp::kVariableBinary, &owner);
  ASSERT_TRUE(table.BuildIndex());
  ASSERT_EQ(table.count(), 4);
  EXPECT_EQ(&table[4], &added);
  EXPECT_EQ(added.lower, 0);
  EXPECT_EQ(added.upper, 1);
  EXPECT_EQ(added.owner, &owner);
  EXPECT_EQ(table.generatedCount(), 1);
  EXPECT_EQ(table[3].upper, 1e30);
  CellRef cell;
  table.GetVariableCell(4, cell);
  EXPECT_EQ(cell, CellRef{});  // no cell
}

// Binding works in both directions: elements get pointers to the records of their cells, and the
// records take the elements' numbers as current bounds. A2 is variable 3, after B1, so the column
// A1:A2 binds to records 1 and 3.
TEST(VariableTable, BlockValueBindsEachElementToItsRecordAndItselfToTheFirst) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 2, 2, interp::kVariableContinuous));  // A1:B2
  TypedValue column;
  MakeBlockValue(column, Block(1, 1, 2, 1), 7);  // A1:A2 holding 7 and 8
  ASSERT_TRUE(table.BindCell(column));
  EXPECT_EQ(column.Element(0, 0).binding(), &table[1]);
  EXPECT_EQ(column.Element(1, 0).binding(), &table[3]);
  EXPECT_EQ(column.binding(), &table[1]);
  EXPECT_EQ(table[1].currentLower, 7);
  EXPECT_EQ(table[3].currentUpper, 8);
  // A value reaching past the variables binds only the cells that are variables.
  TypedValue wide;
  // Of these cells only B2 is a variable. One match is enough for BindCell to answer true, and the
  // other elements keep a null binding. With no match, as for E5 below, it answers false and
  // leaves the value unbound.
  MakeBlockValue(wide, Block(2, 2, 3, 3), 1);  // B2:C3
  ASSERT_TRUE(table.BindCell(wide));
  EXPECT_EQ(wide.Element(0, 0).binding(), &table[4]);
  EXPECT_EQ(wide.Element(0, 1).binding(), nullptr);
  EXPECT_EQ(wide.Element(1, 0).binding(), nullptr);
  TypedValue outside;
  MakeBlockValue(outside, Block(5, 5, 5, 5), 0);
  EXPECT_FALSE(table.BindCell(outside));
  EXPECT_EQ(outside.binding(), nullptr);
}

// A bound cell takes its record's value kind; the record takes the cell's value.
TEST(VariableTable, BoundCellsTakeTheirVariablesKind) {
  // MakeBlockValue stores a real number in each case, so the kind checked afterwards comes from
  // the binding. The number itself must survive the change of kind.
  const struct {
    int32_t kind;
    double cell;
    int32_t valueKind;
  } cases[] = {
      {interp::kVariableBinary, 1, interp::kKindBoolean},
      {interp::kVariableInteger, 3, interp::kKindInteger},
      {interp::kVariableContinuous, 2.5, interp::kKindReal},
  };
  for (const auto& c : cases) {
    VariableTable table;
    ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 1, 1, c.kind));
    TypedValue v;
    MakeBlockValue(v, Block(1, 1, 1, 1), c.cell);
    ASSERT_TRUE(table.BindDecisionVariable(v));
    EXPECT_EQ(v.kind(), c.valueKind) << c.kind;
    EXPECT_EQ(v.real(), c.cell);
    EXPECT_EQ(table[1].currentLower, c.cell);
    EXPECT_TRUE(v.IsVariableReference());
  }
}

TEST(VariableTable, ParameterCellsBindAsConstantsWithoutChangingTheirKind) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 1, 1, interp::kVariableInteger));  // A1
  // The parameter block overlaps the variable A1. Parameters have their own numbering from 1,
  // which still counts A1, so B1 is Parameter(2).
  ASSERT_TRUE(table.AddParameterRange(Block(1, 1, 1, 2)));                         // A1:B1
  ASSERT_TRUE(table.BuildIndex());
  TypedValue b1;
  MakeBlockValue(b1, Block(1, 2, 1, 2), 4.5);
  ASSERT_TRUE(table.BindCell(b1));
  EXPECT_EQ(b1.binding(), &table.Parameter(2));
  EXPECT_TRUE(b1.HasDerivativeMark(interp::kMarkParameter));
  EXPECT_EQ(b1.kind(), interp::kKindReal);
  EXPECT_EQ(table.Parameter(2).currentLower, 4.5);
  // A cell that is a variable and a parameter stays the variable.
  TypedValue a1;
  MakeBlockValue(a1, Block(1, 1, 1, 1), 2);
  ASSERT_TRUE(table.BindCell(a1));
  EXPECT_EQ(a1.binding(), &table[1]);
}

// The last argument of SetRangeBound picks the bound, true for the upper and false for the lower.
// A false answer does not mean that nothing was done: for B2:B3 it is false because B3 is no
// variable, yet B2 has its new lower bound.
TEST(VariableTable, RangeSettersReachTheVariablesInsideTheRange) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 2, 2, interp::kVariableContinuous));  // A1:B2
  // Whole range of variables: true; a range reaching outside: the variables get it, answer false.
  EXPECT_TRUE(table.SetRangeBound(Block(1, 1, 1, 2), 3, true));
  EXPECT_EQ(table[1].upper, 3);
  EXPECT_EQ(table[2].upper, 3);
  EXPECT_EQ(table[3].upper, 1e30);
  EXPECT_FALSE(table.SetRangeBound(Block(2, 2, 3, 2), -1, false));
  EXPECT_EQ(table[4].lower, -1);
  EXPECT_FALSE(table.SetRangeBound(Block(0, 1, 1, 1), 0, false));  // invalid
  // Unlike SetRangeBound, this answers true for a range reaching past the variables: A2:E5 holds
  // just A2 and B2, numbers 3 and 4. A range on sheet 0 is still refused.
  EXPECT_TRUE(table.SetVariableKind(Block(2, 1, 5, 5), interp::kVariableInteger));
  EXPECT_EQ(table[1].type, interp::kVariableContinuous);
  EXPECT_EQ(table[3].type, interp::kVariableInteger);
  EXPECT_EQ(table[4].type, interp::kVariableInteger);
  EXPECT_FALSE(table.SetVariableKind(Block(1, 1, 1, 1, 0), interp::kVariableBinary));
}

// A bound that fails is not taken back: lower 5 against upper 3 gives false at variable 2, with 5
// already stored in both records. Setting 2 makes the intervals valid again. A NaN bound is
// refused as well.
TEST(VariableTable, SetAllBoundsStopsAtTheFirstEmptyInterval) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 1, 2, interp::kVariableContinuous));
  table[2].upper = 3;
  EXPECT_FALSE(table.SetAllBounds(5, false));
  EXPECT_EQ(table[1].lower, 5);
  EXPECT_EQ(table[2].lower, 5);
  EXPECT_TRUE(table.SetAllBounds(2, false));
  EXPECT_TRUE(table.SetAllBounds(4, true));
  EXPECT_FALSE(table.SetAllBounds(kNaN, true));
}

// Marks and slots: variables first, then uncertain variables, then uncertain functions; an entry
// outside the scope whose number is not finite is marked 2 (variable) or 3 (function).
TEST(VariableTable, DerivativeScopeMarksAndNumbersEachGroup) {
  // In each group of uncertain entries the first number is 1.5 and the second NaN. With variables
  // and functions in scope the slots are 1, 2, 0, 0, 3, 4: a group left out takes no numbers, and
  // a NaN entry inside the scope is marked 1 like the others.
  struct Case {
    bool variables, uncertainVariables, uncertainFunctions;
    std::vector<int32_t> marks, slots;  // 2 variables, 2 uncertain variables, 2 uncertain functions
    int32_t length;
  };
  const Case cases[] = {
      {true, false, false, {1, 1, 0, 2, 0, 3}, {1, 2, 0, 0, 0, 0}, 2},
      {false, false, false, {0, 0, 0, 2, 0, 3}, {0, 0, 0, 0, 0, 0}, 0},
      {false, true, false, {0, 0, 1, 1, 0, 3}, {0, 0, 1, 2, 0, 0}, 2},
      {true, false, true, {1, 1, 0, 2, 1, 1}, {1, 2, 0, 0, 3, 4}, 4},
      {true, true, true, {1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6}, 6},
  };
  for (const Case& c : cases) {
    VariableTable table;
    ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 2, 1, interp::kVariableContinuous));
    interp::UncertaintyModel& model = table.Uncertainty();
    for (double number : {1.5, kNaN}) {
      model.variableEntries.push_back(std::make_unique<interp::UncertainVariableRecord>());
      model.variableEntries.back()->value = number;
      model.AddEntry(0, nullptr)->value = number;
    }
    EXPECT_EQ(table.SetDerivativeScope(c.variables, c.uncertainVariables, c.uncertainFunctions), c.length);
    EXPECT_EQ(table.GetDerivativeLength(), c.length);
    std::vector<int32_t> marks, slots;
    for (int32_t j = 1; j <= 2; ++j) {
      marks.push_back(table[j].derivativeMark);
      slots.push_back(table[j].derivativeSlot);
    }
    for (const auto& e : model.variableEntries) {
      marks.push_back(e->derivativeMark);
      slots.push_back(e->derivativeSlot);
    }
    for (const auto& e : model.functionEntries) {
      marks.push_back(e->derivativeMark);
      slots.push_back(e->derivativeSlot);
    }
    EXPECT_EQ(marks, c.marks) << c.variables << c.uncertainVariables << c.uncertainFunctions;
    EXPECT_EQ(slots, c.slots) << c.variables << c.uncertainVariables << c.uncertainFunctions;
  }
}

// The chosen scope also applies to variables added later. The function entry comes second until
// the generated variable arrives, takes slot 2 and moves the function to 3.
TEST(VariableTable, VariablesAddedAfterTheScopeTakeSlotsBeforeTheUncertainEntries) {
  VariableTable table;
  ASSERT_TRUE(table.AddVariableRange(0, 1, 1, 1, 1, 1, interp::kVariableContinuous));
  table.Uncertainty().AddEntry(0, nullptr)->value = 1;
  EXPECT_EQ(table.GetDerivativeLength(), 1);  // before any scope: every variable
  EXPECT_EQ(table.SetDerivativeScope(true, false, true), 2);
  table.AddGenerated(interp::kVariableBinary, {}, 0, 1);
  EXPECT_EQ(table.GetDerivativeLength(), 3);
  EXPECT_EQ(table[2].derivativeSlot, 2);
  EXPECT_EQ(table.Uncertainty().functionEntries[0]->derivativeSlot, 3);
}

// Both accessors count from 1 and answer null outside their own table: sample arrays go by the
// uncertain variables, here 1 to 2, and trial buffers by the uncertain functions, here just 1.
// Before AllocateTrialTables even number 1 gives null.
TEST(VariableTable, SampleAccessorsAnswerNullOutsideTheTables) {
  VariableTable table;
  interp::UncertaintyModel& model = table.Uncertainty();
  EXPECT_EQ(table.GetSampleArray(1), nullptr);
  EXPECT_EQ(table.GetTrialBuffer(1), nullptr);
  model.variableCount = 2;
  model.functionCount = 1;
  ASSERT_TRUE(model.AllocateTrialTables(4));
  EXPECT_EQ(table.GetUncertainVariableCount(), 2);
  EXPECT_EQ(table.GetUncertainFunctionCount(), 1);
  EXPECT_NE(table.GetSampleArrays(), nullptr);
  for (int32_t i : {0, 3, -1}) EXPECT_EQ(table.GetSampleArray(i), nullptr) << i;
  for (int32_t i : {0, 2}) EXPECT_EQ(table.GetTrialBuffer(i), nullptr) << i;
  EXPECT_EQ(table.GetSampleArray(2), table.GetSampleArrays()[2]);
  ASSERT_NE(table.GetTrialBuffer(1), nullptr);
}

// Through the parser: formulas read integer and binary variable cells, and a cell in two blocks
// stops the build with error 36 at that cell.
class VariableBinding : public FrontendFixture {};

TEST_F(VariableBinding, FormulasReadIntegerAndBinaryCellsAtTheirValues) {
  Put(L"A1", L"3");
  Put(L"B1", L"TRUE");
  Put(L"C1", L"=A1*2+IF(B1,10,20)");
  ASSERT_TRUE(variables.AddVariableRangeFromCellRange(At(L"A1"), interp::kVariableInteger));
  ASSERT_TRUE(variables.AddVariableRangeFromCellRange(At(L"B1"), interp::kVariableBinary));
  AddFunction(At(L"C1"));
  ASSERT_TRUE(Build());
  // The TRUE in B1 appears as 1 in the point. The value is then 3 * 2 + 10 = 16, and with A1 = 4
  // and B1 = 0 the IF takes its other branch: 4 * 2 + 20 = 28.
  EXPECT_EQ(Point(), (std::vector<double>{3, 1}));
  EXPECT_EQ(variables.GetDerivativeLength(), 2);
  double value = 0;
  ASSERT_TRUE(evaluator->EvalReal(0, Point(), value));
  EXPECT_EQ(value, 16);
  ASSERT_TRUE(evaluator->EvalReal(0, {4, 0}, value));
  EXPECT_EQ(value, 28);
  std::vector<double> gradient;
  ASSERT_TRUE(evaluator->Gradient(0, {4, 0}, value, gradient));
  EXPECT_EQ(gradient.size(), 2u);
  EXPECT_EQ(gradient[0], 2);
}

TEST_F(VariableBinding, ACellInTwoBlocksIsError36AtThatCell) {
  Put(L"A1", L"1");
  Put(L"B1", L"2");
  Put(L"C1", L"3");
  Put(L"D1", L"=A1+B1+C1");
  // A1:B1 and B1:C1 share B1. The table accepts both blocks and counts B1 twice, hence 4; the
  // clash comes out in Build.
  ASSERT_TRUE(variables.AddVariableRangeFromCellRange(CellRange{0, 1, 1, 1, 1, 2}, interp::kVariableContinuous));
  ASSERT_TRUE(variables.AddVariableRangeFromCellRange(CellRange{0, 1, 1, 2, 1, 3}, interp::kVariableContinuous));
  EXPECT_EQ(variables.count(), 4);
  AddFunction(At(L"D1"));
  EXPECT_FALSE(Build());
  EXPECT_EQ(context.firstErrorCode, interp::kInterpVariableTwice);
  EXPECT_EQ(context.firstErrorCell, (CellRef{0, 1, 1, 2}));
}

// The range occurs twice in the formula, yet each cell is one variable, so both uses add to the
// same partial: the value is 1 + 4 + 9 = 14 and the partials are 2, 4, 6. Counting one use only
// would give 1, 2, 3.
TEST_F(VariableBinding, ABlockReadWholeBindsEveryVariableCellOnce) {
  for (const wchar_t* a : {L"A1", L"A2", L"A3"}) Put(a, L"2");
  Put(L"B1", L"=SUMPRODUCT(A1:A3,A1:A3)");
  ASSERT_TRUE(variables.AddVariableRangeFromCellRange(CellRange{0, 1, 1, 1, 3, 1}, interp::kVariableContinuous));
  AddFunction(At(L"B1"));
  ASSERT_TRUE(Build());
  double value = 0;
  std::vector<double> gradient;
  ASSERT_TRUE(evaluator->Gradient(0, {1, 2, 3}, value, gradient));
  EXPECT_EQ(value, 14);
  EXPECT_EQ(gradient, (std::vector<double>{2, 4, 6}));
}

}  // namespace
}  // namespace frontend_test
