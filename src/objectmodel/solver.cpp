// Solver, its bridges, OptIIS and SolverCollection (see solver.h).
#include "objectmodel/solver.h"

#include <cwctype>
#include <functional>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_names.h"
#include "macroapi/finish_hooks.h"
#include "macroapi/macro_args.h"
#include "macroapi/macro_exports.h"
#include "macroapi/solve_finish.h"
#include "model/model_addin.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "objectmodel/blocks.h"
#include "objectmodel/buffers.h"
#include "objectmodel/engines.h"
#include "objectmodel/enumerations.h"
#include "objectmodel/evaluators.h"
#include "solve/result_records.h"
#include "solve/solve_context.h"

namespace Ambrel::COMSDK {
namespace {

// Lets a program run solves and infeasibility searches on a problem and read their outcome.
// Optimize registers bridge objects with the solve core, runs the solve and takes them back;
// meanwhile the bridges refresh the problem's blocks and fire the program's evaluators, whose
// answers can stop the run. The begin bridge rebuilds the blocks before the solve and the end
// bridge fills them from the report record. Values cross between model order and solve-core order
// through the problem's variableOrderMap. A process-wide flag keeps Optimize and IISFind from
// running inside one another.
constexpr int32_t kConstraint = 8, kObjective = 4;
static_assert(Engine_Action_Stop == kUserStopAnswer, "an evaluator's Stop is the solve core's stop answer");
// The largest int32_t means no limit on the number of solutions; a 0 given or stored for
// solver_nso is turned into it.
constexpr int32_t kAllSolutions = 2147483647;

// An omitted argument, as a macro omits one.
VARIANT Missing() { return Ambrel::Macro::ErrorResult(DISP_E_PARAMNOTFOUND); }
using Ambrel::Macro::BoolResult;

// Only the first argument is given and the other three are left out. Optimize calls this before it
// starts a solve, and FinalRelease when the object goes away.
int32_t FinishKeeping() { return SolvFinish(BoolResult(true), Missing(), Missing(), Missing()); }

// Screen updating off, calculation manual and the problem's sheet active for a run of the solve
// core; all three back at the end.
class CSolveFrame {
 public:
  // The member m_active is built before this body runs, so the problem's sheet is already active
  // when the calculation mode is read and changed.
  explicit CSolveFrame(Problem& problem) : m_active(problem) {
    try {
      m_calculation = Excel::g_excelApp.GetCalculation();
      Excel::g_excelApp.PutCalculation(-4135);
      // Set only once the change has succeeded, so that the destructor never writes back a mode
      // that was not read.
      m_restoreCalculation = true;
    } catch (Excel::CComException&) {
    }
  }
  // Runs before m_active is destroyed, so the calculation mode comes back while the problem's
  // sheet is still active. An exception leaving a destructor would end the process, hence the
  // catch of everything.
  ~CSolveFrame() {
    try {
      if (m_restoreCalculation) Excel::g_excelApp.PutCalculation(m_calculation);
    } catch (...) {
    }
  }
  CSolveFrame(const CSolveFrame&) = delete;
  CSolveFrame& operator=(const CSolveFrame&) = delete;

 private:
  CActiveWorksheet m_active;
  LONG m_calculation = -4105;
  bool m_restoreCalculation = false;
};

// One solve at a time: a program's handler that asks for a solve from inside the running one (an
// evaluator's Evaluate calling Optimize or IISFind) is refused, never run inside the first.
bool g_solving = false;
class CSolvingScope {
 public:
  // The destructor clears the flag instead of restoring an earlier value, so scopes must not nest:
  // test g_solving first, as Optimize and IISFind do. An inner scope would mark the outer solve as
  // ended.
  CSolvingScope() { g_solving = true; }
  ~CSolvingScope() { g_solving = false; }
  CSolvingScope(const CSolvingScope&) = delete;
  CSolvingScope& operator=(const CSolvingScope&) = delete;
};
constexpr wchar_t kSolving[] = L"A solve is running: Optimize and IISFind wait until it ends.";

// Null when the solver has no problem or the problem no evaluators; the bridges then have nobody
// to tell.
EvaluatorCollection* Evaluators(Solver& solver) {
  Problem* problem = solver.Owner();
  return problem ? EvaluatorsOf(*problem) : nullptr;
}

// The objective block of the problem, when it has one.
Function* ObjectiveBlock(Problem& problem) {
  // currentObjective is an index into the function blocks, -1 when there is no objective. It is
  // also checked against the list, which may be shorter than the index expects.
  FunctionCollection* functions = FunctionsOf(problem);
  if (!functions || problem.currentObjective < 0) return nullptr;
  const std::vector<Function*> blocks = functions->Blocks();
  return static_cast<size_t>(problem.currentObjective) < blocks.size() ? blocks[static_cast<size_t>(problem.currentObjective)]
                                                                        : nullptr;
}

// Whether the problem's current engine is a population engine (its statistics are population figures).
bool PopulationEngine(Problem& problem) {
  // An engine that cannot be fetched or has no description counts as not a population engine. The
  // name is upper-cased first, so its spelling in the engine's description may vary in case.
  CComPtr<IDispatch> engine;
  if (FAILED(problem.get_Engine(&engine))) return false;
  const auto* e = dynamic_cast<Engine*>(engine.p);
  if (!e || !e->Info()) return false;
  std::wstring name = e->Info()->m_engineName;
  for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return name == L"STANDARD EVOLUTIONARY" || name == L"HURLOW SOLVER";
}

// A block's result vectors made n long (zeros), and element i filled from one element's results.
void ResizeResults(BlockValues& v, size_t n) {
  // assign overwrites what an earlier solve left, so an element without a result in the new record
  // shows 0 and not an old figure.
  for (DoubleStorage* vector : {&v.dual, &v.dualLower, &v.dualUpper, &v.mean, &v.stdDev, &v.minimum, &v.maximum})
    (*vector)->assign(n, 0.0);
}
// Writes without a range check: ResizeResults must have run on the same block with a size above
// `i`.
void Store(BlockValues& v, size_t i, const ElementResults& r) {
  (*v.dual)[i] = r.dual;
  (*v.dualLower)[i] = r.dualLower;
  (*v.dualUpper)[i] = r.dualUpper;
  (*v.mean)[i] = r.mean;
  (*v.stdDev)[i] = r.stdDev;
  (*v.minimum)[i] = r.minimum;
  (*v.maximum)[i] = r.maximum;
}

}  // namespace

// ---- bridges -------------------------------------------------------------------------------------

// The answer goes back with the not-handled word set: the solve core keeps its own progress
// handling, and takes a Stop (Engine_Action_Stop, kUserStopAnswer) as the user's stop.
int32_t CIterationBridge::Call(int32_t flags, int32_t count, double value, int32_t* notHandled) {
  if (notHandled) *notHandled = 1;
  Problem* problem = m_solver.Owner();
  EvaluatorCollection* evaluators = Evaluators(m_solver);
  if (!problem || !evaluators) return 0;
  // The objective block shows the reported value before any evaluator fires, so a handler that
  // reads the block sees the figure of this call.
  if (Function* objective = ObjectiveBlock(*problem)) {
    std::vector<double>& current = *objective->Values().current;
    if (current.empty()) current.resize(1);
    current[0] = value;
  }
  int32_t answer = 0;
  // The first answer other than 0 ends the chain and goes back to the solve core. With flags 0x18
  // and a new count, the subproblem, new-solution and iteration evaluators fire in that order;
  // with flags 8 only the iteration evaluators do.
  if (flags & 0x10) {
    answer = evaluators->Fire(kEvalSubproblem);
    if (answer == 0 && count != m_solver.lastSolutionCounter) {
      // The count is noted before the evaluators fire, so the same solution is announced once. If
      // count goes from 2 to 3, one call fires kEvalNewSolution and the next call with 3 does not.
      // After a subproblem answer other than 0 the count is not noted, and the solution still
      // counts as new at the next call.
      m_solver.lastSolutionCounter = count;
      answer = evaluators->Fire(kEvalNewSolution);
    }
    if (answer == 0 && (flags & 8)) answer = evaluators->Fire(kEvalIteration);
  } else if (flags & 8) {
    answer = evaluators->Fire(kEvalIteration);
  }
  return answer;
}

int32_t CFunctionBridge::Call(const double* x, double* f, int32_t* notHandled) {
  // The word stays 1 on each early return, and becomes 0 only after `f` has been filled.
  if (notHandled) *notHandled = 1;
  Problem* problem = m_solver.Owner();
  EvaluatorCollection* evaluators = Evaluators(m_solver);
  if (!problem || !evaluators || !x || !f) return 0;
  VariableCollection* variables = VariablesOf(*problem);
  FunctionCollection* functions = FunctionsOf(*problem);
  if (!variables || !functions) return 0;
  // The engine's point is in the solve core's variable order: each model position goes through
  // the problem's order map, and no index beyond the engine's variables is read.
  const int32_t engineVariables = GetProblemInfo(0);
  const std::vector<int32_t>& map = problem->variableOrderMap;
  size_t position = 0;
  for (Variable* block : variables->Blocks()) {
    std::vector<double>& current = *block->Values().current;
    // `position` runs on across the blocks. With map {2, 0, 1} and blocks of sizes 2 and 1, the
    // first block gets x[2] and x[0], the second x[1]. A position past the map's end is used as
    // the index itself, and an index outside the engine's variables gives 0.
    for (double& value : current) {
      const int32_t d = position < map.size() ? map[position] : static_cast<int32_t>(position);
      value = d >= 0 && d < engineVariables ? x[d] : 0.0;
      ++position;
    }
  }
  // The rows in the engine's order are the constraint blocks in collection order, then the
  // objective block (the last one wins); `visit` gets each block's values with its first row.
  const size_t rows = static_cast<size_t>(std::max(GetProblemInfo(1), 0));
  // Used once to write the blocks and once to read them, so both passes give a value the same row.
  // Constraint blocks of sizes 2 and 1 take rows 0 to 2 and a one-cell objective row 3, wherever
  // it stands in the collection. Values beyond `rows` are not visited, which keeps `own` and `f`
  // within their length.
  const auto forEachRow = [&](const std::function<void(double& value, size_t row)>& visit) {
    size_t offset = 0;
    Function* objective = nullptr;
    const auto take = [&](Function* block) {
      for (double& value : *block->Values().current)
        if (offset < rows) visit(value, offset++);
    };
    for (Function* block : functions->Blocks()) {
      if (block->Type() == kObjective) objective = block;
      else if (block->Type() == kConstraint) take(block);
    }
    if (objective) take(objective);
  };
  // The blocks show the model's own values at the point, so that the program judges (and may
  // veto) what the engine gets; nothing else would bring them up to date during a solve.
  std::vector<double> own(std::max<size_t>(rows, 1), 0.0);
  const int32_t evaluated = EvaluateProblemFunctions(x, own.data());
  forEachRow([&](double& value, size_t row) { value = own[row]; });
  // The evaluators fire between the two passes: they see the model's values in the blocks, and
  // whatever they change there is what the second pass copies to `f`.
  const int32_t answer = evaluators->Fire(kEvalFunction);
  forEachRow([&](double& value, size_t row) { f[row] = value; });
  if (notHandled) *notHandled = 0;
  return evaluated ? answer : 0;
}

// Only tells the evaluators that a gradient is wanted. Their answer is not used and no derivatives
// are written, so the call goes back as not handled.
int32_t CJacobianBridge::Call(void*, void*, intptr_t, const double*, int32_t, int32_t* notHandled) {
  if (notHandled) *notHandled = 1;
  if (EvaluatorCollection* evaluators = Evaluators(m_solver)) evaluators->Fire(kEvalGradient);
  return 0;
}

// Works as the Jacobian bridge does: the evaluators are told, and the call goes back as not
// handled.
int32_t CHessianBridge::Call(void*, void*, intptr_t, const double*, int32_t, intptr_t, int32_t* notHandled) {
  if (notHandled) *notHandled = 1;
  if (EvaluatorCollection* evaluators = Evaluators(m_solver)) evaluators->Fire(kEvalHessian);
  return 0;
}

int32_t CSolveBridge::Begin(SolveContext*) {
  Problem* problem = m_solver.Owner();
  if (!problem) return 1;
  try {
    // With false, the synchronisation neither starts nor stops a reading of the model, but uses
    // the one that the solve core holds for this solve. It comes before the initial values are
    // read, so that they go into the blocks as the names now describe them.
    problem->SyncFromNames(false);
    if (VariableCollection* variables = VariablesOf(*problem)) variables->ReadInitialValues();
    if (FunctionCollection* functions = FunctionsOf(*problem)) functions->ReadInitialValues();
  } catch (...) {
    // A block that cannot be read leaves its values as they were; the solve goes on.
  }
  return 1;
}

int32_t CSolveBridge::End(SolveContext*) {
  Problem* problem = m_solver.Owner();
  if (!problem) return 1;
  try {
    // The record may be null, for instance when the buffer holds another kind of result.
    // VariableResults and RowResults then give zeros, and the blocks are cleared rather than left
    // with old figures.
    const ReportRecord* record = CurrentReportRecord();
    const bool population = PopulationEngine(*problem);
    const std::vector<int32_t>& map = problem->variableOrderMap;
    if (VariableCollection* variables = VariablesOf(*problem)) {
      size_t position = 0;
      for (Variable* block : variables->Blocks()) {
        int32_t n = 0;
        block->get_Size(&n);
        BlockValues& v = block->Values();
        ResizeResults(v, static_cast<size_t>(std::max(n, 0)));
        for (size_t i = 0; i < static_cast<size_t>(std::max(n, 0)); ++i, ++position) {
          // A position past the map's end becomes -1 and so gets zeros. Unlike the function
          // bridge, this does not fall back on the position itself.
          const int32_t d = position < map.size() ? map[position] : -1;
          Store(v, i, VariableResults(record, population, d));
        }
      }
      // Comes after the loop, once each variable block has its result vectors at their new length.
      variables->ReadFinalValues();
    }
    if (FunctionCollection* functions = FunctionsOf(*problem)) {
      // The engine's rows are the constraint blocks' elements in block order.
      int32_t row = 0;
      for (Function* block : functions->Blocks()) {
        int32_t n = 0;
        block->get_Size(&n);
        BlockValues& v = block->Values();
        ResizeResults(v, static_cast<size_t>(std::max(n, 0)));
        // The objective block has been cleared above but takes no row. With blocks of 2 constraint
        // cells, the objective and 3 constraint cells, the last block starts at row 2.
        if (block->Type() != kConstraint) continue;
        for (size_t i = 0; i < static_cast<size_t>(std::max(n, 0)); ++i, ++row) {
          Store(v, i, RowResults(record, population, row));
        }
        // A right side that follows the variables has moved with them: the limits are its value
        // at the final point, as the reports show them.
        if (!block->RightSide().empty()) ShowRightSide(block->ModelIndex(), *v.lower, *v.upper);
      }
      functions->ReadFinalValues();
    }
  } catch (...) {
    // The results that could be read stay; the solve's own outcome stands.
  }
  return 1;
}

// ---- OptIIS --------------------------------------------------------------------------------------

HRESULT OptIIS::get_NumBounds(int32_t* value) {
  // Counts variables and not bound items: one with both a lower and an upper item is a single
  // entry. The count is 0 until IISFind has found a subset.
  if (!value) return E_POINTER;
  *value = static_cast<int32_t>(subset.boundIndices.size());
  return S_OK;
}
HRESULT OptIIS::get_NumConstraints(int32_t* value) {
  if (!value) return E_POINTER;
  *value = static_cast<int32_t>(subset.constraintIndices.size());
  return S_OK;
}

// The buffer gets its own copy of the values, so one that a program still holds does not change
// when a later IISFind replaces the subset.
HRESULT OptIIS::Hand(ClassId id, const std::vector<int32_t>& values, IDispatch** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  return MakeIntegerBuffer(id, std::make_shared<std::vector<int32_t>>(values), true, value);
}
// Entry i of this buffer belongs to entry i of BoundStatus; ConstraintIndex and ConstraintStatus
// pair in the same way. The indexes are 0-based and in the solve core's order.
HRESULT OptIIS::get_BoundIndex(IDispatch** value) { return Hand(ClassId::IntegerBufferRO, subset.boundIndices, value); }
HRESULT OptIIS::get_BoundStatus(IDispatch** value) {
  return Hand(ClassId::IIS_StatusBufferRO, subset.boundStatus, value);
}
HRESULT OptIIS::get_ConstraintIndex(IDispatch** value) {
  return Hand(ClassId::IntegerBufferRO, subset.constraintIndices, value);
}
HRESULT OptIIS::get_ConstraintStatus(IDispatch** value) {
  return Hand(ClassId::IIS_StatusBufferRO, subset.constraintStatus, value);
}

// ---- Solver --------------------------------------------------------------------------------------

Solver::Solver() = default;

// Failures of the finish are swallowed here, since the object is going away and there is no caller
// to report them to.
void Solver::FinalRelease() {
  m_iis.Release();
  try {
    FinishKeeping();
  } catch (...) {
  }
}

HRESULT Solver::get_Problem(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined.");
  *value = static_cast<IProblem*>(problem);
  (*value)->AddRef();
  return S_OK;
}

// A problem has one solver, so the index is 0, the one number that SolverCollection::get_Item
// accepts.
HRESULT Solver::get_Index(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  return S_OK;
}

// Gives the result code that the last Optimize on this object noted; IISFind does not change it.
HRESULT Solver::get_OptimizeStatus(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_status;
  return S_OK;
}

// The object is created on first use and then kept. IISFind replaces the subset inside it, so a
// program that holds the OptIIS from an earlier call sees the new result through it.
OptIIS* Solver::Subset() {
  if (!m_iis && FAILED(CreateObject(ClassId::OptIIS, IID_IDispatch, reinterpret_cast<void**>(&m_iis)))) return nullptr;
  return dynamic_cast<OptIIS*>(m_iis.p);
}

HRESULT Solver::get_OptIIS(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  if (!Subset()) return E_OUTOFMEMORY;
  *value = m_iis;
  (*value)->AddRef();
  return S_OK;
}

// Answers with the number of stored solutions when there are any, and otherwise with the limit
// from solver_nso. A value just put is therefore not read back while a solve's solutions are still
// stored.
HRESULT Solver::get_NumSolutions(int32_t* value) {
  if (!value) return E_POINTER;
  *value = kAllSolutions;
  const SolutionStore* store = GetSolutionStore();
  if (store && store->count != 0) {
    *value = store->count;
    return S_OK;
  }
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return S_OK;
  return Guard([&] {
    // Both a missing name and a stored 0 read as kAllSolutions.
    const double stored = GetNameNumber(L"solver_nso", problem->Worksheet(), kAllSolutions);
    *value = stored == 0 ? kAllSolutions : static_cast<int32_t>(stored);
    return S_OK;
  });
}

HRESULT Solver::put_NumSolutions(int32_t value) {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem is not defined");
  return Guard([&] {
    try {
      // A 0 is written as 2147483647 and other values as they are, so 10 is stored as 10.
      problem->Worksheet().GetNames().AddLong(L"solver_nso", value == 0 ? kAllSolutions : value, FALSE);
      return S_OK;
    } catch (Excel::CComException& failure) {
      return Error(failure.GetErrorMessage());
    }
  });
}

HRESULT Solver::get_SolutionIndex(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_solutionIndex;
  return S_OK;
}

// Choosing a solution loads its point into the variable blocks and its value into the objective
// block. Only the blocks' vectors are written here, not the cells of the sheet.
HRESULT Solver::put_SolutionIndex(int32_t k) {
  if (k < 0) return Error(L"Out of bounds.");
  const SolutionStore* store = GetSolutionStore();
  const int32_t count = store ? store->count : 0;
  // Index 0 is accepted without any stored solution, and nothing is loaded then. With 3 solutions,
  // 0 to 2 pass and 3 is out of bounds.
  if (k >= count) return k == 0 ? S_OK : Error(L"Out of bounds.");
  // The store may count more solutions than it lists, so the list's own length is checked before
  // it is indexed.
  if (!store || static_cast<size_t>(k) >= store->entries.size()) return Error(L"Solutions are not listed.");
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  return Guard([&] {
    const StoredSolution& solution = store->entries[static_cast<size_t>(k)];
    VariableCollection* variables = VariablesOf(*problem);
    // The stored point is in the solve core's order: each model position goes through the order
    // map, and a point shorter than the blocks leaves the missing values at 0.
    const std::vector<int32_t>& map = problem->variableOrderMap;
    size_t position = 0;
    if (variables)
      for (Variable* block : variables->Blocks()) {
        int32_t n = 0;
        const HRESULT hr = block->get_Size(&n);
        if (FAILED(hr)) return hr;
        BlockValues& v = block->Values();
        // The current values are cleared, so that missing entries show 0. The final values are
        // only brought to the same length, and those already there stay.
        v.current->assign(static_cast<size_t>(n), 0.0);
        if (v.final->size() != static_cast<size_t>(n)) v.final->resize(static_cast<size_t>(n), 0.0);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i, ++position) {
          const int32_t d = position < map.size() ? map[position] : static_cast<int32_t>(position);
          if (d >= 0 && static_cast<size_t>(d) < solution.values.size())
            (*v.current)[i] = solution.values[static_cast<size_t>(d)];
        }
      }
    if (Function* objective = ObjectiveBlock(*problem)) {
      BlockValues& v = objective->Values();
      v.current->assign(1, solution.objective);
      if (v.final->empty()) v.final->resize(1, 0.0);
    }
    // Set last, so that an error on the way leaves the index at the solution chosen before.
    m_solutionIndex = k;
    return S_OK;
  });
}

HRESULT Solver::get_SolverType(int32_t* value) {
  if (!value) return E_POINTER;
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem is not defined");
  return Guard([&] {
    // The name and the property number the first two types the other way round: stored 1 reads as
    // 2, stored 2 as 1, and 3 stays 3. A missing name takes the default 1 and so reads as 2.
    const double stored = GetNameNumber(L"solver_typ", problem->Worksheet(), 1);
    if (stored == 1) *value = 2;
    else if (stored == 2) *value = 1;
    else if (stored == 3) *value = 3;
    else return Error(L"Unknown solver type.");
    return S_OK;
  });
}

HRESULT Solver::put_SolverType(int32_t value) {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem is not defined");
  // The reverse of get_SolverType, with 0 for a number that has no stored form. The check comes
  // before the write, so a refused value leaves the name as it was.
  const int32_t stored = value == 1 ? 2 : value == 2 ? 1 : value == 3 ? 3 : 0;
  if (stored == 0) return Error(L"Unknown Solver type.");
  return Guard([&] {
    try {
      problem->Worksheet().GetNames().AddLong(L"solver_typ", stored, TRUE);
      return S_OK;
    } catch (Excel::CComException& failure) {
      return Error(failure.GetErrorMessage());
    }
  });
}

HRESULT Solver::MakeCurrent() {
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem not defined.");
  problem->put_Solver(static_cast<ISolver*>(this));
  return S_OK;
}

// The first argument, ReportSpecFile in the member table, is accepted but not read; the report is
// chosen by its name alone.
HRESULT Solver::Report(VARIANT, VARIANT name, VARIANT outline) {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem not defined.");
  return Guard([&] {
    using Ambrel::Macro::ReportKind;
    // Stays empty when the name cannot be turned into text or matches no report. That is answered
    // further down, after the check for available results.
    std::optional<ReportKind> kind;
    {
      // The conversion goes into a local variant, which leaves the caller's argument alone.
      // VariantClear then frees the string that the conversion made.
      VARIANT text;
      VariantInit(&text);
      if (SUCCEEDED(VariantChangeType(&text, &name, 0, VT_BSTR)))
        kind = Ambrel::Macro::ReportKindOf(CString(text.bstrVal ? text.bstrVal : L""), true);
      VariantClear(&text);
    }
    bool outlined = false;
    {
      VARIANT flag;
      VariantInit(&flag);
      // An omitted argument arrives as VT_ERROR and leaves outlining off, as does a value that
      // cannot become a number.
      if (outline.vt != VT_ERROR && SUCCEEDED(VariantChangeType(&flag, &outline, 0, VT_I4))) outlined = flag.lVal != 0;
    }
    CSolveFrame frame(*problem);
    // The Feasibility report runs its own analysis: after IISFind, which leaves no record behind,
    // an infeasible last solve is enough.
    const bool analysis = kind == ReportKind::Feasibility && GetModelAddin().GetLastResult() == 5;
    // Tested before the name, so without results even an unknown name gets this message.
    // Feasibility can pass with an empty buffer when the last result is 5.
    if (!GetSolveBuffer(1) && !analysis) return Error(L"No Reports available.");
    if (!kind || *kind == ReportKind::FeasibilityBounds) return Error(L"Unknown report type.");
    if (const std::optional<CString> refusal = Ambrel::Macro::ReportRefusal(*kind)) return Error(refusal->GetString());
    Ambrel::Macro::ReportCall call{*kind, outlined, 0, 0};
    if (*kind == ReportKind::Feasibility) call.first = call.second = 1;
    if (!Ambrel::Macro::WriteReports({call})) {
      CString text;
      text.Format(L"The %s report could not be written.", Ambrel::Macro::ReportTitle(*kind));
      return Error(text.GetString());
    }
    return S_OK;
  });
}

HRESULT Solver::Optimize() {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem not defined.");
  // Refused before anything is touched: the running solve keeps its frame, its callbacks and its
  // results.
  if (g_solving) return Error(kSolving);
  return Guard([&] {
    CSolvingScope solving;
    // Declared after the solving flag and so undone first: the flag still refuses a nested solve
    // while the calculation mode is put back.
    CSolveFrame frame(*problem);
    FinishKeeping();
    EvaluatorCollection* evaluators = EvaluatorsOf(*problem);
    // A bridge is registered only for events that someone listens to; the solve core gets null for
    // the rest. The iteration bridge serves three events, so a sink on any one of them is enough,
    // while the begin and end bridge is registered each time.
    const auto has = [&](int32_t type) { return evaluators && evaluators->HasSinks(type); };
    RegisterEvaluatorCallbacks(has(kEvalSubproblem) || has(kEvalIteration) || has(kEvalNewSolution) ? &m_iteration : nullptr,
                               has(kEvalFunction) ? &m_function : nullptr, has(kEvalGradient) ? &m_jacobian : nullptr,
                               has(kEvalHessian) ? &m_hessian : nullptr, &m_solve);
    VARIANT result = SolvSolve(BoolResult(true), Missing());
    VariantClear(&result);
    // The bridges belong to this object. Left registered, they would be called by later runs too,
    // such as those of IISFind, and could outlive the solver they point to.
    RegisterEvaluatorCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    // The outcome comes from the add-in's last result; the value returned by SolvSolve is only
    // freed.
    m_status = GetModelAddin().GetLastResult();
    return S_OK;
  });
}

// Solves first, and looks for a subset only when that solve is infeasible. S_OK with an empty
// subset therefore also covers a problem that has a solution.
HRESULT Solver::IISFind() {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem not defined.");
  if (g_solving) return Error(kSolving);
  return Guard([&] {
    CSolvingScope solving;
    CSolveFrame frame(*problem);
    GetModelAddin().GetEngineList();
    // Fetched before the first run, so that a failure to create the object is reported before
    // anything has been solved.
    OptIIS* iis = Subset();
    if (!iis) return E_OUTOFMEMORY;
    RunInExcel(1);
    // Emptied before the outcome is looked at, so that neither a feasible model nor a failed
    // search leaves an earlier subset on show.
    iis->subset = InfeasibleSubset();
    if (GetModelAddin().GetLastResult() != 5) return S_OK;
    const int32_t result = RunInExcel(4);
    // These four results count as a failed search. The same closing run is made as on success, and
    // the subset stays empty.
    if (result == 6 || result == 7 || result == 8 || result == 13) {
      RunInExcel(1);
      return Error(L"Error in calling IISFind.");
    }
    // The subset is copied out before the closing run, because no report record is left when
    // IISFind ends. If the record lacks an array it needs, the subset stays empty.
    if (std::optional<InfeasibleSubset> found = ReadInfeasibleSubset(CurrentReportRecord())) iis->subset = *found;
    RunInExcel(1);
    return S_OK;
  });
}

// ---- SolverCollection ----------------------------------------------------------------------------

HRESULT SolverCollection::get_Item(VARIANT index, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  VARIANT number;
  VariantInit(&number);
  // The index is converted to a number first, so the text "0" works as 0 does, while 1 or text
  // that is no number is refused. The converted variant holds a plain integer and needs no
  // clearing.
  if (FAILED(VariantChangeType(&number, &index, 0, VT_I4)) || number.lVal != 0) return Error(L"Invalid Index Value");
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  return problem->get_Solver(value);
}

HRESULT SolverCollection::get_Count(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 1;
  return S_OK;
}

// Lets For Each run over the collection: the single solver is fetched through get_Item with index
// 0 and put into a one-element enumerator.
HRESULT SolverCollection::get__NewEnum(IUnknown** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  CComPtr<IDispatch> solver;
  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_I4;
  zero.lVal = 0;
  const HRESULT hr = get_Item(zero, &solver);
  if (FAILED(hr)) return hr;
  VARIANT item;
  VariantInit(&item);
  item.vt = VT_DISPATCH;
  // The variant only borrows the pointer. The smart pointer `solver` owns the reference and
  // releases it on return, so the variant must not be cleared as well.
  item.pdispVal = solver;
  IEnumVARIANT* enumerator = nullptr;
  const HRESULT made = ole::atl::CreateEnumerator<IEnumVARIANT, VARIANT>(&item, 1, &enumerator);
  *value = enumerator;
  return made;
}

// ---- descriptions --------------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::NotImplemented;
using ole::atl::PropGet;
using ole::atl::PropPut;

// The numbers are the dispatch ids by which programs call the members, so they have to stay as
// they are. A property's get and put share one id. Members without an implementation keep their
// entry, and with it their name and id.
const OleMemberDesc kSolverMembers[] = {
    PropGet<&Solver::get_Problem>(1, L"Problem"),
    PropGet<&Solver::get_Index>(2, L"Index"),
    NotImplemented(3, L"SimulateStatus", INVOKE_PROPERTYGET, VT_I4),
    PropGet<&Solver::get_OptimizeStatus>(4, L"OptimizeStatus"),
    PropGet<&Solver::get_OptIIS>(5, L"OptIIS"),
    NotImplemented(6, L"NumSimulations", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(6, L"NumSimulations", INVOKE_PROPERTYPUT),
    NotImplemented(7, L"NumTrials", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(7, L"NumTrials", INVOKE_PROPERTYPUT),
    PropGet<&Solver::get_NumSolutions>(8, L"NumSolutions"),
    PropPut<&Solver::put_NumSolutions>(8, L"NumSolutions"),
    PropGet<&Solver::get_SolutionIndex>(9, L"SolutionIndex"),
    PropPut<&Solver::put_SolutionIndex>(9, L"SolutionIndex"),
    NotImplemented(10, L"SimulationIndex", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(10, L"SimulationIndex", INVOKE_PROPERTYPUT),
    PropGet<&Solver::get_SolverType>(11, L"SolverType"),
    PropPut<&Solver::put_SolverType>(11, L"SolverType"),
    NotImplemented(12, L"FunctionIndex", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(13, L"FunctionType", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(14, L"FunctionCurrent", INVOKE_PROPERTYGET, VT_DISPATCH),
    Method<&Solver::MakeCurrent>(15, L"MakeCurrent"),
    Method<&Solver::Report>(16, L"Report", L"ReportSpecFile?,ReportName?,ReportOutline?"),
    NotImplemented(17, L"Simulate", INVOKE_FUNC),
    Method<&Solver::Optimize>(18, L"Optimize"),
    Method<&Solver::IISFind>(19, L"IISFind"),
};
// Two ids have a fixed meaning in Automation: 0 makes Item the default member, so that a program
// can index the collection directly, and -4 is where For Each looks for the enumerator.
const OleMemberDesc kSolverCollectionMembers[] = {
    PropGet<&SolverCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&SolverCollection::get_Count>(1, L"Count"),
    NotImplemented(2, L"Add", INVOKE_FUNC),
    NotImplemented(3, L"Insert", INVOKE_FUNC),
    NotImplemented(4, L"Clear", INVOKE_FUNC),
    NotImplemented(5, L"Remove", INVOKE_FUNC),
    PropGet<&SolverCollection::get__NewEnum>(-4, L"_NewEnum"),
};
// Each entry is a property get without a put: a program can read the subset, and only IISFind
// changes it.
const OleMemberDesc kOptIISMembers[] = {
    PropGet<&OptIIS::get_NumBounds>(1, L"NumBounds"),
    PropGet<&OptIIS::get_NumConstraints>(2, L"NumConstraints"),
    PropGet<&OptIIS::get_BoundIndex>(3, L"BoundIndex"),
    PropGet<&OptIIS::get_BoundStatus>(4, L"BoundStatus"),
    PropGet<&OptIIS::get_ConstraintIndex>(5, L"ConstraintIndex"),
    PropGet<&OptIIS::get_ConstraintStatus>(6, L"ConstraintStatus"),
};
const OleTypeDesc kSolverDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Solver, kSolverMembers, nullptr);
const OleTypeDesc kSolverCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::SolverCollection, kSolverCollectionMembers, nullptr);
const OleTypeDesc kOptIISDesc = AMBREL_OM_INTERFACE_DESC(ClassId::OptIIS, kOptIISMembers, nullptr);

}  // namespace

AMBREL_OM_CLASS(Solver, kSolverDesc)
AMBREL_OM_CLASS(SolverCollection, kSolverCollectionDesc)
AMBREL_OM_CLASS(OptIIS, kOptIISDesc)

}  // namespace Ambrel::COMSDK
