// The solve core's pure units, in-process: option codes, reference geometry, power-of-two
// scaling, the penalty term, value-record copies and the callbacks' failure table.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>

#include "modelformat/model_format.h"
#include "solve/callback_failures.h"
#include "solve/evaluation.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"
#include "solve/solve_evaluator.h"
#include "solve/xl_value.h"

namespace {

// Calls the solve core's free functions directly on small hand-made inputs, with no workbook or
// engine harness. The tests share no state and can run in any order. Their inputs sit mostly at
// edges: the first and last code of a group, an index one past the end, a sum beyond the double
// range, a row count one over a limit.
TEST(OptionCodes, PrefixAndSuffixByCode) {
  struct Case {
    int code;
    const char* prefix;
    const char* suffix;
  };
  // The codes straddle the group changes, solver to scen at 88/89 and scen to robust at 93/94;
  // codes outside the table, such as -1 and 99, give the XXXXXX placeholder instead of failing.
  const Case cases[] = {{0, "solver", "typ"}, {14, "solver", "tim"}, {88, "solver", "eng"}, {89, "scen", "num"},
                        {92, "scen", "value"}, {93, "scen", "weight"}, {94, "robust", "num"}, {98, "robust", "pen"},
                        {99, "XXXXXX", "XXXXXX"}, {-1, "XXXXXX", "XXXXXX"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(OptionPrefix(c.code), c.prefix) << c.code;
    EXPECT_STREQ(OptionSuffix(c.code), c.suffix) << c.code;
  }
}

TEST(ReferenceGeometry, CountsAndCells) {
  // XLREF12 lists first row, last row, first column, last column, so these are 2 x 3 = 6 cells and
  // 1 cell.
  const XLREF12 areas[] = {{1, 2, 1, 3}, {5, 5, 0, 0}};
  EXPECT_EQ(CellCount(areas), 7);
  int32_t r = 0, c = 0;
  // Indexes start at 0 and run along rows: 4 is one full row of 3 plus 1, hence row 1 + 1 and
  // column 1 + 1. Index 6 is one past the end.
  ASSERT_TRUE(CellOfIndex(areas[0], 4, r, c));
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 2);
  EXPECT_FALSE(CellOfIndex(areas[0], 6, r, c));
  EXPECT_TRUE(ContainsCell(areas, 5, 0));
  EXPECT_FALSE(ContainsCell(areas, 4, 0));
  const XLREF12 inner[] = {{2, 2, 2, 3}};
  EXPECT_TRUE(ContainsAreas(areas, inner));
  // Cell (2,2) lies in the first area but (3,2) in neither, so the areas overlap without
  // containment.
  const XLREF12 outside[] = {{2, 3, 2, 2}};
  EXPECT_FALSE(ContainsAreas(areas, outside));
  EXPECT_TRUE(AnyOverlap(areas, outside));
  EXPECT_FALSE(IsOneCell(areas));
}

TEST(PowerOfTwo, ScalingNeverWrapsTheExponent) {
  EXPECT_EQ(ScaleByPowerOfTwo(3.0, 4), 48.0);
  EXPECT_EQ(ScaleByPowerOfTwo(-3.0, -1), -1.5);
  EXPECT_EQ(ScaleByPowerOfTwo(0.0, 100), 0.0);
  EXPECT_TRUE(std::isinf(ScaleByPowerOfTwo(DBL_MAX, 10))) << "overflow gives infinity";
  EXPECT_EQ(ScaleByPowerOfTwo(DBL_MIN, -2), DBL_MIN / 4) << "gradual underflow";
  EXPECT_EQ(ScaleByPowerOfTwo(1.0, -2000), 0.0);
  // The exponent is that of the leading bit: 0.75 = 1.5 x 2^-1 gives -1. Zero has none and answers
  // 0.
  EXPECT_EQ(BinaryExponent(8.0), 3);
  EXPECT_EQ(BinaryExponent(0.0), 0);
  EXPECT_EQ(BinaryExponent(0.75), -1);
}

TEST(Penalty, SoftenedBelowOneMillionth) {
  // An excess of 5e-7 is half the threshold, so the term shrinks to 1.25e-8; at 1e-6 the excess
  // counts in full.
  EXPECT_NEAR(PenaltyTerm(1, 5.0000005, 5), 5e-7 * 0.5 * 0.05, 1e-16);
  EXPECT_NEAR(PenaltyTerm(1, 5.000001, 5), 1e-6, 1e-15);
  EXPECT_EQ(PenaltyTerm(1, 4, 5), 0);
  // Relation 1 charges only what lies above the bound, 3 only what lies below, and 2 the distance
  // either way.
  EXPECT_EQ(PenaltyTerm(3, 6, 5), 0);
  EXPECT_EQ(PenaltyTerm(3, 2, 5), 3);
  EXPECT_EQ(PenaltyTerm(2, 7, 5), 2);
}

TEST(ValueRecords, DeepCopiesOfTextReferenceAndArray) {
  XlValuePtr text = NewXlText(L"abc");
  XlValuePtr copy = NewXlValueCopy(text.get());
  ASSERT_TRUE(copy);
  // The pointers must differ: a shared buffer would tie the copy to the original's lifetime.
  EXPECT_NE(copy->val.str, text->val.str);
  EXPECT_EQ(XlText(*copy), L"abc");
  const XLREF12 areas[] = {{0, 1, 0, 0}, {3, 3, 2, 4}};
  XlValuePtr ref = NewXlRef(7, areas);
  XlValuePtr refCopy = NewXlValueCopy(ref.get());
  ASSERT_EQ(XlAreas(*refCopy).size(), 2u);
  EXPECT_EQ(refCopy->val.mref.idSheet, 7u);
  XlValuePtr array = NewXlArray(1, 2);
  // A number holds no pointer, so plain assignment from the temporary is enough; the text goes
  // through CopyXlValue to avoid sharing its buffer.
  XlElements(*array)[0] = *NewXlNumber(1.5);
  CopyXlValue(XlElements(*array)[1], *text);
  XlValuePtr arrayCopy = NewXlValueCopy(array.get());
  ASSERT_TRUE(arrayCopy);
  EXPECT_EQ(XlText(XlElements(*arrayCopy)[1]), L"abc");
  XLOPER12 big{};
  big.xltype = xltypeBigData;
  EXPECT_FALSE(NewXlValueCopy(&big)) << "a type that cannot be copied";
}

TEST(CallbackFailures, EveryCallbackHasOneEntryAndProgressStops) {
  std::set<int> seen;
  // insert reports false for an ordinal already seen, which exposes a duplicate entry.
  for (const CallbackFailure& f : kCallbackFailures) EXPECT_TRUE(seen.insert(f.ordinal).second) << f.ordinal;
  // This only requires the listed ordinals to be present; further entries would pass.
  for (int ordinal : {11, 12, 14, 17, 19, 21, 24, 28, 29, 30, 35, 49, 52}) EXPECT_TRUE(seen.count(ordinal)) << ordinal;
  EXPECT_EQ(CallbackFailureAnswer(35), 3);
  EXPECT_EQ(CallbackFailureAnswer(14), -1);
  EXPECT_EQ(CallbackFailureAnswer(12), 0);
}

TEST(Allocation, ZeroBytesGiveNull) {
  EXPECT_EQ(CallocOrNull(0), nullptr);
  FreeIfNotNull(nullptr);
  void* block = CallocOrNull(16);
  ASSERT_NE(block, nullptr);
  // The last byte is read to show that the block is zeroed to its end.
  EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0);
  FreeIfNotNull(block);
}

// The begin check counts the objective row by what the engine's slot says of its problem classes,
// wherever the engine sits in the table.
TEST(BeginCheckRule, TheObjectiveRowCountsUnlessTheSlotIsALinearQuadraticEngine) {
  EngineSlot linear{};
  linear.maxVariables = 200;
  linear.maxConstraints = 8192;
  linear.maxIntegers = 200;
  linear.capabilities = 0x2000022;  // levels for linear and quadratic problems only
  EngineSlot nonlinear = linear;
  nonlinear.maxConstraints = 101;
  nonlinear.capabilities = 0x1020011;  // a nonlinear level
  EngineSlot nonSmooth = nonlinear;
  nonSmooth.capabilities = 0x200011;  // a non-smooth level only
  struct Case {
    const EngineSlot* slot;
    int32_t rows;
    bool fits;
  };
  // The linear slot takes 8192 constraints plus the objective, 8193 rows; for the other two the
  // objective uses up one of the 101.
  const Case cases[] = {
      {&linear, 8193, true},  {&linear, 8194, false},   {&nonlinear, 101, true},
      {&nonlinear, 102, false}, {&nonSmooth, 101, true}, {&nonSmooth, 102, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.slot->capabilities << std::dec << " rows " << c.rows);
    EXPECT_EQ(ModelFitsEngine(*c.slot, 10, c.rows, 0), c.fits);
  }
  // One over the limit of 200 fails for variables and for integers separately, with the row count
  // well inside.
  EXPECT_FALSE(ModelFitsEngine(linear, 201, 1, 0));
  EXPECT_FALSE(ModelFitsEngine(linear, 1, 1, 201));
}

}  // namespace
