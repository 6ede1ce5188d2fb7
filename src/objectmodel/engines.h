// Engines: the problem's EngineCollection over the add-in's engine list, each Engine with its
// parameters (EngineParamCollection of EngineParam snapshots), its limits and the statistics of the
// last solve. Parameter values live in the hidden names of the problem's worksheet.
#pragma once

#include <vector>

#include "objectmodel/param_objects.h"

AMBREL_OM_INTERFACE(IEngine, ClassId::Engine);
AMBREL_OM_INTERFACE(IEngineCollection, ClassId::EngineCollection);
AMBREL_OM_INTERFACE(IEngineParam, ClassId::EngineParam);
AMBREL_OM_INTERFACE(IEngineParamCollection, ClassId::EngineParamCollection);
AMBREL_OM_INTERFACE(IEngineLimit, ClassId::EngineLimit);
AMBREL_OM_INTERFACE(IEngineStat, ClassId::EngineStat);

namespace Ambrel::COMSDK {

// An engine a program creates itself has no description: every member that needs one fails with
// an error, never reads a missing description.
class Engine : public CDispatchObject<Engine, IEngine, ClassId::Engine>, public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(Engine)
  void FinalRelease();
  void Bind(ProblemRef owner, CEngineInfo* info);
  CEngineInfo* Info() const { return m_info; }

  HRESULT get_LPQPName(BSTR* value);
  HRESULT get_LPName(BSTR* value);
  HRESULT get_SOCPName(BSTR* value);
  HRESULT get_GRGName(BSTR* value);
  HRESULT get_EVOName(BSTR* value);
  HRESULT get_IntName(BSTR* value);
  HRESULT get_Problem(IDispatch** value);
  HRESULT get_Name(BSTR* value);
  HRESULT get_FileSpec(BSTR* value);
  HRESULT get_Params(IDispatch** value);
  HRESULT get_Limit(VARIANT problemType, IDispatch** value);
  HRESULT get_Index(int32_t* value);
  HRESULT get_Stat(IDispatch** value);
  HRESULT MakeCurrent();
  HRESULT ParamReset();

 private:
  HRESULT NoDescription() const { return Error(L"Engine is not defined."); }
  CEngineInfo* m_info = nullptr;
  CComPtr<IDispatch> m_stat, m_params, m_limit;
};

class EngineCollection : public CDispatchObject<EngineCollection, IEngineCollection, ClassId::EngineCollection>,
                         public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(EngineCollection)
  void FinalRelease() { m_engines.clear(); }
  void OnCreatedByProblem(Problem& problem, ProblemRef owner) override;
  // Releases the engines held and makes one per entry of the add-in's engine list.
  void Fill(ProblemRef owner);

  HRESULT get_Item(VARIANT index, IDispatch** value);
  HRESULT get_Count(int32_t* value);
  HRESULT get__NewEnum(IUnknown** value);

 private:
  std::vector<CComPtr<IDispatch>> m_engines;
};

class EngineParam : public CParamObject<EngineParam, IEngineParam, ClassId::EngineParam> {
 public:
  AMBREL_OM_COM_MAP(EngineParam)
  HRESULT get_Value(double* value);
  HRESULT put_Value(double value);
};

class EngineParamCollection
    : public CDispatchObject<EngineParamCollection, IEngineParamCollection, ClassId::EngineParamCollection>,
      public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(EngineParamCollection)
  void Bind(ProblemRef owner, CEngineInfo* info) {
    SetOwner(std::move(owner));
    m_info = info;
  }
  HRESULT get_Item(VARIANT index, IDispatch** value);
  HRESULT get_Count(int32_t* value);
  HRESULT get__NewEnum(IUnknown** value);

 private:
  CEngineInfo* m_info = nullptr;
};

class EngineLimit : public CDispatchObject<EngineLimit, IEngineLimit, ClassId::EngineLimit> {
 public:
  AMBREL_OM_COM_MAP(EngineLimit)
  void Bind(CEngineInfo* info) { m_info = info; }
  HRESULT get_IterationLimit(int32_t* value);
  HRESULT get_VarDecisionLimit(int32_t* value);
  HRESULT get_FcnConstraintLimit(int32_t* value);
  HRESULT get_VarBoundLimit(int32_t* value);
  HRESULT get_VarIntegerLimit(int32_t* value);

 private:
  HRESULT Word(int32_t* value, int32_t CEngineInfo::*word);
  CEngineInfo* m_info = nullptr;
};

class EngineStat : public CDispatchObject<EngineStat, IEngineStat, ClassId::EngineStat> {
 public:
  AMBREL_OM_COM_MAP(EngineStat)
  HRESULT get_Milliseconds(int32_t* value);
  HRESULT get_Iterations(int32_t* value);
  HRESULT get_Subproblems(int32_t* value);
  HRESULT get_LocalSolutions(int32_t* value);
  HRESULT get_FunctionEvals(int32_t* value);
  HRESULT get_JacobianEvals(int32_t* value);
  HRESULT get_HessianEvals(int32_t* value);
};

}  // namespace Ambrel::COMSDK
