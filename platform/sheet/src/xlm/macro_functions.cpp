// The macro-sheet functions of macro text (CALL, GET.DEF, EVALUATE, DEFINE.NAME, ...): entries of
// the application's function registry that hand their arguments, as C API records, to the same
// handlers that serve add-ins, so that a function behaves alike on both roads. Outside macro text
// they answer #NAME?, as a worksheet cell may not use them.
#include "capi/host_records.h"
#include "capi/host_state.h"
#include "sheet/capi/host.h"
#include "sheet/capi/records.h"
#include "sheet/xlm.h"

namespace sheet {
namespace {

struct MacroFunctionEntry {
  const wchar_t* name;
  int xlfn;
  int minArgs;
  int maxArgs;
};

constexpr MacroFunctionEntry kMacroFunctions[] = {
    {L"CALL", xlfCall, 1, 255},
    {L"REGISTER", xlfRegister, 3, 255},
    {L"UNREGISTER", xlfUnregister, 1, 1},
    {L"CALLER", xlfCaller, 0, 0},
    {L"EVALUATE", xlfEvaluate, 1, 1},
    {L"GET.DEF", xlfGetDef, 1, 3},
    {L"GET.NAME", xlfGetName, 1, 2},
    {L"SET.NAME", xlfSetName, 1, 2},
    {L"DEFINE.NAME", xlcDefineName, 1, 7},
    {L"REFTEXT", xlfReftext, 1, 2},
    {L"TEXTREF", xlfTextref, 1, 2},
    {L"GET.CELL", xlfGetCell, 1, 2},
    {L"GET.FORMULA", xlfGetFormula, 1, 1},
    {L"FORMULA.CONVERT", xlfFormulaConvert, 2, 5},
    {L"GET.DOCUMENT", xlfGetDocument, 1, 2},
    {L"GET.WORKSPACE", xlfGetWorkspace, 1, 1},
    {L"SELECTION", xlfSelection, 0, 0},
    {L"SELECT", xlcSelect, 1, 2},
    {L"SELECT.SPECIAL", xlcSelectSpecial, 1, 3},
    {L"CALCULATION", xlcCalculation, 1, 3},
    {L"CALCULATE.NOW", xlcCalculateNow, 0, 0},
    {L"ECHO", xlcEcho, 0, 1},
    {L"MESSAGE", xlcMessage, 0, 2},
};

Operand CallMacroFunction(Application& app, int xlfn, CallContext& ctx) {
  if (!capi::host::InMacroText()) return Value::Err(ErrorCode::Name);
  std::vector<capi::Record12> owned;
  std::vector<XLOPER12*> args;
  owned.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    owned.emplace_back(ctx.IsMissing(i) ? capi::MakeMissing() : capi::host::RecordOf(ctx.Raw(i)));
    args.push_back(owned.back().ptr());
  }
  capi::Record12 result;
  if (capi::CallHost(app, xlfn, args, result.ptr()) != xlretSuccess) return Value::Err(ErrorCode::Value);
  return capi::host::OperandOf(app, result.get());
}

}  // namespace

void RegisterMacroSheetFunctions(Application& app) {
  capi::host::HostState& state = capi::host::StateOf(app);
  if (state.macroFunctionsRegistered) return;
  FunctionRegistry& registry = app.functions();
  for (const MacroFunctionEntry& f : kMacroFunctions) {
    if (registry.Find(f.name) != nullptr) continue;  // never replace what the spreadsheet has
    FunctionDef decl;
    decl.name = f.name;
    decl.minArgs = f.minArgs;
    decl.maxArgs = f.maxArgs;
    decl.args = {ArgKind::Raw};
    decl.impl = [app = &app, xlfn = f.xlfn](CallContext& ctx) { return CallMacroFunction(*app, xlfn, ctx); };
    registry.Register(std::move(decl));
  }
  state.macroFunctionsRegistered = true;
}

}  // namespace sheet
