// Registration of add-in functions (REGISTER, UNREGISTER), calling them (CALL, the worksheet
// functions they become, calls by register id) and CALLER.
#include "capi/host_registration.h"

#include <string>

#include "capi/host_call.h"
#include "capi/host_records.h"
#include "om/idle.h"
#include "sheet/capi/call_by_type.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/records.h"
#include "win32/api.h"

namespace sheet::capi::host {
namespace {

// Keeps the list of add-in functions and runs them. Register parses the type text, loads the
// module, finds the export and stores a Registration; a worksheet function also enters the
// function registry, with an implementation that looks the registration up by id at each call.
// Worksheet calls, CALL and calls by id or name all end in CallExport. Each registration holds its
// own module reference, released by RemoveRegistration, while modules loaded by CALL sit in a
// separate list until ReleaseCallModules. Names and type texts are narrowed to ASCII first, with
// other characters turned into question marks.
std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t ch : text) out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
  return out;
}

// An export by name, or by ordinal when the procedure is a number.
FARPROC FindExport(HMODULE module, const XLOPER12& procedure, std::string& name) {
  if (BaseType(procedure.xltype) == xltypeStr) {
    name = Narrow(Text(procedure));
    if (name.empty()) return nullptr;
    return GetProcAddress(module, name.c_str());
  }
  std::optional<double> ordinal = NumberOf(procedure);
  // GetProcAddress takes a pointer value that fits in 16 bits as an ordinal, so anything outside 1
  // to 65535 is refused. A fraction is cut off: 12.7 looks up ordinal 12 and is named "#12".
  if (!ordinal || *ordinal < 1 || *ordinal > 65535) return nullptr;
  name = "#" + std::to_string(static_cast<int>(*ordinal));
  return GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(*ordinal)));
}

// Calls an export by its type text with argument records, as the spreadsheet does it for CALL,
// registered functions and calls by id; the result is host-built.
XLOPER12 CallExport(Application& app, const std::wstring& modulePath, HMODULE module, FARPROC proc,
                    const TypeText& type, std::span<const XLOPER12> args) {
  CallOptions options;
  options.module = module;
  options.dereference = [&app](const XLOPER12& reference, XLOPER12& value) {
    return Dereference(app, reference, value);
  };
  // This scope and the busy scope last until the function returns, so they cover all of CallByType
  // and whatever the export calls back.
  ModuleScope calling(modulePath, module);
  // The add-in's code runs inside a recalculation or a macro: never at idle.
  om::BusyScope busy;
  XLOPER12 result{};
  CallByType(proc, type, args, result, options);
  return result;
}

// Copies the records but not what they point to: texts and arrays still belong to the original
// arguments, which must outlive the call.
std::vector<XLOPER12> ValuesOf(std::span<XLOPER12* const> args) {
  std::vector<XLOPER12> values;
  for (XLOPER12* a : args) values.push_back(*a);
  return values;
}

Operand CallRegisteredFunction(Application* app, double id, CallContext& ctx) {
  HostState* state = FindState(*app);
  Registration* reg = state ? FindRegistration(*state, id) : nullptr;
  // The id may have no registration any more, since the lookup is made at call time; the cell then
  // shows #NAME?.
  if (reg == nullptr) return Value::Err(ErrorCode::Name);
  // The owned records keep the memory that the plain copies in args point into, so they must live
  // until the export has returned.
  std::vector<Record12> owned;
  std::vector<XLOPER12> args;
  owned.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    owned.emplace_back(RecordOf(ctx.Raw(i)));
    if (ctx.IsMissing(i)) owned.back().Reset(MakeMissing());
    args.push_back(owned.back().get());
  }
  // Copies: a registration may go away while its function runs (the function unregisters itself).
  const std::wstring path = reg->modulePath;
  const HMODULE module = reg->module;
  const FARPROC proc = reg->proc;
  const TypeText type = reg->type;
  // Makes the calling cell known to code that asks CurrentCaller during the call: CurrentSheet,
  // Caller and the check for uncalculated cells in Coerce, which a macro-equivalent function
  // skips.
  CallerScope caller({ctx.CallerSheet(), ctx.Caller(), type.macroEquivalent});
  // The result stays owned while OperandOf converts it, and is let go afterwards. A reference
  // comes back as a reference, not as its value.
  Record12 result(CallExport(*app, path, module, proc, type, args));
  return OperandOf(*app, result.get());
}

// Reads its arguments by position: module 0, procedure 1, type text 2, function text 3, macro type
// 5. The type text is parsed before the module is loaded, so a bad one needs no cleanup; each
// refusal after the load releases the module.
int Register(Call& c) {
  if (c.args.size() < 3) return xlretInvCount;
  if (BaseType(c.Arg(0).xltype) != xltypeStr || BaseType(c.Arg(2).xltype) != xltypeStr) return xlretInvXloper;
  HostState& state = StateOf(c.app);
  Registration reg;
  reg.modulePath = std::wstring(Text(c.Arg(0)));
  reg.typeText = std::wstring(Text(c.Arg(2)));
  auto type = ParseTypeText(Narrow(reg.typeText));
  if (!type) return c.Return(MakeErr(xlerrValue));
  reg.type = *type;
  if (c.Has(3)) reg.functionText = TextOf(c.Arg(3)).value_or(L"");
  reg.macroType = c.Has(5) ? static_cast<int>(NumberOf(c.Arg(5)).value_or(1)) : 1;
  // Adds one module reference per registration, so two functions from one library hold two, and
  // removing one of them leaves the library loaded for the other.
  reg.module = LoadLibraryW(reg.modulePath.c_str());
  if (reg.module == nullptr) return c.Return(MakeErr(xlerrValue));
  reg.proc = FindExport(reg.module, c.Arg(1), reg.procedure);
  if (reg.proc == nullptr) {
    FreeLibrary(reg.module);
    return c.Return(MakeErr(xlerrValue));
  }
  FunctionRegistry& functions = c.app.functions();
  const bool worksheetFunction = !reg.functionText.empty() && reg.macroType == 1;
  if (worksheetFunction) {
    // Registering a name again replaces the earlier registration; a built-in name is refused.
    if (Registration* earlier = FindRegistration(state, reg.functionText)) {
      // The new module reference is already held here. Registering a function again from the same
      // library therefore does not unload that library in between.
      RemoveRegistration(state, static_cast<std::size_t>(earlier - state.registrations.data()));
    } else if (functions.Find(reg.functionText) != nullptr) {
      FreeLibrary(reg.module);
      return c.Return(MakeErr(xlerrValue));
    }
  }
  reg.id = state.nextRegisterId++;
  if (worksheetFunction) {
    FunctionDef decl;
    decl.name = reg.functionText;
    decl.minArgs = 0;
    decl.maxArgs = static_cast<int>(reg.type.arguments.size());
    // Raw hands over operands unevaluated, so references reach the export's marshalling as
    // references. The list gets one entry even when the type text has no arguments.
    decl.args.assign(reg.type.arguments.empty() ? 1 : reg.type.arguments.size(), ArgKind::Raw);
    decl.isVolatile = reg.type.isVolatile;
    // Captures the id, not a pointer to the registration, because the vector moves its elements
    // when it grows or loses one.
    decl.impl = [app = &c.app, id = reg.id](CallContext& ctx) { return CallRegisteredFunction(app, id, ctx); };
    functions.Register(std::move(decl));
    reg.inRegistry = true;
  }
  // The function text also becomes a name whose value is the register id, for commands as well as
  // worksheet functions.
  if (!reg.functionText.empty()) state.addinNames[reg.functionText] = Value::Num(reg.id);
  // Read out before the registration is moved into the list.
  const double id = reg.id;
  state.registrations.push_back(std::move(reg));
  return c.Return(MakeNum(id));
}

int Unregister(Call& c) {
  HostState& state = StateOf(c.app);
  const XLOPER12& what = c.Arg(0);
  if (BaseType(what.xltype) == xltypeStr) {
    const std::wstring text(Text(what));
    // A text is tried as a function text first and as a module path only if that finds nothing.
    if (Registration* reg = FindRegistration(state, text)) {
      RemoveRegistration(state, static_cast<std::size_t>(reg - state.registrations.data()));
      return c.Return(MakeBool(true));
    }
    // A module's path: all of its functions.
    HMODULE module = GetModuleHandleW(text.c_str());
    // GetModuleHandleW adds no reference, so there is none to release here. The answer is false
    // when the module is not loaded or has no registrations.
    return c.Return(MakeBool(module != nullptr && RemoveRegistrationsOf(state, module) > 0));
  }
  std::optional<double> id = NumberOf(what);
  if (!id) return xlretInvXloper;
  Registration* reg = FindRegistration(state, *id);
  if (reg == nullptr) return c.Return(MakeBool(false));
  RemoveRegistration(state, static_cast<std::size_t>(reg - state.registrations.data()));
  return c.Return(MakeBool(true));
}

int Caller(Call& c) {
  const CallerInfo* caller = CurrentCaller();
  if (caller == nullptr || caller->sheet == nullptr) return c.Return(MakeErr(xlerrRef));
  const RangeRef cell{caller->sheet, Area::Cell(caller->cell)};
  // The sheet was tested above and there is just one area, so RefRecordOf has no ground to refuse
  // and the result can be dereferenced.
  return c.Return(*RefRecordOf({&cell, 1}));
}

// CALL(register id, arguments...) or CALL(module, procedure, type text, arguments...).
int CallFunction(Call& c) {
  HostState& state = StateOf(c.app);
  // The type of the first argument selects the form: a text is a module path, anything else is
  // read as a register id.
  if (BaseType(c.Arg(0).xltype) != xltypeStr) {
    std::optional<double> id = NumberOf(c.Arg(0));
    Registration* reg = id ? FindRegistration(state, *id) : nullptr;
    if (reg == nullptr) return c.Return(MakeErr(xlerrValue));
    // The pointer leads into the registrations vector, which the export can change by registering
    // or unregistering, so the call works from a copy.
    const Registration copy = *reg;
    MacroContextScope macro;
    return c.Return(CallExport(c.app, copy.modulePath, copy.module, copy.proc, copy.type, ValuesOf(c.args.subspan(1))));
  }
  if (c.args.size() < 3 || BaseType(c.Arg(2).xltype) != xltypeStr) return c.Return(MakeErr(xlerrValue));
  const std::wstring path(Text(c.Arg(0)));
  auto type = ParseTypeText(Narrow(Text(c.Arg(2))));
  if (!type) return c.Return(MakeErr(xlerrValue));
  // CallModule's list owns this reference, so the failures below do not free the module, unlike
  // those in Register.
  HMODULE module = CallModule(state, path);
  if (module == nullptr) return c.Return(MakeErr(xlerrValue));
  std::string name;
  FARPROC proc = FindExport(module, c.Arg(1), name);
  if (proc == nullptr) return c.Return(MakeErr(xlerrValue));
  MacroContextScope macro;
  // Skips module, procedure and type text; what follows goes to the export.
  return c.Return(CallExport(c.app, path, module, proc, *type, ValuesOf(c.args.subspan(3))));
}

// A registered function by register id or function text, as a worksheet would call it.
int UserFunction(Call& c) {
  // Unlike CallFunction it opens no macro scope, and an unknown id or name gives #NAME? instead of
  // #VALUE!.
  HostState& state = StateOf(c.app);
  Registration* reg = nullptr;
  if (BaseType(c.Arg(0).xltype) == xltypeStr) reg = FindRegistration(state, Text(c.Arg(0)));
  else if (auto id = NumberOf(c.Arg(0))) reg = FindRegistration(state, *id);
  if (reg == nullptr) return c.Return(MakeErr(xlerrName));
  const Registration copy = *reg;
  return c.Return(CallExport(c.app, copy.modulePath, copy.module, copy.proc, copy.type, ValuesOf(c.args.subspan(1))));
}

// The two numbers are the fewest and most arguments. xlfRegister is listed with 1 but needs three,
// so Register counts for itself.
const HandlerEntry kRegistration[] = {
    {xlfRegister, Register, 1, 255, false}, {xlfUnregister, Unregister, 1, 1, false},
    {xlfCaller, Caller, 0, 0, false},        {xlfCall, CallFunction, 1, 255, false},
    {xlUDF, UserFunction, 1, 255, false},
};

}  // namespace

// The entry leaves the list first and the module is released last, because FreeLibrary may run the
// library's detach code, which must not find this registration still listed. Indexes and pointers
// to later registrations no longer hold afterwards.
void RemoveRegistration(HostState& state, std::size_t index) {
  if (index >= state.registrations.size()) return;
  Registration reg = std::move(state.registrations[index]);
  state.registrations.erase(state.registrations.begin() + static_cast<std::ptrdiff_t>(index));
  if (reg.inRegistry) state.app->functions().Unregister(reg.functionText);
  if (reg.module != nullptr) FreeLibrary(reg.module);
}

std::size_t RemoveRegistrationsOf(HostState& state, HMODULE module) {
  std::size_t removed = 0;
  // Runs from the end because each removal shifts only the entries behind it, which have been
  // visited already.
  for (std::size_t i = state.registrations.size(); i-- > 0;)
    if (state.registrations[i].module == module) {
      RemoveRegistration(state, i);
      ++removed;
    }
  return removed;
}

// Holds one reference per path however often CALL uses it. Paths are compared as exact text, so
// another spelling of the same path gets its own entry and reference.
HMODULE CallModule(HostState& state, const std::wstring& path) {
  for (const OpenXll& m : state.callModules)
    if (m.path == path) return m.module;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module != nullptr) state.callModules.push_back({path, module});
  return module;
}

void ReleaseCallModules(HostState& state) {
  // Last loaded first, as a process lets its libraries go; each leaves the list before its detach.
  while (!state.callModules.empty()) {
    HMODULE module = state.callModules.back().module;
    state.callModules.pop_back();
    FreeLibrary(module);
  }
}

std::span<const HandlerEntry> RegistrationHandlers() { return kRegistration; }

}  // namespace sheet::capi::host
