// Small real and integer helpers shared by the operator families, the derivative and interval
// kinds and the worksheet functions, the special constants, and checked double-to-integer
// conversions.
#pragma once
#include <cstdint>
#include <limits>
#include <numbers>

namespace interp {

inline constexpr double kPlusInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
inline constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = std::numbers::pi;

double AbsOfInteger(int32_t n);
double AsinInteger(int32_t n);
double LnReal(double x);
double LnInteger(int32_t n);
double PowIntegerReal(int32_t n, double x);
// -1 below zero, 1 above, 0 for zero and for a NaN.
double SignReal(double x);
double SquareReal(double x);
double SqrtInteger(int32_t n);
// (exp(x a) + b) c
double ExpScaleShift(const double& x, const double& a, const double& b, const double& c);
// ln(x / (1 - x))
double LogitReal(const double& x);
// Two leading values count as equal when they agree to 2^-26 relative, or both are below 2^-26.
bool NearlyEqualValues(double v, double w);

// The real truncated toward zero, when it is finite and the result fits; false otherwise (the
// output is then left alone). Every conversion of a real to an integer goes through these.
bool TruncateToInt32(double x, int32_t& out);
bool TruncateToInt64(double x, int64_t& out);

}  // namespace interp
