// Engine, EngineCollection, EngineParam(Collection), EngineLimit and EngineStat (see engines.h).
#include "objectmodel/engines.h"

#include <cwctype>

#include "model/model_addin.h"
#include "solve/solve_context.h"

namespace Ambrel::COMSDK {
namespace {

// Allocates a fresh BSTR that passes to the caller, who frees it. The fixed-name getters of Engine
// come here without a check of their own, so the null test here is the one that guards them.
HRESULT Text(BSTR* value, const wchar_t* text) {
  if (!value) return E_POINTER;
  *value = SysAllocString(text);
  return S_OK;
}

// Compares without regard to case, one character at a time through towupper, so the result follows
// the C locale in force for letters outside ASCII.
bool SameName(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  // The loop stops at the first terminator on either side, so equality here means both strings
  // ended together. "LP" against "LPX" stops with 0 against X and gives false; two empty strings
  // give true.
  return *a == *b;
}

// A new object of a class, cast to its C++ class; the reference in `held`.
template <class T>
T* Make(ClassId id, CComPtr<IDispatch>& held) {
  // The creation call writes straight into the raw pointer inside held, so a reference still there
  // would be overwritten without being released.
  held.Release();
  if (FAILED(CreateObject(id, IID_IDispatch, reinterpret_cast<void**>(&held)))) return nullptr;
  // The returned pointer carries no reference of its own. It stays valid as long as held, or a
  // copy of it, keeps the object alive, and it is null when the object is not a T.
  return dynamic_cast<T*>(held.p);
}

// Gives the caller a second reference to an object that the engine or collection goes on holding,
// hence the AddRef. The out pointer is not tested here; the callers have already done that through
// NullOut.
HRESULT HandOut(const CComPtr<IDispatch>& held, IDispatch** value) {
  if (!held) return E_POINTER;
  *value = held;
  (*value)->AddRef();
  return S_OK;
}

}  // namespace

// ---- Engine --------------------------------------------------------------------------------------

void Engine::FinalRelease() {
  // Drops the children cached by get_Params, get_Limit and get_Stat. One that a client still holds
  // lives on through the client's own reference.
  m_stat.Release();
  m_params.Release();
  m_limit.Release();
}

// Fill calls this right after creating the engine. The description is kept as a plain pointer and
// is not freed here, so the add-in's list entry has to outlive the engine. Until this runs m_info
// is null and the members that need it answer with NoDescription.
void Engine::Bind(ProblemRef owner, CEngineInfo* info) {
  SetOwner(std::move(owner));
  m_info = info;
}

// These names are constants that do not depend on m_info, so they can be read even from an engine
// that was never bound, unlike get_Name.
HRESULT Engine::get_LPQPName(BSTR* value) { return Text(value, L"Standard LP/Quadratic"); }
HRESULT Engine::get_LPName(BSTR* value) { return Text(value, L"Standard LP Simplex"); }
HRESULT Engine::get_SOCPName(BSTR* value) { return Text(value, L"Standard SOCP Barrier"); }
HRESULT Engine::get_GRGName(BSTR* value) { return Text(value, L"Standard GRG Nonlinear"); }
HRESULT Engine::get_EVOName(BSTR* value) { return Text(value, L"Standard Evolutionary"); }
HRESULT Engine::get_IntName(BSTR* value) { return Text(value, L"Standard Interval Global"); }

HRESULT Engine::get_Problem(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  Problem* problem = OwnerProblem();
  // An engine without an owner reports an error here, whereas get_Index treats the same state as a
  // normal answer.
  if (!problem) return Error(L"Problem is not defined");
  *value = static_cast<IProblem*>(problem);
  (*value)->AddRef();
  return S_OK;
}

HRESULT Engine::get_Name(BSTR* value) {
  if (NullOut(value)) return E_POINTER;
  return m_info ? Text(value, m_info->m_engineName.c_str()) : NoDescription();
}

HRESULT Engine::get_FileSpec(BSTR* value) {
  if (NullOut(value)) return E_POINTER;
  return m_info ? Text(value, m_info->m_fileName.c_str()) : NoDescription();
}

HRESULT Engine::get_Params(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  if (!m_info) return NoDescription();
  return Guard([&] {
    // The collection is made on first use and then kept, so repeated reads hand out the same
    // object. It has to be bound before it is handed out, because its item lookup and count work
    // from the description.
    if (!m_params) {
      auto* params = Make<EngineParamCollection>(ClassId::EngineParamCollection, m_params);
      if (!params) return E_UNEXPECTED;
      // The owner is passed as a copy, not moved, because the engine still needs its own for
      // get_Problem, get_Index and MakeCurrent.
      params->Bind(m_owner, m_info);
    }
    return HandOut(m_params, value);
  });
}

HRESULT Engine::get_Limit(VARIANT problemType, IDispatch** value) {
  (void)problemType;  // every problem type has the same limits
  if (NullOut(value)) return E_POINTER;
  if (!m_info) return NoDescription();
  return Guard([&] {
    // One limit object serves every value of the argument, so the cache needs no key. It is bound
    // to the description alone, as its figures come from there or are constant.
    if (!m_limit) {
      auto* limit = Make<EngineLimit>(ClassId::EngineLimit, m_limit);
      if (!limit) return E_UNEXPECTED;
      limit->Bind(m_info);
    }
    return HandOut(m_limit, value);
  });
}

// Needs no description, so it works on an unbound engine too. The figures come from
// GetSolveStatistics, which is not told which engine asks, so the object needs no binding.
HRESULT Engine::get_Stat(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    if (!m_stat && !Make<EngineStat>(ClassId::EngineStat, m_stat)) return E_UNEXPECTED;
    return HandOut(m_stat, value);
  });
}

// Finds the position by walking the problem's engine collection. The result is the zero-based
// index that get_Item accepts, or -1 with S_OK when the engine has no problem or is not in the
// collection.
HRESULT Engine::get_Index(int32_t* value) {
  if (!value) return E_POINTER;
  *value = -1;
  Problem* problem = OwnerProblem();
  if (!problem) return S_OK;
  return Guard([&] {
    CComPtr<IDispatch> engines;
    HRESULT hr = problem->get_Engines(&engines);
    if (FAILED(hr)) return hr;
    auto* collection = dynamic_cast<EngineCollection*>(engines.p);
    int32_t count = 0;
    // When the cast fails, hr still holds the success of get_Engines, so E_UNEXPECTED is returned
    // in its place; when get_Count fails, its own code is passed on.
    if (!collection || FAILED(hr = collection->get_Count(&count))) return FAILED(hr) ? hr : E_UNEXPECTED;
    for (int32_t i = 0; i < count; ++i) {
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = i;
      CComPtr<IDispatch> item;
      hr = collection->get_Item(index, &item);
      if (FAILED(hr)) return hr;
      // The match is by object identity, not by name. An engine object left over from before the
      // collection was refilled is therefore not found and keeps the index -1, even if a new
      // engine has the same description.
      if (dynamic_cast<Engine*>(item.p) == this) {
        *value = i;
        break;
      }
    }
    return S_OK;
  });
}

// Both checks come before the problem is touched, so an engine lacking an owner or a description
// leaves the problem's current engine as it was.
HRESULT Engine::MakeCurrent() {
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  if (!m_info) return NoDescription();
  problem->put_Engine(static_cast<IEngine*>(this));
  return S_OK;
}

// Restores the defaults by going through the public parameter objects, so each write passes the
// same bounds check and the same route to the worksheet names as a write made by a client.
HRESULT Engine::ParamReset() {
  if (!m_info) return NoDescription();
  return Guard([&] {
    CComPtr<IDispatch> params;
    HRESULT hr = get_Params(&params);
    if (FAILED(hr)) return hr;
    auto* collection = dynamic_cast<EngineParamCollection*>(params.p);
    if (!collection) return E_POINTER;
    int32_t count = 0;
    collection->get_Count(&count);
    for (int32_t i = 0; i < count; ++i) {
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = i;
      // Declared inside the loop so that the parameter object, which get_Item creates anew for
      // each index, is released before the next round.
      CComPtr<IDispatch> item;
      if (FAILED(collection->get_Item(index, &item))) continue;  // an empty slot
      auto* param = dynamic_cast<EngineParam*>(item.p);
      if (!param) return E_POINTER;
      double fallback = 0;
      param->get_Default(&fallback);
      param->put_Value(fallback);  // a default that cannot be written is skipped
    }
    // Refused items or writes in the loop may have left an error object on the thread. It is
    // cleared so that a client does not find a stale message beside the S_OK.
    SetErrorInfo(0, nullptr);
    return S_OK;
  });
}

// ---- EngineCollection ----------------------------------------------------------------------------

void EngineCollection::OnCreatedByProblem(Problem& problem, ProblemRef owner) {
  (void)problem;
  Fill(std::move(owner));
}

// Rebuilds the collection from nothing. Engines from an earlier fill are released first, and those
// a client still holds stay usable but are no longer members.
void EngineCollection::Fill(ProblemRef owner) {
  m_engines.clear();
  SetOwner(owner);
  for (CEngineInfo* info : GetModelAddin().GetEngineList(false)) {
    CComPtr<IDispatch> held;
    auto* engine = Make<Engine>(ClassId::Engine, held);
    // An engine that cannot be created is left out, so positions count the engines held and can
    // differ from positions in the add-in's list. If the second of three fails, the third gets
    // index 1.
    if (!engine) continue;
    // The owner is copied for each engine; moving it here would leave the later engines without a
    // problem.
    engine->Bind(owner, info);
    m_engines.push_back(held);
  }
}

// Accepts a name or a zero-based number. A string is taken as a name even when it consists of
// digits, so "1" looks for an engine called 1 and not for the second engine.
HRESULT EngineCollection::get_Item(VARIANT index, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    // Script and Basic callers may pass a variable as a reference to another VARIANT. The loop
    // follows such references to the value itself, since the type tests below need the inner type.
    const VARIANT* v = &index;
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    if (v->vt == VT_BSTR) {
      for (const CComPtr<IDispatch>& held : m_engines) {
        const auto* engine = dynamic_cast<Engine*>(held.p);
        // A null BSTR is by convention an empty string, so it is replaced by one before SameName
        // reads through the pointer.
        if (engine && engine->Info() && SameName(engine->Info()->m_engineName.c_str(), v->bstrVal ? v->bstrVal : L""))
          return HandOut(held, value);
      }
      return Error(L"Name does not exist.");
    }
    VARIANT number;
    VariantInit(&number);
    // Conversion lets other numeric types serve as an index, such as a Short or a Double of 2.0,
    // and a value that cannot become a 32-bit integer returns the conversion's own error.
    const HRESULT hr = VariantChangeType(&number, v, 0, VT_I4);
    if (FAILED(hr)) return hr;
    // The sign is tested before the cast, as a negative number would turn into a huge unsigned
    // one. With three engines the valid range is 0 to 2.
    if (number.lVal < 0 || static_cast<size_t>(number.lVal) >= m_engines.size()) return Error(L"Outside the bounds.");
    return HandOut(m_engines[static_cast<size_t>(number.lVal)], value);
  });
}

HRESULT EngineCollection::get_Count(int32_t* value) {
  if (!value) return E_POINTER;
  *value = static_cast<int32_t>(m_engines.size());
  return S_OK;
}

HRESULT EngineCollection::get__NewEnum(IUnknown** value) {
  return ItemEnumerator(static_cast<IEngineCollection*>(this), static_cast<int32_t>(m_engines.size()), value);
}

// ---- EngineParam and its collection --------------------------------------------------------------

HRESULT EngineParam::get_Value(double* value) {
  if (!value) return E_POINTER;
  *value = 0;
  // The value is read through ReadNames on each call and not kept here, so a failed read leaves
  // the caller with 0 and an error.
  return Guard([&] { return ReadNames(*value) ? S_OK : Error(L"Parameter cannot be found."); });
}

HRESULT EngineParam::put_Value(double value) {
  // The bounds are checked before anything is written, so a refused value leaves the stored one
  // untouched.
  if (!InBounds(value)) return Error(L"Out of bounds.");
  return Guard([&] { return WriteNames(value) ? S_OK : Error(L"Parameter cannot be found."); });
}

// Makes a new EngineParam on every call, unlike the engine collection, which hands out the objects
// it holds. Two reads of one index give separate objects for the same parameter.
HRESULT EngineParamCollection::get_Item(VARIANT index, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  if (!m_info) return Error(L"Parameter not found.");
  return Guard([&] {
    HRESULT hr = S_OK;
    std::wstring refusal;
    // The lookup reports failure in two ways: a failing hr is returned as it is, while a null
    // record with a good hr means a refusal whose text goes into the error object.
    const CEngineParam* record = FindParamRecord(m_info->m_params, index, hr, refusal);
    if (FAILED(hr)) return hr;
    if (!record) return Error(refusal);
    // Owns the new object until Detach passes the reference to the caller, so the early return
    // below releases it.
    CComPtr<IDispatch> held;
    auto* param = Make<EngineParam>(ClassId::EngineParam, held);
    if (!param) return E_UNEXPECTED;
    param->Bind(m_info, m_owner, *record);
    *value = held.Detach();
    return S_OK;
  });
}

// An unbound collection counts as empty instead of failing, whereas get_Item on it reports an
// error.
HRESULT EngineParamCollection::get_Count(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_info ? static_cast<int32_t>(m_info->m_params.Params().size()) : 0;
  return S_OK;
}

HRESULT EngineParamCollection::get__NewEnum(IUnknown** value) {
  int32_t count = 0;
  get_Count(&count);
  return ItemEnumerator(static_cast<IEngineParamCollection*>(this), count, value);
}

// ---- EngineLimit and EngineStat ------------------------------------------------------------------

HRESULT EngineLimit::Word(int32_t* value, int32_t CEngineInfo::*word) {
  if (!value) return E_POINTER;
  if (!m_info) return Error(L"Engine is not defined.");
  *value = m_info->*word;
  return S_OK;
}
// The largest int32 value, returned as a constant, so this getter needs no description and works
// before Bind.
HRESULT EngineLimit::get_IterationLimit(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 2147483647;
  return S_OK;
}
HRESULT EngineLimit::get_VarDecisionLimit(int32_t* value) { return Word(value, &CEngineInfo::m_maxVariables); }
HRESULT EngineLimit::get_FcnConstraintLimit(int32_t* value) { return Word(value, &CEngineInfo::m_maxConstraints); }
HRESULT EngineLimit::get_VarBoundLimit(int32_t* value) { return Word(value, &CEngineInfo::m_thirdLimit); }
HRESULT EngineLimit::get_VarIntegerLimit(int32_t* value) { return Word(value, &CEngineInfo::m_maxIntegers); }

namespace {

// Fetches all the figures together because the source function fills them in one call. Nothing is
// cached, so two getters called in turn take separate readings and may straddle a new solve.
SolveStatistics Statistics() {
  SolveStatistics s;
  GetSolveStatistics(&s.milliseconds, &s.iterations, &s.subproblems, &s.localSolutions, &s.functionEvals,
                     &s.jacobianEvals, &s.hessianEvals);
  return s;
}

HRESULT Stat(int32_t* value, int32_t SolveStatistics::*field) {
  if (!value) return E_POINTER;
  *value = Statistics().*field;
  return S_OK;
}

}  // namespace

// Kept apart from Stat, which accepts int32_t fields; the time is converted explicitly here.
HRESULT EngineStat::get_Milliseconds(int32_t* value) {
  if (!value) return E_POINTER;
  *value = static_cast<int32_t>(Statistics().milliseconds);
  return S_OK;
}
HRESULT EngineStat::get_Iterations(int32_t* value) { return Stat(value, &SolveStatistics::iterations); }
HRESULT EngineStat::get_Subproblems(int32_t* value) { return Stat(value, &SolveStatistics::subproblems); }
HRESULT EngineStat::get_LocalSolutions(int32_t* value) { return Stat(value, &SolveStatistics::localSolutions); }
HRESULT EngineStat::get_FunctionEvals(int32_t* value) { return Stat(value, &SolveStatistics::functionEvals); }
HRESULT EngineStat::get_JacobianEvals(int32_t* value) { return Stat(value, &SolveStatistics::jacobianEvals); }
HRESULT EngineStat::get_HessianEvals(int32_t* value) { return Stat(value, &SolveStatistics::hessianEvals); }

// ---- descriptions --------------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::NotImplemented;
using ole::atl::PropGet;
using ole::atl::PropPut;

// The numbers are dispatch ids, which compiled clients may store, so existing ones must not be
// renumbered or reused. Entries marked NotImplemented keep their name and id reserved, and id 10
// is absent from the sequence.
const OleMemberDesc kEngineMembers[] = {
    PropGet<&Engine::get_LPQPName>(1, L"LPQPName"),
    PropGet<&Engine::get_LPName>(2, L"LPName"),
    PropGet<&Engine::get_SOCPName>(3, L"SOCPName"),
    PropGet<&Engine::get_GRGName>(4, L"GRGName"),
    PropGet<&Engine::get_EVOName>(5, L"EVOName"),
    NotImplemented(6, L"MCSName", INVOKE_PROPERTYGET, VT_BSTR),
    PropGet<&Engine::get_Problem>(7, L"Problem"),
    NotImplemented(8, L"SolverType", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(9, L"ProblemType", INVOKE_PROPERTYGET, VT_I4),
    PropGet<&Engine::get_Name>(11, L"Name"),
    PropGet<&Engine::get_FileSpec>(12, L"FileSpec"),
    PropGet<&Engine::get_Params>(13, L"Params"),
    PropGet<&Engine::get_Limit>(14, L"Limit", L"ProblemType?"),
    PropGet<&Engine::get_Index>(15, L"Index"),
    PropGet<&Engine::get_Stat>(16, L"Stat"),
    NotImplemented(17, L"Init", INVOKE_FUNC),
    Method<&Engine::MakeCurrent>(18, L"MakeCurrent"),
    NotImplemented(19, L"ParamLoad", INVOKE_FUNC),
    NotImplemented(20, L"ParamSave", INVOKE_FUNC),
    Method<&Engine::ParamReset>(21, L"ParamReset"),
    PropGet<&Engine::get_IntName>(22, L"IntName"),
};
// Id 0 is the default member in COM, which lets a client index the collection directly, and -4 is
// the standard id for the enumerator behind For Each.
const OleMemberDesc kEngineCollectionMembers[] = {
    PropGet<&EngineCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&EngineCollection::get_Count>(1, L"Count"),
    NotImplemented(2, L"Add", INVOKE_FUNC),
    NotImplemented(3, L"Insert", INVOKE_FUNC),
    NotImplemented(4, L"Clear", INVOKE_FUNC),
    NotImplemented(5, L"Remove", INVOKE_FUNC),
    PropGet<&EngineCollection::get__NewEnum>(-4, L"_NewEnum"),
};
// Value appears twice under id 0, once to read and once to write; the kind of call tells them
// apart. Being the default member, it can be left unnamed by a client.
const OleMemberDesc kEngineParamMembers[] = {
    PropGet<&EngineParam::get_Value>(0, L"Value"),
    PropPut<&EngineParam::put_Value>(0, L"Value"),
    PropGet<&EngineParam::get_Name>(1, L"Name"),
    PropGet<&EngineParam::get_Default>(2, L"Default"),
    PropGet<&EngineParam::get_MaxValue>(3, L"MaxValue"),
    PropGet<&EngineParam::get_MinValue>(4, L"MinValue"),
};
const OleMemberDesc kEngineParamCollectionMembers[] = {
    PropGet<&EngineParamCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&EngineParamCollection::get_Count>(1, L"Count"),
    PropGet<&EngineParamCollection::get__NewEnum>(-4, L"_NewEnum"),
};
// IterationLimit keeps id 3 between unimplemented members, so the order of the ids matters and not
// the number of working entries.
const OleMemberDesc kEngineLimitMembers[] = {
    NotImplemented(1, L"VarUncertainLimit", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(2, L"FcnUncertainLimit", INVOKE_PROPERTYGET, VT_I4),
    PropGet<&EngineLimit::get_IterationLimit>(3, L"IterationLimit"),
    NotImplemented(4, L"CorrelationLimit", INVOKE_PROPERTYGET, VT_I4),
    PropGet<&EngineLimit::get_VarDecisionLimit>(5, L"VarDecisionLimit"),
    PropGet<&EngineLimit::get_FcnConstraintLimit>(6, L"FcnConstraintLimit"),
    PropGet<&EngineLimit::get_VarBoundLimit>(7, L"VarBoundLimit"),
    PropGet<&EngineLimit::get_VarIntegerLimit>(8, L"VarIntegerLimit"),
};
const OleMemberDesc kEngineStatMembers[] = {
    PropGet<&EngineStat::get_Milliseconds>(1, L"Milliseconds"),
    PropGet<&EngineStat::get_Iterations>(2, L"Iterations"),
    PropGet<&EngineStat::get_Subproblems>(3, L"Subproblems"),
    PropGet<&EngineStat::get_LocalSolutions>(4, L"LocalSolutions"),
    PropGet<&EngineStat::get_FunctionEvals>(5, L"FunctionEvals"),
    PropGet<&EngineStat::get_JacobianEvals>(6, L"JacobianEvals"),
    PropGet<&EngineStat::get_HessianEvals>(7, L"HessianEvals"),
    NotImplemented(8, L"Simulations", INVOKE_PROPERTYGET, VT_I4),
};
// Each descriptor refers to its member table above, so the tables have to be defined first.
const OleTypeDesc kEngineDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Engine, kEngineMembers, nullptr);
const OleTypeDesc kEngineCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::EngineCollection, kEngineCollectionMembers, nullptr);
const OleTypeDesc kEngineParamDesc = AMBREL_OM_INTERFACE_DESC(ClassId::EngineParam, kEngineParamMembers, nullptr);
const OleTypeDesc kEngineParamCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::EngineParamCollection, kEngineParamCollectionMembers, nullptr);
const OleTypeDesc kEngineLimitDesc = AMBREL_OM_INTERFACE_DESC(ClassId::EngineLimit, kEngineLimitMembers, nullptr);
const OleTypeDesc kEngineStatDesc = AMBREL_OM_INTERFACE_DESC(ClassId::EngineStat, kEngineStatMembers, nullptr);

}  // namespace

// Pairs each class with its own descriptor; a new class needs a member table, a descriptor and a
// line here.
AMBREL_OM_CLASS(Engine, kEngineDesc)
AMBREL_OM_CLASS(EngineCollection, kEngineCollectionDesc)
AMBREL_OM_CLASS(EngineParam, kEngineParamDesc)
AMBREL_OM_CLASS(EngineParamCollection, kEngineParamCollectionDesc)
AMBREL_OM_CLASS(EngineLimit, kEngineLimitDesc)
AMBREL_OM_CLASS(EngineStat, kEngineStatDesc)

}  // namespace Ambrel::COMSDK
