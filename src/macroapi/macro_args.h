// What the macro exports share: copies of their VARIANT arguments, absent arguments, the text form
// of an argument, references given as Range objects or texts, the checked option write
// (SetNameOption), the getter's choice of worksheet and item, and the result VARIANTs.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hostbridge/excel_application.h"
#include "modelformat/names_updater.h"

namespace Ambrel::Macro {

// The export's own copies of its arguments (by-reference values taken as the values they point
// to), cleared when the call ends. A copy that cannot be made throws E_OUTOFMEMORY.
class CArgCopies {
 public:
  CArgCopies(const VARIANT* arguments, size_t count);
  CArgCopies(const CArgCopies&) = delete;
  CArgCopies& operator=(const CArgCopies&) = delete;
  ~CArgCopies();
  VARIANT& operator[](size_t index) { return m_values[index]; }

 private:
  std::vector<VARIANT> m_values;
};

// Empty, null and error values (an omitted argument, #N/A from a cell) count as absent.
bool IsPresent(const VARIANT& value);
// The argument converted in place to text; nothing when it has no text form.
std::optional<CString> TextForm(VARIANT& value);
// A Range object given directly, or the range the argument's text names (A1 or R1C1, another sheet
// or book allowed); nothing when it names none.
std::optional<Excel::CExcelRange> ResolveReference(VARIANT& value);
// The argument converted in place to a 32-bit integer (True -1, False 0); nothing when it is none.
std::optional<int32_t> IntegerForm(VARIANT& value);

// The checked write of one option argument: true when the argument is absent, or accepted and its
// write (or, for the empty text of solver_kiv and solver_rsd, its deletion) queued; false when it
// cannot be converted to `type` (VT_I4 or VT_R8) or lies outside [minimum, maximum]. Key rules: 0
// or "" is no limit (2147483647) for solver_tim, solver_itr, solver_mip and solver_nod; solver_ipd
// stores the value minus 1, solver_res the value / 100.
bool SetNameOption(VARIANT* value, VARTYPE type, const wchar_t* key, double maximum, double minimum,
                   CExcelNamesUpdater& updater);
bool SetNameOptionA(VARIANT* value, VARTYPE type, const char* key, double maximum, double minimum,
                    CExcelNamesUpdater& updater);

// Writes what an export queued. False when the flush failed or the spreadsheet refused any entry:
// the export then answers its exception value, as for any other failure.
bool Flush(CExcelNamesUpdater& updater);

// Writes what an export queued, whole or not at all: the queued names are read first, and when the
// spreadsheet refuses any entry (a text too long for a name, say) every name the queue touched is
// put back as it was. False on a refusal; `refused` then holds the first refused entry's name.
bool FlushWhole(CExcelNamesUpdater& updater, CString& refused);

// Result VARIANTs.
VARIANT ErrorResult(HRESULT code);
VARIANT IntResult(int32_t value);  // VT_INT
VARIANT I4Result(int32_t value);   // VT_I4
VARIANT RealResult(double value);
VARIANT BoolResult(bool value);
VARIANT TextResult(const CString& text);

// Thrown by the getter protocol's steps to end a call with that result.
struct CGetterResult {
  VARIANT value;
};

// The worksheet a getter reads: the active sheet when `sheetName` is absent, else that worksheet of
// the active workbook. A `sheetName` without a text form throws CGetterResult `notText`; any
// failure of the spreadsheet throws Excel::CComException.
Excel::CExcelWorksheet ChooseWorksheet(VARIANT& sheetName, const VARIANT& notText);
// `itemNumber` as a 32-bit integer; throws CGetterResult E_INVALIDARG when it is none.
int32_t ItemNumberOf(VARIANT& itemNumber);

// A hidden name's RefersToLocal text without its "=" (throws Excel::CComException when missing).
CString StoredText(Excel::CExcelWorksheet& sheet, const wchar_t* name);
// The stored text read as the C library reads integers and (with the spreadsheet's decimal
// separator) reals: the leading number, 0 when none.
int32_t StoredInteger(const CString& text);
double StoredReal(const CString& text);
// A switch reads as on only for the integer 1.
inline bool StoredSwitch(const CString& text) { return StoredInteger(text) == 1; }

// A text as the definition of a hidden name that holds it as a text constant, never a formula:
// ="text" with its quotes doubled.
CString TextConstant(const CString& text);

}  // namespace Ambrel::Macro
