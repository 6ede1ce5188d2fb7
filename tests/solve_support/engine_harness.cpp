// The engine-side harness: ordinal binding and the engine's calls.
#include "solve_support/engine_harness.h"

#include <algorithm>

namespace solvesupport {

// Loads an add-in module and turns its exports and engine callbacks into plain C++ calls for
// tests. Two roads lead into the module: exports fetched by name, with a fallback answer when one
// is absent, and the bound callback table, which works on the context that Attach obtains. A test
// constructs the harness, attaches an application, and brackets its evaluations with Setup and
// End. The table queries need a successful binding, while the named calls do not use the table at
// all.
EngineHarness::EngineHarness(const wchar_t* modulePath) {
  module_ = LoadLibraryW(modulePath);
  if (!module_) return;
  // Binding receives only the table to fill, so the module it binds from has to be set first.
  SetEngineCallbackModule(module_);
  bound_ = BindEngineCallbacks(callbacks_);
}

EngineHarness::~EngineHarness() {
  if (!module_) return;
  // The callback module is a shared setting; if it has since been pointed at another module, that
  // choice is left alone.
  if (EngineCallbackModule() == module_) SetEngineCallbackModule(nullptr);
  // The attach export is code inside the module, so the null application must be handed over
  // before FreeLibrary may unload it.
  if (auto attach = Named<SolveTestAttachFn>("SolveTest_Attach")) attach(nullptr);
  FreeLibrary(module_);
}

// The context returned here is the one handed to the callbacks below. If the export is absent,
// context_ keeps its earlier value.
void EngineHarness::Attach(IDispatch* application) {
  if (auto attach = Named<SolveTestAttachFn>("SolveTest_Attach")) context_ = attach(application);
}
void EngineHarness::SetPauseAnswer(int answer) {
  if (auto set = Named<SolveTestSetPauseFn>("SolveTest_SetPause")) set(answer);
}
SolveTestPauseLog EngineHarness::PauseLog() const {
  auto log = Named<SolveTestPauseLogFn>("SolveTest_PauseLog");
  return log ? log() : SolveTestPauseLog{};
}
void EngineHarness::SetEngineSlot(int index, int features, int capabilities, int maxVariables, int maxConstraints,
                                  bool current) {
  if (auto set = Named<SolveTestSetSlotFn>("SolveTest_SetSlot"))
    set(index, features, capabilities, maxVariables, maxConstraints, current ? 1 : 0);
}
int EngineHarness::Restore() const {
  auto f = Named<SolveTestIntFn>("SolveTest_Restore");
  return f ? f() : -1;
}
int EngineHarness::Discard() const {
  auto f = Named<SolveTestIntFn>("SolveTest_Discard");
  return f ? f() : -1;
}
int EngineHarness::StoreSizes(int four[4]) const {
  auto f = Named<SolveTestSizesFn>("SolveTest_StoreSizes");
  return f ? f(four) : -1;
}
// The buffer starts zeroed, so a missing export gives an empty string. The 512 passed on counts
// wide characters, not bytes.
std::wstring EngineHarness::StatusLine() const {
  auto f = Named<SolveTestStatusFn>("SolveTest_StatusLine");
  wchar_t buffer[512] = {};
  if (f) f(buffer, 512);
  return buffer;
}
void EngineHarness::SetResolveCount(int count) const {
  if (auto f = Named<int32_t (*)(int32_t)>("SolveTest_ResolveCount")) f(count);
}

// The fallback -99999 stands far away from answers the tests expect from this call, such as 0 and
// 13, so a missing export cannot pass for one of them.
int EngineHarness::RunInExcel(int action) const {
  auto f = Named<int32_t (*)(int32_t)>("SolveTest_RunInExcel");
  return f ? f(action) : -99999;
}
bool EngineHarness::SizeRecord(int four[4]) const {
  auto f = Named<int32_t (*)(int32_t*)>("SolveTest_SizeRecord");
  return f && f(four) != 0;
}
std::wstring EngineHarness::RunNote() const {
  auto f = Named<const wchar_t* (*)()>("SolveTest_RunNote");
  return f ? std::wstring(f()) : std::wstring();
}
std::vector<std::wstring> EngineHarness::EngineNames() const {
  using Table = wchar_t[20][32];
  auto f = Named<int32_t (*)(Table*, Table*, Table*)>("EnumerateEngines");
  std::vector<std::wstring> out;
  if (!f) return out;
  Table files{}, workbooks{}, engines{};
  const int32_t count = f(&files, &workbooks, &engines);
  // Names are counted strings: element 0 holds the length and the text starts at element 1, so
  // "Test Engine" has 11 in element 0 and its letters in 1 to 11. The bound of 20 keeps the loop
  // inside the table even if the reported count is larger.
  for (int32_t i = 0; i < count && i < 20; ++i) out.emplace_back(engines[i] + 1, static_cast<size_t>(engines[i][0]));
  return out;
}
int EngineHarness::EngineLimits(int index, int limits[8]) const {
  auto f = Named<int32_t (*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                             int32_t*)>("GetEngineLimits");
  if (!f) return -1;
  return f(index, &limits[0], &limits[1], &limits[2], &limits[3], &limits[4], &limits[5], &limits[6], &limits[7]);
}
const EngineParamEntry* EngineHarness::OpenParams(int index) const {
  auto f = Named<const EngineParamEntry* (*)(int32_t)>("OpenEngineParams");
  return f ? f(index) : nullptr;
}
bool EngineHarness::ParamValue(int engine, const wchar_t* publicName, double& value) const {
  auto f = Named<int32_t (*)(int32_t, const wchar_t*, double*)>("SolveTest_ParamValue");
  return f && f(engine, publicName, &value) != 0;
}
bool EngineHarness::WriteParam(const wchar_t* publicName, double value) const {
  auto f = Named<int32_t (*)(const wchar_t*, double)>("SolveTest_WriteParam");
  return f && f(publicName, value) != 0;
}
int EngineHarness::BeginCheck(bool on) const {
  auto f = Named<int32_t (*)(int32_t)>("SolveTest_BeginCheck");
  return f ? f(on ? 1 : 0) : -1;
}
const void* EngineHarness::ReportRecordBuffer() const {
  auto f = Named<const void* (*)()>("SolveTest_ReportRecord");
  return f ? f() : nullptr;
}
void EngineHarness::Evaluator(int answer, int* begins, int* ends) const {
  if (auto f = Named<void (*)(int32_t, int32_t*, int32_t*)>("SolveTest_Evaluator")) f(answer, begins, ends);
}
// The export takes the action by pointer and gets the address of this method's own copy, so
// anything it writes back does not reach the caller.
int EngineHarness::SolveDirect(double action) const {
  auto f = Named<int32_t (*)(double*)>("Solve");
  return f ? f(&action) : -99999;
}
void EngineHarness::CloseParams() const {
  if (auto f = Named<void (*)()>("CloseEngineParams")) f();
}

// Action 0 is passed by pointer from a local. An unbound entry answers -1, as in End; the queries
// that follow call their entries without such a test.
int EngineHarness::Setup() {
  int32_t action = 0;
  return callbacks_.setupProblem ? callbacks_.setupProblem(context_, &action) : -1;
}
int EngineHarness::End() { return callbacks_.endProblem ? callbacks_.endProblem(context_) : -1; }
int EngineHarness::Variables() const { return callbacks_.getIntInfo(context_, 0); }
int EngineHarness::Rows() const { return callbacks_.getIntInfo(context_, 1); }
int EngineHarness::IntInfo(int code) const { return callbacks_.getIntInfo(context_, code); }
int EngineHarness::IntLimit(int code) const { return callbacks_.getIntLimit(context_, code); }
int EngineHarness::DoubleOption(int code, double& value) const {
  return callbacks_.getDoubleOption(context_, &value, code);
}
int EngineHarness::Features() const { return callbacks_.getFeatureFlags(context_, 0); }
int EngineHarness::EngineIndex() const { return callbacks_.getEngineIndex(context_); }
int EngineHarness::EngineInfo(int engine, int code) const { return callbacks_.getEngineInfo(context_, engine, code); }

bool EngineHarness::GetBounds(Bounds& b) const {
  const int n = Variables(), m = Rows();
  // A negative count must be caught before the casts below, since -1 as a size_t would ask for an
  // enormous vector.
  if (n < 0 || m < 0) return false;
  b.lower.assign(static_cast<size_t>(n), 0);
  b.upper.assign(static_cast<size_t>(n), 0);
  b.rowLower.assign(static_cast<size_t>(m), 0);
  b.rowUpper.assign(static_cast<size_t>(m), 0);
  return callbacks_.getBounds(context_, b.lower.data(), b.upper.data(), b.rowLower.data(), b.rowUpper.data()) == 1;
}

bool EngineHarness::GetTypes(std::vector<int>& types) const {
  const int n = Variables();
  if (n < 0) return false;
  // Prefilled with -1, so an entry the callback leaves unwritten can be told apart from a written
  // 0. GetStart uses -99 in the same way.
  std::vector<int32_t> t(static_cast<size_t>(n), -1);
  if (callbacks_.getVarTypes(context_, t.data()) != 1) return false;
  types.assign(t.begin(), t.end());
  return true;
}

bool EngineHarness::GetStart(std::vector<double>& x) const {
  const int n = Variables();
  if (n < 0) return false;
  x.assign(static_cast<size_t>(n), -99);
  return callbacks_.getInitialValues(context_, x.data()) == 1;
}

// The point goes over as a bare pointer, so x must hold one value per variable. The result gets at
// least one element, so f.data() points at real storage even with no rows: max(0, 1) is 1.
// Elements still at -99 were not written.
bool EngineHarness::Evaluate(const std::vector<double>& x, std::vector<double>& f) const {
  f.assign(static_cast<size_t>(std::max(Rows(), 1)), -99);
  return callbacks_.evalFunctions(context_, x.data(), f.data()) == 1;
}

// Here the result array comes before the index and the value, whereas evalFunctions takes it last.
bool EngineHarness::EvaluateOne(int i, double a, std::vector<double>& f) const {
  f.assign(static_cast<size_t>(std::max(Rows(), 1)), -99);
  return callbacks_.evalOneVariable(context_, f.data(), i, a) == 1;
}

int EngineHarness::Progress(int flags, int count, double value) const {
  return callbacks_.progress(context_, flags, count, value);
}

int EngineHarness::NamedInt(const char* name, int defaultValue) const {
  return callbacks_.getNamedInt(context_, name, defaultValue);
}

namespace {
// One callback serves both kinds of name; the side not wanted gets length 0 and a null array. The
// count must not be negative, because it is cast to a size.
std::vector<std::string> Names(const EngineCallbacks& cb, SolveContext* context, int count, int length,
                               bool variables) {
  std::vector<std::vector<char>> storage(static_cast<size_t>(count), std::vector<char>(static_cast<size_t>(length), 'X'));
  std::vector<char*> pointers;
  for (auto& s : storage) pointers.push_back(s.data());
  const int rc = variables ? cb.getNames(context, length, 0, pointers.data(), nullptr)
                           : cb.getNames(context, 0, length, nullptr, pointers.data());
  std::vector<std::string> out;
  if (rc != 1) return out;
  // Copies up to the first null character. The buffers are filled with 'X' and hold no terminator
  // of their own, so the callback has to end each name within the given length.
  for (auto& s : storage) out.emplace_back(s.data());
  return out;
}
}  // namespace

std::vector<std::string> EngineHarness::VariableNames(int length) const {
  return Names(callbacks_, context_, Variables(), length, true);
}
std::vector<std::string> EngineHarness::RowNames(int length) const {
  return Names(callbacks_, context_, Rows(), length, false);
}

}  // namespace solvesupport
