// The public face of number formats: chooses the section of a code for a value, with the
// spreadsheet's rules for conditions and for the minus sign, and hands it to its renderer.
#include <cmath>

#include "numfmt/format_code.h"
#include "numfmt/render.h"
#include "sheet/numfmt.h"

namespace sheet {
namespace {

using numfmt::FormatCode;
using numfmt::Section;
using numfmt::SectionKind;

constexpr std::wstring_view kNoRoom = L"########";

// Sections that take numbers, and the one that takes text (null when there is none): a fourth
// section, or a last section holding "@", is for text.
struct SectionRoles {
  size_t numberSections = 0;
  const Section* text = nullptr;
};

SectionRoles Roles(const FormatCode& code) {
  SectionRoles roles;
  const size_t n = code.sections.size();
  roles.numberSections = n;
  if (n == 4 || (n > 0 && code.sections.back().kind == SectionKind::Text)) {
    roles.text = &code.sections.back();
    roles.numberSections = n - 1;
  }
  return roles;
}

struct Choice {
  const Section* section = nullptr;
  bool minus = false;  // show "-" for a negative value
  bool general = false;  // no section: the value shows as General
};

// A section whose condition admits no positive value ("[<0]", "[<=0]", "[<-25]") is a section
// for negative numbers and carries its own sign; other conditional sections show the sign.
bool ForNegativesOnly(const Section& section) {
  if (!section.condition) return false;
  const numfmt::Condition& condition = *section.condition;
  switch (condition.op) {
    case numfmt::Comparison::Less: return condition.operand <= 0;
    case numfmt::Comparison::LessEqual: return condition.operand <= 0;
    case numfmt::Comparison::Equal: return condition.operand < 0;
    default: return false;
  }
}

// Without conditions: one section takes every number with its sign; with two, the second takes
// negative numbers and shows them without sign (the section carries its own); with three, the
// third takes zero. Conditions ("[<=100]") replace the first two tests; a value that meets
// neither goes to the third section, or to the second when only the first has a condition; with
// two conditional sections only, it has none. A negative value shows its sign unless its
// section is one for negatives only.
Choice ChooseSection(const FormatCode& code, const SectionRoles& roles, double value) {
  const auto& sections = code.sections;
  const size_t n = roles.numberSections;
  const bool negative = value < 0;
  const bool conditional = sections[0].condition || (n >= 2 && sections[1].condition);
  if (!conditional) {
    if (n == 1) return {&sections[0], negative};
    if (negative) return {&sections[1], false};
    if (n >= 3 && value == 0) return {&sections[2], false};
    return {&sections[0], false};
  }
  auto withSign = [&](const Section& section) { return Choice{&section, negative && !ForNegativesOnly(section)}; };
  // A lone conditional section takes only the values that meet it; the others show as General
  // ("[<10]0\" small\"" shows 12 as "12"), as in the files the spreadsheet computed.
  if (n == 1) return sections[0].condition->Holds(value) ? withSign(sections[0]) : Choice{nullptr, false, true};
  auto meets = [&](const Section& section) { return section.condition && section.condition->Holds(value); };
  if (meets(sections[0])) return withSign(sections[0]);
  if (!sections[1].condition || meets(sections[1])) return withSign(sections[1]);
  if (n >= 3) return {&sections[2], negative};
  return {};
}

bool HasElapsedTime(const numfmt::Section& section) {
  for (const numfmt::Token& token : section.tokens)
    if (token.kind == numfmt::TokenKind::ElapsedHours || token.kind == numfmt::TokenKind::ElapsedMinutes ||
        token.kind == numfmt::TokenKind::ElapsedSeconds)
      return true;
  return false;
}

std::optional<std::wstring> Render(const FormatCode& code, double value, const FormatSymbols& symbols) {
  if (!std::isfinite(value)) return std::nullopt;
  const SectionRoles roles = Roles(code);
  if (roles.numberSections == 0) return FormatGeneral(value, symbols);  // "@": numbers show as General
  const Choice choice = ChooseSection(code, roles, value);
  if (choice.general) return FormatGeneral(value, symbols);
  if (!choice.section) return std::nullopt;
  if (choice.section->kind == SectionKind::Date) {
    // Dates have no sign: a negative serial has no date, whichever section it reaches. An elapsed
    // time has one: -2:03:04 in "[h]:mm:ss".
    if (value < 0 && HasElapsedTime(*choice.section)) {
      auto text = numfmt::RenderDateSection(*choice.section, -value, symbols);
      if (text && choice.minus) text->insert(text->begin(), L'-');
      return text;
    }
    return numfmt::RenderDateSection(*choice.section, value, symbols);
  }
  return numfmt::RenderNumberSection(*choice.section, value, choice.minus, symbols);
}

bool IsGeneralWord(std::wstring_view code) {
  if (code.size() != 7) return false;
  constexpr std::wstring_view kGeneral = L"general";
  for (size_t i = 0; i < code.size(); ++i) {
    wchar_t c = code[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kGeneral[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::wstring> TryFormatNumber(double value, std::wstring_view code, const FormatSymbols& symbols) {
  if (code.empty()) return std::wstring();  // TEXT(x, "") shows nothing; a cell's empty format is General
  if (IsGeneralWord(code)) {
    if (!std::isfinite(value)) return std::nullopt;
    return FormatGeneral(value, symbols);
  }
  const auto parsed = numfmt::CachedFormatCode(code);
  if (!parsed) return std::nullopt;
  return Render(*parsed, value, symbols);
}

std::wstring FormatNumber(double value, std::wstring_view code, const FormatSymbols& symbols) {
  if (!std::isfinite(value)) return L"#NUM!";
  if (code.empty() || IsGeneralWord(code)) return FormatGeneral(value, symbols);
  const auto parsed = numfmt::CachedFormatCode(code);
  if (!parsed) return FormatGeneral(value, symbols);
  if (auto text = Render(*parsed, value, symbols)) return std::move(*text);
  return std::wstring(kNoRoom);
}

std::wstring FormatText(std::wstring_view text, std::wstring_view code) {
  const auto parsed = numfmt::CachedFormatCode(code);
  if (!parsed) return std::wstring(text);
  const SectionRoles roles = Roles(*parsed);
  if (!roles.text) return std::wstring(text);
  return numfmt::RenderTextSection(*roles.text, text);
}

bool IsValidFormatCode(std::wstring_view code) { return numfmt::CachedFormatCode(code) != nullptr; }

bool IsDateFormatCode(std::wstring_view code) {
  const auto parsed = numfmt::CachedFormatCode(code);
  return parsed && !parsed->sections.empty() && parsed->sections.front().kind == SectionKind::Date;
}

}  // namespace sheet
