// Function values of the fake host's in-memory model, shared by the module and the tests.
#include "engines/host/fake_host.h"

namespace fakehost {

void EvaluateModel(const Problem& p, const double* x, double* f) {
  for (int i = 0; i < p.m; ++i) {
    double s = p.rowConstant.empty() ? 0.0 : p.rowConstant[i];
    for (int j = 0; j < p.n; ++j) s += p.a[i][j] * x[j];
    f[i] = s;
  }
  if (!p.hasObjective) return;
  double s = p.c0;
  for (int j = 0; j < p.n; ++j) s += p.c[j] * x[j];
  if (!p.q.empty())
    for (int i = 0; i < p.n; ++i)
      for (int j = 0; j < p.n; ++j) s += 0.5 * x[i] * p.q[i][j] * x[j];
  f[p.m] = s;
}

}  // namespace fakehost
