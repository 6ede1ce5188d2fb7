// The interpreter-switch guard: reads and writes solver_int through the name services.
#include "modelformat/interpreter_guard.h"

#include <cmath>

#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"

namespace Excel {

void CDisableZYMInterpreter::Disable() {
  const double current = GetNameNumber(L"solver_int", m_worksheet, 1);
  // NaN, infinity and magnitudes from 1e9 up become 1, since converting a double outside the range
  // of int is undefined.
  const int saved = (std::isfinite(current) && std::fabs(current) < 1e9) ? static_cast<int>(current) : 1;
  CExcelNamesUpdater updater(m_worksheet, 0);
  updater.AddInt(L"solver_int", 2);
  if (!updater.FlushNames()) throw CComException(E_FAIL);
  // Stored only after the write succeeded, so a failed Disable leaves -1 and the destructor writes
  // nothing.
  m_saved = saved;
}

CDisableZYMInterpreter::~CDisableZYMInterpreter() {
  if (m_saved < 0) return;
  try {
    CExcelNamesUpdater updater(m_worksheet, 0);
    // A sheet that had no solver_int ends up with it set to 1.
    updater.AddInt(L"solver_int", m_saved);
    updater.FlushNames();
  } catch (...) {
  }
}

}  // namespace Excel
