// The option setters and getters (see option_protocols.h). A setter checks its arguments in the
// family's order, queues each accepted write and stops at the first refusal, which discards the
// queue: a refused call leaves every option as it was. When every argument was accepted the queue
// is written in one batch, and a batch the spreadsheet refused (in part or whole) answers the
// family's exception value, as any other failure does.
#include "macroapi/option_protocols.h"

#include <cwchar>
#include <optional>

#include "macroapi/engine_selection.h"
#include "macroapi/macro_args.h"
#include "modelformat/model_format.h"

namespace Ambrel::Macro {

int32_t RunOptionSetter(const OptionFamily& family, const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, static_cast<size_t>(family.argumentCount));
    CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 0);
    for (const OptionRow& row : family.checks) {
      if (!SetNameOption(&args[static_cast<size_t>(row.argument - 1)], row.type, row.key, row.maximum, row.minimum,
                         updater)) {
        updater.DiscardQueue();
        return row.failure;
      }
    }
    return Flush(updater) ? 0 : family.exceptionValue;
  } catch (...) {
    return family.exceptionValue;
  }
}

VARIANT RunOptionGetter(const OptionFamily& family, const VARIANT& itemNumber, const VARIANT& sheetName) {
  const VARIANT arguments[2] = {itemNumber, sheetName};
  try {
    CArgCopies args(arguments, 2);
    Excel::CExcelWorksheet sheet =
        ChooseWorksheet(args[1], family.sheetNotTextIsError ? ErrorResult(E_INVALIDARG) : IntResult(2));
    const int32_t item = ItemNumberOf(args[0]);
    const OptionRow* row = nullptr;
    if (item >= 1 && item <= family.itemCount)
      for (const OptionRow& r : family.checks)
        if (r.item == item) row = &r;
    if (!row) return ErrorResult(E_INVALIDARG);
    CString text;
    try {
      text = StoredText(sheet, row->key);
    } catch (...) {
      const bool invalidArg = family.missingIsInvalidArg && std::wcscmp(family.missingIsInvalidArg, row->key) == 0;
      return ErrorResult(invalidArg ? E_INVALIDARG : E_NOINTERFACE);
    }
    // The two options stored in other units than the macro gives them.
    if (std::wcscmp(row->key, L"solver_res") == 0) return RealResult(StoredReal(text) * 100);
    if (std::wcscmp(row->key, L"solver_ipd") == 0) return IntResult(StoredInteger(text) + 1);
    switch (row->readAs) {
      case ReadAs::kInt: return IntResult(StoredInteger(text));
      case ReadAs::kReal: return RealResult(StoredReal(text));
      case ReadAs::kSwitch: return BoolResult(StoredSwitch(text));
    }
    return ErrorResult(E_INVALIDARG);
  } catch (CGetterResult& early) {
    return early.value;
  } catch (...) {
    return ErrorResult(E_NOINTERFACE);
  }
}

int32_t RunGeneralOptions(const VARIANT* arguments) {
  constexpr int32_t kException = 1;
  try {
    CArgCopies args(arguments, 19);
    CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 0);
    // Every argument is checked before anything is written: a refusal discards the queue.
    std::optional<int32_t> linear;
    for (const OptionRow& row : GeneralOptions()) {
      VARIANT& value = args[static_cast<size_t>(row.argument - 1)];
      if (row.argument == 9 && IsPresent(value)) {
        // Given in percent.
        if (FAILED(VariantChangeType(&value, &value, 0, VT_R8))) return kException;
        value.dblVal /= 100;
      }
      if (!SetNameOption(&value, row.type, row.key, row.maximum, row.minimum, updater)) {
        updater.DiscardQueue();
        return row.failure;
      }
      // SetNameOption left an accepted argument converted to its type.
      if (row.argument == 4 && IsPresent(value)) linear = value.lVal;
    }
    if (!Flush(updater)) return kException;
    // The linear-model switch also selects the engine: LP for 1, else the nonlinear one.
    if (linear) SelectEngine(*linear == 1 ? ModelFormat::kLinearEngine : 1);
    return 0;
  } catch (...) {
    return kException;
  }
}

}  // namespace Ambrel::Macro
