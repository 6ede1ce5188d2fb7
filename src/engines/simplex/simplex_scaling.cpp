// Power-of-two scaling: exponents from the binary exponents of the coefficients, so that scaling
// and unscaling change no mantissa bits.
#include "engines/simplex/simplex_scaling.h"

#include <algorithm>
#include <cmath>

namespace simplex {

namespace {

// Chooses power-of-two exponents for the rows and columns from the coefficients and converts
// tableaus, points, bounds, row values, objective values, gradients and duals in and out of that
// scaling. SimplexSetupScaling reads the unscaled tableau and only stores exponents in the engine;
// the cells change when SimplexScaleTableau is called. A cell in row i and column j is multiplied
// by 2^(column exponent - row exponent), and the other conversions follow from that, so each
// scaling function and its inverse must keep opposite signs. Empty exponent vectors mean no
// scaling.
constexpr double kScaleZero = 1e-20;

int Clamp(int k) { return std::clamp(k, -kMaxScaleExponent, kMaxScaleExponent); }

// Values at or beyond kInf mark an absent bound; the conversions skip them, since a factor below 1
// would turn the marker into an ordinary finite number.
bool Infinite(double v) { return std::fabs(v) >= kInf; }

int RowExp(const SimplexEngine& e, int i) { return e.rowExponents.empty() ? 0 : e.rowExponents[i]; }
int ColExp(const SimplexEngine& e, int j) { return e.columnExponents.empty() ? 0 : e.columnExponents[j]; }

}  // namespace

// Gives floor(log2|value|): 8 is 0.5 x 2^4 to frexp, so the result is 3. Zero and non-finite
// values give 0.
int BinaryExponent(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  int exp = 0;
  std::frexp(value, &exp);  // value = f x 2^exp with 0.5 <= |f| < 1
  return exp - 1;
}

void ScaleByPowerOfTwo(double& value, int k) {
  if (value == 0 || k == 0) return;
  value = std::ldexp(value, k);
}

// Returns true on both paths, whether or not exponents were stored.
bool SimplexSetupScaling(SimplexEngine& e, int scalingWanted) {
  e.rowExponents.clear();
  e.columnExponents.clear();
  const int n = e.n, m = e.m0;
  IntVector rows(m + 2, 0), cols(n + 1, 0);
  int highest = -1023, lowest = 1023;  // over the whole matrix
  for (int i = 1; i <= m; ++i) {
    int hi = -1023, lo = 1023;
    bool any = false;
    for (int j = 1; j <= n; ++j) {
      double a = e.tableau[i][j];
      if (std::fabs(a) > kScaleZero) {
        int b = BinaryExponent(a);
        hi = std::max(hi, b);
        lo = std::min(lo, b);
        any = true;
      }
    }
    // The midpoint centres the row's magnitudes around 1: coefficients 8 and 1024 have exponents 3
    // and 10, the row gets 13 / 2 = 6, and they become 2^-3 and 2^4. A row without coefficients
    // keeps 0.
    rows[i] = any ? Clamp((hi + lo) / 2) : 0;
    highest = std::max(highest, hi);
    lowest = std::min(lowest, lo);
  }
  for (int j = 1; j <= n; ++j) {
    int hi = -2100, lo = 2100;
    bool any = false;
    for (int i = 1; i <= m; ++i) {
      double a = e.tableau[i][j];
      if (std::fabs(a) > kScaleZero) {
        // Columns are measured after row scaling, so the rows must be finished first.
        int b = BinaryExponent(a) - rows[i];
        hi = std::max(hi, b);
        lo = std::min(lo, b);
        any = true;
      }
    }
    // The negative divisor gives the column the opposite sign to a row, because column exponents
    // multiply: remaining exponents -3 and 5 give -1, which leaves -4 and 4.
    cols[j] = any ? Clamp((hi + lo) / -2) : 0;
  }
  {
    int hi = -2100, lo = 2100;
    bool any = false;
    for (int j = 1; j <= n; ++j) {
      double c = e.tableau[0][j];
      if (std::fabs(c) > kScaleZero) {
        int b = BinaryExponent(c) + cols[j];
        hi = std::max(hi, b);
        lo = std::min(lo, b);
        any = true;
      }
    }
    // Element m+1 repeats the objective's exponent, so the row conversions, which run to m0+1,
    // treat that element as an objective value.
    rows[0] = rows[m + 1] = any ? Clamp((hi + lo) / 2) : 0;
  }
  // Without the option the model is scaled all the same when some row, column or the objective
  // lies so far from 1, or the coefficients spread so widely, that the absolute tolerances would
  // read some of its coefficients as zeros.
  auto far = [](int k) { return std::abs(k) >= kAutoScaleExponent; };
  if (!scalingWanted && highest - lowest < kAutoScaleSpread && std::none_of(rows.begin(), rows.end(), far) &&
      std::none_of(cols.begin(), cols.end(), far))
    return true;
  // All-zero exponents are not stored, so later conversions return early. An objective exponent
  // alone is enough to keep the row vector.
  if (std::any_of(rows.begin(), rows.end(), [](int r) { return r != 0; })) e.rowExponents = std::move(rows);
  if (std::any_of(cols.begin() + 1, cols.end(), [](int c) { return c != 0; })) e.columnExponents = std::move(cols);
  e.columnScaleDown.clear();
  e.columnScaleUp.clear();
  // Element 0 is included to keep the factors aligned with the exponents by index.
  for (int k : e.columnExponents) {
    e.columnScaleDown.push_back(std::ldexp(1.0, -k));
    e.columnScaleUp.push_back(std::ldexp(1.0, k));
  }
  return true;
}

namespace {

void ApplyTableauScale(SimplexEngine& e, Matrix& t, int sign) {
  const int n = e.n, m = e.m0;
  for (int i = 0; i <= m; ++i)
    for (int j = 0; j <= n; ++j)
      if (std::fabs(t[i][j]) < kScaleZero) t[i][j] = 0;
  if (!e.columnExponents.empty())
    for (int i = 0; i <= m; ++i)
      for (int j = 1; j <= n; ++j) ScaleByPowerOfTwo(t[i][j], sign * e.columnExponents[j]);
  // Column 0, the right-hand side, takes the row factor but no column factor. Rows after m0 are
  // left alone.
  if (!e.rowExponents.empty())
    for (int i = 0; i <= m; ++i)
      for (int j = 0; j <= n; ++j) ScaleByPowerOfTwo(t[i][j], -sign * e.rowExponents[i]);
}

}  // namespace

void SimplexScaleTableau(SimplexEngine& e, Matrix& t) { ApplyTableauScale(e, t, 1); }
void SimplexUnscaleTableau(SimplexEngine& e, Matrix& t) { ApplyTableauScale(e, t, -1); }

namespace {

// Multiplies the finite entries 1..n of x by 2^(sign*k_j). Multiplying by an exact power of two
// rounds as ldexp does, so the factors give the same values as scaling entry by entry.
void ScaleColumns(const SimplexEngine& e, Vector& x, int sign) {
  if (e.columnExponents.empty()) return;
  const Vector& factors = sign < 0 ? e.columnScaleDown : e.columnScaleUp;
  // Without a matching set of factors, the exponents are applied directly.
  if (factors.size() != e.columnExponents.size()) {
    for (int j = 1; j <= e.n; ++j)
      if (!Infinite(x[j])) ScaleByPowerOfTwo(x[j], sign * e.columnExponents[j]);
    return;
  }
  for (int j = 1; j <= e.n; ++j)
    if (!Infinite(x[j])) x[j] *= factors[j];
}

}  // namespace

void SimplexScaleX(const SimplexEngine& e, Vector& x) { ScaleColumns(e, x, -1); }

void SimplexUnscaleX(const SimplexEngine& e, Vector& x) { ScaleColumns(e, x, 1); }

// Multiplies by 2^k, as for a coefficient in column j; a point's entry goes the other way in
// SimplexScaleX.
double SimplexScaleValue(const SimplexEngine& e, double value, int j) {
  if (!Infinite(value)) ScaleByPowerOfTwo(value, ColExp(e, j));
  return value;
}

double SimplexUnscaleRowValue(const SimplexEngine& e, double value, int i) {
  if (!e.rowExponents.empty() && i >= 1 && i <= e.m0 + 1 && !Infinite(value)) ScaleByPowerOfTwo(value, e.rowExponents[i]);
  return value;
}

void SimplexScaleRows(const SimplexEngine& e, Vector& rows) {
  if (e.rowExponents.empty()) return;
  for (int i = 1; i <= e.m0 + 1 && i < static_cast<int>(rows.size()); ++i)
    if (!Infinite(rows[i])) ScaleByPowerOfTwo(rows[i], -e.rowExponents[i]);
}

void SimplexUnscaleRows(const SimplexEngine& e, Vector& rows) {
  if (e.rowExponents.empty()) return;
  for (int i = 1; i <= e.m0 + 1 && i < static_cast<int>(rows.size()); ++i)
    if (!Infinite(rows[i])) ScaleByPowerOfTwo(rows[i], e.rowExponents[i]);
}

double SimplexScaleObjective(const SimplexEngine& e, double value) {
  if (!Infinite(value)) ScaleByPowerOfTwo(value, -RowExp(e, 0));
  return value;
}

double SimplexUnscaleObjective(const SimplexEngine& e, double value) {
  if (!Infinite(value)) ScaleByPowerOfTwo(value, RowExp(e, 0));
  return value;
}

// A gradient entry scales like a cell of row 0, by 2^(column exponent - objective exponent).
void SimplexScaleGradient(const SimplexEngine& e, Vector& g) {
  for (int j = 1; j <= e.n; ++j)
    if (!Infinite(g[j])) {
      ScaleByPowerOfTwo(g[j], -RowExp(e, 0));
      ScaleByPowerOfTwo(g[j], ColExp(e, j));
    }
}

void SimplexUnscaleGradient(const SimplexEngine& e, Vector& g) {
  for (int j = 1; j <= e.n; ++j)
    if (!Infinite(g[j])) {
      ScaleByPowerOfTwo(g[j], RowExp(e, 0));
      ScaleByPowerOfTwo(g[j], -ColExp(e, j));
    }
}

// A dual is objective per unit of row activity, hence the difference: with objective exponent 2
// and row exponent 5, a scaled dual of 16 becomes 16 x 2^-3 = 2.
void SimplexUnscaleDuals(const SimplexEngine& e, Vector& duals) {
  if (e.rowExponents.empty()) return;
  for (int i = 1; i <= e.m0; ++i)
    if (!Infinite(duals[i])) ScaleByPowerOfTwo(duals[i], e.rowExponents[0] - e.rowExponents[i]);
}

}  // namespace simplex
