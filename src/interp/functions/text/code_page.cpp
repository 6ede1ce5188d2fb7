#include "interp/functions/text/code_page.h"

namespace interp {

namespace {

// Codes 128 to 159; the five codes the page leaves free stand for the control character of the
// same number.
constexpr wchar_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wchar_t CharacterOfCode(int code) {
  if (code >= 128 && code < 160) return kHigh[code - 128];
  return static_cast<wchar_t>(code);
}

int CodeOfCharacter(wchar_t c) {
  const auto u = static_cast<unsigned>(c);
  if (u < 128 || (u >= 160 && u < 256)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (static_cast<unsigned>(kHigh[i]) == u) return 128 + i;
  return '?';
}

}  // namespace interp
