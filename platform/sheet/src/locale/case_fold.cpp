// Upper-casing for comparing names without regard to case. The C runtime stays in the "C"
// locale, where towupper knows ASCII only, so the letters of the languages whose function
// names the tables hold are folded here.
#include "sheet/locale_data.h"

namespace sheet {

wchar_t FoldCase(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
  // Latin-1: à-þ except ÷; ÿ has its capital in Latin Extended-A.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<wchar_t>(u - 32);
  if (u == 0xFF) return static_cast<wchar_t>(0x178);
  // Latin Extended-A: pairs, capital first, with the two runs where the capital is odd.
  if (u >= 0x100 && u <= 0x17F) {
    if (u == 0x131) return L'I';  // dotless i
    if (u == 0x130 || u == 0x138 || u == 0x149 || u == 0x178 || u == 0x17F) return c;
    const bool oddCapitals = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    const bool isLower = oddCapitals ? (u % 2 == 0) : (u % 2 == 1);
    return isLower ? static_cast<wchar_t>(u - 1) : c;
  }
  // Greek: α-ω (ς folds to Σ).
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return static_cast<wchar_t>(u - 32);
  if (u == 0x3C2) return static_cast<wchar_t>(0x3A3);
  // Cyrillic: а-я and ѐ-џ.
  if (u >= 0x430 && u <= 0x44F) return static_cast<wchar_t>(u - 32);
  if (u >= 0x450 && u <= 0x45F) return static_cast<wchar_t>(u - 80);
  return c;
}

}  // namespace sheet
