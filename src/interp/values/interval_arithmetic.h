// Closed intervals of reals with outward rounding: the payload of the interval kind and the
// component of the interval derivative kinds, the interval tape and the affine forms.
//
// Sums, differences, products, quotients, squares, square roots, integer powers and the
// centre-radius constructor compute each bound in its rounding direction (lower toward -inf, upper
// toward +inf) and leave the unit rounding to nearest, whatever the direction was on entry. The
// elementary functions and real powers compute at nearest with the library and widen each bound
// outward by two units in the last place unless the value is exact, so every result encloses the
// true range. A failed domain gives the NaN interval (or the previous enclosure where an operation
// takes one); a partly failed domain is clamped, in place where the operation says so. This layer
// records no interpreter error: the value families do.
#pragma once
#include <cstdint>

namespace interp {

struct Interval {
  double lower = 0;
  double upper = 0;

  // [min(a, b), max(a, b)].
  void SetBounds(double a, double b);
  // [c - |r| rounded down, c + |r| rounded up].
  void SetCenterRadius(double c, double r);
  void AssignScalar(double x) { lower = upper = x; }
  void Assign(const Interval& other) { *this = other; }
  double Magnitude() const;

  bool Contains(double x) const { return lower <= x && x <= upper; }
  bool Includes(const Interval& j) const { return lower <= j.lower && j.upper <= upper; }
  bool Intersects(const Interval& j) const;

  void AddScalarInPlace(double x);
  void AddInPlace(const Interval& b);
  void SubInPlace(const Interval& b);
  // this := this intersected with j; the NaN interval when they are disjoint.
  void Intersect(const Interval& j);
  void Hull(const Interval& j);
};

struct IntervalArithmetic;

Interval NaNInterval();
Interval WholeLine();

// 0 when a or b is 0 (so 0 times an infinity is 0), else a * b.
double ProductOrZero(double a, double b);
// -1 toward -inf, +1 toward +inf, anything else to nearest.
void SetRoundingDirection(int32_t direction);

bool IntervalIsFinite(const Interval& i);
bool IntervalEqualsScalar(const Interval& i, double x);
bool IntervalDiffersFromScalar(const Interval& i, double x);
bool IntervalCertainlyLessEqual(const Interval& i, double x);
bool IntervalCertainlyLess(const Interval& i, double x);
bool IntervalCertainlyGreaterEqual(const Interval& i, double x);
bool IntervalCertainlyGreater(const Interval& i, double x);
// j lies wholly below i.
bool IntervalEntirelyAbove(const Interval& i, const Interval& j);

Interval IntervalNegate(const Interval& i);
Interval IntervalAdd(const Interval& a, const Interval& b);
Interval IntervalAddScalar(const Interval& a, double x);
Interval ScalarAddInterval(double x, const Interval& a);
Interval IntervalSub(const Interval& a, const Interval& b);
Interval IntervalSubScalar(const Interval& a, double x);
Interval ScalarSubInterval(double x, const Interval& a);
Interval IntervalMul(const Interval& a, const Interval& b);
Interval ScalarMulInterval(double x, const Interval& a);
Interval IntervalMulScalar(const Interval& a, double x);
Interval IntervalDiv(const Interval& a, const Interval& b);
Interval ScalarDivInterval(double x, const Interval& b);
Interval IntervalDivScalar(const Interval& a, double x);

// prev: the previous enclosure of the argument during backward contraction, else null.
Interval IntervalSqr(const Interval& i);
Interval IntervalSqrt(Interval& i, const Interval* prev = nullptr);
Interval IntervalAbsInverse(const Interval& z, const Interval* prev = nullptr);
Interval IntervalPowInt(const Interval& i, int32_t n);
Interval IntervalPowReal(Interval& i, double p);
Interval ScalarPowInterval(double x, const Interval& e);
Interval IntervalPowInterval(Interval& i, const Interval& e);
Interval IntervalExp(const Interval& i);
Interval IntervalLn(Interval& i);
Interval IntervalCos(const Interval& i);
Interval IntervalSin(const Interval& i);
Interval IntervalTan(const Interval& i);
Interval IntervalAcos(Interval& i, const Interval* prev = nullptr);
Interval IntervalAsin(Interval& i, const Interval* prev = nullptr);
Interval IntervalAtan(const Interval& i, const Interval* prev = nullptr);
Interval IntervalCosh(const Interval& i);
Interval IntervalSinh(const Interval& i);
Interval IntervalTanh(const Interval& i);
Interval IntervalAbs(const Interval& i);
Interval IntervalSign(const Interval& i);
Interval IntervalMax(const Interval& a, const Interval& b);
Interval IntervalMaxScalar(const Interval& a, double x);
Interval ScalarMaxInterval(double x, const Interval& a);
Interval IntervalMin(const Interval& a, const Interval& b);
Interval IntervalMinScalar(const Interval& a, double x);
Interval ScalarMinInterval(double x, const Interval& a);

// These operations in the form the convexity tests take them.
const IntervalArithmetic& OutwardIntervalArithmetic();

}  // namespace interp
