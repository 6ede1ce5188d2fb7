// Rendering of a number section: digit placeholders 0 # ?, grouping and scaling commas,
// percent, scientific exponents, fractions, and General standing among literals.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "numfmt/decimal_digits.h"
#include "numfmt/render.h"

namespace sheet::numfmt {
namespace {

wchar_t PadFor(TokenKind kind) { return kind == TokenKind::Zero ? L'0' : kind == TokenKind::Question ? L' ' : 0; }

// Shows `digits` right-aligned over the placeholders `slots` (token indices); digits beyond
// the placeholders go to the leftmost one. With `group`, the separator follows every third
// digit counted from the units.
void PlaceIntegerDigits(const std::vector<Token>& tokens, const std::vector<size_t>& slots,
                        const std::string& digits, bool group, wchar_t separator,
                        std::vector<std::wstring>& out) {
  const int slotCount = static_cast<int>(slots.size());
  const int digitCount = static_cast<int>(digits.size());
  auto emit = [&](std::wstring& target, wchar_t ch, int power) {
    target += ch;
    if (group && power > 0 && power % 3 == 0) target += ch == L' ' ? L' ' : separator;
  };
  for (int j = 0; j < slotCount; ++j) {
    const int fromRight = slotCount - 1 - j;
    std::wstring& target = out[slots[static_cast<size_t>(j)]];
    if (j == 0) {
      for (int extra = 0; extra < digitCount - slotCount; ++extra) {
        emit(target, static_cast<wchar_t>(digits[static_cast<size_t>(extra)]), digitCount - 1 - extra);
      }
    }
    if (fromRight < digitCount) {
      emit(target, static_cast<wchar_t>(digits[static_cast<size_t>(digitCount - 1 - fromRight)]), fromRight);
    } else if (const wchar_t pad = PadFor(tokens[slots[static_cast<size_t>(j)]].kind)) {
      emit(target, pad, fromRight);
    }
  }
}

// Shows fraction digits left to right; past the last significant digit "#" shows nothing and
// "?" a space.
void PlaceFractionDigits(const std::vector<Token>& tokens, const std::vector<size_t>& slots,
                         const std::string& digits, std::vector<std::wstring>& out) {
  const size_t lastNonZero = digits.find_last_not_of('0');
  for (size_t i = 0; i < slots.size(); ++i) {
    if (lastNonZero != std::string::npos && i <= lastNonZero) {
      out[slots[i]] += static_cast<wchar_t>(digits[i]);
    } else if (const wchar_t pad = PadFor(tokens[slots[i]].kind)) {
      out[slots[i]] += pad;
    }
  }
}

void Widen(std::wstring& target, const std::string& digits) { target.append(digits.begin(), digits.end()); }

struct Layout {
  size_t end = 0;                  // tokens of the mantissa: [0, end)
  std::vector<size_t> integerSlots;
  std::vector<size_t> fractionSlots;
  std::vector<size_t> exponentSlots;
  size_t point = SIZE_MAX;
  size_t exponent = SIZE_MAX;
  bool group = false;
  int scale = 0;                   // trailing commas: thousands
  int percent = 0;
  std::vector<bool> silentComma;   // commas that group or scale show nothing
};

Layout Analyse(const std::vector<Token>& tokens) {
  Layout layout;
  layout.silentComma.assign(tokens.size(), false);
  layout.end = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Exponent) {
      bool digitsFollow = false;
      for (size_t j = i + 1; j < tokens.size(); ++j) digitsFollow = digitsFollow || IsDigitToken(tokens[j].kind);
      if (digitsFollow) {
        layout.exponent = i;
        layout.end = i;
        break;
      }
    }
  }
  for (size_t i = 0; i < layout.end; ++i) {
    const TokenKind kind = tokens[i].kind;
    if (kind == TokenKind::Point && layout.point == SIZE_MAX) {
      layout.point = i;
    } else if (IsDigitToken(kind)) {
      (layout.point == SIZE_MAX ? layout.integerSlots : layout.fractionSlots).push_back(i);
    } else if (kind == TokenKind::Percent) {
      ++layout.percent;
    }
  }
  for (size_t i = layout.end; i < tokens.size(); ++i) {
    if (IsDigitToken(tokens[i].kind)) layout.exponentSlots.push_back(i);
    if (tokens[i].kind == TokenKind::Percent) ++layout.percent;
  }
  // A comma between integer placeholders groups thousands; a run of commas right after the
  // last placeholder divides by 1000 each.
  for (size_t i = 0; i < layout.end; ++i) {
    if (tokens[i].kind != TokenKind::Comma) continue;
    size_t before = i;
    while (before > 0 && tokens[before - 1].kind == TokenKind::Comma) --before;
    const bool afterDigit = before > 0 && IsDigitToken(tokens[before - 1].kind);
    const bool beforeDigit = i + 1 < layout.end && IsDigitToken(tokens[i + 1].kind);
    const bool inInteger = layout.point == SIZE_MAX || i < layout.point;
    if (afterDigit && beforeDigit && inInteger) {
      layout.group = true;
      layout.silentComma[i] = true;
    } else if (afterDigit) {
      size_t after = i;
      while (after < layout.end && tokens[after].kind == TokenKind::Comma) ++after;
      const bool digitsLater = after < layout.end && IsDigitToken(tokens[after].kind);
      if (!digitsLater) {
        ++layout.scale;
        layout.silentComma[i] = true;
      }
    }
  }
  return layout;
}

// Fills the common tokens of a section: literals, point, percent, literal commas.
std::wstring Assemble(const std::vector<Token>& tokens, const Layout& layout, std::vector<std::wstring>& out,
                      const FormatSymbols& symbols, bool minus) {
  std::wstring text;
  if (minus) text += L'-';
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    switch (token.kind) {
      case TokenKind::Literal: text += token.text; break;
      case TokenKind::Point: text += out[i]; text += (i == layout.point ? symbols.decimal : L'.'); break;
      case TokenKind::Percent: text += L'%'; break;
      case TokenKind::Comma: if (!layout.silentComma[i]) text += L','; break;
      case TokenKind::Slash: text += L'/'; break;
      default: text += out[i]; break;
    }
  }
  return text;
}

std::wstring RenderFixed(const std::vector<Token>& tokens, double magnitude, bool minus, const FormatSymbols& symbols) {
  const Layout layout = Analyse(tokens);
  std::vector<std::wstring> out(tokens.size());
  const int shift = 2 * layout.percent - 3 * layout.scale;
  const Decimal15 number = ToDecimal15(magnitude);
  const FixedDigits digits = RoundFixed(number, shift, static_cast<int>(layout.fractionSlots.size()));
  if (!layout.integerSlots.empty()) {
    PlaceIntegerDigits(tokens, layout.integerSlots, digits.integer, layout.group, symbols.thousands, out);
  } else if (layout.point != SIZE_MAX) {
    Widen(out[layout.point], digits.integer);  // ".00": the integer digits still show
  }
  PlaceFractionDigits(tokens, layout.fractionSlots, digits.fraction, out);
  return Assemble(tokens, layout, out, symbols, minus);
}

// Scientific form: the integer placeholders set the exponent's step (one placeholder: any
// exponent; n of them: multiples of n). Percent signs and commas show or vanish but do not
// scale. The exponent's sign and digits stand at its first digit placeholder, so literals
// between "E+" and the digits stay where the code puts them.
std::wstring RenderScientific(const std::vector<Token>& tokens, double magnitude, bool minus,
                              const FormatSymbols& symbols) {
  Layout layout = Analyse(tokens);
  for (size_t i = layout.end; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Comma) layout.silentComma[i] = true;
  }
  std::vector<std::wstring> out(tokens.size());
  const int slots = static_cast<int>(layout.integerSlots.size());
  const int step = slots > 1 ? slots : 1;
  const Decimal15 number = ToDecimal15(magnitude);
  const int decimals = static_cast<int>(layout.fractionSlots.size());
  int exponent = 0;
  FixedDigits mantissa = RoundFixed(number, 0, decimals);
  bool zeroSlot = false;
  for (size_t slot : layout.integerSlots) zeroSlot = zeroSlot || tokens[slot].kind == TokenKind::Zero;
  if (number.zero) {
    // Zero under "#" or "?" alone ("#.#E+#", "????.?E+?") shows a "0" in each of them.
    if (!zeroSlot) mantissa.integer.assign(layout.integerSlots.size(), '0');
  } else {
    const int e10 = number.exponent;
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    if (slots == 0) exponent = e10 + 1;
    else exponent = floorDiv(e10, step) * step;
    mantissa = RoundFixed(number, -exponent, decimals);
    const size_t room = static_cast<size_t>(slots == 0 ? 0 : step);
    if (mantissa.integer.size() > room) {  // rounding carried into one more digit
      exponent += step;
      mantissa = RoundFixed(number, -exponent, decimals);
    }
  }
  if (!layout.integerSlots.empty()) {
    PlaceIntegerDigits(tokens, layout.integerSlots, mantissa.integer, layout.group, symbols.thousands, out);
  }
  PlaceFractionDigits(tokens, layout.fractionSlots, mantissa.fraction, out);
  // The exponent: its sign, then at least one digit, as many as it has "0" placeholders, padded
  // with spaces to its count of "0" and "?" placeholders.
  const Token& marker = tokens[layout.exponent];
  std::wstring exponentText;
  if (exponent < 0) exponentText += L'-';
  else if (marker.plus) exponentText += L'+';
  std::wstring exponentDigits = std::to_wstring(exponent < 0 ? -exponent : exponent);
  size_t zeros = 0;
  size_t width = 0;  // "0" and "?" placeholders: "?" pads with spaces
  for (size_t slot : layout.exponentSlots) {
    zeros += tokens[slot].kind == TokenKind::Zero ? 1 : 0;
    width += tokens[slot].kind == TokenKind::Hash ? 0 : 1;
  }
  while (exponentDigits.size() < zeros) exponentDigits.insert(exponentDigits.begin(), L'0');
  while (exponentDigits.size() < width) exponentDigits.insert(exponentDigits.begin(), L' ');
  out[layout.exponent] = marker.text;
  out[layout.exponentSlots.front()] = exponentText + exponentDigits;
  return Assemble(tokens, layout, out, symbols, minus);
}

// Best fraction p/q for 0 <= value with q up to `maxDenominator` (closest; smaller q on ties).
// The numerator stays a double: without a whole-number part it may be far beyond 64 bits.
void BestFraction(double value, int64_t maxDenominator, double& numerator, int64_t& denominator) {
  numerator = std::floor(value + 0.5);
  denominator = 1;
  double bestError = std::fabs(value - numerator);
  for (int64_t q = 2; q <= maxDenominator && bestError > 0; ++q) {
    const double p = std::floor(value * static_cast<double>(q) + 0.5);
    const double error = std::fabs(value - p / static_cast<double>(q));
    if (error < bestError) {
      bestError = error;
      numerator = p;
      denominator = q;
    }
  }
}

std::string IntegerDigits(double value) {
  std::string digits = RoundFixed(ToDecimal15(value), 0, 0).integer;
  return digits.empty() ? "0" : digits;
}

bool IsPlainLiteral(const Token& token) { return token.kind == TokenKind::Literal && !IsDigitLiteral(token); }

// The parts of a fraction code, as token ranges: [0, separator) the whole-number part with the
// literals before it, [separator, numerator) the literals between whole number and numerator,
// [numerator, end) the numerator, the bar with the literals around it ("=/=", " /") and the
// denominator, then the literals after it.
struct FractionLayout {
  std::vector<size_t> whole;
  std::vector<size_t> numeratorSlots;
  std::vector<size_t> denominatorSlots;  // empty for a fixed denominator
  size_t separator = 0;
  size_t numerator = 0;
  size_t denominator = 0;               // first token of the denominator
  size_t end = 0;
  int64_t fixedDenominator = 0;
};

// A "/" with digit placeholders before it and placeholders or fixed digits after it, plain
// literals allowed in between, makes the section a fraction.
std::optional<FractionLayout> FindFraction(const std::vector<Token>& tokens) {
  for (size_t bar = 1; bar + 1 < tokens.size(); ++bar) {
    if (tokens[bar].kind != TokenKind::Slash) continue;
    size_t before = bar;
    while (before > 0 && IsPlainLiteral(tokens[before - 1])) --before;
    size_t after = bar + 1;
    while (after < tokens.size() && IsPlainLiteral(tokens[after])) ++after;
    if (before == 0 || !IsDigitToken(tokens[before - 1].kind) || after == tokens.size()) continue;
    if (!IsDigitToken(tokens[after].kind) && !IsDigitLiteral(tokens[after])) continue;

    FractionLayout layout;
    size_t i = before;
    while (i > 0 && IsDigitToken(tokens[i - 1].kind)) layout.numeratorSlots.insert(layout.numeratorSlots.begin(), --i);
    layout.numerator = i;
    for (size_t j = 0; j < i; ++j) {
      if (IsDigitToken(tokens[j].kind)) layout.whole.push_back(j);
    }
    layout.separator = layout.whole.empty() ? layout.numerator : layout.whole.back() + 1;
    layout.denominator = after;
    if (IsDigitLiteral(tokens[after])) {
      while (after < tokens.size() && (IsDigitLiteral(tokens[after]) || tokens[after].kind == TokenKind::Zero) &&
             layout.fixedDenominator < 100000) {
        const wchar_t ch = tokens[after].kind == TokenKind::Zero ? L'0' : tokens[after].text[0];
        layout.fixedDenominator = layout.fixedDenominator * 10 + (ch - L'0');
        ++after;
      }
    } else {
      while (after < tokens.size() && IsDigitToken(tokens[after].kind)) layout.denominatorSlots.push_back(after++);
    }
    layout.end = after;
    return layout;
  }
  return std::nullopt;
}

bool AnyOf(const std::vector<Token>& tokens, const std::vector<size_t>& slots, TokenKind kind) {
  for (size_t slot : slots) {
    if (tokens[slot].kind == kind) return true;
  }
  return false;
}

// A fraction. Where the whole number and the fraction part meet, the spreadsheet's rules are:
// - an integer hides the fraction part (the literals before the numerator included) unless the
//   numerator has a "0" placeholder, which shows "0/1"; with a "?" anywhere the hidden part
//   leaves spaces of its width;
// - a zero whole number before a fraction shows its placeholders' padding, and the literals
//   before the numerator show when the whole part has a "0", turn to spaces when the whole
//   part or numerator has a "?", and vanish otherwise;
// - zero itself shows "0" in the whole part (or "0/1" under a "0" numerator, the whole part
//   then showing only when it is not all "#").
std::wstring RenderFraction(const std::vector<Token>& tokens, const FractionLayout& layout, double magnitude,
                            bool minus, const FormatSymbols& symbols) {
  double whole = 0;
  double fractional = magnitude;
  if (!layout.whole.empty()) {
    whole = std::floor(magnitude);
    fractional = magnitude - whole;
  }
  double numerator = 0;
  int64_t denominator = 1;
  if (layout.fixedDenominator > 0) {
    denominator = layout.fixedDenominator;
    numerator = std::floor(fractional * static_cast<double>(denominator) + 0.5);
  } else {
    int64_t maxDenominator = 1;
    for (size_t k = 0; k < layout.denominatorSlots.size() && k < 4; ++k) maxDenominator *= 10;
    BestFraction(fractional, maxDenominator - 1, numerator, denominator);
  }
  if (!layout.whole.empty() && numerator == static_cast<double>(denominator)) {
    whole += 1;
    numerator = 0;
  }
  if (!layout.whole.empty() && numerator == 0) denominator = 1;

  enum class Show { Text, Spaces, Nothing };
  Show separatorShow = Show::Text;
  Show fractionShow = Show::Text;
  std::string wholeText = RoundFixed(ToDecimal15(whole), 0, 0).integer;  // "" for zero
  if (!layout.whole.empty()) {
    const bool anyQuestion = AnyOf(tokens, layout.whole, TokenKind::Question) ||
                             AnyOf(tokens, layout.numeratorSlots, TokenKind::Question) ||
                             AnyOf(tokens, layout.denominatorSlots, TokenKind::Question);
    const bool onlyHashes = !AnyOf(tokens, layout.whole, TokenKind::Zero) &&
                            !AnyOf(tokens, layout.whole, TokenKind::Question);
    if (numerator == 0 && !AnyOf(tokens, layout.numeratorSlots, TokenKind::Zero)) {
      fractionShow = separatorShow = anyQuestion ? Show::Spaces : Show::Nothing;
      if (wholeText.empty()) wholeText = "0";
    } else if (wholeText.empty() && numerator == 0) {
      if (onlyHashes) separatorShow = Show::Nothing;
      else wholeText = "0";
    } else if (wholeText.empty()) {
      if (onlyHashes) {
        const bool questions = AnyOf(tokens, layout.whole, TokenKind::Question) ||
                               AnyOf(tokens, layout.numeratorSlots, TokenKind::Question);
        separatorShow = questions ? Show::Spaces : Show::Nothing;
      } else if (!AnyOf(tokens, layout.whole, TokenKind::Zero)) {
        separatorShow = Show::Spaces;  // "?" in the whole part
      }
    }
  }

  std::vector<std::wstring> out(tokens.size());
  if (!layout.whole.empty()) PlaceIntegerDigits(tokens, layout.whole, wholeText, false, symbols.thousands, out);
  PlaceIntegerDigits(tokens, layout.numeratorSlots, IntegerDigits(numerator), false, symbols.thousands, out);
  if (!layout.denominatorSlots.empty()) {
    // Digits from the left; the placeholders left over pad: "0" with leading zeros, "?" with
    // trailing spaces.
    const std::string digits = std::to_string(denominator);
    std::wstring zeros, spaces;
    for (size_t k = digits.size(); k < layout.denominatorSlots.size(); ++k) {
      const TokenKind kind = tokens[layout.denominatorSlots[k]].kind;
      if (kind == TokenKind::Zero) zeros += L'0';
      else if (kind == TokenKind::Question) spaces += L' ';
    }
    out[layout.denominatorSlots.front()] = zeros + std::wstring(digits.begin(), digits.end()) + spaces;
  }

  std::wstring text;
  if (minus) text += L'-';
  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& token = tokens[k];
    std::wstring shown;
    const bool fixedDigit = layout.fixedDenominator > 0 && k >= layout.denominator && k < layout.end;
    if (fixedDigit) {
      shown = k == layout.denominator ? std::to_wstring(layout.fixedDenominator) : L"";
    } else if (token.kind == TokenKind::Literal) {
      shown = token.text;
    } else if (token.kind == TokenKind::Slash) {
      shown = L"/";
    } else if (token.kind == TokenKind::Point) {
      shown = symbols.decimal;
    } else if (token.kind == TokenKind::Percent) {
      shown = L"%";
    } else if (token.kind == TokenKind::Comma) {
      shown = L",";
    } else {
      shown = out[k];
    }
    const Show show = k >= layout.separator && k < layout.numerator ? separatorShow
                      : k >= layout.numerator && k < layout.end     ? fractionShow
                                                                    : Show::Text;
    if (show == Show::Nothing) continue;
    // Hidden placeholders keep one character each, whatever they would have shown.
    if (show == Show::Spaces) shown.assign(IsDigitToken(token.kind) && !fixedDigit ? 1 : shown.size(), L' ');
    text += shown;
  }
  return text;
}

}  // namespace

std::wstring RenderNumberSection(const Section& section, double value, bool minus, const FormatSymbols& symbols) {
  const double magnitude = std::fabs(value);
  const std::vector<Token>& tokens = section.tokens;
  if (!section.hasDigits) {
    // Literals only, or General among literals ("General", "[Red]General\" kg\"").
    std::wstring text;
    if (minus && section.hasGeneral) text += L'-';
    for (const Token& token : tokens) {
      switch (token.kind) {
        case TokenKind::General: text += FormatGeneral(magnitude, symbols); break;
        case TokenKind::Literal: text += token.text; break;
        case TokenKind::Point: text += symbols.decimal; break;
        case TokenKind::Percent: text += L'%'; break;
        case TokenKind::Comma: text += L','; break;
        case TokenKind::Slash: text += L'/'; break;
        case TokenKind::Exponent: text += token.text + (token.plus ? L"+" : L"-"); break;
        default: break;
      }
    }
    return text;
  }
  if (const auto fraction = FindFraction(tokens)) return RenderFraction(tokens, *fraction, magnitude, minus, symbols);
  for (const Token& token : tokens) {
    if (token.kind == TokenKind::Exponent) {
      const Layout layout = Analyse(tokens);
      if (layout.exponent != SIZE_MAX) return RenderScientific(tokens, magnitude, minus, symbols);
      break;
    }
  }
  return RenderFixed(tokens, magnitude, minus, symbols);
}

}  // namespace sheet::numfmt
