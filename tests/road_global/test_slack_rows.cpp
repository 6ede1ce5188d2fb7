// The slack adjustment of ordinal 34 on a hand-made slack layout: by a slack variable (an equality
// row's partner follows it) and by row (release answers 0 unless the row was held).
#include <gtest/gtest.h>

#include <vector>

#include "solve/infeasibility_filter.h"
#include "solve/solve_context.h"

namespace {

class SlackRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two decision variables; row 1 an equality (+1, -1), row 2 at most (-2), row 3 at least (+3).
    c.slack.mode = 2;
    c.slack.first = 2;
    c.slack.rows = {1, -1, -2, 3};
    c.slack.count = 4;
    c.slack.values.assign(4, 0.0);
    upper = {5, 6, 1e30, 1e30, 1e30, 1e30};
  }
  SolveContext c;
  std::vector<double> upper;
};

TEST_F(SlackRows, ByVariableHoldsTheSlackAndItsEqualityPartner) {
  EXPECT_EQ(AdjustSlacks(c, 3, -1, 0, upper.data()), 1);  // the second slack of row 1
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 0, 0, 1e30, 1e30}));
  EXPECT_EQ(AdjustSlacks(c, 5, -1, 0, upper.data()), 1);
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 0, 0, 1e30, 0}));
  EXPECT_EQ(AdjustSlacks(c, 1, -1, 0, upper.data()), 0);  // a decision variable is no slack
  EXPECT_EQ(AdjustSlacks(c, 6, -1, 0, upper.data()), 0);
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 0, 0, 1e30, 0}));
}

TEST_F(SlackRows, ByRowReleasesOnlyHeldRowsAndHoldsWithTheFixFlag) {
  EXPECT_EQ(AdjustSlacks(c, -1, 1, 0, upper.data()), 0);  // row 2 is not held
  EXPECT_EQ(AdjustSlacks(c, -1, 0, 1, upper.data()), 1);  // hold row 1: both slacks
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 0, 0, 1e30, 1e30}));
  EXPECT_EQ(AdjustSlacks(c, -1, 0, 0, upper.data()), 1);  // release it again
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 1e30, 1e30, 1e30, 1e30}));
  EXPECT_EQ(AdjustSlacks(c, -1, 7, 1, upper.data()), 0);  // no such row
}

TEST_F(SlackRows, NothingOutsideSlackMode) {
  c.slack.mode = 0;
  EXPECT_EQ(AdjustSlacks(c, 3, -1, 0, upper.data()), 0);
  EXPECT_EQ(AdjustSlacks(c, -1, 0, 1, upper.data()), 0);
  EXPECT_EQ(upper, (std::vector<double>{5, 6, 1e30, 1e30, 1e30, 1e30}));
}

}  // namespace
