// Scope guards: state of the spreadsheet changed for the life of a block (screen updating and
// calculation, alerts, events, the active sheet) and put back when the block ends, also by an
// exception; and the holders of one COM pointer or one BSTR.
#pragma once

#include <ole2.h>

#include "hostbridge/excel_application.h"

namespace Excel {

// Screen updating off and calculation manual; back (screen updating first) at the end.
class CExcelDisableScreenUpdating {
 public:
  explicit CExcelDisableScreenUpdating(CExcelApplication* application);
  CExcelDisableScreenUpdating(const CExcelDisableScreenUpdating&) = delete;
  CExcelDisableScreenUpdating& operator=(const CExcelDisableScreenUpdating&) = delete;
  virtual ~CExcelDisableScreenUpdating();

 private:
  CExcelApplication* m_application;
  bool m_screenUpdating = true;
  LONG m_calculation = xlCalculationAutomatic;
};

class CExcelDisableAlerts {
 public:
  explicit CExcelDisableAlerts(CExcelApplication* application);
  CExcelDisableAlerts(const CExcelDisableAlerts&) = delete;
  CExcelDisableAlerts& operator=(const CExcelDisableAlerts&) = delete;
  virtual ~CExcelDisableAlerts();

 private:
  CExcelApplication* m_application;
  bool m_displayAlerts = true;
};

class CExcelDisableEvents {
 public:
  explicit CExcelDisableEvents(CExcelApplication* application);
  CExcelDisableEvents(const CExcelDisableEvents&) = delete;
  CExcelDisableEvents& operator=(const CExcelDisableEvents&) = delete;
  virtual ~CExcelDisableEvents();

 private:
  CExcelApplication* m_application;
  bool m_enableEvents = true;
};

}  // namespace Excel

// Activates the sheet again at the end (a sheet closed meanwhile is ignored); owns the pointer.
class CRestoreActiveWorksheet {
 public:
  explicit CRestoreActiveWorksheet(IDispatch* sheet) : m_sheet(sheet) {}
  CRestoreActiveWorksheet(const CRestoreActiveWorksheet&) = delete;
  CRestoreActiveWorksheet& operator=(const CRestoreActiveWorksheet&) = delete;
  virtual ~CRestoreActiveWorksheet();

 private:
  IDispatch* m_sheet;
};

class IDispAutoRelease {
 public:
  explicit IDispAutoRelease(IDispatch* object) : m_object(object) {}
  IDispAutoRelease(const IDispAutoRelease&) = delete;
  IDispAutoRelease& operator=(const IDispAutoRelease&) = delete;
  virtual ~IDispAutoRelease() {
    if (m_object) m_object->Release();
  }
  IDispatch* Get() const { return m_object; }

 private:
  IDispatch* m_object;
};

class CBStr {
 public:
  explicit CBStr(BSTR text = nullptr) : m_text(text) {}
  CBStr(const CBStr&) = delete;
  CBStr& operator=(const CBStr&) = delete;
  virtual ~CBStr() {
    if (m_text) SysFreeString(m_text);
  }
  BSTR* operator&() { return &m_text; }  // for out parameters; the holder must be empty
  BSTR Get() const { return m_text; }

 private:
  BSTR m_text;
};
