// Solution store: sorting by objective (best first), ties by the bytes of the values.
#include "solve/solution_store.h"

#include <algorithm>
#include <cstring>

#include "solve/model_reader.h"
#include "solve/solve_context.h"

// Collects solutions in two phases. Until the limit is reached points are simply appended; then
// the store is sorted best first and freed of duplicates, and if that made room, appending goes
// on. Once a full set of distinct points remains, the sorted flag stays set and a newcomer must
// displace the last entry. The settings are read at the first call and kept until the store is
// reset.
int32_t HostGetIntInfo(SolveContext* context, int32_t code);

namespace {

// Negating the objective when maximizing makes the smaller key the better one for both directions.
double Key(const SolveContext& context, double objective) { return IsMaximize(context) ? -objective : objective; }

// The byte order has no numeric meaning; it only gives a fixed order in which identical points
// become neighbours. Values must match bit for bit, so 0.0 and -0.0 count as different.
int CompareBytes(const StoredSolution& a, const StoredSolution& b) {
  const size_t n = std::min(a.values.size(), b.values.size()) * sizeof(double);
  const int c = n ? std::memcmp(a.values.data(), b.values.data(), n) : 0;
  if (c != 0) return c;
  return a.values.size() < b.values.size() ? -1 : a.values.size() > b.values.size() ? 1 : 0;
}

bool Same(const StoredSolution& a, const StoredSolution& b) { return a.objective == b.objective && CompareBytes(a, b) == 0; }

// Sorts and drops duplicates; true when some were dropped.
bool SortStore(SolveContext& context) {
  SolutionStore& s = context.solutions;
  std::sort(s.entries.begin(), s.entries.end(), [&](const StoredSolution& a, const StoredSolution& b) {
    const double ka = Key(context, a.objective), kb = Key(context, b.objective);
    if (ka != kb) return ka < kb;
    return CompareBytes(a, b) < 0;
  });
  const size_t before = s.entries.size();
  // std::unique removes only adjacent repeats, so it depends on the sort above having settled
  // equal objectives by their bytes.
  s.entries.erase(std::unique(s.entries.begin(), s.entries.end(), Same), s.entries.end());
  s.count = static_cast<int32_t>(s.entries.size());
  s.sorted = true;
  return s.entries.size() != before;
}

}  // namespace

void ResetSolutionStore(SolutionStore& store) { store = SolutionStore{}; }

int32_t StoreSolutions(SolveContext& context, int32_t count, const double* objectives, const double* points) {
  SolutionStore& s = context.solutions;
  if (!s.started) {
    s.started = true;
    s.valuesPerSolution = GetVariableCount(context);
    s.enabled = HostGetIntInfo(&context, 15) != 0;
    s.limit = HostGetIntInfo(&context, 49);
  }
  if (count <= 0) return s.valuesPerSolution;
  if (!objectives || (!points && s.valuesPerSolution > 0)) return -1;  // nothing to read: the failure answer
  const size_t n = static_cast<size_t>(std::max(s.valuesPerSolution, 0));
  for (int32_t i = 0; i < count; ++i) {
    if (!s.enabled) {
      ++s.count;
      continue;
    }
    // Points lie one after another: with 4 values per solution, solution 2 takes elements 8 to 11.
    StoredSolution candidate{n ? std::vector<double>(points + static_cast<size_t>(i) * n,
                                                     points + (static_cast<size_t>(i) + 1) * n)
                               : std::vector<double>(),
                             objectives[i]};
    if (!s.sorted) {
      if (s.entries.capacity() == s.entries.size()) s.entries.reserve(s.entries.empty() ? 16 : s.entries.size() + 256);
      s.entries.push_back(std::move(candidate));
      s.count = static_cast<int32_t>(s.entries.size());
      // With a limit of 3 and points A, A, B the sort leaves two, so the flag is cleared and the
      // next point is appended again.
      if (s.count >= s.limit && SortStore(context)) s.sorted = false;
      continue;
    }
    const double key = Key(context, candidate.objective);
    size_t position = 0;
    while (position < s.entries.size() && Key(context, s.entries[position].objective) < key) ++position;
    if (position >= s.entries.size()) continue;
    if (Same(s.entries[position], candidate)) continue;
    // The worst entry makes room. With keys 1, 4, 9 and a candidate of 5, the position is 2, 9
    // goes and the store holds 1, 4, 5; a candidate of 12 was already skipped above.
    s.entries.pop_back();
    s.entries.insert(s.entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(candidate));
  }
  return 0;
}

// Setting the sorted flag makes later points replace entries instead of adding to them, so this
// belongs after the last point of a problem.
void FinishSolutionStore(SolveContext& context) {
  if (context.solutions.enabled && !context.solutions.sorted && !context.solutions.entries.empty()) SortStore(context);
}
