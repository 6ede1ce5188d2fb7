// Hidden-name reads with defaults. Every failure of the spreadsheet becomes the caller's default.
#include "modelformat/name_reads.h"

#include "modelformat/model_format.h"

#include "hostbridge/excel_application.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"

namespace {

// The Names collection of whatever object the wrapper holds (worksheet or workbook: same member).
Excel::CExcelNameCollection NamesOf(const Excel::CDispatchDriver& owner) {
  if (!owner.GetIDispatch()) throw Excel::CComException(E_POINTER);
  return Excel::detail::GetObject<Excel::CExcelNameCollection>(owner, 0x1BA, DISPATCH_PROPERTYGET,
                                                               Excel::detail::Nothing::refused);
}

// The definition after its leading "=".
CString DefinitionOf(const Excel::CDispatchDriver& owner, const wchar_t* name) {
  CString text = NamesOf(owner).GetItem(name).GetRefersToLocal();
  return text.IsEmpty() ? text : text.Mid(1);
}

// As DefinitionOf, with false for a name that does not exist: event handlers ask for solver_vol on
// every change, and on most sheets it is not there.
bool TryDefinitionOf(const Excel::CDispatchDriver& owner, const wchar_t* name, CString& definition) {
  Excel::CExcelName item;
  if (!NamesOf(owner).TryGetItem(name, item)) return false;
  const CString text = item.GetRefersToLocal();
  definition = text.IsEmpty() ? text : text.Mid(1);
  return true;
}

}  // namespace

wchar_t NameDecimalSeparator() {
  try {
    const CString text = Excel::detail::TakeText(Excel::g_excelApp.GetInternational(Excel::xlDecimalSeparator));
    if (!text.IsEmpty()) return text[0];
  } catch (...) {
  }
  return UserDecimalSeparator();
}

double GetNameNumber(const wchar_t* name, const Excel::CDispatchDriver& owner, double defaultValue, bool* found) {
  try {
    CString definition;
    if (!TryDefinitionOf(owner, name, definition)) {
      if (found) *found = false;
      return defaultValue;
    }
    if (found) *found = true;
    return ParseLocalNumber(definition.GetString(), NameDecimalSeparator());
  } catch (...) {
    if (found) *found = false;
    return defaultValue;
  }
}

double GetNameNumberA(const char* name, const Excel::CDispatchDriver& owner, double defaultValue, bool* found) {
  return GetNameNumber(WidenString(name).GetString(), owner, defaultValue, found);
}

int ReadConstraintCount(const Excel::CExcelWorksheet& worksheet) {
  try {
    const CString definition = DefinitionOf(worksheet, ModelFormat::Name(kOptNum).c_str());
    const wchar_t* p = definition.GetString();
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    while (*p >= L'0' && *p <= L'9' && value <= 0x7FFFFFFF) value = value * 10 + (*p++ - L'0');
    if (value > 0x7FFFFFFF) return 0;  // beyond an integer: not a count
    return static_cast<int>(negative ? -value : value);
  } catch (...) {
    return 0;
  }
}

bool GetDnsOption(const Excel::CExcelWorksheet& worksheetGiven) {
  Excel::CExcelWorksheet worksheet(worksheetGiven);
  bool found = false;
  const double onSheet = GetNameNumber(L"solver_dns", worksheet, 1, &found);
  if (found) return onSheet != 0;
  CString definition;
  try {
    Excel::CExcelWorkbook book(worksheet.GetParent(), TRUE);
    definition = DefinitionOf(book, L"solver_dns");
  } catch (...) {
    return true;
  }
  try {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(definition);
    VARIANT value = range.GetValue2();
    return Excel::detail::TakeDouble(value) != 0;
  } catch (...) {
    return ParseLocalNumber(definition.GetString(), NameDecimalSeparator()) != 0;
  }
}
