// What the engine parameters and the model parameters share: a parameter object holds a copy of
// one CEngineParam record taken when it is handed out and reads and writes the value in the hidden
// names of its problem's worksheet; a parameter collection finds a record by position or by name.
// Collections hand out enumerators over a snapshot of their items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "modelformat/engine_params.h"
#include "objectmodel/om_object.h"
#include "objectmodel/problem.h"
#include "objectmodel/problem_child.h"
#include "solve/engine_list.h"

namespace Ambrel::COMSDK {

// The record at a position or of a name (an index that holds a string); `refusal` is the error
// text, empty with a failed conversion in `hr`.
const CEngineParam* FindParamRecord(const CEngineParamCollection& params, const VARIANT& index, HRESULT& hr,
                                    std::wstring& refusal);

// An enumerator over Item(0) .. Item(count - 1) of a collection, read through its IDispatch.
HRESULT ItemEnumerator(IDispatch* collection, int32_t count, IUnknown** value);

template <class T, class Interface, ClassId Id>
class CParamObject : public CDispatchObject<T, Interface, Id>, public CProblemChild {
 public:
  void Bind(const CEngineInfo* info, ProblemRef owner, const CEngineParam& record) {
    m_info = info;
    SetOwner(std::move(owner));
    m_record.emplace(record);
  }

  HRESULT get_Name(BSTR* value) {
    if (!value) return E_POINTER;
    *value = SysAllocString(m_record ? m_record->m_name.c_str() : L"");
    return S_OK;
  }
  HRESULT get_Default(double* value) { return Field(value, &CEngineParam::m_default); }
  HRESULT get_MaxValue(double* value) { return Field(value, &CEngineParam::m_maximum); }
  HRESULT get_MinValue(double* value) { return Field(value, &CEngineParam::m_minimum); }

 protected:
  // The value from the hidden names under the parameter's name; false when it cannot be resolved.
  bool ReadNames(double& value) {
    Problem* problem = OwnerProblem();
    if (!m_record || !m_info || m_record->m_aliases.empty() || !problem || !problem->IsBound()) return false;
    return m_info->GetParamValue(m_record->m_name, value, problem->Worksheet());
  }
  // The first public name that maps to a hidden name gets the value; false when none does.
  bool WriteNames(double value) {
    Problem* problem = OwnerProblem();
    if (!m_record || !m_info || !problem || !problem->IsBound()) return false;
    for (const std::wstring& name : m_record->m_aliases)
      if (WriteParamName(m_info->m_engineName, name, value, problem->Worksheet())) return true;
    return false;
  }
  bool InBounds(double value) const {
    return m_record && value >= m_record->m_minimum && value <= m_record->m_maximum;
  }
  const std::optional<CEngineParam>& Record() const { return m_record; }

 private:
  HRESULT Field(double* value, double CEngineParam::*field) {
    if (!value) return E_POINTER;
    *value = m_record ? (*m_record).*field : 0;
    return S_OK;
  }
  const CEngineInfo* m_info = nullptr;
  std::optional<CEngineParam> m_record;
};

}  // namespace Ambrel::COMSDK
