// The engine side of the solve core's tests: loads the module that carries the solve core, binds
// the callbacks by ordinal exactly as an engine does (BindEngineCallbacks), and offers the calls an
// engine makes, one method per step, with the arrays sized from the host's own answers. The
// caller provides the spreadsheet's macro context around the calls.
#pragma once

#include <ole2.h>

#include <string>
#include <vector>

#include "engineapi/engine_api.h"
#include "solve_support/solve_control.h"

namespace solvesupport {

struct Bounds {
  std::vector<double> lower, upper, rowLower, rowUpper;
};

class EngineHarness {
 public:
  explicit EngineHarness(const wchar_t* modulePath = AMBREL_SOLVE_TEST_MODULE);
  ~EngineHarness();
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  bool Loaded() const { return module_ != nullptr && bound_; }
  HMODULE Module() const { return module_; }
  const EngineCallbacks& Callbacks() const { return callbacks_; }
  SolveContext* Context() const { return context_; }

  // Arrangements (named exports of the test module).
  void Attach(IDispatch* application);
  void SetPauseAnswer(int answer);  // -1: no pause service
  SolveTestPauseLog PauseLog() const;
  void SetEngineSlot(int index, int features, int capabilities = 0, int maxVariables = 200,
                     int maxConstraints = 200, bool current = true);
  int Restore() const;
  int Discard() const;
  int StoreSizes(int four[4]) const;
  std::wstring StatusLine() const;
  void SetResolveCount(int count) const;

  // Solve through RunInExcel inside the module (99999 when it threw), and the engine list.
  int RunInExcel(int action) const;
  std::wstring RunNote() const;
  // Result buffer 0 as the last Solve left it; false when it holds nothing.
  bool SizeRecord(int four[4]) const;
  // The engine names (counted strings made plain); empty when the list cannot be built.
  std::vector<std::wstring> EngineNames() const;
  // Slot words 2 to 9 of an engine as GetEngineLimits gives them; the call's own answer.
  int EngineLimits(int index, int limits[8]) const;
  const EngineParamEntry* OpenParams(int index) const;
  // A parameter by public name from the hidden names (engine -1: the model's); false when unknown.
  bool ParamValue(int engine, const wchar_t* publicName, double& value) const;
  bool WriteParam(const wchar_t* publicName, double value) const;
  // The add-in's begin check in front of the registered evaluator (on) or removed (off: answers the
  // removed check's status).
  int BeginCheck(bool on) const;
  // Result buffer 1 as the last Solve left it (a ReportRecord), or null.
  const void* ReportRecordBuffer() const;
  // A scripted evaluator object (answer -1: none); the begin and end calls since the last call.
  void Evaluator(int answer, int* begins = nullptr, int* ends = nullptr) const;
  // Solve called directly with its action code, as CALL hands it over.
  int SolveDirect(double action) const;
  void CloseParams() const;

  // Engine steps.
  int Setup();
  int End();
  int Variables() const;
  int Rows() const;
  int IntInfo(int code) const;
  int IntLimit(int code) const;
  int DoubleOption(int code, double& value) const;
  int Features() const;
  int EngineIndex() const;
  int EngineInfo(int engine, int code) const;
  bool GetBounds(Bounds& bounds) const;
  bool GetTypes(std::vector<int>& types) const;
  bool GetStart(std::vector<double>& x) const;
  bool Evaluate(const std::vector<double>& x, std::vector<double>& f) const;
  bool EvaluateOne(int i, double a, std::vector<double>& f) const;
  int Progress(int flags, int count = 0, double value = 0) const;
  int NamedInt(const char* name, int defaultValue) const;
  std::vector<std::string> VariableNames(int length) const;
  std::vector<std::string> RowNames(int length) const;

 private:
  template <typename Fn>
  Fn Named(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }
  HMODULE module_ = nullptr;
  EngineCallbacks callbacks_{};
  bool bound_ = false;
  SolveContext* context_ = nullptr;
};

}  // namespace solvesupport
