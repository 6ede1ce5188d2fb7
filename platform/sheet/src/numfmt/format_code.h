// A number format code parsed into sections of tokens, shared by the renderers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet::numfmt {

enum class TokenKind {
  Literal,      // text shown as it stands (quoted, escaped, _x spacing, currency symbol)
  Zero,         // 0 digit placeholder
  Hash,         // # digit placeholder
  Question,     // ? digit placeholder
  Point,        // decimal point
  Comma,        // grouping or scaling comma, decided by the layout
  Percent,
  Exponent,     // E+ / E-
  Slash,        // fraction bar (a literal "/" outside fractions)
  General,
  TextValue,    // @
  Year,
  Month,
  Minute,
  Day,
  Hour,
  Second,
  ElapsedHours,
  ElapsedMinutes,
  ElapsedSeconds,
  SubSecond,    // digits after the point of seconds
  AmPm,         // AM/PM or A/P
  Fill,         // *x: shown as nothing here
};

struct Token {
  TokenKind kind;
  std::wstring text;  // literal text; AmPm and Exponent: the code as written ("AM/PM", "e")
  int count = 1;      // letters of a date token, digits of SubSecond
  bool plus = false;  // Exponent: E+ shows "+" for positive exponents
};

// 0, # and ?: the placeholders that show a digit of the value.
inline bool IsDigitToken(TokenKind kind) {
  return kind == TokenKind::Zero || kind == TokenKind::Hash || kind == TokenKind::Question;
}

// A literal of one digit 1-9, kept apart from the literals beside it: a fraction's fixed
// denominator ("?/8").
inline bool IsDigitLiteral(const Token& token) {
  return token.kind == TokenKind::Literal && token.text.size() == 1 && token.text[0] >= L'1' &&
         token.text[0] <= L'9';
}

enum class Comparison { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct Condition {
  Comparison op;
  double operand;
  bool Holds(double value) const;
};

enum class SectionKind { Number, Date, Text };

struct Section {
  SectionKind kind = SectionKind::Number;
  std::vector<Token> tokens;
  std::optional<Condition> condition;
  int colour = -1;          // 0-7 named colours, 8+ [ColorN]; kept for callers that show colour
  bool hasTextValue = false;
  bool hasGeneral = false;
  bool hasDigits = false;
};

struct FormatCode {
  std::vector<Section> sections;
};

// Parses a code; empty when it does not parse.
std::optional<FormatCode> ParseFormatCode(std::wstring_view code);

// The parsed form of a code, from a small per-thread cache; null when it does not parse.
std::shared_ptr<const FormatCode> CachedFormatCode(std::wstring_view code);

}  // namespace sheet::numfmt
