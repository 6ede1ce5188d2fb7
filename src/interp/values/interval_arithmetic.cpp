// Built with -frounding-math and without fast-math: the directed bounds must be computed between
// their rounding-direction switches, never folded at compile time or moved across them.
#include "interp/values/interval_arithmetic.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "interp/values/convexity_tests.h"

namespace interp {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The clamp of logarithms and negative real powers: the double nearest 2.2204460492503e-16.
constexpr double kTinyPositive = 2.2204460492503e-16;
// The relative widening of integer powers: the double nearest 1.4901161193848e-8.
constexpr double kPowIntWidening = 1.4901161193848e-8;

const double kPi = std::acos(-1.0);
const double kTwoPi = 2 * kPi;
const double kHalfPi = std::asin(1.0);

// Forces v to be materialised at this point, so that an operation on it cannot be hoisted above
// the preceding rounding switch nor its result computed below the following one.
inline void Pin(double& v) { asm volatile("" : "+m"(v)); }

// Selects nearest when it goes out of scope: every directed operation, error paths included.
struct NearestOnExit {
  ~NearestOnExit() { SetRoundingDirection(0); }
};

enum class Op { Add, Sub, Mul, Div };

// a op b rounded in direction dir (products through ProductOrZero); the direction stays selected.
double Directed(int32_t dir, double a, Op op, double b) {
  SetRoundingDirection(dir);
  Pin(a);
  Pin(b);
  double r = 0;
  switch (op) {
    case Op::Add: r = a + b; break;
    case Op::Sub: r = a - b; break;
    case Op::Mul: r = ProductOrZero(a, b); break;
    case Op::Div: r = a / b; break;
  }
  Pin(r);
  return r;
}

double DirectedSqrt(int32_t dir, double a) {
  SetRoundingDirection(dir);
  Pin(a);
  double r = std::sqrt(a);
  Pin(r);
  return r;
}

// [l1 op l2 rounded down, u1 op u2 rounded up], then nearest.
Interval Outward(double l1, Op op, double l2, double u1, double u2) {
  NearestOnExit nearest;
  return Interval{Directed(-1, l1, op, l2), Directed(1, u1, op, u2)};
}

// x^n bounded in direction dir by products each rounded that way (the library's pow gives no
// bound in a directed mode). The direction stays selected.
double MagnitudePow(int32_t dir, double a, int64_t n) {  // a >= 0, n > 0
  double r = 1;
  while (n > 0) {
    if (n & 1) r = Directed(dir, r, Op::Mul, a);
    n >>= 1;
    if (n > 0) a = Directed(dir, a, Op::Mul, a);
  }
  return r;
}
double DirectedPow(int32_t dir, double x, int32_t n) {
  if (std::isnan(x)) return x;
  const bool odd = n % 2 != 0;
  if (x < 0) return odd ? -DirectedPow(-dir, -x, n) : DirectedPow(dir, -x, n);
  if (n > 0) return MagnitudePow(dir, x, n);
  return Directed(dir, 1, Op::Div, MagnitudePow(-dir, x, -static_cast<int64_t>(n)));
}

// Library results at nearest, widened outward by two units in the last place: the platform's
// library documents errors of up to two units (the hyperbolic functions), one is not an enclosure.
// Exact values stay.
double WidenDown(double v, bool exact = false) {
  if (exact || std::isnan(v) || v == -kInf) return v;
  return std::nextafter(std::nextafter(v, -kInf), -kInf);
}
double WidenUp(double v, bool exact = false) {
  if (exact || std::isnan(v) || v == kInf) return v;
  return std::nextafter(std::nextafter(v, kInf), kInf);
}
double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool HasNaN(const Interval& a, const Interval& b) {
  return std::isnan(a.lower) || std::isnan(a.upper) || std::isnan(b.lower) || std::isnan(b.upper);
}

// A real power of a non-negative base: exact for exponents 0 and 1 and bases 0 and 1.
bool PowIsExact(double base, double p) { return p == 0 || p == 1 || base == 0 || base == 1; }
double PowDown(double base, double p) {
  const double v = WidenDown(std::pow(base, p), PowIsExact(base, p));
  return v < 0 ? 0 : v;
}
double PowUp(double base, double p) { return WidenUp(std::pow(base, p), PowIsExact(base, p)); }

// The cosine rule over the reduced argument q: the upper bound is 1 when q holds a multiple of 2pi,
// the lower -1 when it holds an odd multiple of pi, the rest from the values at the ends (already
// widened: lo for the lower bound, up for the upper). The end values come from the original bounds,
// so the inexact reduction only decides whether an extremum lies inside.
Interval CosineRule(Interval q, double lo1, double lo2, double up1, double up2) {
  const double w = q.upper - q.lower;
  if (!(w < kTwoPi)) return std::isnan(w) ? NaNInterval() : Interval{-1, 1};
  // Beyond 2^26 the reduction by the double nearest 2pi can be off by more than the widening covers.
  if (std::fabs(q.lower) > 67108864.0 || std::fabs(q.upper) > 67108864.0) return Interval{-1, 1};
  if (q.upper >= kTwoPi) {
    q.upper = std::fmod(q.upper, kTwoPi);
    q.lower = q.upper - w;
  }
  if (q.lower <= -kTwoPi) {
    q.lower = std::fmod(q.lower, kTwoPi);
    q.upper = q.lower + w;
  }
  Interval r;
  r.upper = q.Contains(0) ? 1 : Clamp(std::fmax(up1, up2), -1, 1);
  r.lower = (q.Contains(kPi) || q.Contains(-kPi)) ? -1 : Clamp(std::fmin(lo1, lo2), -1, 1);
  return r;
}

// Moves R, a principal range of an inverse trigonometric function centred on centre, into the
// periods of pi that prev covers (the backward contraction): the lower bound from the copy R + k pi
// whose centre is nearest prev's lower bound (the next one when that copy lies below prev), the
// upper bound likewise from prev's upper bound. Both copies are taken from R itself, and the
// nearest centre (not the quotient truncated toward zero) keeps a copy reaching into prev from
// below or above from being missed.
Interval IntoPeriods(const Interval& r, const Interval& prev, double centre) {
  Interval out;
  double k = std::floor((prev.lower - centre) / kPi + 0.5);
  Interval p = IntervalAddScalar(r, k * kPi);
  if (p.upper < prev.lower) p = IntervalAddScalar(p, kPi);
  out.lower = p.lower > prev.lower ? p.lower : prev.lower;
  k = std::floor((prev.upper - centre) / kPi + 0.5);
  p = IntervalAddScalar(r, k * kPi);
  if (prev.upper < p.lower) p = IntervalSubScalar(p, kPi);
  out.upper = p.upper < prev.upper ? p.upper : prev.upper;
  if (!(out.lower <= out.upper)) return NaNInterval();
  return out;
}

// The lower-bound clamp of real powers and logarithms: a negative lower bound becomes tiny (or 0),
// and the upper bound follows when it is below that.
void ClampPowerBase(Interval& i, double to) {
  if (!(i.lower < 0)) return;
  i.lower = to;
  if (to > i.upper) i.upper = to;
}

}  // namespace

Interval NaNInterval() { return Interval{kNaN, kNaN}; }
Interval WholeLine() { return Interval{-kInf, kInf}; }

double ProductOrZero(double a, double b) {
  if (a == 0 || b == 0) return 0;
  return a * b;
}

void SetRoundingDirection(int32_t direction) {
  std::fesetround(direction == -1 ? FE_DOWNWARD : direction == 1 ? FE_UPWARD : FE_TONEAREST);
}

void Interval::SetBounds(double a, double b) {
  if (a <= b) {
    lower = a;
    upper = b;
  } else {
    lower = b;
    upper = a;
  }
}

void Interval::SetCenterRadius(double c, double r) {
  const double a = std::fabs(r);
  *this = Outward(c, Op::Sub, a, c, -a);  // c + a as c - (-a), exact
}

double Interval::Magnitude() const { return std::fmax(std::fabs(lower), std::fabs(upper)); }

bool Interval::Intersects(const Interval& j) const {
  return Contains(j.lower) || Contains(j.upper) || j.Contains(lower);
}

void Interval::AddScalarInPlace(double x) { *this = IntervalAddScalar(*this, x); }
void Interval::AddInPlace(const Interval& b) { *this = IntervalAdd(*this, b); }
void Interval::SubInPlace(const Interval& b) { *this = IntervalSub(*this, b); }

void Interval::Intersect(const Interval& j) {
  if (!Intersects(j)) {
    *this = NaNInterval();
    return;
  }
  lower = std::fmax(lower, j.lower);
  upper = std::fmin(upper, j.upper);
}

void Interval::Hull(const Interval& j) {
  lower = std::fmin(lower, j.lower);
  upper = std::fmax(upper, j.upper);
}

bool IntervalIsFinite(const Interval& i) { return std::isfinite(i.lower) && std::isfinite(i.upper); }
bool IntervalEqualsScalar(const Interval& i, double x) { return i.lower == x && i.upper == x; }
bool IntervalDiffersFromScalar(const Interval& i, double x) { return i.lower != x || i.upper != x; }
bool IntervalCertainlyLessEqual(const Interval& i, double x) { return i.upper <= x; }
bool IntervalCertainlyLess(const Interval& i, double x) { return i.upper < x; }
bool IntervalCertainlyGreaterEqual(const Interval& i, double x) { return x <= i.lower; }
bool IntervalCertainlyGreater(const Interval& i, double x) { return x < i.lower; }
bool IntervalEntirelyAbove(const Interval& i, const Interval& j) { return j.upper < i.lower; }

Interval IntervalNegate(const Interval& i) { return Interval{-i.upper, -i.lower}; }

Interval IntervalAdd(const Interval& a, const Interval& b) {
  NearestOnExit nearest;
  if ((std::isinf(a.lower) && std::isinf(b.lower) && a.lower != b.lower) ||
      (std::isinf(a.upper) && std::isinf(b.upper) && a.upper != b.upper))
    return WholeLine();
  return Outward(a.lower, Op::Add, b.lower, a.upper, b.upper);
}

Interval IntervalAddScalar(const Interval& a, double x) { return Outward(a.lower, Op::Add, x, a.upper, x); }

Interval ScalarAddInterval(double x, const Interval& a) { return IntervalAddScalar(a, x); }

Interval IntervalSub(const Interval& a, const Interval& b) {
  NearestOnExit nearest;
  if ((std::isinf(a.lower) && a.lower == b.upper) || (std::isinf(a.upper) && a.upper == b.lower))
    return WholeLine();
  return Outward(a.lower, Op::Sub, b.upper, a.upper, b.lower);
}

Interval IntervalSubScalar(const Interval& a, double x) { return Outward(a.lower, Op::Sub, x, a.upper, x); }

Interval ScalarSubInterval(double x, const Interval& a) { return Outward(x, Op::Sub, a.upper, x, a.lower); }

Interval IntervalMul(const Interval& a, const Interval& b) {
  NearestOnExit nearest;
  // Sign case: 0 non-negative, 1 non-positive, 2 mixed.
  auto sign = [](const Interval& i) { return 0 <= i.lower ? 0 : (i.upper <= 0 ? 1 : 2); };
  auto bounds = [](double l1, double l2, double u1, double u2) { return Outward(l1, Op::Mul, l2, u1, u2); };
  if (HasNaN(a, b)) return NaNInterval();
  const double al = a.lower, au = a.upper, bl = b.lower, bu = b.upper;
  switch (sign(a) * 3 + sign(b)) {
    case 0: return bounds(al, bl, au, bu);
    case 1: return bounds(au, bl, al, bu);
    case 2: return bounds(au, bl, au, bu);
    case 3: return bounds(al, bu, au, bl);
    case 4: return bounds(au, bu, al, bl);
    case 5: return bounds(al, bu, al, bl);
    case 6: return bounds(al, bu, au, bu);
    case 7: return bounds(au, bl, al, bl);
    default: {
      const double l1 = Directed(-1, al, Op::Mul, bu);
      const double l2 = Directed(-1, au, Op::Mul, bl);
      const double u1 = Directed(1, al, Op::Mul, bl);
      const double u2 = Directed(1, au, Op::Mul, bu);
      return Interval{std::fmin(l1, l2), std::fmax(u1, u2)};
    }
  }
}

Interval ScalarMulInterval(double x, const Interval& a) {
  NearestOnExit nearest;
  if (x == 0) return Interval{0, 0};
  if (x > 0) return Outward(x, Op::Mul, a.lower, x, a.upper);
  if (x < 0) return Outward(x, Op::Mul, a.upper, x, a.lower);
  return NaNInterval();
}

Interval IntervalMulScalar(const Interval& a, double x) { return ScalarMulInterval(x, a); }

namespace {
// [1/b.u rounded down, 1/b.l rounded up] for a divisor without 0; the direction is left directed.
Interval Reciprocal(const Interval& b) {
  return Interval{Directed(-1, 1, Op::Div, b.upper), Directed(1, 1, Op::Div, b.lower)};
}
}  // namespace

Interval IntervalDiv(const Interval& a, const Interval& b) {
  NearestOnExit nearest;
  if (b.Contains(0)) return WholeLine();
  return IntervalMul(a, Reciprocal(b));
}

Interval ScalarDivInterval(double x, const Interval& b) {
  NearestOnExit nearest;
  if (b.Contains(0)) return WholeLine();
  return ScalarMulInterval(x, Reciprocal(b));
}

Interval IntervalDivScalar(const Interval& a, double x) {
  NearestOnExit nearest;
  if (x == 0) return WholeLine();
  if (x > 0) return Outward(a.lower, Op::Div, x, a.upper, x);
  if (x < 0) return Outward(a.upper, Op::Div, x, a.lower, x);
  return NaNInterval();
}

Interval IntervalSqr(const Interval& i) {
  NearestOnExit nearest;
  if (std::isnan(i.lower) || std::isnan(i.upper)) return NaNInterval();
  Interval r;
  if (i.Contains(0)) {
    r.lower = 0;
  } else {
    const double m = i.lower >= 0 ? i.lower : -i.upper;
    r.lower = Directed(-1, m, Op::Mul, m);
  }
  const double big = i.Magnitude();
  r.upper = Directed(1, big, Op::Mul, big);
  return r;
}

Interval IntervalSqrt(Interval& i, const Interval* prev) {
  NearestOnExit nearest;
  if (i.upper < 0) return prev ? *prev : NaNInterval();
  if (i.lower < 0) i.lower = 0;
  Interval r{DirectedSqrt(-1, i.lower), DirectedSqrt(1, i.upper)};
  if (prev) {
    if (prev->upper <= 0) {
      r = IntervalNegate(r);
    } else if (prev->Contains(0)) {
      r.lower = -r.upper;
    }
  }
  return r;
}

Interval IntervalAbsInverse(const Interval& z, const Interval* prev) {
  if (z.upper < 0) return prev ? *prev : NaNInterval();
  Interval r{z.lower > 0 ? z.lower : 0, z.upper};
  if (prev) {
    if (prev->upper <= 0) {
      r = IntervalNegate(r);
    } else if (prev->Contains(0)) {
      r.lower = -z.upper;
    }
  }
  return r;
}

Interval IntervalPowInt(const Interval& i, int32_t n) {
  if (n == 0) return Interval{1, 1};
  Interval r;
  {
    NearestOnExit nearest;
    const bool even = n % 2 == 0;
    if ((n > 0 && (i.lower > 0 || !even)) || (n < 0 && even && i.upper < 0)) {
      r.lower = DirectedPow(-1, i.lower, n);
      r.upper = DirectedPow(1, i.upper, n);
    } else if ((n > 0 && even && i.upper < 0) || (n < 0 && ((i.upper < 0 && !even) || i.lower > 0))) {
      r.lower = DirectedPow(-1, i.upper, n);
      r.upper = DirectedPow(1, i.lower, n);
    } else if (n > 0 && even && i.Contains(0)) {
      r.lower = 0;
      r.upper = DirectedPow(1, i.Magnitude(), n);
    } else {
      return NaNInterval();
    }
  }
  r.lower -= std::fabs(r.lower) * kPowIntWidening;
  r.upper += std::fabs(r.upper) * kPowIntWidening;
  return r;
}

Interval IntervalPowReal(Interval& i, double p) {
  if (i.upper < 0) return NaNInterval();
  ClampPowerBase(i, p < 0 ? kTinyPositive : 0);
  const double a = PowDown(i.lower, p), b = PowDown(i.upper, p);
  const double c = PowUp(i.lower, p), d = PowUp(i.upper, p);
  return Interval{std::fmin(a, b), std::fmax(c, d)};
}

Interval ScalarPowInterval(double x, const Interval& e) {
  // A negative base has no real power over an exponent range other than [0, 0].
  if ((e.lower < 0 && x <= 0) || (e.lower > 0 && x < 0) || (x < 0 && e.upper != 0)) return NaNInterval();
  if (x < 0) return Interval{1, 1};
  return Interval{std::fmin(PowDown(x, e.lower), PowDown(x, e.upper)),
                  std::fmax(PowUp(x, e.lower), PowUp(x, e.upper))};
}

Interval IntervalPowInterval(Interval& i, const Interval& e) {
  if (i.upper < 0) return NaNInterval();
  // A base that reaches 0 keeps 0 ^ e = 0 for the positive exponents, also where the negative ones
  // move the base's lower bound off 0.
  const bool zeroPower = i.lower <= 0 && e.upper > 0;
  ClampPowerBase(i, e.lower < 0 ? kTinyPositive : 0);
  Interval r{zeroPower ? 0 : kInf, -kInf};
  for (double base : {i.lower, i.upper}) {
    for (double p : {e.lower, e.upper}) {
      r.lower = std::fmin(r.lower, PowDown(base, p));
      r.upper = std::fmax(r.upper, PowUp(base, p));
    }
  }
  if (HasNaN(i, e)) return NaNInterval();
  return r;
}

Interval IntervalExp(const Interval& i) {
  const double l = WidenDown(std::exp(i.lower), i.lower == 0);
  return Interval{l < 0 ? 0 : l, WidenUp(std::exp(i.upper), i.upper == 0)};
}

Interval IntervalLn(Interval& i) {
  if (!(i.upper > 0)) return NaNInterval();
  if (i.lower <= 0) {
    i.lower = kTinyPositive;
    if (i.lower > i.upper) i.upper = i.lower;
  }
  return Interval{WidenDown(std::log(i.lower), i.lower == 1), WidenUp(std::log(i.upper), i.upper == 1)};
}

Interval IntervalCos(const Interval& i) {
  const double c1 = std::cos(i.lower), c2 = std::cos(i.upper);
  const bool e1 = i.lower == 0, e2 = i.upper == 0;
  return CosineRule(i, WidenDown(c1, e1), WidenDown(c2, e2), WidenUp(c1, e1), WidenUp(c2, e2));
}

// The cosine rule over pi/2 - I decides where the extrema lie; the end values are the sines of the
// bounds themselves, which a shift by the double nearest pi/2 would miss near 0 by many units.
Interval IntervalSin(const Interval& i) {
  const double s1 = std::sin(i.lower), s2 = std::sin(i.upper);
  const bool e1 = i.lower == 0, e2 = i.upper == 0;
  return CosineRule(ScalarSubInterval(kHalfPi, i), WidenDown(s1, e1), WidenDown(s2, e2), WidenUp(s1, e1),
                    WidenUp(s2, e2));
}

Interval IntervalTan(const Interval& i) {
  if (2 * kHalfPi <= i.upper - i.lower) return WholeLine();
  const double k = std::floor(i.upper / kHalfPi);
  const double m = std::fmod(k, 2) != 0 ? k : k - 1;
  if (i.Contains(m * kHalfPi)) return WholeLine();
  const Interval r{WidenDown(std::tan(i.lower), i.lower == 0), WidenUp(std::tan(i.upper), i.upper == 0)};
  // Increasing between poles: an inverted result shows a pole the reduction missed.
  if (r.lower > r.upper) return WholeLine();
  return r;
}

Interval IntervalAcos(Interval& i, const Interval* prev) {
  const Interval unit{-1, 1};
  if (!i.Intersects(unit)) return prev ? *prev : NaNInterval();
  i.Intersect(unit);
  const double l = WidenDown(std::acos(i.upper), i.upper == 1);
  Interval r{l < 0 ? 0 : l, WidenUp(std::acos(i.lower), i.lower == 1)};
  return prev ? IntoPeriods(r, *prev, kHalfPi) : r;
}

Interval IntervalAsin(Interval& i, const Interval* prev) {
  const Interval unit{-1, 1};
  if (!i.Intersects(unit)) return prev ? *prev : NaNInterval();
  i.Intersect(unit);
  Interval r{WidenDown(std::asin(i.lower), i.lower == 0), WidenUp(std::asin(i.upper), i.upper == 0)};
  return prev ? IntoPeriods(r, *prev, 0) : r;
}

Interval IntervalAtan(const Interval& i, const Interval* prev) {
  Interval r{WidenDown(std::atan(i.lower), i.lower == 0), WidenUp(std::atan(i.upper), i.upper == 0)};
  return prev ? IntoPeriods(r, *prev, 0) : r;
}

Interval IntervalCosh(const Interval& i) {
  const double c1 = std::cosh(i.lower), c2 = std::cosh(i.upper);
  const bool e1 = i.lower == 0, e2 = i.upper == 0;
  double l = std::fmin(WidenDown(c1, e1), WidenDown(c2, e2));
  if (i.Contains(0) || l < 1) l = 1;
  return Interval{l, std::fmax(WidenUp(c1, e1), WidenUp(c2, e2))};
}

Interval IntervalSinh(const Interval& i) {
  return Interval{WidenDown(std::sinh(i.lower), i.lower == 0), WidenUp(std::sinh(i.upper), i.upper == 0)};
}

Interval IntervalTanh(const Interval& i) {
  return Interval{Clamp(WidenDown(std::tanh(i.lower), i.lower == 0), -1, 1),
                  Clamp(WidenUp(std::tanh(i.upper), i.upper == 0), -1, 1)};
}

Interval IntervalAbs(const Interval& i) {
  const double m = i.Magnitude();
  if (i.lower >= 0) return Interval{i.lower, m};
  if (i.upper <= 0) return Interval{-i.upper, m};
  if (std::isnan(i.lower) || std::isnan(i.upper)) return NaNInterval();
  return Interval{0, m};
}

Interval IntervalSign(const Interval& i) {
  if (i.upper < 0) return Interval{-1, -1};
  if (i.lower > 0) return Interval{1, 1};
  if (i.lower == 0 && i.upper == 0) return Interval{0, 0};
  return Interval{-1, 1};
}

Interval IntervalMax(const Interval& a, const Interval& b) {
  if (HasNaN(a, b)) return NaNInterval();
  return Interval{std::fmax(a.lower, b.lower), std::fmax(a.upper, b.upper)};
}
Interval IntervalMaxScalar(const Interval& a, double x) { return IntervalMax(a, Interval{x, x}); }
Interval ScalarMaxInterval(double x, const Interval& a) { return IntervalMax(Interval{x, x}, a); }
Interval IntervalMin(const Interval& a, const Interval& b) {
  if (HasNaN(a, b)) return NaNInterval();
  return Interval{std::fmin(a.lower, b.lower), std::fmin(a.upper, b.upper)};
}
Interval IntervalMinScalar(const Interval& a, double x) { return IntervalMin(a, Interval{x, x}); }
Interval ScalarMinInterval(double x, const Interval& a) { return IntervalMin(Interval{x, x}, a); }

namespace {
Interval AddByValue(Interval a, Interval b) { return IntervalAdd(a, b); }
Interval MulByValue(Interval a, Interval b) { return IntervalMul(a, b); }
Interval DivScalarByValue(Interval a, double s) { return IntervalDivScalar(a, s); }
}  // namespace

const IntervalArithmetic& OutwardIntervalArithmetic() {
  static const IntervalArithmetic arithmetic{AddByValue, MulByValue, DivScalarByValue};
  return arithmetic;
}

}  // namespace interp
