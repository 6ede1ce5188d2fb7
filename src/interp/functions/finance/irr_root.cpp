// IRR's root search (see irr_root.h).
#include "interp/functions/finance/irr_root.h"

#include <algorithm>
#include <cmath>

namespace interp {

namespace {

// The present value at rate r and its slope; false where it is not defined or not finite.
bool PresentValue(std::span<const double> flows, double r, double& y, double& dy) {
  if (1 + r <= 0) return false;
  y = dy = 0;
  for (size_t i = 0; i < flows.size(); ++i) {
    const double t = static_cast<double>(i), d = std::pow(1 + r, -t);
    y += flows[i] * d;
    dy -= t * flows[i] * d / (1 + r);
  }
  return std::isfinite(y) && std::isfinite(dy);
}

// Newton's method from the guess, at most 20 steps, as the spreadsheet iterates.
std::optional<double> Newton(std::span<const double> flows, double guess) {
  double x = guess, y, dy;
  for (int step = 0; step < 20; ++step) {
    if (!PresentValue(flows, x, y, dy)) return std::nullopt;
    if (y == 0) return x;
    if (dy == 0) return std::nullopt;
    const double next = x - y / dy;
    if (!std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - x) <= 1e-12 * std::max(1.0, std::fabs(x))) return next;
    x = next;
  }
  // Still moving after the last step: close enough when the step is below 1e-7.
  if (!PresentValue(flows, x, y, dy) || dy == 0) return std::nullopt;
  return std::fabs(y / dy) < 1e-7 ? std::optional<double>(x - y / dy) : std::nullopt;
}

// The root between a and b, where the present value changes sign, to the last bit.
double Bisect(std::span<const double> flows, double a, double fa, double b) {
  for (int step = 0; step < 200; ++step) {
    const double m = a + (b - a) / 2;
    if (m == a || m == b) break;
    double fm, slope;
    if (!PresentValue(flows, m, fm, slope) || fm == 0) return m;
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return a + (b - a) / 2;
}

// The sign change nearest the guess: rates halfway toward -1 below it and growing steps above it.
std::optional<double> NearestSignChange(std::span<const double> flows, double guess) {
  double fg, slope;
  if (!PresentValue(flows, guess, fg, slope)) return std::nullopt;
  if (fg == 0) return guess;
  double lo = guess, flo = fg, hi = guess, fhi = fg;
  bool below = true, above = true;
  for (int k = 1; k <= 60 && (below || above); ++k) {
    double x, fx;
    if (below) {
      x = -1 + (1 + guess) * std::ldexp(1.0, -k);
      if (!PresentValue(flows, x, fx, slope)) {
        below = false;
      } else {
        if ((fx < 0) != (flo < 0) || fx == 0) return fx == 0 ? x : Bisect(flows, x, fx, lo);
        lo = x, flo = fx;
      }
    }
    if (above) {
      x = guess + (1 + std::fabs(guess)) * (std::ldexp(1.0, k) - 1) / 8;
      if (!PresentValue(flows, x, fx, slope)) {
        above = false;
      } else {
        if ((fx < 0) != (fhi < 0) || fx == 0) return fx == 0 ? x : Bisect(flows, hi, fhi, x);
        hi = x, fhi = fx;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> IrrRoot(std::span<const double> flows, double guess) {
  const bool positive = std::any_of(flows.begin(), flows.end(), [](double v) { return v > 0; });
  const bool negative = std::any_of(flows.begin(), flows.end(), [](double v) { return v < 0; });
  if (!positive || !negative || !(guess > -1)) return std::nullopt;
  if (const std::optional<double> root = Newton(flows, guess)) return root;
  return NearestSignChange(flows, guess);
}

}  // namespace interp
