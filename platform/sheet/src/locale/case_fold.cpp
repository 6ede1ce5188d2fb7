// Letter case the spreadsheet's way. The C runtime stays in the "C" locale, where towupper knows
// ASCII only, so the letters of Latin-1, Latin Extended-A, Greek and Cyrillic are mapped here,
// one character to one character (as the spreadsheet's text functions do: "ß" stays "ß").
#include "sheet/locale_data.h"

#include <iterator>

namespace sheet {
namespace {

// A run of case pairs: `count` capitals from `upper` on and their small letters from `lower` on,
// `stride` apart (1 for a contiguous alphabet, 2 for alternating capital/small pairs).
struct CasePairs {
  char32_t upper;
  char32_t lower;
  char32_t count;
  char32_t stride;
};

constexpr CasePairs kPairs[] = {
    {0x41, 0x61, 26, 1},     // A-Z
    {0xC0, 0xE0, 23, 1},     // À-Ö
    {0xD8, 0xF8, 7, 1},      // Ø-Þ
    {0x178, 0xFF, 1, 1},     // Ÿ
    {0x100, 0x101, 24, 2},   // Ā-Į
    {0x132, 0x133, 3, 2},    // Ĳ-Ķ
    {0x139, 0x13A, 8, 2},    // Ĺ-Ň
    {0x14A, 0x14B, 23, 2},   // Ŋ-Ŷ
    {0x179, 0x17A, 3, 2},    // Ź-Ž
    {0x370, 0x371, 2, 2},    // Ͱ, Ͳ
    {0x376, 0x377, 1, 1},    // Ͷ
    {0x386, 0x3AC, 1, 1},    // Ά
    {0x388, 0x3AD, 3, 1},    // Έ-Ί
    {0x38C, 0x3CC, 1, 1},    // Ό
    {0x38E, 0x3CD, 2, 1},    // Ύ, Ώ
    {0x391, 0x3B1, 17, 1},   // Α-Ρ
    {0x3A3, 0x3C3, 9, 1},    // Σ-Ϋ
    {0x3D8, 0x3D9, 12, 2},   // Ϙ-Ϯ
    {0x400, 0x450, 16, 1},   // Ѐ-Џ
    {0x410, 0x430, 32, 1},   // А-Я
    {0x460, 0x461, 17, 2},   // Ѡ-Ҁ
    {0x48A, 0x48B, 27, 2},   // Ҋ-Ҿ
    {0x4C0, 0x4CF, 1, 1},    // Ӏ
    {0x4C1, 0x4C2, 7, 2},    // Ӂ-Ӎ
    {0x4D0, 0x4D1, 24, 2},   // Ӑ-Ӿ
    {0x500, 0x501, 24, 2},   // Ԁ-Ԯ
};

// Letters whose case goes one way only.
struct OneWay {
  char32_t from;
  char32_t to;
};
constexpr OneWay kUpperOnly[] = {{0x131, L'I'}, {0x17F, L'S'}, {0x3C2, 0x3A3}};  // ı, ſ, final ς
constexpr OneWay kLowerOnly[] = {{0x130, L'i'}};                                   // İ

bool InRun(char32_t u, char32_t first, const CasePairs& p) {
  return u >= first && u <= first + (p.count - 1) * p.stride && (u - first) % p.stride == 0;
}

}  // namespace

wchar_t FoldCase(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
  if (u < 0xE0) return c;
  for (const OneWay& w : kUpperOnly)
    if (w.from == u) return static_cast<wchar_t>(w.to);
  for (const CasePairs& p : kPairs)
    if (InRun(u, p.lower, p)) return static_cast<wchar_t>(p.upper + (u - p.lower));
  return c;
}

wchar_t LowerCaseLetter(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  if (u < 0xC0) return c;
  for (const OneWay& w : kLowerOnly)
    if (w.from == u) return static_cast<wchar_t>(w.to);
  for (const CasePairs& p : kPairs)
    if (InRun(u, p.upper, p)) return static_cast<wchar_t>(p.lower + (u - p.upper));
  return c;
}

}  // namespace sheet
