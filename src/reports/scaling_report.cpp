/*
 * Runs a scaling check on the active model sheet and lists the cells it reports as links on a new
 * sheet. The check is a run of its own: an option name is set, the run leaves its result in solve
 * buffer 0, the list is copied out, and the names are restored. Only then is the report sheet
 * opened, so the check runs with the model sheet active. Cells are written directly, without a
 * cache or progress display.
 */
#include "reports/scaling_report.h"

#include <string>
#include <vector>

#include "hostbridge/excel_application.h"
#include "hostbridge/excel_misc.h"
#include "hostbridge/text_helpers.h"
#include "modelformat/names_updater.h"
#include "modelformat/run_in_excel.h"
#include "reports/model_rows.h"
#include "reports/report_frame.h"
#include "reports/solve_snapshot.h"
#include "reports/table_cursor.h"
#include "solve/interpreter_stores.h"

namespace Ambrel::Reports {

namespace {

constexpr int32_t kDiagnosisAction = 6;
constexpr wchar_t kScalingOption[] = L"solver_rsp";

struct ScalingList {
  int32_t problems = 0;
  std::vector<CString> cells;
};

// Runs the check with the scaling option set for that run only and copies the list it leaves. A run
// that left no list (it failed before the check) reports no problems.
ScalingList RunScalingCheck(Excel::CExcelWorksheet& model, SolveStateSnapshot& snapshot) {
  {
    CExcelNamesUpdater updater(model, 0);
    updater.AddInt(kScalingOption, 1);
    if (!updater.FlushNames())
      ThrowNamesNotWritten();
  }
  // The updater has flushed the option and gone out of scope by now, so the run finds the option
  // in the model's names.
  RunInExcel(kDiagnosisAction);
  ScalingList list;
  const auto* found = static_cast<const ScalingResultList*>(GetSolveBuffer(0));
  // The kind and size are tested before any field is read, since the buffer may hold another sort
  // of result.
  if (found && GetSolveBufferKind(0) == ResultBufferKind::ScalingResults &&
      GetSolveBufferSize(0) >= sizeof(ScalingResultList)) {
    list.problems = found->problems;
    // Texts are copied so that the list no longer depends on the solve buffer. Null and empty
    // entries are skipped, so the list can be shorter than the problem count shown in the report.
    for (int32_t i = 0; found->texts && i < found->count; ++i)
      if (found->texts[i] && *found->texts[i]) list.cells.emplace_back(found->texts[i]);
  }
  snapshot.RestoreNames();
  return list;
}

bool WriteScaling() {
  ReportFrame frame(false);
  Excel::CExcelWorksheet model = Excel::g_excelApp.GetActiveSheet();
  model.Activate();
  ScalingList list;
  {
    // The snapshot is taken before the option is changed, and its scope ends before the report
    // sheet is added.
    SolveStateSnapshot snapshot(model, {kScalingOption});
    list = RunScalingCheck(model, snapshot);
  }
  frame.Open(1808, 2092, L"$A$1:$A$4", nullptr);
  Excel::CExcelWorksheet& sheet = frame.Sheet();
  CString count = ReportString(2093);
  count.AppendFormat(L"%d", list.problems);
  sheet.GetRange(L"A4").PutFormulaW(count.GetString());
  if (list.cells.empty()) return true;

  sheet.GetRange(L"A6").PutFormulaW(ReportString(2094).GetString());
  sheet.GetRange(L"B7").PutFormulaW(ReportString(2095).GetString());
  VARIANT format = ListFormat();
  VARIANT omitted;
  // An error variant with this code is how COM marks an optional argument as left out.
  VariantInit(&omitted);
  omitted.vt = VT_ERROR;
  omitted.scode = DISP_E_PARAMNOTFOUND;
  // Row 7 holds the heading and the cells start in row 8: three cells give last = 10 and the
  // format covers B7 to E10.
  const int32_t last = 7 + static_cast<int32_t>(list.cells.size());
  VARIANT result = sheet.GetRange(RectangleAddress(7, 2, last, 5).GetString())
                       .AutoFormat(format, omitted, omitted, omitted, omitted, omitted, omitted);
  VariantClear(&result);

  // Each cell as a link inside the workbook, shown with its reference as the report sheet names it.
  sheet.Activate();
  Excel::CExcelHyperlinks links = sheet.GetHyperlinks();
  for (size_t i = 0; i < list.cells.size(); ++i) {
    CString text = list.cells[i];
    // If the reference cannot be formatted, the stored text serves as both the shown value and the
    // link target.
    try {
      text = Excel::g_excelApp.FormatReference(list.cells[i].GetString(), sheet);
    } catch (Excel::CComException&) {
    }
    Excel::CExcelRange anchor = sheet.GetRange(L"A1").GetItemRC(8 + static_cast<int>(i), 2);
    VARIANT shown;
    VariantInit(&shown);
    shown.vt = VT_BSTR;
    shown.bstrVal = SysAllocString(text.GetString());
    anchor.PutValue2(shown);  // a value, so that a quoted sheet name keeps its leading apostrophe
    VariantClear(&shown);
    links.Add(anchor.GetIDispatch(), "", NarrowString(text.GetString()).GetString());
  }
  result = sheet.GetRange(L"B:E").AutoFit();
  VariantClear(&result);
  // The report sheet was activated for the links, so the model sheet is made active again, as the
  // other reports leave it.
  model.Activate();
  return true;
}

}  // namespace

// No earlier record is needed, because the report makes its own run, so the data test is passed as
// true.
bool WriteScalingReport() { return RunReportWriter(true, [] { return WriteScaling(); }); }

}  // namespace Ambrel::Reports
