// Rendering of a number section: digit placeholders 0 # ?, grouping and scaling commas,
// percent, scientific exponents, fractions, and General standing among literals.
#include <cmath>
#include <cstdint>
#include <vector>

#include "numfmt/decimal_digits.h"
#include "numfmt/render.h"

namespace sheet::numfmt {
namespace {

bool IsDigitToken(TokenKind kind) {
  return kind == TokenKind::Zero || kind == TokenKind::Hash || kind == TokenKind::Question;
}

bool IsDigitLiteral(const Token& token) {
  return token.kind == TokenKind::Literal && token.text.size() == 1 && token.text[0] >= L'1' &&
         token.text[0] <= L'9';
}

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

std::wstring RenderFraction(const std::vector<Token>& tokens, size_t slash, double magnitude, bool minus,
                            const FormatSymbols& symbols) {
  // Numerator: the placeholders right before the bar; whole part: placeholders before those.
  std::vector<size_t> numeratorSlots;
  size_t i = slash;
  while (i > 0 && IsDigitToken(tokens[i - 1].kind)) numeratorSlots.insert(numeratorSlots.begin(), --i);
  std::vector<size_t> integerSlots;
  for (size_t j = 0; j < i; ++j) {
    if (IsDigitToken(tokens[j].kind)) integerSlots.push_back(j);
  }
  std::vector<size_t> denominatorSlots;
  int64_t fixedDenominator = 0;
  size_t afterDenominator = slash + 1;
  if (afterDenominator < tokens.size() && IsDigitLiteral(tokens[afterDenominator])) {
    while (afterDenominator < tokens.size() &&
           (IsDigitLiteral(tokens[afterDenominator]) || tokens[afterDenominator].kind == TokenKind::Zero) &&
           fixedDenominator < 100000) {
      const wchar_t ch = tokens[afterDenominator].kind == TokenKind::Zero ? L'0' : tokens[afterDenominator].text[0];
      fixedDenominator = fixedDenominator * 10 + (ch - L'0');
      ++afterDenominator;
    }
  } else {
    while (afterDenominator < tokens.size() && IsDigitToken(tokens[afterDenominator].kind)) {
      denominatorSlots.push_back(afterDenominator++);
    }
  }

  double whole = 0;
  double fractional = magnitude;
  if (!integerSlots.empty()) {
    whole = std::floor(magnitude);
    fractional = magnitude - whole;
  }
  double numerator = 0;
  int64_t denominator = 1;
  if (fixedDenominator > 0) {
    denominator = fixedDenominator;
    numerator = std::floor(fractional * static_cast<double>(denominator) + 0.5);
  } else {
    int64_t maxDenominator = 1;
    for (size_t k = 0; k < denominatorSlots.size() && k < 4; ++k) maxDenominator *= 10;
    BestFraction(fractional, maxDenominator - 1, numerator, denominator);
  }
  if (!integerSlots.empty() && numerator == static_cast<double>(denominator)) {
    whole += 1;
    numerator = 0;
  }

  std::vector<std::wstring> out(tokens.size());
  const FixedDigits wholeDigits = RoundFixed(ToDecimal15(whole), 0, 0);
  const bool showFraction = numerator != 0 || integerSlots.empty();
  std::string wholeText = wholeDigits.integer;
  if (wholeText.empty() && !showFraction) wholeText = "0";  // zero still shows a digit
  if (!integerSlots.empty()) PlaceIntegerDigits(tokens, integerSlots, wholeText, false, symbols.thousands, out);

  const std::string numeratorText = IntegerDigits(numerator);
  const std::string denominatorText = std::to_string(denominator);
  PlaceIntegerDigits(tokens, numeratorSlots, numeratorText, false, symbols.thousands, out);
  for (size_t k = 0; k < denominatorSlots.size(); ++k) {
    std::wstring& target = out[denominatorSlots[k]];
    if (k < denominatorText.size()) {
      target += static_cast<wchar_t>(denominatorText[k]);
      if (k + 1 == denominatorSlots.size()) {
        for (size_t rest = k + 1; rest < denominatorText.size(); ++rest) target += static_cast<wchar_t>(denominatorText[rest]);
      }
    } else if (const wchar_t pad = PadFor(tokens[denominatorSlots[k]].kind)) {
      target += pad;
    }
  }

  std::wstring text;
  if (minus) text += L'-';
  const size_t fractionStart = numeratorSlots.empty() ? slash : numeratorSlots.front();
  for (size_t k = 0; k < tokens.size(); ++k) {
    std::wstring shown;
    const Token& token = tokens[k];
    if (k == slash) shown = L"/";
    else if (k > slash && k < afterDenominator && fixedDenominator > 0) shown = k == slash + 1 ? std::to_wstring(fixedDenominator) : L"";
    else if (token.kind == TokenKind::Literal) shown = token.text;
    else if (token.kind == TokenKind::Point) shown = symbols.decimal;
    else if (token.kind == TokenKind::Percent) shown = L"%";
    else if (token.kind == TokenKind::Comma) shown = L",";
    else shown = out[k];
    const bool inFraction = k >= fractionStart && k < afterDenominator;
    if (inFraction && !showFraction) shown.assign(shown.size(), L' ');  // a whole number keeps the width
    text += shown;
  }
  return text;
}

size_t FindFractionBar(const std::vector<Token>& tokens) {
  for (size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Slash) continue;
    if (!IsDigitToken(tokens[i - 1].kind)) continue;
    if (IsDigitToken(tokens[i + 1].kind) || IsDigitLiteral(tokens[i + 1])) return i;
  }
  return SIZE_MAX;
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
  if (const size_t bar = FindFractionBar(tokens); bar != SIZE_MAX) {
    return RenderFraction(tokens, bar, magnitude, minus, symbols);
  }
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
