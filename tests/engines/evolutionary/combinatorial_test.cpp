// Combinatorial models through the whole engine road: a travelling-salesman tour held by an
// alldifferent group and knapsacks over binary and integer variables, each optimum found by
// enumeration.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engines/evolutionary/evo_fixture.h"

namespace evotest {
namespace {

// Seven cities on a plane; the tour visits them in the order the group's values give.
const double kCityX[] = {0, 4, 7, 9, 6, 2, 5};
const double kCityY[] = {0, 1, 0, 5, 8, 6, 4};
constexpr int kCities = 7;

double Leg(int a, int b) { return std::hypot(kCityX[a] - kCityX[b], kCityY[a] - kCityY[b]); }

// x[p] is the city (1..k) visited at position p.
double TourLength(const double* x) {
  // Positions hold 1-based city numbers. At p = 6 the modulo wraps to position 0, so the last leg
  // returns to the start.
  double sum = 0;
  for (int p = 0; p < kCities; ++p) {
    const int a = static_cast<int>(std::lround(x[p])) - 1, b = static_cast<int>(std::lround(x[(p + 1) % kCities])) - 1;
    // Keeps the coordinate lookups in range; 1e6 exceeds any real tour, whose seven legs are each
    // under 13. Repeated cities are not caught here.
    if (a < 0 || a >= kCities || b < 0 || b >= kCities) return 1e6;
    sum += Leg(a, b);
  }
  return sum;
}

double ShortestTourByEnumeration() {
  std::vector<double> order(kCities);
  std::iota(order.begin(), order.end(), 1.0);
  double best = 1e300;
  // Starts from sorted order, which next_permutation needs to reach every arrangement. Position 0
  // keeps city 1, since rotating a closed tour leaves its length unchanged: 6! = 720 tours instead
  // of 5040.
  do best = std::min(best, TourLength(order.data()));
  while (std::next_permutation(order.begin() + 1, order.end()));
  return best;
}

class Combinatorial : public EvoTest {};

TEST_F(Combinatorial, TourOfAnAlldifferentGroupIsTheShortest) {
  for (int seed : {3, 11}) {
    SCOPED_TRACE(seed);
    Options options;
    options.seed = seed;
    // With no constraint rows, f[0] is the objective, and it is minimised.
    fakehost::State& host = HostWith(
        kCities, 0, [](const double* x, double* f) { f[0] = TourLength(x); }, std::vector<double>(kCities, 1),
        std::vector<double>(kCities, kCities), {}, {}, {}, false, options);
    std::vector<int> members(kCities);
    std::iota(members.begin(), members.end(), 0);
    // One group covers all seven positions. Without it, the same city everywhere would score
    // length 0 and beat every real tour.
    UseGroups(host, {0, kCities}, members);
    fakehost::RunResult r = RunEvo();
    ASSERT_EQ(r.setupStatus, 1);
    ASSERT_EQ(r.point.size(), static_cast<size_t>(kCities));
    std::vector<int> values;
    for (double v : r.point) values.push_back(static_cast<int>(std::lround(v)));
    std::sort(values.begin(), values.end());
    for (int k = 0; k < kCities; ++k) EXPECT_EQ(values[k], k + 1);
    // Compares lengths, not orders, because a rotated or reversed tour is equally short.
    EXPECT_NEAR(r.objective, ShortestTourByEnumeration(), 1e-9);
  }
}

struct Knapsack {
  const char* name;
  // Parallel arrays, one entry per item.
  std::vector<double> value, weight;
  double capacity;
  int type;      // 2 binary, 1 integer
  double upper;  // per item
};

// Best value by enumerating every count vector within the item bounds.
double BestByEnumeration(const Knapsack& k) {
  const int n = static_cast<int>(k.value.size()), base = static_cast<int>(k.upper) + 1;
  int combinations = 1;
  // 256 vectors for Binary8 and 1024 for Integer5. The product must fit in an int, so keep new
  // cases small.
  for (int j = 0; j < n; ++j) combinations *= base;
  double best = 0;
  for (int code = 0; code < combinations; ++code) {
    double v = 0, w = 0;
    // Reads code as digits in the given base, one count per item. In Integer5 (base 4), code 9
    // gives counts 1, 2, 0, 0, 0: weight 11, value 25, within the capacity of 13.
    for (int j = 0, c = code; j < n; ++j, c /= base) {
      v += (c % base) * k.value[j];
      w += (c % base) * k.weight[j];
    }
    if (w <= k.capacity) best = std::max(best, v);
  }
  return best;
}

class KnapsackRuns : public EvoTest, public ::testing::WithParamInterface<Knapsack> {};

TEST_P(KnapsackRuns, MaximumValueWithinCapacity) {
  const Knapsack& k = GetParam();
  const int n = static_cast<int>(k.value.size());
  // Captures the knapsack by value, so the stored model holds its own copy. Row 0 is the weight,
  // and the objective follows it.
  auto model = [k, n](const double* x, double* f) {
    double v = 0, w = 0;
    for (int j = 0; j < n; ++j) {
      v += k.value[j] * x[j];
      w += k.weight[j] * x[j];
    }
    f[0] = w;
    f[1] = v;
  };
  Options options;
  options.noImprovementSeconds = 2;
  fakehost::State& host = HostWith(n, 1, model, std::vector<double>(n, 0), std::vector<double>(n, k.upper), {-kInf},
                                   {k.capacity}, {}, true, options);
  // Must follow HostWith, which replaces the host's problem, and precede the run.
  host.problem.varTypes.assign(n, k.type);
  fakehost::RunResult r = RunEvo();
  ASSERT_EQ(r.setupStatus, 1);
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  double v = 0, w = 0;
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(r.point[j], std::round(r.point[j]), 1e-9);
    v += k.value[j] * r.point[j];
    w += k.weight[j] * r.point[j];
  }
  EXPECT_LE(w, k.capacity + 1e-9);
  // A maximised objective comes back with its own sign, not negated.
  EXPECT_NEAR(r.objective, v, 1e-9);
  // Item values are whole numbers, so a second-best selection would miss by at least 1.
  EXPECT_NEAR(r.objective, BestByEnumeration(k), 1e-9);
}

// The optima are 42, 36 and 7. In Binary3 the two items of weight 2 beat the single most valuable
// one.
INSTANTIATE_TEST_SUITE_P(
    Items, KnapsackRuns,
    ::testing::Values(Knapsack{"Binary8", {15, 10, 9, 5, 8, 12, 7, 3}, {5, 4, 3, 2, 4, 6, 3, 1}, 15, 2, 1},
                      Knapsack{"Integer5", {7, 9, 5, 12, 4}, {3, 4, 2, 5, 1}, 13, 1, 3},
                      // Eight points in all, fewer than the population's thirty places.
                      Knapsack{"Binary3", {4, 5, 3}, {2, 3, 2}, 4, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace evotest
