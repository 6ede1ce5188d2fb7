// Derivative formula texts: the builders' simplifications and classes, the length guards, and a
// second method for the texts themselves: the value and derivative texts of a table of formulas,
// typed into the stand-in spreadsheet as formulas at a point, give the numeric gradient there,
// also when the texts grow long enough to be spilled into helper cells.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "derivative_expr.h"
#include "interp/values/derivative_text.h"
#include "interp/values/error_codes.h"
#include "sheet/value.h"
#include "sheet/workbook.h"

using namespace interp;
using namespace interp_test;

namespace {

std::wstring Body(const std::wstring& t) { return t.substr(1); }
std::wstring Bracketed(const std::wstring& t) { return TextClass(t) != 0 ? L"(" + Body(t) + L")" : Body(t); }

// A writer that names functions as the spreadsheet does, denotes variable j by cell (row 1,
// column j), and spills a text into the next helper cell of column H.
class SheetWriter : public CWriter {
 public:
  explicit SheetWriter(sheet::Sheet* sheet) : sheet_(sheet) {}
  bool FunctionName(int32_t id, std::string_view, std::wstring& out) override {
    static const std::map<int32_t, const wchar_t*> names = {
        {kFunctionAbs, L"ABS"},   {kFunctionAcos, L"ACOS"}, {kFunctionAsin, L"ASIN"}, {kFunctionAtan, L"ATAN"},
        {kFunctionCos, L"COS"},   {kFunctionCosh, L"COSH"}, {kFunctionExp, L"EXP"},   {kFunctionLn, L"LN"},
        {kFunctionSign, L"SIGN"}, {kFunctionSin, L"SIN"},   {kFunctionSinh, L"SINH"}, {kFunctionSqrt, L"SQRT"},
        {kFunctionTan, L"TAN"},   {kFunctionTanh, L"TANH"}, {kFunctionMax, L"MAX"},   {kFunctionMin, L"MIN"}};
    auto it = names.find(id);
    if (it == names.end()) return false;
    out = it->second;
    return true;
  }
  bool VariableText(std::wstring& out, int32_t index) override {
    out = L"0" + std::wstring(1, static_cast<wchar_t>(L'A' + index)) + L"1";
    return true;
  }
  bool SquareText(const std::wstring& text, std::wstring& out) override {
    out = L"0(" + Bracketed(text) + L"^2)";
    return true;
  }
  bool PowerText(const std::wstring& base, const std::wstring& exponent, std::wstring& out) override {
    out = L"0(" + Bracketed(base) + L"^(" + Body(exponent) + L"))";
    return true;
  }
  bool Spill(std::wstring& text) override {
    ++spills;
    longest = std::max(longest, text.size());
    if (!sheet_) {
      text = L"0S";
      return true;
    }
    const int32_t row = next_++;
    EXPECT_TRUE(sheet_->SetFormula(row, 7, L"=" + Body(text)).ok) << "spilled text does not parse";
    text = L"0H" + std::to_wstring(row + 1);
    return true;
  }
  int spills = 0;
  size_t longest = 0;

 private:
  sheet::Sheet* sheet_;
  int32_t next_ = 0;
};

std::wstring Build(void (*builder)(const std::wstring&, const std::wstring&, std::wstring&), const std::wstring& p,
                   const std::wstring& q) {
  std::wstring out;
  builder(p, q, out);
  return out;
}

TEST(DerivativeText, BuildersSimplifyAndClassify) {
  const std::wstring x = L"0A1", sum = L"1A1+B1", one = L"01", zero = L"00";
  EXPECT_EQ(Build(TextMul, x, one), L"2A1");
  EXPECT_EQ(Build(TextMul, sum, one), L"2(A1+B1)");
  EXPECT_EQ(Build(TextMul, zero, x), L"00");
  EXPECT_EQ(Build(TextMul, one, one), L"21");
  std::wstring out;
  TextNegate(sum, out);
  EXPECT_EQ(out, L"1-(A1+B1)");
  TextRealSub(0, x, out);
  EXPECT_EQ(out, L"2-A1");
  TextNegate(x, out);
  EXPECT_EQ(out, L"1-A1");
  TextAddReal(zero, 3, out);
  EXPECT_EQ(out, L"0+3");
  EXPECT_TRUE(TextDiv(L"2A1*B1", one, out));
  EXPECT_EQ(out, L"2A1*B1");
  EXPECT_TRUE(TextDivReal(sum, 1, out));
  EXPECT_EQ(out, L"1A1+B1");
  EXPECT_FALSE(TextDiv(x, zero, out));
  EXPECT_FALSE(TextRealDiv(2, zero, out));
  EXPECT_TRUE(TextDiv(sum, L"2B1*C1", out));
  EXPECT_EQ(out, L"2(A1+B1)/(B1*C1)");
  EXPECT_EQ(Build(TextSub, x, sum), L"1A1-(A1+B1)");
  EXPECT_EQ(Build(TextAdd, zero, zero), L"00");
  TextRealMul(2.5, sum, out);
  EXPECT_EQ(out, L"22.5*(A1+B1)");
  TextMulReal(x, 0.1, out);
  EXPECT_EQ(out, L"2A1*0.1");
  EXPECT_EQ(TextNumber(1.0 / 3), L"00.3333333333333333") << "constants keep every digit";
  EXPECT_EQ(TextClass(L"2x"), 2);
  EXPECT_EQ(TextClass(L"9x"), 2);
}

class DerivativeTextMode : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Texts");
    sheet = &book->sheet(0);
    DerivativeState& d = Derivatives(&ctx);
    d.derivativeText = true;
    auto w = std::make_unique<SheetWriter>(sheet);
    writer = w.get();
    d.writer = std::move(w);
  }
  // The texts of e: the value text and one derivative text per variable.
  std::vector<std::wstring> Texts(const Expr& e, int32_t n) {
    GradientTraits g{&ctx, n};
    const GradientValue r = EvalKind(e, std::vector<double>(static_cast<size_t>(n), 0.0), g);
    std::vector<std::wstring> texts{r.valueText};
    for (int32_t i = 1; i <= n; ++i) texts.push_back(r.derivativeTexts[static_cast<size_t>(i)]);
    return texts;
  }
  double Evaluate(const std::wstring& text) {
    EXPECT_LT(text.size(), kTextLimit);
    EXPECT_TRUE(sheet->SetFormula(4, 0, L"=" + Body(text)).ok) << "does not parse";
    const sheet::Value v = sheet->GetValue(4, 0);
    EXPECT_TRUE(v.IsNumber()) << "=" << std::string(text.begin() + 1, text.end());
    return v.IsNumber() ? v.number() : NAN;
  }

  InterpreterContext ctx;
  sheet::Application app;
  sheet::Workbook* book = nullptr;
  sheet::Sheet* sheet = nullptr;
  SheetWriter* writer = nullptr;
};

TEST_F(DerivativeTextMode, VariablesConstantsAndMaxWeights) {
  ExprBuilder b;
  const Expr x = b.Var(1), y = b.Var(2);
  const auto vx = Texts(x, 2);
  EXPECT_EQ(vx, (std::vector<std::wstring>{L"0A1", L"01", L"00"}));
  const auto m = Texts(Max(x, y), 2);
  EXPECT_EQ(m[0], L"0MAX(A1,B1)");
  EXPECT_EQ(m[1], L"2(0.5-SIGN(B1-A1)/2)");
  EXPECT_EQ(m[2], L"2(0.5-SIGN(A1-B1)/2)");
  const auto p = Texts(x * b.Num(1), 2);
  EXPECT_EQ(p[0], L"2A1");
  const auto z = Texts(b.Num(0) * x + b.Num(2), 2);
  EXPECT_EQ(z[1], L"00");
  EXPECT_EQ(ctx.errorCount, 0);
}

// Each formula's texts, typed into the sheet with the variables' values in A1:C1, give the value
// and the forward gradient computed numerically.
TEST_F(DerivativeTextMode, TextsTypedIntoTheSheetGiveTheGradient) {
  struct Row {
    const char* what;
    std::function<Expr(ExprBuilder&)> build;
  };
  const std::vector<Row> rows = {
      {"arithmetic", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return x * y + x / y - b.Num(3) / (x + z) - (b.Num(2) - y) + (z - b.Num(0.25)) * b.Num(1.5);
       }},
      {"trigonometric", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpSin, x) * Un(kOpCos, y) + Un(kOpTan, z) - Un(kOpExp, x * z);
       }},
      {"roots and logs", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpLn, x) + Un(kOpSqrt, y) + Un(kOpAbs, z) + Un(kOpSign, z) * x;
       }},
      {"inverse", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpAsin, x / b.Num(4)) + Un(kOpAcos, z / b.Num(5)) + Un(kOpAtan, y);
       }},
      {"hyperbolic", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpSinh, x) - Un(kOpCosh, y) + Un(kOpTanh, z);
       }},
      {"powers", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Pow(x, y) + Pow(b.Num(2), z) + Pow(y, b.Num(3)) + Un(kOpSquare, x - z) + Pow(x, b.Num(-1.5));
       }},
      {"max and min", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Max(x, y) + Min(y, z) * x + Max(x, b.Num(2)) + Min(b.Num(3), z) + Max(b.Num(1), y) - Min(z, b.Num(0.5));
       }},
      {"negation", [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return -(x + y) * (b.Num(1) - z) / -(x * z);
       }},
  };
  const std::vector<double> point{1.3, 0.7, -0.4};
  for (int32_t j = 0; j < 3; ++j) sheet->SetValue(0, j, sheet::Value::Num(point[static_cast<size_t>(j)]));
  for (const Row& r : rows) {
    ExprBuilder b;
    const Expr e = r.build(b);
    InterpreterContext numeric;
    GradientTraits g{&numeric, 3};
    const GradientValue want = EvalKind(e, point, g);
    ASSERT_EQ(numeric.errorCount, 0) << r.what;
    const auto texts = Texts(e, 3);
    EXPECT_NEAR(Evaluate(texts[0]), want.value, 1e-12 * std::max(1.0, std::fabs(want.value))) << r.what;
    for (int32_t i = 1; i <= 3; ++i)
      EXPECT_NEAR(Evaluate(texts[static_cast<size_t>(i)]), want.gradient[i], 1e-12 * std::max(1.0, std::fabs(want.gradient[i])))
          << r.what << " derivative " << i << ": " << std::string(texts[static_cast<size_t>(i)].begin(), texts[static_cast<size_t>(i)].end());
  }
  EXPECT_EQ(ctx.errorCount, 0);
}

// A chain whose texts double at every step: the guards spill through the writer and no text
// reaches the limit. (Spilled texts run to tens of thousands of units, beyond the 8,192 characters
// a worksheet formula may hold, so these are not typed into the sheet.)
TEST_F(DerivativeTextMode, LongTextsAreSpilledBelowTheLimit) {
  auto w = std::make_unique<SheetWriter>(nullptr);
  SheetWriter* spiller = w.get();
  Derivatives(&ctx).writer = std::move(w);
  ExprBuilder b;
  Expr e = b.Var(1);
  const Expr y = b.Var(2);
  for (int k = 0; k < 24; ++k) e = Un(kOpSin, e) * y + e / (y + b.Num(k));
  GradientTraits g{&ctx, 2};
  std::vector<GradientValue> kept;
  const GradientValue r = EvalKind(e, {0.0, 0.0}, g, &kept);
  EXPECT_GT(spiller->spills, 0);
  EXPECT_GE(spiller->longest, kTextLimit / 4);
  EXPECT_EQ(ctx.errorCount, 0);
  for (const GradientValue& v : kept) {
    EXPECT_LT(v.valueText.size(), kTextLimit);
    for (const std::wstring& d : v.derivativeTexts) EXPECT_LT(d.size(), kTextLimit);
  }
  EXPECT_LT(r.valueText.size(), kTextLimit);
}

// The four-text guard spills the longest text, so that one spill suffices where spilling the
// shortest would not lower the total below the limit.
TEST(DerivativeTextGuards, FourTextGuardSpillsTheLongest) {
  SheetWriter w(nullptr);
  std::wstring t1(32000, L'a'), t2(500, L'b'), t3(500, L'c'), t4(500, L'd');
  w.GuardLength4(10, 1, t2, 1, t1, 1, t3, 1, t4);
  EXPECT_EQ(w.spills, 1);
  EXPECT_EQ(t1, L"0S");
  EXPECT_EQ(t2.size(), 500u);
  // Weights count: twice a 17,000-unit text outweighs one of 20,000.
  std::wstring u1(20000, L'a'), u2(17000, L'b'), u3, u4;
  w.GuardLength4(0, 1, u1, 2, u2, 1, u3, 1, u4);
  EXPECT_EQ(u2, L"0S");
  EXPECT_LT(u1.size() + 2 * u2.size(), kTextLimit);
  // The two-text guard: the longer one (the second on equal lengths), twice at most.
  std::wstring a(20000, L'a'), b2(20000, L'b');
  w.GuardLength(0, a, &b2);
  EXPECT_EQ(b2, L"0S");
  EXPECT_EQ(a.size(), 20000u);
  std::wstring only(kTextLimit, L'x');
  w.GuardLength(0, only);
  EXPECT_EQ(only, L"0S");
}

TEST(DerivativeTextGuards, WithoutAWriterTheModeRefusesCleanly) {
  InterpreterContext ctx;
  Derivatives(&ctx).derivativeText = true;
  GradientValue x;
  x.Resize(1, &ctx);
  x.SetVariable(1, 0);
  EXPECT_EQ(&GradientSin(x), &x);
  EXPECT_EQ(ctx.firstErrorCode, kInterpInvalidOperation);
}

}  // namespace
