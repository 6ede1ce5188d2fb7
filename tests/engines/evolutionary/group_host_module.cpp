// A thin module in front of the fake engine host for the evolutionary engine's tests: it answers
// ordinal 22 (alldifferent groups) from a table the test sets, and passes every other callback
// on to the fake host module unchanged. Tests make it the engines' callback module.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "solve/engine_api.h"
#include "win32/module.h"

namespace {

HMODULE g_target = nullptr;
std::vector<int32_t> g_starts, g_members;
int g_groupCalls = 0;

FARPROC Target(int ordinal) { return g_target ? GetProcAddress(g_target, MAKEINTRESOURCEA(ordinal)) : nullptr; }

template <int Ordinal, typename Fn>
struct Forward;

template <int Ordinal, typename R, typename... Args>
struct Forward<Ordinal, R (*)(Args...)> {
  static R Call(Args... args) {
    auto fn = reinterpret_cast<R (*)(Args...)>(Target(Ordinal));
    if constexpr (std::is_void_v<R>) {
      if (fn) fn(args...);
    } else {
      return fn ? fn(args...) : R{};
    }
  }
};

int32_t Groups(SolveContext*, int32_t* starts, int32_t* members) {
  ++g_groupCalls;
  if (!starts || !members) return 0;
  for (size_t i = 0; i < g_starts.size(); ++i) starts[i] = g_starts[i];
  for (size_t i = 0; i < g_members.size(); ++i) members[i] = g_members[i];
  return 1;
}

// Names the module to pass the callbacks on to and sets the groups ordinal 22 answers with.
void Configure(HMODULE target, const int32_t* starts, int startCount, const int32_t* members, int memberCount) {
  g_target = target;
  g_starts.assign(starts, starts + startCount);
  g_members.assign(members, members + memberCount);
  g_groupCalls = 0;
}

int Calls() { return g_groupCalls; }

#define FWD(ord, type) {ord, nullptr, WIN32_PROC((Forward<ord, type>::Call))}

const WIN32_EXPORT kExports[] = {
    FWD(11, HostSetupProblemFn),   FWD(12, HostEndProblemFn),     FWD(13, HostFiveWordsFn),
    FWD(14, HostGetEngineIndexFn), FWD(15, HostGetFeatureFlagsFn), FWD(16, HostGetEngineInfoFn),
    FWD(17, HostEvalFunctionsFn),  FWD(18, HostEvalFunctionsStepFn), FWD(19, HostGetBoundsFn),
    FWD(20, HostGetIntArrayFn),    FWD(21, HostGetIntArrayFn),    {22, nullptr, WIN32_PROC(Groups)},
    FWD(23, HostGetConeStructureFn), FWD(24, HostGetInitialValuesFn), FWD(25, HostOneWordFn),
    FWD(26, HostThreeWordsFn),     FWD(27, HostThreeWordsFn),     FWD(28, HostGetIntInfoFn),
    FWD(29, HostGetDoubleOptionFn), FWD(30, HostGetIntLimitFn),   FWD(31, HostGetNamesFn),
    FWD(32, HostGetNamedIntFn),    FWD(33, HostGetNamedDoubleFn), FWD(34, HostAdjustSlacksFn),
    FWD(35, HostProgressFn),       FWD(36, HostStoreReportDataFn), FWD(37, HostPutStringTableFn),
    FWD(38, HostFourWordsFn),      FWD(39, HostFourWordsFn),      FWD(40, HostFourWordsFn),
    FWD(41, HostEvalTwoVariablesFn), FWD(42, HostEvalOneVariableFn), FWD(43, HostEvalObjectiveGradientFn),
    FWD(44, HostGetStructureFn),   FWD(45, HostGetStructureFn),   FWD(46, HostEvalJacobianFn),
    FWD(47, HostEnumDependentsFn), FWD(48, HostEvalHessianFn),    FWD(49, HostLocalSolveFn),
    FWD(50, HostAllocFn),          FWD(51, HostFreeFn),           FWD(52, HostStoreSolutionsFn),
    FWD(53, HostOneWordFn),
    {0, "EvoGroupHostConfigure", WIN32_PROC(Configure)},
    {0, "EvoGroupHostCalls", WIN32_PROC(Calls)},
};

}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(nullptr, kExports)
