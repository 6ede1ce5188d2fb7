// Running procedures of companion modules: CALL text in the spreadsheet's local form, evaluated
// through ExecuteExcel4Macro; recorder lines and whole scripts.
#include "sheet/macro_runner.h"

#include <algorithm>

#include "om/host_services.h"
#include "om/idle.h"
#include "sheet/locale_data.h"
#include "sheet/workbook.h"

namespace sheet {
namespace {

// Marks an argument slot left empty between commas in a recorder line.
constexpr wchar_t kSkipped[] = L"\x01";

// Doubles every quote inside the text, as a formula literal needs: a"b comes out as "a""b".
// Without this, a quote in a path or argument would end the literal early in the text CallText
// builds.
std::wstring MacroTextLiteral(std::wstring_view text) {
  std::wstring out = L"\"";
  for (wchar_t ch : text) {
    out += ch;
    if (ch == L'"') out += L'"';
  }
  return out + L"\"";
}

// Writes a value as it would be typed in the user's own language, because the finished CALL text
// is read in local form. Blank becomes nothing at all, which in a CALL argument list leaves an
// empty slot between two separators. Arrays recurse for each element, with row and column
// separators taken from the local dialect rather than from the list separator.
std::wstring LocalLiteral(const Application& app, const Value& v) {
  const International& intl = app.international;
  FormulaDialect local = intl.LocalDialect();
  switch (v.type()) {
    case Value::Type::Blank: return L"";
    case Value::Type::Number: return NumberToText(v.number(), intl.decimalSeparator);
    case Value::Type::Text: return MacroTextLiteral(v.text());
    case Value::Type::Boolean: return std::wstring(LocalBoolean(intl.language, v.boolean()));
    case Value::Type::Error: return std::wstring(LocalErrorText(intl.language, int(v.error())));
    case Value::Type::Array: {
      const ValueArray& a = v.array();
      std::wstring out = L"{";
      for (int32_t r = 0; r < a.rows; ++r) {
        if (r) out += local.arrayRowSeparator;
        for (int32_t c = 0; c < a.cols; ++c) {
          if (c) out += local.arrayColSeparator;
          out += LocalLiteral(app, a.at(r, c));
        }
      }
      return out + L"}";
    }
  }
  return L"";
}

// Splits at the exclamation mark that FindUnquoted reports: 'It''s.xlsm'!Go gives the book
// It's.xlsm and the procedure Go. Without one, the book is empty and the procedure is the whole
// name. The procedure is a view into the caller's text, so that text must outlive it.
std::wstring SplitBookName(std::wstring_view qualified, std::wstring_view& procedure) {
  procedure = qualified;
  auto bang = FindUnquoted(qualified, L'!');
  if (!bang) return L"";
  std::wstring book(qualified.substr(0, *bang));
  procedure = qualified.substr(*bang + 1);
  if (book.size() >= 2 && book.front() == L'\'' && book.back() == L'\'') {
    // Quoted: an apostrophe of the name is written twice.
    std::wstring inner;
    // The bounds leave out the outer apostrophes. The test i + 2 < size stops the closing
    // apostrophe from being taken as the second half of a pair.
    for (size_t i = 1; i + 1 < book.size(); ++i) {
      inner += book[i];
      if (book[i] == L'\'' && i + 2 < book.size() && book[i + 1] == L'\'') ++i;
    }
    book = inner;
  }
  return book;
}

}  // namespace

// Dropping any earlier module of the same workbook first keeps at most one entry for each workbook
// name, compared without case.
void MacroRunner::AddModule(MacroModule module) {
  RemoveModule(module.workbook);
  modules_.push_back(std::move(module));
}

void MacroRunner::AddModuleText(std::wstring workbook, std::wstring folder, std::string bytes) {
  RemoveModule(workbook);
  // This placeholder has no procedures yet, but it holds the module's place in the search order
  // until ParseKeptModules fills it or removes it. The strings are copied here because the next
  // line moves them.
  modules_.push_back(MacroModule{workbook, folder, {}, {}});
  kept_.push_back(KeptText{std::move(workbook), std::move(folder), std::move(bytes)});
}

// Turns the bytes stored by AddModuleText into real modules, each text once. It is const yet
// changes the module list, so pointers into that list taken before a call may no longer hold after
// it.
void MacroRunner::ParseKeptModules() const {
  if (kept_.empty()) return;
  // The texts are taken out before any is parsed, so a second call finds nothing left to do. A
  // moved-from vector has no guaranteed content, hence the clear().
  std::vector<KeptText> texts = std::move(kept_);
  kept_.clear();
  for (KeptText& text : texts) {
    auto at = std::find_if(modules_.begin(), modules_.end(),
                           [&](const MacroModule& m) { return CompareTextNoCase(m.workbook, text.workbook) == 0; });
    if (at == modules_.end()) continue;
    MacroModule module;
    std::wstring error;
    if (ParseModuleBytes(text.bytes, std::move(text.folder), module, &error)) {
      // The name given at registration replaces whatever the parser set, so look-ups and
      // RemoveModule go on matching it.
      module.workbook = std::move(text.workbook);
      *at = std::move(module);
    } else {
      // A text that fails loses its placeholder, and the reason is kept for RunLine to add to its
      // "not defined" message. There is room for one reason, so a later failure replaces an
      // earlier one.
      modules_.erase(at);
      unreadModule_ = L"The macro module of '" + text.workbook + L"' cannot be read: " + error;
      unreadWorkbook_ = std::move(text.workbook);
    }
  }
}

// Clears the stored text, the failure note and the module itself. The result tells only whether a
// module entry was dropped, so it is false for a workbook whose text failed to parse, as that
// entry is already gone.
bool MacroRunner::RemoveModule(std::wstring_view workbook) {
  std::erase_if(kept_, [&](const KeptText& k) { return CompareTextNoCase(k.workbook, workbook) == 0; });
  if (!unreadWorkbook_.empty() && CompareTextNoCase(unreadWorkbook_, workbook) == 0) {
    unreadWorkbook_.clear();
    unreadModule_.clear();
  }
  for (size_t i = 0; i < modules_.size(); ++i)
    if (CompareTextNoCase(modules_[i].workbook, workbook) == 0) {
      modules_.erase(modules_.begin() + static_cast<ptrdiff_t>(i));
      return true;
    }
  return false;
}

// With no book in the name, the first match in module order wins. The pointer leads into the
// module list and holds only until that list changes.
const MacroProcedure* MacroRunner::Find(std::wstring_view name) const {
  std::wstring_view procedure;
  std::wstring book = SplitBookName(name, procedure);
  for (const MacroModule& m : modules()) {
    if (!book.empty() && CompareTextNoCase(m.workbook, book) != 0) continue;
    for (const MacroProcedure& p : m.procedures)
      if (CompareTextNoCase(p.name, procedure) == 0) return &p;
  }
  return nullptr;
}

// For library a.dll, export Go, type text JJ and the arguments 5, none, 7, the result is
// CALL("a.dll","Go","JJ",5,,7) where the list separator is a comma and the function has no local
// name.
std::wstring MacroRunner::CallText(const Application& app, const MacroProcedure& procedure,
                                   const std::vector<std::optional<Value>>& arguments) {
  const International& intl = app.international;
  std::wstring_view callName = LocalFunctionName(intl.language, L"CALL");
  std::wstring text = std::wstring(callName.empty() ? L"CALL" : callName) + L"(";
  wchar_t sep = intl.listSeparator;
  text += MacroTextLiteral(procedure.library) + sep + MacroTextLiteral(procedure.exportName) + sep + MacroTextLiteral(procedure.typeText);
  // One past the last argument that has a value. For 1, none, 3, none it is 3, so the gap in the
  // middle is written and the trailing one is cut.
  size_t last = 0;
  for (size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i]) last = i + 1;
  for (size_t i = 0; i < last; ++i) {
    text += sep;
    if (arguments[i]) text += LocalLiteral(app, *arguments[i]);
  }
  return text + L")";
}

MacroResult CallDeclared(const MacroProcedure& procedure, const std::vector<std::optional<Value>>& arguments);

MacroResult MacroRunner::Run(Application& app, const MacroProcedure& procedure,
                             const std::vector<std::optional<Value>>& arguments) const {
  if (procedure.declared) return CallDeclared(procedure, arguments);
  MacroResult result;
  std::wstring text = CallText(app, procedure, arguments);
  Value v = om::RunExcel4Macro(app, text);
  // An error value alone is not a failure, since a procedure may return one; it then reaches the
  // caller as an ordinary result. It counts as failure only if the host has no macro functions to
  // run the text.
  if (v.IsError() && !om::HostHasMacroSheetSupport()) {
    result.error = L"Macros cannot run: the spreadsheet's macro functions are not available.";
    return result;
  }
  result.ok = true;
  result.value = std::move(v);
  return result;
}

MacroResult MacroRunner::RunLine(Application& app, std::wstring_view line) const {
  om::CallScope scope;
  MacroResult result;
  RecorderLine parsed;
  std::wstring error;
  if (!ParseRecorderLine(line, parsed, &error)) {
    result.error = L"Syntax error: " + error;
    return result;
  }
  if (parsed.procedure.empty()) {
    result.ok = true;
    return result;
  }
  const MacroProcedure* procedure = Find(parsed.procedure);
  if (!procedure) {
    result.error = L"Sub or Function not defined: " + parsed.procedure;
    if (!unreadModule_.empty()) result.error += L" (" + unreadModule_ + L")";
    return result;
  }
  // One slot for each declared argument. Slots the line does not fill stay without a value, and
  // CallText writes them as gaps.
  std::vector<std::optional<Value>> args(procedure->arguments.size());
  size_t position = 0;
  for (const RecorderArgument& a : parsed.arguments) {
    // A skipped slot uses up a position: in Go 1,,3 the 3 lands in slot 2 and slot 1 stays unset.
    if (a.name == kSkipped) {
      ++position;
      continue;
    }
    size_t index = position;
    if (!a.name.empty()) {
      // The argument count serves as "not found". A named argument does not advance the position,
      // and a slot filled twice keeps the later value.
      index = procedure->arguments.size();
      for (size_t k = 0; k < procedure->arguments.size(); ++k)
        if (CompareTextNoCase(procedure->arguments[k], a.name) == 0) index = k;
      if (index == procedure->arguments.size()) {
        result.error = L"Named argument not found: " + a.name + L" (" + procedure->name + L")";
        return result;
      }
    } else {
      ++position;
    }
    if (index >= args.size()) {
      result.error = L"Wrong number of arguments for " + procedure->name;
      return result;
    }
    args[index] = a.value;
  }
  return Run(app, *procedure, args);
}

// Gives one result for each line that was run, none for blank or comment lines, and stops after
// the first failure, which is then the last entry.
std::vector<MacroResult> MacroRunner::RunScript(Application& app, std::wstring_view script) const {
  std::vector<MacroResult> results;
  size_t pos = 0;
  // The position ends at size + 1, so the last line is read even without a line break: for "a\nb"
  // it goes 0, 2, 4.
  while (pos <= script.size()) {
    size_t end = script.find(L'\n', pos);
    std::wstring_view line = script.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos);
    pos = end == std::wstring_view::npos ? script.size() + 1 : end + 1;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    RecorderLine probe;
    // A line that does not parse is passed on as well, so that RunLine reports its syntax error.
    if (ParseRecorderLine(line, probe, nullptr) && probe.procedure.empty()) continue;
    results.push_back(RunLine(app, line));
    if (!results.back().ok) break;
  }
  return results;
}

}  // namespace sheet
