// Argument flattening: the modes over ranges and direct arguments, per-argument arrays, pairs,
// per-trial data, matrices and the custom table, with the documented edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "interp/functions/core/argument_flattening.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;

// Checks how spreadsheet arguments turn into flat number arrays, value arrays, pairs and matrices.
// The fixture owns the arguments its tests build, and one interpreter context serves both the
// values and the calls. Flattened arrays keep slot 0 apart and hold their items from index 1, so
// results are compared through a helper that drops the first slot. The returned status is a
// boolean on success, otherwise its real part is the error code.
class Flattening : public ::testing::Test {
 protected:
  // Each value sits behind its own pointer, so the reference handed out stays valid while later
  // calls grow the vector.
  TypedValue& Make() {
    keep.push_back(std::make_unique<TypedValue>(&context));
    return *keep.back();
  }
  // A range of rows x columns from a row-major list; "" an empty cell, "t" a text, "T" TRUE,
  // "#" #N/A, anything else a number.
  TypedValue& Range(int32_t rows, int32_t columns, std::vector<std::string> cells) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ResizeRange(rows, columns));
    for (int32_t k = 0; k < rows * columns; ++k) {
      // Row-major position: with 2 columns, k = 3 is row 1, column 1.
      TypedValue& e = v.Element(k / columns, k % columns);
      // An empty string matches no branch below, which leaves the element as the resize made it.
      const std::string& c = cells[static_cast<size_t>(k)];
      if (c == "t")
        e.SetString(L"text");
      else if (c == "T")
        e.SetBool(1);
      else if (c == "#")
        e.SetError(kSheetErrorNA);
      else if (!c.empty())
        e.SetReal(std::stod(c));
    }
    return v;
  }
  // An array of size 0 and one holding only slot 0 both come back empty.
  static std::vector<double> Items(const NumberArray& a) {
    return a.size() > 1 ? NumberArray(a.begin() + 1, a.end()) : NumberArray{};
  }
  // Success folds to 1.0, so a single comparison covers success and error codes alike.
  double Status(const TypedValue& s) { return s.kind() == kKindBoolean ? 1.0 : s.real(); }

  InterpreterContext context;
  // Declared after the context, so the values are destroyed before the context they point to.
  std::vector<std::unique_ptr<TypedValue>> keep;
};

// In ranges, mode 0 drops text and blanks, mode 2 drops blanks and TRUE, modes 1 and 3 read a
// blank as 0, and mode 4 drops blanks but answers text with #VALUE!, where mode 5 gives #NUM!.
// When several cells are bad the first one decides: text, 1, #N/A in mode 1 is #VALUE!. Text alone
// in mode 0 is an error, yet a lone blank in mode 1 succeeds without items.
TEST_F(Flattening, ModesOverRangesAndDirectArguments) {
  struct Case {
    std::vector<std::string> cells;
    int32_t mode;
    double status;  // 1 for success, else the error real
    std::vector<double> items;
  } cases[] = {
      {{"1", "t", "", "3"}, 0, 1, {1, 3}},   {{"t"}, 0, kErrorValue, {}},
      {{"1", "", "3"}, 1, 1, {1, 0, 3}},     {{""}, 1, 1, {}},
      {{"1", "T", "3"}, 1, kErrorValue, {}}, {{"1", "T", "", "3"}, 2, 1, {1, 3}},
      {{"1", "", "3"}, 3, 1, {1, 0, 3}},     {{"1", "", "3"}, 4, 1, {1, 3}},
      {{"1", "t"}, 4, kErrorValue, {}},      {{"1", "t"}, 5, kErrorNum, {}},
      {{"1", "#", "t"}, 0, kErrorNA, {}},    {{"t", "1", "#"}, 1, kErrorValue, {}},
  };
  for (const Case& c : cases) {
    NumberArray out;
    const TypedValue& status =
        FlattenNumbers(Range(static_cast<int32_t>(c.cells.size()), 1, c.cells), c.mode, out, &context, false);
    EXPECT_EQ(Status(status), c.status) << "mode " << c.mode << " cells " << c.cells.size();
    EXPECT_EQ(Items(out), c.items) << "mode " << c.mode;
  }
  NumberArray out;
  EXPECT_EQ(FlattenNumbers(Make().SetString(L"x"), 0, out, &context, false).real(), kErrorValue);
  EXPECT_EQ(FlattenNumbers(Make().SetBool(1), 5, out, &context, false).real(), kErrorNum);
  // An unset direct argument is one 0 in mode 3 and no item at all in mode 0; both succeed.
  EXPECT_EQ(Status(FlattenNumbers(Make(), 3, out, &context, false)), 1);
  EXPECT_EQ(Items(out), (std::vector<double>{0}));
  EXPECT_EQ(Status(FlattenNumbers(Make(), 0, out, &context, false)), 1);
  EXPECT_TRUE(Items(out).empty());
}

TEST_F(Flattening, PerTrialDataAndPerArgumentArrays) {
  TypedValue& trials = Make();
  ASSERT_TRUE(trials.ChangeKind(kKindTrialVector));
  ASSERT_TRUE(trials.PayloadAs<TrialVector>().Resize(100, &context));
  for (int32_t t = 1; t <= 100; ++t) trials.PayloadAs<TrialVector>().at(t) = t;
  NumberArray out;
  // The last argument decides whether per-trial data is accepted: true turns the 100 trials into
  // 100 items, false gives #VALUE!.
  EXPECT_EQ(Status(FlattenNumbers(trials, 0, out, &context, true)), 1);
  EXPECT_EQ(Items(out).size(), 100u);
  EXPECT_EQ(FlattenNumbers(trials, 0, out, &context, false).real(), kErrorValue);

  const TypedValue* arguments[] = {&Make().SetReal(4), &Range(3, 1, {"1", "t", "2"}), &Make().SetString(L"x")};
  std::vector<NumberArray> arrays;
  EXPECT_EQ(Status(FlattenNumberArguments(3, arguments, 2, arrays, &context)), 1);
  // The outer vector skips index 0 too, so argument k lands in arrays[k] and three arguments make
  // four entries.
  ASSERT_EQ(arrays.size(), 4u);
  EXPECT_EQ(Items(arrays[1]), (std::vector<double>{4}));
  EXPECT_EQ(Items(arrays[2]), (std::vector<double>{1, 2}));
  EXPECT_TRUE(arrays[3].empty()) << "a text argument is skipped in mode 2";
  EXPECT_EQ(Items(ConcatNumberArrays(arrays)), (std::vector<double>{4, 1, 2}));
  // Mode 0 drops the text inside the range but refuses the text passed directly.
  EXPECT_EQ(FlattenNumberArguments(3, arguments, 0, arrays, &context).real(), kErrorValue);
  const TypedValue* withTrials[] = {&trials};
  EXPECT_EQ(FlattenNumberArguments(1, withTrials, 0, arrays, &context).real(), kErrorValue);

  std::vector<ValueArray> values;
  EXPECT_EQ(Status(FlattenValueArguments(3, arguments, 2, values, &context)), 1);
  // Slot 0 plus the two numbers; the text cell between them leaves no gap.
  ASSERT_EQ(values[2].size(), 3u);
  EXPECT_EQ(values[2][2]->real(), 2.0);
  const ValueArray all = ConcatValueArrays(values, &context);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3]->real(), 2.0);
}

TEST_F(Flattening, Pairs) {
  NumberArray xs, ys;
  // Pairing goes by cell count, not orientation: 3x1 against 1x2 is #N/A, while 3x1 against 1x3
  // pairs up.
  EXPECT_EQ(FlattenNumberPairs(Range(3, 1, {"1", "2", "3"}), Range(1, 2, {"1", "2"}), 0, xs, ys, &context).real(),
            kErrorNA);
  EXPECT_EQ(Status(FlattenNumberPairs(Range(3, 1, {"1", "2", "3"}), Range(1, 3, {"4", "5", "6"}), 0, xs, ys, &context)),
            1);
  EXPECT_EQ(Items(xs), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Items(ys), (std::vector<double>{4, 5, 6}));
  // A pair needs both sides. Each row has one blank here, so mode 0 keeps no pair and gives
  // #DIV/0!.
  EXPECT_EQ(FlattenNumberPairs(Range(2, 1, {"", "2"}), Range(2, 1, {"1", ""}), 0, xs, ys, &context).real(), kErrorDiv0);
  EXPECT_EQ(Status(FlattenNumberPairs(Range(2, 1, {"", "2"}), Range(2, 1, {"1", "3"}), 1, xs, ys, &context)), 1);
  EXPECT_EQ(Items(xs), (std::vector<double>{0, 2}));
  EXPECT_EQ(Status(FlattenNumberPairs(Range(3, 1, {"1", "t", "3"}), Range(3, 1, {"1", "2", "3"}), 0, xs, ys, &context)),
            1);
  // The text in the second row of the first range also removes the 2 from the second, keeping both
  // arrays aligned.
  EXPECT_EQ(Items(ys), (std::vector<double>{1, 3}));
  EXPECT_EQ(FlattenNumberPairs(Range(2, 1, {"1", "t"}), Range(2, 1, {"1", "2"}), 5, xs, ys, &context).real(),
            kErrorNum);
  EXPECT_EQ(FlattenNumberPairs(Range(2, 1, {"1", "#"}), Range(2, 1, {"1", "2"}), 0, xs, ys, &context).real(), kErrorNA);
  EXPECT_EQ(Status(FlattenNumberPairs(Make().SetReal(2), Make().SetReal(3), 0, xs, ys, &context)), 1);
  EXPECT_EQ(FlattenNumberPairs(Make().SetString(L"2"), Make().SetReal(3), 0, xs, ys, &context).real(), kErrorValue);
  ValueArray vx, vy;
  EXPECT_EQ(Status(FlattenValuePairs(Range(2, 1, {"1", "2"}), Range(2, 1, {"3", "4"}), 0, vx, vy, &context)), 1);
  ASSERT_EQ(vy.size(), 3u);
  EXPECT_EQ(vy[2]->real(), 4.0);
}

TEST_F(Flattening, MatricesAndTheCustomTable) {
  std::optional<MatrixOwner> m;
  int32_t rows = 0, columns = 0;
  ASSERT_TRUE(ArgumentToMatrix(Range(2, 2, {"1", "", "3", "4"}), m, rows, columns, &context));
  EXPECT_EQ(rows, 2);
  // Matrix data is 1-based in both directions, and a blank cell reads as 0.
  EXPECT_EQ((*m)[1][2], 0.0);
  EXPECT_EQ((*m)[2][1], 3.0);
  EXPECT_FALSE(ArgumentToMatrix(Range(1, 2, {"1", "T"}), m, rows, columns, &context));
  // A failed conversion also discards the matrix of the earlier success, so no old data can be
  // read.
  EXPECT_FALSE(m.has_value());
  EXPECT_FALSE(ArgumentToMatrix(Make().SetReal(1), m, rows, columns, &context));

  ASSERT_TRUE(ReadCustomTable(Range(2, 2, {"1", "t", "", "T"}), m, rows, columns, &context));
  EXPECT_EQ((*m)[1][1], 1.0);
  EXPECT_EQ((*m)[1][2], kMinusInfinity);
  EXPECT_EQ((*m)[2][1], kMinusInfinity);
  EXPECT_EQ((*m)[2][2], 1.0);
  // The slots ahead of the data hold 2, matching the table's two rows and two columns.
  EXPECT_EQ((*m)[0][1], 2.0);
  EXPECT_EQ((*m)[1][0], 2.0);
  // An error argument still returns true; the NaN in the first cell is what carries it.
  ASSERT_TRUE(ReadCustomTable(Make().SetError(kSheetErrorNA), m, rows, columns, &context));
  EXPECT_TRUE(std::isnan((*m)[1][1]));
}

}  // namespace
