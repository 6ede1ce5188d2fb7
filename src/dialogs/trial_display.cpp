// The trial solution display (see trial_display.h).
#include "dialogs/trial_display.h"

#include <vector>

#include "dialogs/trial_dialog.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/excel_workbook.h"
#include "macroapi/finish_hooks.h"
#include "macroapi/macro_args.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "solve/engine_list.h"

namespace Ambrel::Macro {
namespace {

// Answers a paused solve with stop, continue or restart, either from the dialog or from a macro of
// the active workbook. ShowTrialSolution looks for the macro first; without one, the active
// sheet's model decides whether to beep and which wording the dialog uses. Exceptions end here and
// become 0, so none reaches the solve that called.
constexpr int32_t kShowIterationReason = 1;
constexpr int32_t kSubproblemTextsFeature = 0x80;
constexpr UINT kSimpleBeep = 0xFFFFFFFF;

// The engine the active sheet's model names (solver_eng, else by solver_lin), entry 1 when that
// is outside the list; whether its integer-search limits read as subproblems.
bool EngineUsesSubproblemTexts(const Excel::CExcelWorksheet& sheet) {
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  if (engines.empty()) return false;
  int e = static_cast<int>(GetNameNumber(ModelFormat::Name(kOptEng).c_str(), sheet, -1));
  // The range check comes after this choice because it can also pass the end: with solver_lin at 1
  // and a single engine, 2 falls back to 1. With three engines, a solver_eng of 3 is kept and 5
  // becomes 1.
  if (e < 1) e = GetNameNumber(ModelFormat::Name(kOptLin).c_str(), sheet, 0) == 1 ? 2 : 1;
  if (e > static_cast<int>(engines.size())) e = 1;
  return (engines[static_cast<size_t>(e - 1)]->m_features & kSubproblemTextsFeature) != 0;
}

// The workbook name inside the quotes of a macro reference: apostrophes doubled.
CString QuotedWorkbook(const CString& name) {
  CString quoted = name;
  // A workbook named O'Brien.xlsx has to appear as 'O''Brien.xlsx'! or the reference would end at
  // the first apostrophe.
  quoted.Replace(L"'", L"''");
  return quoted;
}

}  // namespace

int32_t ShowTrialSolution(int32_t reason) {
  try {
    const CString macro = GetShowRefMacro();
    if (macro.IsEmpty()) {
      Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
      // The beep is left out only when the pause is for reason 1 and the sheet's own option asked
      // for it; other reasons always beep.
      const bool quiet =
          reason == kShowIterationReason && GetNameNumber(ModelFormat::Name(kOptSho).c_str(), sheet, 0) == 1;
      if (!quiet) ::MessageBeep(kSimpleBeep);
      CTrialSolDlg dialog(reason, EngineUsesSubproblemTexts(sheet));
      return static_cast<int32_t>(dialog.DoModal());
    }
    const CString workbook = Excel::g_excelApp.GetActiveWorkbook().GetName();
    const CString text = L"'" + QuotedWorkbook(workbook) + L"'!" + macro;
    VARIANT result = Excel::g_excelApp.Run1(Excel::CArg::Text(text.GetString()).Get(), IntResult(reason));
    // The integer is taken out before the VARIANT is cleared, since clearing releases whatever the
    // macro returned. A result with no integer form counts as 0, stop.
    const std::optional<int32_t> answer = IntegerForm(result);
    VariantClear(&result);
    return answer ? *answer : 0;
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK);
    return 0;
  } catch (...) {
    return 0;
  }
}

int32_t TrialSolutionDisplay::Show(int32_t reason, int32_t /*stopCode*/) { return ShowTrialSolution(reason); }

}  // namespace Ambrel::Macro
