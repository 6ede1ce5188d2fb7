// Solver: a program's solve of its problem's model (Optimize, through the macro interface's
// SolvSolve with the program's evaluators attached), its reports, the irreducibly infeasible subset
// of an infeasible model (OptIIS) and the stored solutions; SolverCollection presents the problem's
// one solver. The five bridges
// through which the solve core calls back during Optimize live inside the Solver.
#pragma once

#include <vector>

#include "objectmodel/om_object.h"
#include "objectmodel/problem.h"
#include "objectmodel/problem_child.h"
#include "objectmodel/solve_readback.h"
#include "solve/solve_services.h"

AMBREL_OM_INTERFACE(ISolver, ClassId::Solver);
AMBREL_OM_INTERFACE(ISolverCollection, ClassId::SolverCollection);
AMBREL_OM_INTERFACE(IOptIIS, ClassId::OptIIS);

namespace Ambrel::COMSDK {

class Solver;

// The bridges: each reaches its solver through the pointer it is made with.
class CIterationBridge final : public UserIterationCallback {
 public:
  explicit CIterationBridge(Solver& solver) : m_solver(solver) {}
  int32_t Call(int32_t flags, int32_t count, double value, int32_t* notHandled) override;
 private:
  Solver& m_solver;
};
class CFunctionBridge final : public UserFunctionCallback {
 public:
  explicit CFunctionBridge(Solver& solver) : m_solver(solver) {}
  int32_t Call(const double* x, double* f, int32_t* notHandled) override;
 private:
  Solver& m_solver;
};
class CJacobianBridge final : public UserJacobianCallback {
 public:
  explicit CJacobianBridge(Solver& solver) : m_solver(solver) {}
  int32_t Call(void*, void*, intptr_t, const double*, int32_t, int32_t* notHandled) override;
 private:
  Solver& m_solver;
};
class CHessianBridge final : public UserHessianCallback {
 public:
  explicit CHessianBridge(Solver& solver) : m_solver(solver) {}
  int32_t Call(void*, void*, intptr_t, const double*, int32_t, intptr_t, int32_t* notHandled) override;
 private:
  Solver& m_solver;
};
class CSolveBridge final : public UserEvaluatorObject {
 public:
  explicit CSolveBridge(Solver& solver) : m_solver(solver) {}
  int32_t Begin(SolveContext* context) override;
  int32_t End(SolveContext* context) override;
 private:
  Solver& m_solver;
};

class OptIIS : public CDispatchObject<OptIIS, IOptIIS, ClassId::OptIIS> {
 public:
  AMBREL_OM_COM_MAP(OptIIS)
  HRESULT get_NumBounds(int32_t* value);
  HRESULT get_NumConstraints(int32_t* value);
  HRESULT get_BoundIndex(IDispatch** value);
  HRESULT get_BoundStatus(IDispatch** value);
  HRESULT get_ConstraintIndex(IDispatch** value);
  HRESULT get_ConstraintStatus(IDispatch** value);
  InfeasibleSubset subset;

 private:
  // A read-only buffer over a copy of one of the subset's vectors.
  static HRESULT Hand(ClassId id, const std::vector<int32_t>& values, IDispatch** value);
};

class Solver : public CDispatchObject<Solver, ISolver, ClassId::Solver>, public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(Solver)
  Solver();
  void FinalRelease();

  HRESULT get_Problem(IDispatch** value);
  HRESULT get_Index(int32_t* value);
  HRESULT get_OptimizeStatus(int32_t* value);
  HRESULT get_OptIIS(IDispatch** value);
  HRESULT get_NumSolutions(int32_t* value);
  HRESULT put_NumSolutions(int32_t value);
  HRESULT get_SolutionIndex(int32_t* value);
  HRESULT put_SolutionIndex(int32_t value);
  HRESULT get_SolverType(int32_t* value);
  HRESULT put_SolverType(int32_t value);
  HRESULT MakeCurrent();
  HRESULT Report(VARIANT specFile, VARIANT name, VARIANT outline);
  HRESULT Optimize();
  HRESULT IISFind();

  Problem* Owner() const { return OwnerProblem(); }
  int32_t lastSolutionCounter = 0;

 private:
  OptIIS* Subset();
  CComPtr<IDispatch> m_iis;
  int32_t m_status = 0;
  int32_t m_solutionIndex = 0;
  CIterationBridge m_iteration{*this};
  CFunctionBridge m_function{*this};
  CJacobianBridge m_jacobian{*this};
  CHessianBridge m_hessian{*this};
  CSolveBridge m_solve{*this};
};

class SolverCollection : public CDispatchObject<SolverCollection, ISolverCollection, ClassId::SolverCollection>,
                         public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(SolverCollection)
  HRESULT get_Item(VARIANT index, IDispatch** value);
  HRESULT get_Count(int32_t* value);
  HRESULT get__NewEnum(IUnknown** value);
};

}  // namespace Ambrel::COMSDK
