// Euclid's algorithm on doubles and quickselect with median-of-three sentinels.
#include "interp/uncertainty/selection.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace interp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kEuclidSteps = 100000;  // far beyond what finite doubles need

// Each step replaces the pair by divisor and remainder until the remainder is 0: 12 and 18 give
// remainders 6 and 0, so the answer is 6. A zero argument yields the other one, and two zeros
// yield 0.
double Gcd(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return kNaN;
  if (a == 0) return b;
  if (b == 0) return a;
  double y = a, x = b, r = std::fmod(x, y);
  for (int step = 0; r != 0; ++step) {
    if (step == kEuclidSteps) return kNaN;
    x = y;
    y = r;
    r = std::fmod(x, y);
  }
  return y;
}

// Quickselect over a[lo..hi] (inclusive) for position target.
double Select(double* a, int lo, int hi, int target) {
  int l = lo, ir = hi;
  for (;;) {
    if (ir <= l + 1) {
      if (ir == l + 1 && a[ir] < a[l]) std::swap(a[l], a[ir]);
      return a[target];
    }
    const int mid = l + (ir - l) / 2;
    std::swap(a[mid], a[l + 1]);
    // These three swaps leave a[l] <= a[l + 1] <= a[ir], so the outer two stop the scans below and
    // the middle one is the pivot.
    if (a[l] > a[ir]) std::swap(a[l], a[ir]);
    if (a[l + 1] > a[ir]) std::swap(a[l + 1], a[ir]);
    if (a[l] > a[l + 1]) std::swap(a[l], a[l + 1]);
    int i = l + 1, j = ir;
    const double pivot = a[l + 1];
    for (;;) {
      // The range guards only matter for NaN values, which break the sentinels.
      do ++i; while (i < ir && a[i] < pivot);
      do --j; while (j > l + 1 && a[j] > pivot);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    a[l + 1] = a[j];
    a[j] = pivot;
    // The pivot now rests at j, its sorted position. When j equals target both lines apply, the
    // range becomes empty and the next pass returns a[target].
    if (j >= target) ir = j - 1;
    if (j <= target) l = i;
  }
}

}  // namespace

double GcdReal(const double* a, const double* b) { return Gcd(*a, *b); }

double LcmReal(const double* a, const double* b) {
  // Answered before Gcd, so a zero gives 0 even beside a value that is not finite.
  if (*a == 0 || *b == 0) return 0;
  const double g = Gcd(*a, *b);
  // Dividing before multiplying keeps the intermediate small: 4 and 6 give 4 / 2 * 6 = 12.
  const double q = *a / g * *b;
  double whole = 0;
  const double fraction = std::modf(q, &whole);
  return fraction >= 0.5 ? whole + 1 : whole;
}

double SelectKthSmallest(int k, int n, double* values, bool zeroBased, bool copy) {
  if (n < 1 || k < 1 || k > n) return kNaN;
  const int base = zeroBased ? 0 : 1;
  double* a = values + base;  // a[0 .. n-1]
  std::vector<double> scratch;
  if (copy) {
    try {
      scratch.assign(a, a + n);
    } catch (const std::bad_alloc&) {
      return kNaN;
    }
    a = scratch.data();
  }
  // The extremes need one linear scan, which leaves the caller's order intact even without copy.
  if (k == 1 || k == n) {
    double best = a[0];
    for (int i = 1; i < n; ++i)
      if (k == 1 ? a[i] < best : a[i] > best) best = a[i];
    return best;
  }
  return Select(a, 0, n - 1, k - 1);
}

double SelectKthLargest(int k, int n, double* values, bool zeroBased, bool copy) {
  // With n = 5, the 2nd largest is the 4th smallest. A k of 0 or n + 1 maps to n + 1 or 0, so the
  // shared range check rejects it.
  return SelectKthSmallest(n - k + 1, n, values, zeroBased, copy);
}

}  // namespace interp
