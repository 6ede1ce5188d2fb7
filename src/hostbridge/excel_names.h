// Wrappers of defined names and the Names collection of a workbook or worksheet.
#pragma once

#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

class CExcelRange;

class CExcelName : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelName, CDispatchDriver)
  void Delete();
  void PutName(const wchar_t* name);
  void PutRefersToLocal(const wchar_t* refersTo);
  CString GetRefersTo();
  CString GetValue();
  CString GetRefersToLocal();
};

class CExcelNameCollection : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelNameCollection, CDispatchDriver)
  // A missing or empty refers-to text is sent as " ".
  CExcelName AddText(const wchar_t* name, const wchar_t* refersTo, BOOL visible);
  CExcelName AddLong(const wchar_t* name, int value, BOOL visible);
  CExcelName AddLongA(const char* name, int value, BOOL visible);
  CExcelName AddDouble(const wchar_t* name, double value, BOOL visible);
  CExcelName AddRange(const wchar_t* name, const CExcelRange& range, BOOL visible);
  CExcelName AddRangeA(const char* name, const CExcelRange& range, BOOL visible);
  CExcelName AddVariant(const wchar_t* name, const VARIANT& refersTo, BOOL visible);
  // Throws Excel::CComException for a name that does not exist.
  CExcelName GetItem(const wchar_t* name);
  CExcelName GetItemA(const char* name);
  // The name if it exists; a missing name is answered with false, not an exception: for "is this
  // name there" questions asked often (event handlers, option reads), where missing is the rule.
  bool TryGetItem(const wchar_t* name, CExcelName& item);
};

}  // namespace Excel
