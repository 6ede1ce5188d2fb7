// The derived elementary functions. Plain numbers take the library's own inverse hyperbolic
// functions (the logarithm formulas lose every digit for large negative arguments); the payload
// and structure kinds compose the formulas from the value operators, which carry derivatives,
// intervals and classes.
#include "interp/functions/math/derived.h"

#include <cmath>

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

// The argument may itself be the context's result slot, when a caller passes an earlier result
// straight on, so the copy is skipped for that case.
const TypedValue& Copy(TypedValue& slot, const TypedValue& x) {
  if (&slot != &x) slot.Assign(x);
  return slot;
}

// A plain value of kinds 0 to 4, a String converted to one, or null (the slot then holds the
// result: the argument's error or #VALUE!).
bool PlainNumber(const TypedValue& x, double& out, bool& refused) {
  // refused tells the two false answers apart. Text that does not convert sets it, and
  // InverseHyperbolic makes that #VALUE!; any other non-number kind leaves it false and goes on to
  // the formula.
  refused = false;
  if (IsScalarKind(x.kind())) {
    out = x.real();
    return true;
  }
  if (x.kind() == kKindString) {
    TypedValue number(OperandContext(x));
    if (!ConvertText(x, number)) {
      refused = true;
      return false;
    }
    out = number.real();
    return true;
  }
  return false;
}

// The inverse hyperbolic functions: a plain number directly, other kinds by their formula.
template <class Direct, class Formula>
const TypedValue& InverseHyperbolic(const TypedValue& x, const DomainBounds* bounds, Direct direct, Formula formula) {
  InterpreterContext* context = OperandContext(x);
  TypedValue& slot = context->Result();
  // An error argument is answered before any conversion or domain test, so the caller sees the
  // original error and not a new one.
  if (x.kind() == kKindError) return Copy(slot, x);
  double v = 0;
  bool refused = false;
  if (PlainNumber(x, v, refused)) {
    // FailsDomain takes a TypedValue, so the double, which may come from converted text, is
    // wrapped again in the same context. For ACOSH of the text "0.5" the test 0.5 < 1 then leaves
    // #NUM! in this same slot.
    TypedValue number(context);
    number.SetReal(v);
    if (bounds && FailsDomain(number, *bounds)) return slot;
    return slot.SetReal(direct(v));
  }
  if (refused) return slot.SetError(kSheetErrorValue);
  if (bounds && FailsDomain(x, *bounds)) return slot;
  // The formula works on temporaries that end with its call; the result has to be in the slot
  // before this returns.
  return InResultSlot(context, formula(x, context));
}

// Not closed means the bound itself passes: ACOSH(1) is 0. ATANH is closed at both ends because it
// is infinite at -1 and 1.
const DomainBounds kAcoshDomain{1.0, false, kPlusInfinity, false};
const DomainBounds kAtanhDomain{-1.0, true, 1.0, true};

}  // namespace

const TypedValue& EvalDegrees(const TypedValue& x) {
  return MulValueReal(x, 180.0 / kPi);
}
const TypedValue& EvalRadians(const TypedValue& x) {
  return MulValueReal(x, kPi / 180.0);
}
const TypedValue& EvalPi(InterpreterContext* context) {
  return context->Result().SetReal(kPi);
}

const TypedValue& EvalLog10(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  // EvalLn answers in the context's one result slot, which a later operation may overwrite, so the
  // logarithm is moved to a temporary before the division. LOG10(1000) is 6.9078 / 2.3026, which
  // is 3 up to rounding.
  TypedValue ln(context);
  ln.Assign(EvalLn(x));
  return InResultSlot(context, DivValueReal(ln, std::log(10.0)));
}

const TypedValue& EvalLog(int32_t count, const TypedValue* const* arguments) {
  // The count is tested first because arguments[1] may be read only when there are two arguments.
  if (count < 2 || arguments[1]->kind() == kKindOmitted) return EvalLog10(*arguments[0]);
  const TypedValue& x = *arguments[0];
  const TypedValue& base = *arguments[1];
  InterpreterContext* context = OperandContext(x, base);
  if (x.kind() == kKindError) return Copy(context->Result(), x);
  if (base.kind() == kKindError) return Copy(context->Result(), base);
  // Both logarithms come back in the same slot, so the first is copied out before the second is
  // computed. LOG(8, 2) is 2.0794 / 0.6931 = 3. EvalLn(x) writes the slot before base is read, so
  // base must not be the slot itself.
  TypedValue lnx(context), lnb(context);
  lnx.Assign(EvalLn(x));
  // An error from x's logarithm ends the work here, so when both arguments are outside the domain
  // it is x's error that is returned.
  if (lnx.kind() == kKindError) return context->Result().Assign(lnx);
  lnb.Assign(EvalLn(base));
  return InResultSlot(context, DivValueValue(lnx, lnb));
}

const TypedValue& EvalSqrtPi(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  // Multiplying by pi keeps the sign, so a negative x is caught by EvalSqrt's own domain test and
  // needs none here. SQRTPI(2) is the root of 6.2832, about 2.5066.
  TypedValue product(context);
  product.Assign(MulValueReal(x, kPi));
  return InResultSlot(context, EvalSqrt(product));
}

const TypedValue& EvalAcosh(const TypedValue& x) {
  return InverseHyperbolic(
      x, &kAcoshDomain, [](double v) { return std::acosh(v); },
      [](const TypedValue& a, InterpreterContext* context) -> const TypedValue& {
        // Builds ln(a + sqrt(a^2 - 1)) step by step in one temporary. With a = 1.25: 1.5625,
        // 0.5625, 0.75, 2, and ln 2 = 0.6931.
        TypedValue t(context);
        t.Assign(Square(a));
        t.Assign(SubValueReal(t, 1.0));
        t.Assign(EvalSqrt(t));
        t.Assign(AddValueValue(t, a));
        return InResultSlot(context, EvalLn(t));
      });
}

const TypedValue& EvalAsinh(const TypedValue& x) {
  // The null bounds switch the domain test off, since asinh is defined for every real number.
  return InverseHyperbolic(
      x, nullptr, [](double v) { return std::asinh(v); },
      [](const TypedValue& a, InterpreterContext* context) -> const TypedValue& {
        // Builds ln(a + sqrt(a^2 + 1)). With a = 0.75: 0.5625, 1.5625, 1.25, 2, and ln 2 = 0.6931.
        TypedValue t(context);
        t.Assign(Square(a));
        t.Assign(AddValueReal(t, 1.0));
        t.Assign(EvalSqrt(t));
        t.Assign(AddValueValue(t, a));
        return InResultSlot(context, EvalLn(t));
      });
}

const TypedValue& EvalAtanh(const TypedValue& x) {
  return InverseHyperbolic(
      x, &kAtanhDomain, [](double v) { return std::atanh(v); },
      [](const TypedValue& a, InterpreterContext* context) -> const TypedValue& {
        // Half of ln((1 + a) / (1 - a)). Numerator and denominator need a temporary each, since
        // both must exist at the division. With a = 0.6: 1.6 / 0.4 = 4, ln 4 = 1.3863, halved
        // 0.6931.
        TypedValue p(context), q(context);
        p.Assign(AddRealValue(1.0, a));
        q.Assign(SubRealValue(1.0, a));
        p.Assign(DivValueValue(p, q));
        p.Assign(EvalLn(p));
        return InResultSlot(context, DivValueReal(p, 2.0));
      });
}

const TypedValue& EvalAtan2(const TypedValue& xin, const TypedValue& yin) {
  InterpreterContext* context = OperandContext(xin, yin);
  TypedValue& slot = context->Result();
  if (xin.kind() == kKindError) return Copy(slot, xin);
  if (yin.kind() == kKindError) return Copy(slot, yin);
  TypedValue xs(context), ys(context);
  // px and py point at the arguments until the loop below redirects one to its converted text, so
  // arguments that are not text are used in place without a copy.
  const TypedValue* px = &xin;
  const TypedValue* py = &yin;
  for (auto [from, to, holder] : {std::tuple{&xin, &px, &xs}, std::tuple{&yin, &py, &ys}}) {
    if (from->kind() != kKindString) continue;
    if (!ConvertText(*from, *holder)) return slot.SetError(kSheetErrorValue);
    *to = holder;
  }
  const TypedValue& x = *px;
  const TypedValue& y = *py;
  // For these kinds an x that contains 0 leaves the ratio y / x unbounded. The error is recorded
  // and x itself is handed back, so the result is still a value of x's kind.
  if (x.kind() >= kKindIntervalGradient && x.kind() <= kKindAffineForm &&
      CompareWithReal(x, 0.0, kCompareEqualOrContains)) {
    RecordError(context, kInterpDivisionByZero, L"", context->currentCell);
    return Copy(slot, x);
  }
  const bool plain = IsScalarKind(x.kind()) && IsScalarKind(y.kind());
  // x equal to 0 is split off because y / x cannot be formed. The angle is then decided by y
  // alone: #DIV/0! for y = 0, -pi/2 for a negative y, pi/2 otherwise.
  if (CompareWithReal(x, 0.0, kCompareEqual) || (IsScalarKind(x.kind()) && x.real() == 0.0)) {
    if (CompareWithReal(y, 0.0, kCompareEqual) || (IsScalarKind(y.kind()) && y.real() == 0.0))
      return slot.SetError(kSheetErrorDiv0);
    const double d = CompareWithReal(y, 0.0, kCompareLess) ? -1.0 : 1.0;
    if (plain) return slot.SetReal(d * kPi / 2.0);
    // Near x = 0, atan2(y, x) = d pi/2 - atan(x / y): the same value with its true derivatives.
    TypedValue t(context);
    t.Assign(DivValueValue(x, y));
    t.Assign(EvalAtan(t));
    return InResultSlot(context, SubRealValue(d * kPi / 2.0, t));
  }
  // std::atan2 takes y first, the reverse of the worksheet order. ATAN2(-1, 1) calls atan2(1, -1)
  // and gives 3 pi/4, about 2.3562.
  if (plain) return slot.SetReal(std::atan2(y.real(), x.real()));
  TypedValue t(context);
  // The arctangent of y / x covers only the right half plane, so for negative x the angle is moved
  // by pi below. Point (-1, 1): -0.7854 + 3.1416 = 2.3562. Point (-1, -1): 0.7854 - 3.1416 =
  // -2.3562.
  t.Assign(DivValueValue(y, x));
  t.Assign(EvalAtan(t));
  if (t.kind() == kKindError) return slot.Assign(t);
  if (CompareWithReal(x, 0.0, kCompareLess)) {
    if (CompareWithReal(y, 0.0, kCompareLess)) return InResultSlot(context, SubValueReal(t, kPi));
    // y = 0 belongs to this branch, so a point on the negative x axis has the angle pi, not -pi.
    if (CompareWithReal(y, 0.0, kCompareGreaterEqual)) return InResultSlot(context, AddValueReal(t, kPi));
    // Reached when y compares neither below 0 nor at or above it, as an interval with points on
    // both sides of 0 does. No single shift fits, so the error is recorded and the angle is
    // returned unshifted.
    RecordError(context, kInterpDivisionByZero, L"", context->currentCell);
    return slot.Assign(t);
  }
  return slot.Assign(t);
}

}  // namespace interp
