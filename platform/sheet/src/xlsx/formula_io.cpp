// Formula text between the file's form and the engine's (see formula_io.h).
#include "xlsx/formula_io.h"

#include "sheet/formula_text.h"
#include "sheet/value.h"

namespace sheet::xlsx {

namespace {

bool StartsNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && CompareTextNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// A cheap test for "_xl" in either case. A match elsewhere, such as in a string, only costs the
// caller a tokenizing pass.
bool MentionsPrefix(std::wstring_view text) {
  for (size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == L'_' && (text[i + 1] == L'x' || text[i + 1] == L'X') && (text[i + 2] == L'l' || text[i + 2] == L'L'))
      return true;
  return false;
}

}  // namespace

std::optional<std::wstring> FormulaFromFile(std::wstring_view text) {
  // Text without "_xl" comes back untouched and unchecked, so nullopt arises only for text that
  // holds it.
  if (!MentionsPrefix(text)) return std::wstring(text);
  FormulaDialect english = FormulaDialect::English();
  LexResult lex = Tokenize(text, english);
  if (!lex.ok) return std::nullopt;
  for (LexToken& t : lex.tokens) {
    if (t.type != TokenType::Function) continue;
    std::wstring_view name = t.text;
    // Prefixes can be stacked: "_xlfn._xlws.SORT" loses both and leaves "SORT"; the loop ends
    // after a pass that strips nothing.
    for (bool more = true; more;) {
      more = false;
      for (std::wstring_view p : {std::wstring_view(L"_xlfn."), std::wstring_view(L"_xlws.")})
        if (StartsNoCase(name, p)) {
          name.remove_prefix(p.size());
          more = true;
        }
    }
    // The prefix goes only where a save puts it back; a function this spreadsheet does not know
    // keeps its name as the file wrote it.
    std::wstring_view prefix = std::wstring_view(t.text).substr(0, t.text.size() - name.size());
    // "_xlfn.SORT" stays as it is, since a save would write "_xlfn._xlws.SORT". `name` views
    // t.text, so it is copied before the assignment.
    if (!prefix.empty() && CompareTextNoCase(prefix, FilePrefixOf(UpperCase(name))) == 0) t.text = std::wstring(name);
  }
  return PrintTokens(lex.tokens, english);
}

std::wstring FormulaToFile(std::wstring_view text) {
  // Most formulas call no function that files prefix: they need no tokens.
  bool prefixed = false;
  auto note = [&](std::wstring_view name) { prefixed = prefixed || !FilePrefixOf(UpperCase(name)).empty(); };
  // A false return from the scan leaves the decision to the tokens.
  if (ForEachCalledName(text, note) && !prefixed) return std::wstring(text);
  FormulaDialect english = FormulaDialect::English();
  LexResult lex = Tokenize(text, english);
  if (!lex.ok) return std::wstring(text);
  bool changed = false;
  for (LexToken& t : lex.tokens) {
    if (t.type != TokenType::Function) continue;
    std::wstring_view prefix = FilePrefixOf(UpperCase(t.text));
    if (prefix.empty()) continue;
    // A name already prefixed is not in the tables, so it never gets a second prefix.
    t.text = std::wstring(prefix) + t.text;
    changed = true;
  }
  return changed ? PrintTokens(lex.tokens, english) : std::wstring(text);
}

// R1C1 text holds relative references as offsets: "A1*2" anchored in B1 becomes "RC[-1]*2", which
// reads "A3*2" in B3, while $A$1 stays put.
std::optional<std::wstring> MoveFormula(std::wstring_view text, CellPos from, CellPos to) {
  std::wstring r1c1, a1;
  if (!TranslateFormula(text, FormulaDialect::English(RefStyle::A1), FormulaDialect::English(RefStyle::R1C1), from,
                        r1c1))
    return std::nullopt;
  if (!TranslateFormula(r1c1, FormulaDialect::English(RefStyle::R1C1), FormulaDialect::English(RefStyle::A1), to, a1))
    return std::nullopt;
  return a1;
}

}  // namespace sheet::xlsx
