// Evaluators: the objects through which a program takes part in a solve. A program asks the
// problem's EvaluatorCollection for the Evaluator of an Eval_Type, connects to its IEvaluatorEvents
// and answers Evaluate with an Engine_Action whenever the solve reaches that kind of moment.
// EventListener is the creatable listener with a process-wide attached flag and interval.
#pragma once

#include <cstdint>
#include <map>

#include "objectmodel/om_object.h"
#include "objectmodel/problem_child.h"

AMBREL_OM_INTERFACE(IEvaluator, ClassId::Evaluator);
AMBREL_OM_INTERFACE(IEvaluatorCollection, ClassId::EvaluatorCollection);
AMBREL_OM_INTERFACE(IEventListener, ClassId::EventListener);

namespace Ambrel::COMSDK {

// Eval_Type values the bridge fires.
inline constexpr int32_t kEvalSubproblem = 2, kEvalIteration = 4, kEvalNewSolution = 8, kEvalFunction = 256,
                         kEvalGradient = 512, kEvalHessian = 2048;

class Evaluator : public CDispatchObject<Evaluator, IEvaluator, ClassId::Evaluator>,
                  public CConnectionPointContainer,
                  public CProblemChild {
 public:
  BEGIN_COM_MAP(Evaluator)
  COM_INTERFACE_ENTRY_IID(::Ambrel::COMSDK::kIidOf<kClassId>, IEvaluator)
  COM_INTERFACE_ENTRY2(IDispatch, IEvaluator)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  Evaluator();
  void FinalRelease() { VariantClear(&m_user); }

  HRESULT get_Problem(IDispatch** value);
  HRESULT get_EvalType(int32_t* value);
  HRESULT get_RefUser(VARIANT* value);
  HRESULT put_RefUser(VARIANT value);

  void SetType(int32_t type) { m_type = type; }
  bool HasSinks() const;
  // Sends Evaluate to the connected sinks; the combined Engine_Action.
  int32_t Fire();

 private:
  VARIANT m_user;
  int32_t m_type = 0;
};

class EvaluatorCollection
    : public CDispatchObject<EvaluatorCollection, IEvaluatorCollection, ClassId::EvaluatorCollection>,
      public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(EvaluatorCollection)
  void FinalRelease() { m_items.clear(); }
  void OnCreatedByProblem(Problem& problem, ProblemRef owner) override;

  HRESULT get_Item(int32_t type, IDispatch** value);
  HRESULT put_Item(int32_t type, IDispatch* value);
  HRESULT Clear();
  HRESULT Remove(int32_t type);

  bool HasSinks(int32_t type) const;
  int32_t Fire(int32_t type);

 private:
  Evaluator* Find(int32_t type) const;
  std::map<int32_t, CComPtr<IDispatch>> m_items;
};

class EventListener : public CDispatchObject<EventListener, IEventListener, ClassId::EventListener>,
                      public CConnectionPointContainer {
 public:
  BEGIN_COM_MAP(EventListener)
  COM_INTERFACE_ENTRY_IID(::Ambrel::COMSDK::kIidOf<kClassId>, IEventListener)
  COM_INTERFACE_ENTRY2(IDispatch, IEventListener)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  EventListener();
  void FinalRelease();

  HRESULT AttachEvent(IDispatch* application, VARIANT performSimulation);
  HRESULT DetachEvent();
  HRESULT get_Attached(int16_t* value);
  HRESULT get_CalcQuantum(int32_t* value);
  HRESULT put_CalcQuantum(int32_t value);

  // The process-wide attached flag (nothing in this build attaches a listener).
  static bool& AttachedFlag();

 private:
  int32_t SendAttachedChanging(bool newValue);
  void SendAttachedChanged(bool newValue);
};

// The collection of a problem as the bridge reaches it; null when the problem has none.
EvaluatorCollection* EvaluatorsOf(Problem& problem);

}  // namespace Ambrel::COMSDK
