// The services of later layers that the solve core calls: the interpreter, the trial-solution
// pause, the local GRG solver, the report store, the formula-structure reader and the slack rows
// of the infeasibility filter. Each is a small interface installed in the solve context; until a
// layer installs its implementation the core answers as the absence of that service demands
// (no interpreter model, a pause that answers Stop, no local solver), never with a made-up value.
#pragma once

#include <cstdint>

#include "engineapi/callbacks.h"

struct IDispatch;

// The interpreter's evaluation entries as the callbacks use them. Built() false means that no
// interpreter model exists, and the callbacks evaluate through the cells.
class InterpreterService {
 public:
  virtual ~InterpreterService() = default;
  virtual bool Built() const = 0;
  virtual int32_t EvalReal(const double* x, double* f) = 0;
  virtual int32_t EvalRealChecked(const double* x, double* f, double bound, int32_t* flags) = 0;
  virtual int32_t EvalOneVariable(double* f, int32_t i, double a) = 0;
  virtual int32_t EvalTwoVariables(double* f, int32_t i, double a, int32_t j, double b) = 0;
  virtual int32_t EvalObjectiveGradient(const double* x, double* f, double* gradient) = 0;
  virtual int32_t Jacobian(void* user, void* callback, intptr_t word, const double* x, int32_t flags) = 0;
  virtual int32_t Hessian(void* user, void* callback, intptr_t word, const double* x, int32_t row,
                          intptr_t last) = 0;
  virtual int32_t EnumerateDependencies(void* user, void* callback, void* data, intptr_t word) = 0;
  virtual int32_t ModelInfo(int32_t code) = 0;
  virtual bool IntegerVector(int32_t* values) = 0;  // false when the model has none
  // The whole Jacobian, and the objective's Hessian, passed to an engine's coefficient sink
  // (ordinals 44 and 45 when the formulas have no shape the core reads); 0 when it cannot.
  virtual int32_t JacobianFull(void* /*user*/, EngineCoefficientSink /*sink*/, intptr_t /*extra*/) { return 0; }
  virtual int32_t ObjectiveHessian(void* /*user*/, EngineCoefficientSink /*sink*/, intptr_t /*extra*/) { return 0; }
  // Variables and rows the model build added to the problem (a transformation's), numbered after
  // the problem's own: the variables after the context's variables, the rows after its constraint
  // rows, the objective row staying last. Both 0 when the build added none.
  virtual int32_t AddedVariables() const { return 0; }
  virtual int32_t AddedRows() const { return 0; }
  // The added part only, each array pointing at its first added element: the added variables'
  // bounds and the added rows' bounds (infinite bounds as the two values given), their integer
  // types (0 continuous, 1 integer, 2 binary) and their start values. False when there is none.
  virtual bool AddedBounds(double* /*lower*/, double* /*upper*/, double* /*rowLower*/, double* /*rowUpper*/,
                           double /*minusInfinity*/, double /*plusInfinity*/) { return false; }
  virtual bool AddedIntegerTypes(int32_t* /*types*/) { return false; }
  virtual bool AddedInitialValues(double* /*x*/) { return false; }
};

// The "Show Trial Solution" pause: (reason, stop code) -> 0 Stop, 1 Continue, 2 Restart.
class TrialSolutionPause {
 public:
  virtual ~TrialSolutionPause() = default;
  virtual int32_t Show(int32_t reason, int32_t stopCode) = 0;
};

// The built-in GRG engine's entries for ordinal 49; null entries mean there is none.
struct LocalSolverEntries {
  EngineEntryPoint setup = nullptr;
  EngineEntryPoint solve = nullptr;
  EngineEntryPoint finish = nullptr;
};

// Where the engines' report data and string tables go (ordinals 36 and 37).
class ReportStore {
 public:
  virtual ~ReportStore() = default;
  virtual int32_t StoreReportData(int32_t code1, int32_t code2, void* record, void* second) = 0;
  virtual int32_t PutStringTable(intptr_t a, intptr_t b, intptr_t c, int32_t count, const char* const* strings) = 0;
};

// Linear coefficients and the quadratic objective from the formulas' structure (ordinals 44, 45).
class FormulaStructure {
 public:
  virtual ~FormulaStructure() = default;
  virtual int32_t LinearCoefficients(void* user, EngineCoefficientSink sink, intptr_t extra) = 0;
  virtual int32_t QuadraticObjective(void* user, EngineCoefficientSink sink, intptr_t extra) = 0;
};

// The slack adjustment of the infeasibility filter (ordinal 34).
class SlackAdjuster {
 public:
  virtual ~SlackAdjuster() = default;
  virtual int32_t Adjust(int32_t variable, int32_t row, intptr_t word, double* point) = 0;
};

// Callback objects a program registers (first virtual operation called with the export's own
// arguments and a not-handled word preset to 1; clearing the word makes the result the answer).
// An iteration callback that leaves the word set and answers kUserStopAnswer stops the solve as
// the user's stop does; any other answer leaves the solve to its own stop rules.
constexpr int32_t kUserStopAnswer = 2;
class UserIterationCallback {
 public:
  virtual int32_t Call(int32_t flags, int32_t count, double value, int32_t* notHandled) = 0;
 protected:
  ~UserIterationCallback() = default;
};
class UserFunctionCallback {
 public:
  virtual int32_t Call(const double* x, double* f, int32_t* notHandled) = 0;
 protected:
  ~UserFunctionCallback() = default;
};
class UserJacobianCallback {
 public:
  virtual int32_t Call(void* user, void* callback, intptr_t word, const double* x, int32_t flags,
                       int32_t* notHandled) = 0;
 protected:
  ~UserJacobianCallback() = default;
};
class UserHessianCallback {
 public:
  virtual int32_t Call(void* user, void* callback, intptr_t word, const double* x, int32_t row, intptr_t last,
                       int32_t* notHandled) = 0;
 protected:
  ~UserHessianCallback() = default;
};

// The evaluator object a program registers: begin before the engine runs (0 refuses the run),
// end after it (its answer is not used).
class UserEvaluatorObject {
 public:
  virtual int32_t Begin(SolveContext* context) = 0;
  virtual int32_t End(SolveContext* context) = 0;
 protected:
  ~UserEvaluatorObject() = default;
};

// The dependency callback of a registration: (context, user, first, second, code, data).
using UserDependencyCallback = int32_t (*)(SolveContext* context, void* user, intptr_t first, intptr_t second,
                                           int32_t code, void* data);

// The interpreter's model building for Solve: build (0 or a result code), diagnose, free. Until the
// interpreter is installed the solve runs through the cells and actions 6 and 7 do nothing (-3).
class InterpreterModelBuilder {
 public:
  virtual ~InterpreterModelBuilder() = default;
  virtual int32_t Build(SolveContext* context, IDispatch* application, int32_t solve, int32_t transform,
                        int32_t showTransformed, int32_t analysisOnly, int32_t sparse, int32_t activeOnly) = 0;
  virtual int32_t Diagnose(SolveContext* context, IDispatch* application, int32_t noSolve, int32_t deep,
                           int32_t showExceptions) = 0;
  // The model's class as a diagnosis finds it from the formulas' structure (1 linear to 6 unknown
  // functions; 0 when it cannot be found), leaving no diagnosis behind for the engine's callbacks.
  virtual int32_t StructureClass(SolveContext* context, IDispatch* application) = 0;
  virtual int32_t Free(SolveContext* context, IDispatch* application) = 0;
};
