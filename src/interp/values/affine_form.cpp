/*
 * Evaluates formulas over a box of variables in affine arithmetic, so that a result keeps its
 * linear dependence on the variables instead of only a range. A form is a center, a coefficient
 * per variable that multiplies a noise term limited by that variable's half width, a radius for
 * what is not linear, and a plain interval bound carried alongside. Linear operations and products
 * combine the parts directly, while most functions of one operand go through a chord: a slope plus
 * an enclosure of the error. Results are built in one scratch form on the context's interval
 * state, with a spare form for operations in several steps, so a result must be taken over before
 * the next operation. PrepareAffineForms has to set the half widths before variables are seeded.
 */
#include "interp/values/affine_form.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "interp/values/derivative_arrays.h"
#include "interp/values/derivative_family.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_partials.h"
#include "interp/values/interval_state.h"
#include "interp/values/op_codes.h"

namespace interp {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double. Relative error terms vanish when values underflow, so the error
// margins add multiples of this as an absolute floor.
constexpr double kTiny = DBL_TRUE_MIN;
const double kPi = std::acos(-1.0);

InterpreterContext* ContextOf(const AffineForm& x) { return PayloadContext(x); }

// Half width of variable i's box, the limit of its noise term. Without a context, an interval
// state or an entry for i the answer is 0, and the term then adds nothing to an enclosure.
double Rho(const InterpreterContext* ctx, int32_t i) {
  if (!ctx || !ctx->intervals) return 0;
  const auto& radii = ctx->intervals->noiseRadii;
  return static_cast<size_t>(i) < radii.size() ? radii[static_cast<size_t>(i)] : 0;
}

// x rounded up past the error of a sum or product of m terms computed at nearest.
double Up(double x, int32_t m) {
  // Zero stays exactly 0, and a negative value or NaN passes through unchanged. For m = 1 a
  // positive x is multiplied by 1 + 6 * DBL_EPSILON and then moved one double further up.
  if (!(x > 0)) return x == 0 ? 0 : x;
  return std::nextafter(x * (1 + 2 * (m + 2) * DBL_EPSILON), kInf);
}

// The rounding error of quantities computed at nearest from terms of total magnitude m, in n + k
// operations at most.
double Slack(double magnitude, int32_t operations) {
  // The second part keeps the slack positive even for magnitude 0. With 2 operations the margin is
  // 6 * DBL_EPSILON times the magnitude plus 6 times kTiny.
  return Up(magnitude * (operations + 4) * DBL_EPSILON, 2) + (operations + 4) * kTiny;
}

// Where the result is built: scratch form 1, sized for n.
AffineForm* Result(InterpreterContext* ctx, int32_t n) {
  // The operand of an operation may be this very form, as when Power passes a product on to Exp.
  // Callers therefore read the operand's center and radius into locals before they write here.
  AffineForm& r = Intervals(ctx).affineScratch;
  if (!r.Resize(n, ctx)) return nullptr;
  return &r;
}

// With the switch off Enclosure ignores the bound of a form that has an interval state, so
// operations need not store one.
bool BoundOn(InterpreterContext* ctx) {
  return Intervals(ctx).boundSwitch != 0;
}

// If x already is the scratch form, CopyFrom sees the same address and leaves it as it is.
AffineResult Copy(const AffineForm& x) {
  InterpreterContext* ctx = ContextOf(x);
  AffineForm* r = Result(ctx, x.count);
  if (!r) return x;
  r->CopyFrom(x);
  return *r;
}

AffineResult Point(const AffineForm& x, double v) {
  InterpreterContext* ctx = ContextOf(x);
  AffineForm* r = Result(ctx, x.count);
  if (!r) return x;
  r->SetReal(v);
  return *r;
}

// Records the error and still answers with a form, so the evaluation can go on: a NaN point, whose
// NaN ends Enclosure turns into the whole line, or the operand itself.
AffineResult Fail(const AffineForm& x, int32_t code, const wchar_t* name, bool nanPoint) {
  RecordError(ContextOf(x), code, name ? name : L"", nullptr);
  return nanPoint ? Point(x, kNaN) : Copy(x);
}

// p x + q as a form: exact coefficients up to rounding, the rounding added to the radius.
AffineResult Linear(const AffineForm& x, double p, double q, const Interval& bound) {
  InterpreterContext* ctx = ContextOf(x);
  // Taken before Result, because x may be the scratch form and out->center is written before the
  // radius is computed. The coefficients can be scaled in place, since each is read before it is
  // overwritten.
  const double c = x.center, r = x.radius;
  AffineForm* out = Result(ctx, x.count);
  if (!out) return x;
  double magnitude = std::fabs(p * c) + std::fabs(q);
  for (int32_t i = 1; i <= x.count; ++i) {
    out->coefficients[i] = p * x.coefficients[i];
    magnitude += std::fabs(out->coefficients[i]) * Rho(ctx, i);
  }
  out->center = p * c + q;
  out->radius = Up(std::fabs(p) * r, 1) + Slack(magnitude, 2);
  if (BoundOn(ctx)) out->bound = bound;
  return *out;
}

// x + sign * y, term by term. Noise terms are shared between forms and can cancel, but radii are
// not and add up: x - x has coefficients 0, yet a radius of 0.1 in x becomes 0.2 in the result.
AffineResult Sum(const AffineForm& x, const AffineForm& y, double sign, const Interval& bound) {
  InterpreterContext* ctx = ContextOf(x);
  if (x.count != y.count) return Fail(x, kInterpInvalidOperation, nullptr, true);
  const double c = x.center + sign * y.center, r = Up(x.radius + y.radius, 1);
  AffineForm* out = Result(ctx, x.count);
  if (!out) return x;
  double magnitude = std::fabs(c);
  for (int32_t i = 1; i <= x.count; ++i) {
    out->coefficients[i] = x.coefficients[i] + sign * y.coefficients[i];
    magnitude += std::fabs(out->coefficients[i]) * Rho(ctx, i);
  }
  out->center = c;
  out->radius = r + Slack(magnitude, 1);
  if (BoundOn(ctx)) out->bound = bound;
  return *out;
}

// Multiplies out the two forms. The square of a noise term lies in [0, rho^2], so half of each
// diagonal term goes to the center and half to the radius. With centers 0, coefficients 1 and rho
// 1 in a single variable, the result is 0.5 +- 0.5, that is [0, 1] instead of [-1, 1].
AffineResult Product(const AffineForm& x, const AffineForm& y) {
  InterpreterContext* ctx = ContextOf(x);
  if (x.count != y.count) return Fail(x, kInterpInvalidOperation, nullptr, true);
  const int32_t n = x.count;
  const double cx = x.center, cy = y.center, rx = x.radius, ry = y.radius;
  double sa = 0, sb = 0, diagonal = 0, diagonalSigned = 0, magnitude = std::fabs(cx * cy);
  for (int32_t i = 1; i <= n; ++i) {
    const double rho = Rho(ctx, i), a = x.coefficients[i], b = y.coefficients[i];
    sa += std::fabs(a) * rho;
    sb += std::fabs(b) * rho;
    diagonal += std::fabs(a * b) * rho * rho;
    diagonalSigned += a * b * rho * rho;
    magnitude += (std::fabs(b * cx) + std::fabs(a * cy)) * rho;
  }
  sa = Up(sa, n);
  sb = Up(sb, n);
  // The cross terms over i != l: sum |a_i| rho_i times sum |b_l| rho_l less the diagonal.
  const double all = Up(sa * sb, 1);
  // With one variable there are no cross terms and the difference is 0 up to rounding, so fmax
  // stops it from going negative. The added term restores what the subtraction may have lost by
  // cancellation.
  const double cross = std::fmax(0.0, all - diagonal) + Up(all * (n + 4) * DBL_EPSILON, 1);
  // The remaining products that involve a radius: each radius against the other form's center,
  // radius and noise sum. They have no linear part, so they can only widen the result.
  const double radius =
      Up(cross + std::fabs(cx) * ry + ry * rx + rx * std::fabs(cy) + rx * sb + ry * sa + 0.5 * Up(diagonal, n), 8);
  magnitude += 0.5 * diagonal;
  AffineForm* out = Result(ctx, n);
  if (!out) return x;
  const Interval bound = IntervalMul(x.bound, y.bound);
  for (int32_t i = 1; i <= n; ++i) out->coefficients[i] = y.coefficients[i] * cx + x.coefficients[i] * cy;
  out->center = cx * cy + 0.5 * diagonalSigned;
  out->radius = radius + Slack(magnitude, n + 2);
  if (BoundOn(ctx)) out->bound = bound;
  return *out;
}

// The chord construction over x's enclosure [a, b]: slope alpha from the end values, the error
// range of f(t) - alpha t over the ends and the candidate points, then alpha x plus that range.
struct Chord {
  double a = 0, b = 0, alpha = 0;
  // Starts as an empty range, so the first accepted candidate sets both ends.
  double lower = kInf, upper = -kInf;  // the error range E
  double (*f)(double, const double*) = nullptr;
  // Points into the caller's locals, which must outlive the last call of F.
  const double* parameters = nullptr;

  double F(double t) const { return f(t, parameters); }
  void Add(double t) {
    // Written as a negation so that a NaN candidate is dropped together with those outside [a, b].
    // Callers can thus pass computed roots without checking them first.
    if (!(t >= a && t <= b)) return;
    const double ft = F(t), v = ft - alpha * t;
    // The library function's error, the product's and the difference's.
    const double e = 8 * DBL_EPSILON * (std::fabs(ft) + std::fabs(alpha * t)) + 4 * kTiny;
    // A NaN here means that f or the slope is undefined at t. Opening the range to both infinities
    // makes FromChord fall back to the plain interval, and later candidates cannot narrow it
    // again.
    if (std::isnan(v)) {
      lower = -kInf;
      upper = kInf;
      return;
    }
    lower = std::fmin(lower, v - e);
    upper = std::fmax(upper, v + e);
  }
};

// The result alpha x + E, or the plain interval of the bound when the chord is not finite.
AffineResult FromChord(const AffineForm& x, const Chord& k, const Interval& bound) {
  InterpreterContext* ctx = ContextOf(x);
  const double c = x.center, r = x.radius;
  Interval near;
  near.SetCenterRadius(c, r);
  // The center and radius of x are scaled as one interval and E is added; the noise terms are
  // scaled separately below. For t^2 over [0, 2] the slope is 2 and t^2 - 2t lies in [-1, 0], so a
  // center of 1 with radius 0 gives q = [1, 2], hence center 1.5 and radius 0.5 before rounding
  // margins.
  const Interval q = IntervalAdd(ScalarMulInterval(k.alpha, near), Interval{k.lower, k.upper});
  AffineForm* out = Result(ctx, x.count);
  if (!out) return x;
  if (!IntervalIsFinite(q) || !std::isfinite(k.alpha)) {
    // Loses the dependence on the variables but still encloses the result, since SetInterval
    // clears the coefficients.
    out->SetInterval(bound);
    if (BoundOn(ctx)) out->bound = bound;
    return *out;
  }
  double magnitude = 0;
  for (int32_t i = 1; i <= x.count; ++i) {
    out->coefficients[i] = k.alpha * x.coefficients[i];
    magnitude += std::fabs(out->coefficients[i]) * Rho(ctx, i);
  }
  const double centre = (q.lower + q.upper) / 2;
  out->center = centre;
  // The midpoint is rounded, so the larger of the two distances is needed to reach both ends.
  out->radius = Up(std::fmax(q.upper - centre, centre - q.lower), 1) + Slack(magnitude, 1);
  if (BoundOn(ctx)) out->bound = bound;
  return *out;
}

// Starts a chord of f over x's enclosure: the slope and the error range at the two ends.
Chord StartChord(const AffineForm& x, double (*f)(double, const double*), const double* parameters = nullptr) {
  Chord k;
  // The result is alpha times the form itself, so the chord has to cover the form's own range, not
  // the one narrowed by the bound.
  const Interval e = x.Enclosure(false);
  k.a = e.lower;
  k.b = e.upper;
  k.f = f;
  k.parameters = parameters;
  // An enclosure of a single point keeps slope 0, which avoids 0 / 0; E is then f at that point
  // with its error margin.
  if (k.b - k.a > 0) k.alpha = (k.F(k.b) - k.F(k.a)) / (k.b - k.a);
  k.Add(k.a);
  k.Add(k.b);
  return k;
}

// Candidates base + 2 k pi inside [a, b]; false when the range holds too many periods.
bool AddPeriodic(Chord& k, double base) {
  // A slope slightly beyond 1 in size makes acos or asin NaN. There is no interior point to add
  // then, and that is not a failure.
  if (std::isnan(base)) return true;
  const double period = 2 * kPi;
  // Also false for an infinite or NaN width, which would otherwise leave the loop below without a
  // usable limit.
  if (!(k.b - k.a <= 64 * period)) return false;
  // Starts a period early and ends a period late so that rounding cannot skip a candidate; Add
  // drops the extra ones. For base 0 and [7, 20] it tries 0, 6.28, 12.57, 18.85 and 25.13 and
  // keeps 12.57 and 18.85.
  for (double m = std::floor((k.a - base) / period) - 1; base + m * period <= k.b + period; ++m) {
    const double t = base + m * period;
    // Near the ends the nearest double of a shifted candidate may fall just outside: the ends
    // themselves are candidates already.
    k.Add(t);
  }
  return true;
}

// The functions from here on share one signature so that Chord can hold a pointer to any of them;
// those without parameters ignore the second argument.
double FAbs(double t, const double*) {
  return std::fabs(t);
}
double FAcos(double t, const double*) {
  return std::acos(t);
}
double FAsin(double t, const double*) {
  return std::asin(t);
}
double FAtan(double t, const double*) {
  return std::atan(t);
}
double FCos(double t, const double*) {
  return std::cos(t);
}
double FCosh(double t, const double*) {
  return std::cosh(t);
}
double FExp(double t, const double*) {
  return std::exp(t);
}
double FLn(double t, const double*) {
  return std::log(t);
}
double FSin(double t, const double*) {
  return std::sin(t);
}
double FSinh(double t, const double*) {
  return std::sinh(t);
}
double FTan(double t, const double*) {
  return std::tan(t);
}
double FTanh(double t, const double*) {
  return std::tanh(t);
}
double FPow(double t, const double* p) {
  return std::pow(t, p[0]);
}
double FMax(double t, const double* p) {
  return std::fmax(t, p[0]);
}
double FMin(double t, const double* p) {
  return std::fmin(t, p[0]);
}
double FGexp(double t, const double* p) {
  return (std::exp(p[0] * t) + p[1]) * p[2];
}
double FLx(double t, const double*) {
  return std::log(t / (1 - t));
}
double FPoly3(double t, const double* p) {
  return ((p[3] * t + p[2]) * t + p[1]) * t + p[0];
}

// A real root t of t^m = w (m a nonzero whole number); both signs for even m.
void AddRoots(Chord& k, double w, int32_t m) {
  if (m == 0) return;
  if (m % 2 != 0) {
    // pow of a negative number to a fractional power is NaN, so the root is taken of |w| and the
    // sign put back: w = -8, m = 3 gives -2.
    k.Add(std::copysign(std::pow(std::fabs(w), 1.0 / m), w));
    return;
  }
  if (w < 0) return;
  const double s = std::pow(w, 1.0 / m);
  k.Add(s);
  k.Add(-s);
}

// x^n for a whole n. The error is extreme where n t^(n-1) equals the slope, which gives the roots
// of t^(n-1) = alpha / n. For n = 3 over [0, 2] the slope is 4 and t^2 = 4/3, so t is about
// +-1.155 and only the positive root lies in range.
AffineResult PowIntForm(const AffineForm& x, int32_t n) {
  if (n == 0) return Point(x, 1);
  if (n == 1) return Copy(x);
  const Interval e = x.Enclosure(false);
  if (n < 0 && e.Contains(0)) return Fail(x, kInterpUnfeasibleArgument, L"IPOW", true);
  const double p = n;
  Chord k = StartChord(x, FPow, &p);
  AddRoots(k, k.alpha / n, n - 1);
  return FromChord(x, k, IntervalPowInt(x.bound, n));
}

// Whole exponents go to PowIntForm, which also takes negative bases. Other exponents need a
// positive base, or one that starts at 0 when p is positive.
AffineResult PowRealForm(const AffineForm& x, double p) {
  if (p == 0) return Point(x, 1);
  if (p == 1) return Copy(x);
  if (IsIntegralExponent(p)) return PowIntForm(x, static_cast<int32_t>(p));
  const Interval e = x.Enclosure(false);
  if (!(e.lower > 0 || (e.lower == 0 && p > 0))) return Fail(x, kInterpUnfeasibleArgument, L"IPOW", true);
  Chord k = StartChord(x, FPow, &p);
  // Solves p t^(p-1) = alpha. For p = 0.5 over [1, 4] the slope is 1/3 and t = (2/3)^-2 = 2.25.
  k.Add(std::pow(k.alpha / p, 1 / (p - 1)));
  Interval b = x.bound;
  return FromChord(x, k, IntervalPowReal(b, p));
}

// Tighter than Product(x, x), because the square of the radius part cannot be negative either and
// is split between center and radius like the diagonal. Center 3 and radius 1 without noise give
// 9.5 +- 6.5, that is [3, 16], where Product would give [2, 16].
AffineResult Sqr(const AffineForm& x) {
  InterpreterContext* ctx = ContextOf(x);
  const int32_t n = x.count;
  const double c = x.center, r = x.radius;
  double s = 0, diagonal = 0, magnitude = c * c;
  for (int32_t i = 1; i <= n; ++i) {
    const double rho = Rho(ctx, i), a = x.coefficients[i];
    s += std::fabs(a) * rho;
    diagonal += a * a * rho * rho;
    magnitude += 2 * std::fabs(c * a) * rho;
  }
  s = Up(s, n);
  diagonal = Up(diagonal, n);
  const double all = Up(s * s, 1);
  const double cross = std::fmax(0.0, all - diagonal) + Up(all * (n + 4) * DBL_EPSILON, 1);
  const double radius = Up(0.5 * diagonal + cross + 2 * std::fabs(c) * r + 0.5 * r * r + 2 * r * s, 6);
  magnitude += 0.5 * diagonal + 0.5 * r * r;
  AffineForm* out = Result(ctx, n);
  if (!out) return x;
  const Interval bound = IntervalSqr(x.bound);
  for (int32_t i = 1; i <= n; ++i) out->coefficients[i] = 2 * c * x.coefficients[i];
  out->center = c * c + 0.5 * diagonal + 0.5 * r * r;
  out->radius = radius + Slack(magnitude, n + 3);
  if (BoundOn(ctx)) out->bound = bound;
  return *out;
}

AffineResult Sign(const AffineForm& x) {
  const Interval e = x.Enclosure(false);
  // Built by hand because StartChord only samples points and would not see the values right beside
  // the jump at 0.
  Chord k;
  k.a = e.lower;
  k.b = e.upper;
  if (e.lower > 0 || e.upper < 0 || (e.lower == 0 && e.upper == 0)) {
    k.lower = k.upper = e.lower > 0 ? 1 : e.upper < 0 ? -1 : 0;
  } else {
    // sign(t) - alpha t stays in [-1, 1] over [a, b] for alpha = 2 / (b - a), also at sign(0) = 0;
    // the margin covers the rounding of alpha.
    k.alpha = 2 / (e.upper - e.lower);
    k.lower = -1 - 8 * DBL_EPSILON;
    k.upper = 1 + 8 * DBL_EPSILON;
  }
  return FromChord(x, k, IntervalSign(x.bound));
}

// A p outside the enclosure decides the result at once. Otherwise the kink at p is the one
// interior extreme: max(x, 0) over [-1, 3] has slope 0.75 and error 0.75 at both ends but 0 at the
// kink, so E is [0, 0.75].
AffineResult MaxMinScalar(const AffineForm& x, double p, bool isMax) {
  const Interval e = x.Enclosure(false);
  if (p > e.upper) return isMax ? Point(x, p) : Copy(x);
  if (p < e.lower) return isMax ? Copy(x) : Point(x, p);
  Chord k = StartChord(x, isMax ? FMax : FMin, &p);
  k.Add(p);
  return FromChord(x, k, isMax ? IntervalMaxScalar(x.bound, p) : IntervalMinScalar(x.bound, p));
}

AffineResult Exp(const AffineForm& x) {
  Chord k = StartChord(x, FExp);
  // The slope can be 0 for a single point or when exp underflows at both ends, and log has no use
  // for it then.
  if (k.alpha > 0) k.Add(std::log(k.alpha));
  return FromChord(x, k, IntervalExp(x.bound));
}

AffineResult Ln(const AffineForm& x) {
  const Interval e = x.Enclosure(false);
  // Only a range without positive values fails. If just the lower end is 0 or less, the logarithm
  // there is -inf or NaN, Add opens the error range, and FromChord answers with the interval
  // logarithm of the bound.
  if (!(e.upper > 0)) return Fail(x, kInterpUnfeasibleArgument, L"ILN", true);
  Chord k = StartChord(x, FLn);
  if (k.alpha > 0) k.Add(1 / k.alpha);
  Interval b = x.bound;
  return FromChord(x, k, IntervalLn(b));
}

// Each chord case adds the interior points where the derivative equals the slope, or where the
// function has a kink, since f(t) - alpha t can be extreme only there or at the ends. The interval
// version of the function supplies the bound.
AffineResult UnaryChord(int32_t op, const AffineForm& x) {
  const Interval e = x.Enclosure(false);
  switch (op) {
    case kOpAbs: {
      // Where the sign of x is settled, |x| is x or -x, and the form keeps its linear part without
      // a chord error.
      if (e.lower >= 0) return Copy(x);
      if (e.upper <= 0) return x.Negate();
      Chord k = StartChord(x, FAbs);
      k.Add(0);
      return FromChord(x, k, IntervalAbs(x.bound));
    }
    case kOpAcos:
    case kOpAsin: {
      const bool acos = op == kOpAcos;
      if (!(e.lower >= -1 && e.upper <= 1)) return Fail(x, kInterpUnfeasibleArgument, acos ? L"IACOS" : L"IASIN", true);
      Chord k = StartChord(x, acos ? FAcos : FAsin);
      if (k.alpha != 0) {
        // From 1 / sqrt(1 - t^2) = |alpha|. Should rounding put |alpha| below 1, the root is NaN
        // and Add drops it.
        const double s = std::sqrt(1 - 1 / (k.alpha * k.alpha));
        k.Add(s);
        k.Add(-s);
      }
      Interval b = x.bound;
      return FromChord(x, k, acos ? IntervalAcos(b) : IntervalAsin(b));
    }
    case kOpAtan: {
      Chord k = StartChord(x, FAtan);
      if (k.alpha > 0) {
        // From 1 / (1 + t^2) = alpha.
        const double s = std::sqrt(1 / k.alpha - 1);
        k.Add(s);
        k.Add(-s);
      }
      return FromChord(x, k, IntervalAtan(x.bound));
    }
    case kOpCos:
    case kOpSin: {
      // Where the slope equals alpha: sin' = cos t = alpha at +-acos(alpha) + 2 k pi; cos' = -sin t
      // = alpha at -asin(alpha) + 2 k pi and pi + asin(alpha) + 2 k pi.
      const bool sin = op == kOpSin;
      Chord k = StartChord(x, sin ? FSin : FCos);
      const bool ok = sin ? AddPeriodic(k, std::acos(k.alpha)) && AddPeriodic(k, -std::acos(k.alpha))
                          : AddPeriodic(k, -std::asin(k.alpha)) && AddPeriodic(k, kPi + std::asin(k.alpha));
      const Interval bound = sin ? IntervalSin(x.bound) : IntervalCos(x.bound);
      // Too many periods to enumerate: an infinite end makes FromChord use the interval bound.
      if (!ok) k.lower = -kInf;
      return FromChord(x, k, bound);
    }
    case kOpCosh: {
      Chord k = StartChord(x, FCosh);
      k.Add(std::asinh(k.alpha));
      return FromChord(x, k, IntervalCosh(x.bound));
    }
    case kOpExp:
      return Exp(x);
    case kOpLn:
      return Ln(x);
    case kOpSign:
      return Sign(x);
    case kOpSinh: {
      Chord k = StartChord(x, FSinh);
      // The derivative cosh is at least 1, so a smaller slope can only come from rounding or a
      // single point and has no solution.
      if (k.alpha >= 1) {
        const double s = std::acosh(k.alpha);
        k.Add(s);
        k.Add(-s);
      }
      return FromChord(x, k, IntervalSinh(x.bound));
    }
    case kOpSquare:
      return Sqr(x);
    case kOpSqrt: {
      if (e.upper < 0) return Fail(x, kInterpUnfeasibleArgument, L"ISQRT", true);
      return PowRealForm(x, 0.5);
    }
    case kOpTan: {
      const double halfPi = kPi / 2;
      const double m0 = std::floor(e.upper / halfPi);
      // The poles of tan are the odd multiples of pi / 2, and m is the largest odd one not above
      // the upper end. For [1, 2] the quotient floors to 1 and the pole 1.571 is inside, an error;
      // for [-1, 1] it floors to 0, m is -1 and the pole -1.571 is outside.
      const double m = std::fmod(m0, 2) != 0 ? m0 : m0 - 1;
      if (!(e.upper - e.lower < kPi) || e.Contains(m * halfPi))
        return Fail(x, kInterpUnfeasibleArgument, L"ITAN", false);
      Chord k = StartChord(x, FTan);
      // From 1 + tan^2 t = alpha, so tan t = +-sqrt(alpha - 1).
      if (k.alpha >= 1) {
        // The branch of tan that holds the enclosure: atan(...) shifted by its multiple of pi.
        const double s = std::atan(std::sqrt(k.alpha - 1));
        // The multiple of pi nearest to the midpoint. For [4, 4.5] it is pi itself; the slope is
        // about 6.96, s about 1.18, and the candidate 4.32 is kept.
        const double shift = std::round((e.lower + e.upper) / 2 / kPi) * kPi;
        k.Add(shift + s);
        k.Add(shift - s);
      }
      return FromChord(x, k, IntervalTan(x.bound));
    }
    case kOpTanh: {
      Chord k = StartChord(x, FTanh);
      // From 1 - tanh^2 t = alpha.
      if (k.alpha > 0 && k.alpha <= 1) {
        const double s = std::atanh(std::sqrt(1 - k.alpha));
        k.Add(s);
        k.Add(-s);
      }
      return FromChord(x, k, IntervalTanh(x.bound));
    }
    default:
      return Fail(x, kInterpInvalidOperation, nullptr, true);
  }
}

// x / y as x (1 / y), with y's enclosure clear of 0; x is kept in scratch form 2 while 1 / y is
// built in scratch form 1.
AffineResult Quotient(const AffineForm& x, const AffineForm& y) {
  InterpreterContext* ctx = ContextOf(x);
  if (y.Enclosure(true).Contains(0)) return Fail(y, kInterpDivisionByZero, L"DIV", false);
  AffineForm& spare = Intervals(ctx).affineSpare;
  // Needed because x may itself be in the scratch form, which the reciprocal overwrites before
  // Product reads x.
  if (!spare.CopyFrom(x)) return x;
  const AffineForm& inverse = PowIntForm(y, -1);
  return Product(spare, inverse);
}

// Ranges that do not overlap pick one operand whole, with its coefficients. Overlapping ones give
// only an interval without coefficients: [0, 2] and [1, 3] have the maximum [1, 3], center 2 and
// radius 1.
AffineResult MaxMin(const AffineForm& x, const AffineForm& y, bool isMax) {
  const Interval ex = x.Enclosure(false), ey = y.Enclosure(false);
  if (ey.lower > ex.upper) return Copy(isMax ? y : x);
  if (ey.upper < ex.lower) return Copy(isMax ? x : y);
  AffineForm* out = Result(ContextOf(x), x.count);
  if (!out) return x;
  out->SetInterval(isMax ? IntervalMax(ex, ey) : IntervalMin(ex, ey));
  return *out;
}

// x ^ y = exp(y ln x) over a positive base.
AffineResult Power(const AffineForm& x, const AffineForm& y) {
  InterpreterContext* ctx = ContextOf(x);
  if (!(x.Enclosure(false).upper > 0)) return Fail(x, kInterpUnfeasibleArgument, L"IPOW", true);
  IntervalState& s = Intervals(ctx);
  if (!(x.Enclosure(false).lower > 0)) {
    // A base that may be 0 has 0 ^ y = 0, which exp(y ln x) never reaches: the plain interval power.
    Interval base = x.Enclosure(true);
    const Interval power = IntervalPowInterval(base, y.Enclosure(true));
    AffineForm* out = Result(ctx, x.count);
    if (!out) return x;
    out->SetInterval(power);
    return *out;
  }
  // The logarithm is built in scratch form 1: an exponent held there is copied first.
  AffineForm exponent;
  const AffineForm* e = &y;
  if (&y == &s.affineScratch) {
    if (!exponent.CopyFrom(y)) return x;
    e = &exponent;
  }
  // Moves the logarithm out of the scratch form, so that Product can build its result there while
  // reading both operands.
  if (!s.affineSpare.CopyFrom(Ln(x))) return x;
  return Exp(Product(*e, s.affineSpare));
}

}  // namespace

bool AffineForm::Resize(int32_t n, InterpreterContext* ctx) {
  // The context is set first because Rho needs it to find the half widths. Coefficients are used
  // from index 1 to count.
  context = ctx;
  return ResizeDerivativeArrays<double>(coefficients, nullptr, count, capacity, n, ctx);
}

Interval AffineForm::Enclosure(bool withBound) const {
  Interval e;
  e.SetCenterRadius(center, radius);
  for (int32_t i = 1; i <= count; ++i) {
    const double rho = Rho(context, i);
    if (coefficients[i] != 0 && rho != 0) e = IntervalAdd(e, ScalarMulInterval(coefficients[i], Interval{-rho, rho}));
  }
  // A NaN end says nothing about the value, so the range becomes the whole line, which still
  // encloses it.
  if (std::isnan(e.lower) || std::isnan(e.upper)) e = WholeLine();
  if (withBound && (!context || !context->intervals || context->intervals->boundSwitch)) {
    // fmax and fmin ignore a NaN operand, so a NaN bound leaves the form's own ends in place.
    e.lower = std::fmax(e.lower, bound.lower);
    e.upper = std::fmin(e.upper, bound.upper);
  }
  return e;
}

bool AffineForm::CopyFrom(const AffineForm& source) {
  if (&source == this) return true;
  if (!Resize(source.count, source.context)) return false;
  bound = source.bound;
  center = source.center;
  radius = source.radius;
  for (int32_t i = 1; i <= count; ++i) coefficients[i] = source.coefficients[i];
  return true;
}

// A plain interval as a form, with no dependence on any variable: [1, 4] becomes center 2.5 and
// radius 1.5, rounded up. An infinite end gives center 0 and an infinite radius; a NaN end gives a
// NaN center.
void AffineForm::SetInterval(const Interval& interval) {
  bound = interval;
  if (IntervalIsFinite(interval)) {
    center = (interval.lower + interval.upper) / 2;
    radius = Up(std::fmax(center - interval.lower, interval.upper - center), 1);
  } else {
    center = std::isnan(interval.lower) || std::isnan(interval.upper) ? kNaN : 0;
    radius = kInf;
  }
  for (int32_t i = 1; i <= count; ++i) coefficients[i] = 0;
}

void AffineForm::SetReal(double v) {
  bound = Interval{v, v};
  center = v;
  radius = 0;
  for (int32_t i = 1; i <= count; ++i) coefficients[i] = 0;
}

// Seeds variable j. With the range [2, 6] and a noise radius of 2 the form is center 4,
// coefficient 1 and radius 0; with a noise radius of 1.5 the missing 0.5 goes to the radius. A
// range that is not finite, or a j outside 1..count, stays a plain interval.
void AffineForm::SetVariable(int32_t j, const Interval& interval) {
  SetInterval(interval);
  if (!IntervalIsFinite(interval) || j < 1 || j > count) return;
  coefficients[j] = 1;
  // The noise term of j covers its half width; the radius keeps what it does not.
  const double need = std::fmax(center - interval.lower, interval.upper - center);
  const double rho = Rho(context, j);
  radius = need > rho ? std::nextafter(need - rho, kInf) : 0;
}

// The result is in the scratch form; this form changes only if it is the scratch form itself.
const AffineForm& AffineForm::Negate() const {
  return Linear(*this, -1, 0, IntervalNegate(bound));
}

bool PrepareAffineForms(InterpreterContext* context, std::span<const Interval> boxes) {
  IntervalState& s = Intervals(context);
  try {
    // One entry more than there are boxes, because variables count from 1; entry 0 stays 0.
    s.noiseRadii.assign(boxes.size() + 1, 0.0);
  } catch (const std::bad_alloc&) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  for (size_t j = 0; j < boxes.size(); ++j) {
    const Interval& b = boxes[j];
    // A box that is not finite gets noise radius 0, which agrees with SetVariable leaving such a
    // variable without a coefficient.
    s.noiseRadii[j + 1] = IntervalIsFinite(b) ? (b.upper - b.lower) / 2 : 0;
  }
  const auto n = static_cast<int32_t>(boxes.size());
  return s.affineScratch.Resize(n, context) && s.affineSpare.Resize(n, context);
}

AffineResult AffineUnary(int32_t op, const AffineForm& x) {
  return UnaryChord(op, x);
}

// Bounds are combined by the interval operation while the arguments are evaluated, before the
// result overwrites an operand that may be in the scratch form. Sums and products require equal
// counts and otherwise record an error.
AffineResult AffineBinary(int32_t op, const AffineForm& x, const AffineForm& y) {
  switch (op) {
    case kOpSubtract:
      return Sum(x, y, -1, IntervalSub(x.bound, y.bound));
    case kOpAdd:
      return Sum(x, y, 1, IntervalAdd(x.bound, y.bound));
    case kOpMultiply:
      return Product(x, y);
    case kOpDivide:
      return Quotient(x, y);
    case kOpMax:
      return MaxMin(x, y, true);
    case kOpMin:
      return MaxMin(x, y, false);
    case kOpPower:
      return Power(x, y);
    default:
      return Fail(x, kInterpInvalidOperation, nullptr, true);
  }
}

AffineResult AffineBinaryReal(int32_t op, const AffineForm& x, double p) {
  switch (op) {
    case kOpSubtract:
      return Linear(x, 1, -p, IntervalSubScalar(x.bound, p));
    case kOpAdd:
      return Linear(x, 1, p, IntervalAddScalar(x.bound, p));
    case kOpMultiply:
      return Linear(x, p, 0, IntervalMulScalar(x.bound, p));
    case kOpDivide:
      // A zero divisor records the error and returns x unchanged, so 1 / p is not formed from 0.
      if (p == 0) return Fail(x, kInterpDivisionByZero, nullptr, false);
      return Linear(x, 1 / p, 0, IntervalDivScalar(x.bound, p));
    case kOpMax:
      return MaxMinScalar(x, p, true);
    case kOpMin:
      return MaxMinScalar(x, p, false);
    case kOpPower:
      return PowRealForm(x, p);
    default:
      return Fail(x, kInterpInvalidOperation, nullptr, true);
  }
}

AffineResult AffineRealBinary(int32_t op, double p, const AffineForm& y) {
  switch (op) {
    case kOpSubtract:
      return Linear(y, -1, p, ScalarSubInterval(p, y.bound));
    case kOpAdd:
      return Linear(y, 1, p, ScalarAddInterval(p, y.bound));
    case kOpMultiply:
      return Linear(y, p, 0, ScalarMulInterval(p, y.bound));
    case kOpDivide: {
      if (y.Enclosure(true).Contains(0)) return Fail(y, kInterpDivisionByZero, L"DIV", false);
      // The reciprocal is in the scratch form, and Linear then scales it in place.
      const AffineForm& inverse = PowIntForm(y, -1);
      return Linear(inverse, p, 0, ScalarMulInterval(p, inverse.bound));
    }
    case kOpMax:
      return MaxMinScalar(y, p, true);
    case kOpMin:
      return MaxMinScalar(y, p, false);
    case kOpPower: {
      if (!(p > 0)) return Fail(y, kInterpUnfeasibleArgument, L"IPOW", true);
      // p^y = exp(y ln p), which is why p must be positive. The exponent is linear in y, so only
      // Exp adds a chord error.
      return Exp(Linear(y, std::log(p), 0, IntervalMulScalar(y.bound, std::log(p))));
    }
    default:
      return Fail(y, kInterpInvalidOperation, nullptr, true);
  }
}

AffineResult AffinePowInt(const AffineForm& x, int32_t n) {
  return PowIntForm(x, n);
}

AffineResult AffineGexp(const AffineForm& x, double p1, double p2, double p3) {
  const double p[3] = {p1, p2, p3};
  Chord k = StartChord(x, FGexp, p);
  // The derivative p1 p3 exp(p1 t) equals the slope at this t. If p1 or p3 is 0 the function is
  // constant and has no such point.
  if (k.alpha != 0 && p1 != 0 && p3 != 0) k.Add(std::log(k.alpha / p1 / p3) / p1);
  const Interval b = IntervalMulScalar(IntervalAddScalar(IntervalExp(IntervalMulScalar(x.bound, p1)), p2), p3);
  return FromChord(x, k, b);
}

AffineResult AffineLx(const AffineForm& x) {
  const Interval e = x.Enclosure(false);
  if (!(e.lower > 0 && e.upper < 1)) return Fail(x, kInterpUnfeasibleArgument, L"LX", false);
  Chord k = StartChord(x, FLx);
  // From 1 / (t (1 - t)) = alpha. As t (1 - t) is at most 1/4, a solution needs a slope of at
  // least 4; slope 5 gives t of about 0.276 and 0.724.
  if (k.alpha >= 4) {
    const double s = std::sqrt(1 - 4 / k.alpha);
    k.Add((1 - s) / 2);
    k.Add((1 + s) / 2);
  }
  Interval q = IntervalDiv(x.bound, ScalarSubInterval(1, x.bound));
  return FromChord(x, k, IntervalLn(q));
}

AffineResult AffinePoly3(const AffineForm& x, double a0, double a1, double a2, double a3) {
  const double p[4] = {a0, a1, a2, a3};
  Chord k = StartChord(x, FPoly3, p);
  // Where a1 + 2 a2 t + 3 a3 t^2 = alpha; a linear slope when a3 is 0.
  if (a3 != 0) {
    // A quarter of the discriminant; when it is negative the slope is not reached and the ends
    // suffice. For t^3 over [0, 2] the slope is 4, g is 12, and the candidates are about +-1.155.
    const double g = a2 * a2 - 3 * a3 * (a1 - k.alpha);
    if (g >= 0) {
      k.Add((-std::sqrt(g) - a2) / 3 / a3);
      k.Add((std::sqrt(g) - a2) / 3 / a3);
    }
  } else if (a2 != 0) {
    k.Add((k.alpha - a1) / (2 * a2));
  }
  // The bound by Horner's scheme in interval arithmetic, from a3 inwards to a0.
  const Interval b = IntervalAddScalar(
      IntervalMul(IntervalAddScalar(IntervalMul(IntervalAddScalar(ScalarMulInterval(a3, x.bound), a2), x.bound), a1),
                  x.bound),
      a0);
  return FromChord(x, k, b);
}

namespace {

// Connects the affine operations to the typed values: operands are read as affine forms, and
// Install hands each result to the slot before a further operation can reuse the scratch form.
class AffineKind final : public KindFamily {
 public:
  std::unique_ptr<ValuePayload> Make(InterpreterContext* context) const override {
    // Answers a null pointer instead of throwing when there is no memory.
    return std::unique_ptr<ValuePayload>(new (std::nothrow) AffineForm(context));
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext*) const override {
    return static_cast<AffineForm&>(target).CopyFrom(static_cast<const AffineForm&>(source));
  }
  bool Resize(ValuePayload& payload, int32_t n, InterpreterContext* context) const override {
    return static_cast<AffineForm&>(payload).Resize(n, context);
  }
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    Install(AffineBinary(ArithOpCode(op), Of(x), Of(y)), slot);
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    Install(AffineBinaryReal(ArithOpCode(op), Of(x), r), slot);
  }
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    Install(AffineRealBinary(ArithOpCode(op), r, Of(y)), slot);
  }
  void Negate(const TypedValue& x, TypedValue& slot) const override { Install(Of(x).Negate(), slot); }
  std::optional<IntervalBounds> LeadingInterval(const ValuePayload& payload) const override {
    return static_cast<const AffineForm&>(payload).Enclosure(true);
  }
  bool SetConstant(const TypedValue& templ, double c, TypedValue& slot) const override {
    // The count is read before the slot changes kind, in case templ and slot are the same value.
    const int32_t n = Of(templ).count;
    if (!slot.ChangeKind(kKindAffineForm)) return false;
    auto& p = slot.PayloadAs<AffineForm>();
    if (!p.Resize(n, slot.context())) return false;
    p.SetReal(c);
    return true;
  }
  // The point value is not used: the center comes from the middle of the range.
  bool SetVariable(TypedValue& value, int32_t p, int32_t n, double, IntervalBounds range) const override {
    if (!value.ResetToKind(kKindAffineForm, n)) return false;
    value.PayloadAs<AffineForm>().SetVariable(p, range);
    return true;
  }

 private:
  static const AffineForm& Of(const TypedValue& v) { return v.PayloadAs<AffineForm>(); }
  static void Install(const AffineForm& result, TypedValue& slot) { slot.SetPayload(kKindAffineForm, result); }
};

}  // namespace

const KindFamily* AffineFormFamily() {
  // One shared instance, made on the first call; it holds no data of its own.
  static const AffineKind family;
  return &family;
}

}  // namespace interp
