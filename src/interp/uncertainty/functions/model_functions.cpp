// The model functions (the objective, variables, constraints, engine, options and settings of a
// model written into cells) and the simulation functions that mark results and read progress.
// The model readers take the model from the formula texts; these give the cells their values.
#include "interp/uncertainty/functions/model_functions.h"

#include "interp/functions/statistics/statistic_arguments.h"

namespace interp::simulation {

namespace {

// The structure step of the model functions: only for a call with arguments.
bool ModelStructureStep(C call) { return call.count > 0 && StructureStep(call); }

R Copy(C call, int32_t i) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (i >= call.count) return slot;
  return slot.Assign(call.arg(i));
}

}  // namespace

R EvalZymCon(C call) {
  if (ModelStructureStep(call)) return Slot(call);
  return Integer(call, 0);
}

R EvalZymVar(C call) {
  if (ModelStructureStep(call)) return Slot(call);
  int64_t cells = 0;
  // A value written in the formula carries no cells (or an empty reference).
  if (call.count > 0 && ReadFromCell(call.arg(0))) {
    const CellRange* r = call.arg(0).cellReference();
    cells = (static_cast<int64_t>(r->lastRow) - r->firstRow + 1) * (static_cast<int64_t>(r->lastColumn) - r->firstColumn + 1);
  }
  Slot(call).Destroy();
  if (cells > INT32_MAX) return Slot(call).SetReal(static_cast<double>(cells));
  return Slot(call).SetInteger(static_cast<int32_t>(cells));
}

R EvalZymObj(C call) {
  if (ModelStructureStep(call)) return Slot(call);
  return Copy(call, 0);
}

R EvalZymOption(C call) {
  if (ModelStructureStep(call)) return Slot(call);
  return Copy(call, 1);
}

R EvalZymOutput(C call) {
  if (ModelStructureStep(call)) return Slot(call);
  if (call.count == 1) return Copy(call, 0);
  return Integer(call, 0);
}

R EvalZymCollect(C call) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!ScanRunning(call)) return slot.SetInteger(0);
  if (!slot.ResizeRange(1, 1)) return slot.SetError(kSheetErrorValue);
  slot.Element(0, 0).SetInteger(1);
  return slot;
}

R EvalZymCertify(C call) { return Copy(call, 0); }

R EvalZymCurrentTrial(C call) {
  return Integer(call, call.context->currentTrial);
}

R EvalZymCurrentSim(C call) {
  return Integer(call, call.library.currentSimulation);
}

}  // namespace interp::simulation
