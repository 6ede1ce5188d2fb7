// The procedures of a workbook's own code modules (sheet/macro_runner.h: `module NAME` sections)
// and their running: a `Function` gives formulas and `Application.Run` its value, a `Sub` only runs.
// A body is run by the object-line interpreter (sheet/object_script.h) with the arguments as its
// starting variables; a function's value is the variable of its own name when the body ends.
//
//     Function Hypot(a, b)
//         Application.Volatile          ' the calling cell is recalculated every time
//         Hypot = Sqr(a * a + b * b)
//     End Function
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ole2.h"
#include "sheet/macro_errors.h"
#include "sheet/macro_runner.h"

namespace sheet {

struct ModuleProcedure {
  std::wstring name;
  bool isFunction = false;  // `Function` (else `Sub`)
  bool isPrivate = false;
  std::vector<std::wstring> parameters;
  size_t declarationLine = 0;  // 0-based line of the declaration in the module
  size_t endLine = 0;          // 0-based line of its `End Function` / `End Sub`
  bool isVolatile = false;     // the body calls Application.Volatile (not commented out, not False)
};

// The procedures a module declares, in the order written. A declaration without its end line is
// left out.
std::vector<ModuleProcedure> FindModuleProcedures(const CodeModule& module);

// Where a procedure of a workbook's code lives.
struct ProcedureLocation {
  const MacroModule* workbook = nullptr;
  const CodeModule* module = nullptr;
  ModuleProcedure procedure;
};

// Finds a procedure the way the macro language's Run names it: "Name" (the standard modules, the
// workbook `preferred` first, then the others in order), "Book!Name" or "'Book'!Name" (that
// workbook's standard modules), "Module.Name" and "'Book'!Module.Name" (that module, a sheet's
// module included). Private procedures are found only through their module's name.
std::optional<ProcedureLocation> FindProcedure(const MacroRunner& runner, std::wstring_view name,
                                               std::wstring_view preferred = {});

// A function a formula of `workbook` calls by a plain name: a public `Function` of the workbook's
// standard modules.
std::optional<ProcedureLocation> FindFormulaFunction(const MacroRunner& runner, std::wstring_view workbook,
                                                     std::wstring_view name);

// Runs a procedure's body with the arguments given (missing ones as the missing-argument error;
// more arguments than parameters fail). `application` answers the body's global names. The
// function's value goes to `result` (Empty for a Sub). False with the macro language's message on
// a failure in the body; `errorNumber`, when given, receives the error's number. Procedures run
// inside one another (through Application.Run or a formula) at most kMostNestedProcedures deep:
// one more fails with "Out of stack space" (error 28) instead of exhausting the real stack.
inline constexpr int kMostNestedProcedures = 100;
// The HRESULT that carries a macro language error number through a call (0x800A0000 + number).
inline constexpr HRESULT MacroErrorCode(long number) {
  return static_cast<HRESULT>(0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFFu));
}
bool RunModuleProcedure(IDispatch* application, const ProcedureLocation& where, std::span<const VARIANT> arguments,
                        VARIANT* result, std::wstring* error, long* errorNumber = nullptr);

}  // namespace sheet
