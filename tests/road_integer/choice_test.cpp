// The tree's branching decisions by hand: which variable is chosen (and how the point is
// rounded), and the bounds of the children, alldifferent groups included.
#include <gtest/gtest.h>

#include <cmath>

#include "solve/branch_and_bound.h"

namespace {

struct Fixture {
  bnb::BranchingData data;
  std::vector<int32_t> types;
  Fixture(std::vector<int32_t> t, std::vector<std::vector<int32_t>> groups = {}) : types(std::move(t)) {
    const size_t n = types.size();
    data.types = types.data();
    data.downSum.assign(n, 0.0);
    data.upSum.assign(n, 0.0);
    data.count.assign(n, 0);
    if (!groups.empty()) {
      for (const auto& g : groups) {
        data.groups.starts.push_back(static_cast<int32_t>(data.groups.members.size()));
        data.groups.members.insert(data.groups.members.end(), g.begin(), g.end());
      }
      data.groups.starts.push_back(static_cast<int32_t>(data.groups.members.size()));
      EXPECT_TRUE(data.groups.Index(static_cast<int32_t>(n)));
    }
  }
  int32_t Choose(std::vector<double>& x, const std::vector<double>& lo, const std::vector<double>& hi) {
    return bnb::ChooseBranchingVariable(data, static_cast<int32_t>(x.size()), x.data(), lo.data(), hi.data());
  }
};

TEST(BranchChoice, RoundsWithinTheToleranceAndPicksTheFirstFractional) {
  Fixture f({0, 1, 2, 1});
  std::vector<double> x{0.3, 2.0000000001, 0.7, 4.5};
  EXPECT_EQ(f.Choose(x, {0, 0, 0, 0}, {9, 9, 1, 9}), 2) << "the first candidate without history";
  EXPECT_EQ(x[0], 0.3) << "continuous variables keep their value";
  EXPECT_EQ(x[1], 2) << "rounded";
  std::vector<double> y{-1, 3.99999999999, 1e-12, 7};
  EXPECT_EQ(f.Choose(y, {0, 0, 0, 0}, {9, 9, 1, 5}), bnb::kNoCandidate);
  EXPECT_EQ(y, (std::vector<double>{0, 4, 0, 5})) << "clamped into the bounds and rounded";
  // A coarse tolerance takes 2.6 as integral 3.
  f.data.integralityTolerance = 0.45;
  std::vector<double> z{0, 2.6, 1, 3};
  EXPECT_EQ(f.Choose(z, {0, 0, 0, 0}, {9, 9, 1, 9}), bnb::kNoCandidate);
  EXPECT_EQ(z[1], 3);
}

TEST(BranchChoice, HistoryScoresTheCandidates) {
  Fixture f({1, 1, 1});
  f.data.count = {1, 1, 1};
  f.data.downSum = {1, 10, 4};
  f.data.upSum = {1, 1, 4};
  std::vector<double> x{0.5, 0.5, 0.5};
  // Scores: max(D, U) + 2 min(D, U) with D = down x 0.5, U = up x 0.5: 1.5, 6, 6: the first best.
  EXPECT_EQ(f.Choose(x, {0, 0, 0}, {1, 1, 1}), 1);
  f.data.count[2] = 0;
  EXPECT_EQ(f.Choose(x, {0, 0, 0}, {1, 1, 1}), 2) << "a candidate without history goes first";
  f.data.count[2] = 1;
  f.data.downSum = {NAN, NAN, NAN};
  EXPECT_EQ(f.Choose(x, {0, 0, 0}, {1, 1, 1}), 0) << "scores that do not compare still branch";
}

TEST(BranchChoice, AlldifferentMembersSharingAValueBranch) {
  Fixture f({3, 3, 3}, {{0, 1, 2}});
  std::vector<double> x{1, 1, 3};
  EXPECT_EQ(f.Choose(x, {1, 1, 1}, {3, 3, 3}), 0);
  std::vector<double> y{2, 1, 3};
  EXPECT_EQ(f.Choose(y, {1, 1, 1}, {3, 3, 3}), bnb::kNoCandidate);
  // Fixed members never branch: two of them on one value leave the node without a point.
  std::vector<double> z{2, 2, 1};
  EXPECT_EQ(f.Choose(z, {2, 2, 1}, {2, 2, 3}), bnb::kAllDifferentClash);
  // One fixed member and a free one on its value: the free one branches.
  std::vector<double> w{2, 2, 1};
  EXPECT_EQ(f.Choose(w, {2, 1, 1}, {2, 3, 3}), 1);
}

TEST(BranchChoice, ChildBounds) {
  Fixture plain({1});
  double b = 0;
  ASSERT_TRUE(
      bnb::ChildBound(plain.data, 0, 2.5, true, std::vector<double>{0}.data(), std::vector<double>{9}.data(), b));
  EXPECT_EQ(b, 3);
  ASSERT_TRUE(
      bnb::ChildBound(plain.data, 0, 2.5, false, std::vector<double>{0}.data(), std::vector<double>{9}.data(), b));
  EXPECT_EQ(b, 2);
  // Three members over [1, 3], two fixed at 1 and 2: down from 2.5 finds 2 and 1 taken and is
  // skipped; up gives 3.
  Fixture g({3, 3, 3}, {{0, 1, 2}});
  const std::vector<double> lo{1, 2, 1}, hi{1, 2, 3};
  EXPECT_FALSE(bnb::ChildBound(g.data, 2, 2.5, false, lo.data(), hi.data(), b));
  ASSERT_TRUE(bnb::ChildBound(g.data, 2, 2.5, true, lo.data(), hi.data(), b));
  EXPECT_EQ(b, 3);
  // An integral member goes to one child only: at 1 in [1, 4] (more room above) the down child
  // keeps 1 (upper 1) and the up child starts at 2; at 4 the down child ends at 3.
  const std::vector<double> lo2{1, 1, 1}, hi2{4, 4, 4};
  ASSERT_TRUE(bnb::ChildBound(g.data, 0, 1, false, lo2.data(), hi2.data(), b));
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(bnb::ChildBound(g.data, 0, 1, true, lo2.data(), hi2.data(), b));
  EXPECT_EQ(b, 2);
  ASSERT_TRUE(bnb::ChildBound(g.data, 0, 4, false, lo2.data(), hi2.data(), b));
  EXPECT_EQ(b, 3);
  ASSERT_TRUE(bnb::ChildBound(g.data, 0, 4, true, lo2.data(), hi2.data(), b));
  EXPECT_EQ(b, 4);
  // A bound beyond the variable's range is no child.
  EXPECT_FALSE(
      bnb::ChildBound(plain.data, 0, 2.5, true, std::vector<double>{0}.data(), std::vector<double>{2.5}.data(), b));
}

TEST(BranchChoice, GroupsThatDoNotIndexAreRefused) {
  bnb::AllDifferentGroups g;
  g.starts = {0, 2};
  g.members = {0, 5};
  EXPECT_FALSE(g.Index(3)) << "member 5 of 3 variables";
  g.starts = {1, 0, 2};
  g.members = {0, 1};
  EXPECT_FALSE(g.Index(3)) << "offsets that fall";
  g.starts = {0, 2, 3};
  g.members = {0, 1, 1};
  ASSERT_TRUE(g.Index(3));
  EXPECT_EQ(g.groupsOf[1], (std::vector<int32_t>{0, 1})) << "a variable in two groups";
}

}  // namespace
