// Samplers of distributions given as tables: a piecewise-linear cumulative table, weighted
// discrete values, a piecewise-linear density, equal-width histogram bins, and rows of discrete
// values and ranges. Weights need not sum to 1: the uniform is scaled to the table's total.
#include <algorithm>
#include <cmath>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

using namespace sampling;

namespace {

// A piecewise-linear density through (point, density) pairs, 0 at min and max. A[i] is the area
// from min to point i; total the whole area.
struct LinearDensity {
  double min, max;
  int count;
  Elements points, densities;
  // Indexed from 1 like the points, with slot 0 unused. SampleGeneral fills it and total before it
  // calls AreaTo or Invert, which both rely on them.
  std::vector<double> area;
  double total = 0;

  // Valid for i from 2 to count; the points must ascend strictly or the division fails, which
  // SampleGeneral checks first.
  double Slope(int i) const { return (densities[i] - densities[i - 1]) / (points[i] - points[i - 1]); }

  // The area from min to t.
  double AreaTo(double t) const {
    if (t <= min) return 0;
    if (t >= max) return total;
    // The density climbs from 0 at min, so the area is a triangle growing with the square of the
    // distance. With min 0, first point 2 and density 1, t = 1 gives 1 / 4 = 0.25 of the segment's
    // area of 1.
    if (t < points[1]) return (t - min) * (t - min) * densities[1] / (2 * (points[1] - min));
    for (int i = 2; i <= count; ++i) {
      if (t < points[i]) {
        const double d = t - points[i - 1];
        return area[i - 1] + d * (densities[i - 1] + d * Slope(i) / 2);
      }
    }
    // Last segment: the density falls from its last value to 0 at max. Since t is below max here,
    // the width in the divisor is positive.
    const double d = t - points[count];
    return area[count] + d * (densities[count] - d * densities[count] / (2 * (max - points[count])));
  }

  // The point where the area from min reaches s.
  double Invert(double s) const {
    // Solves the triangle formula of AreaTo for t. A nonnegative s below area[1] means that area
    // is positive, so the divisor is not 0.
    if (s < area[1]) return min + std::sqrt(2 * s * (points[1] - min) / densities[1]);
    if (s >= area[count]) {
      if (densities[count] == 0) return points[count];
      // Measured back from max: total - s is the triangle still to the right of the answer. The
      // zero-density case is handled before because it would divide by 0.
      return max - std::sqrt(2 * (total - s) * (max - points[count]) / densities[count]);
    }
    for (int i = 2; i <= count; ++i) {
      if (s < area[i]) {
        const double d0 = densities[i - 1], h = Slope(i), rest = s - area[i - 1];
        // Equal densities make the segment flat: the area grows linearly.
        if (h == 0) return points[i - 1] + rest / d0;
        // The positive root d of d0 * d + h * d * d / 2 = rest. With d0 = 1, h = 2 and rest = 2
        // this is (3 - 1) / 2 = 1, and the area over that step is 1 + 1 = 2.
        return points[i - 1] + (std::sqrt(d0 * d0 + 2 * h * rest) - d0) / h;
      }
    }
    return points[count];
  }
};

// One row of a custom table: a discrete value, a continuous range whose density rises linearly
// from l at its start to m at its end, or a stepped range of points start, start + step, ...
// (and the end, when the width is not a whole number of steps) whose masses rise linearly from l
// to m. Mass, mass below a bound and value at a mass agree with each other for each kind.
struct CustomRow {
  enum Kind { kValue, kRange, kSteps } kind = kValue;
  double start = 0, end = 0, l = 0, m = 0, step = 0;
  double lastIndex = 0;     // stepped: the points are k = 0 .. lastIndex
  bool endPoint = false;    // stepped: the end is a point of its own
  bool empty = false;       // a continuation that carries no mass

  double PointMass(double k) const { return l + (m - l) * k * step / (end - start); }
  // Stepped: the mass of points 0 .. k.
  double StepsMass(double k) const {
    if (k < 0) return 0;
    // Closed sum of an arithmetic series. From 0 to 4 in steps of 1 with l = 1 and m = 5 the
    // masses start 1, 2, 3, so k = 2 gives 3 + 3 = 6.
    return (k + 1) * l + (m - l) * step / (end - start) * k * (k + 1) / 2;
  }

  double Mass() const {
    if (empty) return 0;
    switch (kind) {
      case kValue: return l;
      case kRange: return (l + m) * (end - start) / 2;
      case kSteps: return StepsMass(lastIndex) + (endPoint ? m : 0);
    }
    return 0;
  }

  double MassBelow(double t) const {
    if (empty) return 0;
    switch (kind) {
      // A value equal to t counts with its whole mass, so the result is the mass at or below t.
      case kValue: return start <= t ? l : 0;
      case kRange: {
        // Clamping makes a bound before the range count nothing and one past it count the whole
        // range.
        const double d = std::clamp(t, start, end) - start;
        return l * d + (m - l) * d * d / (2 * (end - start));
      }
      case kSteps: {
        if (t < start) return 0;
        // Capped at lastIndex so that a bound past the last regular point adds no points that do
        // not exist; the separate end point is added on the next line.
        const double k = std::min(lastIndex, std::floor((t - start) / step));
        return StepsMass(k) + (endPoint && t >= end ? m : 0);
      }
    }
    return 0;
  }

  double ValueAt(double a) const {
    switch (kind) {
      case kValue: return start;
      case kRange: {
        const double width = end - start, h = (m - l) / width;
        // Inverts the mass formula of MassBelow. With h = 0 the quadratic would divide by 0, and
        // the mass is simply l per unit of length.
        const double d = h == 0 ? a / l : (std::sqrt(l * l + 2 * h * a) - l) / h;
        return start + std::clamp(d, 0.0, width);
      }
      case kSteps: {
        // Mass beyond the regular points belongs to the separate end point if there is one,
        // otherwise to the last regular point.
        if (a >= StepsMass(lastIndex)) return endPoint ? end : start + lastIndex * step;
        double lo = 0, hi = lastIndex;  // the first point k whose running mass exceeds a
        while (lo < hi) {
          const double mid = std::floor((lo + hi) / 2);
          // The strict comparison gives a mass on a boundary to the next point: with running
          // masses 1, 3 and 6, a = 3 selects k = 2.
          if (StepsMass(mid) > a) hi = mid;
          else lo = mid + 1;
        }
        return start + lo * step;
      }
    }
    return start;
  }
};

}  // namespace

double DistributionSampler::SampleCumulative(double min, double max, int count, const double* values,
                                             const double* probabilities, double lower, double upper, double shift,
                                             double u, bool zeroBased) {
  if (count < 1 || !values || !probabilities) return kNaN;
  if (!Finite({min, max})) return kNaN;
  const Elements v{values, zeroBased}, p{probabilities, zeroBased};
  // The table must lie within [min, max] and [0, 1], since (min, 0) and (max, 1) are joined to it
  // as end points. The negated forms also reject NaN entries.
  if (!(min <= max) || !(min <= v[1]) || !(p[1] >= 0) || !(max >= v[count]) || !(p[count] <= 1)) return kNaN;
  // Values must ascend strictly because their differences are divisors; equal probabilities are
  // allowed and leave a stretch that carries no mass.
  for (int i = 2; i <= count; ++i)
    if (!(v[i] > v[i - 1]) || !(p[i] >= p[i - 1])) return kNaN;
  u = TakeU(u);
  auto cumulative = Closed([&](double t) {
    if (t <= min) return 0.0;
    if (t >= max) return 1.0;
    double x0 = min, p0 = 0;
    for (int i = 1; i <= count; ++i) {
      if (t < v[i]) return p0 + (p[i] - p0) * (t - x0) / (v[i] - x0);
      x0 = v[i];
      p0 = p[i];
    }
    return p0 + (1 - p0) * (t - x0) / (max - x0);
  });
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, cumulative) == Bounds::kFailed) return kNaN;
  // Finds the first entry whose probability exceeds u; j = 1 and j = count + 1 stand for the
  // segments that touch min and max.
  int j = 1;
  while (j <= count && !(u < p[j])) ++j;
  const double lx = j == 1 ? min : v[j - 1], lp = j == 1 ? 0 : p[j - 1];
  const double rx = j > count ? max : v[j], rp = j > count ? 1 : p[j];
  // With min 0, max 10 and one entry 4 at 0.5, u = 0.75 gives 4 + 6 * 0.25 / 0.5 = 7. When u = 1
  // and the last probability is 1, both sides are equal and the left value is returned without
  // dividing.
  const double x = rp > lp ? lx + (rx - lx) * (u - lp) / (rp - lp) : lx;
  return x + shift;
}

double DistributionSampler::SampleDiscrete(int count, const double* values, const double* ends, const double* weights,
                                           const int* order, double lower, double upper, double shift, double u,
                                           bool zeroBased) {
  if (!values || count < 1) return kNaN;
  const Elements v{values, zeroBased}, e{ends, zeroBased}, w{weights, zeroBased};
  // The walk goes in ascending order of value.
  std::vector<int> walk(static_cast<size_t>(count) + 1);
  // Entries are 1-based and read from order[1], whatever zeroBased says. Only their range is
  // checked; the caller must supply an ascending order, because the bound scans below stop at the
  // first value that is not below the bound.
  if (order) {
    for (int i = 1; i <= count; ++i) {
      if (order[i] < 1 || order[i] > count) return kNaN;
      walk[i] = order[i];
    }
  } else {
    bool sorted = true;
    for (int i = 2; i <= count && sorted; ++i) sorted = v[i] >= v[i - 1];
    if (sorted) {
      for (int i = 1; i <= count; ++i) walk[i] = i;
    } else {
      // The copy puts the values at 1 to count, whichever base the caller's array uses.
      std::vector<double> copy(static_cast<size_t>(count) + 1);
      for (int i = 1; i <= count; ++i) copy[i] = v[i];
      if (!IndexSort(count, copy.data(), walk.data())) return kNaN;
    }
  }
  // Without weights each value weighs 1, so the total is the count.
  double total = count;
  if (w.present()) {
    total = 0;
    for (int i = 1; i <= count; ++i) {
      if (!(w[i] > 0)) return kNaN;
      total += w[i];
    }
  }
  auto weight = [&](int i) { return w.present() ? w[i] : 1.0; };
  double g = InRange01(u) ? total * u : UniformBetween(0, total, false, -1, 0);
  if (lower > kNoLower || upper < kNoUpper) {
    if (lower >= upper) return kNaN;
    double pLo = 0, pHi = 1;
    for (int k = 1; k <= count && v[walk[k]] < lower; ++k) pLo += weight(walk[k]);
    if (upper < kNoUpper) {
      double below = 0;
      int k = 1;
      for (; k <= count && v[walk[k]] < upper; ++k) below += weight(walk[k]);
      if (k <= count) pHi = below;
    }
    if (InRange01(pLo) && InRange01(pHi) && pLo < pHi) g = pLo + g * (pHi - pLo);
  }
  double sum = 0;
  for (int k = 1; k <= count; ++k) {
    const int i = walk[k];
    sum += weight(i);
    // The first running sum above g wins. With weights 1 and 3, u = 0.5 gives g = 2, and the sums
    // 1 and 4 select the second value.
    if (sum > g) {
      if (!e.present()) return v[i] + shift;
      // A row's two ends may come in either order. The uniform only chose the row; the place
      // within it comes from a separate UniformBetween call.
      const double a = std::min(v[i], e[i]), b = std::max(v[i], e[i]);
      return UniformBetween(a, b, false, -1, 0) + shift;
    }
  }
  return kNaN;
}

double DistributionSampler::SampleGeneral(double min, double max, int count, const double* points,
                                          const double* densities, double lower, double upper, double shift, double u,
                                          bool zeroBased) {
  if (count < 1 || !points || !densities) return kNaN;
  if (!Finite({min, max})) return kNaN;
  LinearDensity f{min, max, count, {points, zeroBased}, {densities, zeroBased}, {}, 0};
  if (!(min <= max) || !(min <= f.points[1]) || !(max >= f.points[count])) return kNaN;
  for (int i = 2; i <= count; ++i)
    if (!(f.points[i] > f.points[i - 1])) return kNaN;
  u = TakeU(u);
  f.area.assign(static_cast<size_t>(count) + 1, 0);
  // Triangle before the first point; the loop adds a trapezoid for each later segment, and total
  // adds the closing triangle up to max.
  f.area[1] = (f.points[1] - min) * f.densities[1] / 2;
  for (int i = 2; i <= count; ++i)
    f.area[i] = f.area[i - 1] + (f.densities[i - 1] + f.densities[i]) / 2 * (f.points[i] - f.points[i - 1]);
  f.total = f.area[count] + (max - f.points[count]) * f.densities[count] / 2;
  // Catches densities that are all 0 as well as NaN or infinite entries, before total is used to
  // scale u.
  if (!(f.total > 0) || !std::isfinite(f.total)) return kNaN;
  double target = u * f.total;
  if (min <= lower || upper <= max) {
    if (lower >= upper) return kNaN;
    const double m = min <= lower ? f.AreaTo(lower) : 0;
    const double big = upper <= max ? f.AreaTo(upper) : f.total;
    // Maps u onto the area between the bounds: with areas 0.5 and 1.5 below them, u = 0.5 gives a
    // target of 1.
    if (big > m) target = m + u * (big - m);
  }
  return f.Invert(target) + shift;
}

double DistributionSampler::SampleHistogram(double min, double max, int count, const double* weights, double lower,
                                            double upper, double shift, double u, bool zeroBased) {
  if (!(max >= min) || count < 1 || !weights) return kNaN;
  if (!Finite({min, max})) return kNaN;
  const Elements w{weights, zeroBased};
  u = TakeU(u);
  std::vector<double> edge(static_cast<size_t>(count) + 1), c(static_cast<size_t>(count) + 1, 0);
  // There is one more edge than there are bins: 4 bins on [0, 10] have edges 0, 2.5, 5, 7.5 and
  // 10.
  for (int i = 0; i <= count; ++i) edge[i] = min + (max - min) * i / count;
  for (int i = 1; i <= count; ++i) {
    // Empty bins are allowed, negative or NaN weights are not, so the running totals in c never
    // fall.
    if (!(w[i] >= 0)) return kNaN;
    c[i] = c[i - 1] + w[i];
  }
  const double total = c[count];
  if (!(total > 0) || !std::isfinite(total)) return kNaN;
  auto weightAt = [&](double t, double none) {
    for (int j = 1; j <= count; ++j)
      if (t < edge[j]) return c[j - 1] + std::max(0.0, t - edge[j - 1]) * w[j] / (edge[j] - edge[j - 1]);
    return none;
  };
  double target = u * total;
  if (min <= lower || upper <= max) {
    if (lower >= upper) return kNaN;
    const double d = min <= lower ? weightAt(lower, 0) : 0;
    const double e = upper <= max ? weightAt(upper, total) : total;
    if (d < e) target = d + u * (e - d);
  }
  // A bin of weight 0 has c[j] equal to c[j - 1] and is passed over, so w[j] is not 0 in the
  // division. With weights 1 and 3 on [0, 10], u = 0.5 gives target 2 and the draw 5 + 1 * 5 / 3,
  // about 6.67.
  for (int j = 1; j <= count; ++j)
    if (target < c[j]) return edge[j - 1] + (target - c[j - 1]) * (edge[j] - edge[j - 1]) / w[j] + shift;
  // Reached when target is the whole total, as with u = 1.
  return max + shift;
}

double DistributionSampler::SampleCustom(int count, const double* first, const double* second,
                                         const double* probabilities, const double* endProbabilities,
                                         const double* steps, double lower, double upper, double shift, double u,
                                         bool cumulative, bool zeroBased) {
  if (!first || count < 1) return kNaN;
  const Elements c1{first, zeroBased}, c2{second, zeroBased}, pr{probabilities, zeroBased},
      endPr{endProbabilities, zeroBased}, st{steps, zeroBased};
  // Without a probabilities column the second column holds them and every row is a value.
  const bool twoColumns = !pr.present();
  // A missing column and a cell that is not finite both read as "not given".
  auto number = [](const Elements& col, int i) { return col.present() && std::isfinite(col[i]); };
  std::vector<CustomRow> rows(static_cast<size_t>(count) + 1);
  double prevL = 0, prevM = 0;
  bool prevHasEnd = false;
  for (int i = 1; i <= count; ++i) {
    CustomRow& row = rows[i];
    // A first cell that is not finite marks a row that carries on from where the row above ended.
    const bool continuation = !std::isfinite(c1[i]);
    const double ownProbability = twoColumns ? (number(c2, i) ? c2[i] : NAN) : (number(pr, i) ? pr[i] : NAN);
    // A continuation without its own probability takes over the one the row above ended with, so
    // the density joins up; other rows default to 1.
    double l = std::isfinite(ownProbability) ? ownProbability
               : continuation && i > 1 ? (prevHasEnd ? prevM : prevL)
                                       : 1;
    double m = number(endPr, i) ? endPr[i] : l;
    const double rawL = l, rawM = m;
    // Cumulative input is turned into per-row amounts: 0.2, 0.5, 1 becomes 0.2, 0.3, 0.5.
    if (cumulative && i > 1) {
      l -= prevL;
      m -= prevM;
    }
    // Keeps the figures as entered, not the differences, because the next row subtracts or
    // inherits them.
    prevL = rawL;
    prevM = rawM;
    prevHasEnd = number(endPr, i);
    if (!(l > 0) || !(m > 0)) return kNaN;
    row.l = l;
    row.m = m;
    if (continuation) {
      row.start = i > 1 && number(c2, i - 1) ? c2[i - 1] : NAN;
      // A continuation needs an end in the row above and one of its own; lacking either, it stays
      // in the table but has no mass.
      row.empty = i == 1 || !number(c2, i - 1) || twoColumns || !number(c2, i);
    } else {
      row.start = c1[i];
    }
    if (twoColumns || !number(c2, i)) {
      row.kind = CustomRow::kValue;
      continue;
    }
    row.end = c2[i];
    if (row.empty) continue;
    const double width = row.end - row.start;
    if (!(width > 0)) return kNaN;
    if (number(st, i) && st[i] != 0) {
      row.kind = CustomRow::kSteps;
      // The sign of the step is ignored, and a step longer than the range is cut to its width,
      // which leaves the two ends as points.
      row.step = std::min(width, std::fabs(st[i]));
      const double n = width / row.step;
      // The small factor absorbs rounding: 0.3 / 0.1 computes to just under 3 but must count as 3
      // steps.
      row.lastIndex = std::floor(n * (1 + 1e-12));
      // Width 1 with step 0.3 has its last regular point at 0.9, so the end becomes an extra
      // point; with step 0.25 the last regular point is the end itself.
      row.endPoint = row.lastIndex * row.step < width * (1 - 1e-12);
    } else {
      row.kind = CustomRow::kRange;
    }
  }
  double total = 0;
  for (int i = 1; i <= count; ++i) total += rows[i].Mass();
  if (!(total > 0) || !std::isfinite(total)) return kNaN;
  double target = InRange01(u) ? total * u : UniformBetween(0, total, false, -1, 0);
  auto reaches = [](const CustomRow& row, double bound, bool strict) {
    // Comparisons with NaN are false, so an empty row with no known start never stops a scan.
    const bool startReaches = strict ? row.start > bound : row.start >= bound;
    const bool endReaches = row.kind != CustomRow::kValue && (strict ? row.end > bound : row.end >= bound);
    return startReaches || endReaches;
  };
  if (lower > kNoLower || upper < kNoUpper) {
    if (lower >= upper) return kNaN;
    double e = 0, o = total, sum = 0;
    for (int i = 1; i <= count; ++i) {
      if (reaches(rows[i], lower, false)) {
        e = sum + rows[i].MassBelow(lower);
        break;
      }
      sum += rows[i].Mass();
    }
    sum = 0;
    for (int i = 1; i <= count; ++i) {
      // The strict test walks past a value equal to upper and adds its whole mass, so o is the
      // mass at or below upper.
      if (reaches(rows[i], upper, true)) {
        o = sum + rows[i].MassBelow(upper);
        break;
      }
      sum += rows[i].Mass();
    }
    if (InRange01(e) && InRange01(o) && o > e) target = e + (o - e) * target;
  }
  double sum = 0;
  for (int i = 1; i <= count; ++i) {
    const double mass = rows[i].Mass();
    // What is left of target after the earlier rows is the mass to go into this row, which ValueAt
    // turns into a value. Rows without mass cannot match.
    if (target < sum + mass) return rows[i].ValueAt(target - sum) + shift;
    sum += mass;
  }
  // Reached when target is not below the total, as can happen with u = 1; the draw is then the top
  // of the last row.
  const CustomRow& last = rows[count];
  return last.ValueAt(last.Mass()) + shift;
}

}  // namespace interp
