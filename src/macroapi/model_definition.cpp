// SolvOK and SolvOKDialog (see model_definition.h). SolvOK reads nothing of the model back: every
// accepted argument is queued, and the queue is written in one batch only when every argument was
// accepted, so a refused call leaves every name as it was.
#include "macroapi/model_definition.h"

#include <memory>
#include <optional>

#include "macroapi/engine_selection.h"
#include "macroapi/macro_args.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"

namespace Ambrel::Macro {
namespace {

enum Arg { kSetCell, kMaxMinVal, kValueof, kByChange, kEngine, kEngineDesc, kArgCount };

enum Code : int32_t {
  kDone = 0, kBadSetCell = 1, kBadGoal = 2, kBadTarget = 3, kBadByChange = 4, kBadEngine = 5,
  kBadEngineDesc = 6,
};

constexpr double kTargetLimit = 1e30;

// Reference texts formatted as addresses only: a user's name over the same cells is never put in
// their place, so the model keeps the cells it was given when the name is later re-pointed.
class CAddressesOnly {
 public:
  CAddressesOnly() : m_saved(Excel::g_excelApp.GetUseNames()) { Excel::g_excelApp.SetUseNames(0); }
  ~CAddressesOnly() { Excel::g_excelApp.SetUseNames(m_saved); }
  CAddressesOnly(const CAddressesOnly&) = delete;
  CAddressesOnly& operator=(const CAddressesOnly&) = delete;

 private:
  int m_saved;
};

// ByChange given as text: "=" and each area's external address, joined by the list separator,
// relative to the active sheet. A user's name stands there only when it is the text given: the
// model then follows that name as the user asked, but an address given is never traded for a name
// that happens to cover the same cells, which the user may later point elsewhere.
CString VariableFormula(Excel::CExcelRange& range, const Excel::CExcelWorksheet& sheet, const CString& given) {
  Excel::CExcelRange areas = range.GetAreas();
  const LONG count = areas.GetCount();
  const CString separator = Excel::g_excelApp.GetListSeparator();
  CString joined;
  for (LONG a = 1; a <= count; ++a) {
    if (a > 1) joined += separator;
    joined += areas.GetItem(static_cast<int>(a)).GetExternalAddress();
  }
  const CString shown = Excel::g_excelApp.FormatReference(joined.GetString(), sheet);
  CString bare = given;
  bare.Trim();
  bare.TrimLeft(L"=");
  bare.Trim();
  if (shown.CompareNoCase(bare) == 0) return L"=" + shown;
  CAddressesOnly addresses;
  return L"=" + Excel::g_excelApp.FormatReference(joined.GetString(), sheet);
}

// A name the sheet's formulas can use that the sheet and its workbook leave undefined, for the
// probe below: the first free one of solver_probe1, solver_probe2, ... Names are finite, so the
// search ends; no set of the user's names can leave none free. A user's own name of any spelling is
// never touched: replacing one, even for a moment, would lose it or what its users compute.
CString FreeProbeName(Excel::CExcelWorksheet& sheet) {
  Excel::CExcelNameCollection sheetNames = sheet.GetNames();
  Excel::CExcelWorkbook book(sheet.GetParent(), TRUE);
  Excel::CExcelNameCollection bookNames = book.GetNames();
  for (long long k = 1;; ++k) {
    CString candidate;
    candidate.Format(L"solver_probe%lld", k);
    Excel::CExcelName taken;
    if (!sheetNames.TryGetItem(candidate.GetString(), taken) && !bookNames.TryGetItem(candidate.GetString(), taken))
      return candidate;
  }
}

// Whether the variable formula, held in a hidden name of the sheet as solver_adj will hold it,
// still names cells. The sheet follows names only so deep from a formula, and the hidden name is
// one of them: a chain of names as deep as a formula may go names cells in ByChange, but not
// through solver_adj, and the solve and every later reader of the model would find nothing there.
// A scratch name that neither the sheet nor its workbook defines stands in for solver_adj and is
// removed again; a cell that names it while undefined shows #NAME? before and after.
bool NamesCellsWhenHeld(Excel::CExcelWorksheet& sheet, const CString& formula) {
  const CString probeName = FreeProbeName(sheet);
  Excel::CExcelNameCollection names = sheet.GetNames();
  Excel::CExcelName probe = names.AddText(probeName.GetString(), L"=0", FALSE);
  struct Remove {
    Excel::CExcelName& name;
    ~Remove() {
      try {
        name.Delete();
      } catch (...) {
        // Nothing more can be done: the scratch name stays hidden and holds no model.
      }
    }
  } remove{probe};
  probe.PutRefersToLocal(formula.GetString());  // the formula is in the user's language
  try {
    Excel::g_excelApp.GetRange(probeName.GetString());
    return true;
  } catch (const Excel::CComException&) {
    return false;
  }
}

// The steps of SolvOK on an open queue; the code of the first refusal.
int32_t DefineModel(CArgCopies& args, Excel::CExcelWorksheet& sheet, CExcelNamesUpdater& updater) {
  if (IsPresent(args[kSetCell])) {
    try {
      std::optional<Excel::CExcelRange> cell = ResolveReference(args[kSetCell]);
      // One cell of this workbook: a solve recalculates and writes only its own book.
      if (!cell || cell->GetCount() != 1 || !Excel::InWorkbookOf(*cell, sheet)) return kBadSetCell;
      updater.AddRange(ModelFormat::Name(kOptOpt).c_str(), *cell);
    } catch (...) {
      return kBadSetCell;
    }
  }
  if (!SetNameOption(&args[kMaxMinVal], VT_I4, ModelFormat::Name(kOptTyp).c_str(), 3, 1, updater)) return kBadGoal;
  if (!SetNameOption(&args[kValueof], VT_R8, ModelFormat::Name(kOptVal).c_str(), kTargetLimit, -kTargetLimit,
                     updater))
    return kBadTarget;

  const bool newVariables = IsPresent(args[kByChange]);
  if (newVariables) {
    try {
      const bool isObject = (args[kByChange].vt & VT_TYPEMASK) == VT_DISPATCH;
      std::optional<Excel::CExcelRange> cells = ResolveReference(args[kByChange]);
      if (!cells || !Excel::InWorkbookOf(*cells, sheet)) return kBadByChange;
      if (isObject) {
        updater.AddRange(ModelFormat::Name(kOptAdj).c_str(), *cells);
      } else {
        const std::optional<CString> given = TextForm(args[kByChange]);
        const CString formula = VariableFormula(*cells, sheet, given.value_or(CString()));
        if (!NamesCellsWhenHeld(sheet, formula)) return kBadByChange;
        updater.AddText(ModelFormat::Name(kOptAdj).c_str(), formula.GetString());
      }
    } catch (...) {
      return kBadByChange;
    }
  }

  CModelAddin& addin = GetModelAddin();
  if (IsPresent(args[kEngineDesc])) {
    const std::optional<CString> name = TextForm(args[kEngineDesc]);
    if (!name) return kBadEngineDesc;
    const int position = addin.FindEngine(std::wstring(name->GetString()));
    if (position < 0) return kBadEngineDesc;
    updater.AddInt(ModelFormat::Name(kOptEng).c_str(), position + 1);
    updater.AddInt(ModelFormat::Name(kOptLin).c_str(), ModelFormat::LinearFlagForEngine(position + 1));
  } else if (IsPresent(args[kEngine])) {
    const double count = static_cast<double>(addin.GetEngineList().size());
    if (!SetNameOption(&args[kEngine], VT_I4, ModelFormat::Name(kOptEng).c_str(), count, 1, updater))
      return kBadEngine;
    // SetNameOption left the argument converted to an integer.
    VARIANT linear = I4Result(ModelFormat::LinearFlagForEngine(args[kEngine].lVal));
    if (!SetNameOption(&linear, VT_I4, ModelFormat::Name(kOptLin).c_str(), 2, 1, updater)) return kBadEngine;
  }

  // The first block's comment belongs to its cells: it is emptied with new variable cells (or when
  // there is none), and a call that leaves the cells keeps it.
  Excel::CExcelName existing;
  const std::wstring comment = ModelFormat::BlockCommentName(0);
  if (newVariables || !sheet.GetNames().TryGetItem(comment.c_str(), existing))
    updater.AddText(comment.c_str(), TextConstant(CString()).GetString());
  updater.AddDouble(ModelFormat::kVersionName, ModelFormat::kFormatVersion);
  return kDone;
}

// SolvOK as the engine selection of SolvOptions: only its Engine argument.
int32_t SelectEngineBySolvOK(int32_t engine) {
  VARIANT arguments[kArgCount];
  for (VARIANT& v : arguments) {
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
  }
  arguments[kEngine] = I4Result(engine);
  return RunSolvOK(arguments);
}

struct InstallSelector {
  InstallSelector() { SetEngineSelector(SelectEngineBySolvOK); }
} g_installSelector;

}  // namespace

int32_t RunSolvOK(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, kArgCount);
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    CExcelNamesUpdater updater(sheet, 0);
    const int32_t code = DefineModel(args, sheet, updater);
    if (code != kDone) {
      updater.DiscardQueue();  // a refused call leaves the model as it was
      return code;
    }
    CString refused;
    return FlushWhole(updater, refused) ? kDone : kNamesRefused;
  } catch (...) {
    // No active sheet, or copies that could not be made: nothing was queued.
    return kNamesRefused;
  }
}

int32_t RunSolvOKDialog(const VARIANT* arguments) {
  try {
    const int32_t code = RunSolvOK(arguments);
    if (code != kDone) return code;
    auto dialog = std::make_unique<CMainDlg>(nullptr);
    dialog->DoModal();
    return kDone;
  } catch (...) {
    return 1;
  }
}

}  // namespace Ambrel::Macro
