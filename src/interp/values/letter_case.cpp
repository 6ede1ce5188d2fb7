#include "interp/values/letter_case.h"

namespace interp {

namespace {

// A run of pairs: count capitals from upper on and their small letters from lower on, stride apart
// (1 for a contiguous alphabet, 2 for alternating capital and small letters).
struct Run {
  char32_t upper, lower, count, stride;
};

constexpr Run kRuns[] = {
    {0x41, 0x61, 26, 1},    {0xC0, 0xE0, 23, 1},    {0xD8, 0xF8, 7, 1},     {0x178, 0xFF, 1, 1},
    {0x100, 0x101, 24, 2},  {0x132, 0x133, 3, 2},   {0x139, 0x13A, 8, 2},   {0x14A, 0x14B, 23, 2},
    {0x179, 0x17A, 3, 2},   {0x370, 0x371, 2, 2},   {0x376, 0x377, 1, 1},   {0x386, 0x3AC, 1, 1},
    {0x388, 0x3AD, 3, 1},   {0x38C, 0x3CC, 1, 1},   {0x38E, 0x3CD, 2, 1},   {0x391, 0x3B1, 17, 1},
    {0x3A3, 0x3C3, 9, 1},   {0x3D8, 0x3D9, 12, 2},  {0x400, 0x450, 16, 1},  {0x410, 0x430, 32, 1},
    {0x460, 0x461, 17, 2},  {0x48A, 0x48B, 27, 2},  {0x4C0, 0x4CF, 1, 1},   {0x4C1, 0x4C2, 7, 2},
    {0x4D0, 0x4D1, 24, 2},  {0x500, 0x501, 24, 2},
};

// Letters whose case goes one way only: dotless i, long s and final sigma have a capital but are
// no capital's small letter; the capital I with a dot has a small letter.
struct OneWay {
  char32_t from, to;
};
constexpr OneWay kUpperOnly[] = {{0x131, 0x49}, {0x17F, 0x53}, {0x3C2, 0x3A3}};
constexpr OneWay kLowerOnly[] = {{0x130, 0x69}};

bool InRun(char32_t u, char32_t first, const Run& r) {
  return u >= first && u <= first + (r.count - 1) * r.stride && (u - first) % r.stride == 0;
}

}  // namespace

wchar_t UpperCaseLetter(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x80) return u >= 'a' && u <= 'z' ? static_cast<wchar_t>(u - 32) : c;
  if (u < 0xE0) return c;
  for (const OneWay& w : kUpperOnly)
    if (w.from == u) return static_cast<wchar_t>(w.to);
  for (const Run& r : kRuns)
    if (InRun(u, r.lower, r)) return static_cast<wchar_t>(r.upper + (u - r.lower));
  return c;
}

wchar_t LowerCaseLetter(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x80) return u >= 'A' && u <= 'Z' ? static_cast<wchar_t>(u + 32) : c;
  if (u < 0xC0) return c;
  for (const OneWay& w : kLowerOnly)
    if (w.from == u) return static_cast<wchar_t>(w.to);
  for (const Run& r : kRuns)
    if (InRun(u, r.upper, r)) return static_cast<wchar_t>(r.lower + (u - r.upper));
  return c;
}

bool IsCasedLetter(wchar_t c) { return UpperCaseLetter(c) != c || LowerCaseLetter(c) != c; }

}  // namespace interp
