// CExcelNamesUpdater: a queue of changes to a worksheet's hidden names, applied in one batch by the
// spreadsheet itself (a CALL of the add-in's export Internal_UpdateNames inside its macro context).
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdint>
#include <list>
#include <vector>

#include "hostbridge/excel_workbook.h"

// One queued change. Kinds: 0 add a hidden name with the value; 1 delete the name; 2 add the name
// with the value as text; 3 set RefersToLocal of the existing name to the value as text; 4 rename
// the existing name to the value as text; 5 clear the comments of the range whose reference is
// the name.
class CUpdateEntry {
 public:
  enum Kind : int32_t { kAdd = 0, kDelete = 1, kAddText = 2, kSetText = 3, kRename = 4, kClearComments = 5 };

  CUpdateEntry(const wchar_t* name, const VARIANT* value, int32_t kind);  // the value is copied
  CUpdateEntry(const CUpdateEntry& other);                                 // a failing copy throws
  CUpdateEntry& operator=(const CUpdateEntry&) = delete;
  ~CUpdateEntry();

  CString name;
  VARIANT value;
  int32_t kind;
};

// An entry that the spreadsheet did not apply, and why.
struct CUpdateFailure {
  CString name;
  int32_t kind;
  HRESULT code;
  CString description;  // the spreadsheet's text, when it gave one
};

class CExcelNamesUpdater {
 public:
  CExcelNamesUpdater(const Excel::CExcelWorksheet& worksheet, int autoFlush);
  CExcelNamesUpdater(const CExcelNamesUpdater&) = delete;
  CExcelNamesUpdater& operator=(const CExcelNamesUpdater&) = delete;
  // Flushes when autoFlush was set; a failure of that flush is swallowed (flush explicitly first to
  // see it).
  virtual ~CExcelNamesUpdater();

  // An absent or empty text is stored as one blank.
  void AddText(const wchar_t* name, const wchar_t* text);
  // The text is string `stringId` of the add-in's string table.
  void AddText(const wchar_t* name, UINT stringId);
  void AddInt(const wchar_t* name, int32_t value);
  void AddDouble(const wchar_t* name, double value);
  void AddRange(const wchar_t* name, const Excel::CExcelRange& range);
  // Look the name up now (throwing Excel::CComException when it does not exist), keep its RefersTo
  // text in the last reference, then queue the change.
  void QueueDeleteName(const wchar_t* name);
  void QueueSetText(const wchar_t* name, const wchar_t* text);
  void QueueRename(const wchar_t* name, const wchar_t* newName);
  void QueueClearComments(const Excel::CExcelRange& range);
  void DiscardQueue();

  // Applies the queue inside the spreadsheet. True when every entry was applied (deleting a name that
  // is already gone counts as applied); the entries that failed are in GetFailures(). Failures of the
  // calls around the CALL throw Excel::CComException and leave the queue as it was.
  bool FlushNames();

  const std::vector<CUpdateFailure>& GetFailures() const { return m_failures; }
  size_t GetQueueLength() const { return m_queue.size(); }
  // The names the queue would add, change, delete or rename (a rename's new name too), in queue
  // order; one name may come more than once.
  std::vector<CString> GetQueuedNames() const;
  const CString& GetLastReference() const { return m_lastReference; }
  const Excel::CExcelWorksheet& GetWorksheet() const { return m_worksheet; }

  // The apply routine that Internal_UpdateNames runs inside the spreadsheet.
  bool ApplyQueue();

 private:
  void Queue(const wchar_t* name, const VARIANT* value, int32_t kind);
  void LookUpForChange(const wchar_t* name);
  void ApplyEntry(Excel::CExcelNameCollection& names, CUpdateEntry& entry);

  std::list<CUpdateEntry> m_queue;
  int m_autoFlush;
  Excel::CExcelWorksheet m_worksheet;
  CString m_lastReference;
  std::vector<CUpdateFailure> m_failures;
};

// The export by which the spreadsheet applies a running flush: `handle` names the flush record of a
// FlushNames in progress. 1 when the queue was applied in full, 0 for any other handle or failure.
extern "C" int32_t Internal_UpdateNames(int32_t handle);

// The model layer's exports, for the add-in module's WIN32_EXPORT list.
#define AMBREL_MODEL_EXPORTS {10000, "Internal_UpdateNames", WIN32_PROC(Internal_UpdateNames)}
