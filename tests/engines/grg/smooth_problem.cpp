// Building fake-host problems from smooth callables, and the Hock-Schittkowski cases.
#include "engines/grg/smooth_problem.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace grgtest {

// Copies the plain fields across and wraps the callables: the evaluator writes one value per row
// with the objective's value after them, and returns false, which fails the callback, when a value
// is NaN. The linear and quadratic coefficients of the host problem stay empty, so function values
// come from the evaluator alone.
fakehost::Problem ToProblem(const Smooth& s, bool exactDerivatives) {
  fakehost::Problem p;
  p.n = s.n;
  p.m = static_cast<int>(s.rows.size());
  // Empty vectors are expanded here: bounds to n entries of -1e30 or 1e30, the start to n zeros. A
  // vector that is not empty goes through unchanged and its length is not checked, so it must hold
  // n values.
  p.lower = s.lower.empty() ? std::vector<double>(s.n, -kInf) : s.lower;
  p.upper = s.upper.empty() ? std::vector<double>(s.n, kInf) : s.upper;
  p.start = s.start.empty() ? std::vector<double>(s.n, 0.0) : s.start;
  for (const Row& r : s.rows) {
    p.rowLower.push_back(r.lower);
    p.rowUpper.push_back(r.upper);
  }
  p.maximise = s.maximise;
  p.hasObjective = static_cast<bool>(s.objective);
  // Both lambdas below capture this copy by value, so the returned problem owns its callables and
  // stays usable after the caller's Smooth is gone. Capturing s by reference would leave them
  // dangling.
  const Smooth copy = s;
  p.evaluator = [copy](const double* x, double* f) {
    for (size_t i = 0; i < copy.rows.size(); ++i) f[i] = copy.rows[i].f(x);
    if (copy.objective) f[copy.rows.size()] = copy.objective(x);
    for (size_t i = 0; i <= copy.rows.size(); ++i)
      if (std::isnan(f[i])) return false;
    return true;
  };
  // Without exact derivatives the member stays empty, and the host then refuses the derivative
  // callbacks instead of answering them.
  if (exactDerivatives)
    p.jacobian = [copy](const double* x, double* jac) {
      const size_t n = copy.n;
      for (size_t i = 0; i < copy.rows.size(); ++i) {
        // A missing gradient shows up only when the Jacobian is asked for, not when the problem is
        // built. Rows before the missing one have been written by then, so the array must not be
        // used after a false return.
        if (!copy.rows[i].gradient) return false;
        // The matrix is dense and row by row: with 48 variables, row 2 starts at entry 96. Nothing
        // is cleared beforehand, so each gradient must write all n entries, its zeros included.
        copy.rows[i].gradient(x, jac + i * n);
      }
      if (copy.objective) {
        if (!copy.objectiveGradient) return false;
        // The objective's gradient follows the last row: 56 rows of 48 variables put it at entry
        // 2688. It is given in the model's own sense, with no sign change for a maximised problem.
        copy.objectiveGradient(x, jac + copy.rows.size() * n);
      }
      return true;
    };
  return p;
}

// Takes the largest absolute excess over bounds and rows, in each row's own units and without
// scaling. Starting from 0 means a feasible point gives 0, not a negative margin. Example: at the
// start of HS071, (1, 5, 5, 1), the product row is exactly met at 25 - 25 = 0, while the squares
// sum to 52 against 40, so the result is 12.
double WorstViolation(const Smooth& s, const std::vector<double>& x) {
  double worst = 0;
  for (int j = 0; j < s.n; ++j) {
    if (!s.lower.empty()) worst = std::max(worst, s.lower[j] - x[j]);
    if (!s.upper.empty()) worst = std::max(worst, x[j] - s.upper[j]);
  }
  for (const Row& r : s.rows) {
    const double v = r.f(x.data());
    // An equality has equal limits, so one of the two differences is the absolute error. On a side
    // without a limit the 1e30 makes the difference hugely negative, and it never wins.
    worst = std::max({worst, r.lower - v, v - r.upper});
  }
  return worst;
}

// Reads the files afresh on each call, line by line, remembering the name from the latest
// "problem" line and returning the number on the first "optimum" line under the wanted name. The
// first file wins if both hold the name. A file that cannot be opened yields no lines and is
// passed over silently.
double PublishedOptimum(const std::string& name) {
  for (const std::string& path : {std::string(AMBREL_TEST_DATA) + "/hs/problems.txt", std::string(AMBREL_TEST_DATA) + "/../road_grg/convex_qp.txt"}) {
    std::ifstream in(path);
    std::string line, current;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "problem") words >> current;
      if (key == "optimum" && current == name) {
        double v;
        words >> v;
        return v;
      }
    }
  }
  // NaN compares unequal to everything, itself included, so a caller has to test for it with
  // std::isnan.
  return std::numeric_limits<double>::quiet_NaN();
}

namespace {

// A finite number, so the subtractions in WorstViolation remain ordinary arithmetic.
constexpr double I = kInf;

std::vector<Smooth> Build() {
  std::vector<Smooth> v;
  v.push_back(Smooth{"HS001", 2, {-2, 1}, {-I, -1.5}, {I, I},
               [](const double* x) { return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]); }, {}, 0});
  // The objective is that of HS001, whose minimum (1, 1) is cut off here by x2 >= 1.5. The start
  // has x2 = 1 and so lies outside the bounds.
  v.push_back(Smooth{"HS002", 2, {-2, 1}, {-I, 1.5}, {I, I},
               [](const double* x) { return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]); }, {}, 0.0504261879});
  // From the start moved onto x2 = 1.5 the bound stays active and x1 may settle on either
  // side: x1 = -1.2247 is a local solution (f = 4.9412) besides the published one.
  v.back().localOptimum = 4.9412293;
  // The weight 1e-5 makes the objective almost flat in x1: at x2 = 0, going from x1 = 10 to 0
  // lowers it by only 0.001.
  v.push_back(Smooth{"HS003", 2, {10, 1}, {-I, 0}, {I, I}, [](const double* x) { return x[1] + 1e-5 * Sq(x[1] - x[0]); },
               {}, 0});
  v.push_back(Smooth{"HS004", 2, {1.125, 0.125}, {1, 0}, {I, I},
               [](const double* x) { return std::pow(x[0] + 1, 3) / 3 + x[1]; }, {}, 8.0 / 3});
  v.push_back(Smooth{"HS005", 2, {0, 0}, {-1.5, -3}, {4, 3},
               [](const double* x) { return std::sin(x[0] + x[1]) + Sq(x[0] - x[1]) - 1.5 * x[0] + 2.5 * x[1] + 1; },
               {}, -1.913222955});
  v.push_back(Smooth{"HS006", 2, {-1.2, 1}, {}, {}, [](const double* x) { return Sq(1 - x[0]); },
               {{[](const double* x) { return 10 * (x[1] - x[0] * x[0]); }, 0, 0}}, 0});
  v.push_back(Smooth{"HS007", 2, {2, 2}, {}, {}, [](const double* x) { return std::log(1 + x[0] * x[0]) - x[1]; },
               {{[](const double* x) { return Sq(1 + x[0] * x[0]) + x[1] * x[1] - 4; }, 0, 0}}, -1.732050808});
  // The objective is constant, so it matches the optimum at every point. Only the row violations
  // tell whether a solution was found.
  v.push_back(Smooth{"HS008", 2, {2, 1}, {}, {}, [](const double*) { return -1.0; },
               {{[](const double* x) { return x[0] * x[0] + x[1] * x[1] - 25; }, 0, 0},
                {[](const double* x) { return x[0] * x[1] - 9; }, 0, 0}},
               -1});
  // The minimum is not unique. Along the row, x = (3t, 4t) gives 0.5 sin(pi t / 2), which is -0.5
  // at t = -1, 3, 7 and so on, so compare objective values and not points.
  v.push_back(Smooth{"HS009", 2, {0, 0}, {}, {},
               [](const double* x) { return std::sin(M_PI * x[0] / 12) * std::cos(M_PI * x[1] / 16); },
               {{[](const double* x) { return 4 * x[0] - 3 * x[1]; }, 0, 0}}, -0.5});
  v.push_back(Smooth{"HS010", 2, {-10, 10}, {}, {}, [](const double* x) { return x[0] - x[1]; },
               {{[](const double* x) { return -3 * x[0] * x[0] + 2 * x[0] * x[1] - x[1] * x[1] + 1; }, 0, I}}, -1});
  v.push_back(Smooth{"HS012", 2, {0, 0}, {}, {},
               [](const double* x) { return 0.5 * x[0] * x[0] + x[1] * x[1] - x[0] * x[1] - 7 * x[0] - 7 * x[1]; },
               {{[](const double* x) { return 25 - 4 * x[0] * x[0] - x[1] * x[1]; }, 0, I}}, -30});
  v.push_back(Smooth{"HS014", 2, {2, 2}, {}, {}, [](const double* x) { return Sq(x[0] - 2) + Sq(x[1] - 1); },
               {{[](const double* x) { return -0.25 * x[0] * x[0] - x[1] * x[1] + 1; }, 0, I},
                {[](const double* x) { return x[0] - 2 * x[1] + 1; }, 0, 0}},
               1.393464981});
  v.push_back(Smooth{"HS018", 2, {2, 2}, {2, 0}, {50, 50}, [](const double* x) { return 0.01 * x[0] * x[0] + x[1] * x[1]; },
               {{[](const double* x) { return x[0] * x[1] - 25; }, 0, I},
                {[](const double* x) { return x[0] * x[0] + x[1] * x[1] - 25; }, 0, I}},
               5});
  // The start violates x1 >= 2. At the optimum (2, 0) that bound is active and the row is slack by
  // 10: 0.04 - 100 = -99.96.
  v.push_back(Smooth{"HS021", 2, {-1, -1}, {2, -50}, {50, 50},
               [](const double* x) { return 0.01 * x[0] * x[0] + x[1] * x[1] - 100; },
               {{[](const double* x) { return 10 * x[0] - x[1] - 10; }, 0, I}}, -99.96});
  v.push_back(Smooth{"HS022", 2, {2, 2}, {}, {}, [](const double* x) { return Sq(x[0] - 2) + Sq(x[1] - 1); },
               {{[](const double* x) { return -x[0] - x[1] + 2; }, 0, I},
                {[](const double* x) { return -x[0] * x[0] + x[1]; }, 0, I}},
               1});
  v.push_back(Smooth{"HS026", 3, {-2.6, 2, 2}, {}, {},
               [](const double* x) { return Sq(x[0] - x[1]) + std::pow(x[1] - x[2], 4); },
               {{[](const double* x) { return (1 + x[1] * x[1]) * x[0] + std::pow(x[2], 4) - 3; }, 0, 0}}, 0});
  v.push_back(Smooth{"HS028", 3, {-4, 1, 1}, {}, {}, [](const double* x) { return Sq(x[0] + x[1]) + Sq(x[1] + x[2]); },
               {{[](const double* x) { return x[0] + 2 * x[1] + 3 * x[2] - 1; }, 0, 0}}, 0});
  v.push_back(Smooth{"HS032", 3, {0.1, 0.7, 0.2}, {0, 0, 0}, {I, I, I},
               [](const double* x) { return Sq(x[0] + 3 * x[1] + x[2]) + 4 * Sq(x[0] - x[1]); },
               {{[](const double* x) { return 6 * x[1] + 4 * x[2] - std::pow(x[0], 3) - 3; }, 0, I},
                {[](const double* x) { return 1 - x[0] - x[1] - x[2]; }, 0, 0}},
               1});
  v.push_back(Smooth{"HS035", 3, {0.5, 0.5, 0.5}, {0, 0, 0}, {I, I, I},
               [](const double* x) {
                 return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] +
                        2 * x[0] * x[1] + 2 * x[0] * x[2];
               },
               {{[](const double* x) { return 3 - x[0] - x[1] - 2 * x[2]; }, 0, I}}, 1.0 / 9});
  // At the optimum (20, 11, 15) two upper bounds and the row are active together: 72 - 20 - 22 -
  // 30 = 0, and the product is 3300.
  v.push_back(Smooth{"HS036", 3, {10, 10, 10}, {0, 0, 0}, {20, 11, 42}, [](const double* x) { return -x[0] * x[1] * x[2]; },
               {{[](const double* x) { return 72 - x[0] - 2 * x[1] - 2 * x[2]; }, 0, I}}, -3300});
  v.push_back(Smooth{"HS038", 4, {-3, -1, -3, -1}, {-10, -10, -10, -10}, {10, 10, 10, 10},
               [](const double* x) {
                 return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]) + 90 * Sq(x[3] - x[2] * x[2]) + Sq(1 - x[2]) +
                        10.1 * (Sq(x[1] - 1) + Sq(x[3] - 1)) + 19.8 * (x[1] - 1) * (x[3] - 1);
               },
               {}, 0});
  v.push_back(Smooth{"HS040", 4, {0.8, 0.8, 0.8, 0.8}, {}, {}, [](const double* x) { return -x[0] * x[1] * x[2] * x[3]; },
               {{[](const double* x) { return std::pow(x[0], 3) + x[1] * x[1] - 1; }, 0, 0},
                {[](const double* x) { return x[0] * x[0] * x[3] - x[2]; }, 0, 0},
                {[](const double* x) { return x[3] * x[3] - x[1]; }, 0, 0}},
               -0.25});
  // At the optimum (0, 1, 2, -1) the first and third rows are active and the second is slack by 1.
  // The objective there is 1 + 8 + 1 - 5 - 42 - 7 = -44.
  v.push_back(Smooth{"HS043", 4, {0, 0, 0, 0}, {}, {},
               [](const double* x) {
                 return x[0] * x[0] + x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] - 5 * x[0] - 5 * x[1] - 21 * x[2] +
                        7 * x[3];
               },
               {{[](const double* x) {
                   return 8 - x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - x[3] * x[3] - x[0] + x[1] - x[2] + x[3];
                 }, 0, I},
                {[](const double* x) {
                   return 10 - x[0] * x[0] - 2 * x[1] * x[1] - x[2] * x[2] - 2 * x[3] * x[3] + x[0] + x[3];
                 }, 0, I},
                {[](const double* x) { return 5 - 2 * x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - 2 * x[0] + x[1] + x[3]; },
                 0, I}},
               -44});
  // The start already satisfies both equalities, and the optimum is the point with all five
  // variables at 1.
  v.push_back(Smooth{"HS048", 5, {3, 5, -3, 2, -2}, {}, {},
               [](const double* x) { return Sq(x[0] - 1) + Sq(x[1] - x[2]) + Sq(x[3] - x[4]); },
               {{[](const double* x) { return x[0] + x[1] + x[2] + x[3] + x[4] - 5; }, 0, 0},
                {[](const double* x) { return x[2] - 2 * (x[3] + x[4]) + 3; }, 0, 0}},
               0});
  v.push_back(Smooth{"HS071", 4, {1, 5, 5, 1}, {1, 1, 1, 1}, {5, 5, 5, 5},
               [](const double* x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; },
               {{[](const double* x) { return x[0] * x[1] * x[2] * x[3] - 25; }, 0, I},
                {[](const double* x) { return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40; }, 0, 0}},
               17.0140173});
  v.push_back(Smooth{"HS100", 7, {1, 2, 0, 4, 0, 1, 1}, {}, {},
               [](const double* x) {
                 return Sq(x[0] - 10) + 5 * Sq(x[1] - 12) + std::pow(x[2], 4) + 3 * Sq(x[3] - 11) +
                        10 * std::pow(x[4], 6) + 7 * x[5] * x[5] + std::pow(x[6], 4) - 4 * x[5] * x[6] - 10 * x[5] -
                        8 * x[6];
               },
               {{[](const double* x) {
                   return 127 - 2 * x[0] * x[0] - 3 * std::pow(x[1], 4) - x[2] - 4 * x[3] * x[3] - 5 * x[4];
                 }, 0, I},
                {[](const double* x) { return 282 - 7 * x[0] - 3 * x[1] - 10 * x[2] * x[2] - x[3] + x[4]; }, 0, I},
                {[](const double* x) { return 196 - 23 * x[0] - x[1] * x[1] - 6 * x[5] * x[5] + 8 * x[6]; }, 0, I},
                {[](const double* x) {
                   return -4 * x[0] * x[0] - x[1] * x[1] + 3 * x[0] * x[1] - 2 * x[2] * x[2] - 5 * x[5] + 11 * x[6];
                 }, 0, I}},
               680.6300573});
  return v;
}

// Convex quadratic programs kept apart from the selection above, which other benchmarks share.
std::vector<Smooth> BuildConvexQuadratics() {
  std::vector<Smooth> v;
  // HS051 to HS053: convex quadratics on three linear equalities (HS053 also boxed).
  const Function hs051 = [](const double* x) {
    return Sq(x[0] - x[1]) + Sq(x[1] + x[2] - 2) + Sq(x[3] - 1) + Sq(x[4] - 1);
  };
  // The right-hand side of the first row is the only difference between the three row sets. It is
  // captured by value because the row outlives this call.
  const auto hs051Rows = [](double first) {
    return std::vector<Row>{{[first](const double* x) { return x[0] + 3 * x[1] - first; }, 0, 0},
                            {[](const double* x) { return x[2] + x[3] - 2 * x[4]; }, 0, 0},
                            {[](const double* x) { return x[1] - x[4]; }, 0, 0}};
  };
  // With 4 on the right, the point of all ones meets every row and brings each square to 0. With
  // 0, as in the next two problems, that point gives 1 + 3 = 4 and is infeasible, so their optima
  // are positive.
  v.push_back(Smooth{"HS051", 5, {2.5, 0.5, 2, -1, 0.5}, {}, {}, hs051, hs051Rows(4), 0});
  v.push_back(Smooth{"HS052", 5, {2, 2, 2, 2, 2}, {}, {},
               [](const double* x) { return Sq(4 * x[0] - x[1]) + Sq(x[1] + x[2] - 2) + Sq(x[3] - 1) + Sq(x[4] - 1); },
               hs051Rows(0), 1859.0 / 349});
  // The parentheses matter: they make five equal entries, while braces would make a vector of the
  // two values 5 and -10.
  v.push_back(Smooth{"HS053", 5, {2, 2, 2, 2, 2}, std::vector<double>(5, -10), std::vector<double>(5, 10), hs051,
               hs051Rows(0), 176.0 / 43});
  // HS076: a convex quadratic on three linear inequalities; its only active row at the optimum
  // is the third, with x3 on its bound.
  v.push_back(Smooth{"HS076", 4, {0.5, 0.5, 0.5, 0.5}, {0, 0, 0, 0}, {I, I, I, I},
               [](const double* x) {
                 return x[0] * x[0] + 0.5 * x[1] * x[1] + x[2] * x[2] + 0.5 * x[3] * x[3] - x[0] * x[2] +
                        x[2] * x[3] - x[0] - 3 * x[1] + x[2] - x[3];
               },
               {{[](const double* x) { return 5 - x[0] - 2 * x[1] - x[2] - x[3]; }, 0, I},
                {[](const double* x) { return 4 - 3 * x[0] - x[1] - 2 * x[2] + x[3]; }, 0, I},
                {[](const double* x) { return x[1] + 4 * x[2] - 1.5; }, 0, I}},
               -4.6818181818});
  // HS224 (Schittkowski's second collection): a convex quadratic in a box cut by four rows.
  v.push_back(Smooth{"HS224", 2, {0.1, 0.1}, {0, 0}, {6, 6},
               [](const double* x) { return 2 * x[0] * x[0] + x[1] * x[1] - 48 * x[0] - 40 * x[1]; },
               {{[](const double* x) { return x[0] + 3 * x[1]; }, 0, I},
                {[](const double* x) { return 18 - x[0] - 3 * x[1]; }, 0, I},
                {[](const double* x) { return x[0] + x[1]; }, 0, I},
                {[](const double* x) { return 8 - x[0] - x[1]; }, 0, I}},
               -304});
  return v;
}

}  // namespace

const std::vector<Smooth>& HockSchittkowski() {
  // Built on the first call and kept until the program ends, so returned references stay valid
  // across tests. Initialisation of a local static is thread-safe.
  static const std::vector<Smooth> problems = Build();
  return problems;
}

const std::vector<Smooth>& HockSchittkowskiWithConvexQuadratics() {
  static const std::vector<Smooth> problems = [] {
    // Both lists are copies, so appending leaves the shared selection unchanged. Its problems come
    // first and keep their indices in the longer list.
    std::vector<Smooth> all = HockSchittkowski(), more = BuildConvexQuadratics();
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }();
  return problems;
}

// Searches the longer list for an exact match and returns a reference into it, not a copy. Copy
// the problem before changing it.
const Smooth& HockSchittkowskiProblem(const std::string& name) {
  for (const Smooth& s : HockSchittkowskiWithConvexQuadratics())
    if (s.name == name) return s;
  // Throwing makes a mistyped or uncoded name, such as "HS011", fail at the lookup instead of
  // yielding an empty problem.
  throw std::out_of_range("no Hock-Schittkowski problem " + name);
}

}  // namespace grgtest
