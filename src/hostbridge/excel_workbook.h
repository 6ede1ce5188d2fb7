// Wrappers of workbooks and worksheets and their collections.
#pragma once

#include "hostbridge/excel_misc.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_range.h"
#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

inline constexpr LONG xlWorksheet = -4167;

class CExcelWorksheetCollection;

class CExcelWorkbook : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelWorkbook, CDispatchDriver)
  void Close(BOOL saveChanges);
  CExcelWorksheetCollection GetWorksheets();
  CExcelNameCollection GetNames();
  void FollowHyperlink(const wchar_t* address, BOOL newWindow);
  BOOL GetMultiUserEditing();
  CString GetName();
};

class CExcelWorkbookCollection : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelWorkbookCollection, CDispatchDriver)
  CExcelWorkbook Open(const wchar_t* fileName);
  CExcelWorkbook GetItem(const wchar_t* name);
  CExcelWorkbook GetItemA(const char* name);
  bool TryGetItem(const wchar_t* name, CExcelWorkbook& item);  // false, no exception, when none is open
};

class CExcelWorksheet : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelWorksheet, CDispatchDriver)
  void PutName(const wchar_t* name);
  CString GetName();
  CExcelRange GetRange(const wchar_t* reference);
  CExcelRange GetRangeA(const char* reference);
  CExcelRange GetRangeFromCells(const CExcelRange& first, const CExcelRange& last);
  IDispatch* GetApplication();  // the caller owns the reference
  IDispatch* GetParent();       // the workbook; the caller owns the reference
  LONG GetIndex();
  LONG GetType();
  CExcelRange GetRows();
  CExcelRange GetColumns();
  void Activate();
  // The formula or name evaluated in this sheet (its references relative to it), without
  // activating it.
  VARIANT Evaluate(const VARIANT& formula);
  CExcelOutline GetOutline();
  CExcelHyperlinks GetHyperlinks();
  CExcelScenarios GetScenarios();
  BOOL GetProtectContents();
  CExcelNameCollection GetNames();
};

class CExcelWorksheetCollection : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelWorksheetCollection, CDispatchDriver)
  LONG GetCount();
  CExcelWorksheet GetItemByIndex(int index);
  CExcelWorksheet GetItem(const wchar_t* name);
  CExcelWorksheet GetItemA(const char* name);
  CExcelWorksheet Add();
};

// Whether the range lies in the workbook of `sheet`. A model's cells, objective and constraints all
// live in its own workbook: a solve recalculates and writes only that one.
bool InWorkbookOf(CExcelRange& range, CExcelWorksheet& sheet);

}  // namespace Excel
