// Subproblems of branch and bound on the lot-sizing plan in millions of units (three products over
// eight weeks, demands of 2E7 to 8E7, binary setups relaxed to [0, 1]), as a node hands them to
// GRG: some setups fixed, the others free, the start the parent's optimum, which the node's bounds
// cut off. Every row is linear, so each subproblem is an LP and "optimal" is right only at its
// optimum. A quantity that starts at 0 takes its size from the rows it enters (1E8); in the first
// node phase one left it at 1.5E-8, and sized by that value its rate of -6.5E-6 a unit passed the
// optimality test 172 above the optimum; in the second, one left at 7.5E-9 passed so 90 above it.
// In the third, differenced holding costs too coarse for that size passed 8.6 above it. In the
// fourth, a quantity its parent left at 5.4 was sized by that value and passed 34 above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

constexpr double kUnit = 1e6;
constexpr int kProducts = 3, kWeeks = 8, kMake = kProducts * kWeeks, kVariables = 2 * kMake;
constexpr double kDemand[kProducts][kWeeks] = {
    {40, 60, 0, 80, 50, 70, 30, 60}, {30, 0, 50, 40, 0, 60, 45, 20}, {20, 25, 20, 0, 35, 30, 0, 40}};
constexpr double kCapacity[kWeeks] = {160, 150, 120, 160, 150, 140, 150, 130};
// Per product: hours a unit, setup hours, setup cost, holding cost a unit and week (before kUnit).
constexpr double kHours[kProducts] = {1, 1.5, 0.8}, kSetupHours[kProducts] = {10, 15, 12},
                 kSetupCost[kProducts] = {300, 400, 250}, kHolding[kProducts] = {2, 3, 1.5};

int Make(int p, int w) { return p * kWeeks + w; }
int Setup(int p, int w) { return kMake + p * kWeeks + w; }

// The stock of product p at the end of week w, summed week by week as the workbook's cells do.
double Stock(const double* x, int p, int w) {
  double stock = 0;
  for (int t = 0; t <= w; ++t) stock = stock + x[Make(p, t)] - kDemand[p][t] * kUnit;
  return stock;
}

double Remaining(int p, int w) {
  double sum = 0;
  for (int t = w; t < kWeeks; ++t) sum += kDemand[p][t];
  return sum * kUnit;
}

// A node: its setups (1 fixed on, 0 fixed off, -1 free in [0, 1]; products by row, weeks by
// column), its start (the parent's optimum: quantities, then setups) and its LP optimum, from
// make_lot_sizing_node.py (scipy's linprog, HiGHS).
struct Node {
  int setups[kProducts][kWeeks];
  std::vector<double> start;
  double optimum;
  // Forward differences reach the optimum but may end there with 2 ("cannot improve"): never 0
  // elsewhere.
  bool differencesMayStall = false;
};

const Node kNodes[] = {
    // From forward differences with scaling: 5101.06 called optimal, a quantity at 1.5E-8.
    {{{1, 1, -1, 1, 1, 1, 1, -1}, {1, 0, 1, 1, -1, 0, 1, -1}, {-1, 0, -1, -1, -1, 1, 0, 0}},
     {40000000, 98938518.518518537, 0, 41061481.481481455, 108000000, 14500000.000000024, 27499999.999999989, 60000000,
      30000000, 0, 58053333.333333328, 62625679.012345694, 0, 29320987.654320974, 65000000, 0,
      45000000, 0, 20000000, 0, 35000000.000000007, 70000000, 0, 0,
      1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0.2345679012345678, 1, 0,
      0.26470588235294118, 0, 0.15999999999999995, 0, 0.33333333333333337, 1, 0, 0},
     4928.788075526507},
    // From exact derivatives with scaling: 4038.58 called optimal.
    {{{1, 1, -1, 1, 1, -1, 1, -1}, {1, -1, -1, -1, -1, -1, 1, -1}, {-1, 1, -1, -1, -1, 0, -1, -1}},
     {40000000, 60000000, 0, 80000000, 119999999.99999997, 0, 73226495.726495728, 16773504.273504257,
      30000000, 0, 50000000, 40000000, 0, 86419753.086419716, 38580246.913580239, 0,
      20000000, 81164772.727272674, 0, 6960227.2727273135, 21875000.000000041, 0, 0, 40000000,
      1, 1, 0, 1, 1, 0, 1, 0.27955840455840364, 1, 0, 0.23255813953488372, 0.2424242424242424, 0, 0.69135802469135776,
      0.59354226020892686, 0, 0.11764705882352941, 1, 0, 0.066287878787879187, 0.20833333333333381, 0, 0,
      0.99999999999999978},
     3948.8321553396727},
    // From forward differences without scaling: 4496.74 called optimal. The holding costs' rates
    // (2E-6 to 1.6E-5 a unit) differenced over steps of 1E-6 on an objective of 4500 were off by up
    // to a fifth: times the quantities' size of 1E8, a rate of -2.15E-7 read +5.40E-7.
    {{{1, 1, -1, 1, 0, 1, 0, -1}, {1, 0, -1, 1, -1, 0, -1, -1}, {-1, 1, -1, -1, -1, 1, -1, -1}},
     {40000000, 61565656.56565658, 0, 128434343.43434343, 0, 100000000, 0, 60000000,
      30000000, 0, 76444444.44444445, 13555555.555555556, 60000000, 0, 65000000, 1.1249464901275097e-14,
      20000000, 45000000, 0, 0, 42500000.00000001, 22499999.999999993, 0, 40000000,
      1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0.35555555555555557, 0.08215488215488216, 0.48, 0, 1, 0,
      0.11764705882352941, 1, 0, 0, 0.4047619047619048, 1, 0, 1},
     4488.131310663799},
    // From forward differences with scaling: 5248.65 called optimal. A quantity its parent left at
    // 5.4 beside a capacity of 1E8 was sized by that value; so sized, its rate of -3.0E-6 a unit
    // passed the optimality test 34 above the optimum (on exact derivatives too).
    {{{1, 1, -1, 1, 1, 1, 1, -1}, {1, 1, 1, 0, -1, 0, 1, -1}, {-1, 1, -1, -1, -1, 1, -1, -1}},
     {40000000, 60000000, 0, 91935294.11764698, 42800000.000000015, 67764705.882353, 27500000.00000002,
      59999999.99999999, 49999994.608034104, 5.391965892488179, 70000000, 0, 60000000, 0, 65000000, 0,
      20000000, 45000000, 2.7541712002127883e-14, 35000000.00000001, 4.903141151802984e-09, 69999999.99999996, 0, 0,
      1, 1, 0, 1, 1, 0.42352941176470615, 1, 0.9999999999999999, 1, 1, 1, 0, 0.48, 0, 1, 0,
      0.11764705882352941, 1, 0, 0.3333333333333334, 0, 1, 0, 0},
     5214.645098039215, true},
};

Smooth LotSizingNode(const Node& node) {
  std::vector<Row> rows;
  for (int p = 0; p < kProducts; ++p)
    for (int w = 0; w < kWeeks; ++w)
      rows.emplace_back([=](const double* x) { return Stock(x, p, w); }, 0, kInf, [=](const double*, double* g) {
        std::fill(g, g + kVariables, 0.0);
        for (int t = 0; t <= w; ++t) g[Make(p, t)] = 1;
      });
  for (int p = 0; p < kProducts; ++p)
    for (int w = 0; w < kWeeks; ++w)
      rows.emplace_back([=](const double* x) { return Remaining(p, w) * x[Setup(p, w)] - x[Make(p, w)]; }, 0, kInf,
                        [=](const double*, double* g) {
                          std::fill(g, g + kVariables, 0.0);
                          g[Setup(p, w)] = Remaining(p, w);
                          g[Make(p, w)] = -1;
                        });
  for (int w = 0; w < kWeeks; ++w)
    rows.emplace_back(
        [=](const double* x) {
          double hours = 0;
          for (int p = 0; p < kProducts; ++p) hours += kHours[p] * x[Make(p, w)];
          for (int p = 0; p < kProducts; ++p) hours += kSetupHours[p] * kUnit * x[Setup(p, w)];
          return hours;
        },
        -kInf, kCapacity[w] * kUnit, [=](const double*, double* g) {
          std::fill(g, g + kVariables, 0.0);
          for (int p = 0; p < kProducts; ++p) g[Make(p, w)] = kHours[p], g[Setup(p, w)] = kSetupHours[p] * kUnit;
        });
  std::vector<double> lower(kVariables, 0.0), upper(kVariables, kInf);
  for (int p = 0; p < kProducts; ++p)
    for (int w = 0; w < kWeeks; ++w) {
      const int fixed = node.setups[p][w];
      lower[Setup(p, w)] = fixed < 0 ? 0 : fixed;
      upper[Setup(p, w)] = fixed < 0 ? 1 : fixed;
    }
  Smooth s("LotSizingNode", kVariables, node.start, lower, upper,
           [](const double* x) {
             double cost = 0;
             for (int p = 0; p < kProducts; ++p) {
               double setups = 0, stocks = 0;
               for (int w = 0; w < kWeeks; ++w) setups += x[Setup(p, w)], stocks += Stock(x, p, w);
               cost += kSetupCost[p] * setups + kHolding[p] / kUnit * stocks;
             }
             return cost;
           },
           std::move(rows), node.optimum);
  s.objectiveGradient = [](const double*, double* g) {
    for (int p = 0; p < kProducts; ++p)
      for (int w = 0; w < kWeeks; ++w) {
        g[Setup(p, w)] = kSetupCost[p];
        g[Make(p, w)] = kHolding[p] / kUnit * (kWeeks - w);
      }
  };
  return s;
}

TEST(GrgLotSizingNode, ALinearSubproblemEndsOptimalOnlyAtItsOptimum) {
  // Exact derivatives (the interpreter's) and forward differences (a recalculation's), with and
  // without automatic scaling, at the precision branch and bound ran with.
  for (const Node& node : kNodes) {
    const Smooth s = LotSizingNode(node);
    for (const bool exact : {true, false}) {
      for (const int scaling : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "node of optimum " << node.optimum << ", "
                                        << (exact ? "exact" : "forward") << " derivatives, scaling " << scaling);
        fakehost::State& h = fakehost::FreshHost();
        h.problem = ToProblem(s, exact);
        h.features = exact ? kAnalytic : 0;
        h.intInfo[13] = scaling;
        h.doubleOptions[kPrecision] = 1e-8;
        const auto r = fakehost::RunEngine(GrgEntries());
        ASSERT_EQ(r.point.size(), static_cast<size_t>(kVariables));
        if (!exact && node.differencesMayStall) EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status;
        else EXPECT_EQ(r.status, 0);
        EXPECT_NEAR(s.objective(r.point.data()), node.optimum, 1e-8 * node.optimum);
        // The precision beside rows whose terms reach 1E8.
        EXPECT_LE(WorstViolation(s, r.point), 1);
      }
    }
  }
}

}  // namespace
}  // namespace grgtest
