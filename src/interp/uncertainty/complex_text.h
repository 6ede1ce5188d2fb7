// The text form of complex numbers that the complex-number worksheet functions read and write:
// a real part, an imaginary part and the suffix "i" or "j" ("3+4i", "-2.5e-3-1.5j", "i", "7").
#pragma once

#include <string>
#include <string_view>

namespace interp {

// Reads a complex-number text. suffix receives "i" unless the text names "j". False for a text
// that is not a complex number (or whose parts are not finite).
bool ParseComplexText(std::wstring_view text, double* re, double* im, std::wstring* suffix);
// Writes (re, im) as the spreadsheet's complex functions write the number: each part with up to
// 15 significant digits ("0.05", "1E+20", "1.22464679914735E-16"), a unit imaginary part as the
// bare suffix. False when the suffix is not "i" or "j" or a part is not finite.
bool FormatComplexText(double re, double im, std::wstring_view suffix, std::wstring* out);
// atan2(im, re), 0 for the zero number, whose zero flag is set.
bool ComplexTextArgument(std::wstring_view text, double* angle, bool* zero);
bool ComplexTextAbs(std::wstring_view text, double* modulus);

}  // namespace interp
