// Every row of each case table (math_cases.tsv, logic_cases.tsv,
// lookup_cases.tsv, information_cases.tsv, reference_cases.tsv,
// date_cases.tsv, database_cases.tsv, text_cases.tsv): the function library's value
// equals Gnumeric's and, where the stand-in spreadsheet computes the function, the stand-in's.
#include "formula_harness.h"
#include "win32/text.h"

namespace {

using namespace interp;
using namespace interp_test;

struct Row {
  std::string formula, expected, standInDiffers;
  int line;
};

class CaseTable : public FormulaHarness, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    shapeSumRanges = true;  // the tables hold what the workbook computes
    for (auto& [number, cols] : ReadCaseTable(GetParam())) {
      // The third column is optional. A fatal failure in SetUp keeps the test body from running on
      // a half-read table.
      ASSERT_GE(cols.size(), 2u) << "line " << number;
      rows.push_back({cols[0], cols[1], cols.size() > 2 ? cols[2] : "", number});
    }
    // Without this an empty table would pass with nothing checked.
    ASSERT_FALSE(rows.empty());
  }

  std::vector<Row> rows;
};

TEST_P(CaseTable, EveryRowMatchesGnumericAndTheStandIn) {
  for (const Row& r : rows) {
    const std::string where = "line " + std::to_string(r.line) + ": =" + r.formula;
    TypedValue got(&context);
    // Clears the error recorded by the row before, since all rows share one context.
    ResetFirstError(&context);
    Evaluate(Wide(r.formula), got);
    const sheet::Value expected = Literal(Wide(r.expected));
    EXPECT_TRUE(SameValue(got, expected))
        << where << ": the library gives " << ShowValue(got) << ", Gnumeric " << ShowValue(expected);
    const sheet::Value standIn = StandIn(Wide(r.formula));
    // A #NAME? answer ends the row after the Gnumeric check alone, whether or not it is marked.
    if (standIn.IsError() && standIn.error() == sheet::ErrorCode::Name) continue;  // not in the stand-in
    if (!r.standInDiffers.empty()) {
      // A mark has to stay true: once both agree the row fails, until the mark is removed.
      EXPECT_FALSE(SameValue(got, standIn)) << where << " is marked, but the stand-in now agrees";
      continue;
    }
    EXPECT_TRUE(SameValue(got, standIn)) << where << ": the library gives " << ShowValue(got) << ", the stand-in "
                                         << ShowValue(standIn);
  }
}

// Names are picked by position, so kNames must keep the order and number of the paths listed
// below; a new table needs an entry in both.
std::string TableName(const ::testing::TestParamInfo<const char*>& info) {
  static const char* const kNames[] = {"Math", "Logic", "Lookup", "Information", "Reference", "Date", "Database", "Text"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Tables, CaseTable,
                         ::testing::Values(INTERP_MATH_CASES, INTERP_LOGIC_CASES, INTERP_LOOKUP_CASES,
                                           INTERP_INFORMATION_CASES, INTERP_REFERENCE_CASES, INTERP_DATE_CASES,
                                           INTERP_DATABASE_CASES, INTERP_TEXT_CASES),
                         TableName);

}  // namespace
