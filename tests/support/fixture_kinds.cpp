// The fixtures behind FixtureKind (fixture_kinds.h).
#include "support/fixture_kinds.h"

#include "support/fake_excel.h"
#include "support/live_excel.h"

namespace testsupport {

// Any kind other than live yields the fake, so a new enumerator would build FakeExcel until it
// gets a branch here and in FixtureKindName.
std::unique_ptr<ExcelFixture> MakeFixture(FixtureKind kind) {
  if (kind == FixtureKind::live) return std::make_unique<LiveExcel>();
  return std::make_unique<FakeExcel>();
}

std::string FixtureKindName(const ::testing::TestParamInfo<FixtureKind>& info) {
  return info.param == FixtureKind::live ? "Live" : "Fake";
}

}  // namespace testsupport
