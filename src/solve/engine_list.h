// The add-in's list of engines: one CEngineInfo per engine of the solve context's engine table
// (library, macro workbook and display names, limits, capability and feature words, parameters,
// options dialog), built once through Solve action 8 and the engine table's enumeration, and found
// by name. The add-in object owns one CEngineList; the dialogs layer supplies the options dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modelformat/engine_params.h"

class CEngineInfo;

// What the list needs of an engine's options dialog (the dialogs layer implements it).
class CEngineOptionsDialog {
 public:
  virtual ~CEngineOptionsDialog() = default;
  virtual void ReloadOptions() = 0;  // re-read the values from the hidden names
  virtual void ApplyOptions() = 0;   // macro text, option export, hidden names
  virtual void SetDefaultOptions() = 0;  // the engine's reset defaults, recorded and applied
  // A parameter's value as the dialog holds it; false when the dialog does not know it.
  virtual bool GetParamValue(const std::wstring& publicName, double& value) = 0;
  virtual bool SetParamValue(const std::wstring& publicName, double value) = 0;
};

// The options dialog class an engine's library file name selects (exact comparison).
enum class EngineDialogKind { None, Grg, Lpqp, Evol, Int, Socp };
EngineDialogKind DialogKindOfFile(const std::wstring& fileName);

// Creates the options dialog of a kind for an entry (null: none); installed by the dialogs layer.
using EngineDialogFactory = std::function<std::unique_ptr<CEngineOptionsDialog>(EngineDialogKind, CEngineInfo&)>;

class CEngineInfo {
 public:
  virtual ~CEngineInfo();

  std::wstring m_fileName;
  std::wstring m_workbookName;
  std::wstring m_engineName;  // trimmed
  int32_t m_maxVariables = 0, m_maxConstraints = 0, m_thirdLimit = 0, m_maxIntegers = 0;
  int32_t m_word6 = 0, m_word7 = 0;
  int32_t m_capabilities = 0, m_features = 0;
  std::unique_ptr<CEngineOptionsDialog> m_dialog;
  int32_t m_index = 0;  // 1-based position in the list
  bool m_workbookOpened = false;
  CEngineParamCollection m_params;

  void ReloadDialogOptions();
  void ApplyDialogOptions();
  void SetDialogDefaults();  // the options dialog's reset defaults; nothing without a dialog
  // The value of a public name from the hidden names of `names` (the parameter's default when the
  // name is missing); false when the name has no hidden key or the engine no such parameter.
  bool GetParamValue(const std::wstring& publicName, double& value, const Excel::CDispatchDriver& names) const;
  // Copies of the parameters whose current value (the dialog's, else the active sheet's hidden
  // names) differs from their default, in index order.
  void GetChangedParams(std::vector<CEngineParam>& out) const;
  // Through the options dialog when there is one, else the hidden name on the active sheet.
  bool SetParamValue(const std::wstring& publicName, double value);
};

// How the list reaches Solve and the engine table; the defaults call them in this module.
struct EngineTableAccess {
  std::function<int32_t(int32_t action)> runSolve;  // RunInExcel
  std::function<int32_t(wchar_t (*files)[32], wchar_t (*workbooks)[32], wchar_t (*engines)[32])> enumerate;
  std::function<int32_t(int32_t index, int32_t limits[8])> limits;  // GetEngineLimits' eight words
  std::function<const EngineParamEntry*(int32_t index)> openParams;
  std::function<void()> closeParams;
};
EngineTableAccess DefaultEngineTableAccess();

class CEngineList {
 public:
  explicit CEngineList(EngineTableAccess access = DefaultEngineTableAccess(), EngineDialogFactory dialogs = {})
      : m_access(std::move(access)), m_dialogs(std::move(dialogs)) {}

  // CMyAddin::GetEngineList: built on the first call and again when asked.
  const std::vector<std::unique_ptr<CEngineInfo>>& Get(bool rebuild = false);
  // CMyAddin::FindEngine: the 0-based index of the entry whose name equals the trimmed name in any
  // case, searching from the last entry; -1 when none. Builds the list first when needed.
  int Find(const std::wstring& name);
  bool Built() const { return m_built; }
  // Installs the options-dialog factory the next build uses (the dialogs layer, or a test).
  void SetDialogFactory(EngineDialogFactory dialogs) { m_dialogs = std::move(dialogs); }
  // The engine count Solve action 8 answered (its result modulo 10).
  int32_t EngineCount() const { return m_engineCount; }

 private:
  void Build();
  EngineTableAccess m_access;
  EngineDialogFactory m_dialogs;
  std::vector<std::unique_ptr<CEngineInfo>> m_entries;
  bool m_built = false;
  int32_t m_engineCount = 0;
};

// The position of `name` (trimmed, any case) among `entries`, from the last; -1 when none.
int FindEngineIndex(const std::vector<std::unique_ptr<CEngineInfo>>& entries, const std::wstring& name);
