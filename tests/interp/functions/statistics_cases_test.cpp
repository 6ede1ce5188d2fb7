// Every row of statistics_cases.tsv: the function library's value equals the oracle's (Gnumeric,
// mpmath, scipy, or the inverse's forward function) within the row's relative tolerance.
#include <cmath>

#include "formula_harness.h"

namespace {

using namespace interp;
using namespace interp_test;

struct Row {
  std::string formula, expected, oracle, why;
  double tolerance = 0;
  int line = 0;
};

class StatisticsCases : public FormulaHarness {
 protected:
  void SetUp() override {
    for (auto& [number, cols] : ReadCaseTable(INTERP_STATISTICS_CASES)) {
      ASSERT_GE(cols.size(), 4u) << "line " << number;
      rows.push_back({cols[0], cols[1], cols[3], cols.size() > 4 ? cols[4] : "", std::stod(cols[2]), number});
    }
    ASSERT_FALSE(rows.empty());
  }

  std::vector<Row> rows;
};

// Numbers within the relative tolerance (exactly for 0); other values as the case tables compare.
bool Agrees(const TypedValue& got, const sheet::Value& want, double tolerance) {
  const TypedValue& g = got.kind() == kKindRange && got.Rows() > 0 && got.Columns() > 0 ? got.Element(0, 0) : got;
  if (!want.IsNumber()) return SameValue(got, want);
  if (!(g.kind() >= kKindBoolean && g.kind() <= kKindReal)) return false;
  const double w = want.number();
  return std::fabs(g.real() - w) <= tolerance * std::fabs(w) || g.real() == w;
}

TEST_F(StatisticsCases, EveryRowMatchesItsOracle) {
  for (const Row& r : rows) {
    TypedValue got(&context);
    ResetFirstError(&context);
    Evaluate(Wide(r.formula), got);
    const sheet::Value expected = Literal(Wide(r.expected));
    EXPECT_TRUE(Agrees(got, expected, r.tolerance))
        << "line " << r.line << ": =" << r.formula << ": the library gives " << ShowValue(got) << ", " << r.oracle
        << " " << ShowValue(expected) << (r.why.empty() ? "" : " (" + r.why + ")");
  }
}

}  // namespace
