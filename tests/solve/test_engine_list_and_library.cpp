// The add-in's engine list (names, limits, parameters, the search by name and the changed
// parameters), the road of an engine library with a scripted engine registered as a named module,
// and __RunProblem / __StopProblem, which prepare the callbacks for a run driven from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solve/engine_list.h"
#include "solve_support/solve_workbook.h"
#include "win32/testing.h"

namespace solvetest {
namespace {

class EngineListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  template <typename Fn>
  Fn Named(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(wb.engine().Module(), name));
  }
  using List = std::vector<std::unique_ptr<CEngineInfo>>;
  const List* Entries(bool rebuild, int* solveRuns = nullptr) {
    int runs = 0;
    const List* list = Named<const List* (*)(int32_t, int32_t*)>("SolveTest_EngineList")(rebuild ? 1 : 0, &runs);
    if (solveRuns) *solveRuns = runs;
    return list;
  }
  int Find(const wchar_t* name) { return Named<int32_t (*)(const wchar_t*)>("SolveTest_FindEngine")(name); }

  SolveWorkbook wb;
};

TEST_F(EngineListTest, HoldsTheThreeBuiltInEnginesWithTheirLimits) {
  int runs = 0;
  const List* list = Entries(true, &runs);  // built afresh: the list lives as long as the module
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 3u);
  struct Want {
    const wchar_t *file, *workbook, *name;
    int limits[4];
  };
  const Want want[] = {{L"Norquil.DLL", L"Norquil.XLA", L"Standard GRG Nonlinear", {200, 101, 400, 200}},
                       {L"Halvet.DLL", L"Halvet.XLA", L"Standard LP/Quadratic", {200, 8192, 400, 200}},
                       {L"Tembrow.DLL", L"Tembrow.XLA", L"Standard Evolutionary", {200, 101, 400, 200}}};
  for (size_t i = 0; i < 3; ++i) {
    const CEngineInfo& e = *(*list)[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.m_fileName, want[i].file);
    EXPECT_EQ(e.m_workbookName, want[i].workbook);
    EXPECT_EQ(e.m_engineName, want[i].name);
    EXPECT_EQ(e.m_index, static_cast<int>(i) + 1);
    EXPECT_EQ(e.m_maxVariables, want[i].limits[0]);
    EXPECT_EQ(e.m_maxConstraints, want[i].limits[1]);
    EXPECT_EQ(e.m_thirdLimit, want[i].limits[2]);
    EXPECT_EQ(e.m_maxIntegers, want[i].limits[3]);
    EXPECT_NE(e.m_params.FindByName(L"MaxTime"), nullptr);  // from the common table
    EXPECT_EQ(e.m_dialog, nullptr);                         // no dialogs layer installed
  }
  EXPECT_EQ((*list)[1]->m_features & 0x4014, 0x4014);
  // A second call without the rebuild flag runs no Solve; with it, the list is built again.
  int again = 0;
  EXPECT_EQ(Entries(false, &again), list);
  EXPECT_EQ(again, runs);
  Entries(true, &again);
  EXPECT_EQ(again, runs + 1);
}

TEST_F(EngineListTest, FindsByTrimmedNameInAnyCase) {
  struct Case {
    const wchar_t* name;
    int index;
  };
  for (const Case& c :
       {Case{L"  standard lp/quadratic  ", 1}, Case{L"Standard GRG Nonlinear", 0}, Case{L"STANDARD EVOLUTIONARY\t", 2},
        Case{L"Standard", -1}, Case{L"", -1}, Case{L"Standard LP/Quadratic x", -1}})
    EXPECT_EQ(Find(c.name), c.index) << std::wstring(c.name).size();
}

TEST_F(EngineListTest, ChangedParametersAreThoseAwayFromTheirDefaults) {
  auto changed = Named<const std::vector<CEngineParam>* (*)(int32_t)>("SolveTest_ChangedParams");
  const std::vector<CEngineParam>* none = changed(0);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->empty());
  wb.Name(L"solver_itr", L"=77");
  wb.Name(L"solver_tim", L"=2147483647");  // the default of MaxTime: not a change
  wb.Name(L"solver_neg", L"=1");
  const std::vector<CEngineParam>* some = changed(0);
  ASSERT_NE(some, nullptr);
  std::vector<std::wstring> names;
  for (const CEngineParam& p : *some) names.push_back(p.m_name);
  ASSERT_GE(some->size(), 2u);
  bool iterations = false, nonNegative = false;
  for (const CEngineParam& p : *some) {
    if (p.m_name == L"Iterations") iterations = p.m_value == 77;
    if (p.m_name == L"AssumeNonNeg") nonNegative = p.m_value == 1;
    EXPECT_NE(p.m_name, L"MaxTime");
  }
  EXPECT_TRUE(iterations);
  EXPECT_TRUE(nonNegative);
  EXPECT_EQ(changed(7), nullptr);
}

// ---- the engine library road --------------------------------------------------------------------

// A scripted engine behind ordinals 2 to 6: it binds the callbacks of the solve module, evaluates
// its final point and leaves it in the cells.
struct Script {
  EngineCallbacks host{};
  int loads = 0, frees = 0, setups = 0, solves = 0, finishes = 0;
  int loadAnswer = 1;
  std::vector<double> finalPoint;
  std::vector<double> lower, upper, point;
  // What the solve claims: its status and the point it keeps (empty: the point stays at 0); with
  // a claim, the finish keeps the status as it finds it.
  int claimedStatus = -1;
  std::vector<double> claimedPoint;
  int statusAtFinish = -1;
};
Script g_script;
const EngineParamEntry kScriptedParams[] = {{"param_itlim\0Iterations\0", 0, 0, 100, 50}, {"\0", 0, 0, 0, 0}};

int LibLoad(void* record) {
  auto* slot = static_cast<EngineSlot*>(record);
  ++g_script.loads;
  if (!g_script.host.reserved25 || g_script.host.reserved25(slot->context, slot->handle) == 0) return 0;
  if (!g_script.loadAnswer) return 0;
  auto* info = new EngineInfoRecord{};
  info->name = "Scripted";
  info->version = "70";
  info->maxVariables = 50;
  info->maxConstraints = 60;
  info->thirdLimit = 70;
  info->maxIntegers = 80;
  slot->info = info;
  slot->features = 0;
  slot->capabilities = 0x11;
  slot->params = kScriptedParams;
  return 1;
}
int LibFree(void* record) {
  auto* slot = static_cast<EngineSlot*>(record);
  ++g_script.frees;
  delete slot->info;
  slot->info = nullptr;
  return 1;
}
int LibSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  ++g_script.setups;
  const size_t n = static_cast<size_t>(run->variables);
  g_script.lower.assign(n, 0);
  g_script.upper.assign(n, 10);
  g_script.point.assign(n, 0);
  run->lower = g_script.lower.data();
  run->upper = g_script.upper.data();
  run->point = g_script.point.data();
  return 1;
}
int LibSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  ++g_script.solves;
  run->status = g_script.claimedStatus >= 0 ? g_script.claimedStatus : 0;
  if (!g_script.claimedPoint.empty()) std::copy(g_script.claimedPoint.begin(), g_script.claimedPoint.end(), run->point);
  return 1;
}
int LibFinish(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  ++g_script.finishes;
  std::vector<double> f(static_cast<size_t>(g_script.host.getIntInfo(run->context, 1)) + 1);
  g_script.statusAtFinish = run->status;
  if (g_script.claimedStatus >= 0) return 1;
  g_script.host.evalFunctions(run->context, g_script.finalPoint.data(), f.data());
  run->status = 0;
  return 1;
}

const WIN32_EXPORT kWholeEngine[] = {{2, nullptr, WIN32_PROC(LibLoad)},
                                     {3, nullptr, WIN32_PROC(LibSetup)},
                                     {4, nullptr, WIN32_PROC(LibSolve)},
                                     {5, nullptr, WIN32_PROC(LibFinish)},
                                     {6, nullptr, WIN32_PROC(LibFree)}};
const WIN32_EXPORT kNoLoad[] = {{6, nullptr, WIN32_PROC(LibFree)}};
const WIN32_EXPORT kNoFree[] = {{2, nullptr, WIN32_PROC(LibLoad)}};
const WIN32_MODULE_DESCRIPTOR kWholeModule{nullptr, kWholeEngine, std::size(kWholeEngine), nullptr, 0};
const WIN32_MODULE_DESCRIPTOR kNoLoadModule{nullptr, kNoLoad, std::size(kNoLoad), nullptr, 0};
const WIN32_MODULE_DESCRIPTOR kNoFreeModule{nullptr, kNoFree, std::size(kNoFree), nullptr, 0};

class EngineLibrary : public EngineListTest {
 protected:
  void SetUp() override {
    EngineListTest::SetUp();
    g_script = Script{};
    g_script.host = wb.engine().Callbacks();
    g_script.finalPoint = {3, 4};
    Win32RegisterNamedModule(L"Scripted.DLL", &kWholeModule);
    Win32RegisterNamedModule(L"NoLoad.DLL", &kNoLoadModule);
    Win32RegisterNamedModule(L"NoFree.DLL", &kNoFreeModule);
    previous = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& r) {
      boxes.push_back(r.caption + L"|" + r.text);
      return IDOK;
    });
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 1);
    wb.Formula(L"D1", L"=B2+C2");
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=1");
    wb.Name(L"solver_eng", L"=4");  // engine index 3: the first index past the built-in engines
  }
  void TearDown() override {
    win32::SetMessageBoxHook(previous);
    Win32UnregisterNamedModule(L"Scripted.DLL");
    Win32UnregisterNamedModule(L"NoLoad.DLL");
    Win32UnregisterNamedModule(L"NoFree.DLL");
  }
  int SetLibrary(int index, const wchar_t* name) {
    return Named<int32_t (*)(int32_t, const wchar_t*)>("SolveTest_SetEngineLibrary")(index, name);
  }
  std::wstring ModuleFolder() {
    wchar_t path[1024] = {};
    const DWORD n = GetModuleFileNameW(wb.engine().Module(), path, 1024);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
  }
  win32::MessageBoxHook previous;
  std::vector<std::wstring> boxes;
};

TEST_F(EngineLibrary, AScriptedLibraryIsLoadedRunAndReleased) {
  ASSERT_EQ(SetLibrary(3, L"Scripted.DLL"), 1);
  EXPECT_EQ(wb.engine().SolveDirect(0), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(g_script.loads, 1);
  EXPECT_EQ(g_script.setups, 1);
  EXPECT_EQ(g_script.solves, 1);
  EXPECT_EQ(g_script.finishes, 1);
  EXPECT_EQ(g_script.frees, 1);
  // The final point stays in the cells until a restore.
  EXPECT_EQ(wb.Value(L"B2"), 3);
  EXPECT_EQ(wb.Value(L"C2"), 4);
  int limits[8] = {};
  ASSERT_EQ(wb.engine().EngineLimits(3, limits), 0);
  EXPECT_EQ(limits[0], 50);
  EXPECT_EQ(limits[1], 60);
  EXPECT_EQ(limits[2], 70);
  EXPECT_EQ(limits[3], 80);
}

TEST_F(EngineLibrary, EachFailureOfTheRoadShowsItsReasonAndGivesThirteen) {
  struct Case {
    const wchar_t* file;
    int loadAnswer;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {L"", 1, L"Attempt to load Engine DLL failed"},
      {L"Missing.DLL", 1, L"Attempt to load Engine DLL failed"},
      {L"NoLoad.DLL", 1, L"Engine Load() entry point not found"},
      {L"NoFree.DLL", 1, L"Engine Free() entry point not found"},
      {L"Scripted.DLL", 0, L"Engine Load() call returned error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.file).size());
    boxes.clear();
    g_script.loadAnswer = c.loadAnswer;
    ASSERT_EQ(SetLibrary(3, c.file), 1);
    EXPECT_EQ(wb.engine().SolveDirect(0), 13);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::wstring(L"Solver Engine DLL Error|") + c.reason + L"\nPath=" + ModuleFolder() + c.file);
    EXPECT_EQ(boxes[1].rfind(L"DLL Error System Message|", 0), 0u);
    EXPECT_EQ(wb.Value(L"B2"), 1);
  }
  EXPECT_EQ(g_script.frees, 0);
}

TEST_F(EngineLibrary, ParametersOfALibraryEngineStayOpenUntilClosed) {
  ASSERT_EQ(SetLibrary(3, L"Scripted.DLL"), 1);
  const EngineParamEntry* table = wb.engine().OpenParams(3);
  ASSERT_EQ(table, kScriptedParams);
  EXPECT_EQ(g_script.loads, 1);
  EXPECT_EQ(g_script.frees, 0);
  wb.engine().CloseParams();
  EXPECT_EQ(g_script.frees, 1);
  wb.engine().CloseParams();
  EXPECT_EQ(g_script.frees, 1);
  // No library, or one without its entry points: nothing opened, nothing shown.
  EXPECT_EQ(wb.engine().OpenParams(4), nullptr);
  ASSERT_EQ(SetLibrary(3, L"NoLoad.DLL"), 1);
  EXPECT_EQ(wb.engine().OpenParams(3), nullptr);
  EXPECT_TRUE(boxes.empty());
}

// An engine that claims a solution is believed only at a point that meets the model on the run's
// own values: min B2 + C2 with E2 = B2 + C2 >= 4, B2 <= 8 and B2 integer (precision 1e-6, relative
// to the bound's size).
TEST_F(EngineLibrary, AClaimedSolutionThatBreaksTheModelIsNoSuccess) {
  wb.Formula(L"E2", L"=B2+C2");
  wb.Name(L"solver_typ", L"=2");
  wb.Name(L"solver_pre", L"=0.000001");
  wb.Name(L"solver_num", L"=3");
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"solver_lhs1", L"=Model!$E$2"}, {L"solver_rel1", L"=3"}, {L"solver_rhs1", L"=4"},
      {L"solver_lhs2", L"=Model!$B$2"}, {L"solver_rel2", L"=1"}, {L"solver_rhs2", L"=8"},
      {L"solver_lhs3", L"=Model!$B$2"}, {L"solver_rel3", L"=4"}};
  for (const auto& [name, refersTo] : names) wb.Name(name, refersTo);
  ASSERT_EQ(SetLibrary(3, L"Scripted.DLL"), 1);
  struct Case {
    const char* what;
    int claim;
    std::vector<double> point;
    int result;
  };
  const Case cases[] = {
      {"feasible optimum", 0, {2, 2}, 0},
      {"row broken", 0, {1, 1}, 5},
      {"row broken, converged", 1, {1, 1}, 5},
      {"row broken, cannot improve", 2, {1, 1}, 5},
      {"row broken, integer within tolerance", 14, {1, 1}, 5},
      {"row short by less than the precision of its bound", 0, {2, 1.999997}, 0},
      {"row short by more than that", 0, {2, 1.99999}, 5},
      {"variable bound broken", 0, {9, 0}, 5},
      {"integer variable fractional", 0, {2.5, 1.5}, 5},
      {"integer variable within the precision of a whole number", 0, {2.0000000001, 2}, 0},
      {"a limit reached is no claim of a solution", 3, {1, 1}, 3},
      {"no feasible point found stays so", 5, {1, 1}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script.claimedStatus = c.claim;
    g_script.claimedPoint = c.point;
    EXPECT_EQ(wb.engine().SolveDirect(0), c.result);
    // The engine finishes with the status the run ends with, so its reports follow it.
    EXPECT_EQ(g_script.statusAtFinish, c.result);
    // A claimed solution was checked on the cells: they show the point the engine kept.
    if (c.claim != 3 && c.claim != 5) {
      EXPECT_DOUBLE_EQ(wb.Value(L"B2"), c.point[0]);
      EXPECT_DOUBLE_EQ(wb.Value(L"C2"), c.point[1]);
    }
  }
  g_script.claimedStatus = -1;
  g_script.claimedPoint.clear();
}

// A row many times larger than its terms' precision, E2 = 1E5*(B2*C2 - 2) = 0, may miss 0 by the
// precision (1e-6, the bound being 0) or by what the rounding of its terms explains, which is far
// less: three terms (1E5 B2 C2 as B2 goes to 0, the same as C2 does, 2E5 with both there) of 6E5
// in all, 4 x 3 x 2^-53 x 6E5 = 8E-10. The claimed points lie on B2 = 2.92607 with B2 C2 = 2 + e,
// the row at 1E5 e. Automatic scaling changes nothing: an engine that scaled from B2 = C2 = 10 and
// divided the row by 1E5 x 98 would have accepted it within 9.8, where the user's units allow 1e-6.
TEST_F(EngineLibrary, AClaimedSolutionsRowsAreHeldToTheRoundingOfTheirTerms) {
  wb.Formula(L"E2", L"=1E5*(B2*C2-2)");
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"solver_typ", L"=2"},          {L"solver_pre", L"=0.000001"}, {L"solver_num", L"=1"},
      {L"solver_lhs1", L"=Model!$E$2"}, {L"solver_rel1", L"=2"},        {L"solver_rhs1", L"=0"}};
  for (const auto& [name, refersTo] : names) wb.Name(name, refersTo);
  ASSERT_EQ(SetLibrary(3, L"Scripted.DLL"), 1);
  const double b2 = 2.92607036520713;
  struct Case {
    const char* what;
    double excess;  // e
    int result;
  };
  const Case cases[] = {
      {"on the hyperbola to the rounding of C2 = 2 / B2", 0, 0},
      {"the row at 5E-7, within the precision", 5e-12, 0},
      {"the row at 2E-6, beyond it and beyond rounding", 2e-11, 5},
      {"the row at 0.5: 1e-6 of its terms is no allowance", 5e-6, 5},
      {"the row at -9E-4, where a scaling engine's own units would end", -8.9e-9, 5},
      {"the row at 9.7", 9.7e-5, 5},
  };
  for (const wchar_t* scaling : {L"=1", L"=2"})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(scaling);
      wb.Number(L"B2", 10);
      wb.Number(L"C2", 10);
      wb.Name(L"solver_scl", scaling);
      g_script.claimedStatus = 0;
      g_script.claimedPoint = {b2, (2 + c.excess) / b2};
      EXPECT_EQ(wb.engine().SolveDirect(0), c.result);
      EXPECT_EQ(g_script.statusAtFinish, c.result);
      // The measuring leaves the cells at the point the engine kept.
      EXPECT_DOUBLE_EQ(wb.Value(L"B2"), g_script.claimedPoint[0]);
      EXPECT_DOUBLE_EQ(wb.Value(L"C2"), g_script.claimedPoint[1]);
    }

  // A term that cannot be computed where B2 goes to 0 (LN(0)) adds nothing, and its fault is no
  // fault of the solve: the row is judged as above.
  wb.Formula(L"E2", L"=1E5*(B2*C2-2)+0*LN(B2)");
  wb.Name(L"solver_scl", L"=2");
  for (const auto& [excess, result] : {std::pair{5e-12, 0}, std::pair{-5e-12, 0}, std::pair{2e-11, 5}}) {
    SCOPED_TRACE(excess);
    g_script.claimedPoint = {b2, (2 + excess) / b2};
    EXPECT_EQ(wb.engine().SolveDirect(0), result);
    EXPECT_DOUBLE_EQ(wb.Value(L"B2"), g_script.claimedPoint[0]);
    EXPECT_DOUBLE_EQ(wb.Value(L"C2"), g_script.claimedPoint[1]);
  }
  g_script.claimedStatus = -1;
  g_script.claimedPoint.clear();
}

TEST_F(EngineLibrary, OnlyBareFileNamesPastTheBuiltInEnginesAreTaken) {
  for (const wchar_t* path : {L"..\\Scripted.DLL", L"/tmp/Scripted.DLL", L"C:Scripted.DLL", L"..", L"."})
    EXPECT_EQ(SetLibrary(3, path), 0) << std::wstring(path).size();
  EXPECT_EQ(SetLibrary(2, L"Scripted.DLL"), 0);   // a built-in engine's entry
  EXPECT_EQ(SetLibrary(20, L"Scripted.DLL"), 0);  // no such slot
  EXPECT_EQ(SetLibrary(19, L"Scripted.DLL"), 1);
  EXPECT_EQ(SetLibrary(19, L""), 1);
}

// ---- __RunProblem / __StopProblem ---------------------------------------------------------------

TEST_F(EngineListTest, RunProblemPreparesTheCallbacksAndStopProblemReleasesThem) {
  using Fn = int32_t(WINAPI*)();
  auto run = reinterpret_cast<Fn>(GetProcAddress(wb.engine().Module(), MAKEINTRESOURCEA(10001)));
  auto stop = reinterpret_cast<Fn>(GetProcAddress(wb.engine().Module(), MAKEINTRESOURCEA(10002)));
  ASSERT_TRUE(run && stop);
  wb.Number(L"B2", 2);
  wb.Number(L"C2", 3);
  wb.Formula(L"D1", L"=B2+10*C2");
  wb.Formula(L"E2", L"=B2-C2");
  wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
  wb.Name(L"solver_opt", L"=Model!$D$1");
  wb.Name(L"solver_typ", L"=2");
  wb.Name(L"solver_num", L"=1");
  wb.Name(L"solver_lhs1", L"=Model!$E$2");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=0");
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(wb.engine().Variables(), 2);
  EXPECT_EQ(wb.engine().Rows(), 2);
  std::vector<double> f;
  ASSERT_TRUE(wb.engine().Evaluate({1, 1}, f));
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], 0);   // E2 = 1 - 1
  EXPECT_EQ(f[1], 11);  // D1 = 1 + 10
  EXPECT_EQ(stop(), 1);
  EXPECT_EQ(wb.engine().Variables(), 0);
  EXPECT_EQ(wb.engine().Rows(), 0);

  // A model that does not read, or a scenario mode outside 0 to 2: failure, and nothing read.
  wb.Name(L"solver_rel1", L"=12");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(wb.engine().Variables(), 0);
  EXPECT_EQ(stop(), 1);
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"robust_num", L"=5");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(wb.engine().Rows(), 0);
  EXPECT_EQ(stop(), 1);
}

}  // namespace
}  // namespace solvetest
