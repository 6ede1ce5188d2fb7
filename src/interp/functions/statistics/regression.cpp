// Least squares on plain numbers: LINEST and LOGEST (coefficients and their statistics), TREND and
// GROWTH (predictions). With a constant the normal equations are formed about the means, which
// keeps them well conditioned; their inverse gives the standard errors.
#include <cmath>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/error_codes.h"

namespace interp {

namespace {

// Carries one regression from Prepare, which fills it, to Estimate and Predict, which read it. For
// LOGEST and GROWTH, y, slopes and intercept are all on the natural log scale, and the callers
// take exp only when they write a result.
struct Fit {
  int32_t n = 0, p = 0;  // observations, x variables
  bool constant = true;  // fit b
  bool logarithmic = false;
  bool rowWise = false;                // observations along a row
  std::vector<double> y;               // 0-based
  std::vector<std::vector<double>> x;  // x[i][j]
  // In the order of the x columns, which Estimate reverses on output. A variable that was left out
  // keeps slope 0.
  std::vector<double> slopes;          // m_1 .. m_p
  double intercept = 0;
  // Always p by p in the original column order; the rows and columns of variables left out stay 0,
  // so their standard errors come out as 0.
  std::vector<std::vector<double>> inverse;  // of the (centred) normal matrix
  std::vector<double> means;                 // of the x variables, with the constant
  int32_t kept = 0;  // x variables fitted; a variable that is a combination of earlier ones is left at 0
};

// An argument that is present but of the omitted kind counts as absent, so its default applies.
bool Given(const FunctionCall& call, int32_t i) {
  return i < call.count && call.arg(i).kind() != kKindOmitted;
}

// Every element must be a number; the first error in it is the result. False with the slot set.
bool CheckNumbers(const TypedValue& v, InterpreterContext* context) {
  // Errors are looked for in a pass of their own, so an error anywhere wins over a text or logical
  // element that comes before it, which alone would give #VALUE!.
  for (int32_t r = 0; r < RowsOf(v); ++r)
    for (int32_t c = 0; c < ColumnsOf(v); ++c) {
      const TypedValue& e = ElementOf(v, r, c);
      if (e.kind() == kKindError) {
        context->Result().Assign(e);
        return false;
      }
    }
  for (int32_t r = 0; r < RowsOf(v); ++r)
    for (int32_t c = 0; c < ColumnsOf(v); ++c) {
      const int32_t k = ElementOf(v, r, c).kind();
      if (k != kKindInteger && k != kKindReal) {
        context->Result().SetError(kSheetErrorValue);
        return false;
      }
    }
  return true;
}

// The observations of known_y's (argument 0) and known_x's (argument 1), and the fit. newX, when
// not null, receives the prediction points from argument newIndex. False with the slot set.
bool Prepare(const FunctionCall& call, int32_t constIndex, int32_t newIndex, bool logarithmic, Fit& f,
             std::vector<std::vector<double>>* newX) {
  InterpreterContext* context = call.context;
  // An error passed directly as an argument wins over all the shape and type checks below, the
  // leftmost first.
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() == kKindError) {
      context->Result().Assign(call.arg(i));
      return false;
    }
  const TypedValue& ky = call.arg(0);
  const bool hasX = Given(call, 1);
  const bool hasNew = newIndex >= 0 && Given(call, newIndex);
  if (!CheckNumbers(ky, context) || (hasX && !CheckNumbers(call.arg(1), context)) ||
      (hasNew && !CheckNumbers(call.arg(newIndex), context)))
    return false;
  // From constIndex on, the arguments are single flags; one that can't be read as a number gives
  // #VALUE! before any fitting is done.
  for (int32_t i = constIndex; i < call.count; ++i) {
    if (i == newIndex) continue;
    double ignored;
    if (Given(call, i) && !ScalarNumberOf(call.arg(i), ignored)) {
      context->Result().SetError(kSheetErrorValue);
      return false;
    }
  }
  double constant = 1;
  if (Given(call, constIndex)) ScalarNumberOf(call.arg(constIndex), constant);
  f.constant = constant != 0;
  f.logarithmic = logarithmic;
  const int32_t r = RowsOf(ky), c = ColumnsOf(ky);
  // Without known x's, ky stands in for kx so that the shape checks below hold trivially; its
  // values are never used as x, since the loop that fills f.x uses 1, 2, 3 and so on instead.
  const TypedValue& kx = hasX ? call.arg(1) : ky;
  const int32_t rx = RowsOf(kx), cx = ColumnsOf(kx);
  auto fail = [&](int32_t error) {
    context->Result().SetError(error);
    return false;
  };
  // A single cell has c == 1 and so counts as a column. In a column each column of x is a
  // variable, in a row each row of x is one; a grid of y's takes one variable of the same shape.
  enum { Column, Row, Grid } orientation = c == 1 ? Column : r == 1 ? Row : Grid;
  f.rowWise = orientation == Row;
  // Known x's that do not line up with the known y's are #REF!.
  if (orientation == Column) {
    if (rx != r) return fail(kSheetErrorRef);
    f.n = r;
    f.p = hasX ? cx : 1;
  } else if (orientation == Row) {
    if (cx != c) return fail(kSheetErrorRef);
    f.n = c;
    f.p = hasX ? rx : 1;
  } else {
    if (rx != r || cx != c) return fail(kSheetErrorRef);
    f.n = r * c;
    f.p = 1;
  }
  // The number of coefficients to fit. As many observations as coefficients is still accepted: two
  // points with one x and a constant give k = 2 and an exact fit with no degrees of freedom left.
  const int32_t k = f.p + (f.constant ? 1 : 0);
  if (f.n < k || f.p < 1) return fail(kSheetErrorNum);
  f.y.assign(static_cast<size_t>(f.n), 0);
  f.x.assign(static_cast<size_t>(f.n), std::vector<double>(static_cast<size_t>(f.p), 0));
  for (int32_t i = 0; i < f.n; ++i) {
    // A grid is read row by row: with c = 3, observation 4 is row 1, column 1.
    const int32_t row = orientation == Column ? i : orientation == Row ? 0 : i / c;
    const int32_t col = orientation == Column ? 0 : orientation == Row ? i : i % c;
    f.y[static_cast<size_t>(i)] = ElementOf(ky, row, col).real();
    for (int32_t j = 0; j < f.p; ++j) {
      double v = i + 1;
      if (hasX) {
        if (orientation == Column)
          v = ElementOf(kx, i, j).real();
        else if (orientation == Row)
          v = ElementOf(kx, j, i).real();
        else
          v = ElementOf(kx, row, col).real();
      }
      f.x[static_cast<size_t>(i)][static_cast<size_t>(j)] = v;
    }
  }
  // Fitting ln y = b + m x is what makes y = e^b * (e^m)^x linear. It needs each y above 0; zero,
  // a negative or a NaN gives #NUM!.
  if (logarithmic)
    for (double& v : f.y) {
      if (!(v > 0)) return fail(kSheetErrorNum);
      v = std::log(v);
    }
  if (newX) {
    newX->clear();
    // Without new x's the predictions are made at the known ones, including the 1, 2, 3 filled in
    // above.
    if (!hasNew) {
      *newX = f.x;
    } else {
      const TypedValue& nx = call.arg(newIndex);
      const int32_t rn = RowsOf(nx), cn = ColumnsOf(nx);
      if (f.p == 1) {
        // One variable: every new x is a point, and the predictions take the new x's shape.
        for (int32_t i = 0; i < rn * cn; ++i) newX->push_back({ElementOf(nx, i / cn, i % cn).real()});
        // The new x's now decide the direction of the output: a single row of them gives a row of
        // predictions even when the known y's are a column.
        f.rowWise = rn == 1;
      } else if (orientation == Column) {
        // Each row of the new x's is one point, so it needs one column for each variable; for
        // known y's in a row the same holds with rows and columns exchanged.
        if (cn != f.p) return fail(kSheetErrorNum);
        for (int32_t i = 0; i < rn; ++i) {
          newX->emplace_back();
          for (int32_t j = 0; j < f.p; ++j) newX->back().push_back(ElementOf(nx, i, j).real());
        }
      } else if (orientation == Row) {
        if (rn != f.p) return fail(kSheetErrorNum);
        for (int32_t i = 0; i < cn; ++i) {
          newX->emplace_back();
          for (int32_t j = 0; j < f.p; ++j) newX->back().push_back(ElementOf(nx, j, i).real());
        }
      } else {
        for (int32_t i = 0; i < rn * cn; ++i) newX->push_back({ElementOf(nx, i / cn, i % cn).real()});
      }
    }
  }
  // The normal equations, about the means when the constant is fitted.
  const int32_t p = f.p;
  // Without a constant the means and ymean stay 0, so the same centring code below works on the
  // raw values.
  f.means.assign(static_cast<size_t>(p), 0);
  double ymean = 0;
  if (f.constant) {
    for (int32_t i = 0; i < f.n; ++i) {
      ymean += f.y[static_cast<size_t>(i)];
      for (int32_t j = 0; j < p; ++j)
        f.means[static_cast<size_t>(j)] += f.x[static_cast<size_t>(i)][static_cast<size_t>(j)];
    }
    ymean /= f.n;
    for (double& m : f.means) m /= f.n;
  }
  // Columns that are (to rounding) combinations of earlier ones are left out, as the spreadsheet
  // leaves them: Gram-Schmidt over the centred columns keeps the others.
  std::vector<int32_t> keep;
  {
    // Orthonormal directions of the columns kept so far. What is left of a column after its
    // projections on them are subtracted is its independent part.
    std::vector<std::vector<double>> basis;
    for (int32_t j = 0; j < p; ++j) {
      std::vector<double> v(static_cast<size_t>(f.n));
      double norm0 = 0;
      for (int32_t i = 0; i < f.n; ++i) {
        v[static_cast<size_t>(i)] =
            f.x[static_cast<size_t>(i)][static_cast<size_t>(j)] - f.means[static_cast<size_t>(j)];
        norm0 += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
      }
      for (const auto& q : basis) {
        double dot = 0;
        for (int32_t i = 0; i < f.n; ++i) dot += q[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
        for (int32_t i = 0; i < f.n; ++i) v[static_cast<size_t>(i)] -= dot * q[static_cast<size_t>(i)];
      }
      double norm = 0;
      for (double e : v) norm += e * e;
      norm = std::sqrt(norm);
      // The test is relative to the column's own length, so the scale of a variable doesn't
      // matter. With a constant, x columns (1,2,3) and (2,4,6) centre to (-1,0,1) and (-2,0,2);
      // the second leaves nothing and is dropped. A column of equal values centres to zero length
      // and is dropped too.
      if (norm0 == 0 || !(norm > 1e-12 * std::sqrt(norm0))) continue;
      for (double& e : v) e /= norm;
      basis.push_back(std::move(v));
      keep.push_back(j);
    }
  }
  const int32_t q = static_cast<int32_t>(keep.size());
  f.kept = q;
  f.slopes.assign(static_cast<size_t>(p), 0);
  f.inverse.assign(static_cast<size_t>(p), std::vector<double>(static_cast<size_t>(p), 0));
  f.intercept = ymean;
  // With no usable variable, the fit is the mean of y, or 0 without a constant.
  if (q == 0) return true;
  // The matrix and b are indexed from 1 for GaussJordan, hence the extra element of b, whose
  // position 0 is unused.
  MatrixOwner a(q, q);
  if (!a) {
    RecordError(context, kInterpNoMemory, L"", context->currentCell);
    return fail(kSheetErrorValue);
  }
  std::vector<double> b(static_cast<size_t>(q) + 1, 0);
  for (int32_t r1 = 1; r1 <= q; ++r1)
    for (int32_t s1 = 1; s1 <= q; ++s1) a[r1][s1] = 0;
  // Takes a 0-based position among the kept variables and maps it to the original column.
  auto centred = [&](const std::vector<double>& xi, int32_t k) {
    const size_t j = static_cast<size_t>(keep[static_cast<size_t>(k)]);
    return xi[j] - f.means[j];
  };
  for (int32_t i = 0; i < f.n; ++i) {
    const auto& xi = f.x[static_cast<size_t>(i)];
    const double yi = f.y[static_cast<size_t>(i)] - ymean;
    for (int32_t r1 = 1; r1 <= q; ++r1) {
      const double u = centred(xi, r1 - 1);
      b[static_cast<size_t>(r1)] += u * yi;
      for (int32_t s1 = 1; s1 <= q; ++s1) a[r1][s1] += u * centred(xi, s1 - 1);
    }
  }
  // Afterwards b holds the solution and a the inverse of the normal matrix; both are read back
  // below.
  if (!GaussJordan(a.get(), q, b.data())) return fail(kSheetErrorNum);
  // Puts the results back at their original columns: with keep = {0, 2}, the second solution goes
  // to slopes[2] and slopes[1] stays 0.
  for (int32_t r1 = 0; r1 < q; ++r1) {
    const size_t jr = static_cast<size_t>(keep[static_cast<size_t>(r1)]);
    f.slopes[jr] = b[static_cast<size_t>(r1) + 1];
    for (int32_t s1 = 0; s1 < q; ++s1)
      f.inverse[jr][static_cast<size_t>(keep[static_cast<size_t>(s1)])] = a[r1 + 1][s1 + 1];
  }
  // The fit passes through the means, so b is ymean less each slope times its mean. Without a
  // constant every term is 0.
  for (int32_t j = 0; j < p; ++j) f.intercept -= f.slopes[static_cast<size_t>(j)] * f.means[static_cast<size_t>(j)];
  for (double v : f.slopes)
    if (!std::isfinite(v)) return fail(kSheetErrorNum);
  return true;
}

// The result is on the scale of the fit; for a logarithmic fit the caller has to take exp.
double Predict(const Fit& f, const std::vector<double>& x) {
  double v = f.constant ? f.intercept : 0;
  for (size_t j = 0; j < x.size(); ++j) v += f.slopes[j] * x[j];
  return v;
}

// LINEST and LOGEST: one row of coefficients, or five rows when the fourth argument is a nonzero
// number. The statistics are computed on the fitted scale, so LOGEST's describe ln y and are not
// passed through exp.
const TypedValue& Estimate(const FunctionCall& call, bool logarithmic) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  Fit f;
  if (!Prepare(call, 2, -1, logarithmic, f, nullptr)) return context->Result();
  double stats = 0;
  if (Given(call, 3)) ScalarNumberOf(call.arg(3), stats);
  const int32_t p = f.p;
  auto shown = [&](double v) { return logarithmic ? std::exp(v) : v; };
  TypedValue& slot = context->Result();
  // The last column holds b, 0 (1 for LOGEST) when it is not fitted, as the spreadsheet shows it.
  if (!slot.ResizeRange(stats != 0 ? 5 : 1, p + 1)) return ErrorResult(context, kSheetErrorValue);
  // The slopes run from last to first: two variables give m2, m1, b.
  for (int32_t j = 0; j < p; ++j) slot.Element(0, p - 1 - j).SetReal(shown(f.slopes[static_cast<size_t>(j)]));
  slot.Element(0, p).SetReal(shown(f.constant ? f.intercept : 0));
  if (stats == 0) return slot;
  // The lower three rows use just two columns, and b has no standard error unless it is fitted;
  // the cells not written below keep this #N/A.
  for (int32_t r = 1; r < 5; ++r)
    for (int32_t c = 0; c <= p; ++c) slot.Element(r, c).SetError(kSheetErrorNA);
  double ssResid = 0, ssTotal = 0, ymean = 0;
  for (double v : f.y) ymean += v;
  ymean /= f.n;
  for (int32_t i = 0; i < f.n; ++i) {
    const double e = f.y[static_cast<size_t>(i)] - Predict(f, f.x[static_cast<size_t>(i)]);
    ssResid += e * e;
    // The total is taken about the mean with a constant and about zero without one, matching the
    // model that the fit is compared with.
    const double t = f.constant ? f.y[static_cast<size_t>(i)] - ymean : f.y[static_cast<size_t>(i)];
    ssTotal += t * t;
  }
  const double ssReg = ssTotal - ssResid;
  // Counts the variables fitted, not those given: 5 observations, 2 variables of which 1 is kept,
  // and a constant give k = 2 and df = 3.
  const int32_t k = f.kept + (f.constant ? 1 : 0);
  const double df = f.n - k;
  // An exact fit with df = 0 would divide by 0; its standard errors are given as 0 instead.
  const double sigma2 = df > 0 ? ssResid / df : 0;
  // Standard errors: of the slopes from the inverse normal matrix, of b with the means.
  for (int32_t j = 0; j < p; ++j)
    slot.Element(1, p - 1 - j).SetReal(std::sqrt(sigma2 * f.inverse[static_cast<size_t>(j)][static_cast<size_t>(j)]));
  if (f.constant) {
    // The variance factor of b is 1/n plus the means applied to both sides of the inverse. For x =
    // 1, 2, 3 that is 1/3 + 2 * (1/2) * 2, about 2.33.
    double q = 1.0 / f.n;
    for (int32_t r = 0; r < p; ++r)
      for (int32_t s = 0; s < p; ++s)
        q += f.means[static_cast<size_t>(r)] * f.inverse[static_cast<size_t>(r)][static_cast<size_t>(s)] *
             f.means[static_cast<size_t>(s)];
    slot.Element(1, p).SetReal(std::sqrt(sigma2 * q));
  }
  // When ssTotal is 0, as for equal y's with a constant, r squared would be 0/0, so it is #NUM!.
  if (ssTotal > 0)
    slot.Element(2, 0).SetReal(ssReg / ssTotal);
  else
    slot.Element(2, 0).SetError(kSheetErrorNum);
  slot.Element(2, 1).SetReal(std::sqrt(sigma2));
  // The F statistic needs a nonzero residual, degrees of freedom and at least one fitted variable,
  // since each of them ends up in a divisor.
  if (df > 0 && ssResid > 0 && f.kept > 0)
    slot.Element(3, 0).SetReal(ssReg / f.kept / (ssResid / df));
  else
    slot.Element(3, 0).SetError(kSheetErrorNum);
  slot.Element(3, 1).SetReal(df);
  slot.Element(4, 0).SetReal(ssReg);
  slot.Element(4, 1).SetReal(ssResid);
  return slot;
}

// TREND and GROWTH: Prepare fits and collects the points in one call, then each point gives one
// cell of a single row or column.
const TypedValue& Predictions(const FunctionCall& call, bool logarithmic) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  Fit f;
  std::vector<std::vector<double>> points;
  if (!Prepare(call, 3, 2, logarithmic, f, &points)) return context->Result();
  const int32_t m = static_cast<int32_t>(points.size());
  TypedValue& slot = context->Result();
  if (m == 0 || !(f.rowWise ? slot.ResizeRange(1, m) : slot.ResizeRange(m, 1)))
    return ErrorResult(context, kSheetErrorValue);
  for (int32_t i = 0; i < m; ++i) {
    double v = Predict(f, points[static_cast<size_t>(i)]);
    if (logarithmic) v = std::exp(v);
    TypedValue& e = f.rowWise ? slot.Element(0, i) : slot.Element(i, 0);
    // Overflow, for example in exp, turns only that cell into #NUM!; the other predictions stand.
    if (std::isfinite(v))
      e.SetReal(v);
    else
      e.SetError(kSheetErrorNum);
  }
  return slot;
}

}  // namespace

const TypedValue& EvalLinest(const FunctionCall& call) {
  return Estimate(call, false);
}
const TypedValue& EvalLogest(const FunctionCall& call) {
  return Estimate(call, true);
}
const TypedValue& EvalTrend(const FunctionCall& call) {
  return Predictions(call, false);
}
// Known y's 2, 4, 8 without x's fit ln y = 0.693 x with b = 0, and exp gives back 2, 4, 8 at x =
// 1, 2, 3.
const TypedValue& EvalGrowth(const FunctionCall& call) {
  return Predictions(call, true);
}

}  // namespace interp
