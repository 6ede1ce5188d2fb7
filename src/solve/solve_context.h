// SolveContext: the one per-process record of the problem being solved (the model read from the
// hidden names, progress and stop state, statistics, engine slots, saved cell values, result
// buffers), kept in a thread-local slot from attach to detach, and the small C accessors through
// which other subsystems reach it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engineapi/records.h"
#include "solve/cell_faults.h"
#include "solve/model_fault.h"
#include "solve/model_structures.h"
#include "solve/progress_state.h"
#include "solve/solve_services.h"
#include "solve/xl_value.h"

class CKestova;

inline constexpr int kResultBufferCount = 100;

// What a result buffer holds, so that a reader can tell the records that share a slot apart (slot 0
// holds the problem sizes or a scaling list, slot 1 a solve's report record or a model diagnosis,
// slot 2 an engine's text table or a transformation list). Arrays and texts behind a record are Raw.
enum class ResultBufferKind : int32_t {
  Raw = 0,
  ProblemSizes,
  ReportRecord,
  StringTable,
  InterpreterError,
  ModelDiagnosis,
  ScalingResults,
  TransformationList,
};
inline constexpr int kEngineSlotCount = 20;
inline constexpr int kEngineEntryCount = 6;

struct EngineEntry {
  SolveContext* context = nullptr;
  EngineEntryPoint load = nullptr, setup = nullptr, solve = nullptr, finish = nullptr, free = nullptr;
  EngineInfoRecord* info = nullptr;
};

// The seven statistics, in the order GetSolveStatistics hands them out.
struct SolveStatistics {
  DWORD milliseconds = 0;
  int32_t iterations = 0, subproblems = 0, localSolutions = 0, functionEvals = 0, jacobianEvals = 0,
          hessianEvals = 0;
};

struct StoredSolution {
  std::vector<double> values;
  double objective = 0;
};

// Ordinal 52's store of distinct good solutions.
struct SolutionStore {
  int32_t count = 0;
  int32_t valuesPerSolution = 0;
  bool started = false;
  bool enabled = false;
  int32_t limit = 2147483647;
  bool sorted = false;
  std::vector<StoredSolution> entries;
};

// Ordinal 49's local GRG run, kept from the first local solve to the end of the problem.
struct LocalSolveState {
  bool active = false;
  LocalSolverEntries entries;
  EngineRunRecord* run = nullptr;  // from CallocOrNull; its arrays belong to the GRG engine
  void* caller = nullptr;
  int32_t a = 0, b = 0;
  int32_t features = 0, bit1000 = 0, bit2000 = 0;
  double tolerance1 = 0, tolerance2 = 0;
};

// What the last counted progress call asks the trial-solution line to show.
struct TrialLineArgs {
  int32_t trial = 0;
  bool cellValue = false;
  double value = 0;
  int32_t subproblem = 0;
  bool incumbentKnown = false;
  double incumbent = 0;
};

// Status-line state (entries 1 to 10 of the status-text table; entry 0 unused).
struct StatusState {
  std::array<XlValuePtr, 11> texts;
  bool built = false;
  bool visible = true;  // the spreadsheet displays its status bar: lines are worth formatting
  DWORD tickStart = 0, tickPercent = 0, tickOther = 0;  // tickOther: the last trial line drawn
  bool percentShown = false;
  bool trialShown = false;
  bool trialPending = false;  // a trial line was asked for since the last one drawn
  TrialLineArgs trial;
  double lastIncumbent = 0;
  bool incumbentFormatted = false;
  std::wstring incumbentText;
  // The objective cell's number format, read once per problem (a cache: formatting stays const).
  mutable bool formatRead = false;
  mutable std::wstring objectiveFormat;
  std::wstring lastLine;  // the last line shown, for tests and the terminal host
};

struct SolveContext {
  IDispatch* application = nullptr;
  intptr_t applicationWord = 0;

  // Problem description.
  VariableArea variables;
  bool variablesRead = false;
  int32_t savedCalculation = 1;
  StatusState status;
  SlackState slack;
  ConstraintTable functions;
  bool functionsRead = false;
  int32_t mode = -1;  // scenario mode while a problem is read: -1 none, 0 to 2
  ScenarioData scenarios;
  ModelCounters counters;
  std::vector<double> lhsScratch, rhsScratch, cellOrder;
  // The variable cells' values as this run last wrote them, while nothing else may have written
  // them since (see ForgetWrittenCells): an evaluation then writes only the cells that change.
  std::vector<double> writtenCells;
  bool writtenCellsKnown = false;
  // Where each common variable's cell lies, for one-variable writes (built at the first such write).
  struct VariableCell {
    IDSHEET sheet = 0;
    int32_t row = -1, column = -1, position = -1;
    bool repeated = false;  // the cell stands more than once in the variable area
  };
  std::vector<VariableCell> variableCells;

  ProgressState progress;

  // Engine-limit cells (Solve action 9).
  XlValuePtr limitCells;
  XlValuePtr limitValues;

  std::array<EngineEntry, kEngineEntryCount> entries{};
  std::array<EngineSlot, kEngineSlotCount> slots{};
  std::array<std::wstring, kEngineSlotCount> engineFiles;
  int32_t currentEngine = -1;

  LocalSolveState local;
  int32_t keptAction = 0;
  std::string moduleFolder;  // with its final backslash
  HMODULE module = nullptr;  // the module that exports the callbacks (given at attach)
  int32_t openedEngine = -1; // the engine opened for its parameters, or -1
  HMODULE openedLibrary = nullptr;        // its library, kept until it is closed (an engine library)
  EngineEntryPoint openedFree = nullptr;  // the library's Free
  std::wstring runNote;      // why the last run ended without running (a strategy not carried)
  int32_t setupResult = 0;   // the result of a failed set-up when it is not 13 (8: too many variable cells)
  int64_t variableCellsOver = 0;  // with setupResult 8: the variable cells counted (at least), 0 if not counted
  ModelFault modelFault;     // why the model's names could not be read, for the message of result 13
  CellFault cellFault;       // the first model cell of this solve whose value could not be read as a number

  bool interpreterBuilt = false;
  // The interpreter's class of the model found for an engine of linear and quadratic models when
  // no diagnosis was asked for (0 otherwise); ordinal 28 code 37 answers it when it refuses the
  // model (4 smooth nonlinear, 5 non-smooth).
  int32_t structureClass = 0;
  bool diagnosisDone = false;
  // Set when the spreadsheet refused a write of variable cells during an engine's run: the cells do
  // not show the point the engine reports, so its run cannot answer success.
  bool cellWriteRefused = false;
  int32_t engineCount = 3;

  std::vector<double> savedValues;
  bool hasSavedValues = false;

  std::array<void*, kResultBufferCount> buffers{};
  std::array<size_t, kResultBufferCount> bufferSizes{};  // bytes of each buffer (0: none)
  std::array<ResultBufferKind, kResultBufferCount> bufferKinds{};

  CKestova* sibling = nullptr;
  std::vector<SiblingAreaEntry> siblingAreas;

  int64_t startTime = 0, endTime = 0;
  double recordedObjective = 0;
  // The integer types of the last engine run's variables (0 continuous), kept after the run so
  // that the result message can tell whether the point kept meets the integer constraints.
  std::vector<int32_t> lastRunTypes;
  // Whether the point a run stopped at a limit (or by the user) kept meets the model, judged as a
  // solution's point is (rows measured against their terms); none when the run was not so judged.
  std::optional<bool> lastStopMeetsModel;
  SolveStatistics statistics;

  struct SheetName {
    std::wstring name;
    IDSHEET id = 0;
  };
  std::vector<SheetName> sheetNames;
  bool sheetNamesBuilt = false;

  UserIterationCallback* iterationCallback = nullptr;
  UserFunctionCallback* functionCallback = nullptr;
  UserJacobianCallback* jacobianCallback = nullptr;
  UserHessianCallback* hessianCallback = nullptr;
  void* evaluatorObject = nullptr;
  void* dependencyUser = nullptr;
  void* dependencyCallback = nullptr;
  void* dependencyData = nullptr;
  intptr_t dependencyLast = 0;

  SolutionStore solutions;

  // Services of later layers (not owned; null: the service is absent).
  InterpreterService* interpreter = nullptr;
  InterpreterModelBuilder* modelBuilder = nullptr;
  TrialSolutionPause* pause = nullptr;
  ReportStore* reports = nullptr;
  FormulaStructure* structure = nullptr;
  SlackAdjuster* slackAdjuster = nullptr;
  // The core's own formula-structure reader, installed as `structure` at attach.
  std::unique_ptr<FormulaStructure> ownStructure;
  // The core's own store of result records, installed as `reports` at attach.
  std::unique_ptr<ReportStore> ownReports;
  // The interpreter bridge, installed as `interpreter` and `modelBuilder` by the add-in.
  std::unique_ptr<InterpreterService> ownInterpreter;
};

// The model fault of the slot's context (kind kModelFaultNone when the last read found none).
const ModelFault* GetModelFault();

// Attach (reason 1) creates the context in its thread-local slot and records the module's folder;
// detach (reason 0) frees it and the slot. Returns 1.
int SetupSolveContext(HMODULE module, DWORD reason);
// The context of the slot, or null.
SolveContext* GetSolveContext();

// Result buffers: writing frees what the slot held; null for a size of 0 or a failed allocation.
void* WriteResultBuffer(SolveContext& context, int index, size_t bytes, ResultBufferKind kind = ResultBufferKind::Raw);
// The kind of what result buffer `index` of the slot's context holds (Raw also when it holds nothing).
ResultBufferKind GetSolveBufferKind(int index);
void FreeResultBuffers(SolveContext& context);

// The engine interface's allocation pair.
void* CallocOrNull(size_t bytes);
void FreeIfNotNull(void* block);

// Power-of-two scaling of the LP engine: the unbiased binary exponent (0 for 0), and x times 2^n
// with ldexp's overflow and underflow (infinity or a denormal/zero, never a wrapped exponent).
int BinaryExponent(double x);
double ScaleByPowerOfTwo(double x, int n);

// Accessors for other subsystems (each takes the context from the slot).
extern "C" {
void* GetSolveBuffer(int index);
// The size in bytes of result buffer `index` (0 when there is none).
size_t GetSolveBufferSize(int index);
int StoreProblemSizes(SolveContext* context);
void GetSolveStatistics(DWORD* milliseconds, int32_t* iterations, int32_t* subproblems, int32_t* localSolutions,
                        int32_t* functionEvals, int32_t* jacobianEvals, int32_t* hessianEvals);
SolutionStore* GetSolutionStore();
int32_t GetProblemRowCount();
// The function-table entries that are not plain variable bounds (flag 0x100): their count, and for
// each its index into the table (indexes) and whether its right side follows the variables (0x200,
// as 0 or 1, into dependsOnVariables; either array may be null). ListModelFunctions answers the
// table, or null without a problem.
int32_t CountModelFunctions();
const ConstraintTable* ListModelFunctions(int32_t* indexes, int32_t* dependsOnVariables);
// Both maps (count entries each) zeroed, then for every cell position i of the variable area its
// variable index into map[i] and i into inverse[index]; the variable area into *area. Positions or
// indexes at or beyond count are left out. 1, or 0 without a problem or when something throws.
int32_t GetVariableOrder(int32_t count, int32_t* map, int32_t* inverse, const VariableArea** area);
int32_t GetProblemBounds(double* varUpper, double* varLower, double* conUpper, double* conLower);
int32_t GetProblemVarTypes(int32_t* types);
int32_t GetProblemInfo(int32_t code);
// The rows at x (engine order: constraints, then the objective) as the engines' function callback
// gives them without a program's function evaluator; 1 on success.
int32_t EvaluateProblemFunctions(const double* x, double* f);
int32_t GetProblemAlldifferentGroups(int32_t* starts, int32_t* members);
int32_t GetProblemConeStructure(int32_t* kinds, int32_t* starts, int32_t* members);
SolveContext* RegisterEvaluatorCallbacks(UserIterationCallback* iteration, UserFunctionCallback* function,
                                         UserJacobianCallback* jacobian, UserHessianCallback* hessian,
                                         void* evaluator);
void GetEvaluatorCallbacks(UserIterationCallback** iteration, UserFunctionCallback** function,
                           UserJacobianCallback** jacobian, UserHessianCallback** hessian, void** evaluator);
SolveContext* RegisterDependencyCallback(void* user, void* callback, void* data, intptr_t last);
}
