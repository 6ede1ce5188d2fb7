// Least-squares regression on several variables: LINEST and LOGEST (coefficients and, on request,
// their statistics) and TREND and GROWTH (fitted values at new points). Known x values come as
// columns beside a column of y values (or rows below a row); a y matrix takes one x matrix of its
// shape. The fit orthogonalises the centred columns one by one (modified Gram-Schmidt); a column
// that is a combination of earlier ones is left out with coefficient 0 and standard error 0, and
// the residual degrees of freedom count only the columns kept.
#include <cmath>

#include "functions/builtins.h"
#include "functions/statistics.h"

namespace sheet::stats {

namespace {

using K = ArgKind;
using builtin::Err;
using builtin::Num;

// The observations: y, and x[j][i] for variable j.
struct Design {
  std::vector<double> y;
  std::vector<std::vector<double>> x;
  bool columns = true;  // variables are columns beside a column of y (else rows below a row)
  int32_t rows = 0, cols = 0;  // the shape of y
};

// The ascending counts 1, 2, ... in y's shape: the x values when they are omitted.
std::vector<double> Counting(size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = double(i + 1);
  return v;
}

std::optional<ErrorCode> ReadDesign(const CallContext& c, bool logY, Design& d) {
  const NumberMatrix& ym = c.Matrix(0);
  if (ym.nonNumeric > 0) return ErrorCode::Value;
  d.rows = ym.rows;
  d.cols = ym.cols;
  d.y = ym.values;
  const size_t n = d.y.size();
  if (logY)
    for (double& v : d.y) {
      if (v <= 0) return ErrorCode::Num;
      v = std::log(v);
    }
  d.columns = ym.cols == 1 || ym.rows != 1;
  if (c.IsMissing(1)) {
    d.x.push_back(Counting(n));
    return std::nullopt;
  }
  const NumberMatrix& xm = c.Matrix(1);
  if (xm.nonNumeric > 0) return ErrorCode::Value;
  if (ym.cols == 1 && xm.rows == ym.rows) {
    for (int32_t j = 0; j < xm.cols; ++j) {
      std::vector<double> v(n);
      for (size_t i = 0; i < n; ++i) v[i] = xm.values[i * size_t(xm.cols) + size_t(j)];
      d.x.push_back(std::move(v));
    }
  } else if (ym.rows == 1 && xm.cols == ym.cols) {
    d.columns = false;
    for (int32_t j = 0; j < xm.rows; ++j)
      d.x.emplace_back(xm.values.begin() + ptrdiff_t(size_t(j) * n), xm.values.begin() + ptrdiff_t(size_t(j + 1) * n));
  } else if (xm.rows == ym.rows && xm.cols == ym.cols) {
    d.x.push_back(xm.values);
  } else {
    return ErrorCode::Ref;
  }
  return std::nullopt;
}

struct Fit {
  std::vector<double> m;   // per variable; 0 for a column left out
  std::vector<double> se;  // per variable; 0 for a column left out
  double b = 0, seB = 0;
  double r2 = 0, sey = 0, f = 0, df = 0, ssReg = 0, ssResid = 0;
  size_t kept = 0;
};

std::optional<ErrorCode> Solve(const Design& d, bool constant, Fit& fit) {
  const size_t n = d.y.size(), k = d.x.size();
  if (n == 0) return ErrorCode::Value;
  double meanY = 0;
  std::vector<double> meanX(k, 0);
  if (constant) {
    meanY = Mean(d.y);
    for (size_t j = 0; j < k; ++j) meanX[j] = Mean(d.x[j]);
  }
  // Orthogonalise the centred columns; R (upper triangular, over the kept columns) and Q'y.
  std::vector<std::vector<double>> q;
  std::vector<size_t> keptIndex;
  std::vector<std::vector<double>> r;  // r[col] holds the column's R entries against earlier kept columns
  for (size_t j = 0; j < k; ++j) {
    std::vector<double> v(n);
    double norm0 = 0;
    for (size_t i = 0; i < n; ++i) {
      v[i] = d.x[j][i] - meanX[j];
      norm0 += v[i] * v[i];
    }
    std::vector<double> rj(q.size() + 1, 0);
    for (size_t l = 0; l < q.size(); ++l) {
      double dot = 0;
      for (size_t i = 0; i < n; ++i) dot += q[l][i] * v[i];
      rj[l] = dot;
      for (size_t i = 0; i < n; ++i) v[i] -= dot * q[l][i];
    }
    double norm = 0;
    for (double e : v) norm += e * e;
    norm = std::sqrt(norm);
    if (!(norm > 1e-12 * std::sqrt(norm0)) || norm0 == 0) continue;
    for (double& e : v) e /= norm;
    rj[q.size()] = norm;
    q.push_back(std::move(v));
    r.push_back(std::move(rj));
    keptIndex.push_back(j);
  }
  const size_t p = q.size();
  fit.kept = p;
  std::vector<double> yc(n);
  for (size_t i = 0; i < n; ++i) yc[i] = d.y[i] - meanY;
  std::vector<double> qty(p, 0);
  for (size_t l = 0; l < p; ++l)
    for (size_t i = 0; i < n; ++i) qty[l] += q[l][i] * yc[i];
  // Back substitution: R beta = Q'y; R(l, j) is r[j][l].
  std::vector<double> beta(p, 0);
  for (size_t l = p; l-- > 0;) {
    double s = qty[l];
    for (size_t j = l + 1; j < p; ++j) s -= r[j][l] * beta[j];
    beta[l] = s / r[l][l];
  }
  // R^-1, column by column, for the standard errors.
  std::vector<std::vector<double>> rinv(p, std::vector<double>(p, 0));  // rinv[row][col]
  for (size_t col = 0; col < p; ++col) {
    for (size_t row = col + 1; row-- > 0;) {
      double s = row == col ? 1 : 0;
      for (size_t j = row + 1; j <= col; ++j) s -= r[j][row] * rinv[j][col];
      rinv[row][col] = s / r[row][row];
    }
  }
  fit.m.assign(k, 0);
  fit.se.assign(k, 0);
  for (size_t l = 0; l < p; ++l) fit.m[keptIndex[l]] = beta[l];
  if (constant) {
    fit.b = meanY;
    for (size_t j = 0; j < k; ++j) fit.b -= fit.m[j] * meanX[j];
  }
  double ssTotal = 0;
  for (size_t i = 0; i < n; ++i) {
    double fitted = fit.b;
    for (size_t j = 0; j < k; ++j) fitted += fit.m[j] * d.x[j][i];
    const double e = d.y[i] - fitted;
    fit.ssResid += e * e;
    ssTotal += constant ? yc[i] * yc[i] : d.y[i] * d.y[i];
  }
  // Residuals at the rounding level of the fit are an exact fit: no spread, and F has no value.
  if (fit.ssResid <= 1e-24 * ssTotal) fit.ssResid = 0;
  fit.ssReg = std::max(0.0, ssTotal - fit.ssResid);
  fit.df = double(n) - double(p) - (constant ? 1 : 0);
  // Fewer points than coefficients to fit (the dropped columns counted) have no fit.
  if (fit.df < 0 || double(n) < double(k) + (constant ? 1 : 0)) return ErrorCode::Num;
  fit.r2 = ssTotal > 0 ? fit.ssReg / ssTotal : 1;
  // Without residual freedom the kept columns fit the points exactly (what remains is rounding).
  const double variance = fit.df > 0 ? fit.ssResid / fit.df : 0;
  fit.sey = std::sqrt(variance);
  fit.f = p > 0 ? (fit.ssReg / double(p)) / variance : NAN;
  for (size_t l = 0; l < p; ++l) {
    double s = 0;
    for (size_t j = l; j < p; ++j) s += rinv[l][j] * rinv[l][j];
    fit.se[keptIndex[l]] = std::sqrt(variance * s);
  }
  if (constant) {
    // Var(b) = variance (1/n + xbar' (X'X)^-1 xbar), (X'X)^-1 = R^-1 R^-T over the kept columns.
    double s = 0;
    for (size_t col = 0; col < p; ++col) {
      double t = 0;
      for (size_t row = 0; row <= col; ++row) t += rinv[row][col] * meanX[keptIndex[row]];
      s += t * t;
    }
    fit.seB = std::sqrt(variance * (1 / double(n) + s));
  }
  return std::nullopt;
}

Value NumOrError(double v) { return std::isfinite(v) ? Value::Num(v) : Value::Err(ErrorCode::Num); }

// LINEST and LOGEST: coefficients last variable first, then the constant; with statistics, four
// more rows (standard errors; r2 and the standard error of y; F and the degrees of freedom; the
// regression and residual sums of squares), #N/A beyond the second column.
Operand Estimate(CallContext& c, bool logarithmic) {
  Design d;
  if (auto e = ReadDesign(c, logarithmic, d)) return Err(*e);
  const bool constant = c.IsMissing(2) || c.Boolean(2);
  const bool withStats = !c.IsMissing(3) && c.Boolean(3);
  Fit fit;
  if (auto e = Solve(d, constant, fit)) return Err(*e);
  const size_t k = d.x.size();
  auto out = std::make_shared<ValueArray>(withStats ? 5 : 1, int32_t(k + 1));
  auto coefficient = [&](double v) { return NumOrError(logarithmic ? std::exp(v) : v); };
  for (size_t j = 0; j < k; ++j) out->at(0, int32_t(k - 1 - j)) = coefficient(fit.m[j]);
  out->at(0, int32_t(k)) = coefficient(fit.b);
  if (withStats) {
    for (int32_t row = 2; row < 5; ++row)
      for (int32_t col = 2; col <= int32_t(k); ++col) out->at(row, col) = Value::Err(ErrorCode::NA);
    for (size_t j = 0; j < k; ++j) out->at(1, int32_t(k - 1 - j)) = NumOrError(fit.se[j]);
    out->at(1, int32_t(k)) = constant ? NumOrError(fit.seB) : Value::Err(ErrorCode::NA);
    out->at(2, 0) = NumOrError(fit.r2);
    out->at(2, 1) = NumOrError(fit.sey);
    out->at(3, 0) = NumOrError(fit.f);
    out->at(3, 1) = NumOrError(fit.df);
    out->at(4, 0) = NumOrError(fit.ssReg);
    out->at(4, 1) = NumOrError(fit.ssResid);
  }
  return Value::Arr(std::move(out));
}

Operand Linest(CallContext& c) { return Estimate(c, false); }
Operand Logest(CallContext& c) { return Estimate(c, true); }

// TREND and GROWTH: the fitted values at the new x values (argument 2; the known x values when
// omitted). With one variable the result has the new values' shape; with several, one value per
// row (or column) of new values.
Operand Predict(CallContext& c, bool exponential) {
  Design d;
  if (auto e = ReadDesign(c, exponential, d)) return Err(*e);
  const bool constant = c.IsMissing(3) || c.Boolean(3);
  Fit fit;
  if (auto e = Solve(d, constant, fit)) return Err(*e);
  const size_t k = d.x.size();
  NumberMatrix fresh;
  if (!c.IsMissing(2)) {
    fresh = c.Matrix(2);
    if (fresh.nonNumeric > 0) return Err(ErrorCode::Value);
  } else if (!c.IsMissing(1)) {
    fresh = c.Matrix(1);
  } else {
    fresh.rows = d.rows;
    fresh.cols = d.cols;
    fresh.values = Counting(d.y.size());
  }
  auto value = [&](double v) { return NumOrError(exponential ? std::exp(v) : v); };
  if (k == 1) {
    auto out = std::make_shared<ValueArray>(fresh.rows, fresh.cols);
    for (size_t i = 0; i < fresh.values.size(); ++i) out->items[i] = value(fit.b + fit.m[0] * fresh.values[i]);
    return Value::Arr(std::move(out));
  }
  const size_t points = d.columns ? size_t(fresh.rows) : size_t(fresh.cols);
  if ((d.columns ? size_t(fresh.cols) : size_t(fresh.rows)) != k) return Err(ErrorCode::Ref);
  auto out = std::make_shared<ValueArray>(d.columns ? int32_t(points) : 1, d.columns ? 1 : int32_t(points));
  for (size_t i = 0; i < points; ++i) {
    double v = fit.b;
    for (size_t j = 0; j < k; ++j)
      v += fit.m[j] * (d.columns ? fresh.values[i * k + j] : fresh.values[j * points + i]);
    out->items[i] = value(v);
  }
  return Value::Arr(std::move(out));
}

Operand Trend(CallContext& c) { return Predict(c, false); }
Operand Growth(CallContext& c) { return Predict(c, true); }

}  // namespace

std::span<const BuiltinDef> RegressionFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"GROWTH", 1, 4, {K::NumberArray, K::NumberArray, K::NumberArray, K::Boolean}, false, Growth},
      {L"LINEST", 1, 4, {K::NumberArray, K::NumberArray, K::Boolean, K::Boolean}, false, Linest},
      {L"LOGEST", 1, 4, {K::NumberArray, K::NumberArray, K::Boolean, K::Boolean}, false, Logest},
      {L"TREND", 1, 4, {K::NumberArray, K::NumberArray, K::NumberArray, K::Boolean}, false, Trend},
  };
  return table;
}

}  // namespace sheet::stats
