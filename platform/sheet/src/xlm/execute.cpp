// ExecuteExcel4Macro: one macro formula, read in the user's language and list separator with R1C1
// references, evaluated on the active sheet inside a macro context.
#include <cwctype>

#include "capi/host_records.h"
#include "capi/host_state.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/formula_text.h"
#include "sheet/locale_data.h"
#include "sheet/xlm.h"

namespace sheet {
namespace {

// "!R1C1" and "!name" mean the active sheet: the sheet's name is put in front of the "!".
std::wstring QualifyActiveSheet(std::wstring_view text, const Sheet& sheet, wchar_t listSeparator) {
  std::wstring out;
  bool inText = false, inName = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t ch = text[i];
    if (ch == L'"' && !inName) inText = !inText;
    else if (ch == L'\'' && !inText) inName = !inName;
    if (ch == L'!' && !inText && !inName) {
      std::size_t k = out.size();
      while (k > 0 && out[k - 1] == L' ') --k;
      const wchar_t before = k == 0 ? L'(' : out[k - 1];
      if (before == L'(' || before == listSeparator || std::wstring_view(L"+-*/^&=<>:{;").find(before) != std::wstring_view::npos) {
        out += SheetPrefix(L"", sheet.name());
        continue;
      }
    }
    out += ch;
  }
  return out;
}

// Whether the text calls a function by its English name where the user's language has a name of its
// own: the spreadsheet reads macro text only in its own language (an English CALL in German is
// unknown), so a caller that forgot to translate sees #NAME?.
bool CallsForeignName(std::wstring_view text, const FormulaDialect& local) {
  if (local.IsEnglishNames()) return false;
  const LexResult lex = Tokenize(text, local, {});
  if (!lex.ok) return false;
  for (const LexToken& tok : lex.tokens) {
    if (tok.type != TokenType::Function) continue;
    const std::size_t open = text.find(L'(', tok.pos);
    const std::wstring_view word = text.substr(tok.pos, open == std::wstring_view::npos ? 0 : open - tok.pos);
    if (!EnglishFunctionName(local.language, word).empty()) continue;
    const std::wstring_view own = LocalFunctionName(local.language, word);
    if (!own.empty() && CompareTextNoCase(own, word) != 0) return true;
  }
  return false;
}

}  // namespace

Value ExecuteExcel4Macro(Application& app, std::wstring_view macroText) {
  try {
    RegisterMacroSheetFunctions(app);
    std::size_t start = 0;
    while (start < macroText.size() && std::iswspace(static_cast<wint_t>(macroText[start]))) ++start;
    if (start < macroText.size() && macroText[start] == L'=') ++start;
    std::wstring_view body = macroText.substr(start);
    if (body.empty()) return Value::Err(ErrorCode::Value);
    Sheet* sheet = app.activeSheet();
    if (sheet == nullptr) return Value::Err(ErrorCode::Ref);
    const FormulaDialect local = app.international.LocalDialect(RefStyle::R1C1);
    const std::wstring qualified = QualifyActiveSheet(body, *sheet, local.listSeparator);
    if (CallsForeignName(qualified, local)) return Value::Err(ErrorCode::Name);
    std::wstring english;
    if (!TranslateFormula(qualified, local, FormulaDialect::English(RefStyle::R1C1), sheet->activeCell(), english))
      return Value::Err(ErrorCode::Value);
    capi::MacroContextScope macro;
    capi::host::MacroTextScope inMacroText;
    capi::host::CallerScope noCell({});
    const Operand result = app.Evaluate(english, sheet, sheet->activeCell(), RefStyle::R1C1);
    if (result.IsRef()) {
      std::vector<RangeRef> areas;
      for (std::size_t i = 0; i < result.AreaCount(); ++i) areas.push_back(result.area(i));
      return capi::host::ValueOfAreas(areas);
    }
    if (result.missing) return Value();
    return result.value;
  } catch (...) {
    return Value::Err(ErrorCode::Value);
  }
}

}  // namespace sheet
