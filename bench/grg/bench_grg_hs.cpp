// Hock-Schittkowski problems solved by the GRG engine through the fake engine host, beside
// NLopt's SLSQP with forward differences and matching stopping settings. One evaluation is one
// evaluation of all rows at a point (a recalculation); SLSQP's driver caches rows per point so
// that its objective and constraint callbacks at one point cost one evaluation. A problem counts
// as solved when |f - f*| <= 1e-5 max(1, |f*|) and the worst violation is at most 1e-6.
#include <nlopt.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "engines/grg/grg_engine.h"
#include "engines/grg/smooth_problem.h"
#include "engines/host/fake_host_client.h"

using grgtest::Smooth;

namespace {

struct Outcome {
  double f = 0, violation = 0, seconds = 0;
  int evaluations = 0;
  bool solved = false;
};

void Judge(const Smooth& s, const std::vector<double>& x, Outcome& o) {
  o.f = s.objective(x.data());
  o.violation = grgtest::WorstViolation(s, x);
  o.solved = std::fabs(o.f - s.optimum) <= 1e-5 * std::max(1.0, std::fabs(s.optimum)) && o.violation <= 1e-6;
}

struct Settings {
  const char* name;
  double convergence, precision;
  bool central, quadratic;  // central differences; quadratic estimates of the basic variables
};

Outcome RunGrg(const Smooth& s, const Settings& set) {
  Outcome o;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = grgtest::ToProblem(s);
  h.features = (set.central ? 0x2 : 0) | (set.quadratic ? 0x4 : 0);
  h.doubleOptions[2] = set.convergence;
  h.doubleOptions[0] = set.precision;
  const auto start = std::chrono::steady_clock::now();
  auto r = fakehost::RunEngine({GrgLoad, GrgSetup, GrgSolve, GrgFinish, GrgFree});
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.evaluations = h.evaluations;
  if (static_cast<int>(r.point.size()) == s.n) Judge(s, r.point, o);
  return o;
}

// Rows of a problem at a point, computed once per point.
struct CachedModel {
  const Smooth* s;
  std::map<std::vector<double>, std::vector<double>> cache;
  int evaluations = 0;
  const std::vector<double>& Rows(const double* x) {
    std::vector<double> key(x, x + s->n);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    ++evaluations;
    std::vector<double> rows(s->rows.size() + 1);
    for (size_t i = 0; i < s->rows.size(); ++i) rows[i] = s->rows[i].f(x);
    rows.back() = s->objective(x);
    return cache.emplace(std::move(key), std::move(rows)).first->second;
  }
  // Value of row i (the objective for i = -1) and its forward-difference gradient.
  double Value(int i, const double* x, double* grad) {
    const size_t k = i < 0 ? s->rows.size() : static_cast<size_t>(i);
    const double v = Rows(x)[k];
    if (grad) {
      std::vector<double> p(x, x + s->n);
      for (int j = 0; j < s->n; ++j) {
        const double h = 1e-6 * (std::fabs(p[j]) + 1), keep = p[j];
        p[j] = keep + h;
        grad[j] = (Rows(p.data())[k] - v) / h;
        p[j] = keep;
      }
    }
    return v;
  }
};

struct RowRef {
  CachedModel* model;
  int row;
  double sign, offset;  // constraint = sign * (row - offset) <= 0
};

double Objective(unsigned, const double* x, double* grad, void* data) {
  return static_cast<CachedModel*>(data)->Value(-1, x, grad);
}

double Constraint(unsigned n, const double* x, double* grad, void* data) {
  auto* r = static_cast<RowRef*>(data);
  const double v = r->model->Value(r->row, x, grad);
  if (grad)
    for (unsigned j = 0; j < n; ++j) grad[j] *= r->sign;
  return r->sign * (v - r->offset);
}

Outcome RunSlsqp(const Smooth& s, const Settings& set) {
  Outcome o;
  CachedModel model{&s, {}, 0};
  nlopt_opt opt = nlopt_create(NLOPT_LD_SLSQP, s.n);
  std::vector<double> lo(s.n, -HUGE_VAL), hi(s.n, HUGE_VAL);
  for (int j = 0; j < s.n; ++j) {
    if (!s.lower.empty() && s.lower[j] > -grgtest::kInf) lo[j] = s.lower[j];
    if (!s.upper.empty() && s.upper[j] < grgtest::kInf) hi[j] = s.upper[j];
  }
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_min_objective(opt, Objective, &model);
  std::vector<RowRef> refs;
  refs.reserve(2 * s.rows.size());
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const auto& r = s.rows[i];
    if (r.lower == r.upper) {
      refs.push_back({&model, static_cast<int>(i), 1, r.lower});
      nlopt_add_equality_constraint(opt, Constraint, &refs.back(), set.precision);
      continue;
    }
    if (r.lower > -grgtest::kInf) {
      refs.push_back({&model, static_cast<int>(i), -1, r.lower});
      nlopt_add_inequality_constraint(opt, Constraint, &refs.back(), set.precision);
    }
    if (r.upper < grgtest::kInf) {
      refs.push_back({&model, static_cast<int>(i), 1, r.upper});
      nlopt_add_inequality_constraint(opt, Constraint, &refs.back(), set.precision);
    }
  }
  nlopt_set_ftol_rel(opt, set.convergence);
  nlopt_set_maxeval(opt, 100000);
  std::vector<double> x = s.start;
  for (int j = 0; j < s.n; ++j) x[j] = std::min(std::max(x[j], lo[j]), hi[j]);
  double f = 0;
  const auto start = std::chrono::steady_clock::now();
  nlopt_optimize(opt, x.data(), &f);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  nlopt_destroy(opt);
  o.evaluations = model.evaluations;
  Judge(s, x, o);
  return o;
}

// With --tsv: one tab-separated line per problem and settings (settings, problem, then solved,
// objective, evaluations and seconds of GRG and of SLSQP), for the whole-road runner.
void PrintTsv(const Settings* settings, size_t count) {
  std::printf(
      "settings\tproblem\tgrg_solved\tgrg_f\tgrg_evaluations\tgrg_seconds\tslsqp_solved\tslsqp_f\t"
      "slsqp_evaluations\tslsqp_seconds\n");
  for (size_t k = 0; k < count; ++k)
    for (const Smooth& s : grgtest::HockSchittkowskiWithConvexQuadratics()) {
      const Outcome g = RunGrg(s, settings[k]), q = RunSlsqp(s, settings[k]);
      std::printf("%s\t%s\t%d\t%.17g\t%d\t%.6f\t%d\t%.17g\t%d\t%.6f\n", settings[k].name, s.name.c_str(), g.solved, g.f,
                  g.evaluations, g.seconds, q.solved, q.f, q.evaluations, q.seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Settings> settings = {{"default", 1e-5, 1e-8, false, false},
                                    {"tuned", 1e-10, 1e-8, true, false},
                                    {"quadratic", 1e-5, 1e-8, false, true},
                                    {"tuned-quadratic", 1e-10, 1e-8, true, true}};
  if (argc > 1 && std::strcmp(argv[1], "--tsv") == 0) {
    PrintTsv(settings.data(), settings.size());
    return 0;
  }
  // With --convergence: the default settings at each Convergence, loosest first, to see how
  // much sooner a looser one ends the runs.
  if (argc > 1 && std::strcmp(argv[1], "--convergence") == 0)
    settings = {{"convergence 1e-2", 1e-2, 1e-8, false, false},
                {"convergence 1e-3", 1e-3, 1e-8, false, false},
                {"convergence 1e-4", 1e-4, 1e-8, false, false},
                {"convergence 1e-5 (default)", 1e-5, 1e-8, false, false}};
  const std::vector<Smooth>& problems = grgtest::HockSchittkowskiWithConvexQuadratics();
  for (const Settings& set : settings) {
    std::printf("\n%s settings (convergence %g, precision %g, %s differences, %s estimates)\n", set.name,
                set.convergence, set.precision, set.central ? "central" : "forward",
                set.quadratic ? "quadratic" : "tangent");
    std::printf("%-8s %10s %6s %14s | %10s %6s %14s\n", "problem", "GRG evals", "solved", "f", "SLSQP evals", "solved",
                "f");
    int grgSolved = 0, slsqpSolved = 0;
    long grgEvaluations = 0, slsqpEvaluations = 0;
    double grgSeconds = 0, slsqpSeconds = 0;
    for (const Smooth& s : problems) {
      const Outcome g = RunGrg(s, set), q = RunSlsqp(s, set);
      std::printf("%-8s %10d %6s %14.8g | %10d %6s %14.8g\n", s.name.c_str(), g.evaluations, g.solved ? "yes" : "no",
                  g.f, q.evaluations, q.solved ? "yes" : "no", q.f);
      grgSolved += g.solved;
      slsqpSolved += q.solved;
      grgEvaluations += g.evaluations;
      slsqpEvaluations += q.evaluations;
      grgSeconds += g.seconds;
      slsqpSeconds += q.seconds;
    }
    std::printf(
        "solved: GRG %d, SLSQP %d of %zu; evaluations GRG %ld, SLSQP %ld (ratio %.2f); time GRG %.3fs, "
        "SLSQP %.3fs\n",
        grgSolved, slsqpSolved, problems.size(), grgEvaluations, slsqpEvaluations,
        slsqpEvaluations ? static_cast<double>(grgEvaluations) / slsqpEvaluations : 0.0, grgSeconds, slsqpSeconds);
  }
  return 0;
}
