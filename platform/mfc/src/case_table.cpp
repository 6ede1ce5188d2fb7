// The case-mapping table of CString (MakeUpper, MakeLower, CompareNoCase): ranges of lower-case
// letters and the distance to their capitals. Kept as data so that the mapping does not depend
// on the C runtime's locale, which stays "C".
#include <array>

#include "text.h"

namespace mfc::detail {
namespace {

struct CaseRange {
  wchar_t lowerFirst;
  wchar_t lowerLast;
  int toUpper;      // upper = lower + toUpper
  wchar_t except;   // one code point inside the range that has no partner (0: none)
};

constexpr std::array<CaseRange, 6> kCaseRanges{{
    {L'a', L'z', -32, 0},
    {L'\u00E0', L'\u00FE', -32, L'\u00F7'},  // Latin-1 letters; the division sign stands alone
    {L'\u03B1', L'\u03C9', -32, L'\u03C2'},  // Greek; the final sigma has no capital of its own
    {L'\u0430', L'\u044F', -32, 0},          // Cyrillic basic
    {L'\u0450', L'\u045F', -80, 0},          // Cyrillic with marks
    {L'\u00FF', L'\u00FF', 0x178 - 0xFF, 0},  // y with diaeresis
}};

}  // namespace

wchar_t ToUpper(wchar_t ch) noexcept {
  for (const CaseRange& r : kCaseRanges)
    if (ch >= r.lowerFirst && ch <= r.lowerLast && ch != r.except) return static_cast<wchar_t>(ch + r.toUpper);
  return ch;
}

wchar_t ToLower(wchar_t ch) noexcept {
  for (const CaseRange& r : kCaseRanges) {
    const wchar_t upperFirst = static_cast<wchar_t>(r.lowerFirst + r.toUpper);
    const wchar_t upperLast = static_cast<wchar_t>(r.lowerLast + r.toUpper);
    const wchar_t upperExcept = r.except ? static_cast<wchar_t>(r.except + r.toUpper) : 0;
    if (ch >= upperFirst && ch <= upperLast && ch != upperExcept) return static_cast<wchar_t>(ch - r.toUpper);
  }
  return ch;
}

}  // namespace mfc::detail
