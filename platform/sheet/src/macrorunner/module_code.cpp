// The procedures of a workbook's code modules: their declarations found in the module text, their
// look-up by the names Run and formulas use, and their bodies run by the object-line interpreter.
#include "sheet/module_code.h"

#include <cwctype>

#include "sheet/object_script.h"

namespace sheet {
namespace {

bool Same(std::wstring_view a, std::wstring_view b) { return CompareTextNoCase(a, b) == 0; }

// The words of a code line up to its comment, with "(", ")" and "," as words of their own.
std::vector<std::wstring> CodeWords(std::wstring_view line) {
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (std::iswspace(c)) {
      ++i;
    } else if (c == L'\'') {
      break;
    } else if (c == L'(' || c == L')' || c == L',' || c == L'=') {
      words.emplace_back(1, c);
      ++i;
    } else if (c == L'"') {
      // A quoted text stays one word with its quotes, so commas, brackets and apostrophes inside
      // it are not taken for code. A missing closing quote makes the word run to the end of the
      // line.
      size_t j = line.find(L'"', i + 1);
      j = j == std::wstring_view::npos ? line.size() : j + 1;
      words.emplace_back(line.substr(i, j - i));
      i = j;
    } else {
      size_t j = i;
      while (j < line.size() && !std::iswspace(line[j]) && std::wstring_view(L"(),='").find(line[j]) == std::wstring_view::npos)
        ++j;
      words.emplace_back(line.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

// A `[Public|Private] [Static] Function|Sub Name(params)` line.
bool ReadDeclaration(std::wstring_view line, ModuleProcedure& out) {
  // Private Function Total(ByVal a, Optional b = 2) gives a private function with the parameters a
  // and b. The output is reset first, so after a false return it may be partly filled and must not
  // be used.
  const std::vector<std::wstring> w = CodeWords(line);
  size_t k = 0;
  out = ModuleProcedure{};
  if (k < w.size() && (Same(w[k], L"Public") || Same(w[k], L"Private"))) out.isPrivate = Same(w[k++], L"Private");
  if (k < w.size() && Same(w[k], L"Static")) ++k;
  // Both the keyword and a name must still follow. An End Sub line gets past this test but fails
  // the next one, as End is neither Function nor Sub.
  if (k + 1 >= w.size()) return false;
  if (Same(w[k], L"Function"))
    out.isFunction = true;
  else if (!Same(w[k], L"Sub"))
    return false;
  out.name = w[++k];
  if (out.name.empty() || !std::iswalpha(out.name[0])) return false;
  // A declaration without brackets is complete and has no parameters.
  if (++k >= w.size()) return true;
  if (w[k] != L"(") return false;
  // Each parameter: [Optional] [ByVal|ByRef] [ParamArray] name [As type] [= default].
  bool expectName = true;
  // After a name is taken, everything up to the next comma is passed over, so "b As Long = 2" adds
  // only b.
  for (++k; k < w.size() && w[k] != L")"; ++k) {
    if (w[k] == L",") {
      expectName = true;
    } else if (expectName && !Same(w[k], L"Optional") && !Same(w[k], L"ByVal") && !Same(w[k], L"ByRef") &&
               !Same(w[k], L"ParamArray")) {
      out.parameters.push_back(w[k]);
      expectName = false;
    }
  }
  // False when the closing bracket was never found on this line.
  return k < w.size();
}

bool IsEndOf(std::wstring_view line, bool function) {
  const std::vector<std::wstring> w = CodeWords(line);
  return w.size() >= 2 && Same(w[0], L"End") && Same(w[1], function ? L"Function" : L"Sub");
}

// An `Application.Volatile [True|False]` statement: the call that makes the function volatile.
bool IsVolatileCall(std::wstring_view line, bool& on) {
  const std::vector<std::wstring> w = CodeWords(line);
  if (w.empty() || !Same(w[0], L"Application.Volatile")) return false;
  on = w.size() == 1 || !Same(w.back(), L"False");
  return true;
}

// Splits at the last exclamation mark: 'My Book.xlsm'!Tools.Go gives My Book.xlsm and leaves
// Tools.Go in rest. Both are views into name.
std::wstring_view BookPart(std::wstring_view name, std::wstring_view& rest) {
  rest = name;
  const size_t bang = name.rfind(L'!');
  if (bang == std::wstring_view::npos) return {};
  std::wstring_view book = name.substr(0, bang);
  rest = name.substr(bang + 1);
  if (book.size() >= 2 && book.front() == L'\'' && book.back() == L'\'') book = book.substr(1, book.size() - 2);
  return book;
}

}  // namespace

// Reads the text afresh on each call. The body lies strictly between declarationLine and endLine,
// both indexes into module.lines.
std::vector<ModuleProcedure> FindModuleProcedures(const CodeModule& module) {
  std::vector<ModuleProcedure> out;
  for (size_t i = 0; i < module.lines.size(); ++i) {
    ModuleProcedure p;
    if (!ReadDeclaration(module.lines[i], p)) continue;
    p.declarationLine = i;
    size_t end = i + 1;
    for (; end < module.lines.size(); ++end) {
      bool on = false;
      if (IsEndOf(module.lines[end], p.isFunction)) break;
      // The last such statement in the text decides, whatever branch it stands in, because nothing
      // is executed here.
      if (IsVolatileCall(module.lines[end], on)) p.isVolatile = on;
    }
    // A procedure without its End line is left out and stops the scan; those found before it are
    // kept.
    if (end >= module.lines.size()) break;
    p.endLine = end;
    out.push_back(std::move(p));
    i = end;
  }
  return out;
}

// Accepts Go, Tools.Go and Book!Tools.Go. The location returned points into the runner's modules
// and holds only while those stay unchanged.
std::optional<ProcedureLocation> FindProcedure(const MacroRunner& runner, std::wstring_view name,
                                               std::wstring_view preferred) {
  std::wstring_view rest;
  const std::wstring_view book = BookPart(name, rest);
  std::wstring_view moduleName;
  // The book has been cut off already, so the dot of a file name such as Book.xlsm cannot be taken
  // for the one after the module.
  if (const size_t dot = rest.find(L'.'); dot != std::wstring_view::npos) {
    moduleName = rest.substr(0, dot);
    rest = rest.substr(dot + 1);
  }
  auto search = [&](const MacroModule& workbook) -> std::optional<ProcedureLocation> {
    for (const CodeModule& module : workbook.code) {
      // Document modules, and below them private procedures, are found only when the name states
      // the module.
      if (moduleName.empty() ? module.document : !Same(module.name, moduleName)) continue;
      for (ModuleProcedure& p : FindModuleProcedures(module))
        if (Same(p.name, rest) && (!p.isPrivate || !moduleName.empty()))
          return ProcedureLocation{&workbook, &module, std::move(p)};
    }
    return std::nullopt;
  };
  if (!book.empty()) {
    // A named book is binding: if it lacks the procedure, no other workbook is tried.
    for (const MacroModule& workbook : runner.modules())
      if (Same(workbook.workbook, book)) return search(workbook);
    return std::nullopt;
  }
  // Two passes let the preferred workbook win over others that hold the same name, whatever the
  // order of the modules.
  for (const MacroModule& workbook : runner.modules())
    if (!preferred.empty() && Same(workbook.workbook, preferred))
      if (auto found = search(workbook)) return found;
  for (const MacroModule& workbook : runner.modules())
    if (preferred.empty() || !Same(workbook.workbook, preferred))
      if (auto found = search(workbook)) return found;
  return std::nullopt;
}

// Stricter than FindProcedure: it takes only public functions, from non-document modules, in the
// one workbook given.
std::optional<ProcedureLocation> FindFormulaFunction(const MacroRunner& runner, std::wstring_view workbook,
                                                     std::wstring_view name) {
  for (const MacroModule& book : runner.modules()) {
    if (!Same(book.workbook, workbook)) continue;
    for (const CodeModule& module : book.code) {
      if (module.document) continue;
      for (ModuleProcedure& p : FindModuleProcedures(module))
        if (p.isFunction && !p.isPrivate && Same(p.name, name)) return ProcedureLocation{&book, &module, std::move(p)};
    }
  }
  return std::nullopt;
}

namespace {
thread_local int t_nestedProcedures = 0;
}  // namespace

// Runs the body in a fresh ObjectScript whose variables start as the parameters and, for a
// function, its own name. On failure the result stays empty and the script's error is handed out.
bool RunModuleProcedure(IDispatch* application, const ProcedureLocation& where, std::span<const VARIANT> arguments,
                        VARIANT* result, std::wstring* error, long* errorNumber) {
  const ModuleProcedure& p = where.procedure;
  if (result) VariantInit(result);
  if (errorNumber) *errorNumber = 0;
  if (t_nestedProcedures >= kMostNestedProcedures) {
    if (error) *error = L"Out of stack space";
    if (errorNumber) *errorNumber = kOutOfStackSpace;
    // Every procedure that called this one ends too, also through formulas (Evaluate) that would
    // have turned the failure into an error value and gone on.
    ObjectScript::AbandonAll(kOutOfStackSpace, L"Out of stack space");
    return false;
  }
  // Counts this call on every way out, including the early returns below.
  struct Nesting {
    Nesting() { ++t_nestedProcedures; }
    ~Nesting() { --t_nestedProcedures; }
  } nesting;
  if (arguments.size() > p.parameters.size()) {
    if (error) *error = L"Wrong number of arguments or invalid property assignment";
    return false;
  }
  // The body, with the volatility calls taken out: they only mark the calling cell.
  std::wstring body;
  // A volatility line leaves its line break behind, so the line numbers the script counts still
  // match the body.
  for (size_t i = p.declarationLine + 1; i < p.endLine; ++i) {
    bool on = false;
    if (!IsVolatileCall(where.module->lines[i], on)) body += where.module->lines[i];
    body += L'\n';
  }
  ObjectScript script(
      application, [](const std::wstring&) {},
      [](std::wstring_view line, std::wstring* why) {
        // Blank lines and comments run as nothing; a body has no recorder lines.
        RecorderLine parsed;
        if (ParseRecorderLine(line, parsed) && parsed.procedure.empty()) return true;
        if (why) *why = L"Syntax error: " + std::wstring(line);
        return false;
      });
  // Fewer arguments than parameters are allowed. Each one left out becomes the error value that
  // Automation uses for an omitted argument, which a called member then sees as missing.
  for (size_t i = 0; i < p.parameters.size(); ++i) {
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    script.SetVariable(p.parameters[i], i < arguments.size() ? arguments[i] : missing);
  }
  VARIANT empty;
  VariantInit(&empty);
  // Assigning to the function's name sets its result. The variable exists from the start, so a
  // function that never assigns it returns an empty value.
  if (p.isFunction) script.SetVariable(p.name, empty);
  ObjectScript::Failure failure;
  if (!script.Run(body, &failure)) {
    if (error) *error = failure.description;
    if (errorNumber) *errorNumber = failure.number;
    return false;
  }
  if (p.isFunction && result) script.GetVariable(p.name, result);
  return true;
}

}  // namespace sheet
