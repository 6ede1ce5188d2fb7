// The Feasibility report's status of a listed row (relation text, slack, violation against the
// model's precision) and which bound rows it lists, by hand-worked cases.
#include <gtest/gtest.h>

#include <string>

#include "reports/feasibility_report.h"

namespace {

using Ambrel::Reports::AssessFeasibilityRow;
using Ambrel::Reports::FeasibilityBoundListed;

// Runs hand-worked rows through the two calls that decide what a feasibility row shows, with
// relation codes 1 for <=, 2 for = and 3 for >=. The first test checks text, signed slack and
// violation together, since one call returns all three. The second walks the four bound kinds
// against those three relations. The tests share no state.
TEST(FeasibilityStatus, SlackAndViolationByRelation) {
  struct Case {
    const char* what;
    int relation;
    double value, lower, upper, precision;
    const wchar_t* text;
    double slack;
    bool violated;
  };
  // Slack is upper - value for <= and value - lower for >=, so a broken row is negative: 4 - 5 =
  // -1 and 4 - 6 = -2. For = it is bound - value: 5 - 8 = -3.
  const Case cases[] = {
      {"<= with room", 1, 3, -1e30, 4, 1e-6, L"<=", 1, false},
      {"<= broken", 1, 5, -1e30, 4, 1e-6, L"<=", -1, true},
      {"<= within precision is binding", 1, 4 + 5e-7, -1e30, 4, 1e-6, L"<=", 0, false},
      {">= with room", 3, 7, 6, 1e30, 1e-6, L">=", 1, false},
      {">= broken", 3, 4, 6, 1e30, 1e-6, L">=", -2, true},
      {"= met", 2, 5, 5, 5, 1e-6, L"=", 0, false},
      {"= within precision", 2, 5 - 9e-7, 5, 5, 1e-6, L"=", 0, false},
      {"= below by more than the precision", 2, 5 - 2e-6, 5, 5, 1e-6, L"=", 2e-6, true},
      {"= above by more than the precision", 2, 5 + 3, 5, 5, 1e-6, L"=", -3, true},
      {"= at exactly the precision is violated", 2, 4.5, 5, 5, 0.5, L"=", 0.5, true},
      {"a coarser precision", 1, 4.01, -1e30, 4, 0.1, L"<=", 0, false},
      {"integer: no relation text, no slack", 4, 2.5, 0, 0, 1e-6, L"", 0, false},
  };
  for (const Case& c : cases) {
    const auto s = AssessFeasibilityRow(c.relation, c.value, c.lower, c.upper, c.precision);
    EXPECT_EQ(std::wstring(s.relation.GetString()), c.text) << c.what;
    // Much tighter than the 1e-6 precision, so a raw gap of 5e-7 where 0 is expected would fail.
    EXPECT_NEAR(s.slack, c.slack, 1e-12) << c.what;
    EXPECT_EQ(s.violated, c.violated) << c.what;
  }
}

TEST(FeasibilityStatus, BoundRowsListedWhenTheirSideWasKept) {
  // Bound kinds: 0 none, 1 upper only, 2 both, 3 lower only.
  const bool lessEqual[4] = {false, true, true, false};
  const bool greaterEqual[4] = {false, false, true, true};
  const bool equal[4] = {false, true, true, true};
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(FeasibilityBoundListed(1, kind), lessEqual[kind]) << kind;
    EXPECT_EQ(FeasibilityBoundListed(3, kind), greaterEqual[kind]) << kind;
    EXPECT_EQ(FeasibilityBoundListed(2, kind), equal[kind]) << kind;
  }
}

}  // namespace
