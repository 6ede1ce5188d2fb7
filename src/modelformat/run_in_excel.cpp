// RunInExcel: the CALL of "Solve" in the add-in's module, evaluated by ExecuteExcel4Macro with
// screen updating off and calculation manual for the whole action.
#include "modelformat/run_in_excel.h"

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/scope_guards.h"
#include "hostbridge/reference_text.h"

namespace Ambrel {

int32_t RunInExcel(int32_t action) {
  Excel::CExcelDisableScreenUpdating screen(&Excel::g_excelApp);
  const CString path = GetAddinModulePath();
  const CString separator = Excel::g_excelApp.GetListSeparator();
  const CString call = Excel::CExcelDict(Excel::g_excelApp).TranslateName(L"CALL");
  CString macro;
  macro.Format(L"%s(\"%s\"%s\"Solve\"%s \"JE\"%s %d)", call.GetString(), DoubleQuotes(path).GetString(),
               separator.GetString(), separator.GetString(), separator.GetString(), static_cast<int>(action));
  return static_cast<int32_t>(Excel::detail::TakeLong(Excel::g_excelApp.ExecuteExcel4Macro(macro)));
}

}  // namespace Ambrel
