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
constexpr int kDependencyLinear = 1, kDependencySmooth = 4, kDependencyNonSmooth = 8;
constexpr int32_t kEnumerateFlags = 256, kJacobianCheckFlags = 64, kSparseFeature = 23, kOwnEngineIndex = 2;

// What the enumeration callback writes into.
struct DependencyMatrix {
  EvState* state = nullptr;
  std::vector<std::string> rows;
  std::vector<char*> rowPointers;
  const char* lastRow = nullptr;
  bool stopped = false;
};

// Host callback: one dependency of a row on a variable. The host passes the engine record, the
// row's character array, the kind of dependency and the variable index; 0 stops the enumeration.
int32_t NoteDependency(void* user, char* row, int32_t kind, int32_t variable) {
  auto* matrix = static_cast<DependencyMatrix*>(user);
  if (!matrix || !row || matrix->stopped) return 0;
  EvState& s = *matrix->state;
  if (row != matrix->lastRow) {
    matrix->lastRow = row;
    if (s.host.progress && s.host.progress(s.context, 0x40, 0, 0) == 3) {
      matrix->stopped = true;
      return 0;
    }
  }
  if (variable < 0 || variable >= s.n) return 1;
  char mark = kind == kDependencyLinear ? 'L' : kind == kDependencySmooth ? 'S' : kind == kDependencyNonSmooth ? 'N' : 0;
  if (mark == 'N' || (mark == 'S' && row[variable] != 'N') || (mark == 'L' && row[variable] == 'Z'))
    row[variable] = mark;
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
    case 3: return kLocalLinear;
    case 2:
    case 4: return kLocalGradient;
    default: return kLocalRandomized;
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
  if (!s.host.enumDependents ||
      s.host.enumDependents(s.context, &matrix, reinterpret_cast<void*>(&NoteDependency), matrix.rowPointers.data(),
                            kEnumerateFlags) == 0)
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
