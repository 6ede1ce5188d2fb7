// Linearity entries (kind 15) and the linearity tape: the entries that operators and functions
// append, the backward pass, the tape's errors and growth; and the two structure analyses side by
// side: the linearity tape and the dependency pass give the same class per variable over a table
// of formulas, and finite differences of the same formulas confirm the linear and quadratic ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <span>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/value_text.h"
#include "structure_fixture.h"

using namespace interp;
using interp_test::IsError;

namespace {

class LinearityTapeTest : public interp_test::StructureFixture {
 public:
  // Mode 15 over n variables with a tape measured for capacity operations.
  void StartTape(int32_t n, int32_t capacity) {
    Start(15, n);
    context.measuredOperationCount = capacity;
    ASSERT_TRUE(LinearityTape::Allocate(&context));
    context.tapeLength = 0;
  }
  TypedValue& Entry(LinearityResult e) {
    TypedValue& v = Make();
    EXPECT_NE(e, nullptr);
    if (e) v.SetLinearityEntry(*e);
    return v;
  }
  static const LinearityEntry& E(const TypedValue& v) { return v.PayloadAs<LinearityEntry>(); }
  // Classes 1..n of the evaluation so far, or of the result entry root.
  std::vector<int32_t> Pass(int32_t n, int32_t root = 0) {
    std::vector<int32_t> classes(static_cast<size_t>(n) + 1, 0);
    LinearityBackwardPass(classes, false, &context, root);
    return std::vector<int32_t>(classes.begin() + 1, classes.end());
  }
};

TEST_F(LinearityTapeTest, WorkedClasses) {
  StartTape(3, 16);
  Keep(AddValueValue(Var(1), Var(2)));
  EXPECT_EQ(Pass(2), (std::vector<int32_t>{1, 1}));

  StartTape(3, 16);
  Keep(MulValueValue(Var(1), Var(2)));
  EXPECT_EQ(Pass(2), (std::vector<int32_t>{2, 2}));

  StartTape(3, 16);
  Entry(LinearityPowReal(E(Keep(AddValueReal(Var(1), 1.0))), 2.0));  // (x + 1) ^ 2
  EXPECT_EQ(Pass(1), (std::vector<int32_t>{2}));

  StartTape(3, 16);
  // x * y * z is cubic: z, too, enters a product with a factor that is not linear.
  Keep(MulValueValue(Keep(MulValueValue(Var(1), Var(2))), Var(3)));
  EXPECT_EQ(Pass(3), (std::vector<int32_t>{3, 3, 3}));

  StartTape(3, 16);
  LinearityNonsmoothUnary(Keep(AddValueValue(Var(1), Var(2))), false);
  EXPECT_EQ(Pass(2), (std::vector<int32_t>{4, 4}));
}

TEST_F(LinearityTapeTest, PowersAndConstantFactors) {
  struct Case {
    const char* formula;
    std::function<void(LinearityTapeTest&, TypedValue& x)> build;
    int32_t cls;
  };
  const Case cases[] = {
      {"x^1", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityPowReal(E(x), 1.0)); }, 1},
      {"x^2", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityPowReal(E(x), 2.0)); }, 2},
      {"x^0.62", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityPowReal(E(x), 0.62)); }, 3},
      {"x&\"\"", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(ConcatValues(x, t.Make().SetString(L""))); }, 4},
      {"x^3", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityPowReal(E(x), 3.0)); }, 3},
      {"2^x", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityRealPow(2.0, E(x))); }, 3},
      {"x^x", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearityPowBoth(E(x), E(x))); }, 3},
      {"SQ(x)", [](LinearityTapeTest& t, TypedValue& x) { t.Entry(LinearitySquare(E(x))); }, 2},
      {"0*x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(MulRealValue(0.0, x)); }, 0},
      {"x*0", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(MulValueValue(x, t.Real(0.0))); }, 0},
      {"0/x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(DivRealValue(0.0, x)); }, 0},
      {"1/x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(DivRealValue(1.0, x)); }, 3},
      {"x/4", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(DivValueReal(x, 4.0)); }, 1},
      {"5-x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(SubRealValue(5.0, x)); }, 1},
      {"-x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(x.Negate()); }, 1},
      {"x/x", [](LinearityTapeTest& t, TypedValue& x) { t.Keep(DivValueValue(x, x)); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    StartTape(1, 4);
    c.build(*this, Var(1));
    EXPECT_EQ(context.tapeLength, 1);
    EXPECT_EQ(Pass(1), (std::vector<int32_t>{c.cls}));
  }
}

TEST_F(LinearityTapeTest, DivisionByZeroAppendsNothing) {
  StartTape(1, 4);
  TypedValue& x = Var(1);
  EXPECT_EQ(LinearityDivReal(E(x), 0.0), &E(x));  // the dividend's entry
  EXPECT_EQ(context.firstErrorCode, kInterpDivisionByZero);
  EXPECT_EQ(context.tapeLength, 0);
  // The operator answers #DIV/0! before the family is asked.
  ResetFirstError(&context);
  EXPECT_TRUE(IsError(DivValueReal(x, 0.0), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueValue(x, Real(0.0)), kSheetErrorDiv0));
  EXPECT_EQ(context.tapeLength, 0);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(LinearityTapeTest, UnknownFunctionOfTwoVariables) {
  StartTape(2, 4);
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  const TypedValue* args[] = {&x, &y};
  SetCell(1, 2, 3);
  ASSERT_TRUE(MergeLinearityArgsUnknown(2, args, &context));
  EXPECT_EQ(context.tapeLength, 2);  // one entry per argument
  // The result depends on both.
  ASSERT_EQ(context.Result().kind(), kKindLinearity);
  EXPECT_EQ(Pass(2, E(context.Result()).own), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(context.diagnostics.perType[kDiagUnknownFunction - 1], 1);
  EXPECT_EQ(firstCells[1].cell, cell);

  // After an earlier diagnostic the unknown function records none.
  StartTape(2, 4);
  context.diagnostics = {};
  RecordNonsmoothAtCell(&context);
  TypedValue& x2 = Var(1);
  const TypedValue* one[] = {&x2};
  ASSERT_TRUE(MergeLinearityArgsUnknown(1, one, &context));
  EXPECT_EQ(context.diagnostics.count, 1);
  EXPECT_EQ(context.diagnostics.firstType, kDiagNonsmooth);

  context.mode = 16;
  EXPECT_FALSE(MergeLinearityArgsUnknown(1, one, &context));
}

TEST_F(LinearityTapeTest, TheTapeGrowsBeyondTheMeasuredCount) {
  StartTape(2, 1);
  TypedValue& x = Var(1);
  TypedValue* v = &Keep(AddValueValue(x, Var(2)));
  for (int i = 0; i < 200; ++i) v = &Keep(MulValueReal(*v, 2.0));
  v = &Keep(MulValueValue(*v, x));
  EXPECT_EQ(context.tapeLength, 202);
  EXPECT_GE(context.linearityTape->capacity(), 202);
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_EQ(Pass(2), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(E(*v).own, 202);
}

TEST_F(LinearityTapeTest, NoMeasuredTapeIsError37) {
  Start(15, 1);
  context.measuredOperationCount = -1;
  EXPECT_FALSE(LinearityTape::Allocate(&context));
  EXPECT_EQ(context.firstErrorCode, kInterpMissingCountingPass);
  // Appending without a tape records the same error and gives no entry.
  ResetFirstError(&context);
  EXPECT_TRUE(IsError(AddValueReal(Var(1), 1.0), kSheetErrorValue));
  EXPECT_EQ(context.firstErrorCode, kInterpMissingCountingPass);
  EXPECT_EQ(context.tapeLength, 0);
}

TEST_F(LinearityTapeTest, BackwardPassRecordsFirstCellsAndZeroBasedOutput) {
  StartTape(2, 8);
  SetCell(3, 9, 4);
  TypedValue& x = Var(1);
  TypedValue& y = Var(2);
  TypedValue& y1 = Keep(AddValueReal(y, 1.0));
  Keep(MulValueValue(x, y1));
  std::vector<int32_t> classes(2, 0);
  LinearityBackwardPass(classes, true, &context);
  EXPECT_EQ(classes, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(firstCells[1].cell, cell);
  EXPECT_EQ(firstCells[2].cell, cell);
  // A caller's array too short for a variable: that variable is skipped.
  std::vector<int32_t> shortArray(1, 0);
  LinearityBackwardPass(shortArray, true, &context);
  EXPECT_EQ(shortArray, (std::vector<int32_t>{2}));
}

// ---- The two analyses side by side ----

// Formulas written once and evaluated in mode 4 (numbers), 15 (linearity tape) or 16 (dependency
// classes). The worksheet functions are stood in for by the merges they would call.
class Formulas {
 public:
  explicit Formulas(interp_test::StructureFixture& f) : f_(f) {}

  TypedValue& Add(const TypedValue& a, const TypedValue& b) { return f_.Keep(AddValueValue(a, b)); }
  TypedValue& Sub(const TypedValue& a, const TypedValue& b) { return f_.Keep(SubValueValue(a, b)); }
  TypedValue& Mul(const TypedValue& a, const TypedValue& b) { return f_.Keep(MulValueValue(a, b)); }
  TypedValue& Div(const TypedValue& a, const TypedValue& b) { return f_.Keep(DivValueValue(a, b)); }
  TypedValue& AddC(const TypedValue& a, double c) { return f_.Keep(AddValueReal(a, c)); }
  TypedValue& MulC(double c, const TypedValue& a) { return f_.Keep(MulRealValue(c, a)); }
  TypedValue& Less(const TypedValue& a, const TypedValue& b) { return f_.Keep(CompareLess(a, b)); }

  TypedValue& Pow(const TypedValue& a, double p) {
    if (a.kind() == kKindLinearity) return Entry(LinearityPowReal(a.PayloadAs<LinearityEntry>(), p));
    if (a.kind() == kKindDependency) return f_.Keep(p == 2.0 ? DependencyQuadraticUnary(a) : DependencySmoothUnary(a));
    return f_.Real(std::pow(a.real(), p));
  }
  TypedValue& RealPow(double c, const TypedValue& a) {
    if (a.kind() == kKindLinearity) return Entry(LinearityRealPow(c, a.PayloadAs<LinearityEntry>()));
    if (a.kind() == kKindDependency) return f_.Keep(DependencySmoothUnary(a));
    return f_.Real(std::pow(c, a.real()));
  }
  TypedValue& Exp(const TypedValue& a) { return Smooth(a, [](double x) { return std::exp(x); }); }
  TypedValue& Ln(const TypedValue& a) { return Smooth(a, [](double x) { return std::log(x); }); }
  TypedValue& Abs(const TypedValue& a) {
    const bool merged = Mode() == 15 ? MergeLinearityArgNonsmooth(a, false) : MergeDependencyArgNonsmooth(a, false);
    return merged ? f_.Keep(Slot()) : f_.Real(std::fabs(a.real()));
  }
  TypedValue& Max(const TypedValue& a, const TypedValue& b) {
    const bool merged = Mode() == 15 ? MergeLinearityArgsNonsmooth2(a, b) : MergeDependencyArgsNonsmooth2(a, b);
    return merged ? f_.Keep(Slot()) : f_.Real(std::fmax(a.real(), b.real()));
  }
  // The condition nonsmooth, the branches smooth (the condition switches them on and off).
  TypedValue& If(const TypedValue& c, const TypedValue& a, const TypedValue& b) {
    const bool merged = Mode() == 15 ? MergeLinearityArgNonsmooth(c, false) : MergeDependencyArgNonsmooth(c, false);
    if (!merged) return f_.Keep(c.real() != 0.0 ? a : b);
    for (const TypedValue* branch : {&a, &b}) Mode() == 15 ? LinearitySmoothArg(*branch) : DependencySmoothArg(*branch);
    return f_.Keep(Slot());
  }

 private:
  int32_t Mode() { return f_.Make().context()->mode; }
  TypedValue& Slot() { return f_.Make().context()->Result(); }
  TypedValue& Entry(LinearityResult e) {
    TypedValue& v = f_.Make();
    if (e) v.SetLinearityEntry(*e);
    return v;
  }
  template <class F>
  TypedValue& Smooth(const TypedValue& a, F f) {
    const bool merged = Mode() == 15 ? MergeLinearityArgSmooth(a) : MergeDependencyArgSmooth(a);
    return merged ? f_.Keep(Slot()) : f_.Real(f(a.real()));
  }

  interp_test::StructureFixture& f_;
};

using TapeFormula = std::function<TypedValue&(Formulas&, TypedValue& x, TypedValue& y, TypedValue& z)>;

struct AnalysisCase {
  const char* formula;
  TapeFormula f;
  std::vector<int32_t> classes;  // of x, y and z
};

class TwoAnalyses : public LinearityTapeTest {
 protected:
  std::vector<int32_t> ByLinearityTape(const TapeFormula& f) {
    StartTape(3, 2);  // measured short on purpose: the tape grows
    Formulas ops(*this);
    const TypedValue& r = f(ops, Var(1), Var(2), Var(3));
    return Pass(3, r.kind() == kKindLinearity ? std::max(E(r).own, 0) : 0);
  }
  std::vector<int32_t> ByDependencyPass(const TapeFormula& f) {
    Start(16, 3);
    Formulas ops(*this);
    const TypedValue& r = f(ops, Var(1), Var(2), Var(3));
    if (r.kind() != kKindDependency) return {0, 0, 0};
    return Classes(r);
  }
  double Value(const TapeFormula& f, const double* p) {
    Start(4, 3);
    Formulas ops(*this);
    return f(ops, Var(1, p[0]), Var(2, p[1]), Var(3, p[2])).real();
  }
};

const AnalysisCase kAgreeing[] = {
    {"x+2*y-z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Sub(o.Add(x, o.MulC(2, y)), z);
     }, {1, 1, 1}},
    {"x*y+z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Mul(x, y), z);
     }, {2, 2, 1}},
    {"(x+y)^2-3*z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Sub(o.Pow(o.Add(x, y), 2), o.MulC(3, z));
     }, {2, 2, 1}},
    {"x*x+y*z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Mul(x, x), o.Mul(y, z));
     }, {2, 2, 2}},
    {"(x*y)*(x*y)", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
       return o.Mul(o.Mul(x, y), o.Mul(x, y));
     }, {3, 3, 0}},
    {"x^3+y", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
       return o.Add(o.Pow(x, 3), y);
     }, {3, 1, 0}},
    {"2^x+y/4", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.RealPow(2, x), o.Div(y, o.AddC(o.Sub(z, z), 4)));
     }, {3, 3, 3}},
    {"x/y+z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Div(x, y), z);
     }, {3, 3, 1}},
    {"EXP(x)+LN(y)+z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Add(o.Exp(x), o.Ln(y)), z);
     }, {3, 3, 1}},
    {"ABS(x-y)+z*z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Abs(o.Sub(x, y)), o.Mul(z, z));
     }, {4, 4, 2}},
    {"MAX(x,y*y)+z", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Add(o.Max(x, o.Mul(y, y)), z);
     }, {4, 4, 1}},
    {"IF(x<y,z,2*z)", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.If(o.Less(x, y), z, o.MulC(2, z));
     }, {4, 4, 3}},
    {"(x*y+z)^2", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
       return o.Pow(o.Add(o.Mul(x, y), z), 2);
     }, {3, 3, 3}},
    {"ABS(x)*y", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
       return o.Mul(o.Abs(x), y);
     }, {4, 3, 0}},
    {"0*x+y", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
       return o.Add(o.MulC(0, x), y);
     }, {0, 1, 0}},
    {"LN(EXP(x))*3+y*y*2", [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
       return o.Add(o.MulC(3, o.Ln(o.Exp(x))), o.MulC(2, o.Mul(y, y)));
     }, {3, 2, 0}},
};

TEST_F(TwoAnalyses, LinearityTapeAndDependencyPassAgree) {
  for (const AnalysisCase& c : kAgreeing) {
    SCOPED_TRACE(c.formula);
    const std::vector<int32_t> tape = ByLinearityTape(c.f);
    const std::vector<int32_t> pass = ByDependencyPass(c.f);
    EXPECT_EQ(tape, pass);
    EXPECT_EQ(tape, c.classes);
    EXPECT_EQ(context.errorCount, 0);
  }
}

// A product judged by its factors as a whole: a factor that is not linear makes every variable of
// the product smooth, on the tape too, although z enters (x * y) * z only through one product.
TEST_F(TwoAnalyses, AProductWithANonlinearFactorIsSmoothInEveryVariable) {
  const TapeFormula xyz = [](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
    return o.Mul(o.Mul(x, y), z);
  };
  EXPECT_EQ(ByLinearityTape(xyz), (std::vector<int32_t>{3, 3, 3}));
  EXPECT_EQ(ByDependencyPass(xyz), (std::vector<int32_t>{3, 3, 3}));
}

// x + y in one cell, times z in the next, plus EXP(y) in a third: the class of each variable arises
// where the tape and the class vectors both say.
TEST_F(TwoAnalyses, BothNameTheCellWhereEachClassArose) {
  const TapeFormula f = [this](Formulas& o, TypedValue& x, TypedValue& y, TypedValue& z) -> TypedValue& {
    SetCell(1, 1, 1);
    TypedValue& t = o.Add(x, y);
    SetCell(1, 2, 1);
    TypedValue& u = o.Mul(t, z);
    SetCell(1, 3, 1);
    return o.Add(u, o.Exp(y));
  };
  const int32_t rows[] = {2, 3, 2};  // of x, y and z
  EXPECT_EQ(ByLinearityTape(f), (std::vector<int32_t>{2, 3, 2}));
  for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(firstCells[static_cast<size_t>(j)].cell.row, rows[j - 1]) << j;
  EXPECT_EQ(ByDependencyPass(f), (std::vector<int32_t>{2, 3, 2}));
  for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(firstCells[static_cast<size_t>(j)].cell.row, rows[j - 1]) << j;
}

// An operation whose value the result does not use (an argument a function looked at and dropped)
// adds nothing to the result's classes or cells.
TEST_F(TwoAnalyses, TheTapeLeavesOutWhatTheResultDoesNotUse) {
  const TapeFormula f = [this](Formulas& o, TypedValue& x, TypedValue& y, TypedValue&) -> TypedValue& {
    SetCell(1, 1, 1);
    TypedValue& kept = o.Add(x, y);
    SetCell(1, 2, 1);
    o.Mul(o.Mul(x, x), y);
    return kept;
  };
  EXPECT_EQ(ByLinearityTape(f), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(firstCells[1].cell.row, 1);
  EXPECT_EQ(firstCells[1].highestClass, 1);
}

// Numerical evidence: a formula classed linear in a variable has the same difference quotient in
// it everywhere; one classed quadratic has the same second difference everywhere; class 0 none.
TEST_F(TwoAnalyses, FiniteDifferencesConfirmLinearAndQuadraticClasses) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> box(0.5, 2.5);
  const double h = 1e-3;
  for (const AnalysisCase& c : kAgreeing) {
    SCOPED_TRACE(c.formula);
    for (int v = 0; v < 3; ++v) {
      const int32_t cls = c.classes[static_cast<size_t>(v)];
      if (cls > 2) continue;
      std::vector<double> slopes;
      for (int trial = 0; trial < 6; ++trial) {
        double p[3] = {box(random), box(random), box(random)};
        const double f0 = Value(c.f, p);
        p[v] += h;
        const double f1 = Value(c.f, p);
        p[v] -= 2 * h;
        const double fm = Value(c.f, p);
        slopes.push_back(cls == 2 ? (f1 - 2 * f0 + fm) / (h * h) : (f1 - fm) / (2 * h));
        if (cls == 0) {
          EXPECT_NEAR(f1, f0, 1e-9 * (1 + std::fabs(f0)));
        }
      }
      for (double s : slopes) EXPECT_NEAR(s, slopes[0], cls == 2 ? 1e-3 : 1e-7) << "variable " << v + 1;
    }
  }
}

}  // namespace
