// Formula text as tokens: the tokenizer that reads a formula in a dialect (English or local,
// A1 or R1C1) and the printer that writes tokens back in any dialect. Converting between A1 and
// R1C1, to absolute references, and between the English and local forms all go through here, so
// string literals are never touched by text substitution.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/reference.h"
#include "sheet/value.h"

namespace sheet {

// How formula text is written: separators, decimal character, reference style and the language of
// function names, booleans and error texts. English() is the form formulas are stored in.
struct FormulaDialect {
  wchar_t listSeparator = L',';      // function arguments and the union operator
  wchar_t decimal = L'.';
  wchar_t arrayColSeparator = L',';
  wchar_t arrayRowSeparator = L';';
  RefStyle style = RefStyle::A1;
  RCLetters letters;
  uint16_t language = 1033;          // 1033: English names

  static FormulaDialect English(RefStyle style = RefStyle::A1) {
    FormulaDialect d;
    d.style = style;
    return d;
  }
  bool IsEnglishNames() const { return language == 1033 || language == 0; }
};

enum class TokenType : uint8_t {
  Number,      // number: value; text: canonical digits with "."
  Text,        // string literal: text (unquoted)
  Boolean,     // TRUE/FALSE constant
  Error,       // #N/A ... constant
  Reference,   // ref (with qualifiers)
  Name,        // defined name or other identifier: text
  Function,    // function name followed by "(": text (English name)
  Operator,    // text: + - * / ^ & = <> < > <= >= % :
  Open,        // "(" not of a function
  Close,       // ")"
  Separator,   // argument / union separator
  ArrayOpen,   // "{"
  ArrayClose,  // "}"
  ArrayCol,    // element separator inside {}
  ArrayRow,    // row separator inside {}
  Space,       // blanks kept for printing; text holds them
  Intersect,   // a blank between two operands: the intersection operator; text holds the blanks
  Structured,  // a table reference, "Table1[[#Totals],[Sales]]" or "[@Sales]": text holds it as written
};

struct LexToken {
  TokenType type = TokenType::Space;
  size_t pos = 0;        // position in the source text
  std::wstring text;
  double number = 0;
  bool boolean = false;
  ErrorCode error = ErrorCode::Null;
  QualifiedRef ref;
};

struct LexResult {
  bool ok = true;
  std::vector<LexToken> tokens;
  size_t errorPos = 0;
  std::wstring message;
};

// The end of the bracketed part of a table reference that opens at text[open] ("["): the position
// after its closing "]", or npos when the brackets do not close. "'" escapes the next character.
size_t StructuredRefEnd(std::wstring_view text, size_t open);

// Tokenizes formula text without its leading "=". `base` is the formula's cell (for R1C1 parts).
LexResult Tokenize(std::wstring_view text, const FormulaDialect& dialect, CellPos base = {});
// The names of the functions a plain formula text calls, each "NAME(" as Tokenize reads it, passed
// to `each` in order; false, having passed perhaps some, when the text is not plain enough to tell
// without tokenizing it (quotes, errors, or a name not after an operator, a separator or a parenthesis).
bool ForEachCalledName(std::wstring_view text, const std::function<void(std::wstring_view)>& each);

// Writes tokens in a dialect. With forceAbsolute every reference is written absolute.
std::wstring PrintTokens(const std::vector<LexToken>& tokens, const FormulaDialect& dialect, CellPos base = {},
                         bool forceAbsolute = false);

// Rewrites formula text from one dialect into another (both with or without a leading "=").
// Returns false with the tokenizer's message when the text cannot be read.
bool TranslateFormula(std::wstring_view text, const FormulaDialect& from, const FormulaDialect& to, CellPos base,
                      std::wstring& out, bool forceAbsolute = false, std::wstring* error = nullptr);

}  // namespace sheet
