// The guards' saving and restoring. A constructor that fails part way puts back what it already
// changed before the exception leaves it; destructors swallow failures (they may run while another
// exception unwinds).
#include "hostbridge/scope_guards.h"

#include "hostbridge/late_bound.h"

namespace Excel {

// Each guard reads a setting, switches it, and writes the saved value back in its destructor.
// Nested guards work because the inner one saves the already switched value and restores just
// that, leaving the outer one to restore the original. The application pointer is not owned and
// must outlive the guard; a null one makes the guard do nothing.
CExcelDisableScreenUpdating::CExcelDisableScreenUpdating(CExcelApplication* application)
    : m_application(application) {
  if (!m_application) return;
  m_screenUpdating = m_application->GetScreenUpdating() != 0;
  m_application->PutScreenUpdating(0);
  try {
    m_calculation = m_application->GetCalculation();
    m_application->PutCalculation(xlCalculationManual);
  } catch (...) {
    // The destructor does not run when the constructor throws, so screen updating is put back
    // here. A second failure is dropped so that the first exception is the one rethrown.
    try {
      m_application->PutScreenUpdating(m_screenUpdating ? 1 : 0);
    } catch (...) {
    }
    throw;
  }
}

CExcelDisableScreenUpdating::~CExcelDisableScreenUpdating() {
  if (!m_application) return;
  try {
    m_application->PutScreenUpdating(m_screenUpdating ? 1 : 0);
  } catch (...) {
  }
  // A separate try, so that calculation is still restored when screen updating could not be.
  try {
    m_application->PutCalculation(m_calculation);
  } catch (...) {
  }
}

CExcelDisableAlerts::CExcelDisableAlerts(CExcelApplication* application) : m_application(application) {
  if (!m_application) return;
  m_displayAlerts = m_application->GetDisplayAlerts() != 0;
  m_application->PutDisplayAlerts(FALSE);
}

CExcelDisableAlerts::~CExcelDisableAlerts() {
  if (!m_application) return;
  try {
    m_application->PutDisplayAlerts(m_displayAlerts ? TRUE : FALSE);
  } catch (...) {
  }
}

CExcelDisableEvents::CExcelDisableEvents(CExcelApplication* application) : m_application(application) {
  if (!m_application) return;
  m_enableEvents = m_application->GetEnableEvents() != 0;
  m_application->PutEnableEvents(0);
}

CExcelDisableEvents::~CExcelDisableEvents() {
  if (!m_application) return;
  try {
    m_application->PutEnableEvents(m_enableEvents ? 1 : 0);
  } catch (...) {
  }
}

}  // namespace Excel

CRestoreActiveWorksheet::~CRestoreActiveWorksheet() {
  if (!m_sheet) return;
  VARIANT ignored;
  VariantInit(&ignored);
  InvokeMethodByName(m_sheet, L"Activate", &ignored, 0);
  // The HRESULT is ignored, but a value returned by the call must still be freed.
  VariantClear(&ignored);
  m_sheet->Release();
}
