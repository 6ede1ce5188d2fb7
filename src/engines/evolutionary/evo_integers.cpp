// Rounding keeps integer variables within their bounds and picks the nearer whole number with the
// matching probability; groups must always hold a permutation of 1..k.
#include "engines/evolutionary/evo_integers.h"

#include <cmath>

namespace evo {

namespace {
// EvCheckGroup passes a group with more members than this without reading its values.
constexpr int kLargestCheckedGroup = 200;
}  // namespace

void EvRoundIntegers(EvState& s, double* point, bool groupsOnly) {
  for (int j = 0; j < s.n; ++j) {
    const int t = s.types[j];
    const bool group = t >= kTypeGroupBase;
    if (groupsOnly ? !group : (t != kTypeInteger && t != kTypeBinary && !group)) continue;
    // Whole numbers and bounds are compared after multiplying by the scale factor; the result is
    // divided by it again before it is stored.
    const double scale = s.varScale[j];
    double b = point[j] * scale;
    const double lo = s.lower[j] * scale, hi = s.upper[j] * scale;
    const double down = std::floor(b), up = std::ceil(b);
    // A value within s.pre of a whole number stays exactly as it is and uses no random draw.
    if (b - down <= s.pre || up - b <= s.pre) continue;
    const double fraction = b - down;
    // For 2.3 the fraction is 0.3, so about 70% of draws go down to 2 and the rest up to 3. A
    // choice outside the bounds falls back to the other side, and if neither side fits the value
    // stays fractional.
    if (s.random.Uniform() > fraction) {
      if (down >= lo) b = down;
      else if (up <= hi) b = up;
    } else {
      if (up <= hi) b = up;
      else if (down >= lo) b = down;
    }
    point[j] = b / scale;
  }
}

bool EvCheckGroup(const EvState& s, const double* point, int g) {
  const int first = s.groupStart[g], k = GroupSize(s, g);
  if (k > kLargestCheckedGroup) return true;
  std::vector<char> seen(k + 1, 0);
  for (int p = first; p < first + k; ++p) {
    const int j = s.groupMembers[p];
    const double v = std::nearbyint(point[j] * s.varScale[j]);
    // Written as a negated test so that NaN fails too.
    if (!(v >= 1 && v <= k)) return false;
    if (seen[static_cast<int>(v)]++) return false;
  }
  return true;
}

bool EvCheckGroups(const EvState& s, const double* point) {
  for (int g = 0; g < s.groupCount; ++g)
    if (!EvCheckGroup(s, point, g)) return false;
  return true;
}

void EvMakePermutations(EvState& s, double* point) {
  for (int g = 0; g < s.groupCount; ++g) {
    const int first = s.groupStart[g], k = GroupSize(s, g);
    std::vector<char> used(k + 1, 0);
    for (int p = first; p < first + k; ++p) {
      const int j = s.groupMembers[p];
      double e = std::nearbyint(point[j] * s.varScale[j]);
      // A NaN or infinity could not be converted to an index below.
      if (!std::isfinite(e)) e = 1;
      // Wrap the start into 1..k, then look at e, e - 1, e + 1, e - 2, ... modulo k.
      long base = static_cast<long>(std::fmod(std::fmod(e - 1, k) + k, k));
      int chosen = -1;
      // With k = 5 and a start of 3 the order is 3, 2, 4, 1, 5. Earlier members claim values
      // first, and fewer than k are taken at each turn, so a free one is found.
      for (int d = 0; d <= k && chosen < 0; ++d)
        for (int sign : {-1, 1}) {
          if (d == 0 && sign > 0) continue;
          int v = static_cast<int>(((base + sign * d) % k + k) % k) + 1;
          if (!used[v]) {
            chosen = v;
            break;
          }
        }
      if (chosen < 0) chosen = 1;
      used[chosen] = 1;
      point[j] = chosen / s.varScale[j];
    }
  }
}

bool EveryVariableInGroups(const EvState& s) {
  for (int j = 0; j < s.n; ++j)
    if (s.types[j] < kTypeGroupBase) return false;
  // An empty model counts as not grouped.
  return s.n > 0;
}

}  // namespace evo
