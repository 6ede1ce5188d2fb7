// Dependency analysis of the evolutionary engine: classes of the variables and the model class.
#include "engines/evolutionary/evo_structure.h"

#include <string>
#include <vector>

#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

namespace {

constexpr int kNoAnalysis = 0, kAnalysisUnavailable = 6;
constexpr int kCodeAnalysis = 37, kCodeSmoothOnly = 33, kCodeLinearOnly = 31;
constexpr int kDependencyLinear = 1, kDependencyQuadratic = 2, kDependencySmooth = 4, kDependencyNonSmooth = 8,
              kDependencyUnknown = 128;
constexpr int32_t kEnumerateFlags = 256, kJacobianCheckFlags = 64, kSparseFeature = 23, kOwnEngineIndex = 2;

// What the enumeration callback writes into: one row of marks per function (the constraints,
// then the objective), n marks each.
struct DependencyMatrix {
  EvState* state = nullptr;
  std::vector<std::string> rows;
  std::vector<char*> rowPointers;
  int lastFunction = -1;
  bool stopped = false;
};

// Ordinal 47's callback, once per dependency of a function on a variable: (context, caller data,
// function, variable, class bit, user data). The caller data is the matrix being filled, the user
// data its row array. The class bit is 1 linear, 2 quadratic, 4 smooth, 8 non-smooth, 128
// unknown; an unknown class counts as non-smooth, the safe side for mutation and local search.
// The host is polled once per function; a stop answer ends the enumeration (0), and the
// incomplete matrix is not used.
int32_t NoteDependency(SolveContext*, void* data, int32_t function, int32_t variable, int32_t kind, void* user) {
  auto* matrix = static_cast<DependencyMatrix*>(data);
  if (!matrix || matrix->stopped) return 0;
  EvState& s = *matrix->state;
  if (function != matrix->lastFunction) {
    matrix->lastFunction = function;
    if (s.host.progress && s.host.progress(s.context, 0x40, 0, 0) == 3) {
      matrix->stopped = true;
      return 0;
    }
  }
  auto* const* rows = static_cast<char* const*>(user);
  // Columns past n are the host's slack variables, which this engine does not see.
  if (!rows || function < 0 || function > s.m || variable < 0 || variable >= s.n) return 1;
  char& mark = rows[function][variable];
  if (kind & (kDependencyNonSmooth | kDependencyUnknown))
    mark = 'N';
  else if ((kind & (kDependencySmooth | kDependencyQuadratic)) && mark != 'N')
    mark = 'S';
  else if ((kind & kDependencyLinear) && mark == 'Z')
    mark = 'L';
  return 1;
}

}  // namespace

int EvModelClassFromCounts(int n, int smoothOnly, int linearOnly) {
  if (smoothOnly == 0) return 5;
  if (linearOnly < smoothOnly) return smoothOnly < n ? 4 : 2;
  return linearOnly < n ? 3 : 1;
}

int EvAutomaticLocalMode(int modelClass) {
  switch (modelClass) {
    case 1:
    case 3:
      return kLocalLinear;
    case 2:
    case 4:
      return kLocalGradient;
    default:
      return kLocalRandomized;
  }
}

bool EvBuildClassOrder(EvState& s) {
  s.classOrder.clear();
  int counts[4] = {0, 0, 0, 0};
  for (int cls = 3; cls >= 0; --cls)
    for (int j = 0; j < s.n; ++j)
      if (s.varClass[j] == cls) {
        s.classOrder.push_back(j);
        ++counts[cls];
      }
  const double weight = 2.0 * s.countN + 1.5 * s.countS + s.countL;
  s.shareN = weight > 0 ? 2.0 * s.countN / weight : 0;
  s.shareNS = weight > 0 ? s.shareN + 1.5 * s.countS / weight : 0;
  return counts[3] == s.countN && counts[2] == s.countS && static_cast<int>(s.classOrder.size()) == s.n;
}

int EvAnalyseDependencies(EvState& s) {
  s.varClass.assign(s.n, 0);
  s.countN = s.countS = s.countL = 0;
  s.linear.dependencies.clear();
  s.dependencyKnown = false;
  const int analysis = s.host.getIntInfo ? s.host.getIntInfo(s.context, kCodeAnalysis) : kNoAnalysis;
  if (analysis == kNoAnalysis || analysis == kAnalysisUnavailable) {
    s.modelClass = 5;
    s.varClass.assign(s.n, 3);
    s.countN = s.n;
    EvBuildClassOrder(s);
    return 0;
  }
  const int smoothOnly = s.host.getIntInfo(s.context, kCodeSmoothOnly);
  const int linearOnly = s.host.getIntInfo(s.context, kCodeLinearOnly);
  s.modelClass = EvModelClassFromCounts(s.n, smoothOnly, linearOnly);
  s.countN = s.n - smoothOnly;
  s.countS = smoothOnly - linearOnly;
  s.countL = linearOnly;
  DependencyMatrix matrix;
  matrix.state = &s;
  matrix.rows.assign(s.m + 1, std::string(s.n, 'Z'));
  for (auto& row : matrix.rows) matrix.rowPointers.push_back(row.data());
  using DependencyFn = int32_t (*)(SolveContext*, void*, int32_t, int32_t, int32_t, void*);
  DependencyFn note = NoteDependency;
  if (!s.host.enumDependents ||
      s.host.enumDependents(s.context, &matrix, reinterpret_cast<void*>(note), matrix.rowPointers.data(),
                            kEnumerateFlags) == 0 ||
      matrix.stopped)
    return kInfeasible;
  for (int j = 0; j < s.n; ++j) {
    int cls = 0;
    for (const auto& row : matrix.rows) {
      const char c = row[j];
      cls = std::max(cls, c == 'N' ? 3 : c == 'S' ? 2 : c == 'L' ? 1 : 0);
    }
    s.varClass[j] = cls;
  }
  if (s.host.getEngineInfo && s.host.getEngineInfo(s.context, kOwnEngineIndex, kSparseFeature) && s.countN > 0 &&
      s.host.evalJacobian)
    s.host.evalJacobian(s.context, &s, nullptr, 0, s.start.data(), kJacobianCheckFlags);
  s.linear.dependencies = matrix.rows;
  s.dependencyKnown = true;
  return EvBuildClassOrder(s) ? 0 : kBadStructure;
}

}  // namespace evo
