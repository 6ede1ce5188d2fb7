// Fuzzing target of the formula compiler (libFuzzer): each input, read as UTF-8, is entered as a
// formula the ways a user and a file enter one (a cell, an array formula, a defined name, an
// evaluation; English A1, R1C1 and a local form with ";" lists and "," decimals), recalculated, and
// printed back. A formula is refused or computed, never a crash, a leak, a hang or a runaway
// allocation; a formula that was accepted prints as text that is accepted again, computes the same
// and prints the same. Then the sheet its names and references point into is deleted and
// everything recalculated, so that compiled references and names must follow their sheet's lifetime.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "sheet/workbook.h"

namespace {

// UTF-8 to wide text; a byte that does not decode stands for itself.
std::wstring Decode(const uint8_t* data, size_t size) {
  std::wstring out;
  for (size_t i = 0; i < size;) {
    uint8_t b = data[i];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    if (b >= 0x80 && b < 0xC0) extra = 0;
    if (i + size_t(extra) >= size) extra = 0;
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (data[i + size_t(k)] & 0x3F);
    if (c > 0x10FFFF) c = b;
    out += wchar_t(c);
    i += size_t(extra) + 1;
  }
  return out;
}

// An accepted formula must print as text that is accepted again, computes the same and prints the
// same. Printed in the other style than it was entered in, an undefined name of the one style can
// read as a reference in the other ("Ra4" is a name in R1C1 and the cell RA4 in A1): there the
// text must be accepted and settle after one more entry. The value is compared in the cell itself,
// before its copy below exists; a value that differs is a finding unless entering the first text
// again differs as well (RAND, a circular reference), tried several times: a volatile formula of
// few outcomes (RAND()>0.5) gives the first value again often.
void CheckRoundTrip(sheet::Sheet& sheet, int32_t row, int32_t col, sheet::RefStyle style, bool enteredInStyle,
                    const std::wstring& entered) {
  if (!sheet.HasFormula(row, col)) return;
  std::wstring printed = sheet.GetFormula(row, col, style);
  if (enteredInStyle) {
    const sheet::Value value = sheet.GetValue(row, col);
    if (!sheet.SetFormula(row, col, printed, style)) __builtin_trap();
    if (!(sheet.GetValue(row, col) == value)) {
      bool steady = true;
      for (int k = 0; k < 8 && steady; ++k) {
        sheet.SetFormula(row, col, entered, style);
        steady = sheet.GetValue(row, col) == value;
      }
      if (steady) __builtin_trap();
      sheet.SetFormula(row, col, printed, style);
    }
    if (sheet.GetFormula(row, col, style) != printed) __builtin_trap();
  }
  if (!sheet.SetFormula(row + 1, col, printed, style)) __builtin_trap();
  if (!enteredInStyle) {
    printed = sheet.GetFormula(row + 1, col, style);
    if (!sheet.SetFormula(row + 1, col, printed, style)) __builtin_trap();
  }
  if (sheet.GetFormula(row + 1, col, style) != printed) __builtin_trap();
}

// The local form (";" lists, "," decimals) reads back as the same text.
void CheckLocalRoundTrip(sheet::Sheet& sheet, int32_t row, int32_t col) {
  if (!sheet.HasFormula(row, col)) return;
  const std::wstring printed = sheet.GetFormulaLocal(row, col);
  if (!sheet.SetFormulaLocal(row + 1, col, printed)) __builtin_trap();
  if (sheet.GetFormulaLocal(row + 1, col) != printed) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::wstring text = L"=" + Decode(data, size);

  sheet::Application app;
  sheet::Workbook& book = app.AddWorkbook(L"Book1");
  sheet::Sheet& s1 = book.sheet(0);
  sheet::Sheet& s2 = book.AddSheet(L"Data Two");
  sheet::Workbook& other = app.AddWorkbook(L"Other");
  app.Activate(book);
  for (int32_t r = 0; r < 4; ++r) {
    s1.SetValue(r, 0, sheet::Value::Num(r + 1));
    s2.SetValue(r, 0, sheet::Value::Num(10 * (r + 1)));
  }
  s1.SetValue(0, 1, sheet::Value::Str(L"text"));
  s2.SetValue(0, 1, sheet::Value::Bool(true));
  book.DefineName(L"Rate", L"=0.25");
  book.DefineName(L"Block", L"='Data Two'!$A$1:$A$4");
  book.DefineName(L"Local", L"='Data Two'!$A$1*2", &s2);
  other.DefineName(L"Far", L"=[Book1]'Data Two'!$A$2");

  // Each style's text enters again as the same formula, also when the other style wrote it (a
  // formula copied through FormulaR1C1).
  s1.SetFormula(5, 2, text);
  CheckRoundTrip(s1, 5, 2, sheet::RefStyle::A1, true, text);
  CheckRoundTrip(s1, 5, 2, sheet::RefStyle::R1C1, false, text);
  s1.SetFormula(8, 2, text, sheet::RefStyle::R1C1);
  CheckRoundTrip(s1, 8, 2, sheet::RefStyle::R1C1, true, text);
  CheckRoundTrip(s1, 8, 2, sheet::RefStyle::A1, false, text);
  s1.SetArrayFormula({12, 2, 13, 3}, text);
  other.sheet(0).SetFormula(0, 0, text);
  book.DefineName(L"Fuzzed", text);
  s1.SetFormula(15, 2, L"=Fuzzed");
  sheet::EditResult error;
  app.EvaluateLocal(text, &s1, {3, 3}, &error);
  app.international.decimalSeparator = L',';
  app.international.listSeparator = L';';
  s1.SetFormulaLocal(18, 2, text);
  CheckLocalRoundTrip(s1, 18, 2);
  app.EvaluateLocal(text, &s2, {}, &error);
  app.international = {};

  // Every formula was computed as it was entered. After the deletion and after the close, a full
  // recalculation reads whatever the compiled formulas still point at.
  book.DeleteSheet(s2);
  app.CalculateFull();
  for (int32_t r = 0; r < 20; ++r) s1.GetFormula(r, 2);
  app.CloseWorkbook(book);
  app.CalculateFull();
  other.sheet(0).GetFormula(0, 0);
  return 0;
}
