// Complex numbers written as text ("3+4i", "2-j"): COMPLEX builds one, IMREAL, IMAGINARY, IMABS,
// IMARGUMENT and IMCONJUGATE take one apart, and IMSUM, IMSUB, IMPRODUCT, IMDIV, IMPOWER, IMSQRT,
// IMEXP, IMLN, IMLOG10, IMLOG2, IMSIN and IMCOS compute with them. Plain numbers are complex
// numbers without imaginary part, and the results are texts as the spreadsheet writes them ("3").
// Given a value kind that carries derivatives or intervals, each falls back to its real
// counterpart in the value arithmetic, so IMREAL(x) or IMSUM(x, y) of decision variables still
// yield derivatives and intervals.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "interp/functions/engineering/engineering.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/functions/math/sums.h"
#include "interp/uncertainty/complex_text.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

const TypedValue& Fail(InterpreterContext* context, int32_t n) {
  return context->Result().SetError(n);
}

// A computed complex number as text; #NUM! when a part is not finite.
const TypedValue& Written(InterpreterContext* c, double re, double im, const std::wstring& suffix) {
  if (!std::isfinite(re) || !std::isfinite(im)) return Fail(c, kSheetErrorNum);
  std::wstring text;
  if (!FormatComplexText(re, im, suffix, &text)) return Fail(c, kSheetErrorValue);
  return c->Result().SetString(text);
}

// The result slot holding a copy of a value computed in the operands' context.
const TypedValue& Take(InterpreterContext* c, const TypedValue& v) {
  // The value arithmetic leaves its result in the slot of the operands' context, which need not be
  // the slot of the calling context, so callers of the real counterparts pass what they get
  // through here before returning it.
  return c->Result().Assign(v);
}

// A value kind the parts functions return unchanged: any up to Error but Boolean.
bool PassesUnchanged(int32_t k) {
  // The test relies on the numeric order of the kinds. It also lets empty and string values
  // through, so a caller must have dealt with those two before asking.
  return k <= kKindError && k != kKindBoolean;
}

// The defaults describe a real number: with im at 0 and the suffix at "i", a caller holding a
// plain number only has to fill in re.
struct Parsed {
  double re = 0, im = 0;
  std::wstring suffix = L"i";
};

// An empty text is no complex number.
bool Parse(const std::wstring& text, Parsed& out) {
  return !text.empty() && ParseComplexText(text, &out.re, &out.im, &out.suffix);
}

// A number the complex functions read as a complex number without imaginary part and answer
// with a text. Per-trial evaluation (mode 5) holds numbers only, so there a number takes the real
// counterpart.
bool IsPlainNumber(const TypedValue& v) {
  const int32_t k = v.kind();
  // The context is tested for null before its mode is read; a number without a context counts as
  // plain.
  return (k == kKindOmitted || k == kKindInteger || k == kKindReal) && !(v.context() && v.context()->mode == 5);
}

}  // namespace

// The two parts must be real numbers. An omitted part gives #N/A, while a Boolean or a kind above
// kKindReal gives #VALUE!, and the earlier argument decides when both are unusable.
const TypedValue& EvalComplex(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t k = call.arg(i).kind();
    if (k == kKindOmitted) return Fail(c, kSheetErrorNA);
    if (k == kKindBoolean || k > kKindReal) return Fail(c, kSheetErrorValue);
  }
  std::wstring suffix = L"i";
  if (call.count > 2) suffix = call.arg(2).kind() == kKindString ? call.arg(2).text() : L"";
  // The kind is tested again because only an empty text means the default suffix. A third argument
  // of another kind keeps what the line above gave it and leaves the verdict to FormatComplexText.
  if (call.count > 2 && call.arg(2).kind() == kKindString && suffix.empty()) suffix = L"i";
  std::wstring text;
  if (!FormatComplexText(call.arg(0).real(), call.arg(1).real(), suffix, &text)) return Fail(c, kSheetErrorValue);
  return c->Result().SetString(text);
}

const TypedValue& EvalImReal(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindEmpty) return Fail(c, kSheetErrorNum);  // a blank is no complex number
  if (x.kind() == kKindString) {
    Parsed p;
    return Parse(x.text(), p) ? c->Result().SetReal(p.re) : Fail(c, kSheetErrorNum);
  }
  // A real value is its own real part, so it is copied whole and keeps the derivatives or
  // intervals it carries. Errors take this way too.
  return PassesUnchanged(x.kind()) ? Take(c, x) : Fail(c, kSheetErrorValue);
}

const TypedValue& EvalImaginary(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  // In the structure passes the argument is a class, not a number, so it stands for the result as
  // it is instead of being replaced by a zero.
  if (x.kind() == kKindError || x.kind() == kKindLinearity || x.kind() == kKindDependency) return Take(c, x);
  if (x.kind() == kKindEmpty) return Fail(c, kSheetErrorNum);
  if (x.kind() == kKindString) {
    Parsed p;
    return Parse(x.text(), p) ? c->Result().SetReal(p.im) : Fail(c, kSheetErrorNum);
  }
  // The imaginary part of a real value is 0, but it has to be a zero of the argument's own kind.
  // MakeConstantLike leaves it in the result slot of x's context, from which the next line copies
  // it.
  if (!MakeConstantLike(x, 0, true)) return Fail(c, kSheetErrorValue);
  return Take(c, OperandContext(x)->Result());
}

const TypedValue& EvalImAbs(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindString) {
    double m;
    // ComplexTextAbs works on the text directly and not through Parse, so the empty check that
    // Parse makes is repeated here, ahead of the call.
    return !x.text().empty() && ComplexTextAbs(x.text(), &m) ? c->Result().SetReal(m) : Fail(c, kSheetErrorNum);
  }
  if (x.kind() == kKindEmpty) return Fail(c, kSheetErrorNum);
  // Whatever is not turned away by now, errors included, goes to EvalAbs, which handles the kinds
  // that carry more than a number.
  if (x.kind() == kKindBoolean || x.kind() == kKindRange) return Fail(c, kSheetErrorValue);
  return Take(c, EvalAbs(x));
}

const TypedValue& EvalImArgument(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindError || x.kind() == kKindLinearity || x.kind() == kKindDependency) return Take(c, x);
  if (x.kind() == kKindString) {
    double angle;
    bool zero;
    if (!ComplexTextArgument(x.text(), &angle, &zero)) return Fail(c, kSheetErrorNum);
    // Zero has no direction, so a text such as "0" is reported through the flag and becomes
    // #DIV/0!, the same answer that the number 0 gets below.
    return zero ? Fail(c, kSheetErrorDiv0) : c->Result().SetReal(angle);
  }
  // On the real axis the angle depends on the sign alone: 5 gives 0, -5 gives pi. The comparisons
  // go through CompareWithReal because x may be a kind other than a plain number; if none of the
  // three holds, the call ends in #VALUE!.
  if (CompareWithReal(x, 0, kCompareGreater)) {
    if (!MakeConstantLike(x, 0, true)) return Fail(c, kSheetErrorValue);
    return Take(c, OperandContext(x)->Result());
  }
  if (CompareWithReal(x, 0, kCompareLess)) return c->Result().SetReal(std::numbers::pi);
  if (CompareWithReal(x, 0, kCompareEqual)) return Fail(c, kSheetErrorDiv0);
  return Fail(c, kSheetErrorValue);
}

const TypedValue& EvalImConjugate(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindString) {
    Parsed p;
    if (!Parse(x.text(), p)) return Fail(c, kSheetErrorNum);
    // Only the sign of the imaginary part changes, and the suffix of the text is kept: "3+4j"
    // becomes "3-4j".
    return Written(c, p.re, -p.im, p.suffix);
  }
  if (x.kind() == kKindEmpty) return Fail(c, kSheetErrorNum);
  // This test must stand before PassesUnchanged, which would also accept a plain number and return
  // it as a number instead of a text.
  if (IsPlainNumber(x)) return Written(c, x.real(), 0, L"i");
  return PassesUnchanged(x.kind()) ? Take(c, x) : Fail(c, kSheetErrorValue);
}

// A text or a plain number is read as a + bi, computed in complex arithmetic and written as text.
// Another accepted kind, errors included, goes to the real function of the same name, so its
// result keeps that kind.
const TypedValue& EvalComplexUnary(const FunctionCall& call, ComplexFunction which) {
  InterpreterContext* c = call.context;
  const TypedValue& x = call.arg(0);
  if (x.kind() == kKindEmpty) return Fail(c, kSheetErrorNum);
  const bool text = x.kind() == kKindString;
  if (!text && !IsPlainNumber(x)) {
    if (!PassesUnchanged(x.kind())) return Fail(c, kSheetErrorValue);
    switch (which) {
      case ComplexFunction::Sqrt:
        return Take(c, EvalSqrt(x));
      case ComplexFunction::Exp:
        return Take(c, EvalExp(x));
      case ComplexFunction::Ln:
        return Take(c, EvalLn(x));
      case ComplexFunction::Log10:
      case ComplexFunction::Log2: {
        // The logarithm gets a value of its own before the division, so that the division does not
        // read its operand from a result slot it may be writing.
        TypedValue ln(c);
        ln.Assign(EvalLn(x));
        return Take(c, DivValueReal(ln, std::log(which == ComplexFunction::Log10 ? 10.0 : 2.0)));
      }
      case ComplexFunction::Sin:
        return Take(c, EvalSin(x));
      case ComplexFunction::Cos:
        return Take(c, EvalCos(x));
    }
  }
  Parsed p;
  if (text ? !Parse(x.text(), p) : false) return Fail(c, kSheetErrorNum);
  if (!text) p.re = x.real();
  const double a = p.re, b = p.im;
  // r and t are the polar form of a number on the real axis: -4 has r = 4 and t = pi. For a text
  // they hold only if b is 0, so the functions that use them replace them below; Exp, Sin and Cos
  // work from a and b alone.
  double r = std::fabs(a), t = a < 0 ? std::numbers::pi : 0;
  bool zero = a == 0;
  if (text && (which == ComplexFunction::Sqrt || which == ComplexFunction::Ln || which == ComplexFunction::Log10 ||
               which == ComplexFunction::Log2)) {
    if (!ComplexTextAbs(x.text(), &r) || !ComplexTextArgument(x.text(), &t, &zero)) return Fail(c, kSheetErrorNum);
  }
  switch (which) {
    case ComplexFunction::Sqrt: {
      // The root has the square root of the modulus and half the angle. "3+4i" has r = 5 and t
      // about 0.927, which gives 2.236 * cos(0.464) = 2 and 2.236 * sin(0.464) = 1, so 2+i.
      const double m = std::sqrt(r);
      return Written(c, m * std::cos(t / 2), m * std::sin(t / 2), p.suffix);
    }
    case ComplexFunction::Exp: {
      const double m = std::exp(a);
      if (!std::isfinite(m)) return Fail(c, kSheetErrorNum);
      return Written(c, m * std::cos(b), m * std::sin(b), p.suffix);
    }
    case ComplexFunction::Ln:
    case ComplexFunction::Log10:
    case ComplexFunction::Log2: {
      if (zero) return Fail(c, kSheetErrorNum);
      // ln z is ln r + t*i, and another base divides both parts by the same logarithm. For -100 in
      // base 10 the real part is 2 and the imaginary part pi / ln 10, about 1.364.
      const double d = which == ComplexFunction::Ln ? 1 : std::log(which == ComplexFunction::Log10 ? 10.0 : 2.0);
      return Written(c, std::log(r) / d, t / d, p.suffix);
    }
    case ComplexFunction::Sin:
      // With b = 0, cosh is 1 and sinh is 0, so a plain number yields its ordinary sine, and
      // likewise its cosine below.
      return Written(c, std::sin(a) * std::cosh(b), std::cos(a) * std::sinh(b), p.suffix);
    case ComplexFunction::Cos:
      return Written(c, std::cos(a) * std::cosh(b), -(std::sin(a) * std::sinh(b)), p.suffix);
  }
  return Fail(c, kSheetErrorNum);
}

const TypedValue& EvalComplexBinary(const FunctionCall& call, ComplexOperation which) {
  InterpreterContext* c = call.context;
  const TypedValue &x = call.arg(0), &y = call.arg(1);
  // Errors are taken before any test of kinds, the first operand's ahead of the second's, so an
  // error is not hidden by a #VALUE! or #N/A for the other operand.
  if (x.kind() == kKindError) return Take(c, x);
  if (y.kind() == kKindError) return Take(c, y);
  if (x.kind() == kKindOmitted || y.kind() == kKindOmitted) return Fail(c, kSheetErrorNA);
  if (x.kind() == kKindBoolean || y.kind() == kKindBoolean) return Fail(c, kSheetErrorValue);
  const bool xText = x.kind() == kKindString, yText = y.kind() == kKindString;
  if (xText || yText) {
    // A text cannot enter the value arithmetic, so a class paired with one is passed on as a
    // nonsmooth dependence. With two texts, other is a text as well and neither test applies.
    const TypedValue& other = xText ? y : x;
    if (other.kind() == kKindLinearity) return Take(c, LinearityNonsmoothUnary(other, true));
    if (other.kind() == kKindDependency) return Take(c, DependencyNonsmoothUnary(other, true));
  }
  if (x.kind() == kKindEmpty || (which != ComplexOperation::Power && y.kind() == kKindEmpty))
    return Fail(c, kSheetErrorNum);  // a blank is no complex number
  const bool xPlain = xText || IsPlainNumber(x), yPlain = yText || IsPlainNumber(y);
  // An exponent is a real number read with real(), not a second complex operand, so it has its own
  // condition. An empty exponent fails it and is left to EvalPower.
  const bool complexPath =
      which == ComplexOperation::Power ? xPlain && (y.kind() <= kKindReal && y.kind() != kKindEmpty) : xPlain && yPlain;
  if (!complexPath) {
    if (x.kind() > kKindError || y.kind() > kKindError) return Fail(c, kSheetErrorValue);
    // Each operation returns here, so the code below only sees operands of the complex path.
    switch (which) {
      case ComplexOperation::Sub:
        return Take(c, SubValueValue(x, y));
      case ComplexOperation::Div:
        return Take(c, DivValueValue(x, y));
      case ComplexOperation::Power:
        return Take(c, EvalPower(x, y));
    }
  }
  // A number operand takes part with its full double, not a rounded text of it.
  Parsed p, q;
  if (xText ? !Parse(x.text(), p) : false) return Fail(c, kSheetErrorNum);
  if (!xText) p.re = x.real();
  if (which == ComplexOperation::Power) {
    const double n = y.real();
    double r, t;
    bool zero = false;
    // 0 to a positive power is 0; to any other, a division by zero.
    if (p.re == 0 && p.im == 0) return n > 0 ? Written(c, 0, 0, p.suffix) : Fail(c, kSheetErrorDiv0);
    // The power is taken in polar form, modulus to the n and angle times n. For -8 to the power
    // 1/3, r = 8 and t = pi give 2 * cos(pi/3) = 1 and 2 * sin(pi/3), about 1.732: the principal
    // root, not -2.
    r = std::fabs(p.re);
    t = p.re < 0 ? std::numbers::pi : 0;
    if (xText && (!ComplexTextAbs(x.text(), &r) || !ComplexTextArgument(x.text(), &t, &zero) || zero))
      return Fail(c, kSheetErrorNum);
    const double m = std::pow(r, n), u = t * n;
    if (!std::isfinite(m) || !std::isfinite(u)) return Fail(c, kSheetErrorNum);
    return Written(c, m * std::cos(u), m * std::sin(u), p.suffix);
  }
  if (yText ? !Parse(y.text(), q) : false) return Fail(c, kSheetErrorNum);
  if (!yText) q.re = y.real();
  // A number without imaginary part takes the other's suffix.
  if (p.im == 0) p.suffix = q.suffix;
  // The order settles which suffix wins: "3" with "2j" takes j in the line above, "3i" with "2"
  // takes i here. After both steps the suffixes can differ only if both imaginary parts are
  // nonzero.
  if (q.im == 0) q.suffix = p.suffix;
  if (p.suffix != q.suffix) return Fail(c, kSheetErrorValue);  // i and j do not mix
  if (which == ComplexOperation::Sub) return Written(c, p.re - q.re, p.im - q.im, p.suffix);
  // The quotient is multiplied out with the conjugate of the divisor, so d is its squared modulus.
  // "3+4i" by "1+2i" has d = 5 and gives (3 + 8) / 5 = 2.2 and (4 - 6) / 5 = -0.4.
  const double d = q.re * q.re + q.im * q.im;
  if (d == 0) return Fail(c, kSheetErrorDiv0);
  return Written(c, (p.re * q.re + p.im * q.im) / d, (p.im * q.re - p.re * q.im) / d, p.suffix);
}

// The arguments are walked twice: first to choose between real and complex arithmetic, then to
// accumulate. In both walks a range counts cell by cell.
const TypedValue& EvalComplexList(const FunctionCall& call, bool product) {
  InterpreterContext* c = call.context;
  if (call.count == 0) return Fail(c, kSheetErrorNA);
  // Values that carry derivatives or intervals, and no text, take the real sum or product.
  bool anyText = false, allPlain = true;
  auto look = [&](const TypedValue& v) {
    anyText = anyText || v.kind() == kKindString;
    // Errors and Booleans count as plain so that they do not push the call to the real sum; take
    // answers them later. In mode 5 a number is not plain, so numbers without a text go to the
    // real functions.
    allPlain = allPlain && (v.kind() == kKindEmpty || IsPlainNumber(v) || v.kind() == kKindString ||
                            v.kind() == kKindError || v.kind() == kKindBoolean);
  };
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() != kKindRange) {
      look(a);
      continue;
    }
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t col = 0; col < a.Columns(); ++col) look(a.Element(r, col));
  }
  if (!anyText && !allPlain) return product ? EvalProduct(call, false) : EvalSum(call, false);
  if (MergeStructureOrTakeError(call)) return c->Result();
  // The start value is the neutral element, and it is also the result when the list holds nothing
  // but blanks.
  std::complex<double> acc(product ? 1 : 0, 0);
  std::wstring suffix = L"i";
  // Set once a text with a nonzero imaginary part has settled the suffix. "1+2i", "3", "4j" fails
  // at the third item, whereas "3", "4j" is written with j.
  bool fixed = false;
  // False means that the error is already in the result slot, so the loops below must stop at once
  // and return the slot.
  auto take = [&](const TypedValue& v) {
    std::complex<double> z;
    if (v.kind() == kKindEmpty) return true;  // blank cells are left out
    if (v.kind() == kKindString) {
      Parsed p;
      if (!Parse(v.text(), p)) {
        Fail(c, kSheetErrorNum);
        return false;
      }
      if (p.im != 0) {
        if (fixed && p.suffix != suffix) {
          Fail(c, kSheetErrorValue);
          return false;
        }
        suffix = p.suffix;
        fixed = true;
      }
      z = {p.re, p.im};
    } else if (v.kind() == kKindOmitted || v.kind() == kKindInteger || v.kind() == kKindReal) {
      z = {v.real(), 0};
    } else if (v.kind() == kKindError) {
      c->Result().Assign(v);
      return false;
    } else {
      Fail(c, kSheetErrorValue);
      return false;
    }
    // Both new parts are computed from the old acc before it is assigned. (1+2i)(3+4i) gives 3 - 8
    // = -5 and 4 + 6 = 10.
    if (product)
      acc = {acc.real() * z.real() - acc.imag() * z.imag(), acc.real() * z.imag() + acc.imag() * z.real()};
    else
      acc += z;
    return true;
  };
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() != kKindRange) {
      if (!take(a)) return c->Result();
      continue;
    }
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t col = 0; col < a.Columns(); ++col)
        if (!take(a.Element(r, col))) return c->Result();
  }
  return Written(c, acc.real(), acc.imag(), suffix);
}

}  // namespace interp
