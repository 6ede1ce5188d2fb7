// The ownership tracker: a handed-out result is released once by xlFree, through any copy of its
// record; a second release, a foreign record and a forgotten result are reported, never fatal.
#include <gtest/gtest.h>

#include <vector>

#include "sheet/capi/diagnostics.h"
#include "sheet/capi/ownership.h"
#include "sheet/capi/records.h"

using namespace sheet::capi;

namespace {

class Ownership : public ::testing::Test {
 protected:
  void SetUp() override { ClearReports(); }
  void TearDown() override { tracker.ReleaseAll(); }
  OwnershipTracker tracker;
};

TEST_F(Ownership, ReleaseThroughACopyOfTheRecord) {
  const XLOPER12 handedOut = MakeStr(L"result");
  tracker.Adopt(handedOut, xlCoerce);
  EXPECT_EQ(tracker.Outstanding(), 1u);
  const XLOPER12 addInsCopy = handedOut;  // add-ins copy records by value
  EXPECT_EQ(tracker.Release(addInsCopy), ReleaseOutcome::released);
  EXPECT_EQ(tracker.Outstanding(), 0u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Ownership, RecordsWithoutPayloadOwnNothing) {
  for (const XLOPER12& r : {MakeNum(1), MakeBool(true), MakeErr(xlerrNA), MakeNil(), MakeSRef({0, 0, 0, 0})}) {
    tracker.Adopt(r, xlCoerce);
    EXPECT_EQ(tracker.Release(r), ReleaseOutcome::nothingOwned);
  }
  EXPECT_EQ(tracker.Outstanding(), 0u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Ownership, DoubleReleaseIsReported) {
  const XLOPER12 handedOut = MakeMulti(2, 2);
  tracker.Adopt(handedOut, xlfEvaluate);
  EXPECT_EQ(tracker.Release(handedOut), ReleaseOutcome::released);
  EXPECT_EQ(tracker.Release(handedOut), ReleaseOutcome::doubleFree);
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, ReportKind::doubleFree);
}

TEST_F(Ownership, ForeignRecordIsReportedAndLeftAlone) {
  XCHAR addInsOwnText[] = {2, L'h', L'i'};
  XLOPER12 foreign{};
  foreign.xltype = xltypeStr;
  foreign.val.str = addInsOwnText;
  EXPECT_EQ(tracker.Release(foreign), ReleaseOutcome::unknownRecord);
  EXPECT_EQ(addInsOwnText[1], L'h');
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, ReportKind::unknownRecord);
}

TEST_F(Ownership, LeaksAreReportedWhenAsked) {
  const XLREF12 area{0, 0, 0, 0};
  tracker.Adopt(MakeRef(1, {&area, 1}), xlfSelection);
  XLOPER narrow = MakeStr4("x");
  tracker.Adopt(narrow, xlfGetName);
  EXPECT_EQ(tracker.CheckLeaks(), 2u);
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  for (const Report& r : reports) EXPECT_EQ(r.kind, ReportKind::leak);
  const std::string all = reports[0].text + reports[1].text;
  EXPECT_NE(all.find("function 95"), std::string::npos) << all;
  EXPECT_NE(all.find("Excel 4 form"), std::string::npos) << all;
  EXPECT_EQ(tracker.Outstanding(), 2u);  // still owned, released by TearDown
}

TEST_F(Ownership, SinkSeesReportsAsTheyHappen) {
  int seen = 0;
  const ReportSink previous = SetReportSink([&](const Report& r) {
    if (r.kind == ReportKind::doubleFree) ++seen;
  });
  const XLOPER12 handedOut = MakeStr(L"x");
  tracker.Adopt(handedOut, xlCoerce);
  tracker.Release(handedOut);
  tracker.Release(handedOut);
  SetReportSink(previous);
  EXPECT_EQ(seen, 1);
}

// The latest 4,096 releases are remembered: a second release of one of them is a double release,
// and of an older one a record the host does not know; an address handed out again is released
// once more without a report.
TEST_F(Ownership, TheLatestReleasesAreRememberedAndAnAddressHandedOutAgainIsReleasedAgain) {
  constexpr int kRecords = 4096 + 3;
  std::vector<XLOPER12> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(MakeStr(L"r"));
    tracker.Adopt(records.back(), xlCoerce);
  }
  for (const XLOPER12& r : records) ASSERT_EQ(tracker.Release(r), ReleaseOutcome::released);
  EXPECT_EQ(tracker.Release(records[0]), ReleaseOutcome::unknownRecord);
  EXPECT_EQ(tracker.Release(records[2]), ReleaseOutcome::unknownRecord);
  EXPECT_EQ(tracker.Release(records[3]), ReleaseOutcome::doubleFree);
  EXPECT_EQ(tracker.Release(records[kRecords - 1]), ReleaseOutcome::doubleFree);
  ClearReports();

  const XLOPER12 again = MakeStr(L"again");
  tracker.Adopt(again, xlCoerce);
  EXPECT_EQ(tracker.Release(again), ReleaseOutcome::released);
  const XLOPER12 reused = MakeStr(L"reused");  // most likely at the address just freed
  tracker.Adopt(reused, xlCoerce);
  EXPECT_EQ(tracker.Release(reused), ReleaseOutcome::released);
  EXPECT_EQ(tracker.Release(reused), ReleaseOutcome::doubleFree);
  EXPECT_EQ(TakeReports().size(), 1u);
}

}  // namespace
