// SUM, PRODUCT, SUMSQ and SUMPRODUCT take a road of plain doubles when every element is a number,
// an empty cell, a Boolean or a text, and record one adjoint entry for a whole sum in the reverse
// mode. Each case here runs through the function (whichever road it takes) and through the general
// fold alone, on mixed inputs: both must give the same kind and the same value to the last bit,
// errors, derivatives and per-trial vectors included.
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "interp/functions/math/sums.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/arithmetic.h"
#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interval_value.h"
#include "interp/values/trial_vector.h"
#include "kinds_harness.h"

namespace interp_test {
namespace {

using namespace interp;

// Evaluation modes: real values, per-trial vectors, forward gradients, intervals.
constexpr int32_t kModeReal = 4, kModeTrials = 5, kModeGradient = 6, kModeReverse = 7, kModeInterval = 12;

// Evaluates one call twice, through the function itself (Road) and through the general fold
// (General), copies both results out of the context and compares them bit by bit with SameValue.
// ExpectSameRoads bundles these steps for the table tests, two of which also check the returned
// value against a hand-worked one, so that a mistake common to both roads still shows. The
// diagnosis and reverse-mode tests call Road and General themselves, because noted cells or the
// tape must be reset between the two sides. The context's mode has to be set before variables are
// made, since it decides their kind.
enum class Fn { Sum, Product, SumSq, SumProduct };

const char* NameOf(Fn fn) {
  switch (fn) {
    case Fn::Sum: return "SUM";
    case Fn::Product: return "PRODUCT";
    case Fn::SumSq: return "SUMSQ";
    case Fn::SumProduct: return "SUMPRODUCT";
  }
  // Reached only by a value outside the enumerators, as the switch returns for all four.
  return "?";
}

// Unlike ==, this tells +0 from -0 and accepts two NaNs with the same bits.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

::testing::AssertionResult SameValue(const TypedValue& road, const TypedValue& fold) {
  // The kinds must match before a payload is read, because the branch below casts both sides by
  // the road's kind.
  if (road.kind() != fold.kind())
    return ::testing::AssertionFailure() << "kind " << road.kind() << " against the fold's " << fold.kind();
  switch (road.kind()) {
    case kKindGradient: {
      const auto& a = road.PayloadAs<GradientValue>();
      const auto& b = fold.PayloadAs<GradientValue>();
      // The counts are compared before the loop, which runs to a.count and reads both gradients at
      // the same index.
      if (!SameBits(a.value, b.value) || a.count != b.count) return ::testing::AssertionFailure() << "gradient value";
      // A sparse gradient keeps no sign for a component it does not list: +0 and -0 are one there.
      for (int32_t j = 1; j <= a.count; ++j)
        if (!SameBits(a.at(j), b.at(j)) && !(a.at(j) == 0 && b.at(j) == 0))
          return ::testing::AssertionFailure() << "partial " << j;
      return ::testing::AssertionSuccess();
    }
    case kKindTrialVector: {
      const auto& a = road.PayloadAs<TrialVector>();
      const auto& b = fold.PayloadAs<TrialVector>();
      if (a.count() != b.count()) return ::testing::AssertionFailure() << "trial count";
      for (int32_t t = 1; t <= a.count(); ++t)
        if (!SameBits(a.at(t), b.at(t))) return ::testing::AssertionFailure() << "trial " << t;
      return ::testing::AssertionSuccess();
    }
    case kKindInterval: {
      const Interval& a = road.PayloadAs<IntervalValue>().value;
      const Interval& b = fold.PayloadAs<IntervalValue>().value;
      if (!SameBits(a.lower, b.lower) || !SameBits(a.upper, b.upper)) return ::testing::AssertionFailure() << "interval";
      return ::testing::AssertionSuccess();
    }
    // Scalars and errors meet here, and two different errors differ in real(). Adjoint values have
    // no branch of their own; the reverse-mode test compares their payloads and swept gradients
    // itself.
    default:
      if (!SameBits(road.real(), fold.real()))
        return ::testing::AssertionFailure() << road.real() << " against the fold's " << fold.real();
      return ::testing::AssertionSuccess();
  }
}

// Supplies short builders for arguments and the two evaluation roads. Argument lists hold pointers
// to the slots these builders return, so a list can name one value several times.
class PlainSumsTest : public KindsHarness {
 protected:
  TypedValue& Empty() { return Make(); }
  TypedValue& Int(int32_t i) { return Make().SetInteger(i); }
  TypedValue& Bool(bool b) { return Make().SetBool(b ? 1 : 0); }
  TypedValue& Text(const wchar_t* s) { return Make().SetString(s); }
  TypedValue& Error(int32_t n) { return Make().SetError(n); }
  TypedValue& Omitted() { return Make().SetScalar(kKindOmitted, 0); }
  // A value read from a cell: SUM and its kin pass over a Boolean or text given this way.
  TypedValue& FromCell(TypedValue& v) {
    // Changes the given value in place and returns that same slot; the reference, not its address,
    // is what the tests depend on.
    v.SetCellReference(CellRange{0, 1, 1, 1, 1, 1});
    return v;
  }
  TypedValue& Row(std::vector<const TypedValue*> cells) {
    TypedValue& r = Make();
    EXPECT_TRUE(r.ResizeRange(1, static_cast<int32_t>(cells.size())));
    // Elements are counted from 0, unlike the partials and trials, which start at 1. Each cell is
    // assigned into the range, so one variable can fill several positions, as x1 does in the
    // reverse-mode cases.
    for (size_t j = 0; j < cells.size(); ++j) r.Element(0, static_cast<int32_t>(j)).Assign(*cells[j]);
    return r;
  }

  const TypedValue& Road(Fn fn, const FunctionCall& call) {
    switch (fn) {
      case Fn::Sum: return EvalSum(call, false);
      case Fn::Product: return EvalProduct(call, false);
      case Fn::SumSq: return EvalSumSq(call);
      case Fn::SumProduct: return EvalSumProduct(call);
    }
    return context.Result();
  }
  // Goes straight to the folds and so bypasses whatever shorter road the functions choose. SUM,
  // PRODUCT and SUMSQ share one fold told apart by its SumFold argument, while SUMPRODUCT, which
  // works position by position across its arguments, has its own.
  const TypedValue& General(Fn fn, const FunctionCall& call) {
    switch (fn) {
      case Fn::Sum: return FoldAccumulate(call, SumFold::Sum, false);
      case Fn::Product: return FoldAccumulate(call, SumFold::Product, false);
      case Fn::SumSq: return FoldAccumulate(call, SumFold::SumSquares, false);
      case Fn::SumProduct: return FoldSumProduct(call);
    }
    return context.Result();
  }

  // The function's value by both roads; returns the road's, checked against the fold's.
  const TypedValue& ExpectSameRoads(Fn fn, const std::vector<const TypedValue*>& arguments, const std::string& label) {
    // The call keeps a bare pointer into the vector, so the vector must outlive both evaluations.
    // An empty list is allowed and gives an argument count of 0.
    const FunctionCall call{static_cast<int16_t>(arguments.size()), arguments.data(), 0, library, &context};
    TypedValue& road = Make();
    // The road's result is copied before the fold runs, because the fold may write its result to
    // the same context slot. The copy is also what the caller gets, so it stays readable after
    // further calls.
    road.Assign(Road(fn, call));
    TypedValue& fold = Make();
    fold.Assign(General(fn, call));
    EXPECT_TRUE(SameValue(road, fold)) << NameOf(fn) << " of " << label;
    return road;
  }
};

struct Expected {
  int32_t kind;
  double value;  // for an error, its number
};

// A wrong kind ends this helper only; the calling test goes on to its next case. The value
// comparison uses ==, under which -0.0 equals 0.0, so the sign of a zero is checked only between
// the two roads, by SameBits.
void ExpectResult(const TypedValue& v, Expected want, const std::string& label) {
  ASSERT_EQ(v.kind(), want.kind) << label;
  // An error's real() is not the plain sheet error number, so the expected number is converted the
  // same way first.
  if (want.kind == kKindError) EXPECT_EQ(v.real(), ErrorValueReal(static_cast<int32_t>(want.value))) << label;
  else EXPECT_EQ(v.real(), want.value) << label;
}

TEST_F(PlainSumsTest, SumProductAndSumSqAgreeOnMixedArguments) {
  context.mode = kModeReal;
  // Large enough that its square, 1e400, overflows a double while 2 * huge does not, so SUM stays
  // finite where PRODUCT and SUMSQ give #NUM!.
  const double huge = 1e200;
  struct Case {
    const char* label;
    std::vector<const TypedValue*> arguments;
    Expected sum, product, sumsq;
  };
  // Overflow is lasting: once 1.5e308 + 1.5e308 is infinite, adding -1.5e308 does not bring it
  // back, and an infinite product times 0 is NaN, still #NUM!. It also wins over an error that
  // comes later in the range.
  const Expected num{kKindError, kSheetErrorNum};
  // Where a value stands decides whether it counts. In a range, an empty cell or TRUE is passed
  // over, so the product there is 4; given directly, TRUE is 1 and an empty value is 0, so TRUE,
  // empty and 3 have the sum 4, the product 0 and the sum of squares 1 + 0 + 9 = 10. With no
  // number at all PRODUCT gives 0, not 1.
  const std::vector<Case> cases = {
      {"numbers", {&Row({&Int(2), &Real(0.5), &Int(-3)})}, {kKindReal, -0.5}, {kKindReal, -3}, {kKindReal, 13.25}},
      {"empty cells, texts and Booleans in a range",
       {&Row({&Empty(), &Text(L"7"), &Bool(true), &Real(4), &Omitted()})},
       {kKindReal, 4},
       {kKindReal, 4},
       {kKindReal, 16}},
      {"nothing but texts", {&Row({&Text(L"a"), &Empty()})}, {kKindReal, 0}, {kKindReal, 0}, {kKindReal, 0}},
      {"a Boolean and an empty value given directly",
       {&Bool(true), &Empty(), &Int(3)},
       {kKindReal, 4},
       {kKindReal, 0},
       {kKindReal, 10}},
      {"a Boolean and a text read from cells, an omitted argument",
       {&FromCell(Bool(true)), &FromCell(Text(L"5")), &Omitted(), &Real(2)},
       {kKindReal, 2},
       {kKindReal, 2},
       {kKindReal, 4}},
      {"a text given directly is converted", {&Text(L"3"), &Real(2)}, {kKindReal, 5}, {kKindReal, 6}, {kKindReal, 13}},
      {"a text that is no number", {&Text(L"x"), &Real(2)}, {kKindError, kSheetErrorValue},
       {kKindError, kSheetErrorValue}, {kKindError, kSheetErrorValue}},
      {"an error in a range", {&Row({&Real(1), &Error(kSheetErrorDiv0), &Real(2)})}, {kKindError, kSheetErrorDiv0},
       {kKindError, kSheetErrorDiv0}, {kKindError, kSheetErrorDiv0}},
      {"an error after an overflow", {&Row({&Real(1e308), &Real(1e308), &Error(kSheetErrorNA)})}, num, num, num},
      {"an overflow", {&Row({&Real(huge), &Real(huge)})}, {kKindReal, 2 * huge}, num, num},
      {"an overflow multiplied by zero", {&Real(huge), &Real(huge), &Real(0)}, {kKindReal, 2 * huge}, num, num},
      {"a sum that overflows and comes back", {&Real(1.5e308), &Real(1.5e308), &Real(-1.5e308)}, num,
       num, num},
      {"negative zero", {&Real(-0.0)}, {kKindReal, 0.0}, {kKindReal, -0.0}, {kKindReal, 0.0}},
  };
  for (const Case& c : cases) {
    ExpectResult(ExpectSameRoads(Fn::Sum, c.arguments, c.label), c.sum, std::string("SUM of ") + c.label);
    ExpectResult(ExpectSameRoads(Fn::Product, c.arguments, c.label), c.product, std::string("PRODUCT of ") + c.label);
    ExpectResult(ExpectSameRoads(Fn::SumSq, c.arguments, c.label), c.sumsq, std::string("SUMSQ of ") + c.label);
  }
}

TEST_F(PlainSumsTest, SumProductAgreesOnMixedArguments) {
  context.mode = kModeReal;
  struct Case {
    const char* label;
    std::vector<const TypedValue*> arguments;
    Expected want;
  };
  // In a range, an element that is no number makes its whole position 0, even when another row has
  // an error or the product has already overflowed there: 1e200 * 1e200 against a text adds 0,
  // leaving 1 * 1 * 3 = 3. Outside a range a text or a Boolean is #VALUE! instead. Shapes must
  // match, though a one-cell range goes with a single number: 2 * 3 = 6.
  const std::vector<Case> cases = {
      {"two rows", {&Row({&Int(1), &Real(2.5), &Int(-4)}), &Row({&Real(3), &Int(2), &Real(0.25)})}, {kKindReal, 7}},
      {"three rows", {&Row({&Int(1), &Int(2)}), &Row({&Int(3), &Int(4)}), &Row({&Int(5), &Int(6)})}, {kKindReal, 63}},
      {"empty cells, texts and Booleans count as 0",
       {&Row({&Empty(), &Real(2), &Text(L"3"), &Real(4)}), &Row({&Real(5), &Bool(true), &Real(6), &Real(0.5)})},
       {kKindReal, 2}},
      {"an error behind a text at its position is not reached",
       {&Row({&Text(L"a"), &Real(1)}), &Row({&Error(kSheetErrorDiv0), &Real(2)})},
       {kKindReal, 2}},
      {"an error ahead of a text at its position", {&Row({&Error(kSheetErrorDiv0), &Real(1)}), &Row({&Text(L"a"), &Real(2)})},
       {kKindReal, 2}},
      {"an error at a position of numbers",
       {&Row({&Real(1), &Error(kSheetErrorNA)}), &Row({&Real(1), &Real(2)})},
       {kKindError, kSheetErrorNA}},
      {"a product that overflows", {&Row({&Real(1e200), &Real(1)}), &Row({&Real(1e200), &Real(1)})},
       {kKindError, kSheetErrorNum}},
      {"an overflow cleared by a text at its position",
       {&Row({&Real(1e200), &Real(1)}), &Row({&Real(1e200), &Real(1)}), &Row({&Text(L""), &Real(3)})},
       {kKindReal, 3}},
      {"a sum that overflows", {&Row({&Real(1e308), &Real(1e308)}), &Row({&Real(1), &Real(1)})},
       {kKindError, kSheetErrorNum}},
      {"single numbers", {&Int(3), &Real(0.5)}, {kKindReal, 1.5}},
      {"a single text", {&Text(L"2"), &Real(3)}, {kKindError, kSheetErrorValue}},
      {"a single Boolean", {&Bool(true)}, {kKindError, kSheetErrorValue}},
      {"ranges of different shapes", {&Row({&Real(1), &Real(2)}), &Row({&Real(1)})}, {kKindError, kSheetErrorValue}},
      {"a range and a single number", {&Row({&Real(2)}), &Real(3)}, {kKindReal, 6}},
      {"nothing but texts", {&Row({&Text(L"a")}), &Row({&Text(L"b")})}, {kKindReal, 0}},
  };
  for (const Case& c : cases)
    ExpectResult(ExpectSameRoads(Fn::SumProduct, c.arguments, c.label), c.want, std::string("SUMPRODUCT of ") + c.label);
  // No argument at all.
  ExpectResult(ExpectSameRoads(Fn::SumProduct, {}, "no argument"), {kKindError, kSheetErrorValue}, "SUMPRODUCT()");
}

// Elements that carry derivatives, intervals or per-trial values, among plain ones: the functions
// give the general fold's value of that kind.
TEST_F(PlainSumsTest, DerivativesIntervalsAndTrialsAmongPlainElementsAgree) {
  const Fn all[] = {Fn::Sum, Fn::Product, Fn::SumSq, Fn::SumProduct};
  struct ModeCase {
    const char* label;
    int32_t mode;
    int32_t kind;
  };
  const ModeCase modes[] = {
      {"gradients", kModeGradient, kKindGradient},
      {"intervals", kModeInterval, kKindInterval},
  };
  // Two partials, one for each of the variables made in the loop.
  context.derivativeLength = 2;
  for (const ModeCase& m : modes) {
    context.mode = m.mode;
    const TypedValue& x1 = Variable(1, 1.5);
    const TypedValue& x2 = Variable(2, -2);
    // Confirms that the mode gave the variable the intended kind; otherwise the lists below would
    // hold plain numbers and compare nothing new.
    ASSERT_EQ(x1.kind(), m.kind) << m.label;
    // In the first list SUMPRODUCT keeps only x1 * 2, since each other position holds an empty
    // cell, a Boolean or a text; with gradients that is the value 3 and the partials (2, 0). The
    // last list has an error in it.
    const std::vector<std::vector<const TypedValue*>> argumentLists = {
        {&Row({&x1, &Empty(), &Real(3), &Text(L"t")}), &Row({&Real(2), &x2, &Bool(true), &x1})},
        {&Row({&Real(3), &x2}), &Row({&Real(2), &Real(-1)})},
        {&Row({&x1, &Error(kSheetErrorDiv0)}), &Row({&Real(1), &Real(1)})},
    };
    for (size_t i = 0; i < argumentLists.size(); ++i)
      for (Fn fn : all) {
        const TypedValue& v = ExpectSameRoads(fn, argumentLists[i], std::string(m.label) + " list " + std::to_string(i));
        // The last list is left out because its error replaces the gradient or interval as the
        // result.
        if (i < 2) {
          EXPECT_EQ(v.kind(), m.kind) << NameOf(fn) << " of " << m.label << " list " << i;
        }
      }
  }
  context.mode = kModeTrials;
  const TypedValue& trials = Trials({1, 2, 3});
  // For SUMPRODUCT the trials 1, 2, 3 give 4 * trial + 2 * 3 + 0, that is 10, 14 and 18: the plain
  // position is added to every trial and the empty one adds nothing.
  const std::vector<const TypedValue*> withTrials = {&Row({&trials, &Real(2), &Empty()}), &Row({&Real(4), &Int(3), &Real(1)})};
  for (Fn fn : all) {
    const TypedValue& v = ExpectSameRoads(fn, withTrials, "per-trial values");
    EXPECT_EQ(v.kind(), kKindTrialVector) << NameOf(fn);
  }
}

// While a diagnosis checks the evaluation, the additions of a sum are watched for lost
// significance: the functions note the same cells as the general fold.
TEST_F(PlainSumsTest, DiagnosisNotesTheSameSignificanceLossOnBothRoads) {
  context.mode = kModeReal;
  context.diagnosis = std::make_unique<ModelDiagnosis>(context);
  context.checkEvaluation = 1;
  const CellRef cell{0, 1, 4, 2};
  context.currentCell = &cell;
  // Doubles near 1e20 lie thousands apart, so 1e20 + 1 is still 1e20 and the 1 is lost; after
  // -1e20 and 3 the first row sums to 3 instead of 4. The row of ones leaves these terms unchanged
  // in SUMPRODUCT.
  const std::vector<const TypedValue*> arguments = {&Row({&Real(1e20), &Real(1), &Real(-1e20), &Real(3)}),
                                                    &Row({&Real(1), &Real(1), &Real(1), &Real(1)})};
  for (Fn fn : {Fn::Sum, Fn::SumProduct}) {
    const FunctionCall call{static_cast<int16_t>(arguments.size()), arguments.data(), 0, library, &context};
    context.diagnosis->ClearCells();
    TypedValue& road = Make();
    road.Assign(Road(fn, call));
    // The count is taken now, since the cells are cleared again before the fold runs.
    const size_t noted = context.diagnosis->SignificanceCells().size();
    context.diagnosis->ClearCells();
    TypedValue& fold = Make();
    fold.Assign(General(fn, call));
    EXPECT_TRUE(SameValue(road, fold)) << NameOf(fn);
    // Without this, two roads that note nothing at all would pass the equality below.
    EXPECT_GT(noted, 0u) << NameOf(fn);
    EXPECT_EQ(noted, context.diagnosis->SignificanceCells().size()) << NameOf(fn);
  }
  // The pointer refers to a local variable, so it is cleared before that variable goes out of
  // scope and the fixture is torn down.
  context.currentCell = nullptr;
}

// In the reverse mode a sum over ranges is one entry on the tape, where the fold records one or two
// per term. Each side is recorded afresh (its argument entries, the function, the result times 0.3 so
// that the sweep starts from an adjoint other than 1) and swept: value and gradient must be the
// fold's to the last bit, and the road's recording must be the arguments' entries plus two.
TEST_F(PlainSumsTest, ReverseSumsAreOneEntryWithTheFoldsDerivatives) {
  context.mode = kModeReverse;
  constexpr int32_t n = 3;
  context.derivativeLength = n;
  DerivativeState& d = Derivatives(&context);
  // The capacity is set before the allocation, which is given nothing but the context; without a
  // tape the recordings below could not be made, so a failure ends the test.
  d.tapeCapacity = 8;
  ASSERT_TRUE(AllocateAdjointTape(&context));
  using Arguments = std::vector<const TypedValue*>;
  struct Case {
    const char* label;
    Fn fn;
    // A function instead of a finished list, because the entries among the arguments must be
    // recorded anew after the tape is rewound for each side.
    std::function<Arguments(const TypedValue&, const TypedValue&, const TypedValue&)> arguments;
    bool oneEntry;  // the road records a single entry for the function
  };
  // An entry made from variables (a positive reference among the terms).
  auto product = [this](const TypedValue& a, const TypedValue& b) -> const TypedValue& {
    // The product is copied to a slot of its own, so it survives the evaluation that follows.
    // Making it adds an entry to the tape, which is why the arguments' entries are counted apart.
    return Make().Assign(MulValueValue(a, b));
  };
  const std::vector<Case> cases = {
      {"SUM over a range with gaps, a variable and an entry", Fn::Sum,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue& x3) -> Arguments {
         return {&Row({&x1, &Empty(), &Real(3), &Text(L"t"), &x2, &x1}), &x3, &product(x1, x2)};
       },
       true},
      {"SUMSQ of variables, a number and an entry", Fn::SumSq,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue& x3) -> Arguments {
         return {&Row({&x1, &Real(2), &product(x2, x3), &x1})};
       },
       true},
      {"SUMPRODUCT of one range", Fn::SumProduct,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue& x3) -> Arguments {
         return {&Row({&x1, &x2, &Real(3), &product(x1, x3)})};
       },
       true},
      {"SUMPRODUCT of two ranges, a text position and a variable twice", Fn::SumProduct,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue& x3) -> Arguments {
         // The sum is x1 x2 + 2 x1 + 0.5 x2 + x1 x1, as the text drops the position holding x3. At
         // (1.5, -2, 0.7) this is -3 + 3 - 1 + 2.25 = 1.25, with the gradient (3, 2, 0) before the
         // scaling by 0.3.
         return {&Row({&x1, &Real(2), &Text(L"a"), &x2, &x1}),
                 &Row({&x2, &x1, &x3, &Real(0.5), &x1})};
       },
       true},
      {"SUMPRODUCT of numbers, then variables", Fn::SumProduct,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue&) -> Arguments {
         return {&Row({&Real(0.1), &x1}), &Row({&Real(0.7), &product(x1, x2)})};
       },
       true},
      {"SUMPRODUCT of three ranges (the fold's chain)", Fn::SumProduct,
       [&](const TypedValue& x1, const TypedValue& x2, const TypedValue& x3) -> Arguments {
         // Here the road uses the fold, so its number of entries is not checked; the value and the
         // gradient still are.
         return {&Row({&x1, &x2}), &Row({&x3, &Real(0.3)}), &Row({&x2, &x1})};
       },
       false},
  };
  // The two lengths are tape positions: after the arguments were built, and after the function and
  // its scaling.
  struct Recording {
    TypedValue* value;
    std::vector<double> gradient;
    int32_t arguments, total;
  };
  auto record = [&](const Case& c, bool fold) {
    context.tapeLength = 0;
    const Arguments arguments = c.arguments(Variable(1, 1.5), Variable(2, -2), Variable(3, 0.7));
    // The tape length is read after the arguments exist and before the function runs, so it counts
    // just their entries.
    Recording r{&Make(), std::vector<double>(n, 0.0), context.tapeLength, 0};
    const FunctionCall call{static_cast<int16_t>(arguments.size()), arguments.data(), 0, library, &context};
    r.value->Assign(fold ? General(c.fn, call) : Road(c.fn, call));
    TypedValue& scaled = Make();
    scaled.Assign(MulValueReal(*r.value, 0.3));
    // Read before the sweep, so that it reflects the recording alone.
    r.total = context.tapeLength;
    EXPECT_TRUE(AdjointSweep(r.gradient, true, false, &context)) << c.label;
    return r;
  };
  for (const Case& c : cases) {
    const Recording road = record(c, false);
    // This rewinds the tape the road used. By then the road's gradient and lengths are stored in
    // its Recording, and its value is held in the copied payload.
    const Recording fold = record(c, true);
    ASSERT_EQ(road.value->kind(), kKindAdjoint) << c.label;
    ASSERT_EQ(fold.value->kind(), kKindAdjoint) << c.label;
    EXPECT_TRUE(SameBits(road.value->PayloadAs<AdjointEntry>().value, fold.value->PayloadAs<AdjointEntry>().value))
        << c.label;
    for (int32_t j = 0; j < n; ++j)
      EXPECT_TRUE(SameBits(road.gradient[static_cast<size_t>(j)], fold.gradient[static_cast<size_t>(j)]))
          << c.label << ": partial " << j + 1 << " " << road.gradient[static_cast<size_t>(j)] << " against the fold's "
          << fold.gradient[static_cast<size_t>(j)];
    if (c.oneEntry) {
      // The two entries are the function and the scaling. For the SUMSQ case the arguments hold
      // one product, so the total is 1 + 2 = 3.
      EXPECT_EQ(road.total, road.arguments + 2) << c.label;
    }
    // Makes sure that the fold really took the longer way; if it too recorded one entry, the two
    // sides would no longer be independent.
    EXPECT_GT(fold.total, fold.arguments + 2) << c.label;
  }
  // By hand: SUMPRODUCT((x1, x2), (3, x1)) = 3 x1 + x2 x1 has the gradient (3 + x2, x1, 0).
  context.tapeLength = 0;
  const TypedValue& x1 = Variable(1, 1.5);
  const TypedValue& x2 = Variable(2, -2);
  const Arguments arguments = {&Row({&x1, &x2}), &Row({&Real(3), &x1})};
  const FunctionCall call{2, arguments.data(), 0, library, &context};
  TypedValue& v = Make();
  v.Assign(EvalSumProduct(call));
  ASSERT_EQ(v.kind(), kKindAdjoint);
  EXPECT_EQ(v.PayloadAs<AdjointEntry>().value, 1.5);
  // The variables add no entries of their own and nothing is scaled here, so the function's entry
  // is the only one.
  EXPECT_EQ(context.tapeLength, 1);
  std::vector<double> g(n, 0.0);
  ASSERT_TRUE(AdjointSweep(g, true, false, &context));
  // With x1 = 1.5 and x2 = -2 the partials are 3 - 2 = 1 and 1.5, and the third variable does not
  // occur. The numbers involved are exact in binary, so exact equality is fitting.
  EXPECT_EQ(g, (std::vector<double>{1, 1.5, 0}));
  // A position with an error leaves the sum to the fold, which gives the error.
  context.tapeLength = 0;
  // The variables made above can be used again after the rewind, because they do not refer to
  // entries on the tape.
  const Arguments withError = {&Row({&x1, &Error(kSheetErrorNA)}), &Row({&Real(1), &Real(2)})};
  const FunctionCall errorCall{2, withError.data(), 0, library, &context};
  EXPECT_EQ(EvalSumProduct(errorCall).kind(), kKindError);
}

}  // namespace
}  // namespace interp_test
