// Notation conversions through a scratch name (see formula_notation.h).
#include "macroapi/formula_notation.h"

#include "hostbridge/excel_names.h"

namespace Ambrel::Macro {
namespace {

// Converts a formula by storing it in a temporary sheet name in one notation and reading it back
// in the other. Both conversions pass a fill and a read step to ThroughScratch, which owns the
// name from the moment fill returns it. They share this one name, so one conversion must end
// before the next starts on the sheet.
constexpr wchar_t kScratch[] = L"solver_check";

// The scratch name set by `fill`, read by `read`, and deleted on every path.
template <typename Fill, typename Read>
CString ThroughScratch(Excel::CExcelWorksheet& sheet, Fill fill, Read read) {
  Excel::CExcelNameCollection names = sheet.GetNames();
  Excel::CExcelName scratch = fill(names);
  CString text;
  try {
    text = read(scratch);
  } catch (...) {
    scratch.Delete();
    throw;
  }
  scratch.Delete();
  return text;
}

}  // namespace

CString EnglishFormula(Excel::CExcelWorksheet& sheet, const CString& localFormula) {
  return ThroughScratch(
      sheet,
      [&](Excel::CExcelNameCollection& names) {
        Excel::CExcelName scratch = names.AddText(kScratch, L" ", FALSE);
        try {
          scratch.PutRefersToLocal(localFormula.GetString());
        } catch (...) {
          // ThroughScratch cannot delete the name yet, because fill has not returned it; a formula
          // that is refused would otherwise leave it on the sheet.
          scratch.Delete();
          throw;
        }
        return scratch;
      },
      [](Excel::CExcelName& scratch) { return scratch.GetRefersTo(); });
}

CString LocalFormula(Excel::CExcelWorksheet& sheet, const CString& englishFormula) {
  return ThroughScratch(
      sheet,
      [&](Excel::CExcelNameCollection& names) { return names.AddText(kScratch, englishFormula.GetString(), FALSE); },
      [](Excel::CExcelName& scratch) { return scratch.GetRefersToLocal(); });
}

}  // namespace Ambrel::Macro
