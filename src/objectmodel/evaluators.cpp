// Evaluator, EvaluatorCollection and EventListener (see evaluators.h).
#include "objectmodel/evaluators.h"

#include <algorithm>
#include <vector>

#include "objectmodel/evaluator_events.h"
#include "objectmodel/problem.h"

namespace Ambrel::COMSDK {
namespace {

// Connects a solve to the program's event handlers. An EvaluatorCollection keeps one evaluator per
// type, creates it when it is first asked for and gives it the owning problem and the type. Firing
// a type looks up its evaluator, keeps it alive, gathers its connected sinks and returns their
// combined answer. EventListener objects work separately: they share one process-wide state with
// the list of live listeners, the attached flag and the interval, and detaching asks the listeners
// before it tells them. The tables at the end tie dispatch ids to the methods.
HRESULT ProblemOf(CProblemChild& child, IDispatch** value) {
  Problem* problem = child.OwnerProblem();
  if (!problem) return S_FALSE;
  *value = static_cast<IProblem*>(problem);
  (*value)->AddRef();
  return S_OK;
}

// The sinks of a source's one connection point, as IDispatch.
std::vector<CComPtr<IDispatch>> DispatchSinks(const CConnectionPointContainer& source, REFIID iid) {
  std::vector<CComPtr<IDispatch>> out;
  // A source without this connection point gives an empty list, which callers treat like one with
  // no sinks.
  if (const ole::atl::ConnectionPoint* point = source.Find(iid))
    for (const CComPtr<IUnknown>& sink : point->Sinks()) {
      CComPtr<IDispatch> dispatch;
      // A sink that does not offer IDispatch is left out. The list holds a reference to each sink
      // it keeps, so a handler that disconnects during sending does not invalidate it.
      if (SUCCEEDED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) && dispatch)
        out.push_back(dispatch);
    }
  return out;
}

}  // namespace

// ---- Evaluator ------------------------------------------------------------------------------------

Evaluator::Evaluator() {
  VariantInit(&m_user);
  // DispatchSinks looks the point up by this same id; with a different one HasSinks would report
  // false and Fire would reach nobody.
  AddConnectionPoint(IID_IEvaluatorEvents);
}

HRESULT Evaluator::get_Problem(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  // ProblemOf reports a missing problem as S_FALSE, which is a success code, so the test compares
  // with S_OK instead of using SUCCEEDED.
  return ProblemOf(*this, value) == S_OK ? S_OK : Error(L"Problem is not defined");
}

HRESULT Evaluator::get_EvalType(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_type;
  return S_OK;
}

HRESULT Evaluator::get_RefUser(VARIANT* value) {
  if (!value) return E_POINTER;
  // VariantCopy clears its destination first, so the caller's possibly uninitialised variant must
  // be made empty before the copy.
  VariantInit(value);
  return VariantCopy(value, &m_user);
}

HRESULT Evaluator::put_RefUser(VARIANT value) {
  VARIANT copy;
  VariantInit(&copy);
  // The copy is made before the old value is cleared, so a failed copy leaves the stored value as
  // it was.
  const HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  VariantClear(&m_user);
  // A plain structure assignment hands over what the copy owns; clearing the copy afterwards would
  // free the stored value.
  m_user = copy;
  return S_OK;
}

bool Evaluator::HasSinks() const { return !DispatchSinks(*this, IID_IEvaluatorEvents).empty(); }

int32_t Evaluator::Fire() {
  // This vector owns the references while the next one holds bare pointers, so it has to live
  // until SendEvaluate returns.
  const std::vector<CComPtr<IDispatch>> held = DispatchSinks(*this, IID_IEvaluatorEvents);
  std::vector<IDispatch*> sinks;
  for (const auto& s : held) sinks.push_back(s);
  return SendEvaluate(sinks, static_cast<IEvaluator*>(this));
}

// ---- EvaluatorCollection -------------------------------------------------------------------------

void EvaluatorCollection::OnCreatedByProblem(Problem& problem, ProblemRef owner) {
  (void)problem;
  m_items.clear();
  SetOwner(std::move(owner));
}

Evaluator* EvaluatorCollection::Find(int32_t type) const {
  const auto it = m_items.find(type);
  return it == m_items.end() ? nullptr : dynamic_cast<Evaluator*>(it->second.p);
}

// A type with no entry is not an error: its evaluator is created and stored, so later reads return
// the same object until it is replaced or removed. The returned pointer carries a reference for
// the caller.
HRESULT EvaluatorCollection::get_Item(int32_t type, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    Evaluator* evaluator = Find(type);
    if (!evaluator) {
      CComPtr<IDispatch> made;
      const HRESULT hr = CreateObject(ClassId::Evaluator, IID_IDispatch, reinterpret_cast<void**>(&made));
      if (FAILED(hr)) return hr;
      evaluator = dynamic_cast<Evaluator*>(made.p);
      if (!evaluator) return E_UNEXPECTED;
      m_items[type] = made;
    }
    evaluator->SetOwner(m_owner);
    evaluator->SetType(type);
    *value = static_cast<IEvaluator*>(evaluator);
    (*value)->AddRef();
    return S_OK;
  });
}

HRESULT EvaluatorCollection::put_Item(int32_t type, IDispatch* value) {
  // Only an evaluator of this system can be stored: it is given this problem and the type.
  if (!value) return E_POINTER;
  auto* evaluator = dynamic_cast<Evaluator*>(value);
  if (!evaluator) return E_INVALIDARG;
  // Taken before the erase: if the value is already stored under this type, the erase drops the
  // map's reference to it.
  CComPtr<IDispatch> held(static_cast<IEvaluator*>(evaluator));
  m_items.erase(type);
  evaluator->SetOwner(m_owner);
  evaluator->SetType(type);
  m_items[type] = held;
  return S_OK;
}

HRESULT EvaluatorCollection::Clear() {
  m_items.clear();
  return S_OK;
}

// Removing a type that has no entry succeeds. The owner is cleared before the erase, since the
// erase may release the last reference; a program that still holds the evaluator then gets an
// error from its Problem property.
HRESULT EvaluatorCollection::Remove(int32_t type) {
  if (Evaluator* evaluator = Find(type)) evaluator->SetOwner(nullptr);
  m_items.erase(type);
  return S_OK;
}

bool EvaluatorCollection::HasSinks(int32_t type) const {
  const Evaluator* evaluator = Find(type);
  return evaluator && evaluator->HasSinks();
}

// A type without an evaluator answers Continue, so the solve needs no handler to go on.
int32_t EvaluatorCollection::Fire(int32_t type) {
  Evaluator* evaluator = Find(type);
  if (!evaluator) return kEngineActionContinue;
  CComPtr<IDispatch> keep(static_cast<IEvaluator*>(evaluator));  // a handler may remove it
  // One evaluator can be stored under several types, so its type is set again to the one being
  // sent before the handlers can read it.
  evaluator->SetType(type);
  return evaluator->Fire();
}

EvaluatorCollection* EvaluatorsOf(Problem& problem) {
  CComPtr<IDispatch> collection;
  if (FAILED(problem.GetChild(ProblemSlot::Evaluators, &collection))) return nullptr;
  return dynamic_cast<EvaluatorCollection*>(collection.p);  // the problem holds it
}

// ---- EventListener -------------------------------------------------------------------------------

namespace {

// The list holds bare pointers and does not keep listeners alive: the constructor adds each one
// and FinalRelease must take it out again.
struct ListenerState {
  std::vector<EventListener*> live;  // in creation order
  bool attached = false;
  int32_t calcQuantum = 100;
};
ListenerState& Listeners() {
  // Built on first use, so it does not depend on the initialisation order of other static objects.
  static ListenerState state;
  return state;
}

}  // namespace

bool& EventListener::AttachedFlag() { return Listeners().attached; }

EventListener::EventListener() {
  AddConnectionPoint(IID_IEventListenerEvents);
  Listeners().live.push_back(this);
}

void EventListener::FinalRelease() {
  auto& live = Listeners().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

HRESULT EventListener::AttachEvent(IDispatch* application, VARIANT performSimulation) {
  // Accepted; nothing in this build runs simulations for an attached listener.
  (void)application;
  (void)performSimulation;
  return S_OK;
}

namespace {

// The Boolean argument of the listener's events.
VARIANT BoolArgument(bool value) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BOOL;
  arg.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return arg;
}

}  // namespace

// Asks this listener's sinks whether the flag may change. The last non-zero answer wins, and a
// failed call answers 2 at once without asking the remaining sinks. DetachEvent takes any non-zero
// result as a refusal.
int32_t EventListener::SendAttachedChanging(bool newValue) {
  int32_t answer = 0;
  for (const CComPtr<IDispatch>& sink : DispatchSinks(*this, IID_IEventListenerEvents)) {
    VARIANT arg = BoolArgument(newValue);
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    if (FAILED(sink->Invoke(1, IID_NULL, 1024, DISPATCH_METHOD, &params, &result, nullptr, nullptr))) return 2;
    VARIANT converted;
    VariantInit(&converted);
    if (result.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&converted, &result, 0, VT_UI4)) && converted.ulVal != 0)
      answer = static_cast<int32_t>(converted.ulVal);
    VariantClear(&converted);
    VariantClear(&result);
  }
  return answer;
}

// Only a notice: no result is collected, and a failed call ends the sending for this listener.
void EventListener::SendAttachedChanged(bool newValue) {
  for (const CComPtr<IDispatch>& sink : DispatchSinks(*this, IID_IEventListenerEvents)) {
    VARIANT arg = BoolArgument(newValue);
    DISPPARAMS params{&arg, nullptr, 1, 0};
    if (FAILED(sink->Invoke(2, IID_NULL, 1024, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr))) return;
  }
}

HRESULT EventListener::DetachEvent() {
  ListenerState& state = Listeners();
  if (state.attached) {
    // Copied because a handler that creates a listener appends to the live list, which could
    // invalidate the iterators of these loops.
    const std::vector<EventListener*> listeners = state.live;
    // All listeners are asked before any is told. One refusal returns S_FALSE with the flag still
    // set and no changed notice sent.
    for (EventListener* l : listeners)
      if (l->SendAttachedChanging(false) != 0) return S_FALSE;
    for (EventListener* l : listeners) l->SendAttachedChanged(false);
  }
  state.attached = false;
  return S_OK;
}

HRESULT EventListener::get_Attached(int16_t* value) {
  if (!value) return E_POINTER;
  *value = Listeners().attached ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT EventListener::get_CalcQuantum(int32_t* value) {
  if (!value) return E_POINTER;
  *value = Listeners().calcQuantum;
  return S_OK;
}

// The interval belongs to the process, not to this object: a value set through one listener is
// read back through all of them. No range is applied.
HRESULT EventListener::put_CalcQuantum(int32_t value) {
  Listeners().calcQuantum = value;
  return S_OK;
}

// ---- descriptions --------------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::MethodRet;
using ole::atl::PropGet;
using ole::atl::PropPut;

// The getter and the setter of RefUser share id 3; the kind of call tells them apart.
const OleMemberDesc kEvaluatorMembers[] = {
    PropGet<&Evaluator::get_Problem>(1, L"Problem"),
    PropGet<&Evaluator::get_EvalType>(2, L"EvalType"),
    PropGet<&Evaluator::get_RefUser>(3, L"RefUser"),
    PropPut<&Evaluator::put_RefUser>(3, L"RefUser"),
};
// Id 0 marks the default member in Automation, so a macro can index the collection directly
// without writing Item.
const OleMemberDesc kEvaluatorCollectionMembers[] = {
    PropGet<&EvaluatorCollection::get_Item>(0, L"Item", L"Index"),
    PropPut<&EvaluatorCollection::put_Item>(0, L"Item", L"Index,Value"),
    Method<&EvaluatorCollection::Clear>(1, L"Clear"),
    Method<&EvaluatorCollection::Remove>(2, L"Remove", L"Index"),
};
const OleMemberDesc kEventListenerMembers[] = {
    Method<&EventListener::AttachEvent>(1, L"AttachEvent", L"Application,PerformSimulation?"),
    Method<&EventListener::DetachEvent>(2, L"DetachEvent"),
    PropGet<&EventListener::get_Attached>(3, L"Attached"),
    PropGet<&EventListener::get_CalcQuantum>(4, L"CalcQuantum"),
    PropPut<&EventListener::put_CalcQuantum>(4, L"CalcQuantum"),
};
const OleTypeDesc kEvaluatorDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Evaluator, kEvaluatorMembers, nullptr);
const OleTypeDesc kEvaluatorCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::EvaluatorCollection, kEvaluatorCollectionMembers, nullptr);
const OleTypeDesc kEventListenerDesc = AMBREL_OM_INTERFACE_DESC(ClassId::EventListener, kEventListenerMembers, nullptr);

}  // namespace

AMBREL_OM_CLASS(Evaluator, kEvaluatorDesc)
AMBREL_OM_CLASS(EvaluatorCollection, kEvaluatorCollectionDesc)
AMBREL_OM_CLASS(EventListener, kEventListenerDesc)

}  // namespace Ambrel::COMSDK
