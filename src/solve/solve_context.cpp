// The solve context's life in its thread-local slot, the result buffers, the allocation pair of the
// engine interface, the power-of-two helpers and the accessors other subsystems use.
#include "solve/solve_context.h"

#include <algorithm>

#include "solve/formula_structure.h"
#include "solve/result_records.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "solve/problem_sizes.h"
#include "solve/sibling_notifier.h"

// Creates and destroys the solve context, keeps its pointer in a thread-local slot, and gives
// other subsystems access to it through plain C functions. Attach must run first on the thread
// that will use the context; until then, and after detach, the lookup yields null and the
// accessors that read the context themselves fall back to a neutral answer. Result buffers are raw
// blocks owned by the context, each with a size and a kind that are updated together with the
// pointer. Pointers handed out by the accessors refer to the context's own data and do not outlive
// it.
int32_t HostGetBounds(SolveContext* context, double* lower, double* upper, double* rowLower, double* rowUpper);
int32_t HostGetVarTypes(SolveContext* context, int32_t* types);
int32_t HostGetIntInfo(SolveContext* context, int32_t code);
int32_t HostGetAlldifferentGroups(SolveContext* context, int32_t* starts, int32_t* members);
int32_t HostGetConeStructure(SolveContext* context, int32_t* kinds, int32_t* starts, int32_t* members);

namespace {

// One slot index serves the process, but the value behind it differs per thread: a thread that
// never attached reads null. The out-of-indexes value marks that no slot is allocated.
DWORD g_slot = TLS_OUT_OF_INDEXES;

}  // namespace

// The block comes back zeroed, and a size of 0 gives null, so null alone does not prove that
// memory ran out. Blocks from here must be released with free, as the partner below does.
void* CallocOrNull(size_t bytes) { return bytes == 0 ? nullptr : std::calloc(1, bytes); }
void FreeIfNotNull(void* block) {
  if (block) std::free(block);
}

int BinaryExponent(double x) {
  // Zero, infinity and NaN have no usable exponent and answer 0, which means no scaling.
  if (x == 0 || !std::isfinite(x)) return 0;
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  // Bits 52 to 62 hold the exponent with a bias of 1023, and the mask drops the sign. For 8.0 the
  // field is 1026, giving 3; for 0.75 it is 1022, giving -1. A denormal has a field of 0 and
  // yields -1023.
  return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

double ScaleByPowerOfTwo(double x, int n) {
  if (n == 0 || x == 0) return x;
  return std::ldexp(x, n);
}

int SetupSolveContext(HMODULE module, DWORD reason) {
  if (reason == 1) {
    if (g_slot == TLS_OUT_OF_INDEXES) g_slot = TlsAlloc();
    if (g_slot == TLS_OUT_OF_INDEXES) return 1;
    // A repeated attach on the same thread keeps the existing context and its contents.
    if (TlsGetValue(g_slot)) return 1;
    auto context = std::make_unique<SolveContext>();
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : MAX_PATH);
    const size_t cut = folder.find_last_of("\\/");
    // Cutting after the last separator keeps it, so a file name can be appended directly:
    // C:\Tools\core.dll leaves C:\Tools\. A path without a separator leaves an empty folder.
    folder.erase(cut == std::string::npos ? 0 : cut + 1);
    context->moduleFolder = folder;
    context->module = module;
    // Both helpers take a reference to the context, so the context must exist first and must stay
    // at this address. The unique_ptr members own the helpers, while the raw pointers beside them
    // are the ones meant for use.
    context->ownStructure = std::make_unique<CellFormulaStructure>(*context);
    context->structure = context->ownStructure.get();
    context->ownReports = std::make_unique<ResultRecordStore>(*context);
    context->reports = context->ownReports.get();
    // From here the slot holds the only pointer to the context; detach takes ownership back from
    // it.
    TlsSetValue(g_slot, context.release());
    return 1;
  }
  if (reason == 0) {
    if (g_slot == TLS_OUT_OF_INDEXES) return 1;
    std::unique_ptr<SolveContext> context(static_cast<SolveContext*>(TlsGetValue(g_slot)));
    if (context) {
      // The buffers are plain pointers and the sibling list holds counted worksheet objects.
      // Neither is released by the context's destructor, so both must be emptied before it runs.
      FreeResultBuffers(*context);
      ClearSiblingAreas(*context);
      TlsSetValue(g_slot, nullptr);
    }
    TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
  }
  return 1;
}

SolveContext* GetSolveContext() {
  if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<SolveContext*>(TlsGetValue(g_slot));
}

const ModelFault* GetModelFault() {
  const SolveContext* c = GetSolveContext();
  return c ? &c->modelFault : nullptr;
}

void* WriteResultBuffer(SolveContext& context, int index, size_t bytes, ResultBufferKind kind) {
  if (index < 0 || index >= kResultBufferCount) return nullptr;
  const auto i = static_cast<size_t>(index);
  // The old block is freed before the new one is allocated, so a pointer fetched earlier for this
  // index is invalid after the call, even if the allocation fails. In that case size and kind fall
  // back to 0 and Raw, in step with the null pointer.
  FreeIfNotNull(context.buffers[i]);
  context.buffers[i] = CallocOrNull(bytes);
  context.bufferSizes[i] = context.buffers[i] ? bytes : 0;
  context.bufferKinds[i] = context.buffers[i] ? kind : ResultBufferKind::Raw;
  return context.buffers[i];
}

ResultBufferKind GetSolveBufferKind(int index) {
  SolveContext* c = GetSolveContext();
  if (!c || index < 0 || index >= kResultBufferCount || !c->buffers[static_cast<size_t>(index)])
    return ResultBufferKind::Raw;
  return c->bufferKinds[static_cast<size_t>(index)];
}

void FreeResultBuffers(SolveContext& context) {
  for (void*& b : context.buffers) {
    FreeIfNotNull(b);
    // Clearing each pointer makes a second call harmless, as happens when detach follows an
    // earlier release.
    b = nullptr;
  }
  context.bufferSizes.fill(0);
  context.bufferKinds.fill(ResultBufferKind::Raw);
}

size_t GetSolveBufferSize(int index) {
  SolveContext* c = GetSolveContext();
  if (!c || index < 0 || index >= kResultBufferCount || !c->buffers[static_cast<size_t>(index)]) return 0;
  return c->bufferSizes[static_cast<size_t>(index)];
}

extern "C" {

void* GetSolveBuffer(int index) {
  try {
    SolveContext* c = GetSolveContext();
    if (!c || index < 0 || index >= kResultBufferCount) return nullptr;
    return c->buffers[static_cast<size_t>(index)];
  } catch (...) {
    return nullptr;
  }
}

int StoreProblemSizes(SolveContext* context) {
  try {
    // A null argument means the context of the calling thread; without one the answer is 13. The
    // catch keeps exceptions from crossing the C interface, as in the other guarded accessors.
    SolveContext* c = context ? context : GetSolveContext();
    return c ? WriteSizeRecord(*c) : 13;
  } catch (...) {
    return 13;
  }
}

void GetSolveStatistics(DWORD* milliseconds, int32_t* iterations, int32_t* subproblems, int32_t* localSolutions,
                        int32_t* functionEvals, int32_t* jacobianEvals, int32_t* hessianEvals) {
  SolveContext* c = GetSolveContext();
  // Without a context the outputs stay untouched, so a caller should initialize them. Each pointer
  // may be null if that figure is not wanted.
  if (!c) return;
  const SolveStatistics& s = c->statistics;
  if (milliseconds) *milliseconds = s.milliseconds;
  if (iterations) *iterations = s.iterations;
  if (subproblems) *subproblems = s.subproblems;
  if (localSolutions) *localSolutions = s.localSolutions;
  if (functionEvals) *functionEvals = s.functionEvals;
  if (jacobianEvals) *jacobianEvals = s.jacobianEvals;
  if (hessianEvals) *hessianEvals = s.hessianEvals;
}

SolutionStore* GetSolutionStore() {
  SolveContext* c = GetSolveContext();
  return c ? &c->solutions : nullptr;
}

int32_t GetProblemRowCount() {
  SolveContext* c = GetSolveContext();
  return c ? c->functions.totalRows : 0;
}

int32_t CountModelFunctions() {
  SolveContext* c = GetSolveContext();
  if (!c || !c->functionsRead) return 0;
  int32_t count = 0;
  for (const ConstraintEntry& e : c->functions.entries)
    if (!(e.flags & kEntryBound)) ++count;
  return count;
}

const ConstraintTable* ListModelFunctions(int32_t* indexes, int32_t* dependsOnVariables) {
  SolveContext* c = GetSolveContext();
  if (!c || !c->functionsRead) return nullptr;
  int32_t k = 0;
  for (size_t i = 0; i < c->functions.entries.size(); ++i) {
    const ConstraintEntry& e = c->functions.entries[i];
    if (e.flags & kEntryBound) continue;
    // The arrays are packed while the stored index refers to the full table: if entry 0 is a bound
    // and entries 1 and 2 are not, indexes receives 1, 2.
    if (indexes) indexes[k] = static_cast<int32_t>(i);
    if (dependsOnVariables) dependsOnVariables[k] = (e.flags & kEntryRhsOnVariables) ? 1 : 0;
    ++k;
  }
  return &c->functions;
}

int32_t GetVariableOrder(int32_t count, int32_t* map, int32_t* inverse, const VariableArea** area) {
  try {
    SolveContext* c = GetSolveContext();
    if (!c || !c->variablesRead || count < 0) return 0;
    if (map) std::fill(map, map + count, 0);
    if (inverse) std::fill(inverse, inverse + count, 0);
    const VariableArea& v = c->variables;
    for (int32_t i = 0; i < v.cellCount && i < count; ++i) {
      // An empty cellMap means that cells and variables are in the same order. With cellMap 2, 0,
      // 1 and count 3, map becomes 2, 0, 1 and inverse becomes 1, 2, 0. If two cells share a
      // variable, the later position stays in inverse.
      const int32_t index = v.cellMap.empty() ? i : v.cellMap[static_cast<size_t>(i)];
      if (map) map[i] = index;
      if (inverse && index >= 0 && index < count) inverse[index] = i;
    }
    if (area) *area = &v;
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t GetProblemBounds(double* varUpper, double* varLower, double* conUpper, double* conLower) {
  try {
    // The order of arguments changes here: callers pass upper before lower, the host function
    // takes lower before upper. Swapping a pair would compile without complaint, since all four
    // are pointers to double.
    return HostGetBounds(GetSolveContext(), varLower, varUpper, conLower, conUpper);
  } catch (...) {
    return 0;
  }
}

int32_t GetProblemVarTypes(int32_t* types) {
  try {
    return HostGetVarTypes(GetSolveContext(), types);
  } catch (...) {
    return 0;
  }
}

int32_t GetProblemInfo(int32_t code) {
  try {
    return HostGetIntInfo(GetSolveContext(), code);
  } catch (...) {
    return 0;
  }
}

int32_t GetProblemAlldifferentGroups(int32_t* starts, int32_t* members) {
  try {
    return HostGetAlldifferentGroups(GetSolveContext(), starts, members);
  } catch (...) {
    return 0;
  }
}

int32_t GetProblemConeStructure(int32_t* kinds, int32_t* starts, int32_t* members) {
  try {
    return HostGetConeStructure(GetSolveContext(), kinds, starts, members);
  } catch (...) {
    return 0;
  }
}

SolveContext* RegisterEvaluatorCallbacks(UserIterationCallback* iteration, UserFunctionCallback* function,
                                         UserJacobianCallback* jacobian, UserHessianCallback* hessian,
                                         void* evaluator) {
  SolveContext* c = GetSolveContext();
  if (!c) return nullptr;
  // All four callbacks and the evaluator are replaced together, so passing null for one removes
  // the earlier registration instead of keeping it.
  c->iterationCallback = iteration;
  c->functionCallback = function;
  c->jacobianCallback = jacobian;
  c->hessianCallback = hessian;
  c->evaluatorObject = evaluator;
  return c;
}

void GetEvaluatorCallbacks(UserIterationCallback** iteration, UserFunctionCallback** function,
                           UserJacobianCallback** jacobian, UserHessianCallback** hessian, void** evaluator) {
  SolveContext* c = GetSolveContext();
  if (!c) return;
  if (iteration) *iteration = c->iterationCallback;
  if (function) *function = c->functionCallback;
  if (jacobian) *jacobian = c->jacobianCallback;
  if (hessian) *hessian = c->hessianCallback;
  if (evaluator) *evaluator = c->evaluatorObject;
}

SolveContext* RegisterDependencyCallback(void* user, void* callback, void* data, intptr_t last) {
  SolveContext* c = GetSolveContext();
  if (!c) return nullptr;
  // The four values are only stored, without a copy of what they point to, so the caller must keep
  // those objects alive while they are registered.
  c->dependencyUser = user;
  c->dependencyCallback = callback;
  c->dependencyData = data;
  c->dependencyLast = last;
  return c;
}

}  // extern "C"
