// The built-in engine selection: the engine number checked against the engine list, then
// solver_eng, the linear flag that follows it and the format version written in one batch.
#include "macroapi/engine_selection.h"

#include "macroapi/macro_args.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"

namespace Ambrel::Macro {
namespace {

int32_t BuiltInSelection(int32_t engine) {
  try {
    const int count = static_cast<int>(GetModelAddin().GetEngineList().size());
    if (engine < 1 || engine > count) return 5;
    CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 0);
    updater.AddDouble(ModelFormat::Name(kOptEng).c_str(), engine);
    updater.AddDouble(ModelFormat::Name(kOptLin).c_str(), ModelFormat::LinearFlagForEngine(engine));
    updater.AddDouble(ModelFormat::kVersionName, ModelFormat::kFormatVersion);
    return Flush(updater) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

EngineSelector g_selector = nullptr;

}  // namespace

EngineSelector SetEngineSelector(EngineSelector selector) {
  EngineSelector previous = g_selector;
  g_selector = selector;
  return previous;
}

int32_t SelectEngine(int32_t engine) { return (g_selector ? g_selector : BuiltInSelection)(engine); }

}  // namespace Ambrel::Macro
