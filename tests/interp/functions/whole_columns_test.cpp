// Whole columns and rows keep their shape: a range held to the cells in use and one blank row (or
// column) that stands for the rest of the sheet gives what the whole column gives. Functions that
// count or find blank cells count every blank row, ROWS is the sheet's height and INDEX reads past
// the cells in use, each against the value worked out by hand and the stand-in spreadsheet's own
// computation of the same formula over the whole column. A tail computed element by element (a
// row of TRUE standing for a million) gives what the same range written out in full gives.
#include <string>
#include <vector>

#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "kinds_harness.h"

namespace interp_test {
namespace {

using namespace interp;

constexpr double kRows = 1048576, kColumns = 16384;

class WholeColumns : public KindsHarness {
 protected:
  // Column C holds 2, 3, 5 in rows 1 to 3 and nothing else; E1:F3 a lookup list (a 2, b 7,
  // c 1); row 6 A6 4 and B6 6, the last row in use (so C4:C6 are blank inside the used range too).
  void SetUp() override {
    const char* cells[][2] = {{"C1", "2"}, {"C2", "3"}, {"C3", "5"}, {"E1", "\"a\""}, {"E2", "\"b\""}, {"E3", "\"c\""},
                              {"F1", "2"}, {"F2", "7"}, {"F3", "1"}, {"A6", "4"},     {"B6", "6"}};
    for (const auto& [address, literal] : cells) SetCell(address, literal);
  }
};

TEST_F(WholeColumns, BlankCellsPastTheUsedRangeCountAndAreFound) {
  const struct Case {
    const wchar_t* formula;
    sheet::Value want;
  } cases[] = {
      // 1,048,576 rows, 3 of them numbers.
      {L"COUNTBLANK(Data!C:C)", sheet::Value::Num(kRows - 3)},
      {L"COUNTIF(Data!C:C,\"\")", sheet::Value::Num(kRows - 3)},
      {L"COUNTIF(Data!C:C,\"=\")", sheet::Value::Num(kRows - 3)},
      {L"COUNTIF(Data!C:C,\"<>3\")", sheet::Value::Num(kRows - 1)},
      {L"COUNTIF(Data!C:C,\">2\")", sheet::Value::Num(2)},
      {L"COUNTIFS(Data!C:C,\"\",Data!E:E,\"\")", sheet::Value::Num(kRows - 3)},
      {L"COUNTIFS(Data!C:C,\"\",Data!F:F,\"<>\")", sheet::Value::Num(0)},
      // Blank in C and a number beside it: only row 6 (A6 4, B6 6).
      {L"SUMIF(Data!C:C,\"\",Data!A:A)", sheet::Value::Num(4)},
      {L"SUMIFS(Data!B:B,Data!C:C,\"\",Data!A:A,\"<>\")", sheet::Value::Num(6)},
      {L"AVERAGEIF(Data!C:C,\"<>\",Data!F:F)", sheet::Value::Num(10.0 / 3)},
      {L"AVERAGEIFS(Data!A:A,Data!C:C,\"\")", sheet::Value::Num(4)},
      // Blank cells that count for nothing: as over the cells in use.
      {L"COUNT(Data!C:C)", sheet::Value::Num(3)},
      {L"COUNTA(Data!C:C)", sheet::Value::Num(3)},
      {L"SUM(Data!C:C)", sheet::Value::Num(10)},
      {L"AVERAGE(Data!C:C)", sheet::Value::Num(10.0 / 3)},
      {L"MIN(Data!C:C)", sheet::Value::Num(2)},
      {L"MAX(Data!C:C)", sheet::Value::Num(5)},
      {L"SUMPRODUCT(Data!C:C,Data!C:C)", sheet::Value::Num(38)},
      {L"SUBTOTAL(9,Data!C:C)", sheet::Value::Num(10)},
      {L"SUBTOTAL(3,Data!C:C)", sheet::Value::Num(3)},
      // The shape.
      {L"ROWS(Data!C:C)", sheet::Value::Num(kRows)},
      {L"ROWS(Data!C2:C1048576)", sheet::Value::Num(kRows - 1)},
      {L"COLUMNS(Data!6:6)", sheet::Value::Num(kColumns)},
      {L"ROWS(Data!C:D)", sheet::Value::Num(kRows)},
      // INDEX past the cells in use reads a blank cell; past the sheet it is #REF!.
      {L"INDEX(Data!C:C,3)", sheet::Value::Num(5)},
      {L"SUM(INDEX(Data!C:C,10))", sheet::Value::Num(0)},
      {L"ISBLANK(INDEX(Data!C:C,1048576))", sheet::Value::Bool(true)},
      {L"INDEX(Data!C:C,1048577)", sheet::Value::Err(sheet::ErrorCode::Ref)},
      {L"MATCH(5,Data!C:C,0)", sheet::Value::Num(3)},
      {L"MATCH(100,Data!C:C,1)", sheet::Value::Num(3)},
      {L"MATCH(1,Data!C:C,0)", sheet::Value::Err(sheet::ErrorCode::NA)},
      {L"VLOOKUP(\"c\",Data!E:F,2,FALSE)", sheet::Value::Num(1)},
      // Whole rows, several columns, a column from its second row, and an area wholly blank.
      {L"COUNTBLANK(Data!6:6)", sheet::Value::Num(kColumns - 2)},
      {L"COUNTIF(Data!6:6,\"\")", sheet::Value::Num(kColumns - 2)},
      {L"SUM(Data!6:6)", sheet::Value::Num(10)},
      {L"COUNTBLANK(Data!C:D)", sheet::Value::Num(2 * kRows - 3)},
      {L"COUNTBLANK(Data!C2:C1048576)", sheet::Value::Num(kRows - 3)},
      {L"COUNTBLANK(Data!G9:G1048576)", sheet::Value::Num(kRows - 8)},
      {L"COUNTBLANK(Data!1:3)", sheet::Value::Num(3 * kColumns - 9)},
  };
  for (const Case& c : cases) {
    const std::string name = Narrow(c.formula);
    TypedValue got(&context);
    Evaluate(c.formula, got);
    EXPECT_TRUE(SameValue(got, c.want)) << name << ": " << ShowValue(got) << " against " << ShowValue(c.want);
    const sheet::Value standIn = StandIn(c.formula);
    EXPECT_EQ(ShowValue(standIn), ShowValue(c.want)) << name << " (stand-in)";
  }
}

// A column of four values whose last stands for five more rows, and the same nine rows
// written out: every function gives the same value of both. The tail is one computed element (as
// C:C=0 gives TRUE for each blank row), here a number, a Boolean or a blank.
TEST_F(WholeColumns, AComputedTailGivesWhatTheRowsWrittenOutGive) {
  // Both read from Data!C1:C9 (AVERAGEIF takes cells, not arrays).
  const CellRange cells9{0, 2, 1, 3, 9, 3};
  auto held = [&](const std::vector<const TypedValue*>& cells, int32_t tail) -> TypedValue& {
    TypedValue& r = Column(cells);
    r.SetTail(tail, 0);
    r.SetCellReference(cells9);
    return r;
  };
  auto written = [&](const std::vector<const TypedValue*>& cells, int32_t tail) -> TypedValue& {
    std::vector<const TypedValue*> all = cells;
    all.insert(all.end(), static_cast<size_t>(tail), cells.back());
    TypedValue& r = Column(all);
    r.SetCellReference(cells9);
    return r;
  };
  TypedValue& blank = Make();
  const std::vector<std::vector<const TypedValue*>> columns = {
      {&Real(2), &Real(-3), &Real(0.5), &Real(1)},
      {&Real(2), &Make().SetString(L"x"), &Real(4), &Make().SetBool(1)},
      {&Real(2), &Real(3), &Real(5), &blank},
  };
  const std::vector<std::wstring> names = {
      L"sum",    L"product", L"sumsq",  L"sumproduct", L"count",      L"counta", L"countblank", L"average",
      L"min",    L"max",     L"stdev",  L"median",     L"and",        L"or",     L"rows",       L"large2",
      L"match1", L"match9",  L"countif1", L"countifblank", L"sumif", L"averageif", L"sumproduct2", L"index8",
      L"npv",    L"mode",    L"small3", L"percentile", L"quartile1", L"percentrank", L"rank2", L"trimmean",
      L"var",    L"varp",    L"devsq",  L"avedev",     L"kurt",     L"skew",        L"geomean", L"harmean",
      L"averagea", L"stdevpa", L"maxa"};
  // A few by hand, so that the comparison is not one of two errors: column 0 is 2, -3, 0.5 and six
  // 1s, column 1 2, "x", 4 and six TRUEs, column 2 2, 3, 5 and six blanks.
  const struct {
    size_t column;
    const wchar_t* name;
    double value;
  } byHand[] = {{0, L"sum", 5.5},        {0, L"sumproduct2", 19.25}, {0, L"countif1", 1}, {0, L"index8", 1},
                {1, L"count", 2},        {1, L"counta", 9},          {1, L"and", 1},      {2, L"countblank", 6},
                {2, L"countifblank", 6}, {2, L"average", 10.0 / 3},  {2, L"rows", 9},     {2, L"match9", 3},
                // Column 0 sorted: -3, 0.5, six 1s, 2. TRIMMEAN(, 0.4) leaves out one at each end.
                {0, L"median", 1},       {0, L"mode", 1},            {0, L"small3", 1},   {0, L"quartile1", 1},
                {0, L"rank2", 1},        {0, L"percentrank", 1},     {0, L"trimmean", 6.5 / 7},
                {0, L"devsq", 19.25 - 5.5 * 5.5 / 9},                {1, L"averagea", 12.0 / 9},
                {2, L"median", 3},       {2, L"percentile", 2.6},    {2, L"harmean", 90.0 / 31}};
  for (size_t k = 0; k < columns.size(); ++k)
    for (const std::wstring& name : names) {
      auto call = [&](const TypedValue& range) -> const TypedValue& {
        if (name == L"large2") return Call(L"large", {&range, &Real(2)});
        if (name == L"match1") return Call(L"match", {&Real(1), &range, &Real(0)});
        if (name == L"match9") return Call(L"match", {&Real(9), &range, &Real(1)});
        if (name == L"countif1") return Call(L"countif", {&range, &Make().SetString(L">1")});
        if (name == L"countifblank") return Call(L"countif", {&range, &Make().SetString(L"")});
        if (name == L"sumif") return Call(L"sumif", {&range, &Make().SetString(L"<3"), &range});
        if (name == L"averageif") return Call(L"averageif", {&range, &Make().SetString(L"<>0")});
        if (name == L"sumproduct2") return Call(L"sumproduct", {&range, &range});
        if (name == L"index8") return Call(L"index", {&range, &Real(8)});
        if (name == L"npv") return Call(L"npv", {&Real(0.1), &range});
        if (name == L"small3") return Call(L"small", {&range, &Real(3)});
        if (name == L"percentile") return Call(L"percentile", {&range, &Real(0.3)});
        if (name == L"quartile1") return Call(L"quartile", {&range, &Real(1)});
        if (name == L"percentrank") return Call(L"percentrank", {&range, &Real(2)});
        if (name == L"rank2") return Call(L"rank", {&Real(2), &range});
        if (name == L"trimmean") return Call(L"trimmean", {&range, &Real(0.4)});
        return Call(name, {&range});
      };
      const std::string what = Narrow(name) + " of column " + std::to_string(k);
      TypedValue a(&context), b(&context);
      a.Assign(call(held(columns[k], 5)));
      b.Assign(call(written(columns[k], 5)));
      ASSERT_EQ(a.kind(), b.kind()) << what << ": " << ShowValue(a) << " against " << ShowValue(b);
      EXPECT_TRUE(Near(a.real(), b.real(), 1e-13)) << what;
      for (const auto& h : byHand)
        if (h.column == k && h.name == name) {
          EXPECT_NE(a.kind(), kKindError) << what;
          EXPECT_TRUE(Near(a.real(), h.value, 1e-13)) << what << " by hand";
        }
    }
}

// A tail as large as the sheet (a column whose last row stands for the rest of the sheet's rows
// and its column for the rest of its columns: 2^34 cells) is taken once with its count, not cell
// by cell. 3, 1 and 7 each stand for a row of 16,384 cells, the zero for all the others.
TEST_F(WholeColumns, AWholeSheetsTailIsTakenOnceWithItsCount) {
  TypedValue& sheet = Column({&Real(3), &Real(1), &Real(7), &Real(0)});
  sheet.SetTail(static_cast<int32_t>(kRows) - 4, static_cast<int32_t>(kColumns) - 1);
  const double n = kRows * kColumns, row = kColumns, zeros = n - 3 * row;
  const struct {
    const wchar_t* name;
    std::vector<const TypedValue*> rest;
    double want;
  } cases[] = {
      {L"median", {}, 0},
      {L"mode", {}, 0},
      {L"large", {&Real(row)}, 7},
      {L"large", {&Real(row + 1)}, 3},
      {L"small", {&Real(zeros + 1)}, 1},
      {L"small", {&Real(n)}, 7},
      {L"percentile", {&Real(1)}, 7},
      {L"quartile", {&Real(3)}, 0},
      {L"rank", {}, row + 1},  // of 3: the 7s are above it
      {L"trimmean", {&Real(0.5)}, 0},
      {L"average", {}, 11 * row / n},
      {L"varp", {}, 59 * row / n - (11 * row / n) * (11 * row / n)},
      {L"count", {}, n},
      {L"max", {}, 7},
  };
  for (const auto& c : cases) {
    std::vector<const TypedValue*> arguments = {&sheet};
    arguments.insert(arguments.end(), c.rest.begin(), c.rest.end());
    if (std::wstring(c.name) == L"rank") arguments = {&Real(3), &sheet};
    const TypedValue& got = Call(c.name, arguments);
    ASSERT_NE(got.kind(), kKindError) << Narrow(c.name);
    EXPECT_TRUE(Near(got.real(), c.want, 1e-12)) << Narrow(c.name) << ": " << got.real();
  }
}

// In the derivative modes a tail's element counts once for every row it stands for: the sum of a
// column whose tail holds the variable x (5 more rows) has the partial 6 in x.
TEST_F(WholeColumns, ATailsDerivativeCountsForEachRow) {
  context.derivativeLength = 2;
  for (int32_t mode : {6, 7}) {
    context.mode = mode;
    TypedValue& x = Variable(1, 1.5);
    TypedValue& y = Variable(2, -2);
    TypedValue& column = Column({&y, &Real(3), &x});
    column.SetTail(5, 0);
    for (const wchar_t* name : {L"sum", L"sumproduct"}) {
      const TypedValue& sum = Call(name, {&column});
      if (mode == 6) {
        ASSERT_EQ(sum.kind(), kKindGradient) << Narrow(name);
        const GradientValue& g = sum.PayloadAs<GradientValue>();
        EXPECT_DOUBLE_EQ(g.value, -2 + 3 + 6 * 1.5) << Narrow(name);
        EXPECT_DOUBLE_EQ(g.at(1), 6) << Narrow(name);
        EXPECT_DOUBLE_EQ(g.at(2), 1) << Narrow(name);
      } else {
        EXPECT_EQ(sum.kind(), kKindAdjoint) << Narrow(name);
      }
    }
  }
  context.mode = 4;
}

}  // namespace
}  // namespace interp_test
