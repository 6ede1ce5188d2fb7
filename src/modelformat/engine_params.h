// Engine parameters by public name: CEngineParam and CEngineParamCollection built from parameter
// tables (the common table ahead of an engine's own, or the model table), and the read and write
// of a parameter's hidden name by its public name.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engineapi/records.h"
#include "hostbridge/excel_workbook.h"

class CEngineParam {
 public:
  CEngineParam(double maximum, double minimum, double defaultValue)
      : m_maximum(maximum), m_minimum(minimum), m_default(defaultValue), m_value(defaultValue) {}

  double m_maximum, m_minimum, m_default, m_value;
  std::wstring m_name, m_key;
  std::vector<std::wstring> m_aliases;
  size_t m_index = 0;
};

class CEngineParamCollection {
 public:
  virtual ~CEngineParamCollection() = default;

  // Empties the collection, loads the common table first when asked, then `table`. The rows of
  // `table` are copied (an engine library's table goes when the library is released) and turned
  // into parameters when the collection is first asked: most solves never ask.
  void Load(const EngineParamEntry* table, bool withCommon);
  void LoadModelParams();
  // The parameter one of whose names is `name` (any case); null when none.
  const CEngineParam* FindByName(const std::wstring& name) const;
  const std::vector<CEngineParam*>& Params() const;

 private:
  // A copied row: its names start at `namesAt` in m_pendingNames.
  struct PendingRow {
    size_t namesAt;
    double minimum, maximum, defaultValue;
  };
  void Build() const;
  void LoadRow(const char* names, double minimum, double maximum, double defaultValue) const;
  void LoadTable(const EngineParamEntry* table) const;

  bool m_pendingCommon = false;
  std::string m_pendingNames;
  std::vector<PendingRow> m_pendingRows;
  mutable bool m_built = true;
  mutable std::vector<std::unique_ptr<CEngineParam>> m_owned;
  mutable std::vector<CEngineParam*> m_order;
  mutable std::unordered_map<std::wstring, CEngineParam*> m_byName;
};

const EngineParamEntry* CommonParamTable();
const EngineParamEntry* ModelParamTable();

// The hidden key of a public name: "<engine>/<name>" first, then the plain name; null when none.
const wchar_t* FindParamKey(const std::wstring& engineName, const std::wstring& publicName);
// The parameter's value from its hidden name (its default when the name is missing; 2 in a 0/1
// parameter reads 0). False when the name has no key or the collection no such parameter.
bool GetParamValue(const CEngineParamCollection& params, const std::wstring& engineName,
                   const std::wstring& publicName, const Excel::CDispatchDriver& names, double& value);
// Writes the hidden name of a public name through a self-flushing names updater; false without key.
bool WriteParamName(const std::wstring& engineName, const std::wstring& publicName, double value,
                    const Excel::CExcelWorksheet& worksheet);
