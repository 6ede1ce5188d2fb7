// Problem: the root of the object model, bound to one worksheet whose hidden solver_ names hold
// its model. It keeps no copy of the model: its variable and function blocks are rebuilt from the
// names (SyncFromNames), and programs change the model through the macro interface and the few
// names the problem writes itself (solver_opt, solver_eng, solver_lin, solver_typ, solver_ver).
//
// Children: each slot holds one counted reference to an object the problem made on first use.
// The classes of the slots (Model, Solver, EngineCollection, SolverCollection,
// EvaluatorCollection, VariableCollection, FunctionCollection) are bound by their own files; when
// such a class derives from CProblemChild (problem_child.h), the problem calls its
// OnCreatedByProblem right after making it (that is where a collection fills or resets itself)
// and the child learns its owner through a ProblemRef that empties when the problem goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hostbridge/excel_workbook.h"
#include "hostbridge/scope_guards.h"
#include "objectmodel/model_plan.h"
#include "objectmodel/om_object.h"
#include "objectmodel/problem_child.h"

AMBREL_OM_INTERFACE(IProblem, ClassId::Problem);

namespace Ambrel::COMSDK {

// The slots of a problem's children, in the order they are released.
enum class ProblemSlot { Model, Solver, Case, Engines, Solvers, Evaluators, Variables, Functions, Cases, Count };

class Problem : public CDispatchObject<Problem, IProblem, ClassId::Problem> {
 public:
  AMBREL_OM_COM_MAP(Problem)
  Problem();
  virtual ~Problem();
  HRESULT FinalConstruct();

  // IProblem (DISPIDs in the member table of problem.cpp).
  HRESULT get_ProblemType(int32_t* value);
  HRESULT put_ProblemType(int32_t value);
  HRESULT get_Name(BSTR* value);
  HRESULT put_Name(BSTR value);
  HRESULT get_Solver(IDispatch** value);
  HRESULT put_Solver(IDispatch* value);
  HRESULT get_Engine(IDispatch** value);
  HRESULT put_Engine(IDispatch* value);
  HRESULT get_Model(IDispatch** value);
  HRESULT get_Case(IDispatch** value);
  HRESULT put_Case(IDispatch* value);
  HRESULT get_VarDecision(IDispatch** value);
  HRESULT put_VarDecision(IDispatch* value);
  HRESULT get_FcnConstraint(IDispatch** value);
  HRESULT put_FcnConstraint(IDispatch* value);
  HRESULT get_FcnObjective(IDispatch** value);
  HRESULT put_FcnObjective(IDispatch* value);
  HRESULT get_ObjectiveIndex(int32_t* value);
  HRESULT put_ObjectiveIndex(int32_t value);
  HRESULT get_Engines(IDispatch** value);
  HRESULT get_Solvers(IDispatch** value);
  HRESULT get_Evaluators(IDispatch** value);
  HRESULT get_Variables(IDispatch** value);
  HRESULT get_Functions(IDispatch** value);
  HRESULT get_Cases(IDispatch** value);
  HRESULT Init(VARIANT worksheet);
  HRESULT Load(VARIANT areaOrModelName, VARIANT fileFormat);
  HRESULT Save(VARIANT area, VARIANT modelName, VARIANT fileFormat);
  HRESULT get_ProblemConvex(int32_t* value);
  HRESULT put_ProblemConvex(int32_t value);

  // For the other classes of the object model.
  ProblemRef Ref() const { return m_anchor; }
  Excel::CExcelWorksheet& Worksheet() { return m_worksheet; }
  bool IsBound() const { return m_worksheet.GetIDispatch() != nullptr; }
  // Makes the variable and function collections when there are none and synchronises them once.
  void EnsureModelObjects();
  // Rebuilds the blocks from the names (see problem_sync.cpp); `run` has the solve core read the
  // model for the call.
  void SyncFromNames(bool run);
  void ReleaseChildren();
  // The child of a slot, made on first use (CLASS_E_CLASSNOTAVAILABLE when its class has no
  // implementation in this build); a new reference in *child.
  HRESULT GetChild(ProblemSlot slot, IDispatch** child);
  IDispatch* PeekChild(ProblemSlot slot) const { return m_children[static_cast<size_t>(slot)]; }

  // What the last synchronisation found (see model_plan.h).
  ModelPlan lastPlan;
  // Model state of the synchronisation, read by the solve bridge.
  std::vector<int32_t> variableOrderInverse;
  std::vector<int32_t> variableOrderMap;
  bool synchronising = false;
  int32_t currentDecision = -1;
  int32_t currentConstraint = -1;
  int32_t currentObjective = -1;

 private:
  HRESULT ChildResult(ProblemSlot slot, IDispatch** value);
  HRESULT ItemOf(ProblemSlot slot, int32_t index, IDispatch** value);
  HRESULT PutFunctionBlock(IDispatch* block, bool objective);
  void RebuildFromZym();
  std::optional<FunctionBlockPlan> ConstraintBlock(int32_t c, bool rightSideFollowsVariables);

  std::shared_ptr<ProblemAnchor> m_anchor;
  Excel::CExcelWorksheet m_worksheet;
  CComPtr<IDispatch> m_children[static_cast<size_t>(ProblemSlot::Count)];
  int32_t m_problemType;
  int32_t m_convexity;
};

// A constraint whose right side follows the variables, lies on another sheet or is a formula is
// solved as "left side - right side" against 0. Its block shows the constraint as written: each
// finite limit of the row (entry c of the solve core's table) becomes the right side's value at
// the cells' current point. False, leaving the limits, when the solve core does not hold the model,
// the entry has a constant right side or the right side is not a number.
bool ShowRightSide(int32_t c, std::vector<double>& lower, std::vector<double>& upper);

// The guard of a member that works on a problem's worksheet: screen updating off, calculation
// manual, the problem's sheet active; all three back at the end.
class CActiveWorksheet {
 public:
  explicit CActiveWorksheet(Problem& problem);
  CActiveWorksheet(const CActiveWorksheet&) = delete;
  CActiveWorksheet& operator=(const CActiveWorksheet&) = delete;
  virtual ~CActiveWorksheet();

 private:
  std::unique_ptr<Excel::CExcelDisableScreenUpdating> m_screen;
  Excel::CExcelWorksheet m_previous;
};

// Have the solve core read (RunProblemInExcel) or let go of (StopProblemInExcel) the active sheet's
// model inside the spreadsheet's macro context; true when the spreadsheet answers non-zero.
bool RunProblemInExcel();
bool StopProblemInExcel();
// The CALL text of an export of the add-in: the module path with its quotes doubled.
std::wstring AddinCallText(const wchar_t* callName, const wchar_t* modulePath, const wchar_t* separator,
                           const wchar_t* exportName);

}  // namespace Ambrel::COMSDK
