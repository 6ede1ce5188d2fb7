// Cuts the text of one cell formula (English function names, A1 references, "," between arguments,
// ";" between rows of an array constant) into tokens for the cell formula parser: names and
// references (not resolved), function names (looked up at once in the catalogue), number, string,
// TRUE/FALSE and error literals, array constants and operators. Every lexical fault is recorded in
// the interpreter context; the lexer goes on producing tokens.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interp/frontend/function_catalogue.h"
#include "interp/values/typed_value.h"

namespace interp {

enum TokenKind : int32_t {
  kTokenFunction = 1,
  kTokenConstant = 2,
  kTokenName = 3,
  kTokenNumber = 4,
  kTokenString = 5,
  kTokenArray = 6,
  kTokenEnd = 7,
  kTokenInvalid = 8,
  kTokenComma = 9,
  kTokenOpen = 10,
  kTokenClose = 11,
  kTokenPercent = 13,
  kTokenPower = 14,
  kTokenMultiply = 15,
  kTokenDivide = 16,
  kTokenPlus = 17,
  kTokenMinus = 18,
  kTokenConcat = 19,
  kTokenEqual = 20,
  kTokenLess = 21,
  kTokenGreater = 22,
  kTokenLessEqual = 23,
  kTokenGreaterEqual = 24,
  kTokenNotEqual = 25,
};

constexpr int32_t kMaxFormulaLength = 8192;
constexpr size_t kMaxLexemeLength = 255;

// Character classes: 0 name, 1 digit, 2 operator, 3 quote, 4 "{", 5 blank, 6 line feed,
// 7 carriage return, 8 DEL, 9 end of text, 10 invalid.
int32_t GetCharClass(wchar_t c);

struct FormulaToken {
  int32_t kind = kTokenEnd;
  std::wstring lexeme;
  CatalogueRecord function;  // kind 1 only
  TypedValue literal;        // kinds 2, 4 and 6
};

class FormulaLexer {
 public:
  FormulaLexer(InterpreterContext* context, FunctionCatalogue* catalogue);

  // Takes a formula text; a text longer than 8192 characters records error 21 and answers false.
  bool SetText(std::wstring_view text);
  // Scans the next token; the record is overwritten by the next call.
  const FormulaToken& NextToken();
  const FormulaToken& token() const { return token_; }

 private:
  wchar_t Current() const { return text_[cursor_]; }
  wchar_t Peek(size_t ahead = 1) const;
  wchar_t Advance();
  wchar_t SkipBlanks();
  void EndToken();
  void BadToken(int32_t code);
  void ScanIdentifier();
  void ScanNumber(bool inArray, TypedValue& literal);
  // A string literal; with element, an element of an array constant that receives the text.
  void ScanString(TypedValue* element);
  void ScanArray();
  void ScanOperator();
  void Record(int32_t code);
  // The token is invalid, with the code recorded.
  void Invalid(int32_t code);
  bool AppendLexeme(wchar_t c);

  InterpreterContext* context_;
  FunctionCatalogue* catalogue_;
  std::wstring text_;  // with its terminator
  size_t cursor_ = 0;
  FormulaToken token_;
};

// A decimal number text ("1.5", "-2e3", blanks around) read with "." whatever the locale, correctly
// rounded; false when the text is no such number.
bool ReadDecimalText(std::wstring_view text, double& out);

}  // namespace interp
