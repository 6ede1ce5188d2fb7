// SolvModel, SolvModelCheck and SolvReset (see model_options.h).
#include "macroapi/model_options.h"

#include <memory>

#include "hostbridge/excel_args.h"
#include "macroapi/macro_args.h"
#include "macroapi/result_messages.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"

namespace Ambrel::Macro {
namespace {

struct ModelOptionRow {
  int32_t code;  // the hidden name's option code
  double minimum, maximum;
};

// Argument order of SolvModel; the row number is the refusal code.
constexpr ModelOptionRow kModelOptions[] = {
    {kOptMda, 1, 4}, {kOptNtr, 0, 1}, {kOptRtr, 0, 1}, {kOptRdp, 0, 1}, {kOptMod, 1, 5},
    {kOptDia, 1, 5}, {kOptSel, 1, 4}, {kOptIrs, 0, 1}, {kOptIfs, 0, 1}, {kOptIsm, 0, 1},
    {kOptIao, 0, 1}, {kOptVol, 0, 1}, {-1, 1, 2},     {-2, 0, 1},
};
constexpr int32_t kModelArgCount = 14;
constexpr int kDiagnosisArgument = 6;
constexpr int32_t kModelCheckAction = 7;

// Two keys have no option code of the common table.
std::wstring KeyOf(const ModelOptionRow& row) {
  if (row.code == -1) return L"solver_int";
  if (row.code == -2) return L"solver_zym";
  return ModelFormat::Name(row.code);
}

bool PassOption(CArgCopies& args, int position, CExcelNamesUpdater& updater) {
  const ModelOptionRow& row = kModelOptions[position - 1];
  return SetNameOption(&args[static_cast<size_t>(position - 1)], VT_I4, KeyOf(row).c_str(), row.maximum, row.minimum,
                       updater);
}

// The Solver Parameters dialog's Reset All runs the macro reset.
struct InstallReset {
  InstallReset() { GetMainDialogCommands().resetModel = [] { return RunSolvReset(); }; }
} g_installReset;

}  // namespace

int32_t RunSolvModel(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, kModelArgCount);
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    CExcelNamesUpdater updater(sheet, 0);
    // A refused argument discards the queue: the call leaves every option as it was.
    const auto refuse = [&](int32_t code) {
      updater.DiscardQueue();
      return code;
    };
    for (int position = 1; position <= 5; ++position)
      if (!PassOption(args, position, updater)) return refuse(position);
    VARIANT& diagnosis = args[kDiagnosisArgument - 1];
    if (IsPresent(diagnosis)) {
      VARIANT copy;
      VariantInit(&copy);
      if (SUCCEEDED(VariantChangeType(&copy, &diagnosis, 0, VT_I4))) {
        try {
          updater.AddInt(L"solver_int", copy.lVal < 2 ? 2 : 1);
        } catch (...) {
          // Its outcome does not count; the range check below does.
        }
      }
      VariantClear(&copy);
    }
    if (!PassOption(args, kDiagnosisArgument, updater)) return refuse(kDiagnosisArgument);
    for (int position = 7; position <= kModelArgCount; ++position)
      if (!PassOption(args, position, updater)) return refuse(position);
    if (!Flush(updater)) return -1;

    // solver_dia follows the other two: the check level plus 1 with the add-in's interpreter, else 1.
    if (GetNameNumber(L"solver_int", sheet, 1) == 1) {
      VARIANT level;
      VariantInit(&level);
      level.vt = VT_R8;
      level.dblVal = GetNameNumber(ModelFormat::Name(kOptMda).c_str(), sheet, 0) + 1;
      SetNameOption(&level, VT_I4, ModelFormat::Name(kOptDia).c_str(), 5, 1, updater);
    } else {
      updater.AddInt(ModelFormat::Name(kOptDia).c_str(), 1);
    }
    return Flush(updater) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int32_t RunSolvModelCheck(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, 1);
    bool transformed = false;
    if (IsPresent(args[0])) {
      if (FAILED(VariantChangeType(&args[0], &args[0], 0, VT_BOOL))) return 1;
      transformed = args[0].boolVal != VARIANT_FALSE;
    }
    {
      CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 0);
      updater.AddInt(ModelFormat::Name(kOptMtr).c_str(), transformed ? 1 : 0);
      if (!Flush(updater)) return -1;
    }
    RunInExcel(kModelCheckAction);
    return 0;
  } catch (...) {
    return -1;
  }
}

int32_t WriteDefaultModelOptions() {
  // Check For 1, the transformation and exception switches off, Desired Model 5, the sixth
  // argument 5, Engines 1, the five switches off, the add-in's interpreter, no model functions.
  constexpr int32_t kDefaults[kModelArgCount] = {1, 0, 0, 0, 5, 5, 1, 0, 0, 0, 0, 0, 1, 0};
  VARIANT arguments[kModelArgCount];
  for (int i = 0; i < kModelArgCount; ++i) arguments[i] = I4Result(kDefaults[i]);
  return RunSolvModel(arguments);
}

int32_t RunSolvReset() {
  try {
    CModelAddin& addin = GetModelAddin();
    std::unique_ptr<CMainDlg> own;
    CMainDlg* dialog = addin.GetOpenDialog();
    if (!dialog) {
      own = std::make_unique<CMainDlg>(nullptr);
      dialog = own.get();
    }
    if (dialog->HasWindow() && !dialog->UpdateData(TRUE)) return -1;

    // Every engine's options to their reset defaults, from the last engine to the first.
    const std::vector<CEngineInfo*> engines = addin.GetEngineList();
    for (auto it = engines.rbegin(); it != engines.rend(); ++it) {
      CEngineInfo& engine = **it;
      if (engine.m_dialog) {
        engine.m_dialog->SetDefaultOptions();
      } else if (HasOwnWorkbook(engine)) {
        EnsureEngineWorkbookOpen(engine);
        for (const wchar_t* macro : {L"SetEngineDefaults", L"SaveEngineSettings"}) {
          VARIANT ignored = Excel::g_excelApp.Run(Excel::CArg::Text(EngineMacro(engine, macro).GetString()).Get());
          VariantClear(&ignored);
        }
      }
    }

    // An empty model that maximises, on the first engine.
    dialog->objective.reference.Empty();
    dialog->byChanging.Empty();
    dialog->valueOf.Empty();
    dialog->goalMax = 1;
    dialog->goalMin = 0;
    dialog->goalValueOf = 0;
    dialog->variables.RemoveAll();
    dialog->constraints.RemoveAll();
    if (!dialog->engineItems.empty()) dialog->SelectEngineItem(0);
    if (dialog->HasWindow()) {
      dialog->variablesList.ResetContent();
      dialog->constraintsList.ResetContent();
      dialog->UpdateData(FALSE);
    }

    // The model options as the dialog's Solver Model object holds them, after its defaults.
    if (dialog->modelDialog) {
      if (!dialog->modelDialog->ResetOptions() && WriteDefaultModelOptions() != 0) return -1;
      dialog->modelDialog->ApplyOptions();
    } else if (WriteDefaultModelOptions() != 0) {
      return -1;
    }

    Excel::CExcelWorksheet sheet =
        dialog->worksheet.GetIDispatch() ? dialog->worksheet : Excel::g_excelApp.GetActiveSheet();
    const int previousCount = ReadConstraintCount(sheet);
    if (!dialog->WriteModelNames()) return -1;
    {
      CExcelNamesUpdater updater(sheet, 0);
      // The writer leaves the names of constraints beyond the new count; an empty model has none.
      Excel::CExcelNameCollection names = sheet.GetNames();
      for (int k = 1; k <= previousCount; ++k)
        for (const std::wstring& name :
             {ModelFormat::LeftSideName(k), ModelFormat::RelationName(k), ModelFormat::RightSideName(k),
              ModelFormat::ConstraintCommentName(k), ModelFormat::ConstraintReportName(k)}) {
          Excel::CExcelName item;
          if (names.TryGetItem(name.c_str(), item)) updater.QueueDeleteName(name.c_str());
        }
      updater.AddInt(ModelFormat::Name(kOptEng).c_str(), 1);
      updater.AddInt(ModelFormat::Name(kOptLin).c_str(), ModelFormat::LinearFlagForEngine(1));
      if (!Flush(updater)) return -1;
    }
    if (dialog->HasWindow()) dialog->UpdateData(FALSE);
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // namespace Ambrel::Macro
