// The lookup search on its own: the match types and their tie-breaks, texts without regard to
// case, like compared with like; the index of a reference met by the calling cell; INDEX handing
// on the reference of what it picked; and the structure of lookups over variable keys.
#include <gtest/gtest.h>

#include <initializer_list>
#include <variant>

#include "formula_harness.h"
#include "interp/functions/lookup/lookup_search.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

using Key = std::variant<double, const wchar_t*, bool>;

class LookupSearch : public FormulaHarness {
 protected:
  void Set(TypedValue& v, const Key& k) {
    // The alternatives are tried in turn, and t stays in scope in the later branches. There a
    // non-null t means the key holds a text pointer that is null, and a null t leaves bool as the
    // only alternative, which makes the std::get safe to reach.
    if (auto* d = std::get_if<double>(&k))
      v.SetReal(*d);
    else if (auto* t = std::get_if<const wchar_t*>(&k); t && *t)
      v.SetString(*t);
    else if (t)
      v.Destroy();  // null: an empty cell
    else
      v.SetBool(std::get<bool>(k));
  }
  // Makes a range one column wide with a row for each key, so the key at index i of the list is
  // position i + 1 in the search results.
  TypedValue& Column(std::initializer_list<Key> keys) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ResizeRange(static_cast<int32_t>(keys.size()), 1));
    int32_t i = 0;
    for (const Key& k : keys) Set(v.Element(i++, 0), k);
    return v;
  }
  TypedValue& Scalar(const Key& k) {
    TypedValue& v = Make();
    Set(v, k);
    return v;
  }
};

// Each row runs one search and compares the position found. Positions count from 1, and 0 stands
// for no match.
TEST_F(LookupSearch, MatchTypesAndTieBreaks) {
  const TypedValue& repeated = Column({1.0, 2.0, 2.0, 3.0});
  const TypedValue& ascending = Column({1.0, 3.0, 5.0});
  // Match type -1 expects this falling order: 4 stops at position 1, since 5 is the last element
  // not below it, and 6 finds nothing.
  const TypedValue& descending = Column({5.0, 3.0, 1.0});
  const TypedValue& texts = Column({L"apple", L"Pear"});
  // Numbers and texts alternate to show that a search sees only its own type: 4 ends at the 3 in
  // position 3, and "c" ends at "b" in position 2.
  const TypedValue& mixed = Column({1.0, L"b", 3.0, L"d"});
  const TypedValue& withEmpty = Column({1.0, static_cast<const wchar_t*>(nullptr), 4.0});
  struct Case {
    const char* what;
    const TypedValue& vector;
    Key value;
    int32_t matchType;
    // Decides ties under match type 1: in {1, 2, 2, 3} a search for 2 ends at position 2 when
    // false and at position 3 when true.
    bool always;
    int32_t position;
  } cases[] = {
      {"first of equal elements", repeated, 2.0, 1, false, 2},
      {"last of equal elements", repeated, 2.0, 1, true, 3},
      {"between", ascending, 4.0, 1, false, 2},
      {"below the first", ascending, 0.0, 1, false, 0},
      {"beyond the last", ascending, 9.0, 1, false, 3},
      {"descending between", descending, 4.0, -1, false, 1},
      {"descending above the first", descending, 6.0, -1, false, 0},
      {"exact text ignores case", texts, L"PEAR", 0, false, 2},
      {"text between", texts, L"b", 1, false, 1},
      {"text below the first", texts, L"a", 1, false, 0},
      {"a number never matches a digit text", Column({L"1", 1.0}), 1.0, 0, false, 2},
      {"TRUE does not match 1", Column({0.0, 1.0}), true, 0, false, 0},
      {"1 does not match TRUE", Column({0.0, 1.0}), 1.0, 0, false, 2},
      {"other match type: exact", repeated, 3.0, 2, true, 4},
      {"other match type: the last element", repeated, 7.0, 2, true, 4},
      {"numbers pass over texts", mixed, 4.0, 1, false, 3},
      {"texts pass over numbers", mixed, L"c", 1, false, 2},
      {"a text among numbers only", ascending, L"x", 1, false, 0},
      {"a number among texts only", texts, 4.0, 1, false, 0},
      {"an empty cell is passed over", withEmpty, 2.0, 1, false, 1},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a search that leaves position unwritten fails instead of passing by
    // chance.
    int32_t position = -1;
    FindInVector(Scalar(c.value), c.vector, true, c.matchType, position, c.always);
    EXPECT_EQ(position, c.position) << c.what;
  }
}

TEST_F(LookupSearch, IndexNumberOfAReferenceMetByTheCallingCell) {
  TypedValue& column = Column({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0});
  column.SetCellReference(CellRange{0, 1, 1, 1, 10, 1});  // A1:A10
  // Row 4, column 3: the caller stands beside the range, not in it, and only its row has to meet
  // the column of cells.
  CellRef caller{0, 1, 4, 3};
  int32_t n = -1;
  // Row 4 of a range that starts at row 1 is index 4 - 1 + 1 = 4.
  ASSERT_TRUE(GetIndexNumber(&caller, column, n));
  EXPECT_EQ(n, 4);
  // Row 12 lies past the last row, 10, so nothing is met.
  caller.row = 12;
  EXPECT_FALSE(GetIndexNumber(&caller, column, n));
  caller = CellRef{0, 2, 4, 3};  // another sheet
  EXPECT_FALSE(GetIndexNumber(&caller, column, n));
  // Without a calling cell a range of several cells cannot be narrowed to one, while the scalar
  // below needs no caller.
  EXPECT_FALSE(GetIndexNumber(nullptr, column, n));
  // The fraction is cut off, not rounded: 2.9 gives 2. Negative numbers and those too large for an
  // int32_t are refused.
  EXPECT_TRUE(GetIndexNumber(nullptr, Scalar(2.9), n));
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(GetIndexNumber(nullptr, Scalar(-1.0), n));
  EXPECT_FALSE(GetIndexNumber(nullptr, Scalar(1e300), n));
}

TEST_F(LookupSearch, IndexHandsOnTheReferenceOfWhatItPicked) {
  SetCell("J4", "1.0");
  SetCell("K6", "6.0");
  struct Case {
    const wchar_t* formula;
    // Holds first row, first column, last row and last column after the two leading numbers. J is
    // column 10 and K column 11, so INDEX 3,2 of J4:K6 is row 4 + 3 - 1 = 6, column 10 + 2 - 1 =
    // 11; an index of 0 keeps the full extent in that direction.
    CellRange picked;
  } cases[] = {
      {L"INDEX(Data!J4:K6,3,2)", {0, 2, 6, 11, 6, 11}},
      {L"INDEX(Data!J4:K6,0,2)", {0, 2, 4, 11, 6, 11}},
      {L"INDEX(Data!J4:K6,2,0)", {0, 2, 5, 10, 5, 11}},
      {L"INDEX(Data!J4:K6,0,0)", {0, 2, 4, 10, 6, 11}},
  };
  for (const Case& c : cases) {
    TypedValue out(&context);
    Evaluate(c.formula, out);
    // Stops here on null, because the next line dereferences the pointer.
    ASSERT_NE(out.cellReference(), nullptr) << interp_test::Narrow(c.formula);
    EXPECT_EQ(*out.cellReference(), c.picked) << interp_test::Narrow(c.formula);
  }
}

// In the dependency pass an entry of 4 marks a nonsmooth dependence and 0 none. The same VLOOKUP
// runs over a table with a variable among its keys and over one with constant keys.
TEST_F(LookupSearch, VariableKeysMakeTheLookupNonsmooth) {
  context.mode = 16;
  context.derivativeLength = 2;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(1, 1.0, 0, 10));
  TypedValue& y = Make();
  ASSERT_TRUE(y.SetVariable(2, 1.0, 0, 10));
  // A table whose key column holds variable 1 and whose value column holds variable 2.
  TypedValue& table = Make();
  ASSERT_TRUE(table.ResizeRange(2, 2));
  table.Element(0, 0).Assign(x);
  table.Element(0, 1).SetReal(5);
  table.Element(1, 0).SetReal(3);
  table.Element(1, 1).Assign(y);
  FunctionInfo info;
  ASSERT_TRUE(library.Lookup(L"vlookup", info));
  // Looks for 3 exactly and returns column 2. The match is in the second row, but variable 1 sits
  // in the first key, and a change in it could change which row is found; both variables are
  // therefore expected as nonsmooth.
  const TypedValue* arguments[] = {&Scalar(3.0), &table, &Scalar(2.0), &Scalar(false)};
  TypedValue out(&context);
  library.CallWithTrials(info.id, 4, arguments, 0, out);
  ASSERT_EQ(out.kind(), kKindDependency);
  EXPECT_EQ(out.PayloadAs<DependencyClasses>().at(1), 4);
  EXPECT_EQ(out.PayloadAs<DependencyClasses>().at(2), 4);

  // Constant keys: the element found keeps its own class.
  TypedValue& constantKeys = Make();
  ASSERT_TRUE(constantKeys.ResizeRange(2, 2));
  constantKeys.Element(0, 0).SetReal(1);
  constantKeys.Element(0, 1).SetReal(5);
  constantKeys.Element(1, 0).SetReal(3);
  constantKeys.Element(1, 1).Assign(y);
  const TypedValue* constant[] = {&Scalar(3.0), &constantKeys, &Scalar(2.0), &Scalar(false)};
  // The result goes into the same out as before, so the 0 expected for variable 1 also shows that
  // the earlier 4 did not linger.
  library.CallWithTrials(info.id, 4, constant, 0, out);
  ASSERT_EQ(out.kind(), kKindDependency);
  EXPECT_EQ(out.PayloadAs<DependencyClasses>().at(1), 0);
  EXPECT_EQ(out.PayloadAs<DependencyClasses>().at(2), 1);
}

}  // namespace

namespace {

using namespace interp;

TEST_F(LookupSearch, RowAndColumnOfTheCallingCellAndInArrayFormulas) {
  FunctionInfo row, column, transpose;
  ASSERT_TRUE(library.Lookup(L"row", row));
  ASSERT_TRUE(library.Lookup(L"column", column));
  ASSERT_TRUE(library.Lookup(L"transpose", transpose));
  TypedValue out(&context);
  // No calling cell: #VALUE!, never a null dereference.
  context.currentCell = nullptr;
  library.CallWithTrials(row.id, 0, nullptr, 0, out);
  EXPECT_EQ(out.real(), kErrorValue);
  const CellRef cell{0, 1, 5, 3};
  context.currentCell = &cell;
  library.CallWithTrials(row.id, 0, nullptr, 0, out);
  EXPECT_EQ(out.real(), 5.0);
  library.CallWithTrials(column.id, 0, nullptr, 0, out);
  EXPECT_EQ(out.real(), 3.0);

  // In an array formula ROW over three rows is a column of three numbers, COLUMN over two columns
  // a row of two; TRANSPOSE turns the grid.
  TypedValue& block = Make();
  ASSERT_TRUE(block.ResizeRange(3, 2));
  // Each element spells its place, row in the tens and column in the units, so the 21 from row 2,
  // column 1 must turn up at (1, 2) once transposed.
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 2; ++j) block.Element(i, j).SetReal(10 * i + j);
  // ROW and COLUMN answer from this reference and not from the contents: the third row is 2 + 2 =
  // 4 and the second column 4 + 1 = 5.
  block.SetCellReference(CellRange{0, 1, 2, 4, 4, 5});  // D2:E4
  const TypedValue* arguments[] = {&block};
  // The flag stays set for the three calls that follow and is cleared before the last two.
  library.cell.arrayFormula = true;
  library.CallWithTrials(row.id, 1, arguments, 0, out);
  ASSERT_EQ(out.kind(), kKindRange);
  ASSERT_EQ(out.Rows(), 3);
  ASSERT_EQ(out.Columns(), 1);
  EXPECT_EQ(out.Element(2, 0).real(), 4.0);
  library.CallWithTrials(column.id, 1, arguments, 0, out);
  ASSERT_EQ(out.Rows(), 1);
  ASSERT_EQ(out.Columns(), 2);
  EXPECT_EQ(out.Element(0, 1).real(), 5.0);
  library.CallWithTrials(transpose.id, 1, arguments, 0, out);
  ASSERT_EQ(out.Rows(), 2);
  ASSERT_EQ(out.Columns(), 3);
  EXPECT_EQ(out.Element(1, 2).real(), 21.0);
  // Outside an array formula ROW and TRANSPOSE still give the whole array (a cell shows its first
  // element, INDEX and SUM take it whole).
  library.cell.arrayFormula = false;
  library.CallWithTrials(row.id, 1, arguments, 0, out);
  ASSERT_EQ(out.kind(), kKindRange);
  ASSERT_EQ(out.Rows(), 3);
  EXPECT_EQ(out.Element(0, 0).real(), 2.0);
  library.CallWithTrials(transpose.id, 1, arguments, 0, out);
  ASSERT_EQ(out.Rows(), 2);
  EXPECT_EQ(out.Element(1, 2).real(), 21.0);
  // The context must not keep a pointer to the local cell, which ends with this body while the
  // fixture lives on.
  context.currentCell = nullptr;
}

}  // namespace
