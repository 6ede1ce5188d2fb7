// Smooth test problems for the GRG engine: an objective and constraint rows as C++ callables,
// turned into fake-host problems; and the Hock-Schittkowski problems used as a table of cases.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engines/host/fake_host.h"

namespace grgtest {

inline constexpr double kInf = 1e30;

inline double Sq(double v) { return v * v; }

using Function = std::function<double(const double* x)>;
using Gradient = std::function<void(const double* x, double* g)>;

struct Row {
  Row(Function f, double lower, double upper, Gradient gradient = {})
      : f(std::move(f)), lower(lower), upper(upper), gradient(std::move(gradient)) {}
  Function f;
  double lower, upper;
  Gradient gradient;  // optional exact derivatives
};

struct Smooth {
  Smooth() = default;
  Smooth(std::string name, int n, std::vector<double> start, std::vector<double> lower, std::vector<double> upper,
         Function objective, std::vector<Row> rows, double optimum)
      : name(std::move(name)), n(n), start(std::move(start)), lower(std::move(lower)), upper(std::move(upper)),
        objective(std::move(objective)), rows(std::move(rows)), optimum(optimum) {}
  std::string name;
  int n = 0;
  std::vector<double> start, lower, upper;  // empty bounds: none
  Function objective;
  std::vector<Row> rows;
  double optimum = 0;  // published optimal objective
  // A published local solution that a local method may end at instead (NaN: none).
  double localOptimum = std::numeric_limits<double>::quiet_NaN();
  Gradient objectiveGradient;  // optional exact derivatives
  bool maximise = false;
};

// The fake-host problem: rows first, then the objective, all in one evaluation. With
// `exactDerivatives` the problem offers a Jacobian built from the gradients given.
fakehost::Problem ToProblem(const Smooth& s, bool exactDerivatives = false);
// Largest violation of a row or a bound at x.
double WorstViolation(const Smooth& s, const std::vector<double>& x);

// The Hock-Schittkowski problems coded here, with their published optima.
const std::vector<Smooth>& HockSchittkowski();
// The same followed by further convex quadratic programs of the collection (HS051 to HS053,
// HS076, HS224).
const std::vector<Smooth>& HockSchittkowskiWithConvexQuadratics();
// One of them by name ("HS071"); throws std::out_of_range for a name not coded.
const Smooth& HockSchittkowskiProblem(const std::string& name);
// The optimum that tests/data/hs/problems.txt or the convex quadratic programs of the whole-road
// tests (tests/road_grg/convex_qp.txt) give for a problem ("HS071"), or NaN.
double PublishedOptimum(const std::string& name);

}  // namespace grgtest
