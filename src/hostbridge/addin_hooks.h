// What the host bridge needs of the add-in's later layers (the add-in object, the Solver Parameters
// dialog, the solve road, the engine list, the sibling notifier). The add-in installs one
// implementation at start-up; until then the bridge behaves as if no dialog were open and refuses
// to solve (E_NOTIMPL).
#pragma once

#include "hostbridge/excel_workbook.h"

namespace Ambrel {

class CAddinHooks {
 public:
  virtual ~CAddinHooks() = default;
  // Whether a Solver Parameters dialog object exists (CMyAddin's open main dialog).
  virtual bool IsMainDialogOpen() = 0;
  // The worksheet whose model the open dialog holds (empty when none).
  virtual Excel::CExcelWorksheet GetMainDialogWorksheet() = 0;
  // CMyAddin::GetEngineList: builds the engine list when it is not built yet.
  virtual void EnsureEngineList() = 0;
  // NotifySiblingBegin / NotifySiblingEnd: the sibling product holds its event handling meanwhile.
  // Begin answers whether the sibling's window exists.
  virtual bool NotifySiblingBegin() = 0;
  virtual void NotifySiblingEnd() = 0;
  // RunInExcel: runs Solve with the action inside the spreadsheet's macro context; its result code.
  virtual int RunInExcel(int action) = 0;
};

// The installed hooks (null before the add-in installs them). Not owned.
CAddinHooks* GetAddinHooks();
CAddinHooks* SetAddinHooks(CAddinHooks* hooks);  // returns the previous ones

}  // namespace Ambrel
