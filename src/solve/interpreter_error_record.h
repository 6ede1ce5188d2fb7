// Result buffer 3: the first error or diagnostic the formula interpreter recorded while it built the
// model, with the cell it occurred in. The result texts read it (codes 9 and 12).
#pragma once

#include <cstdint>

struct InterpreterErrorRecord {
  int32_t error;       // interpreter error code; 0 when only a diagnostic was recorded
  int32_t diagnostic;  // diagnostic type; 0 when none
  wchar_t cell[256];   // the cell's name text ([Book]Sheet!$A$1), "X" when no cell is known
  wchar_t function[64];  // the worksheet function the error is about, upper case; empty when none
};
