// The macro runner: stands in for the macro language. It runs lines in the macro recorder's syntax
//
//     SolverOk SetCell:="$B$5", MaxMinVal:=1, ByChange:="$A$1:$A$3"
//
// against the procedures that companion macro modules declare. A procedure is run by having the
// spreadsheet evaluate a CALL of its export (ExecuteExcel4Macro), with the arguments in the order
// the procedure declares them; arguments a line leaves out are left empty.
//
// Companion module files are text, one declaration per line; ";" or "'" starts a comment:
//
//     library "Ambrel32.xll"
//     procedure SolverOk SolvOK JCCCCCC SetCell MaxMinVal ValueOf ByChange Engine EngineDesc
//
// `library` names the module whose exports the following procedures call (a bare or relative name
// is taken from the module file's folder). `procedure` gives the procedure's name, the export, the
// CALL type text (result letter first, then one letter per argument) and the argument names in
// order. A library function whose arguments are Variants is declared as the macro language does:
//
//     declare function SolverAdd lib "Ambrel32.xll" alias "SolvAdd" (ByVal CellRef As Variant,
//         ByVal Relation As Variant) as long
//
// on one line; `alias` names the export (the procedure's own name when left out), every argument
// is `ByVal Name As Variant`, and the result is `long` or `variant`. Such a procedure is called
// directly, each argument a VARIANT by value (a number VT_R8, a text VT_BSTR, True and False
// VT_BOOL, Array(...) a zero-based array of VARIANTs, an argument left out the error VARIANT
// DISP_E_PARAMNOTFOUND), not through CALL, which has no type letter for VARIANTs. A module belongs to a workbook: it is loaded when that workbook is opened (the file
// "<workbook file>.macros" beside it, or the workbook file itself when it is such a text file).
//
// The same file carries the workbook's own code, the project's modules in the macro language: a
// line `module NAME` starts a standard module, `module NAME document` the module of the sheet NAME;
// every following line, up to the next such line, is the module's text as written:
//
//     module Module1
//     Function Twice(x)
//         Twice = 2 * x
//     End Function
//
// Its `Function` procedures serve formulas of the workbook and `Application.Run`
// (sheet/module_code.h); its `Sub` procedures only `Application.Run`.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value.h"

namespace sheet {

class Application;

struct MacroProcedure {
  std::wstring name;
  std::wstring exportName;
  std::wstring typeText;
  std::vector<std::wstring> arguments;
  std::wstring library;  // as resolved when the module was loaded
  bool declared = false;        // a `declare function`: called with VARIANTs, not through CALL
  bool returnsVariant = false;  // declared `as variant` (else `as long`)
};

// One module of the workbook's own code: its name and lines as written.
struct CodeModule {
  std::wstring name;
  bool document = false;  // the module of the sheet of that name (else a standard module)
  std::vector<std::wstring> lines;
};

struct MacroModule {
  std::wstring workbook;  // the workbook name it belongs to ("Ambrel.xla")
  std::wstring folder;    // where relative library names are looked for
  std::vector<MacroProcedure> procedures;
  std::vector<CodeModule> code;  // in the order the file gives them
};

// Reads module text; false with a message naming the line on a malformed declaration.
bool ParseMacroModule(std::wstring_view text, MacroModule& out, std::wstring* error = nullptr);
bool LoadMacroModuleFile(const std::wstring& path, MacroModule& out, std::wstring* error = nullptr);

// LoadMacroModuleFile in its two steps: the file's bytes, then their UTF-8 text parsed (a file
// holding a NUL byte is no module). `folder` is where the file lies (ModuleFolder).
bool ReadModuleFile(const std::wstring& path, std::string& bytes, std::wstring* error = nullptr);
bool ParseModuleBytes(std::string_view bytes, std::wstring folder, MacroModule& out, std::wstring* error = nullptr);
std::wstring ModuleFolder(const std::wstring& path);
// Whether a module file's bytes are text whose every line is blank, a comment or a `library`,
// `procedure` or `declare` line, with at least one such line: a module of declarations only, that
// may be parsed when its procedures are first asked for (MacroRunner::AddModuleText).
bool DeclaresProceduresOnly(std::string_view bytes);

// One recorder line: the procedure, then positional and Name:= arguments in the order written.
struct RecorderArgument {
  std::wstring name;  // empty for a positional argument
  Value value;
};
struct RecorderLine {
  std::wstring procedure;
  std::vector<RecorderArgument> arguments;
};
// Blank lines, comments and "Sub"/"End Sub" lines give an empty procedure.
bool ParseRecorderLine(std::wstring_view line, RecorderLine& out, std::wstring* error = nullptr);

struct MacroResult {
  bool ok = false;
  Value value;
  std::wstring error;
};

class MacroRunner {
 public:
  void AddModule(MacroModule module);  // replaces a module of the same workbook
  // Adds a workbook's module of declarations only (DeclaresProceduresOnly) as its file's bytes,
  // parsed when any procedure is first asked for: an add-in workbook opened at start-up costs
  // nothing until a macro uses it. It keeps its place among the modules. A text that is malformed
  // after all is dropped then, and unreadModule() says why.
  void AddModuleText(std::wstring workbook, std::wstring folder, std::string bytes);
  bool RemoveModule(std::wstring_view workbook);
  const std::vector<MacroModule>& modules() const {
    ParseKeptModules();
    return modules_;
  }
  // The failure of the last module text that could not be parsed when first asked for, naming its
  // workbook; empty when there was none or that workbook's module was removed or replaced since.
  const std::wstring& unreadModule() const { return unreadModule_; }

  // "Proc", or "Book!Proc" / "'Book'!Proc" for a workbook-qualified name.
  const MacroProcedure* Find(std::wstring_view name) const;

  // The CALL macro text for a procedure and its arguments (one per declared argument, nullopt for
  // a missing one), in the spreadsheet's local form.
  static std::wstring CallText(const Application& app, const MacroProcedure& procedure,
                               const std::vector<std::optional<Value>>& arguments);

  MacroResult Run(Application& app, const MacroProcedure& procedure,
                  const std::vector<std::optional<Value>>& arguments) const;
  // Runs one line; an idle pass follows it.
  MacroResult RunLine(Application& app, std::wstring_view line) const;
  // Runs every line in order, stopping after the first failure; one result per line run.
  std::vector<MacroResult> RunScript(Application& app, std::wstring_view script) const;

 private:
  struct KeptText {
    std::wstring workbook;
    std::wstring folder;
    std::string bytes;
  };
  void ParseKeptModules() const;

  // A module kept as text has an empty placeholder of its workbook here, holding its place.
  mutable std::vector<MacroModule> modules_;
  mutable std::vector<KeptText> kept_;
  mutable std::wstring unreadModule_;
  mutable std::wstring unreadWorkbook_;
};

}  // namespace sheet
