// Parser of number format codes: splits a code into its sections, reads bracketed parts
// (colour, condition, currency, elapsed time) and turns the rest into tokens. Whether a
// section shows a number, a date or a text is decided here once, so the renderers only walk
// tokens.
#include "numfmt/format_code.h"

#include <array>
#include <cstdlib>
#include <cwctype>
#include <unordered_map>

namespace sheet::numfmt {
namespace {

// Turns a format code into sections of tokens. CachedFormatCode looks the code up and on a miss
// calls ParseFormatCode, which cuts it with SplitSections and hands each part to ParseSection.
// That scans the characters from left to right, leaving bracketed parts to ReadBracket, and
// classifies the section once its tokens are complete. Date sections then get two more passes,
// which settle minutes against months and turn number placeholders into fractions of a second or
// plain text. A failure in one section makes the whole code fail.
wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The position must not lie beyond the end of the text, because the unsigned subtraction would
// wrap and pass the length test.
bool StartsWithNoCase(std::wstring_view text, size_t at, std::wstring_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != Lower(word[i])) return false;
  }
  return true;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

// Splits at ";" outside quotes, brackets and escapes; empty when quotes or brackets stay open.
std::optional<std::vector<std::wstring_view>> SplitSections(std::wstring_view code) {
  std::vector<std::wstring_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const wchar_t c = code[i];
    if (c == L'"') {
      const size_t close = code.find(L'"', i + 1);
      if (close == std::wstring_view::npos) return std::nullopt;
      // Jumps to the closing quote, and the loop's own step moves past it. A semicolon inside the
      // quotes is thus never examined: 0;"a;b" gives two parts.
      i = close;
    } else if (c == L'\\' || c == L'_' || c == L'*') {
      // An escape, spacing or fill sign needs a character after it, so one at the very end makes
      // the code fail. Skipping that character keeps an escaped semicolon or quote from acting as
      // syntax.
      if (i + 1 >= code.size()) return std::nullopt;
      ++i;
    } else if (c == L'[') {
      const size_t close = code.find(L']', i + 1);
      if (close == std::wstring_view::npos) return std::nullopt;
      i = close;
    } else if (c == L';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part is pushed even when empty, so an empty code gives one empty section and "0;"
  // gives two.
  parts.push_back(code.substr(start));
  return parts;
}

constexpr std::array<std::wstring_view, 8> kColourNames = {L"black", L"blue",    L"cyan",  L"green",
                                                           L"magenta", L"red", L"white", L"yellow"};

// Spaces are dropped wherever they stand, so "1 0" reads as 10. Characters beyond ASCII are
// refused before the narrowing cast could turn them into something else.
std::optional<double> ParseOperand(std::wstring_view text) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c == L' ') continue;
    if (c > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  // Without this test an empty operand would pass as 0: strtod would consume nothing, and its end
  // pointer would equal the end of the empty string.
  if (narrow.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(narrow.c_str(), &end);
  if (end != narrow.c_str() + narrow.size()) return std::nullopt;
  return value;
}

// The letter must be given in lower case, since only the text is folded. Empty text does not count
// as a match.
bool SameLetters(std::wstring_view text, wchar_t letter) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    if (Lower(c) != letter) return false;
  }
  return true;
}

// Reads one bracketed part; false when the part is not understood.
bool ReadBracket(std::wstring_view inside, Section& section) {
  if (inside.empty()) return false;
  if (inside[0] == L'$') {
    // [$symbol-locale]: the symbol is shown, the locale id only chooses the language.
    const std::wstring_view rest = inside.substr(1);
    // [$EUR-407] shows EUR. [$-409] has no symbol and adds no token, but it is still understood
    // and does not make the code fail.
    const size_t dash = rest.find(L'-');
    const std::wstring_view symbol = dash == std::wstring_view::npos ? rest : rest.substr(0, dash);
    if (!symbol.empty()) section.tokens.push_back({TokenKind::Literal, std::wstring(symbol)});
    return true;
  }
  if (inside[0] == L'<' || inside[0] == L'>' || inside[0] == L'=') {
    Condition condition{};
    size_t length = 1;
    // The two-character operators are tested before the single ones. Otherwise <=5 would be taken
    // as < with the operand "=5", which ParseOperand refuses.
    if (inside.substr(0, 2) == L"<=") {
      condition.op = Comparison::LessEqual, length = 2;
    } else if (inside.substr(0, 2) == L">=") {
      condition.op = Comparison::GreaterEqual, length = 2;
    } else if (inside.substr(0, 2) == L"<>") {
      condition.op = Comparison::NotEqual, length = 2;
    } else if (inside[0] == L'<') {
      condition.op = Comparison::Less;
    } else if (inside[0] == L'>') {
      condition.op = Comparison::Greater;
    } else {
      condition.op = Comparison::Equal;
    }
    const auto operand = ParseOperand(inside.substr(length));
    if (!operand) return false;
    condition.operand = *operand;
    section.condition = condition;
    return true;
  }
  if (SameLetters(inside, L'h')) {
    // The number of letters becomes the minimum width, so [hh] shows 5 hours as 05.
    section.tokens.push_back({TokenKind::ElapsedHours, {}, static_cast<int>(inside.size())});
    return true;
  }
  if (SameLetters(inside, L'm')) {
    section.tokens.push_back({TokenKind::ElapsedMinutes, {}, static_cast<int>(inside.size())});
    return true;
  }
  if (SameLetters(inside, L's')) {
    section.tokens.push_back({TokenKind::ElapsedSeconds, {}, static_cast<int>(inside.size())});
    return true;
  }
  for (size_t i = 0; i < kColourNames.size(); ++i) {
    if (EqualsNoCase(inside, kColourNames[i])) {
      // The position in kColourNames is the stored colour, so reordering that table changes the
      // meaning of every parsed colour.
      section.colour = static_cast<int>(i);
      return true;
    }
  }
  if (StartsWithNoCase(inside, 0, L"color")) {
    // Skips the five letters of "color". Numbers 1 to 56 are stored after the eight named colours:
    // Color1 becomes 8 and Color56 becomes 63. A fraction such as Color1.5 is refused.
    const auto number = ParseOperand(inside.substr(5));
    if (!number || *number < 1 || *number > 56 || *number != static_cast<int>(*number)) return false;
    section.colour = 7 + static_cast<int>(*number);
    return true;
  }
  // Display-only switches of East Asian versions ([DBNum1], [NatNum1]) change nothing here.
  if (StartsWithNoCase(inside, 0, L"dbnum") || StartsWithNoCase(inside, 0, L"natnum")) return true;
  return false;
}

// Literal runs are merged, except single digits: a fraction's fixed denominator ("?/8") has to
// stay recognisable.
void AddLiteral(Section& section, std::wstring_view text) {
  // Each digit 1-9 gets its own token, and the literal after it starts a new one, so /16 leaves
  // "1" and "6" as two tokens. Only the text is looked at, so a quoted "5" is kept apart in the
  // same way.
  const bool digit = text.size() == 1 && text[0] >= L'1' && text[0] <= L'9';
  if (!digit && !section.tokens.empty() && section.tokens.back().kind == TokenKind::Literal &&
      !IsDigitLiteral(section.tokens.back())) {
    section.tokens.back().text += text;
  } else {
    section.tokens.push_back({TokenKind::Literal, std::wstring(text)});
  }
}

size_t RunLength(std::wstring_view text, size_t at, wchar_t letter) {
  size_t n = 0;
  while (at + n < text.size() && Lower(text[at + n]) == letter) ++n;
  return n;
}

// SubSecond is not listed because ResolveDateTokens creates it only after a section is known to be
// a date. Month stands for minutes too until ResolveMinutes has run.
bool IsDateToken(TokenKind kind) {
  switch (kind) {
    case TokenKind::Year:
    case TokenKind::Month:
    case TokenKind::Minute:
    case TokenKind::Day:
    case TokenKind::Hour:
    case TokenKind::Second:
    case TokenKind::ElapsedHours:
    case TokenKind::ElapsedMinutes:
    case TokenKind::ElapsedSeconds:
    case TokenKind::AmPm:
      return true;
    default:
      return false;
  }
}

// "m" and "mm" are minutes right after hours or seconds or right before seconds ("s:m" too, as
// the spreadsheet shows it), months elsewhere.
void ResolveMinutes(std::vector<Token>& tokens) {
  auto previousTimeToken = [&](size_t i) -> const Token* {
    // Tests before decrementing, so the search starts at the token before i and ends at the front
    // without wrapping. Literals are passed over, which lets the mm of h:mm find its hour across
    // the colon.
    while (i-- > 0) {
      if (IsDateToken(tokens[i].kind)) return &tokens[i];
    }
    return nullptr;
  };
  auto nextTimeToken = [&](size_t i) -> const Token* {
    for (++i; i < tokens.size(); ++i) {
      if (IsDateToken(tokens[i].kind)) return &tokens[i];
    }
    return nullptr;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Three or more letters stay a month whatever surrounds them.
    if (tokens[i].kind != TokenKind::Month || tokens[i].count > 2) continue;
    const Token* before = previousTimeToken(i);
    const Token* after = nextTimeToken(i);
    const bool afterHours = before && (before->kind == TokenKind::Hour || before->kind == TokenKind::ElapsedHours ||
                                       before->kind == TokenKind::Second || before->kind == TokenKind::ElapsedSeconds);
    const bool beforeSeconds =
        after && (after->kind == TokenKind::Second || after->kind == TokenKind::ElapsedSeconds);
    // In m/d/yyyy h:mm the first m has a day after it and stays a month, while the second follows
    // an hour and becomes minutes. Only the nearest date token on each side counts, so an AM/PM
    // between hour and mm leaves a month unless seconds follow.
    if (afterHours || beforeSeconds) tokens[i].kind = TokenKind::Minute;
  }
}

// In a date section, digits after the point of seconds are fractions of a second; other
// number tokens are plain characters.
void ResolveDateTokens(Section& section) {
  std::vector<Token> out;
  // Stays set across literals and is cleared by the next other date token or once a fraction has
  // been read, so one seconds token takes at most one fraction.
  bool afterSeconds = false;
  for (size_t i = 0; i < section.tokens.size(); ++i) {
    Token& token = section.tokens[i];
    if (token.kind == TokenKind::Second || token.kind == TokenKind::ElapsedSeconds) {
      afterSeconds = true;
      out.push_back(token);
      continue;
    }
    // The point is absorbed here because the renderer writes the decimal symbol together with the
    // fraction.
    if (token.kind == TokenKind::Point && afterSeconds && i + 1 < section.tokens.size() &&
        section.tokens[i + 1].kind == TokenKind::Zero) {
      int digits = 0;
      size_t j = i + 1;
      while (j < section.tokens.size() && section.tokens[j].kind == TokenKind::Zero) ++digits, ++j;
      // All the zeros are consumed but at most three count: ss.00000 becomes seconds and a
      // SubSecond of 3.
      out.push_back({TokenKind::SubSecond, {}, digits > 3 ? 3 : digits});
      i = j - 1;
      afterSeconds = false;
      continue;
    }
    if (IsDateToken(token.kind) || token.kind == TokenKind::Literal || token.kind == TokenKind::Fill) {
      if (IsDateToken(token.kind)) afterSeconds = false;
      out.push_back(token);
      continue;
    }
    // This is how the slashes of m/d/yyyy become plain text once the section is known to be a
    // date.
    switch (token.kind) {
      case TokenKind::Zero: out.push_back({TokenKind::Literal, L"0"}); break;
      case TokenKind::Hash: out.push_back({TokenKind::Literal, L"#"}); break;
      case TokenKind::Question: out.push_back({TokenKind::Literal, L"?"}); break;
      case TokenKind::Comma: out.push_back({TokenKind::Literal, L","}); break;
      case TokenKind::Percent: out.push_back({TokenKind::Literal, L"%"}); break;
      case TokenKind::Slash: out.push_back({TokenKind::Literal, L"/"}); break;
      default: out.push_back(token); break;  // Point (the decimal symbol), @, General
    }
  }
  section.tokens = std::move(out);
}

std::optional<Section> ParseSection(std::wstring_view text) {
  Section section;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const wchar_t lower = Lower(c);
    switch (c) {
      case L'"': {
        const size_t close = text.find(L'"', i + 1);
        // Quotes, escapes and brackets are scanned as in SplitSections, so both agree on where
        // each one ends.
        if (close == std::wstring_view::npos) return std::nullopt;
        // Quoted letters go straight into a literal, so an "h" in quotes does not turn the section
        // into a date.
        AddLiteral(section, text.substr(i + 1, close - i - 1));
        i = close;
        continue;
      }
      case L'\\':
        if (i + 1 >= text.size()) return std::nullopt;
        AddLiteral(section, text.substr(++i, 1));
        continue;
      case L'_':  // room for the next character: shown as one space
        if (i + 1 >= text.size()) return std::nullopt;
        AddLiteral(section, L" ");
        ++i;
        continue;
      case L'*':  // repeat the next character to fill the cell: nothing in text
        if (i + 1 >= text.size()) return std::nullopt;
        section.tokens.push_back({TokenKind::Fill, std::wstring(1, text[i + 1])});
        ++i;
        continue;
      case L'[': {
        const size_t close = text.find(L']', i + 1);
        if (close == std::wstring_view::npos) return std::nullopt;
        // A bracket that ReadBracket does not understand rejects the code instead of showing as
        // text.
        if (!ReadBracket(text.substr(i + 1, close - i - 1), section)) return std::nullopt;
        i = close;
        continue;
      }
      case L'0': section.tokens.push_back({TokenKind::Zero, {}}); continue;
      case L'#': section.tokens.push_back({TokenKind::Hash, {}}); continue;
      case L'?': section.tokens.push_back({TokenKind::Question, {}}); continue;
      case L'.': section.tokens.push_back({TokenKind::Point, {}}); continue;
      case L',': section.tokens.push_back({TokenKind::Comma, {}}); continue;
      case L'%': section.tokens.push_back({TokenKind::Percent, {}}); continue;
      case L'/': section.tokens.push_back({TokenKind::Slash, {}}); continue;
      case L'@': section.tokens.push_back({TokenKind::TextValue, {}}); continue;
      default: break;
    }
    // Must come before the date letters: an e followed by a sign is an exponent, as in 0.00E+00,
    // and any other e is a year.
    if (lower == L'e' && i + 1 < text.size() && (text[i + 1] == L'+' || text[i + 1] == L'-')) {
      section.tokens.push_back({TokenKind::Exponent, std::wstring(1, c), 1, text[i + 1] == L'+'});
      ++i;
      continue;
    }
    if (lower == L'g' && StartsWithNoCase(text, i, L"general")) {
      section.tokens.push_back({TokenKind::General, {}});
      // Advances by one less than the length of the word, since the loop adds the last step; the
      // AM/PM branches below do the same.
      i += 6;
      continue;
    }
    // Taken as a whole before single letters are read, or its m would become a month. The text is
    // kept as written because the renderer reads its length and letters.
    if (lower == L'a' && StartsWithNoCase(text, i, L"am/pm")) {
      section.tokens.push_back({TokenKind::AmPm, std::wstring(text.substr(i, 5))});
      i += 4;
      continue;
    }
    if (lower == L'a' && StartsWithNoCase(text, i, L"a/p")) {
      section.tokens.push_back({TokenKind::AmPm, std::wstring(text.substr(i, 3))});
      i += 2;
      continue;
    }
    TokenKind dateKind;
    bool isDate = true;
    switch (lower) {
      case L'y': case L'e': dateKind = TokenKind::Year; break;
      case L'm': dateKind = TokenKind::Month; break;
      case L'd': dateKind = TokenKind::Day; break;
      case L'h': dateKind = TokenKind::Hour; break;
      case L's': dateKind = TokenKind::Second; break;
      default: isDate = false; dateKind = TokenKind::Literal; break;
    }
    if (isDate) {
      const size_t n = RunLength(text, i, lower);
      // A run of e shows a four-digit year whatever its length. Other letters keep their run
      // length, which selects the form shown.
      section.tokens.push_back({dateKind, {}, lower == L'e' ? 4 : static_cast<int>(n)});
      i += n - 1;
      continue;
    }
    // Characters without a meaning of their own, such as spaces, colons, $ and the digits 1-9,
    // show as themselves and do not fail.
    AddLiteral(section, text.substr(i, 1));
  }

  bool anyDate = false;
  for (const Token& token : section.tokens) {
    // A single date token makes the whole section a date, even beside digit placeholders.
    anyDate = anyDate || IsDateToken(token.kind);
    section.hasTextValue = section.hasTextValue || token.kind == TokenKind::TextValue;
    section.hasGeneral = section.hasGeneral || token.kind == TokenKind::General;
    section.hasDigits = section.hasDigits || IsDigitToken(token.kind);
  }
  if (anyDate) {
    section.kind = SectionKind::Date;
    ResolveMinutes(section.tokens);
    ResolveDateTokens(section);
    // The placeholders have by now become literals or fractions of a second, so none of them shows
    // a digit of the value.
    section.hasDigits = false;
  } else if (section.hasTextValue && !section.hasDigits && !section.hasGeneral) {
    section.kind = SectionKind::Text;
  }
  return section;
}

}  // namespace

// Compares exactly, without rounding to the digits shown. A NaN value satisfies only NotEqual.
bool Condition::Holds(double value) const {
  switch (op) {
    case Comparison::Less: return value < operand;
    case Comparison::LessEqual: return value <= operand;
    case Comparison::Greater: return value > operand;
    case Comparison::GreaterEqual: return value >= operand;
    case Comparison::Equal: return value == operand;
    case Comparison::NotEqual: return value != operand;
  }
  return false;
}

std::optional<FormatCode> ParseFormatCode(std::wstring_view code) {
  const auto parts = SplitSections(code);
  // Four sections are the limit; a fifth makes the code fail, but semicolons in quotes, brackets
  // or escapes do not count.
  if (!parts || parts->size() > 4) return std::nullopt;
  FormatCode result;
  for (std::wstring_view part : *parts) {
    auto section = ParseSection(part);
    if (!section) return std::nullopt;
    result.sections.push_back(std::move(*section));
  }
  return result;
}

std::shared_ptr<const FormatCode> CachedFormatCode(std::wstring_view code) {
  // Cells of a sheet share a handful of codes; parsing once per code keeps display cheap.
  thread_local std::unordered_map<std::wstring, std::shared_ptr<const FormatCode>> cache;
  // The key owns its characters, since the entry outlives the caller's view. The cache belongs to
  // one thread, so no lock is needed.
  const std::wstring key(code);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  // A full cache is emptied as a whole. Formats already handed out stay valid, because their
  // holders share ownership.
  if (cache.size() >= 512) cache.clear();
  std::shared_ptr<const FormatCode> parsed;
  if (auto result = ParseFormatCode(code)) parsed = std::make_shared<const FormatCode>(std::move(*result));
  // Codes that do not parse are stored as null, so a bad code is not parsed again on every lookup.
  cache.emplace(key, parsed);
  return parsed;
}

}  // namespace sheet::numfmt
