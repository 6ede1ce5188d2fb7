// The branching decisions of the tree: which variable a node branches on (which also decides
// that a point is integral), and the bound each child puts on it. Alldifferent groups take part
// here only: an integral member that shares its value with another member still branches, and a
// child's bound steps over the values that fixed members of its group already hold.
#include <algorithm>
#include <cmath>

#include "solve/branch_and_bound.h"

namespace bnb {

namespace {

bool IsFixedAt(const double* lower, const double* upper, int32_t j, double value) {
  return lower[j] == upper[j] && lower[j] == value;
}

int32_t GroupEnd(const AllDifferentGroups& groups, int32_t g) {
  return groups.starts[static_cast<size_t>(g) + 1];
}

bool IsMember(const BranchingData& data, int32_t i) {
  return !data.groups.groupsOf.empty() && !data.groups.groupsOf[static_cast<size_t>(i)].empty();
}

// Another member of one of i's groups whose value lies within the tolerance of `value`.
bool SharesValue(const BranchingData& data, int32_t i, double value, const double* point) {
  for (int32_t g : data.groups.groupsOf[static_cast<size_t>(i)])
    for (int32_t k = data.groups.starts[static_cast<size_t>(g)]; k < GroupEnd(data.groups, g); ++k) {
      const int32_t j = data.groups.members[static_cast<size_t>(k)];
      if (j != i && std::fabs(point[j] - value) <= data.integralityTolerance) return true;
    }
  return false;
}

// Another member of one of i's groups fixed at `value`.
bool ValueTaken(const BranchingData& data, int32_t i, double value, const double* lower, const double* upper) {
  for (int32_t g : data.groups.groupsOf[static_cast<size_t>(i)])
    for (int32_t k = data.groups.starts[static_cast<size_t>(g)]; k < GroupEnd(data.groups, g); ++k) {
      const int32_t j = data.groups.members[static_cast<size_t>(k)];
      if (j != i && IsFixedAt(lower, upper, j, value)) return true;
    }
  return false;
}

// Two members of a group holding the same value. Called when no member branches, so such a pair
// can only be two fixed members: the node has no alldifferent point.
bool GroupClash(const BranchingData& data, const double* point) {
  const AllDifferentGroups& groups = data.groups;
  if (groups.Empty()) return false;
  std::vector<double> values;
  for (size_t g = 0; g + 1 < groups.starts.size(); ++g) {
    values.clear();
    for (int32_t k = groups.starts[g]; k < groups.starts[g + 1]; ++k)
      values.push_back(point[groups.members[static_cast<size_t>(k)]]);
    std::sort(values.begin(), values.end());
    for (size_t k = 1; k < values.size(); ++k)
      if (values[k] - values[k - 1] <= data.integralityTolerance) return true;
  }
  return false;
}

}  // namespace

bool AllDifferentGroups::Index(int32_t n) {
  groupsOf.clear();
  if (starts.size() < 2) return true;
  const int32_t memberCount = static_cast<int32_t>(members.size());
  if (starts.front() < 0) return false;
  for (size_t g = 1; g < starts.size(); ++g)
    if (starts[g] < starts[g - 1] || starts[g] > memberCount) return false;
  groupsOf.assign(static_cast<size_t>(n), {});
  for (size_t g = 0; g + 1 < starts.size(); ++g)
    for (int32_t k = starts[g]; k < starts[g + 1]; ++k) {
      const int32_t j = members[static_cast<size_t>(k)];
      if (j < 0 || j >= n) return false;
      auto& of = groupsOf[static_cast<size_t>(j)];
      if (of.empty() || of.back() != static_cast<int32_t>(g)) of.push_back(static_cast<int32_t>(g));
    }
  return true;
}

int32_t ChooseBranchingVariable(const BranchingData& data, int32_t n, double* point, const double* lower,
                                const double* upper) {
  for (int32_t i = 0; i < n; ++i) {
    double& v = point[i];
    if (std::isnan(v)) v = std::isfinite(lower[i]) ? lower[i] : std::isfinite(upper[i]) ? upper[i] : 0.0;
    if (v < lower[i]) v = lower[i];
    if (v > upper[i]) v = upper[i];
  }
  if (!data.types) return kNoCandidate;
  const double tol = data.integralityTolerance;
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < n; ++i) {
    if (data.types[i] == 0) continue;
    const double v = point[i];
    const double f = std::floor(v);
    const double frac = v - f;
    if (std::min(frac, 1 - frac) < tol) {
      const double rounded = frac > 0.5 ? f + 1 : f;
      point[i] = rounded;
      if (IsMember(data, i) && lower[i] != upper[i] && SharesValue(data, i, rounded, point)) candidates.push_back(i);
    } else {
      candidates.push_back(i);
    }
  }
  if (candidates.empty()) return GroupClash(data, point) ? kAllDifferentClash : kNoCandidate;
  const auto history = [&](int32_t i) { return data.count.empty() ? 0 : data.count[static_cast<size_t>(i)]; };
  for (int32_t i : candidates)
    if (history(i) == 0) return i;
  int32_t best = -1;
  double bestScore = -1;
  for (int32_t i : candidates) {
    const double frac = point[i] - std::floor(point[i]);
    const double down = data.downSum[static_cast<size_t>(i)] * frac;
    const double up = data.upSum[static_cast<size_t>(i)] * (1 - frac);
    const double score = std::max(down, up) + 2 * std::min(down, up);
    if (score > -1 && score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  // Scores that do not compare (an overflowing history) never make a fractional point integral.
  return best >= 0 ? best : candidates.front();
}

bool ChildBound(const BranchingData& data, int32_t i, double x, bool up, const double* lower, const double* upper,
                double& bound) {
  double a = up ? std::ceil(x) : std::floor(x);
  if (lower[i] != upper[i] && std::floor(x) == x) {
    // An integral value (a member that shares it) goes to exactly one child: the one on the side
    // with less room, so that both children shrink the domain.
    if (upper[i] - x > x - lower[i]) {
      if (up) a += 1;
    } else if (!up) {
      a -= 1;
    }
  }
  if (IsMember(data, i) && lower[i] != upper[i]) {
    // At most one step per member: each step passes a value a fixed member holds.
    size_t steps = data.groups.members.size() + 1;
    while (a >= lower[i] && a <= upper[i] && ValueTaken(data, i, a, lower, upper)) {
      if (--steps == 0) return false;
      a += up ? 1 : -1;
    }
  }
  if (a < lower[i] || a > upper[i]) return false;
  bound = a;
  return true;
}

}  // namespace bnb
