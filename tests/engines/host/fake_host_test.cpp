// The fake engine host's own answers: alldifferent groups (ordinal 22 and ordinal 28 codes 3 and
// 4), the restart answer cleared by a resume (ordinal 35), and what ordinal 52 receives.
#include <gtest/gtest.h>

#include <vector>

#include "engines/host/fake_host_client.h"
#include "win32/api.h"

namespace {

// Calls the fake host's exports directly, without an engine in between, and checks both the
// answers and what the state recorded. Each test starts from a fresh host with a small problem,
// fetches functions by ordinal from the registered callback module, and passes the host's context.
// The fresh host has to come first, because taking it loads and registers the module that the
// lookups use.
template <class Fn>
Fn Export(int ordinal) {
  FARPROC p = GetProcAddress(EngineCallbackModule(), MAKEINTRESOURCEA(ordinal));
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

using GroupsFn = int32_t (*)(SolveContext*, int32_t*, int32_t*);
using IntInfoFn = int32_t (*)(SolveContext*, int32_t);
using ProgressFn = int32_t (*)(SolveContext*, int32_t, int32_t, double);
using StoreFn = int32_t (*)(SolveContext*, int32_t, const double*, const double*);

fakehost::State& HostWithGroups() {
  fakehost::State& host = fakehost::FreshHost();
  // Five variables and no rows; the five costs set the variable count.
  host.problem = fakehost::MakeProblem({}, {}, {}, {0, 0, 0, 0, 0}, {9, 9, 9, 9, 9}, {1, 1, 1, 1, 1}, false);
  // Groups of unequal size with unsorted members, so a wrong offset or a reordering would show.
  host.problem.alldifferent = {{4, 0, 2}, {1, 3}};
  return host;
}

TEST(FakeHost, AnswersAlldifferentGroupsFromTheProblem) {
  fakehost::State& host = HostWithGroups();
  // The client's state must be the very object the exports read.
  ASSERT_EQ(&host, &fakehost::CurrentHost());
  auto intInfo = Export<IntInfoFn>(28);
  auto groups = Export<GroupsFn>(22);
  ASSERT_NE(intInfo, nullptr);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(intInfo(fakehost::HostContext(), 3), 2);
  EXPECT_EQ(intInfo(fakehost::HostContext(), 4), 5);
  // Two groups need three starts; the -1 fill would expose an entry that was not written.
  std::vector<int32_t> starts(3, -1), members(5, -1);
  EXPECT_EQ(groups(fakehost::HostContext(), starts.data(), members.data()), 1);
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 3, 5}));
  EXPECT_EQ(members, (std::vector<int32_t>{4, 0, 2, 1, 3}));
  EXPECT_EQ(host.groupCalls, 1);
}

TEST(FakeHost, RelaxedIntegersHideTheGroups) {
  fakehost::State& host = HostWithGroups();
  // Code 14 set to 1 stands for relaxed integers.
  host.intInfo[14] = 1;
  auto intInfo = Export<IntInfoFn>(28);
  EXPECT_EQ(intInfo(fakehost::HostContext(), 3), 0);
  EXPECT_EQ(intInfo(fakehost::HostContext(), 4), 0);
  std::vector<int32_t> starts(3, -1), members(5, -1);
  // Hidden groups still answer 1, so the untouched arrays are the only sign.
  EXPECT_EQ(Export<GroupsFn>(22)(fakehost::HostContext(), starts.data(), members.data()), 1);
  EXPECT_EQ(starts, (std::vector<int32_t>(3, -1)));  // nothing filled
}

TEST(FakeHost, ResumeClearsTheRestartAnswer) {
  fakehost::State& host = HostWithGroups();
  auto progress = Export<ProgressFn>(35);
  // Set directly, which spares the test from running into an iteration limit first.
  host.stopCode = 1;
  EXPECT_EQ(progress(fakehost::HostContext(), 0x8, 1, 0), 1);    // the restart answer stays
  EXPECT_EQ(progress(fakehost::HostContext(), 0x100, 0, 0), 1);  // a resume answers it once more
  EXPECT_EQ(host.stopCode, 0);
  EXPECT_EQ(progress(fakehost::HostContext(), 0x8, 2, 0), 0);
  // Another stop code survives a resume.
  host.stopCode = 3;
  EXPECT_EQ(progress(fakehost::HostContext(), 0x100, 0, 0), 3);
  EXPECT_EQ(host.stopCode, 3);
}

TEST(FakeHost, RecordsTheSolutionsItIsGiven) {
  fakehost::State& host = HostWithGroups();
  auto store = Export<StoreFn>(52);
  // The size query is stored as well, which is why two entries are expected below.
  EXPECT_EQ(store(fakehost::HostContext(), 0, nullptr, nullptr), 5);  // values per solution
  const double objectives[] = {7, 8};
  // Two solutions of five values each, one after the other.
  const double points[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(store(fakehost::HostContext(), 2, objectives, points), 0);
  ASSERT_EQ(host.storedSolutions.size(), 2u);
  EXPECT_EQ(host.storedSolutions[0].count, 0);
  EXPECT_TRUE(host.storedSolutions[0].points.empty());
  EXPECT_EQ(host.storedSolutions[1].count, 2);
  EXPECT_EQ(host.storedSolutions[1].objectives, (std::vector<double>{7, 8}));
  EXPECT_EQ(host.storedSolutions[1].points, std::vector<double>(points, points + 10));
}

}  // namespace
