// Excel::CDisableZYMInterpreter: sets a sheet's interpreter switch (solver_int) to 2 for the life of
// a block once Disable is called, and writes the saved value back at the end.
#pragma once

#include "hostbridge/excel_workbook.h"

namespace Excel {

class CDisableZYMInterpreter {
 public:
  explicit CDisableZYMInterpreter(const CExcelWorksheet& worksheet) : m_worksheet(worksheet) {}
  CDisableZYMInterpreter(const CDisableZYMInterpreter&) = delete;
  CDisableZYMInterpreter& operator=(const CDisableZYMInterpreter&) = delete;
  // Writes the saved switch back when Disable saved one; failures are swallowed.
  virtual ~CDisableZYMInterpreter();

  // Saves solver_int (default 1) and writes 2. Throws Excel::CComException when the write fails.
  void Disable();
  int GetSavedValue() const { return m_saved; }

 private:
  int m_saved = -1;
  CExcelWorksheet m_worksheet;
};

}  // namespace Excel
