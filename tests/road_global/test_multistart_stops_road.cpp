// Multistart stopped before its stopping rule ends it, through the whole road: a time limit reached
// mid-way ends with 10, the break key with 6, and either way the cells hold the best local minimum
// found so far with its objective. Time runs on the stand-in's driven clock (one step per
// recalculation), so a limit falls at the same recalculation on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/capi/host.h"
#include "solve_support/clock_step.h"
#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

// The six-hump camel function has exactly six local minima in the box [-3, 3] x [-2, 2] (its
// Hessian is positive definite at each, and the sextic and quartic terms rule out minima on the
// box's edges): the two global ones at f = -1.0316285 and two pairs at -0.2154638 and 2.1042503.
double Camel(double x, double y) {
  return (4 - 2.1 * x * x + x * x * x * x / 3) * x * x + x * y + (-4 + 4 * y * y) * y * y;
}

struct KnownMinimum {
  double x, y, f;
};
const KnownMinimum kCamelMinima[] = {
    {0.089842, -0.712656, -1.0316285}, {-0.089842, 0.712656, -1.0316285}, {-1.703607, 0.796084, -0.2154638},
    {1.703607, -0.796084, -0.2154638}, {1.607105, 0.568651, 2.1042503},   {-1.607105, -0.568651, 2.1042503},
};

// The known minimum within `tolerance` of (x, y) in both coordinates, or null.
const KnownMinimum* NearMinimum(double x, double y, double tolerance) {
  for (const KnownMinimum& m : kCamelMinima)
    if (std::fabs(x - m.x) <= tolerance && std::fabs(y - m.y) <= tolerance) return &m;
  return nullptr;
}

// Minimised as it is, or maximised as its negative: the kept objective is then the largest.
struct Sense {
  const char* name;
  int type;     // solver_typ
  double sign;  // objective cell = sign x Camel
};
const Sense kSenses[] = {{"Minimise", 2, 1.0}, {"Maximise", 1, -1.0}};

// The break key as the stand-in's C API reports it: pressed at the given poll.
int g_polls = 0, g_breakAt = -1;
bool CountingBreakPoll() {
  return ++g_polls == g_breakAt;
}

class MultistartStops : public ::testing::TestWithParam<Sense> {
 public:
  void SetUp() override {
    clock_ = std::make_unique<ClockStep>(wb);
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(0);  // every pause answers Stop
    wb.Formula(L"Z1", L"=CLOCKSTEP(B2:C2)");
    Model();
  }
  void TearDown() override {
    sheet::capi::SetBreakKeyPoll(wb.app(), nullptr);
    clock_.reset();
  }

  void Name(const std::wstring& name, double value) {
    wchar_t text[64];
    std::swprintf(text, 64, L"=%.17g", value);
    wb.Name(name, text);
  }
  void Constraint(int k, const wchar_t* lhs, int relation, double rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(k), lhs);
    Name(L"solver_rel" + std::to_wstring(k), relation);
    Name(L"solver_rhs" + std::to_wstring(k), rhs);
  }
  // The camel function from (-1.7, 0.8), in the basin of a minimum that is not global, seed 5.
  void Model() {
    const Sense& s = GetParam();
    wb.Number(L"B2", kStartX);
    wb.Number(L"C2", kStartY);
    wb.Formula(L"D1", s.sign > 0 ? L"=(4-2.1*B2^2+B2^4/3)*B2^2+B2*C2+(-4+4*C2^2)*C2^2"
                                 : L"=-((4-2.1*B2^2+B2^4/3)*B2^2+B2*C2+(-4+4*C2^2)*C2^2)");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    Name(L"solver_typ", s.type);
    Name(L"solver_eng", 1);
    Name(L"solver_neg", 2);
    Name(L"solver_msl", 1);
    Name(L"solver_rsd", 5);
    Name(L"solver_tim", 100000);
    Name(L"solver_num", 4);
    Constraint(1, L"=Model!$B$2", 3, -3);
    Constraint(2, L"=Model!$B$2", 1, 3);
    Constraint(3, L"=Model!$C$2", 3, -2);
    Constraint(4, L"=Model!$C$2", 1, 2);
  }

  void Topographic() {
    Name(L"solver_tms", 1);
    Name(L"solver_ssz", 40);
  }

  // Solve from the model's start; the cells are put back first.
  int Solve() {
    wb.Number(L"B2", kStartX);
    wb.Number(L"C2", kStartY);
    clock_->Reset();
    return wb.engine().RunInExcel(0);
  }

  // The minimising value of the camel function.
  double Minimising(double objectiveCell) const { return GetParam().sign * objectiveCell; }

  // What the cells hold after a stopped run: a known local minimum, with its objective in D1.
  // Gives its camel value (the minimising sense), or NaN when the cells hold no minimum.
  double KeptMinimum() {
    const double x = wb.Value(L"B2"), y = wb.Value(L"C2");
    const KnownMinimum* m = NearMinimum(x, y, 1e-3);
    EXPECT_NE(m, nullptr) << "the cells hold (" << x << ", " << y << "), no local minimum";
    EXPECT_NEAR(wb.Value(L"D1"), GetParam().sign * Camel(x, y), 1e-9) << "the objective of the kept point";
    if (!m) return std::nan("");
    EXPECT_NEAR(Minimising(wb.Value(L"D1")), m->f, 1e-5);
    return m->f;
  }

  // The best known minimum among those that local searches of the last run reached and left, from
  // its trial points in order. The run's last points are the kept point written back; a search
  // that the stop interrupted has not left its minimum, and adds none.
  double BestFoundSoFar() {
    const auto& trace = clock_->Trace();
    const double x = wb.Value(L"B2"), y = wb.Value(L"C2");
    size_t end = trace.size();
    while (end > 0 && trace[end - 1][0] == x && trace[end - 1][1] == y) --end;
    double best = HUGE_VAL;
    const KnownMinimum* visiting = nullptr;
    for (size_t i = 0; i < end; ++i) {
      const double u = trace[i][0], v = trace[i][1];
      if (visiting && std::hypot(u - visiting->x, v - visiting->y) > 0.1) {
        best = std::min(best, visiting->f);
        visiting = nullptr;
      }
      if (const KnownMinimum* m = NearMinimum(u, v, 1e-4)) visiting = m;
    }
    return best;
  }

  static constexpr double kStartX = -1.7, kStartY = 0.8;
  SolveWorkbook wb;
  std::unique_ptr<ClockStep> clock_;
};

void PrintTo(const Sense& s, std::ostream* os) {
  *os << s.name;
}

// Whole-second limits at many places of the run: each ends with 10 and keeps the best minimum
// found so far; a later limit never keeps a worse one, and the limits fall both before and after
// the global minimum is found.
void CheckTimeLimitsAcrossTheRun(MultistartStops& t) {
  ASSERT_EQ(t.Solve(), 17);
  const long fullRecalcs = t.clock_->Recalcs();
  const double global = t.KeptMinimum();
  ASSERT_NEAR(global, -1.0316285, 1e-6);
  ASSERT_GT(fullRecalcs, 100);

  // The clock's step spreads the run over about 40 seconds.
  const int step = static_cast<int>((40000 + fullRecalcs - 1) / fullRecalcs);
  t.clock_->SetStep(step);
  double previous = HUGE_VAL;
  int pauses = t.wb.engine().PauseLog().count;
  bool sawWorseThanGlobal = false;
  for (int seconds = 2; seconds < 40; seconds += 3) {
    SCOPED_TRACE("solver_tim " + std::to_string(seconds));
    t.Name(L"solver_tim", seconds);
    ASSERT_EQ(t.Solve(), 10);
    const long recalcs = t.clock_->Recalcs();
    EXPECT_GE(recalcs * step, seconds * 1000L) << "not before the limit";
    EXPECT_LT(recalcs, fullRecalcs) << "stopped mid-way";
    EXPECT_EQ(t.wb.engine().PauseLog().count, ++pauses);
    EXPECT_EQ(t.wb.engine().PauseLog().lastReason, 2) << "the time limit's pause";
    const double kept = t.KeptMinimum();
    EXPECT_LE(kept, t.BestFoundSoFar() + 1e-9) << "the best minimum found so far";
    EXPECT_LE(kept, previous + 1e-9) << "a later limit never keeps a worse minimum";
    previous = kept;
    sawWorseThanGlobal = sawWorseThanGlobal || kept > global + 1e-3;
  }
  EXPECT_TRUE(sawWorseThanGlobal) << "some limit falls before the global minimum is found";
  EXPECT_NEAR(previous, global, 1e-6) << "a limit late in the run keeps the global minimum";
}

// The break key at many polls of the run: 6, and the best minimum found so far.
void CheckBreaksAcrossTheRun(MultistartStops& t) {
  sheet::capi::SetBreakKeyPoll(t.wb.app(), &CountingBreakPoll);
  g_polls = 0;
  g_breakAt = -1;
  ASSERT_EQ(t.Solve(), 17);
  const int polls = g_polls;
  const long fullRecalcs = t.clock_->Recalcs();
  ASSERT_GT(polls, 20);
  double previous = HUGE_VAL;
  for (int eighth = 1; eighth < 8; ++eighth) {
    const int at = polls * eighth / 8;
    SCOPED_TRACE("break at poll " + std::to_string(at) + " of " + std::to_string(polls));
    g_polls = 0;
    g_breakAt = at;
    ASSERT_EQ(t.Solve(), 6);
    EXPECT_EQ(t.wb.engine().PauseLog().lastReason, 1) << "the break key's pause";
    EXPECT_LT(t.clock_->Recalcs(), fullRecalcs);
    const double kept = t.KeptMinimum();
    EXPECT_LE(kept, t.BestFoundSoFar() + 1e-9) << "the best minimum found so far";
    EXPECT_LE(kept, previous + 1e-9);
    previous = kept;
  }
}

TEST_P(MultistartStops, TimeLimitMidwayEndsWithTenAndKeepsTheBestMinimumFound) {
  CheckTimeLimitsAcrossTheRun(*this);
}

// In topographic mode the host is also polled while the sample's pairs are formed, where no
// engine runs: a limit or the break key seen there ends the run just the same.
TEST_P(MultistartStops, TopographicTimeLimitMidwayEndsWithTen) {
  Topographic();
  CheckTimeLimitsAcrossTheRun(*this);
}

TEST_P(MultistartStops, BreakKeyEndsWithSixAndKeepsTheBestMinimumFound) {
  CheckBreaksAcrossTheRun(*this);
}

TEST_P(MultistartStops, TopographicBreakKeyEndsWithSix) {
  Topographic();
  CheckBreaksAcrossTheRun(*this);
}

// Continue at the time limit's pause, wherever the limit falls (each `everySeconds` of a run spread
// over about 40 seconds): the run goes on as if there were no limit and ends with the same result
// and point.
void CheckContinueAtTimeLimits(MultistartStops& t, int everySeconds) {
  ASSERT_EQ(t.Solve(), 17);
  const long fullRecalcs = t.clock_->Recalcs();
  const double x = t.wb.Value(L"B2"), y = t.wb.Value(L"C2");
  const int step = static_cast<int>((40000 + fullRecalcs - 1) / fullRecalcs);
  t.clock_->SetStep(step);
  t.wb.engine().SetPauseAnswer(1);  // Continue: the limit is passed and stays disarmed
  for (int seconds = 1; seconds * 1000L < fullRecalcs * step; seconds += everySeconds) {
    SCOPED_TRACE("solver_tim " + std::to_string(seconds));
    t.Name(L"solver_tim", seconds);
    const int pauses = t.wb.engine().PauseLog().count;
    EXPECT_EQ(t.Solve(), 17);
    EXPECT_EQ(t.wb.engine().PauseLog().count, pauses + 1);
    EXPECT_EQ(t.wb.engine().PauseLog().lastReason, 2);
    EXPECT_EQ(t.clock_->Recalcs(), fullRecalcs) << "the same run as without a limit";
    EXPECT_EQ(t.wb.Value(L"B2"), x);
    EXPECT_EQ(t.wb.Value(L"C2"), y);
  }
}

TEST_P(MultistartStops, ContinueAtTheTimeLimitsPauseFinishesTheRun) {
  CheckContinueAtTimeLimits(*this, 3);
}

// Here some limits fall while the sample is drawn, and the host's poll before the pairs are formed
// is the first to see them.
TEST_P(MultistartStops, TopographicContinueAtTheTimeLimitsPauseFinishesTheRun) {
  Topographic();
  CheckContinueAtTimeLimits(*this, 1);
}

// A limit inside the first local search, before any minimum is known: 10, and the cells keep the
// point that search reached, never worse than the start.
TEST_P(MultistartStops, TimeLimitBeforeAnyMinimumKeepsTheLocalSearchsPoint) {
  clock_->SetStep(250);  // four recalculations a second
  Name(L"solver_tim", 1);
  ASSERT_EQ(Solve(), 10);
  EXPECT_LE(clock_->Recalcs(), 12);
  const double x = wb.Value(L"B2"), y = wb.Value(L"C2");
  EXPECT_NEAR(wb.Value(L"D1"), GetParam().sign * Camel(x, y), 1e-9);
  EXPECT_LE(Camel(x, y), Camel(kStartX, kStartY) + 1e-12);
  EXPECT_GE(x, -3);
  EXPECT_LE(x, 3);
  EXPECT_GE(y, -2);
  EXPECT_LE(y, 2);
}

INSTANTIATE_TEST_SUITE_P(Senses, MultistartStops, ::testing::ValuesIn(kSenses),
                         [](const ::testing::TestParamInfo<Sense>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace solvetest
